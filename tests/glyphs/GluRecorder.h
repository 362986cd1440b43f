#pragma once

#include <GL/glu.h>

#include <array>
#include <string>
#include <vector>

// This test program defines the GLU tessellator entry points itself: each
// call is recorded while recording is on and then passed to the real GLU.
struct GluCall {
    std::string name;
    // The callback kind, contour type, or 0.
    GLenum what = 0;
    std::array<GLdouble, 3> coords{};
    void* data = nullptr;
};

namespace glu_recorder {

void start();
std::vector<GluCall> stop();
// While set, gluNewTess gives no tessellator.
void failNewTess(bool fail);

}
