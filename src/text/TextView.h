#pragma once

#include <array>

// Where text lands: the stage's projection and viewport and the camera's
// model-view, as the frame sets them up, in double precision and
// column-major as OpenGL keeps matrices. Text is placed by these, not by
// OpenGL's state, so that frames composed without a drawing context place
// it as frames drawn with one do.
struct TextView {
    std::array<double, 16> projection{};
    std::array<double, 16> camera{};
    std::array<int, 4> viewport{};
};
