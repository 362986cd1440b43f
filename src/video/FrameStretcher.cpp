#include "FrameStretcher.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

FrameStretcher::~FrameStretcher()
{
    sws_freeContext(m_context);
    sws_freeContext(m_scaler);
}

namespace {

// Plain bicubic conversion rounds coarsely and takes chroma from every
// other pixel, which tints greys; bit-exact, every run gives the same.
constexpr int kScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_BITEXACT;

}

bool FrameStretcher::Draw(const AVFrame& frame, std::uint8_t* pixels, int width, int height)
{
    if (m_picture == Picture::Yuv420)
        return drawYuv(frame, pixels, width, height);
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if ((format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P)
        && (frame.width != width || frame.height != height) && width >= 2 && height >= 2)
        return drawScaled(frame, pixels, width, height);
    SwsContext* context = sws_getCachedContext(m_context, frame.width, frame.height, format, width, height,
                                               AV_PIX_FMT_RGBA, kScaleFlags, nullptr, nullptr, nullptr);
    if (!context)
        return false;
    if (context != m_context) {
        m_context = context;
        m_colorspace = -1;
        m_range = -1;
    }
    // High-definition video is coded in BT.709 colours, not the BT.601
    // that the scaler assumes; the frame says which.
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
    const bool yuv = description && !(description->flags & AV_PIX_FMT_FLAG_RGB) && description->nb_components >= 3;
    if (yuv && (frame.colorspace != m_colorspace || frame.color_range != m_range)) {
        // The pictures are full-range RGB.
        setColourDetails(frame, sws_getCoefficients(frame.colorspace), 1);
        m_colorspace = frame.colorspace;
        m_range = frame.color_range;
    }
    // Writing from the last row upwards turns the picture's top-down rows
    // into the texture's bottom-up ones as it is drawn.
    const int stride = width * 4;
    std::uint8_t* lastRow = pixels + static_cast<std::ptrdiff_t>(height - 1) * stride;
    std::uint8_t* const destination[4] = {lastRow, nullptr, nullptr, nullptr};
    const int destinationStride[4] = {-stride, 0, 0, 0};
    return sws_scale(m_context, frame.data, frame.linesize, 0, frame.height, destination, destinationStride) > 0;
}

void FrameStretcher::setColourDetails(const AVFrame& frame, const int* sourceMatrix, int destinationRange)
{
    int* table = nullptr;
    int* inverseTable = nullptr;
    int sourceRange = 0;
    int range = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    sws_getColorspaceDetails(m_context, &inverseTable, &sourceRange, &table, &range, &brightness, &contrast,
                             &saturation);
    // Without a stated range the scaler's own choice for the format stands.
    if (frame.color_range != AVCOL_RANGE_UNSPECIFIED)
        sourceRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(m_context, sourceMatrix ? sourceMatrix : inverseTable, sourceRange, table,
                             destinationRange, brightness, contrast, saturation);
}

bool FrameStretcher::drawYuv(const AVFrame& frame, std::uint8_t* pixels, int width, int height)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // YUV scaled as YUV: no colour is worked out, so none is lost.
    constexpr int kYuvFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT;
    SwsContext* context = sws_getCachedContext(m_context, frame.width, frame.height, format, width, height,
                                               AV_PIX_FMT_YUV420P, kYuvFlags, nullptr, nullptr, nullptr);
    if (!context)
        return false;
    if (context != m_context) {
        m_context = context;
        m_colorspace = -1;
        m_range = -1;
    }
    if (frame.color_range != m_range) {
        // Encoders take limited range.
        setColourDetails(frame, nullptr, 0);
        m_range = frame.color_range;
    }
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    std::uint8_t* u = pixels + static_cast<std::ptrdiff_t>(width) * height;
    std::uint8_t* v = u + static_cast<std::ptrdiff_t>(chromaWidth) * chromaHeight;
    std::uint8_t* const destination[4] = {pixels, u, v, nullptr};
    const int destinationStride[4] = {width, chromaWidth, chromaWidth, 0};
    return sws_scale(m_context, frame.data, frame.linesize, 0, frame.height, destination, destinationStride) > 0;
}

