#include "StageFrame.h"

#include "FontOpenReport.h"
#include "AviPlayer.h"
#include "FrameClock.h"
#include "Logo.h"
#include "SceneRegistry.h"
#include "TextBlock.h"

#include <GL/gl.h>
#include <GL/glu.h>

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

void SetupProjection(int width, int height)
{
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(55.0, static_cast<double>(width) / static_cast<double>(height), 0.01, 2000.0);
    // The look-at sits on the projection matrix so that it survives the
    // model-view reset at the start of every frame.
    gluLookAt(360, 288, 700, 360, 288, 0, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

namespace {

void drawGuides()
{
    // Plain lines: texturing, on from the set-up until the background's
    // first frame turns it off, would tint them with the clip's texture.
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.2f, 0.2f, 0.2f);
    glBegin(GL_LINE_LOOP);
    glVertex3f(0, 0, 0);
    glVertex3f(720, 0, 0);
    glVertex3f(720, 576, 0);
    glVertex3f(0, 576, 0);
    glEnd();

    glColor3f(0.3f, 0.3f, 0.3f);
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(720, 576, 0);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(0, 576, 0);
    glVertex3f(720, 0, 0);
    glEnd();
}

void drawBackground()
{
    glEnable(GL_TEXTURE_2D);
    if (g_backgroundVideo != 0) {
        CAvi::Bind(g_backgroundVideo);
        // The picture is opaque, so blending it would give its own colours
        // back; a software renderer blends every pixel of the stage.
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord3f(0, 0, 0);
        glVertex3f(0, 0, -5);
        glTexCoord3f(1, 0, 0);
        glVertex3f(720, 0, -5);
        glTexCoord3f(1, 1, 0);
        glVertex3f(720, 576, -5);
        glTexCoord3f(0, 1, 0);
        glVertex3f(0, 576, -5);
        glEnd();
        glEnable(GL_BLEND);
    }
    glDisable(GL_TEXTURE_2D);
}

}

void Draw(const StageCamera& camera, const FrameOptions& options)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (options.alpha)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The rotations turn the scene about the stage corner at the origin.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(camera.m_panX, camera.m_panY - 0.5f, camera.m_zoom - 20.0f);
    glRotatef(camera.m_rotX, 1, 0, 0);
    glRotatef(camera.m_rotY, 0, 1, 0);

    if (options.guides)
        drawGuides();
    drawBackground();
    if (!g_textList.empty() && g_textList.front()->active == 1)
        g_textList.front()->draw();
    if (Logo* logo = CurrentLogo())
        logo->draw();
}

void Advance(FrameClock& clock)
{
    clock.Tick();
    CAvi::UpdateAll(clock.Delta());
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
