#pragma once

#include <memory>

struct GlyphPoint;

// Where the GLU tessellator's results go. The defaults draw them in
// OpenGL immediate mode.
class GlyphTessCallbacks {
public:
    virtual ~GlyphTessCallbacks() = default;
    // glBegin with the primitive GLU chose.
    virtual void begin(unsigned mode);
    // glVertex3f at the point as it is now; nothing for null.
    virtual void vertex(const GlyphPoint* point);
    virtual void end();
    // GLU's complaints change nothing: what it still draws is drawn.
    virtual void error(unsigned code);
    // GLU made the point made, where contours cross or meet, as the sum of
    // up to four points weighted by weight (a null point weighs 0). The
    // point lives until the tessellation ends; nothing to draw here.
    virtual void combine(const GlyphPoint* made, const GlyphPoint* const from[4], const float weight[4]);
};

// The drawing callbacks, made by the first tessellation and kept until the
// process ends.
extern std::unique_ptr<GlyphTessCallbacks> g_defaultTessCallbacks;

// The target of GLU's callbacks during one tessellation, borrowed; null
// otherwise. Left null, a tessellation uses g_defaultTessCallbacks.
extern GlyphTessCallbacks* g_currentTessCallbacks;
