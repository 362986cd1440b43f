#pragma once

#include "ColourRGBA.h"
#include "DataFields.h"
#include "FTFaceFile.h"
#include "FaceFileStamp.h"
#include "FTSession.h"
#include "PixmapFont.h"
#include "TextView.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a plain-text file (or a default word) drawn on the stage in
// anti-aliased raster text: all lines at once, one line at a time with
// fades, or one line panning from right to left, at one of nine anchors.
// Dialogs and scene files read and write the fields directly.
class TextBlock : public PixmapFont {
public:
    // Anchor codes 1 to 9, in the order of kLocationLabels.
    static constexpr std::array<const char*, 9> kLocationLabels{"TL", "TC", "TR", "CL", "C", "CR", "BL", "BC", "BR"};
    // What a block shows before it is given lines.
    static constexpr const char* kDefaultText = "hello";
    enum PrintMethod { PrintAllLines = 0, PrintSingleLines = 1, SingleLinePan = 2 };

    TextBlock();
    ~TextBlock() override;

    // Replaces lines and text with the lines of the file at path, as
    // SplitTextLines finds them. On failure the block keeps what it had
    // and error says which file could not be read, and why.
    bool loadLines(const std::string& path, std::string& error);
    // Replaces lines and text with the given lines, in UTF-8, and starts
    // again at the first; the block's file is left as it
    // was, for the caller to say where the lines came from.
    void setLines(std::vector<std::string> newLines);

    // Draws one frame by printMethod and moves the timing and the pan on,
    // placed through view: with OpenGL, or into the canvas PixmapFont has
    // (no drawing context needed then). Positions are stage positions;
    // glyphs are rendered at the size the stage is seen at, for pixels
    // pixelAspect wide to one high. The font is built again only when its
    // file (path, or the file's identity, size or times), the point size
    // or that size changed since the last frame. Timing, fades and the pan
    // move on by ticks of the stage's 40 ms clock.
    void draw(const TextView& view, double pixelAspect = 1, double ticks = 1);

    // Lays the block out for a stage seen at pixelsUp pixels a stage unit
    // up, as its first frame there would: opens its
    // font at that size, shapes the lines that frame shows and renders
    // their glyphs, drawing nothing and moving no time. Touches nothing
    // but the block (no OpenGL, no program-wide state), so that a block
    // not yet on the stage may be laid out on another thread. A font that
    // will not open is left for the first frame to open and report.
    void prepare(double pixelsUp, double pixelAspect = 1);

    // What the anchor buttons do: store the code and move the offsets to
    // its row (and, in the left column, to the left margin), for the
    // stage's size. The centre and right columns' horizontal places are
    // worked out from each line's width while drawing, never stored.
    void chooseLocation(int code);
    // What the print-method buttons do; the pan also moves the line to
    // the bottom row. Single lines start again at the first line, fading
    // in.
    void choosePrintMethod(int method);

    // Moves to the next line (after the last, the first) and starts its
    // time: what the line timing does when a line's time is up, and what
    // a remote control's Next does at once.
    void nextLine();

    // Fills the lines' fields again from the row the stage shows
    // (g_dataRow), after that row changed.
    void refillFields();

    // Follows the block's file: once it has changed on disk and held
    // still for a frame, it is read again. Print All Lines shows the new
    // lines at once, Print Single Lines at its next change of line, the
    // pan when it next starts. A read that fails keeps the lines shown.
    // draw calls it every frame.
    void followFile();

    // The file draw opens: fontFile as it is when it is an absolute path,
    // otherwise fontFile inside fontDir.
    std::string fullFontPath() const;

