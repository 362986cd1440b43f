#include "TextBlock.h"

#include "DataFields.h"

#include "DefaultFace.h"
#include "FTFaceFile.h"
#include "FTPixmapGlyphTable.h"
#include "FontOpenReport.h"
#include "MathUtil.h"
#include "SceneRegistry.h"
#include "TextEncoding.h"
#include "WholeFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

std::vector<std::unique_ptr<TextBlock>> g_textList;

namespace {

// The layout of a 720 by 576 stage, which scales with the stage's size.
constexpr double kLayoutWidth = kDefaultStageWidth;
constexpr double kLayoutHeight = kDefaultStageHeight;
constexpr double kRightMargin = 670;
// Where the pan line enters: 30 units beyond the stage's right edge.
constexpr double kPanStart = 750;
constexpr double kLeftMargin = 50;
constexpr double kRowOffsets[] = {450, 275, 80};
// What joins the lines of a file into the pan's one line.
constexpr char kPanGap[] = "   ";

double across(double x)
{
    return x * g_stageWidth / kLayoutWidth;
}

double up(double y)
{
    return y * g_stageHeight / kLayoutHeight;
}

constexpr std::array<double, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A stage point's window position through projection and model-view onto
// viewport; false when it is not in front of the eye.
bool windowPosition(const std::array<double, 16>& projection, const std::array<double, 16>& modelView,
                    const std::array<int, 4>& viewport, double x, double y, double& windowX, double& windowY)
{
    std::array<double, 4> eye{};
    for (int row = 0; row < 4; ++row)
        eye[row] = modelView[row] * x + modelView[4 + row] * y + modelView[12 + row];
    std::array<double, 4> clip{};
    for (int row = 0; row < 4; ++row)
        clip[row] = projection[row] * eye[0] + projection[4 + row] * eye[1] + projection[8 + row] * eye[2]
            + projection[12 + row] * eye[3];
    if (!(clip[3] > 0))
        return false;
    windowX = viewport[0] + (clip[0] / clip[3] + 1) / 2 * viewport[2];
    windowY = viewport[1] + (clip[1] / clip[3] + 1) / 2 * viewport[3];
    // Far off the surface nothing of the text shows; the bound keeps the
    // glyph placement in range.
    constexpr double kFar = 1e7;
    return std::isfinite(windowX) && std::isfinite(windowY) && std::abs(windowX) < kFar && std::abs(windowY) < kFar;
}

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

std::vector<std::string> SplitTextLines(std::string_view bytes)
{
    // A byte order mark says the file is UTF-8; it is not text.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        bytes.remove_prefix(kByteOrderMark.size());
    const std::string text = AsUtf8(bytes);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            line += c;
            continue;
        }
        // A carriage return and line feed pair ends one line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

bool TextBlock::loadLines(const std::string& path, std::string& error)
{
    // Stamped before reading: a change made while it is read shows later.
    const FaceFileStamp stamp = StampFaceFile(path);
    // Read whole before anything changes, so a failed read keeps the old lines.
    const WholeFile read = ReadWholeFile(path, kTextFileLimit);
    if (!read.ok()) {
        std::string reason = read.failure == WholeFile::Failure::System ? std::strerror(read.error)
                                                                        : read.reason(kTextFileLimit, "a text file");
        reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        error = "Cannot read " + path + ": " + reason + ".";
        return false;
    }
    setLines(SplitTextLines(read.bytes));
    this->file = path;
    m_fileRead = stamp;
    m_fileSeen = stamp;
    return true;
}

void TextBlock::setLines(std::vector<std::string> newLines)
{
    lineIndex = 0;
    takeLines(std::move(newLines));
}

void TextBlock::chooseLocation(int code)
{
    const int column = anchorColumn(code);
    if (column < 0)
        return;
    location = code;
    posY = static_cast<int>(std::lround(up(kRowOffsets[(code - 1) / 3])));
    if (column == 0)
        posX = static_cast<int>(std::lround(across(kLeftMargin)));
}

void TextBlock::choosePrintMethod(int method)
{
    if (method == SingleLinePan)
        posY = static_cast<int>(std::lround(up(kRowOffsets[2])));
    if (method == PrintSingleLines) {
        lineIndex = 0;
        sentenceTicks = 0;
        fadeLevel = 0.0f;
        displayAlpha = 0.0f;
    }
    printMethod = method;
}

void TextBlock::followFile()
{
    if (printMethod == PrintAllLines && m_nextLines)
        takeLines(std::move(*m_nextLines));
    if (file.empty())
        return;
    const FaceFileStamp stamp = StampFaceFile(file);
    if (stamp == m_fileRead)
        return;
    // A file being written changes from frame to frame; it is read once
    // it has held still for one.
    if (!(stamp == m_fileSeen)) {
        m_fileSeen = stamp;
        return;
    }
    m_fileRead = stamp;
    const WholeFile read = ReadWholeFile(file, kTextFileLimit);
    if (!read.ok())
        return;
    std::vector<std::string> newLines = SplitTextLines(read.bytes);
    if (printMethod == PrintAllLines)
        takeLines(std::move(newLines));
    else
        m_nextLines = std::move(newLines);
}

void TextBlock::takeLines(std::vector<std::string> newLines)
{
    sourceLines = std::move(newLines);
    m_nextLines.reset();
    refillFields();
}

void TextBlock::refillFields()
{
    lines.clear();
    m_unfilled.clear();
    m_panUnfilled.clear();
    for (const std::string& line : sourceLines) {
        m_unfilled.emplace_back();
        lines.push_back(FillFromShownRow(line, &m_unfilled.back()));
    }
    if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= lines.size())
        lineIndex = 0;
    // The pan shows the lines as one, a visible gap between them.
    text.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : kPanGap);
        for (const auto& [first, end] : m_unfilled[i])
            m_panUnfilled.emplace_back(text.size() + first, text.size() + end);
        text += lines[i];
    }
    if (!m_panUnfilled.empty())
        m_panText = text;
}

