#pragma once

#include "StageCamera.h"

#include <cstdint>
#include <string>
#include <vector>

// An RGBA8 image, top row first, as frames are read back.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    // Brightest red, green or blue value within radius pixels of (x, y).
    int brightestNear(double x, double y, int radius = 2) const;
    // Number of pixels whose brightest channel exceeds threshold.
    int countBrighterThan(int threshold) const;
};

// Where a stage point lands in a frame of width by height pixels seen
// through camera in the stage framing, with square pixels: the stage's
// box (the largest of its shape that fits, at most largestScale pixels a
// unit when that is not 0, centred), the eye on its centre line at the
// distance from which 55 degrees take in its height, and the camera's
// transform, worked out independently in double precision for the stage
// size of the scene registry. y counts from the top row.
struct PixelPoint {
    double x;
    double y;
};
PixelPoint ProjectStagePoint(double x, double y, double z, const StageCamera& camera, int width, int height,
                             double largestScale = 0);
// The same in the wide framing: seen from 700 units with the camera's
// fixed offsets (-0.5 in y, -20 in z), for a 720 by 576 stage.
PixelPoint ProjectWideStagePoint(double x, double y, double z, const StageCamera& camera, int width, int height);

// True when every point sampled along the projected segment that falls
// inside the image has a pixel brighter than threshold close by, and at
// least a quarter of them fall inside.
bool SegmentIsDrawn(const Image& image, const StageCamera& camera, double x0, double y0, double x1, double y1,
                    int threshold, double largestScale = 0);

// The box round the pixels whose red is at least threshold: columns and
// rows, y from the top; -1 throughout when there are none.
struct PixelExtent {
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    bool empty() const { return left < 0; }
};
PixelExtent RedExtent(const Image& image, int threshold);

// Pixels whose colour differs between two images of one size by more than
// a rounding step in some channel.
int DifferingPixels(const Image& a, const Image& b);

Image ReadPng(const std::string& path);

class QImage;
// What the stage view shows: the colour channels of its grabbed
// framebuffer. The view is opaque on screen, so the alpha the blending
// leaves in its framebuffer is not applied to them.
Image ShownImage(QImage grabbed);
