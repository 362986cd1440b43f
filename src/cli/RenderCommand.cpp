#include "RenderCommand.h"

#include "AviPlayer.h"
#include "CommandOptions.h"
#include "ConsoleServices.h"
#include "FontOpenReport.h"
#include "FontconfigRegistry.h"
#include "FramePipeline.h"
#include "FrameWriter.h"
#include "HeadlessRenderer.h"
#include "Logo.h"
#include "OutputPath.h"
#include "Progress.h"
#include "RenderStats.h"
#include "RowRenders.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "Services.h"
#include "SystemReason.h"
#include "TextBlock.h"
#include "VideoWriter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <new>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Written, but not as the scene asked: its background went away or shrank
// while it played.
constexpr int kExitIncomplete = 3;
// A render stopped by a signal exits as the shell reports a process
// killed by it.
constexpr int kExitSignalBase = 128;

// Every option of velmora render, read by the parser and the help alike.
const std::vector<OptionSpec> kRenderOptions = {
    {{"o", "output"}, "OUTPUT",
     {"where the frames go, by the extension in any case:",
      "  last.png          the last frame",
      "  frames/f%04d.png  every frame, numbered from 0",
      "  out.mp4, out.mkv  H.264",
      "  out.mov           ProRes 4444, with alpha by --alpha",
      "  -                 standard output: every frame as",
      "                    4:2:0 YUV in a YUV4MPEG2 stream",
      "a missing folder is made for any file; an existing",
      "file is replaced unless -n is given"}},
    {{"n", "no-overwrite"}, "",
     {"never replace an existing output: a render whose output",
      "(any frame of a sequence) exists stops before drawing"}},
    {{"frames"}, "N", {"frames to render, 1 to 10000000 (default 125: 5 s)"}},
    {{"fps"}, "F",
     {"frames per second, above 0 and at most 1000: 25, 12.5",
      "or a fraction such as 30000/1001; 23.976, 29.97 and",
      "59.94 mean 24000/1001, 30000/1001 and 60000/1001",
      "(default 25)"}},
    {{"size"}, "WxH",
     {"the frame's size, each side 1 to 8192 (default the",
      "stage's own size: 720x576 unless the scene says",
      "\"stage\"); the whole picture scales to it, and a",
      "size of another shape shows the whole stage in the",
      "middle, with black bars beside or above and below"}},
    {{"aspect"}, "W:H",
     {"the shape video outputs are shown at: 720x576 shows",
      "at 4:3 unless --aspect 16:9 makes it anamorphic",
      "widescreen; other sizes have square pixels. Logos",
      "and letters are drawn for the pixels' shape, so",
      "that they are round where the video is shown"}},
    {{"alpha"}, "", {"transparent where nothing is drawn (.png and .mov)"}},
    {{"guides"}, "",
     {"draw the stage outline and diagonals, as the window",
      "does (--no-guides, the default, leaves them out)"}},
    {{"no-guides"}, "", {"leave the guides out (the default)"}},
    {{"framing"}, "stage|wide",
     {"stage (the default): the stage fills the frame, a",
      "stage point (x, y) at rest on pixel (x, H - y);",
      "wide: the window's Wide View, the stage seen from",
      "further off with room round it"}},
    {{"format"}, "yuv4mpeg|nut",
     {"with -o -: the stream's wrapping, YUV4MPEG2 (the",
      "default) or NUT"}},
    {{"data"}, "SHEET",
     {"fill the scene's {fields} from a sheet (CSV, TSV or a JSON",
      "array of objects) instead of the one its \"data\" names,",
      "and render one output per row: OUTPUT then names each",
      "row's file with {row} (or {row:03}, zero-padded) and",
      "{COLUMN}, as in -o 'out/{row:03}-{name}.mov'"}},
    {{"rows"}, "A-B", {"only rows A to B (from 1), or one row A, of the sheet"}},
    {{"row"}, "N", {"render the one title of row N (from 1) to OUTPUT"}},
    {{"j", "jobs"}, "N", {"rows rendered at once (default: the processor's cores)"}},
    {{"q", "quiet"}, "", {"no progress bar and no summary line"}},
    {{"progress"}, "",
     {"write DONE/TOTAL on standard output as each frame is",
      "drawn, one line each, for a program that follows the",
      "render (the titler window does)"}},
    {{"stats"}, "",
     {"when done, write to stderr the frames per second,",
      "the set-up before the first frame, the time spent",
      "in each stage (draw, read-back, convert, encode,",
      "decode of the background) in all and a frame, and",
      "the peak memory"}},
};

