#include "ShapingFaces.h"

#include "FTFaceFile.h"
#include "FTSizedFace.h"
#include "FallbackFace.h"

#include <algorithm>

namespace {

// Laid-out lines kept: far more than a stage shows at once.
constexpr std::size_t kMostLines = 4096;
// Stand-in faces opened at most.
constexpr std::size_t kMostStandIns = 16;

}

bool SizeFace(FTSizedFace& face, int points, double xScale, double yScale)
{
    // Zero or negative sizes become 1 point.
    points = std::max(points, 1);
    if (!face.create() || !face.setResolutions(96, 96))
        return false;
    // Only exactly 1 on both axes takes the unscaled call; any other pair, such as 1 and 2, goes
    // through setScaledPointSize.
    return xScale == 1 && yScale == 1 ? face.setPointSize(points) : face.setScaledPointSize(points, xScale, yScale);
}

ShapingFaces::ShapingFaces(FTSizedFace* primary, int points, double xScale, double yScale)
    : m_primary(primary), m_points(points), m_xScale(xScale), m_yScale(yScale)
{
    m_shaper.addFace(primary);
}

ShapingFaces::~ShapingFaces() = default;

FTSizedFace* ShapingFaces::face(std::size_t n) const
{
    if (n == 0)
        return m_primary;
    return n <= m_standIns.size() ? m_standIns[n - 1]->sized.get() : nullptr;
}

const ShapedLine& ShapingFaces::shape(std::string_view text)
{
    if (const auto found = m_lines.find(std::string(text)); found != m_lines.end())
        return found->second;
    // Past kMostLines the whole cache is dropped rather than trimmed, so a reference returned by
    // an earlier call is only good until a call that clears it.
    if (m_lines.size() >= kMostLines)
        m_lines.clear();
    ShapedLine line = m_shaper.shape(text, [this](char32_t code) { return faceFor(code); });
    return m_lines.emplace(std::string(text), std::move(line)).first->second;
}

// The primary face when it has the character (or nobody does), else a
// stand-in that has it: one opened before, or the one fontconfig names.
std::size_t ShapingFaces::faceFor(char32_t code)
{
    // Every answer is remembered, 0 included, so a character no face has costs at most one
    // fallback search.
    if (const auto found = m_faceFor.find(code); found != m_faceFor.end())
        return found->second;
    std::size_t chosen = 0;
    // Controls and spaces are the face's own business.
    if (code > U' ' && !m_shaper.hasGlyph(0, code)) {
        for (std::size_t n = 1; n < m_shaper.faceCount() && chosen == 0; ++n) {
            if (m_shaper.hasGlyph(n, code))
                chosen = n;
        }
        const FTFaceFile* own = m_primary ? m_primary->faceFile() : nullptr;
        const FT_Face ownFace = own ? own->handle() : nullptr;
        std::string path;
        int index = 0;
        if (chosen == 0 && ownFace && m_standIns.size() < kMostStandIns
            && FindFallbackFace(ownFace->family_name ? ownFace->family_name : "", code, path, index)) {
            // A face inside a collection file gets "#index" appended, so two faces from one file
            // have different paths.
            if (index != 0)
                path += "#" + std::to_string(index);
            const bool known = std::any_of(m_standIns.begin(), m_standIns.end(),
                                           [&](const auto& standIn) { return standIn->path == path; });
            auto standIn = std::make_unique<StandIn>();
            standIn->path = path;
            standIn->file = std::make_unique<FTFaceFile>(own->session());
            standIn->sized = std::make_unique<FTSizedFace>(standIn->file.get());
            // The candidate is kept only when its path is new and it opens and sizes; otherwise it
            // is discarded and the character stays with face 0.
            if (!known && standIn->file->open(path.c_str())
                && SizeFace(*standIn->sized, m_points, m_xScale, m_yScale)) {
                m_standIns.push_back(std::move(standIn));
                m_shaper.addFace(m_standIns.back()->sized.get());
                if (m_shaper.hasGlyph(m_shaper.faceCount() - 1, code))
                    chosen = m_shaper.faceCount() - 1;
            }
        }
    }
    m_faceFor.emplace(code, chosen);
    return chosen;
}
