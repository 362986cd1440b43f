#include "StageFrame.h"

#include "FontOpenReport.h"
#include "AviPlayer.h"
#include "FrameClock.h"
#include "LogoLayer.h"
#include "Logo.h"
#include "PixelCanvas.h"
#include "PixmapFont.h"
#include "SceneRegistry.h"
#include "TextBlock.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace stage {

void SetupGLState()
{
    glClearColor(0, 0, 0, 0);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
}

namespace {

// The 576-unit-high stage's numbers, which scale with the stage.
constexpr double kLayoutHeight = kDefaultStageHeight;
constexpr double kFieldOfView = 55.0;
constexpr double kNear = 0.01;
constexpr double kFar = 2000;
constexpr double kWideEyeDistance = 700;
// The camera's fixed offsets, in y and z, at rest.
constexpr double kCameraRestY = -0.5;
constexpr double kCameraRestZ = -20;

// The view the frames are drawn for, and the horizontal stretch of stage
// units that makes shapes right for its pixels.
View g_view;
double g_stretch = 1;

double stageWidth()
{
    return std::max(g_stageWidth, 1);
}

double stageHeight()
{
    return std::max(g_stageHeight, 1);
}

double tanHalfField()
{
    return std::tan(kFieldOfView / 2 * std::numbers::pi / 180);
}

void applyProjection()
{
    const View& view = g_view;
    const int height = std::max(view.height, 1);
    const double w = stageWidth();
    const double h = stageHeight();
    const double units = h / kLayoutHeight;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (view.framing == Framing::Wide) {
        glViewport(0, 0, view.width, height);
        glDisable(GL_SCISSOR_TEST);
        // Stage units are stretched to the picture's display shape, so
        // that a stage unit is as wide as it is high where it is shown.
        g_stretch = view.pixelAspect;
        const double k = g_stretch;
        gluPerspective(kFieldOfView, view.width * view.pixelAspect / height, kNear * units, kFar * units);
        // The look-at sits on the projection matrix so that it survives
        // the model-view reset at the start of every frame; so do the
        // camera's fixed offsets, so that a model-view of identity is the
        // camera at rest.
        gluLookAt(k * w / 2, h / 2, kWideEyeDistance * units, k * w / 2, h / 2, 0, 0, 1, 0);
        glTranslated(0, kCameraRestY * units, kCameraRestZ * units);
        glScaled(k, 1, 1);
    } else {
        const StageBox box = FindStageBox(view);
        // The stage's box is square to the picture's pixels; its units are
        // shown stretched by the pixel aspect and the box's rounding.
        g_stretch = view.pixelAspect * (box.width / w) / (box.height / h);
        const double k = g_stretch;
        const GLint x = static_cast<GLint>(box.x);
        const GLint y = static_cast<GLint>(box.y);
        const GLsizei boxWidth = static_cast<GLsizei>(box.width);
        const GLsizei boxHeight = static_cast<GLsizei>(box.height);
        glViewport(x, y, boxWidth, boxHeight);
        // The viewport does not stop wide or smooth lines at its edges.
        glScissor(x, y, boxWidth, boxHeight);
        glEnable(GL_SCISSOR_TEST);
        // The eye is on the stage's centre line at the distance from which
        // the field of view takes in the stage's height: the box's edges
        // are the stage's edges.
        const double distance = h / 2 / tanHalfField();
        const double nearPlane = kNear * units;
        const double atNear = nearPlane / distance;
        glFrustum(-k * w / 2 * atNear, k * w / 2 * atNear, -h / 2 * atNear, h / 2 * atNear, nearPlane, kFar * units);
        glTranslated(-k * w / 2, -h / 2, -distance);
        glScaled(k, 1, 1);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}


// Column-major 4 by 4 matrices, as OpenGL keeps them, for placing text
// without asking OpenGL.
using Matrix = std::array<double, 16>;

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a times b.
Matrix times(const Matrix& a, const Matrix& b)
{
    Matrix product{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    }
    return product;
}

Matrix translation(double x, double y, double z)
{
    Matrix m = kIdentity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix scaling(double x, double y, double z)
{
    Matrix m = kIdentity;
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

// Degrees about the x axis (axis 0) or the y axis (axis 1).
Matrix rotation(double degrees, int axis)
{
    const double radians = degrees * std::numbers::pi / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    Matrix m = kIdentity;
    if (axis == 0) {
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
    } else {
        m[0] = c;
        m[2] = -s;
        m[8] = s;
        m[10] = c;
    }
    return m;
}

Matrix frustum(double left, double right, double bottom, double top, double nearPlane, double farPlane)
{
    Matrix m{};
    m[0] = 2 * nearPlane / (right - left);
    m[5] = 2 * nearPlane / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m[11] = -1;
    m[14] = -2 * farPlane * nearPlane / (farPlane - nearPlane);
    return m;
}

Matrix perspective(double fieldOfView, double aspect, double nearPlane, double farPlane)
{
    const double top = nearPlane * std::tan(fieldOfView / 2 * std::numbers::pi / 180);
    return frustum(-top * aspect, top * aspect, -top, top, nearPlane, farPlane);
}

// From eye towards centre, y up, as gluLookAt.
Matrix lookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ)
{
    double f[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    const double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f)
        v /= length;
    // side = f x up, with up (0, 1, 0); then up again = side x f.
    double side[3] = {-f[2], 0, f[0]};
    const double sideLength = std::sqrt(side[0] * side[0] + side[2] * side[2]);
    side[0] /= sideLength;
    side[2] /= sideLength;
    const double up[3] = {side[1] * f[2] - side[2] * f[1], side[2] * f[0] - side[0] * f[2],
                          side[0] * f[1] - side[1] * f[0]};
    Matrix m = kIdentity;
    for (int i = 0; i < 3; ++i) {
        m[i * 4 + 0] = side[i];
        m[i * 4 + 1] = up[i];
        m[i * 4 + 2] = -f[i];
    }
    return times(m, translation(-eyeX, -eyeY, -eyeZ));
}

// What applyProjection gives OpenGL, and the viewport it sets.
TextView textView(const StageCamera& camera)
{
    const View& view = g_view;
    const int height = std::max(view.height, 1);
    const double w = stageWidth();
    const double h = stageHeight();
    const double units = h / kLayoutHeight;
    TextView text;
    if (view.framing == Framing::Wide) {
        const double k = view.pixelAspect;
        text.viewport = {0, 0, view.width, height};
        text.projection = perspective(kFieldOfView, view.width * view.pixelAspect / height, kNear * units, kFar * units);
        text.projection = times(text.projection, lookAt(k * w / 2, h / 2, kWideEyeDistance * units, k * w / 2, h / 2, 0));
        text.projection = times(text.projection, translation(0, kCameraRestY * units, kCameraRestZ * units));
        text.projection = times(text.projection, scaling(k, 1, 1));
    } else {
        const StageBox box = FindStageBox(view);
        const double k = view.pixelAspect * (box.width / w) / (box.height / h);
        text.viewport = {static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                         static_cast<int>(box.height)};
        const double distance = h / 2 / tanHalfField();
        const double nearPlane = kNear * units;
        const double atNear = nearPlane / distance;
        text.projection = frustum(-k * w / 2 * atNear, k * w / 2 * atNear, -h / 2 * atNear, h / 2 * atNear, nearPlane,
                                  kFar * units);
        text.projection = times(text.projection, translation(-k * w / 2, -h / 2, -distance));
        text.projection = times(text.projection, scaling(k, 1, 1));
    }
    text.camera = times(translation(camera.m_panX, camera.m_panY, camera.m_zoom), rotation(camera.m_rotX, 0));
    text.camera = times(text.camera, rotation(camera.m_rotY, 1));
    return text;
}

}

StageBox FindStageBox(const View& view)
{
    const double w = stageWidth();
    const double h = stageHeight();
    const double surfaceWidth = view.width;
    const double surfaceHeight = std::max(view.height, 1);
    StageBox box;
    if (view.framing == Framing::Wide) {
        // The stage plane at rest lies this far from the eye.
        const double units = h / kLayoutHeight;
        const double distance = (kWideEyeDistance - kCameraRestZ) * units;
        const double perUnit = surfaceHeight / (2 * distance * tanHalfField());
        // As wide in pixels as high: the pixel aspect stretches the
        // stage's units and the picture's alike.
        box.width = w * perUnit;
        box.height = h * perUnit;
        box.x = (surfaceWidth - box.width) / 2;
        box.y = (surfaceHeight - box.height) / 2 + kCameraRestY * units * perUnit;
        return box;
    }
    double scale = std::min(surfaceWidth / w, surfaceHeight / h);
    if (view.largestScale > 0)
        scale = std::min(scale, view.largestScale);
    // Whole pixels, so that the clip's edges and the bars are sharp.
    box.width = std::max(1.0, std::round(w * scale));
    box.height = std::max(1.0, std::round(h * scale));
    box.x = std::floor((surfaceWidth - box.width) / 2);
    box.y = std::floor((surfaceHeight - box.height) / 2);
    return box;
}

void SetupProjection(const View& view)
{
    g_view = view;
    applyProjection();
}

void SetView(const View& view)
{
    g_view = view;
}

namespace {

void drawGuides()
{
    const float w = static_cast<float>(stageWidth());
    const float h = static_cast<float>(stageHeight());
    // Plain lines: texturing, on from the set-up until the background's
    // first frame turns it off, would tint them with the clip's texture.
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.2f, 0.2f, 0.2f);
    glBegin(GL_LINE_LOOP);
    glVertex3f(0, 0, 0);
    glVertex3f(w, 0, 0);
    glVertex3f(w, h, 0);
    glVertex3f(0, h, 0);
    glEnd();

    glColor3f(0.3f, 0.3f, 0.3f);
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(w, h, 0);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(0, h, 0);
    glVertex3f(w, 0, 0);
    glEnd();
}

// Whether the camera is where it starts: the stage square on to the
// frame, each of its units on the same pixels as ever.
bool atRest(const StageCamera& camera)
{
    const StageCamera rest;
    return camera.m_zoom == rest.m_zoom && camera.m_panX == rest.m_panX && camera.m_panY == rest.m_panY
        && camera.m_rotX == rest.m_rotX && camera.m_rotY == rest.m_rotY;
}

void drawBackground(const StageCamera& camera, const FrameOptions& options)
{
    const float w = static_cast<float>(stageWidth());
    const float h = static_cast<float>(stageHeight());
    glEnable(GL_TEXTURE_2D);
    if (g_backgroundVideo != 0) {
        // Where the stage fills its box at rest, the clip's pixels are the
        // box's when the sizes match.
        if (g_view.framing == Framing::Stage && atRest(camera)) {
            const StageBox box = FindStageBox(g_view);
            const int width = static_cast<int>(box.width);
            const int height = static_cast<int>(box.height);
            if (options.scaleClip) {
                if (CAvi* player = CAvi::Find(g_backgroundVideo))
                    player->ShowAt(width, height);
            }
            CAvi::Bind(g_backgroundVideo, width, height);
        } else {
            CAvi::Bind(g_backgroundVideo);
        }
        // The picture is opaque, so blending it would give its own colours
        // back; a software renderer blends every pixel of the stage.
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        // In the stage's plane, so that at rest the clip covers the whole
        // frame; it is drawn first, so it stays behind what follows.
        glBegin(GL_QUADS);
        glTexCoord3f(0, 0, 0);
        glVertex3f(0, 0, 0);
        glTexCoord3f(1, 0, 0);
        glVertex3f(w, 0, 0);
        glTexCoord3f(1, 1, 0);
        glVertex3f(w, h, 0);
        glTexCoord3f(0, 1, 0);
        glVertex3f(0, h, 0);
        glEnd();
        glEnable(GL_BLEND);
    }
    glDisable(GL_TEXTURE_2D);
}

// The pixels a placed logo can touch: its box's corners through the
// current matrices, widened by its outline and the smoothing, within the
// frame's scissor. The whole surface when a corner lies behind the eye.
PixelBox logoPixels(const PlacedBox& placed, float outlineWidth)
{
    PixelBox box{0, 0, g_view.width, std::max(g_view.height, 1)};
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint scissor[4];
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        box = PixelBox{scissor[0], scissor[1], scissor[2], scissor[3]};
    }
    if (placed.empty())
        return PixelBox();
    GLdouble modelView[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const double point[4] = {corner & 1 ? placed.max[0] : placed.min[0],
                                 corner & 2 ? placed.max[1] : placed.min[1],
                                 corner & 4 ? placed.max[2] : placed.min[2], 1};
        double eye[4] = {0, 0, 0, 0};
        double clip[4] = {0, 0, 0, 0};
        // Column-major, as OpenGL keeps them.
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 4; ++k)
                eye[row] += modelView[k * 4 + row] * point[k];
        }
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 4; ++k)
                clip[row] += projection[k * 4 + row] * eye[k];
        }
        if (clip[3] <= 1e-9)
            return box;
        const double x = viewport[0] + (clip[0] / clip[3] + 1) / 2 * viewport[2];
        const double y = viewport[1] + (clip[1] / clip[3] + 1) / 2 * viewport[3];
        left = corner == 0 ? x : std::min(left, x);
        right = corner == 0 ? x : std::max(right, x);
        bottom = corner == 0 ? y : std::min(bottom, y);
        top = corner == 0 ? y : std::max(top, y);
    }
    // Half an outline either side of its line, a pixel of smoothing and
    // one for rounding.
    const double margin = std::max(0.0f, outlineWidth) / 2 + 2;
    const double x0 = std::max<double>(box.x, std::floor(left - margin));
    const double y0 = std::max<double>(box.y, std::floor(bottom - margin));
    const double x1 = std::min<double>(box.x + box.width, std::ceil(right + margin));
    const double y1 = std::min<double>(box.y + box.height, std::ceil(top + margin));
    if (x1 <= x0 || y1 <= y0)
        return PixelBox();
    return PixelBox{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// The logo is laid out round the centre of a 720 by 576 stage and in
// units that are square where the picture is shown. On that stage with
// square pixels it is drawn as it is, to the bit.
// With into, the logo is drawn into the box round it cleared to
// transparent, and that box is read back into it (rows from the bottom,
// colours multiplied by coverage); box says where it is.
void drawLogo(Logo& logo, const FrameOptions& options, std::vector<std::uint8_t>* into = nullptr,
              PixelBox* box = nullptr)
{
    const double dx = stageWidth() / 2 - kDefaultStageWidth / 2.0;
    const double dy = stageHeight() / 2 - kDefaultStageHeight / 2.0;
    const bool moved = dx != 0 || dy != 0 || g_stretch != 1;
    if (moved) {
        glPushMatrix();
        glTranslated(stageWidth() / 2, stageHeight() / 2, 0);
        glScaled(1 / g_stretch, 1, 1);
        glTranslated(-kDefaultStageWidth / 2.0, -kDefaultStageHeight / 2.0, 0);
    }
    logo.place();
    const PixelBox pixels = logoPixels(logo.placedBox(), logo.outlineWidth);
    LogoLayer* layer = options.logoLayer;
    const bool layered = layer && layer->begin(g_view.width, std::max(g_view.height, 1), pixels);
    const bool straightInto = into && !layered && !pixels.empty();
    if (straightInto) {
        glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(pixels.x, pixels.y, pixels.width, pixels.height);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
        // Coverage summed in alpha, so that the box lays "over" the frame
        // as drawing straight into it would.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    logo.drawPlaced(options.ticks, layered ? LogoLayer::kScale : 1);
    if (layered && into)
        layer->read(*into);
    else if (layered)
        layer->end();
    if (straightInto) {
        into->resize(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(pixels.x, pixels.y, pixels.width, pixels.height, GL_RGBA, GL_UNSIGNED_BYTE, into->data());
    }
    if (box)
        *box = into ? pixels : PixelBox();
    if (moved)
        glPopMatrix();
}

// Sets the model-view for the camera: its fixed offsets are on the
// projection, so identity is the camera at rest. The rotations turn the
// scene about the stage corner at the origin.
void applyCamera(const StageCamera& camera)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(camera.m_panX, camera.m_panY, camera.m_zoom);
    glRotatef(camera.m_rotX, 1, 0, 0);
    glRotatef(camera.m_rotY, 0, 1, 0);
}

}

void Draw(const StageCamera& camera, const FrameOptions& options)
{
    // Again every frame: a scene opened since may have another stage size.
    applyProjection();
    // The whole surface, bars and all.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
    if (options.alpha)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    applyCamera(camera);

    if (options.guides)
        drawGuides();
    drawBackground(camera, options);
    // Every active block, in list order: a later block is drawn over an
    // earlier one.
    const TextView view = textView(camera);
    for (const auto& block : g_textList) {
        if (block->active == 1)
            block->draw(view, g_view.pixelAspect, options.ticks);
    }
    if (Logo* logo = CurrentLogo())
        drawLogo(*logo, options);
}

bool CanCompose(const StageCamera& camera, const FrameOptions& options, bool yuv)
{
    if (options.guides || g_view.framing != Framing::Stage || !atRest(camera))
        return false;
    const StageBox stage = FindStageBox(g_view);
    const int width = g_view.width;
    const int height = std::max(g_view.height, 1);
    // YUV frames are composed where the stage is the whole frame, in whole
    // chroma samples.
    return !yuv
        || (stage.x == 0 && stage.y == 0 && stage.width == width && stage.height == height && width % 2 == 0
            && height % 2 == 0);
}

bool Compose(const StageCamera& camera, const FrameOptions& options, std::vector<std::uint8_t>& pixels,
             const YuvWeights* yuv)
{
    if (!CanCompose(camera, options, yuv != nullptr))
        return false;
    const StageBox stage = FindStageBox(g_view);
    const int boxX = static_cast<int>(stage.x);
    const int boxY = static_cast<int>(stage.y);
    const int boxWidth = static_cast<int>(stage.width);
    const int boxHeight = static_cast<int>(stage.height);
    const int width = g_view.width;
    const int height = std::max(g_view.height, 1);
    CAvi* player = g_backgroundVideo != 0 ? CAvi::Find(g_backgroundVideo) : nullptr;
    if (player) {
        player->ShowAt(boxWidth, boxHeight, yuv != nullptr);
        if (player->textureWidth != boxWidth || player->textureHeight != boxHeight || !player->dibBits
            || player->PictureYuv() != (yuv != nullptr))
            return false;
    }
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (yuv) {
        // Black, or the clip's own planes, which are the frame's.
        pixels.resize(area * 3 / 2);
        if (player) {
            std::memcpy(pixels.data(), player->dibBits.get(), pixels.size());
        } else {
            std::fill_n(pixels.begin(), area, 16);
            std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(area), pixels.end(), 128);
        }
    } else {
        pixels.assign(area * 4, 0);
        if (player) {
            // The picture's rows count from the bottom, the frame's from the top.
            const std::size_t row = static_cast<std::size_t>(boxWidth) * 4;
            for (int y = 0; y < boxHeight; ++y) {
                std::uint8_t* to = pixels.data() + (static_cast<std::size_t>(height - 1 - (boxY + y)) * width + boxX) * 4;
                std::memcpy(to, player->dibBits.get() + static_cast<std::size_t>(y) * row, row);
                // The picture is opaque whatever alpha a clip carries.
                if (options.alpha) {
                    for (std::size_t i = 3; i < row; i += 4)
                        to[i] = 255;
                }
            }
        }
    }

    PixelCanvas canvas{pixels.data(), width, height, options.alpha, yuv};
    PixmapFont::SetCanvas(&canvas);
    const TextView view = textView(camera);
    for (const auto& block : g_textList) {
        if (block->active == 1)
            block->draw(view, g_view.pixelAspect, options.ticks);
    }
    PixmapFont::SetCanvas(nullptr);

    Logo* logo = CurrentLogo();
    if (!logo)
        return true;
    applyProjection();
    applyCamera(camera);
    // As the background leaves it in Draw: the logo is drawn untextured.
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Kept from frame to frame, so that composing allocates nothing.
    static std::vector<std::uint8_t> drawn;
    PixelBox box;
    drawLogo(*logo, options, &drawn, &box);
    if (!box.empty())
        BlendOnto(canvas, drawn.data(), static_cast<long>(box.width) * 4, box.x, box.y, box.width, box.height, true);
    return true;
}

void Advance(FrameClock& clock)
{
    clock.Tick();
    CAvi::UpdateAll(clock.DeltaSeconds());
}

void ResetScene()
{
    g_logoList.clear();
    g_logoGlyphs.clear();
    g_logoLayout.clear();
    g_textList.clear();
    LogoFontReport().reset();
    TextFontReport().reset();
    ResetSceneRegistry();
}

void PostMessages()
{
    LogoFontReport().post();
    TextFontReport().post();
}

}
