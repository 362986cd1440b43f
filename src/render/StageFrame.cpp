#include "StageFrame.h"

#include "FontOpenReport.h"
#include "AviPlayer.h"
#include "FrameClock.h"
#include "LogoLayer.h"
#include "LogoRaster.h"
#include "Logo.h"
#include "PixelCanvas.h"
#include "PixmapFont.h"
#include "SceneRegistry.h"
#include "ShownSheet.h"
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

// In the stage framing, the horizontal stretch of stage units: the
// stage's box is square to the picture's pixels, its units shown
// stretched by the pixel aspect and the box's rounding.
double stageStretch(const View& view, const StageBox& box)
{
    return view.pixelAspect * (box.width / stageWidth()) / (box.height / stageHeight());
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
        g_stretch = stageStretch(view, box);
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
        const double k = stageStretch(view, box);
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

// The logo is laid out round the centre of a 720 by 576 stage and in
// units that are square where the picture is shown: where it lands on
// this stage, with its units stretched by stretch.
bool logoMoved(double stretch)
{
    return stageWidth() != kDefaultStageWidth || stageHeight() != kDefaultStageHeight || stretch != 1;
}

Matrix logoPlacement(double stretch)
{
    if (!logoMoved(stretch))
        return kIdentity;
    return times(times(translation(stageWidth() / 2, stageHeight() / 2, 0), scaling(1 / stretch, 1, 1)),
                 translation(-kDefaultStageWidth / 2.0, -kDefaultStageHeight / 2.0, 0));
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

// The current matrices and viewport, and the frame's scissor, as OpenGL
// has them.
struct GlView {
    ClipMatrix toClip{};
    Viewport viewport{};
    PixelBox limit;
};

GlView currentView()
{
    GlView view;
    view.limit = PixelBox{0, 0, g_view.width, std::max(g_view.height, 1)};
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint scissor[4];
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        view.limit = PixelBox{scissor[0], scissor[1], scissor[2], scissor[3]};
    }
    Matrix modelView{};
    Matrix projection{};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, view.viewport.data());
    view.toClip = times(projection, modelView);
    return view;
}

// On a 720 by 576 stage with square pixels the logo is drawn as it is,
// to the bit; elsewhere through logoPlacement. With a layer it is drawn
// on the processor and laid over the frame, as composed frames have it;
// without one OpenGL draws it straight into the frame.
void drawLogo(Logo& logo, const FrameOptions& options)
{
    const bool moved = logoMoved(g_stretch);
    if (moved) {
        glPushMatrix();
        glMultMatrixd(logoPlacement(g_stretch).data());
    }
    logo.place();
    const GlView view = currentView();
    const PixelBox pixels = LogoPixels(logo.placedBox(), logo.outlineWidth, view.toClip, view.viewport, view.limit);
    LogoLayer* layer = options.logoLayer;
    if (layer && layer->draw(logo, view.toClip, view.viewport, pixels, g_view.width, std::max(g_view.height, 1)))
        logo.advanceSpin(options.ticks);
    else
        logo.drawPlaced(options.ticks);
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
    if (options.unread) {
        // Text and logo still move on, blending into no pixels.
    } else if (yuv) {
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

    PixelCanvas canvas{options.unread ? nullptr : pixels.data(), width, height, options.alpha, yuv};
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
    // The logo through the matrices OpenGL would be given, drawn on the
    // processor within the stage's box, as OpenGL's scissor keeps it.
    logo->place();
    if (options.unread) {
        logo->advanceSpin(options.ticks);
        return true;
    }
    const ClipMatrix toClip = times(times(view.projection, view.camera), logoPlacement(stageStretch(g_view, stage)));
    const PixelBox box = LogoPixels(logo->placedBox(), logo->outlineWidth, toClip, view.viewport,
                                    PixelBox{boxX, boxY, boxWidth, boxHeight});
    // Kept from frame to frame, so that composing allocates nothing.
    static LogoRaster raster;
    static std::vector<std::uint8_t> drawn;
    raster.draw(*logo, toClip, view.viewport, box, drawn);
    if (!box.empty())
        BlendOnto(canvas, drawn.data(), static_cast<long>(box.width) * 4, box.x, box.y, box.width, box.height, true);
    logo->advanceSpin(options.ticks);
    return true;
}

void Advance(FrameClock& clock)
{
    clock.Tick();
    CAvi::UpdateAll(clock.DeltaSeconds());
    ShownSheet::Follow();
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
