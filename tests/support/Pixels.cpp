/*
 * Pixel helpers for rendering tests: an RGBA8 Image filled from a QImage, queries for brightness
 * and red extent, and projections that compute independently where a stage point should appear.
 * ProjectStagePoint and ProjectWideStagePoint share cameraTransform and differ only in the framing
 * applied afterwards. SegmentIsDrawn samples a stage segment through ProjectStagePoint and checks
 * the image for bright pixels near each sample. ProjectStagePoint reads g_stageWidth and
 * g_stageHeight, so the stage size must be set before it is called.
 */
#include "Pixels.h"

#include "SceneRegistry.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The centre is rounded to the nearest pixel and a square of side 2 * radius + 1 is scanned;
// radius 1 gives a 3 by 3 block. Pixels outside the image are skipped, and if none is inside the
// result is 0.
int Image::brightestNear(double cx, double cy, int radius) const
{
    int best = 0;
    const int x0 = static_cast<int>(std::lround(cx));
    const int y0 = static_cast<int>(std::lround(cy));
    for (int y = y0 - radius; y <= y0 + radius; ++y) {
        for (int x = x0 - radius; x <= x0 + radius; ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            const std::uint8_t* p = at(x, y);
            best = std::max({best, int(p[0]), int(p[1]), int(p[2])});
        }
    }
    return best;
}

int Image::countBrighterThan(int threshold) const
{
    int count = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        count += std::max({rgba[i], rgba[i + 1], rgba[i + 2]}) > threshold;
    return count;
}

// Scans rows from the top. top is therefore set at the first red row and bottom at the last. left
// needs the -1 check because -1 would otherwise win every min, while right works with a plain max
// because -1 is below any column.
PixelExtent RedExtent(const Image& image, int threshold)
{
    PixelExtent extent;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y)[0] < threshold)
                continue;
            extent.left = extent.left < 0 ? x : std::min(extent.left, x);
            extent.right = std::max(extent.right, x);
            if (extent.top < 0)
                extent.top = y;
            extent.bottom = y;
        }
    }
    return extent;
}

namespace {

const double kPi = 3.14159265358979323846;

// Model-view: translate, then rotate about x, then about y (applied to
// the point in the reverse order).
void cameraTransform(double x, double y, double z, const StageCamera& camera, double& mx, double& my, double& mz)
{
    const double ry = camera.m_rotY * kPi / 180, rx = camera.m_rotX * kPi / 180;
    const double x1 = x * std::cos(ry) + z * std::sin(ry);
    const double z1 = -x * std::sin(ry) + z * std::cos(ry);
    const double y2 = y * std::cos(rx) - z1 * std::sin(rx);
    const double z2 = y * std::sin(rx) + z1 * std::cos(rx);
    mx = x1 + camera.m_panX;
    my = y2 + camera.m_panY;
    mz = z2 + camera.m_zoom;
}

}

PixelPoint ProjectStagePoint(double x, double y, double z, const StageCamera& camera, int width, int height,
                             double largestScale)
{
    const double w = g_stageWidth, h = g_stageHeight;
    // The box is the largest of the stage's shape that fits, capped by largestScale. For example,
    // a 1920 by 1080 stage in a 960 by 600 frame gives min(0.5, 0.556) = 0.5, a 960 by 540 box and
    // boxY = floor(60 / 2) = 30.
    double scale = std::min(width / w, height / h);
    if (largestScale > 0)
        scale = std::min(scale, largestScale);
    const double boxWidth = std::round(w * scale), boxHeight = std::round(h * scale);
    const double boxX = std::floor((width - boxWidth) / 2), boxY = std::floor((height - boxHeight) / 2);
    // The eye distance at which a 55-degree vertical view covers the stage height: h / 2 divided
    // by tan 27.5 degrees.
    const double distance = h / 2 / std::tan(55.0 / 2 * kPi / 180);
    double mx = 0, my = 0, mz = 0;
    cameraTransform(x, y, z, camera, mx, my, mz);
    // Relative to the eye, which sits at the stage centre at that distance along +z and looks
    // towards -z.
    const double vx = mx - w / 2, vy = my - h / 2, vz = mz - distance;
    // On the plane through the stage, where the box holds the stage.
    const double px = vx * distance / -vz, py = vy * distance / -vz;
    // Stage y grows upwards, so the offset from the box's bottom is turned into a row counted from
    // the top.
    const double fromBottom = boxY + boxHeight / 2 + py * boxHeight / h;
    return {boxX + boxWidth / 2 + px * boxWidth / w, height - fromBottom};
}

