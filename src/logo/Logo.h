#pragma once

#include "ColourRGBA.h"
#include "FTFaceFile.h"
#include "FTSession.h"
#include "FaceFileStamp.h"
#include "FillFont.h"
#include "ShapeFont.h"

#include <memory>
#include <string>
#include <vector>

// The file a logo with these fields opens: fontFile as it is when it is an
// absolute path, otherwise fontFile inside fontDir.
std::string FontPath(const std::string& fontDir, const std::string& fontFile);

// The most characters a logo draws (docs/robustness.md): many times what a
// stage shows, while every character is outlined and filled anew whenever
// the text changes.
inline constexpr std::size_t kLogoTextLimit = 1000;

// A three-dimensional text logo: a short text in an outline font face,
// drawn as coloured outlines over a coloured fill, scaled, stretched and
// turned about a pivot, spinning by a fixed number of degrees per frame.
// Dialogs and scene files read and write the fields directly.
class Logo {
public:
    Logo();
    // The fonts go before the face they were sized from.
    ~Logo();

    std::string getText() const { return text; }
    void setText(const std::string& newText) { text = newText; }

    // Draws the logo for one frame and advances its spin; only the first
    // kLogoTextLimit characters of the text are drawn. Needs the stage's
    // OpenGL context to be current. The face, its sizes, the laid-out
    // contours and their fill are kept from frame to frame and built again
    // only when what they come from changed: the font file (its path, or
    // the file's identity, size or times), the text or the precision.
    // The spin moves on by ticks of the stage's 40 ms clock.
    void draw(double ticks = 1);
    // draw in two halves, for a host that needs to know where the logo
    // lands before it is drawn: place opens the font and lays out and
    // turns the text for this frame, drawing nothing; placedBox is then
    // where it lies; drawPlaced draws it with OpenGL and moves the spin
    // on. A host that draws the placed logo itself moves the spin on with
    // advanceSpin.
    void place();
    const PlacedBox& placedBox() const { return shape.placedBox(); }
    void drawPlaced(double ticks = 1);
    // The text place laid out: drawPlaced fills the layout's entries up to
    // its length in bytes.
    const std::string& placedText() const { return m_placedText; }

    // Opens the font and sizes it, as the first place does, drawing and
    // laying out nothing. Touches nothing but the logo, so that a logo not
    // yet on the stage may be prepared on another thread.
    void prepare()
    {
        fontPath = fullFontPath();
        prepareFont();
    }

    // Spin for so many ticks of the stage's clock: an angle beyond a full
    // turn either way is brought back by 360 degrees first, then the speed
    // times the ticks is added.
    void advanceSpin(double ticks = 1);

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

private:
    void prepareFont();

    // The FreeType library and the face the kept fonts use: the logo's own,
    // so that a logo still holding them when the program ends does not
    // outlive the library its glyphs came from.
    std::unique_ptr<FTSession> m_session;
    std::unique_ptr<FTFaceFile> m_face;
    FaceFileStamp m_faceStamp;
    // The text place laid out, as drawPlaced draws it.
    std::string m_placedText;
};

// Every logo of this run, in creation order; a logo's position is its
// number. Logos are only ever appended.
extern std::vector<std::unique_ptr<Logo>> g_logoList;

// Appends a logo with the defaults; the current logo stays as it was.
void createLogo();

// The logo at g_currentLogoIndex, drawn each frame and edited by the
// dialogs; null while g_currentLogoIndex names no logo.
Logo* CurrentLogo();