const char kHelpHead[] = R"(usage: velmora render SCENE -o OUTPUT [options]

Draws SCENE without a window, frame by frame as the titler window would,
with an exact clock: the same scene gives the same frames on every run.

  SCENE                a scene file (JSON, below), or - for standard input
)";

const char kHelpTail[] = R"(
Options take their value as the next argument or after = (--frames=250),
a one-letter option also straight after it (-oout.mp4); one-letter
switches may be bundled (-qn). When the render is done, one line on
stderr says what was written and how long it took, unless --quiet.

Video outputs are tagged with their colours: BT.601 as PAL has it up to 576
lines, BT.709 above, limited range. An output appears under its name only
when it is complete, and never in place of one of the render's own inputs,
nor of a named pipe or a device (those are refused).
A damaged background is one warning; the render goes on. So is a
background that goes away or is cut short while the render plays it, and
the render then ends with exit status 3. Frames are encoded on a thread of
their own while the next is drawn, and the background's next frame is
decoded meanwhile; with the environment variable VELMORA_SEQUENTIAL=1 each
frame is decoded, drawn and written before the next (the same frames, more
slowly). Where the stage fills the frame with the camera at rest (and no
--guides or --framing wide), frames are composed on the processor, the
logo too, H.264 ones and the stream in their own YUV, with no drawing
context; VELMORA_COMPOSITE=0 draws every frame with OpenGL (the same
frames within 2 levels).

With -o - the frames go to standard output, and nothing else does: the
summary, --stats and any message go to stderr. The stream says the size,
rate and pixel shape in its header and cannot carry alpha; it is written
as it goes, so a reader that goes away stops the render.

Exit status:
  0    done
  1    the output cannot be written, the encoder failed, or memory ran out
  2    bad usage, a bad scene file, an output that is one of the inputs, or
       an output that exists when -n is given
  3    written, but not as the scene asked: a font or text file could not
       be used, or the background clip went away or was cut short during
       the render (a warning names the file)
  130  interrupted by Ctrl+C (128 + the signal: 143 for a termination
       signal, 129 for a closed terminal, 141 when the reader of --progress
       goes away); nothing half-written is left behind

Scene file: a JSON object whose keys (stage, logos, currentLogo, texts,
background, camera) are all optional. docs/scene-file.md (installed in
Velmora's documentation folder) describes every key once: its type, default
and range. An unknown key, a wrong type or a value out of range is an error
naming the key. Relative paths are taken from the scene file's folder (the
current folder for -).

Example scene:
  {
    "stage": [720, 576],
    "logos": [ { "text": "Velmora", "face": "Liberation Sans", "scale": 1.4,
                 "outlineColour": [0.5, 0.7, 0.9, 0.9],
                 "fillColour": [1.0, 0.7, 0.2, 0.8], "spinSpeed": [0, 3, 0] },
               { "text": "News", "fontFile": "fonts/title.ttf",
                 "pivotOffset": [0, 20, 0] } ],
    "currentLogo": 0,
    "texts": [ { "file": "credits.txt", "printMethod": "single",
                 "location": "BC" } ],
    "background": "background.avi",
    "camera": { "rotX": 0.001, "rotY": 0.001 }
  }

  velmora render title.json -o title.mp4 --frames 250
  velmora render - -o key.mov --alpha < title.json
  velmora render title.json -o - | ffmpeg -i - -c:v libvpx-vp9 title.webm
)";

struct Options {
    std::string scene;
    std::string output;
    int frames = 125;
    FrameRate rate;
    // 0 until given: the stage's own size.
    int width = 0;
    int height = 0;
    // The display shape, when given.
    int aspectWidth = 0;
    int aspectHeight = 0;
    bool alpha = false;
    bool guides = false;
    stage::Framing framing = stage::Framing::Stage;
    bool quiet = false;
    bool noOverwrite = false;
    bool progressLines = false;
    bool stats = false;
    // The wrapping of frames on standard output, when given.
    std::optional<StreamFormat> stream;
    bool help = false;
    bool version = false;
    // The sheet and rows of a title per row.
    std::string data;
    std::size_t row = 0;
    std::size_t firstRow = 0;
    std::size_t lastRow = 0;
    bool rows = false;
    int jobs = 0;
    // The options each row's render is given, as they were written.
    std::vector<std::string> rowOptions;
};

