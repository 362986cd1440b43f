#include "Logo.h"

#include "DefaultFace.h"
#include "FTFaceFile.h"
#include "FontOpenReport.h"
#include "SceneRegistry.h"

#include <GL/gl.h>

std::vector<std::unique_ptr<Logo>> g_logoList;

namespace {
constexpr int kLogoPoints = 90;

void advanceAngle(float& angle, float speed)
{
    // Both ways, so that a logo spinning for days keeps its angle small
    // enough for single precision to go on turning it.
    if (angle > 360)
        angle -= 360;
    else if (angle < -360)
        angle += 360;
    angle += speed;
}

}

Logo::Logo()
{
    FindDefaultFace(fontDir, fontFile);
    fontPath = fullFontPath();
}

std::string FontPath(const std::string& fontDir, const std::string& fontFile)
{
    if (!fontFile.empty() && fontFile.front() == '/')
        return fontFile;
    return fontDir + fontFile;
}

void Logo::advanceSpin()
{
    advanceAngle(angleX, spinSpeedX);
    advanceAngle(angleY, spinSpeedY);
    advanceAngle(angleZ, spinSpeedZ);
}

void Logo::draw()
{
    FTFaceFile face;
    fontPath = fullFontPath();
    if (face.open(fontPath.c_str()))
        LogoFontReport().opened(fontPath);
    else
        LogoFontReport().failed(fontPath, FaceFailureText(face.failure()));
    const std::string textCopy = text;

    shape.setFace(&face);
    fill.setFace(&face);
    shape.create(kLogoPoints);
    fill.create(kLogoPoints);

    glLineWidth(outlineWidth);
    glColor4f(outlineColour.red, outlineColour.green, outlineColour.blue, outlineColour.alpha);
    shape.output(textCopy.c_str());

    glLineWidth(1.0f);
    glColor4f(fillColour.red, fillColour.green, fillColour.blue, fillColour.alpha);
    fill.output(textCopy.c_str());

    shape.destroy();
    fill.destroy();
    advanceSpin();
}

void createLogo()
{
    g_logoList.push_back(std::make_unique<Logo>());
}

Logo* CurrentLogo()
{
    if (g_currentLogoIndex < 0 || static_cast<std::size_t>(g_currentLogoIndex) >= g_logoList.size())
        return nullptr;
    return g_logoList[static_cast<std::size_t>(g_currentLogoIndex)].get();
}