PixelPoint ProjectWideStagePoint(double x, double y, double z, const StageCamera& camera, int width, int height)
{
    double mx = 0, my = 0, mz = 0;
    cameraTransform(x, y, z, camera, mx, my, mz);
    my -= 0.5;
    mz -= 20;
    // Look-at from (360, 288, 700) towards -z with y up is a translation.
    const double vx = mx - 360, vy = my - 288, vz = mz - 700;
    // f is the cotangent of half the 55-degree field. x is also divided by the frame's aspect
    // ratio before mapping normalised -1..1 to pixels.
    const double f = 1 / std::tan(55.0 / 2 * kPi / 180);
    const double aspect = static_cast<double>(width) / height;
    const double ndcX = (f / aspect * vx) / -vz;
    const double ndcY = (f * vy) / -vz;
    return {(ndcX + 1) / 2 * width, height - (ndcY + 1) / 2 * height};
}

bool SegmentIsDrawn(const Image& image, const StageCamera& camera, double x0, double y0, double x1, double y1,
                    int threshold, double largestScale)
{
    int inside = 0;
    // Takes 39 samples, from t = 1/40 to 39/40, leaving out both ends. Samples within 2 pixels of
    // an image edge are skipped, and one dim sample among the rest fails the whole segment. At
    // least 10 samples must land inside.
    for (int i = 1; i < 40; ++i) {
        const double t = i / 40.0;
        const PixelPoint p =
            ProjectStagePoint(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0, camera, image.width, image.height, largestScale);
        if (p.x < 2 || p.y < 2 || p.x > image.width - 3 || p.y > image.height - 3)
            continue;
        ++inside;
        if (image.brightestNear(p.x, p.y, 1) <= threshold)
            return false;
    }
    return inside >= 10;
}

namespace {

// A null image, such as an unreadable PNG, gives a 0 by 0 Image. Otherwise the image is converted
// to RGBA8888, so bytes run R, G, B, A, and copied one scanline at a time rather than assuming the
// QImage's row stride.
Image fromImage(QImage loaded)
{
    Image image;
    if (loaded.isNull())
        return image;
    loaded = loaded.convertToFormat(QImage::Format_RGBA8888);
    image.width = loaded.width();
    image.height = loaded.height();
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(loaded.constScanLine(y), image.width * 4, image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4);
    return image;
}

}

Image ReadPng(const std::string& path)
{
    return fromImage(QImage(QString::fromStdString(path)));
}

// The premultiplied formats are relabelled as their alpha-free twins with the same byte layout,
// with no conversion. The colour bytes are then kept as stored instead of being un-premultiplied,
// and the later conversion gives opaque alpha.
Image ShownImage(QImage grabbed)
{
    if (grabbed.format() == QImage::Format_RGBA8888_Premultiplied)
        grabbed.reinterpretAsFormat(QImage::Format_RGBX8888);
    else if (grabbed.format() == QImage::Format_ARGB32_Premultiplied)
        grabbed.reinterpretAsFormat(QImage::Format_RGB32);
    return fromImage(grabbed);
}

// Iterates over a's size, so b must be at least as large. Each pixel is counted once, thanks to
// the break, when any of R, G or B differs by more than 2.
int DifferingPixels(const Image& a, const Image& b)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > 2) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}