int fail(int status, const std::string& message)
{
    std::fprintf(stderr, "velmora render: %s\n", message.c_str());
    return status;
}

template <typename T>
bool parseNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool parsePair(const std::string& text, char separator, int& first, int& second)
{
    const std::size_t at = text.find(separator);
    return at != std::string::npos && parseNumber(text.substr(0, at), first)
        && parseNumber(text.substr(at + 1), second);
}

// Fills options from the arguments after "render"; on a problem returns
// its description.
std::optional<std::string> parseOptions(const std::vector<std::string>& arguments, Options& options)
{
    CommandOptions parsed("velmora render", kRenderOptions);
    if (std::string problem = parsed.parse(arguments); !problem.empty())
        return problem;
    options.help = parsed.helpAsked();
    options.version = parsed.versionAsked();
    if (options.help || options.version)
        return std::nullopt;
    if (const auto output = parsed.value("output")) {
        if (output->empty())
            return "--output needs a file name";
        options.output = *output;
    }
    if (const auto text = parsed.value("frames")) {
        if (!parseNumber(*text, options.frames) || options.frames < 1 || options.frames > 10'000'000)
            return "--frames needs a whole number from 1 to 10000000";
    }
    if (const auto text = parsed.value("fps")) {
        const std::optional<FrameRate> rate = FrameRate::Parse(*text);
        if (!rate)
            return "--fps needs a rate above 0 and at most 1000, such as 25, 12.5 or 30000/1001";
        options.rate = *rate;
    }
    if (const auto text = parsed.value("size")) {
        if (!parsePair(*text, 'x', options.width, options.height) || options.width < 1 || options.height < 1
            || options.width > 8192 || options.height > 8192)
            return "--size needs WIDTHxHEIGHT, each from 1 to 8192";
    }
    if (const auto text = parsed.value("aspect")) {
        if (!parsePair(*text, ':', options.aspectWidth, options.aspectHeight) || options.aspectWidth < 1
            || options.aspectHeight < 1 || options.aspectWidth > 1000 || options.aspectHeight > 1000)
            return "--aspect needs WIDTH:HEIGHT, such as 4:3 or 16:9, each from 1 to 1000";
    }
    if (const auto text = parsed.value("framing")) {
        if (*text != "stage" && *text != "wide")
            return "--framing needs stage or wide";
        options.framing = *text == "wide" ? stage::Framing::Wide : stage::Framing::Stage;
    }
    if (const auto text = parsed.value("format")) {
        if (*text != "yuv4mpeg" && *text != "nut")
            return "--format needs yuv4mpeg or nut";
        options.stream = *text == "nut" ? StreamFormat::Nut : StreamFormat::Yuv4Mpeg;
    }
    if (const auto text = parsed.value("data")) {
        if (text->empty())
            return "--data needs a sheet's file name";
        options.data = *text;
    }
    if (const auto text = parsed.value("row")) {
        if (!parseNumber(*text, options.row) || options.row < 1)
            return "--row needs a row's number, from 1";
    }
    if (const auto text = parsed.value("rows")) {
        const std::size_t dash = text->find('-');
        const bool parsedRows = dash == std::string::npos
            ? parseNumber(*text, options.firstRow) && (options.lastRow = options.firstRow, true)
            : parseNumber(text->substr(0, dash), options.firstRow) && parseNumber(text->substr(dash + 1), options.lastRow);
        if (!parsedRows || options.firstRow < 1 || options.lastRow < options.firstRow)
            return "--rows needs FIRST-LAST or one row, from 1, such as 5-20";
        options.rows = true;
    }
    if (const auto text = parsed.value("jobs")) {
        if (!parseNumber(*text, options.jobs) || options.jobs < 1 || options.jobs > 256)
            return "--jobs needs a whole number from 1 to 256";
    }
    if (options.row != 0 && options.rows)
        return "--row and --rows cannot be given together";
    options.rows = options.rows || (!options.data.empty() && options.row == 0);
    for (const char* name : {"frames", "fps", "size", "aspect", "framing"}) {
        if (const auto text = parsed.value(name)) {
            options.rowOptions.push_back(std::string("--") + name);
            options.rowOptions.push_back(*text);
        }
    }
    for (const char* name : {"alpha", "guides", "no-overwrite"}) {
        if (parsed.isSet(name))
            options.rowOptions.push_back(std::string("--") + name);
    }
    options.alpha = parsed.isSet("alpha");
    options.guides = parsed.isSet("guides") && !parsed.isSet("no-guides");
    options.quiet = parsed.isSet("quiet");
    options.noOverwrite = parsed.isSet("no-overwrite");
    options.progressLines = parsed.isSet("progress");
    options.stats = parsed.isSet("stats");
    const std::vector<std::string>& positional = parsed.positional();
    if (positional.size() > 1)
        return "more than one scene file given (" + positional[0] + ", " + positional[1] + ")";
    if (positional.empty())
        return "no scene file given";
    options.scene = positional[0];
    if (options.output.empty())
        return "no output given (-o OUTPUT)";
    return std::nullopt;
}

