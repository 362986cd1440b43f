#pragma once

#include <cstdint>

// OpenGL object names are only good in the context that made them. Code
// that keeps names across frames remembers this count with them; the count
// changes whenever Velmora makes a different context current or destroys
// one, so a changed count means the names are no longer ours to use.
// Header-only, so that the drawing libraries need not link the platform.
namespace gl_context {

inline std::uint64_t g_generation = 1;
inline const void* g_current = nullptr;

inline std::uint64_t Generation()
{
    return g_generation;
}

inline void MadeCurrent(const void* context)
{
    if (context != g_current) {
        g_current = context;
        ++g_generation;
    }
}

inline void Destroyed(const void* context)
{
    if (context == g_current)
        g_current = nullptr;
    ++g_generation;
}

}
