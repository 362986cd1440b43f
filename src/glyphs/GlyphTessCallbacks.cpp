/*
 * Defines the two callback pointers and the default bodies: begin, vertex and end map one to one
 * onto glBegin, glVertex3f and glEnd, while error and combine do nothing.
 */
#include "GlyphTessCallbacks.h"

#include "GlyphPoint.h"

#include <GL/gl.h>

std::unique_ptr<GlyphTessCallbacks> g_defaultTessCallbacks;
GlyphTessCallbacks* g_currentTessCallbacks = nullptr;

void GlyphTessCallbacks::begin(unsigned mode)
{
    glBegin(mode);
}

void GlyphTessCallbacks::vertex(const GlyphPoint* point)
{
    if (point)
        glVertex3f(static_cast<float>(point->x), static_cast<float>(point->y), static_cast<float>(point->z));
}

void GlyphTessCallbacks::end()
{
    glEnd();
}

void GlyphTessCallbacks::error(unsigned) {}

void GlyphTessCallbacks::combine(const GlyphPoint*, const GlyphPoint* const[4], const float[4]) {}