// The shape of a pixel that shows the picture at its display shape: a
// 720x576 picture is PAL's 4:3 unless told otherwise, any other square.
void pixelAspect(const Options& options, FrameFormat& format)
{
    std::int64_t displayWidth = options.aspectWidth;
    std::int64_t displayHeight = options.aspectHeight;
    if (displayWidth == 0) {
        const bool pal = options.width == 720 && options.height == 576;
        displayWidth = pal ? 4 : options.width;
        displayHeight = pal ? 3 : options.height;
    }
    const std::int64_t num = displayWidth * options.height;
    const std::int64_t den = displayHeight * options.width;
    const std::int64_t divisor = std::gcd(num, den);
    format.pixelAspectNum = static_cast<int>(num / divisor);
    format.pixelAspectDen = static_cast<int>(den / divisor);
}

// A file the render reads, and what it is to the scene.
struct Input {
    std::string path;
    std::string what;
};

// Every file the loaded scene was made from: the scene file, the files it
// names, and the fonts its logos and text blocks open.
std::vector<Input> sceneInputs(const std::string& scene, const std::vector<std::string>& named)
{
    std::vector<Input> inputs;
    if (scene != "-")
        inputs.push_back({scene, "the scene file"});
    for (const auto& player : g_aviPlayers) {
        if (player->aviFile)
            inputs.push_back({player->aviFile->FileName(), "the background video"});
    }
    // Font files themselves, without the face number that may follow them.
    const auto fontFile = [](const std::string& fontPath) {
        std::string file;
        int face = 0;
        SplitFontFile(fontPath, file, face);
        return file;
    };
    for (std::size_t i = 0; i < g_logoList.size(); ++i)
        inputs.push_back({fontFile(g_logoList[i]->fullFontPath()), "the font of logos[" + std::to_string(i) + "]"});
    for (std::size_t i = 0; i < g_textList.size(); ++i)
        inputs.push_back({fontFile(g_textList[i]->fullFontPath()), "the font of texts[" + std::to_string(i) + "]"});
    for (const std::string& file : named)
        inputs.push_back({file, "a file the scene reads"});
    return inputs;
}

// The first name that writing output uses, in frame order, for which
// matches holds.
std::optional<std::string> firstOutputName(const OutputPath& output, int frames,
                                           const std::function<bool(const std::string&)>& matches)
{
    if (output.kind != OutputKind::PngSequence) {
        if (matches(output.path))
            return output.path;
        return std::nullopt;
    }
    // A sequence may have millions of names. With the number in the file's
    // name, only the folder's entries that are frame names can be there.
    const std::string first = output.frameName(0);
    const std::size_t slash = first.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
    const bool oneFolder = frames == 1 || output.frameName(1).compare(0, folder.size(), folder) == 0;
    if (!oneFolder) {
        for (int k = 0; k < frames; ++k) {
            const std::string name = output.frameName(k);
            if (matches(name))
                return name;
        }
        return std::nullopt;
    }
    std::optional<std::string> earliest;
    int earliestIndex = frames;
    std::error_code failure;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, failure), end; !failure && it != end;
         it.increment(failure)) {
        const std::string name = folder + it->path().filename().string();
        const int k = output.frameIndex(name);
        if (k < 0 || k >= earliestIndex)
            continue;
        if (matches(name)) {
            earliest = name;
            earliestIndex = k;
        }
    }
    return earliest;
}