// Scaling and converting in one pass interpolates the colour of every
// pixel the slow way; scaled as YUV first, the colour is interpolated
// between the scaled chroma samples (a quarter and three quarters from
// the nearer, across and down) at a fraction of the cost.
bool FrameStretcher::drawScaled(const AVFrame& frame, std::uint8_t* pixels, int width, int height)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // The same format out keeps the range as it is.
    constexpr int kFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT;
    m_scaler = sws_getCachedContext(m_scaler, frame.width, frame.height, format, width, height, format, kFlags,
                                    nullptr, nullptr, nullptr);
    if (!m_scaler)
        return false;
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t chromaArea = static_cast<std::size_t>(chromaWidth) * static_cast<std::size_t>(chromaHeight);
    m_planes.resize(area + 2 * chromaArea);
    std::uint8_t* const planes[4] = {m_planes.data(), m_planes.data() + area, m_planes.data() + area + chromaArea,
                                     nullptr};
    const int strides[4] = {width, chromaWidth, chromaWidth, 0};
    if (sws_scale(m_scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
        return false;

    // The frame's own matrix and range, as the one-pass conversion takes
    // them; weights scaled by 2^16, on chroma summed sixteen times over.
    const bool bt709 = frame.colorspace == AVCOL_SPC_BT709;
    const bool full = format == AV_PIX_FMT_YUVJ420P || frame.color_range == AVCOL_RANGE_JPEG;
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    const double lumaScale = full ? 1.0 : 255.0 / 219.0;
    const double chromaScale = (full ? 1.0 : 255.0 / 224.0) / 16;
    const auto weight = [](double w) { return static_cast<int>(std::lround(w * 65536)); };
    const int y1 = weight(lumaScale);
    const int yOffset = full ? 0 : 16;
    const int rv = weight(2 * (1 - kr) * chromaScale);
    const int gu = weight(2 * kb * (1 - kb) / kg * chromaScale);
    const int gv = weight(2 * kr * (1 - kr) / kg * chromaScale);
    const int bu = weight(2 * (1 - kb) * chromaScale);
    const auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };

    m_chroma.resize(static_cast<std::size_t>(chromaWidth) * 2);
    const std::uint8_t* uPlane = planes[1];
    const std::uint8_t* vPlane = planes[2];
    for (int y = 0; y < height; ++y) {
        // The chroma rows either side of the row's centre, the nearer three
        // times the farther.
        const int nearRow = y / 2;
        const int farRow = std::clamp(y % 2 == 0 ? nearRow - 1 : nearRow + 1, 0, chromaHeight - 1);
        for (int x = 0; x < chromaWidth; ++x) {
            m_chroma[2 * x] = 3 * uPlane[nearRow * chromaWidth + x] + uPlane[farRow * chromaWidth + x];
            m_chroma[2 * x + 1] = 3 * vPlane[nearRow * chromaWidth + x] + vPlane[farRow * chromaWidth + x];
        }
        const std::uint8_t* luma = planes[0] + static_cast<std::size_t>(y) * width;
        std::uint8_t* to = pixels + static_cast<std::size_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x, to += 4) {
            const int nearColumn = x / 2;
            const int farColumn = std::clamp(x % 2 == 0 ? nearColumn - 1 : nearColumn + 1, 0, chromaWidth - 1);
            const int u = 3 * m_chroma[2 * nearColumn] + m_chroma[2 * farColumn] - 128 * 16;
            const int v = 3 * m_chroma[2 * nearColumn + 1] + m_chroma[2 * farColumn + 1] - 128 * 16;
            const int l = (luma[x] - yOffset) * y1 + 32768;
            to[0] = clamp((l + rv * v) >> 16);
            to[1] = clamp((l - gu * u - gv * v) >> 16);
            to[2] = clamp((l + bu * u) >> 16);
            to[3] = 255;
        }
    }
    return true;
}
