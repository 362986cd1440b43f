#include "TextBlock.h"

#include "DefaultFace.h"
#include "FTFaceFile.h"
#include "FontOpenReport.h"
#include "MathUtil.h"
#include "SceneRegistry.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

std::vector<std::unique_ptr<TextBlock>> g_textList;

namespace {

constexpr int kStageWidth = 720;
constexpr int kRightMargin = 670;
// Where the pan line enters: 30 pixels beyond the stage's right edge.
constexpr int kPanStart = 750;
constexpr int kLeftMargin = 50;
constexpr int kRowOffsets[] = {450, 275, 80};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Column of an anchor code: 0 left, 1 centre, 2 right; -1 for no anchor.
int anchorColumn(int location)
{
    return location >= 1 && location <= 9 ? (location - 1) % 3 : -1;
}

}

TextBlock* FirstTextBlock()
{
    return g_textList.empty() ? nullptr : g_textList.front().get();
}

TextBlock::TextBlock()
{
    FindDefaultFace(fontDir, fontFile);
    fontPath = fullFontPath();
}

// The font borrows the face file, which borrows the session: the font
// goes first.
TextBlock::~TextBlock()
{
    destroy();
}

std::string TextBlock::fullFontPath() const
{
    if (!fontFile.empty() && fontFile.front() == '/')
        return fontFile;
    return fontDir + fontFile;
}

bool TextBlock::loadLines(const std::string& path, std::string& error)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "Cannot read " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    // Read whole before anything changes, so a failed read keeps the old lines.
    std::vector<std::string> newLines;
    std::string line;
    char buffer[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        for (std::size_t i = 0; i < count; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            // A carriage return and line feed pair ends a line as a line feed does.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            newLines.push_back(std::move(line));
            line.clear();
        }
    }
    if (std::ferror(file.get())) {
        error = "Cannot read " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    if (!line.empty())
        newLines.push_back(std::move(line));

    lines = std::move(newLines);
    this->file = path;
    lineIndex = 0;
    text.clear();
    for (const std::string& entry : lines)
        text += entry;
    return true;
}

void TextBlock::chooseLocation(int code)
{
    const int column = anchorColumn(code);
    if (column < 0)
        return;
    location = code;
    posY = kRowOffsets[(code - 1) / 3];
    if (column == 0)
        posX = kLeftMargin;
}

void TextBlock::choosePrintMethod(int method)
{
    if (method == SingleLinePan)
        posY = kRowOffsets[2];
    printMethod = method;
}

void TextBlock::draw()
{
    fontPath = fullFontPath();
    glPushMatrix();
    prepareFont();
    switch (printMethod) {
    case PrintAllLines:
        printAllLines();
        break;
    case PrintSingleLines:
        printSingleLine();
        break;
    case SingleLinePan:
        panLine();
        break;
    default:
        break;
    }
    glPopMatrix();
}

// Opening, sizing and rendering the glyphs again costs more than the rest
// of the text's frame, so the font stays while nothing it was built from
// has changed; any change shows on the next frame.
void TextBlock::prepareFont()
{
    FontKey key;
    key.file = StampFaceFile(fontPath);
    key.points = std::max(pointSize, 1);
    if (m_faceFile && key == m_fontKey)
        return;
    destroy();
    if (!m_session) {
        m_session = std::make_unique<FTSession>();
        m_session->initialize();
    }
    m_faceFile = std::make_unique<FTFaceFile>(m_session.get());
    if (m_faceFile->open(fontPath.c_str()))
        TextFontReport().opened(fontPath);
    else
        TextFontReport().failed(fontPath, FaceFailureText(m_faceFile->failure()));
    setFace(m_faceFile.get());
    create(key.points);
    m_fontKey = key;
}

void TextBlock::printAllLines()
{
    // The text stands still whatever the camera does; the projection keeps
    // the fixed stage camera.
    glLoadIdentity();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const long long y = posY - static_cast<long long>(i) * pointSize;
        // The offsets only move further away from here on.
        if (y < INT_MIN || y > INT_MAX)
            break;
        glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
        output(posX, static_cast<int>(y), lines[i]);
    }
}

void TextBlock::printSingleLine()
{
    if (lines.empty())
        return;
    glLoadIdentity();
    if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= lines.size())
        lineIndex = 0;
    const std::string& line = lines[static_cast<std::size_t>(lineIndex)];
    const int column = anchorColumn(location);
    if (column == 1)
        centreLine();
    else if (column == 2)
        rightAlignLine();

    // The colour is taken before this frame's fade steps: a frame shows
    // the alpha the frame before it computed.
    glColor4f(colour.red, colour.green, colour.blue, displayAlpha);
    const long long t = g_sentenceTicks;
    if (t + fadeTicks >= sentenceTime)
        fadeOutStep();
    output(posX, posY, line);
    if (t > sentenceTime)
        nextLine();
    // After a change of line this is 0, so the new line's first fade-in
    // step runs in the same frame.
    if (g_sentenceTicks <= fadeTicks)
        fadeInStep();
}

void TextBlock::panLine()
{
    // No model-view reset: the pan line moves with the camera.
    glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
    output(kPanStart - panOffset, posY, text);
    advancePan();
}

void TextBlock::centreLine()
{
    posX = (kStageWidth - width(lines[static_cast<std::size_t>(lineIndex)])) / 2;
}

void TextBlock::rightAlignLine()
{
    posX = kRightMargin - width(lines[static_cast<std::size_t>(lineIndex)]);
}

void TextBlock::fadeOutStep()
{
    // With fade-out off a line keeps its alpha until the next one.
    if (!fadeOut)
        return;
    displayAlpha = Lerp(0.0f, colour.alpha, fadeLevel);
    fadeLevel -= fadeStep;
    if (fadeLevel < 0.0f)
        fadeLevel = 0.0f;
}

void TextBlock::fadeInStep()
{
    // With fade-in off a line shows at once at the level a fade-in ends at.
    if (!fadeIn)
        fadeLevel = colour.alpha;
    displayAlpha = Lerp(0.0f, colour.alpha, fadeLevel);
    fadeLevel += fadeStep;
    // The bound is the colour's alpha, not 1.
    if (fadeLevel > colour.alpha)
        fadeLevel = colour.alpha;
}

void TextBlock::nextLine()
{
    if (static_cast<std::size_t>(lineIndex) + 1 >= lines.size())
        lineIndex = 0;
    else
        ++lineIndex;
    g_sentenceTicks = 0;
    // Without a fade-out the level is still up: start the next line's
    // fade-in from nothing, as after a fade-out.
    if (!fadeOut)
        fadeLevel = 0.0f;
}

void TextBlock::advancePan()
{
    if (panOffset > static_cast<long long>(width(text)) + kStageWidth)
        panOffset = 0;
    else
        panOffset += panSpeed;
}
