#include "FrameStretcher.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

FrameStretcher::~FrameStretcher()
{
    sws_freeContext(m_context);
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
        int* table = nullptr;
        int* inverseTable = nullptr;
        int sourceRange = 0;
        int destinationRange = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        sws_getColorspaceDetails(m_context, &inverseTable, &sourceRange, &table, &destinationRange, &brightness,
                                 &contrast, &saturation);
        // Without a stated range the scaler's own choice for the format stands.
        if (frame.color_range != AVCOL_RANGE_UNSPECIFIED)
            sourceRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        // The pictures are full-range RGB.
        destinationRange = 1;
        sws_setColorspaceDetails(m_context, sws_getCoefficients(frame.colorspace), sourceRange, table,
                                 destinationRange, brightness, contrast, saturation);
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
        int* table = nullptr;
        int* inverseTable = nullptr;
        int sourceRange = 0;
        int destinationRange = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        sws_getColorspaceDetails(m_context, &inverseTable, &sourceRange, &table, &destinationRange, &brightness,
                                 &contrast, &saturation);
        if (frame.color_range != AVCOL_RANGE_UNSPECIFIED)
            sourceRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        // Encoders take limited range.
        destinationRange = 0;
        sws_setColorspaceDetails(m_context, inverseTable, sourceRange, table, destinationRange, brightness, contrast,
                                 saturation);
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