// The first name that writing output would give to one of the inputs,
// whatever names lead to the same file, with that input.
std::optional<std::pair<std::string, Input>> overwrittenInput(const OutputPath& output, int frames,
                                                             const std::vector<Input>& inputs)
{
    std::vector<std::pair<struct stat, const Input*>> files;
    for (const Input& input : inputs) {
        struct stat info {};
        if (stat(input.path.c_str(), &info) == 0)
            files.emplace_back(info, &input);
    }
    const auto inputAt = [&](const std::string& name) -> const Input* {
        struct stat info {};
        if (stat(name.c_str(), &info) != 0)
            return nullptr;
        for (const auto& [file, input] : files) {
            if (file.st_dev == info.st_dev && file.st_ino == info.st_ino)
                return input;
        }
        return nullptr;
    };
    if (files.empty())
        return std::nullopt;
    const auto name =
        firstOutputName(output, frames, [&](const std::string& candidate) { return inputAt(candidate) != nullptr; });
    if (!name)
        return std::nullopt;
    return std::make_pair(*name, *inputAt(*name));
}

// What an existing output name is when it is a pipe or a device, which
// the render must not put its own file in place of: a named pipe's reader
// would wait for ever on a pipe that the render took away. Empty for a
// file, a folder (which the finished file cannot take the name of, as the
// render says then) or a name not yet taken.
std::string notAFile(const std::string& name)
{
    struct stat info {};
    if (stat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return {};
    if (S_ISFIFO(info.st_mode))
        return "a named pipe";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    return "a device";
}

// FFmpeg's word on a damaged background, and what became of a clip that
// went away or shrank while the render played it, once for each clip: the
// console host says each distinct message once. True when a clip did.
bool reportClips()
{
    bool lost = false;
    for (const auto& player : g_aviPlayers) {
        if (!player->aviFile)
            continue;
        AviFile& file = *player->aviFile;
        const std::string damage = file.Damage();
        // Damage met in a file cut short while it plays is the cut's.
        if (!damage.empty())
            file.CheckSize();
        const std::string loss = file.Loss();
        if (!loss.empty()) {
            CurrentServices().messageBox(file.FileName() + ": the video changed during the render: " + loss, "");
            lost = true;
        } else if (!damage.empty()) {
            CurrentServices().messageBox(file.FileName() + ": the video is damaged (" + damage + ")", "");
        }
    }
    return lost;
}

volatile std::sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signal)
{
    g_stopSignal = signal;
}

// Ctrl+C, a termination signal, the terminal closing or the reader of
// --progress going away (a broken pipe) stops the render between frames,
// so that it can remove what it has half written; a second signal ends
// the program at once. A stream's reader going away is a write error
// instead, said in one line: the writer meets it at once, and a second
// broken pipe must not end the program before the line is written.
class StopSignals {
public:
    explicit StopSignals(bool streaming = false)
    {
        g_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &m_interrupt);
        sigaction(SIGTERM, &action, &m_terminate);
        sigaction(SIGHUP, &action, &m_hangUp);
        if (streaming)
            action.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &action, &m_brokenPipe);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &m_interrupt, nullptr);
        sigaction(SIGTERM, &m_terminate, nullptr);
        sigaction(SIGHUP, &m_hangUp, nullptr);
        sigaction(SIGPIPE, &m_brokenPipe, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int caught() const { return g_stopSignal; }

private:
    struct sigaction m_interrupt {};
    struct sigaction m_terminate {};
    struct sigaction m_hangUp {};
    struct sigaction m_brokenPipe {};
};

// The folders made for an output, removed again (those still empty) unless
// kept: a failed render leaves the tree as it found it.
class MadeFolders {
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders()
    {
        std::error_code ignored;
        for (const std::filesystem::path& folder : m_made)
            std::filesystem::remove(folder, ignored);
    }

    bool make(const std::filesystem::path& folder, std::string& error)
    {
        std::error_code failure;
        for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, failure);
             at = at.parent_path())
            m_made.push_back(at);
        if (m_made.empty())
            return true;
        std::filesystem::create_directories(folder, failure);
        if (failure) {
            error = folder.string() + ": cannot make the folder: " + SystemReason(failure.value());
            return false;
        }
        return true;
    }
    void keep() { m_made.clear(); }

private:
    // Deepest first, so that each is empty when its turn comes.
    std::vector<std::filesystem::path> m_made;
};

