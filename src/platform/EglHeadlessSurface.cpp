#include "EglHeadlessSurface.h"

#include "GLContextGeneration.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstring>

std::unique_ptr<EglHeadlessSurface> EglHeadlessSurface::Create(int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "the drawing surface must be at least 1 by 1 pixel";
        return nullptr;
    }
    std::unique_ptr<EglHeadlessSurface> surface(new EglHeadlessSurface(width, height));
    if (!surface->init(error))
        return nullptr;
    return surface;
}

bool EglHeadlessSurface::init(std::string& error)
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL has no platform displays (eglGetPlatformDisplayEXT is missing)";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error = "cannot open Mesa's surfaceless EGL display";
        return false;
    }
    m_display = display;

    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL does not offer desktop OpenGL";
        return false;
    }
    // Colour only: nothing on the stage tests depth or stencil, and the
    // software renderer would clear both on every frame for nothing.
    const EGLint configAttributes[] = {
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 0, EGL_STENCIL_SIZE, 0,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        error = "EGL has no 8-bit red, green, blue and alpha surface for desktop OpenGL";
        return false;
    }
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = "cannot create an OpenGL compatibility context through EGL";
        return false;
    }
    m_context = context;
    // A pbuffer, which Mesa lays out as it lays out a window, top row
    // first, so that the frames equal the window's to the pixel.
    const EGLint pbufferAttributes[] = {EGL_WIDTH, m_width, EGL_HEIGHT, m_height, EGL_NONE};
    m_surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (m_surface == EGL_NO_SURFACE) {
        error = "cannot make a " + std::to_string(m_width) + "x" + std::to_string(m_height) + " framebuffer";
        return false;
    }
    if (!makeCurrent()) {
        error = "cannot make the EGL context current";
        return false;
    }
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    m_packInvert = extensions && std::strstr(extensions, "GL_MESA_pack_invert");
    return true;
}

EglHeadlessSurface::~EglHeadlessSurface()
{
    if (!m_display)
        return;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    gl_context::Destroyed(m_context);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    if (m_surface)
        eglDestroySurface(m_display, m_surface);
    // The display is one per process and shared by every surface, so it is
    // not terminated here; the process end releases it.
    eglReleaseThread();
}

bool EglHeadlessSurface::makeCurrent()
{
    if (eglMakeCurrent(m_display, m_surface, m_surface, m_context) != EGL_TRUE)
        return false;
    gl_context::MadeCurrent(m_context);
    return true;
}

void EglHeadlessSurface::readPixels(std::vector<std::uint8_t>& rgba)
{
    const std::size_t stride = static_cast<std::size_t>(m_width) * 4;
    rgba.resize(stride * static_cast<std::size_t>(m_height));
    readRows(rgba, stride);
}

void EglHeadlessSurface::readRows(std::vector<std::uint8_t>& rgba, std::size_t stride)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL reads bottom row first; images are stored top row first. The
    // surface holds its rows top first already, so where Mesa can read
    // them in that order they are copied as they lie.
    if (m_packInvert) {
        glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
        return;
    }
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    m_rowScratch.resize(stride);
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = rgba.data() + stride * static_cast<std::size_t>(top);
        std::uint8_t* b = rgba.data() + stride * static_cast<std::size_t>(bottom);
        std::memcpy(m_rowScratch.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, m_rowScratch.data(), stride);
    }
}