void TextBlock::draw(const TextView& view, double pixelAspect, double ticks)
{
    m_view = &view;
    m_modelView = view.camera;
    m_ticks = ticks;
    advanceClock();
    followFile();
    fontPath = fullFontPath();
    if (!measureStage()) {
        m_pixelsAcross = 1;
        m_pixelsUp = 1;
    }
    prepareFont(pixelAspect);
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
    m_view = nullptr;
}

// A repaint without a tick moves nothing; a stage clock set back (a new
// scene) only starts the count again from there.
void TextBlock::advanceClock()
{
    const double now = g_sentenceTicks;
    if (m_seenTick && now > *m_seenTick)
        sentenceTicks += now - *m_seenTick;
    m_seenTick = now;
}

int TextBlock::fadeWindow() const
{
    if (sentenceTime < 2 * fadeTicks)
        return std::max(sentenceTime / 2, 1);
    return fadeTicks;
}

float TextBlock::step() const
{
    const int window = fadeWindow();
    if (window < fadeTicks)
        return std::max(fadeStep, 1.0f / static_cast<float>(window));
    return fadeStep;
}

bool TextBlock::windowPosition(double x, double y, double& windowX, double& windowY) const
{
    return ::windowPosition(m_view->projection, m_modelView, m_view->viewport, x, y, windowX, windowY);
}

bool TextBlock::measureStage()
{
    // At rest: the model-view without the camera.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool seen = ::windowPosition(m_view->projection, kIdentity, m_view->viewport, 0, 0, x0, y0)
        && ::windowPosition(m_view->projection, kIdentity, m_view->viewport, g_stageWidth, g_stageHeight, x1, y1);
    if (!seen || g_stageWidth <= 0 || g_stageHeight <= 0 || !(x1 > x0) || !(y1 > y0))
        return false;
    m_pixelsAcross = (x1 - x0) / g_stageWidth;
    m_pixelsUp = (y1 - y0) / g_stageHeight;
    return true;
}

// Opening, sizing and rendering the glyphs again costs more than the rest
// of the text's frame, so the font stays while nothing it was built from
// has changed; any change shows on the next frame. Glyphs are as tall as
// the stage is seen, and as wide as that makes them where the picture is
// shown: pixelAspect times narrower in its pixels. Scales are kept to
// what FreeType would tell apart, so that the same framing keeps the
// same font.
TextBlock::FontKey TextBlock::fontKey(double pixelsUp, double pixelAspect) const
{
    FontKey key;
    key.file = StampFaceFile(fontPath);
    key.points = std::max(pointSize, 1);
    const auto quantise = [](double scale) { return std::round(scale * 4096) / 4096; };
    key.yScale = quantise(pixelsUp);
    key.xScale = quantise(pixelsUp / (pixelAspect > 0 ? pixelAspect : 1));
    return key;
}

