#pragma once

#include "TextShaper.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FTFaceFile;
class FTSizedFace;

// A sized face together with the installed faces, at the same size, that
// stand in for characters it lacks, and the lines laid out over them.
// Stand-ins are found through fontconfig as a character first needs one;
// a character no installed face has is left to the face's own box. Laid
// out lines are kept until the faces go.
class ShapingFaces {
public:
    // primary is borrowed and must outlive this; stand-ins are sized at
    // points (scaled as FTSizedFace::setScaledPointSize scales) and 96 dpi.
    ShapingFaces(FTSizedFace* primary, int points, double xScale = 1, double yScale = 1);
    ~ShapingFaces();
    ShapingFaces(const ShapingFaces&) = delete;
    ShapingFaces& operator=(const ShapingFaces&) = delete;

    const ShapedLine& shape(std::string_view text);
    // Face n of shaped glyphs: 0 the primary, then the stand-ins; null
    // for no such face.
    FTSizedFace* face(std::size_t n) const;
    std::size_t faceCount() const { return m_shaper.faceCount(); }

private:
    std::size_t faceFor(char32_t code);

    struct StandIn {
        std::string path;
        std::unique_ptr<FTFaceFile> file;
        std::unique_ptr<FTSizedFace> sized;
    };
    FTSizedFace* m_primary;
    int m_points;
    double m_xScale;
    double m_yScale;
    std::vector<std::unique_ptr<StandIn>> m_standIns;
    // Declared after the faces it borrows, so it goes first.
    TextShaper m_shaper;
    std::unordered_map<char32_t, std::size_t> m_faceFor;
    std::unordered_map<std::string, ShapedLine> m_lines;
};

// Sizes face at points (at least 1), 96 by 96 dpi, stretched by the
// scales unless both are 1. False at the first step that fails.
bool SizeFace(FTSizedFace& face, int points, double xScale = 1, double yScale = 1);