// While frames go to standard output, they alone do: the stream gets a
// descriptor of its own, and descriptor 1 becomes standard error, so
// that a line any library prints cannot land inside a frame.
class StandardOutputForFrames {
public:
    StandardOutputForFrames()
        : m_frames(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3))
    {
        std::fflush(stdout);
        if (m_frames >= 0)
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~StandardOutputForFrames()
    {
        if (m_frames < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_frames, STDOUT_FILENO);
        ::close(m_frames);
    }
    StandardOutputForFrames(const StandardOutputForFrames&) = delete;
    StandardOutputForFrames& operator=(const StandardOutputForFrames&) = delete;

    // The descriptor the frames go to; -1 when standard output is closed.
    int descriptor() const { return m_frames; }

private:
    int m_frames;
};

// "wrote out.mp4: 125 frames (5.0 s at 25 fps) in 1.3 s"
std::string summary(const Options& options, const OutputPath& output, RenderStats::Clock::duration took)
{
    char line[512];
    const char* what = output.kind == OutputKind::LastFramePng ? "the last of " : "";
    const std::string name = output.kind == OutputKind::Stream ? "standard output" : options.output;
    const double tookSeconds = std::chrono::duration<double>(took).count();
    std::snprintf(line, sizeof line, "velmora render: wrote %s: %s%d frame%s (%.1f s at %.5g fps) in %.1f s",
                  name.c_str(), what, options.frames, options.frames == 1 ? "" : "s",
                  options.rate.seconds(options.frames), static_cast<double>(options.rate.num) / options.rate.den,
                  tookSeconds);
    return line;
}

// A sheet's path as the rows' renders are given it: from any folder.
std::string absolutePath(const std::string& path)
{
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.lexically_normal().string();
}

int renderRows(const Options& options, const StopSignals& stop)
{
    RowRenderRequest request;
    std::error_code failure;
    request.program = std::filesystem::read_symlink("/proc/self/exe", failure).string();
    if (failure)
        return fail(kExitFailure, "cannot find the velmora program to render the rows with");
    request.scene = options.scene;
    std::string error;
    if (!SceneFile::ReadFile(options.scene, request.sceneText, error))
        return fail(kExitUsage, error);
    request.sheet = options.data.empty() ? SceneFile::DataSheetPath(options.scene, request.sceneText)
                                         : absolutePath(options.data);
    if (request.sheet.empty())
        return fail(kExitUsage, (options.scene == "-" ? std::string("<stdin>") : options.scene)
                                    + ": names no data sheet; give one with --data SHEET");
    request.first = options.firstRow;
    request.last = options.lastRow;
    request.outputPattern = options.output;
    request.rowOptions = options.rowOptions;
    request.frames = options.frames;
    request.jobs = options.jobs > 0 ? options.jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    request.quiet = options.quiet;
    request.stopSignal = [&stop] { return stop.caught(); };
    return RunRowRenders(request);
}

int interrupted(int signal, int done, int frames, const OutputPath& output)
{
    const std::string name = signal == SIGINT    ? "SIGINT"
                             : signal == SIGTERM ? "SIGTERM"
                             : signal == SIGPIPE ? "SIGPIPE"
                                                 : "SIGHUP";
    const std::string left = output.kind == OutputKind::Stream ? "the stream on standard output stops there"
                                                               : output.path + " was not written";
    return fail(kExitSignalBase + signal,
                "interrupted by " + name + " after " + std::to_string(done) + " of " + std::to_string(frames) + " frames; " + left);
}