void TextBlock::prepare(double pixelsUp, double pixelAspect)
{
    // A block that has a font is on the stage already.
    if (m_faceFile || !(pixelsUp > 0))
        return;
    fontPath = fullFontPath();
    const FontKey key = fontKey(pixelsUp, pixelAspect);
    auto session = std::make_unique<FTSession>();
    session->initialize();
    auto face = std::make_unique<FTFaceFile>(session.get());
    if (!face->open(fontPath.c_str()))
        return;
    m_session = std::move(session);
    m_faceFile = std::move(face);
    setFace(m_faceFile.get());
    create(key.points, key.xScale, key.yScale);
    m_fontKey = key;
    const auto render = [this](std::string_view line) {
        for (const ShapedGlyph& glyph : shaped(line).glyphs) {
            if (FTPixmapGlyphTable* table = faceTable(glyph.face))
                table->glyphPixmap(glyph.index);
        }
    };
    switch (printMethod) {
    case PrintAllLines:
        for (const std::string& line : lines)
            render(line);
        break;
    case PrintSingleLines:
        if (lineIndex >= 0 && static_cast<std::size_t>(lineIndex) < lines.size())
            render(lines[static_cast<std::size_t>(lineIndex)]);
        break;
    case SingleLinePan:
        render(text);
        break;
    default:
        break;
    }
}

void TextBlock::prepareFont(double pixelAspect)
{
    const FontKey key = fontKey(m_pixelsUp, pixelAspect);
    if (m_faceFile && key == m_fontKey)
        return;
    if (!m_session) {
        m_session = std::make_unique<FTSession>();
        m_session->initialize();
    }
    auto face = std::make_unique<FTFaceFile>(m_session.get());
    const bool opened = face->open(fontPath.c_str());
    // The file of the face in use went away or is being written: the face
    // in memory goes on drawing, at the new size if that changed too,
    // until the file opens whole again.
    if (!opened && m_faceFile && m_faceFile->handle() && key.file.path == m_fontKey.file.path) {
        const bool sameSize = key.points == m_fontKey.points && key.xScale == m_fontKey.xScale && key.yScale == m_fontKey.yScale;
        m_fontKey = key;
        if (!sameSize) {
            destroy();
            setFace(m_faceFile.get());
            create(key.points, key.xScale, key.yScale);
        }
        return;
    }
    destroy();
    m_faceFile = std::move(face);
    if (opened)
        TextFontReport().opened(fontPath);
    else
        TextFontReport().failed(fontPath, FaceFailureText(m_faceFile->failure()));
    setFace(m_faceFile.get());
    create(key.points, key.xScale, key.yScale);
    m_fontKey = key;
}

const FieldSpans& TextBlock::unfilledIn(std::size_t line) const
{
    static const FieldSpans none;
    return m_unfilled.size() == lines.size() && line < m_unfilled.size() ? m_unfilled[line] : none;
}

void TextBlock::outputOnStage(double x, double y, const std::string& s, const FieldSpans& unfilled)
{
    double windowX = 0, windowY = 0;
    if (!windowPosition(x, y, windowX, windowY))
        return;
    if (unfilled.empty()) {
        outputAt(static_cast<float>(windowX), static_cast<float>(windowY), s, m_colour, m_view->viewport);
        return;
    }
    // A field the data has no column for shows as it is written, in red.
    outputAt(static_cast<float>(windowX), static_cast<float>(windowY), s, m_colour, m_view->viewport, unfilled,
             {1.0f, 0.0f, 0.0f, m_colour[3]});
}

double TextBlock::stageWidth(const std::string& s)
{
    return width(s) / m_pixelsAcross;
}

void TextBlock::printAllLines()
{
    // The text stands still whatever the camera does.
    m_modelView = kIdentity;
    // One line below the other by the face's own line height.
    const double pixelStep = static_cast<double>(lineHeight()) / 64;
    double baseline = 0, unused = 0;
    if (!(pixelStep > 0) || lines.empty() || !windowPosition(posX, posY, unused, baseline))
        return;
    const double step = pixelStep / m_pixelsUp;
    // Only the lines that reach into the viewport are laid out and drawn:
    // a long file costs what the stage shows of it. Glyphs reach a few
    // line heights beyond their baseline at most.
    const std::array<int, 4>& viewport = m_view->viewport;
    const double margin = 3 * pixelStep;
    const double last = static_cast<double>(lines.size() - 1);
    const double first = std::clamp(std::ceil((baseline - (viewport[1] + viewport[3] + margin)) / pixelStep), 0.0, last + 1);
    const double end = std::clamp(std::floor((baseline - (viewport[1] - margin)) / pixelStep), -1.0, last);
    m_colour = {colour.red, colour.green, colour.blue, colour.alpha};
    for (auto i = static_cast<std::size_t>(first); static_cast<double>(i) <= end; ++i)
        outputOnStage(posX, posY - static_cast<double>(i) * step, lines[i], unfilledIn(i));
}

