#include "Logo.h"

#include "DataFields.h"
#include "DefaultFace.h"
#include "FontOpenReport.h"
#include "SceneRegistry.h"

#include <GL/gl.h>

std::vector<std::unique_ptr<Logo>> g_logoList;

namespace {

// The first count characters of UTF-8 text, never cutting one in two.
std::string firstCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size(); ++end) {
        const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        if (starts && characters++ == count)
            break;
    }
    return text.substr(0, end);
}
constexpr int kLogoPoints = 90;

void advanceAngle(float& angle, float speed)
{
    // Both ways, so that a logo spinning for days keeps its angle small
    // enough for single precision to go on turning it.
    if (angle > 360)
        angle -= 360;
    else if (angle < -360)
        angle += 360;
    angle += speed;
}

}

Logo::Logo()
{
    FindDefaultFace(fontDir, fontFile);
    fontPath = fullFontPath();
}

Logo::~Logo()
{
    shape.destroy();
    fill.destroy();
}

std::string FontPath(const std::string& fontDir, const std::string& fontFile)
{
    if (!fontFile.empty() && fontFile.front() == '/')
        return fontFile;
    return fontDir + fontFile;
}

void Logo::advanceSpin(double ticks)
{
    const auto scale = static_cast<float>(ticks);
    advanceAngle(angleX, spinSpeedX * scale);
    advanceAngle(angleY, spinSpeedY * scale);
    advanceAngle(angleZ, spinSpeedZ * scale);
}

void Logo::draw(double ticks)
{
    place();
    drawPlaced(ticks);
}

void Logo::place()
{
    fontPath = fullFontPath();
    prepareFont();
    if (m_face->handle())
        LogoFontReport().opened(fontPath);
    else
        LogoFontReport().failed(fontPath, FaceFailureText(m_face->failure()));
    m_placedText = firstCharacters(FillFromShownRow(text), kLogoTextLimit);
    shape.place(m_placedText.c_str());
}

void Logo::drawPlaced(double ticks)
{
    // The fill is laid on the contours place put down, which it needs also
    // without an outline. A width of 0 is no outline: OpenGL refuses it and
    // would draw the last width it had.
    if (outlineWidth > 0) {
        glLineWidth(outlineWidth);
        glColor4f(outlineColour.red, outlineColour.green, outlineColour.blue, outlineColour.alpha);
        shape.drawOutlines();
    }
    glLineWidth(1.0f);
    glColor4f(fillColour.red, fillColour.green, fillColour.blue, fillColour.alpha);
    fill.output(m_placedText.c_str());
    advanceSpin(ticks);
}

// Opening the file and sizing it twice with all 256 glyphs costs more than
// the rest of the logo's frame, so the face and both fonts stay while the
// file is the same; a changed file shows on the next frame once it opens.
void Logo::prepareFont()
{
    FaceFileStamp stamp = StampFaceFile(fontPath);
    if (m_face && stamp == m_faceStamp)
        return;
    if (!m_session) {
        m_session = std::make_unique<FTSession>();
        m_session->initialize();
    }
    auto face = std::make_unique<FTFaceFile>(m_session.get());
    // The file of the face in use went away or is being written: the face
    // in memory goes on drawing until the file opens whole again.
    if (!face->open(fontPath.c_str()) && m_face && m_face->handle() && stamp.path == m_faceStamp.path) {
        m_faceStamp = std::move(stamp);
        return;
    }
    shape.destroy();
    fill.destroy();
    m_face = std::move(face);
    shape.setFace(m_face.get());
    fill.setFace(m_face.get());
    shape.create(kLogoPoints);
    fill.create(kLogoPoints);
    m_faceStamp = std::move(stamp);
}

void createLogo()
{
    g_logoList.push_back(std::make_unique<Logo>());
}

Logo* CurrentLogo()
{
    if (g_currentLogoIndex < 0 || static_cast<std::size_t>(g_currentLogoIndex) >= g_logoList.size())
        return nullptr;
    return g_logoList[static_cast<std::size_t>(g_currentLogoIndex)].get();
}
