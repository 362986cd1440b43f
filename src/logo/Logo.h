#pragma once

#include "ColourRGBA.h"
#include "FillFont.h"
#include "ShapeFont.h"

#include <memory>
#include <string>
#include <vector>

// The file a logo with these fields opens: fontFile as it is when it is an
// absolute path, otherwise fontFile inside fontDir.
std::string FontPath(const std::string& fontDir, const std::string& fontFile);

// A three-dimensional text logo: a short text in an outline font face,
// drawn as coloured outlines over a coloured fill, scaled, stretched and
// turned about a pivot, spinning by a fixed number of degrees per frame.
// Dialogs and scene files read and write the fields directly.
class Logo {
public:
    Logo();

    std::string getText() const { return text; }
    void setText(const std::string& newText) { text = newText; }

    // Draws the logo for one frame and advances its spin. Needs the stage's
    // OpenGL context to be current.
    void draw();

    // One frame of spin: an angle beyond a full turn either way is brought
    // back by 360 degrees first, then the speed is added.
    void advanceSpin();

    // The file draw opens (FontPath).
    std::string fullFontPath() const { return FontPath(fontDir, fontFile); }

    ShapeFont shape;
    FillFont fill;
    std::string text = "LOGO";
    std::string fontDir;
    std::string fontFile;
    std::string fontPath;
    double height = 0.0;
    float outlineWidth = 3.0f;
    float scale = 1.0f;
    ColourRGBA outlineColour{0.5f, 0.7f, 0.9f, 0.8f};
    ColourRGBA fillColour{1.0f, 0.7f, 0.2f, 0.8f};
    float spinSpeedX = 0;
    float spinSpeedY = 0;
    float spinSpeedZ = 0;
    float angleX = 0;
    float angleY = 0;
    float angleZ = 0;
    int fontIndex = 0;
    int pivotOffsetX = 0;
    int pivotOffsetY = 0;
    int pivotOffsetZ = 0;
};

// Every logo of this run, in creation order; a logo's position is its
// number. Logos are only ever appended.
extern std::vector<std::unique_ptr<Logo>> g_logoList;

// Appends a logo with the defaults; the current logo stays as it was.
void createLogo();

// The logo at g_currentLogoIndex, drawn each frame and edited by the
// dialogs; null while g_currentLogoIndex names no logo.
Logo* CurrentLogo();
