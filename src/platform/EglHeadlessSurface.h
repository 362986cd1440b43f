#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An OpenGL compatibility context with no window: EGL on Mesa's
// surfaceless platform, drawing into a pbuffer of a fixed size that holds
// colour only.
class EglHeadlessSurface {
public:
    // Null, with a reason in error, when no context can be had.
    static std::unique_ptr<EglHeadlessSurface> Create(int width, int height, std::string& error);
    ~EglHeadlessSurface();

    EglHeadlessSurface(const EglHeadlessSurface&) = delete;
    EglHeadlessSurface& operator=(const EglHeadlessSurface&) = delete;

    bool makeCurrent();
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The finished frame as RGBA8, top row first.
    void readPixels(std::vector<std::uint8_t>& rgba);

private:
    EglHeadlessSurface(int width, int height) : m_width(width), m_height(height) {}
    bool init(std::string& error);
    void readRows(std::vector<std::uint8_t>& rgba, std::size_t stride);

    int m_width;
    int m_height;
    void* m_display = nullptr;
    void* m_context = nullptr;
    void* m_surface = nullptr;
    // Whether glReadPixels can hand rows over top first.
    bool m_packInvert = false;
    std::vector<std::uint8_t> m_rowScratch;
};