int render(const std::vector<std::string>& arguments)
{
    const auto called = RenderStats::Clock::now();
    Options options;
    if (const auto problem = parseOptions(arguments, options))
        return fail(kExitUsage, *problem + " (see velmora render --help)");
    if (options.help) {
        std::fputs(kHelpHead, stdout);
        std::fputs(CommandOptions("velmora render", kRenderOptions).optionsHelp().c_str(), stdout);
        std::fputs(kHelpTail, stdout);
        return kExitDone;
    }
    if (options.version) {
        std::fputs(VersionText().c_str(), stdout);
        return kExitDone;
    }

    const bool stream = options.output == "-";
    if (options.stream && !stream)
        return fail(kExitUsage, options.output + ": --format is for -o - (standard output)");
    if (options.rows && stream)
        return fail(kExitUsage, "-o -: --data makes a file for each row, and standard output takes one title (give --row N)");
    if (options.rows) {
        StopSignals stop;
        return renderRows(options, stop);
    }

    const OutputPath output = OutputPath::Parse(options.output);
    if (output.kind == OutputKind::Unknown)
        return fail(kExitUsage, options.output + ": " + output.problem);
    if (options.alpha && output.kind == OutputKind::H264)
        return fail(kExitUsage, options.output + ": --alpha needs a .png or .mov output (H.264 has no alpha)");
    // Standard output carries the frames and nothing else: no --progress
    // lines, and the summary and --stats go to standard error as always.
    if (stream && options.alpha)
        return fail(kExitUsage, "-o -: --alpha needs a .png or .mov output (the stream is 4:2:0 YUV)");
    if (stream && options.progressLines)
        return fail(kExitUsage, "-o -: --progress writes to standard output, which carries the frames");
    const bool video = output.kind == OutputKind::H264 || output.kind == OutputKind::ProRes || stream;
    if (options.aspectWidth != 0 && !video)
        return fail(kExitUsage, options.output + ": --aspect needs a video output (.mp4, .mkv or .mov)");
    // Outputs are whole files, each written under a name of its own and
    // renamed into place when complete, which a pipe or a device cannot
    // take: such a name is refused before anything is drawn. The stream is
    // written as it goes, to whatever standard output is, and names no file.
    if (const auto taken = stream ? std::nullopt
                                  : firstOutputName(output, options.frames,
                                                    [](const std::string& name) { return !notAFile(name).empty(); }))
        return fail(kExitFailure, *taken + ": is " + notAFile(*taken)
                                      + "; velmora render writes its output as files, each put in place when complete");
    if (options.noOverwrite && !stream) {
        if (const auto existing = firstOutputName(output, options.frames, [](const std::string& name) {
                std::error_code ignored;
                return std::filesystem::exists(name, ignored);
            }))
            return fail(kExitUsage, *existing + ": exists, and -n (--no-overwrite) keeps it");
    }
    if (video && !stream) {
        FrameFormat timing;
        timing.rate = options.rate;
        timing.alpha = options.alpha;
        std::string refused;
        if (!VideoWriter::StoresRate(output, timing, refused))
            return fail(kExitUsage, refused);
    }

    // VELMORA_SEQUENTIAL=1 decodes, draws and writes each frame before the
    // next.
    const char* sequential = std::getenv("VELMORA_SEQUENTIAL");
    const bool pipelined = !sequential || std::string(sequential) != "1";
    CAvi::SetDecodeAhead(pipelined);
    // Standard output carries --progress alone; a background that cannot
    // be played is this command's own one line on standard error.
    CAvi::SetFailureLines(nullptr);

    StopSignals stop(stream);
    ConsoleServices console;
    SetCurrentServices(&console);
    struct RestoreServices {
        ~RestoreServices() { SetCurrentServices(nullptr); }
    } restore;

    // The scene's stage size is the frames' size unless --size says
    // otherwise; the context, which that sizes, comes before the scene: a
    // background video loads into its textures.
    std::string error;
    std::string sceneText;
    if (!SceneFile::ReadFile(options.scene, sceneText, error)) {
        if (stop.caught())
            return interrupted(stop.caught(), 0, options.frames, output);
        return fail(kExitUsage, error);
    }
    if (options.width == 0) {
        if (!SceneFile::StageSize(options.scene, sceneText, options.width, options.height, error))
            return fail(kExitUsage, error);
    }
    // The drawing context is made once the scene shows it is needed: a
    // scene without a logo is composed without one.
    std::unique_ptr<HeadlessRenderer> renderer
        = HeadlessRenderer::CreateWithoutContext(options.width, options.height, options.rate);

    stage::ResetScene();
    StageCamera camera;
    std::vector<std::string> named;
    DataChoice data;
    if (!options.data.empty())
        data.sheet = absolutePath(options.data);
    data.row = options.row;
    if (!SceneFile::Load(options.scene, sceneText, camera, error, &named, &data))
        return fail(kExitUsage, error);
    if (const std::string unfilled = SceneFile::UnfilledFields(); !unfilled.empty())
        return fail(kExitUsage, (options.scene == "-" ? std::string("<stdin>") : options.scene) + ": the data row has no column for "
                                    + unfilled);
    if (const auto clash = stream ? std::nullopt : overwrittenInput(output, options.frames, sceneInputs(options.scene, named))) {
        const auto& [name, input] = *clash;
        return fail(kExitUsage, name + ": is " + input.what + (name == input.path ? "" : " (" + input.path + ")")
                                    + "; a render never writes over its own inputs");
    }

    FrameFormat format;
    format.width = options.width;
    format.height = options.height;
    format.rate = options.rate;
    format.alpha = options.alpha;
    format.stream = options.stream.value_or(StreamFormat::Yuv4Mpeg);
    pixelAspect(options, format);
    // Video files carry their pixels' shape, and logos and letters are
    // drawn for it, so that they are round where the file is shown; a
    // PNG has square pixels.
    renderer->setView(options.framing,
                      video ? static_cast<double>(format.pixelAspectNum) / format.pixelAspectDen : 1.0);
    stage::FrameOptions frameOptions;
    frameOptions.guides = options.guides;
    frameOptions.alpha = options.alpha;
    if (!renderer->prepare(camera, frameOptions, error))
        return fail(kExitFailure, "cannot draw without a window: " + error);
    // A sequence makes its folders as it goes; a single file's is made here,
    // and taken away again unless the render finishes.
    std::optional<StandardOutputForFrames> framesOut;
    if (stream) {
        framesOut.emplace();
        if (framesOut->descriptor() < 0)
            return fail(kExitFailure, "-o -: standard output is closed");
        format.streamOut = framesOut->descriptor();
    }
    MadeFolders folders;
    if (output.kind != OutputKind::PngSequence && !stream && !folders.make(std::filesystem::path(output.path).parent_path(), error))
        return fail(kExitFailure, error);
    std::unique_ptr<FrameWriter> writer = FrameWriter::Create(output, format, error);
    if (!writer)
        return fail(kExitFailure, error);

    // An encoder that takes YUV is given frames composed in it, where they
    // can be, rather than converted from RGBA.
    if (renderer->outputYuv(writer->yuvInput(), camera, frameOptions))
        writer->takeYuv();
    RenderStats stats;
    RenderStats writing;
    if (options.stats) {
        renderer->measure(&stats);
        writer->measure(&writing);
    }
    const auto start = RenderStats::Clock::now();
    // A buffer being drawn, one waiting, and one for each frame being written.
    FramePipeline pipeline(writer.get(), pipelined ? 2 + std::max(writer->concurrentWrites(), 1) : 1);
    Progress progress(stderr, options.frames, !options.quiet);
    // A last-frame picture keeps one frame: the others move the scene on
    // exactly as drawn frames would, but are never read back (composed
    // ones make no pixels at all).
    const bool readEveryFrame = output.kind != OutputKind::LastFramePng;
    // A background that went away or shrank makes an output that is not
    // what the scene asked for.
    bool clipLost = false;
    for (int k = 0; k < options.frames; ++k) {
        if (stop.caught()) {
            progress.end();
            pipeline.stop();
            writer.reset();
            return interrupted(stop.caught(), k, options.frames, output);
        }
        if (readEveryFrame || k + 1 == options.frames) {
            std::vector<std::uint8_t>* pixels = pipeline.acquire();
            if (!pixels)
                break;
            renderer->drawFrame(camera, frameOptions, *pixels);
            clipLost = reportClips() || clipLost;
            pipeline.submit(pixels, k);
        } else {
            renderer->drawUnread(camera, frameOptions);
            clipLost = reportClips() || clipLost;
        }
        renderer->tick();
        progress.update(k + 1);
        if (options.progressLines) {
            std::printf("%d/%d\n", k + 1, options.frames);
            std::fflush(stdout);
        }
    }
    const bool written = pipeline.drain(error);
    progress.end();
    if (!written)
        return fail(kExitFailure, error);
    // A stop signal after the last frame was written finds the work done:
    // the output is finished, not thrown away.
    if (!writer->finish(error))
        return fail(kExitFailure, error);
    folders.keep();
    stats += writing;
    if (options.stats)
        stats.print(stderr, options.frames, start - called, RenderStats::Clock::now() - start);
    if (!options.quiet)
        std::fprintf(stderr, "%s\n", summary(options, output, RenderStats::Clock::now() - called).c_str());
    // A font or text file the scene names that could not be used leaves
    // the titles it would have drawn out of the output.
    const bool inputLost = clipLost || !SceneFile::UnreadTextFiles().empty() || LogoFontReport().anyFailed()
        || TextFontReport().anyFailed();
    return inputLost ? kExitIncomplete : kExitDone;
}

}

int RunRenderCommand(const std::vector<std::string>& arguments)
{
    // Running out of memory is a failure like any other: what the render
    // made so far goes as the stack unwinds, and one line says why.
    try {
        return render(arguments);
    } catch (const std::bad_alloc&) {
        return fail(kExitFailure, "out of memory");
    }
}