void TextBlock::printSingleLine()
{
    if (lines.empty())
        return;
    m_modelView = kIdentity;
    if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= lines.size())
        lineIndex = 0;
    const std::string& line = lines[static_cast<std::size_t>(lineIndex)];
    const double x = lineStart(line);

    // The colour is taken before this frame's fade steps: a frame shows
    // the alpha the frame before it computed.
    m_colour = {colour.red, colour.green, colour.blue, displayAlpha};
    const double t = sentenceTicks;
    const int window = fadeWindow();
    if (t + window >= sentenceTime)
        fadeOutStep();
    outputOnStage(x, posY, line, unfilledIn(static_cast<std::size_t>(lineIndex)));
    // A line is up a whole tick after its time. The part of this frame's
    // ticks past that goes on into the next line, so that lines keep the
    // stage's time at any render rate; a line found long overdue (its time
    // shortened meanwhile) gives the next one a fresh start.
    if (t >= sentenceTime + 1.0) {
        nextLine();
        const double over = t - (sentenceTime + 1.0);
        if (over < m_ticks)
            sentenceTicks = over;
    }
    // After a change of line this is 0, so the new line's first fade-in
    // step runs in the same frame. The windows never overlap, so a short
    // line does not flicker between them.
    if (sentenceTicks <= window && sentenceTicks + window < sentenceTime)
        fadeInStep();
}

void TextBlock::panLine()
{
    // No model-view reset: the pan line moves with the camera. It is drawn
    // wherever it is, even with the stage's corner out of view.
    m_colour = {colour.red, colour.green, colour.blue, colour.alpha};
    const double start = across(kPanStart);
    outputOnStage(start - panOffset, posY, text, m_panUnfilled.empty() || text != m_panText ? FieldSpans{} : m_panUnfilled);
    // Round again once the last glyph has left the stage on the left,
    // with the file's new lines when it has some.
    if (panOffset >= start + stageWidth(text)) {
        panOffset = 0;
        if (m_nextLines)
            takeLines(std::move(*m_nextLines));
    } else {
        panOffset += panSpeed * m_ticks;
    }
}

// Centred on the stage, or ending at the right margin: worked out for
// the line being drawn, so that the user's posX stays as it was set.
double TextBlock::lineStart(const std::string& line)
{
    const int column = anchorColumn(location);
    if (column == 1)
        return (g_stageWidth - stageWidth(line)) / 2;
    if (column == 2)
        return across(kRightMargin) - stageWidth(line);
    return posX;
}

void TextBlock::fadeOutStep()
{
    // With fade-out off a line keeps its alpha until the next one.
    if (!fadeOut)
        return;
    displayAlpha = Lerp(0.0f, colour.alpha, fadeLevel);
    fadeLevel -= step() * static_cast<float>(m_ticks);
    if (fadeLevel < 0.0f)
        fadeLevel = 0.0f;
}

void TextBlock::fadeInStep()
{
    // With fade-in off a line shows at once at the level a fade-in ends at.
    if (!fadeIn)
        fadeLevel = colour.alpha;
    displayAlpha = Lerp(0.0f, colour.alpha, fadeLevel);
    fadeLevel += step() * static_cast<float>(m_ticks);
    // The bound is the colour's alpha, not 1.
    if (fadeLevel > colour.alpha)
        fadeLevel = colour.alpha;
}

void TextBlock::nextLine()
{
    if (m_nextLines)
        takeLines(std::move(*m_nextLines));
    if (static_cast<std::size_t>(lineIndex) + 1 >= lines.size())
        lineIndex = 0;
    else
        ++lineIndex;
    sentenceTicks = 0;
    // Without a fade-out the level is still up: start the next line's
    // fade-in from nothing, as after a fade-out.
    if (!fadeOut)
        fadeLevel = 0.0f;
}