    std::string fontDir;
    std::string fontFile;
    std::string fontPath;
    int active = 0;
    std::string text = kDefaultText;
    int posY = 450;
    int posX = 50;
    ColourRGBA colour{1.0f, 1.0f, 1.0f, 1.0f};
    // A new block's first line fades in from nothing.
    float displayAlpha = 0.0f;
    float fadeLevel = 0.0f;
    int pointSize = 20;
    // The lines shown: sourceLines with their fields filled from the row
    // the stage shows.
    std::vector<std::string> lines;
    // The lines as the file or the scene gives them, fields and all.
    std::vector<std::string> sourceLines;
    // The text file the lines were last loaded from; empty until one was.
    std::string file;
    int location = 1;
    int lineIndex = 0;
    // The block's own line clock: ticks since its current line began,
    // moved on by the stage's ticks between two of its frames; a part of
    // a tick at render rates other than 25 frames a second.
    double sentenceTicks = 0;
    int sentenceTime = 125;
    int printMethod = PrintAllLines;
    int fadeTicks = 25;
    float fadeStep = 0.04f;
    // Stage units the pan line has moved; a part of one at render rates
    // other than 25 frames a second.
    double panOffset = 0;
    int panSpeed = 10;
    int fadeIn = 1;
    int fadeOut = 1;

private:
    // What the kept font was built from.
    struct FontKey {
        FaceFileStamp file;
        int points = 0;
        double xScale = 1;
        double yScale = 1;
        bool operator==(const FontKey&) const = default;
    };
    // A stage point's window position through the view and m_modelView;
    // false when it is not in front of the eye.
    bool windowPosition(double x, double y, double& windowX, double& windowY) const;
    // Pixels per stage unit at rest, across and up, read from the frame's
    // projection; false when the stage cannot be seen.
    bool measureStage();
    FontKey fontKey(double pixelsUp, double pixelAspect) const;
    void prepareFont(double pixelAspect);
    // Draws s in m_colour with its origin at stage point (x, y) through
    // the view and m_modelView.
    void outputOnStage(double x, double y, const std::string& s, const FieldSpans& unfilled);
    // Where the fields with no column stand in lines[line] (none when the
    // lines were set other than by refillFields).
    const FieldSpans& unfilledIn(std::size_t line) const;
    // A width in stage units.
    double stageWidth(const std::string& s);
    // Adds the stage's ticks since this block's last frame to its clock.
    void advanceClock();
    // The fade-in and fade-out windows: fadeTicks, or half the sentence
    // time when that is shorter than two of them.
    int fadeWindow() const;
    // fadeStep, or more when a shortened window needs it to fade whole.
    float step() const;
    void printAllLines();
    void printSingleLine();
    void panLine();
    // Where the current line starts in its anchor's column.
    double lineStart(const std::string& line);
    void fadeOutStep();
    void fadeInStep();

    // The FreeType library and the face the kept font uses: the block's
    // own, so that a block still holding its font when the program ends
    // does not outlive the library its glyphs came from.
    std::unique_ptr<FTSession> m_session;
    std::unique_ptr<FTFaceFile> m_faceFile;
    FontKey m_fontKey;
    // Takes lines read from the file into the block.
    void takeLines(std::vector<std::string> newLines);
    // The file as it was when its lines were last read, and as it was
    // last seen changed.
    FaceFileStamp m_fileRead;
    FaceFileStamp m_fileSeen;
    // Lines read from the file, waiting for the line change or the pan's
    // start that shows them.
    std::optional<std::vector<std::string>> m_nextLines;
    // The stage tick of the block's last frame; none before its first.
    std::optional<double> m_seenTick;
    double m_pixelsAcross = 1;
    double m_pixelsUp = 1;
    // Ticks of the stage's clock the frame being drawn moves on by.
    double m_ticks = 1;
    // While drawing: the frame's view, the model-view text is placed
    // through (the camera's, or none for text that stands still), and the
    // colour it is drawn in.
    const TextView* m_view = nullptr;
    std::array<double, 16> m_modelView{};
    std::array<float, 4> m_colour{};
    // Where refillFields left fields with no column: in each line, and in
    // the pan's text as it made it.
    std::vector<FieldSpans> m_unfilled;
    FieldSpans m_panUnfilled;
    std::string m_panText;
};

// The lines of a text file's bytes, in UTF-8: a byte order mark at the
// start is skipped, a file that is not UTF-8 is read as Latin-1, and a
// line ends at a line feed, a carriage return, or the two together; a
// last line without an end still counts.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// Every text block of this run, in creation order: the stage draws each
// active one, in this order. Blocks are only ever appended.
extern std::vector<std::unique_ptr<TextBlock>> g_textList;

// The block the text commands edit when none is named: the first, or null.
TextBlock* FirstTextBlock();
