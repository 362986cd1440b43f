/*
 * Runs the render command. It parses the arguments, checks the output name against them, makes a
 * drawing context without a window, loads the scene into an emptied stage, then draws each frame,
 * hands it to a frame writer and advances the scene. Problems with the arguments, the output name
 * or the scene file exit with status 2, and other failures with status 1. Each failure is reported
 * on standard error. The console services are current only while the command runs.
 */
#include "RenderCommand.h"

#include "ConsoleServices.h"
#include "FrameWriter.h"
#include "HeadlessRenderer.h"
#include "OutputPath.h"
#include "Progress.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "Services.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The defaults give 125 frames at 25 fps, which is five seconds, at 720 by 576, with guides drawn
// unless --no-guides is given.
struct Options {
    std::string scene;
    std::string output;
    int frames = 125;
    double fps = 25;
    int width = 720;
    int height = 576;
    bool alpha = false;
    bool guides = true;
    bool quiet = false;
};

int fail(int status, const std::string& message)
{
    std::fprintf(stderr, "velmora render: %s\n", message.c_str());
    return status;
}

// Accepts only when the whole text is a number, since from_chars must stop at the text's end: "12"
// passes, while "12a" and an empty string fail.
template <typename T>
bool parseNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Splits at the first 'x'. "1280x720" gives 1280 and 720, while "1280x720x2" fails because "720x2"
// is not a whole number.
bool parseSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find('x');
    return x != std::string::npos && parseNumber(text.substr(0, x), width)
        && parseNumber(text.substr(x + 1), height);
}

// Fills options from the arguments after "render"; on a problem returns
// its description.
std::optional<std::string> parseOptions(const std::vector<std::string>& arguments, Options& options)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as this option's value and steps past it, so a value that starts
        // with '-' is not read as an option. It returns false when the option is the last
        // argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size())
                return false;
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (argument == "-o" || argument == "--output") {
            if (!value(options.output))
                return argument + " needs a file name";
        } else if (argument == "--frames") {
            // The checks stop at the first failure, so a value that does not parse never reaches
            // the range test.
            if (!value(text) || !parseNumber(text, options.frames) || options.frames < 1 || options.frames > 10'000'000)
                return "--frames needs a whole number from 1 to 10000000";
        } else if (argument == "--fps") {
            if (!value(text) || !parseNumber(text, options.fps) || !std::isfinite(options.fps) || options.fps <= 0
                || options.fps > 1000)
                return "--fps needs a number above 0 and at most 1000";
        } else if (argument == "--size") {
            if (!value(text) || !parseSize(text, options.width, options.height) || options.width < 1
                || options.height < 1 || options.width > 8192 || options.height > 8192)
                return "--size needs WIDTHxHEIGHT, each from 1 to 8192";
        } else if (argument == "--alpha") {
            options.alpha = true;
        } else if (argument == "--no-guides") {
            options.guides = false;
        } else if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + argument;
        } else if (options.scene.empty()) {
            options.scene = argument;
        } else {
            return "more than one scene file given (" + options.scene + ", " + argument + ")";
        }
    }
    if (options.scene.empty())
        return "no scene file given";
    if (options.output.empty())
        return "no output given (-o OUTPUT)";
    return std::nullopt;
}

}

int RunRenderCommand(const std::vector<std::string>& arguments)
{
    Options options;
    if (const auto problem = parseOptions(arguments, options))
        return fail(kExitUsage, *problem + " (see velmora --help)");

    const OutputPath output = OutputPath::Parse(options.output);
    if (output.kind == OutputKind::Unknown)
        return fail(kExitUsage, options.output + ": " + output.problem);
    if (options.alpha && output.kind == OutputKind::H264)
        return fail(kExitUsage, options.output + ": --alpha needs a .png or .mov output (H.264 has no alpha)");

    ConsoleServices console;
    SetCurrentServices(&console);
    // Declared after console, so it runs before console is destroyed. It clears the current
    // services on every return below, failures included.
    struct RestoreServices {
        ~RestoreServices() { SetCurrentServices(nullptr); }
    } restore;

    // The context comes first: a background video loads into its textures.
    std::string error;
    std::unique_ptr<HeadlessRenderer> renderer = HeadlessRenderer::Create(options.width, options.height, options.fps, error);
    if (!renderer)
        return fail(kExitFailure, "cannot draw without a window: " + error);

    // The stage is emptied before loading, so only this scene file's settings apply. The camera
    // starts from its defaults and keeps any value the file does not set.
    stage::ResetScene();
    StageCamera camera;
    if (!SceneFile::LoadFile(options.scene, camera, error))
        return fail(kExitUsage, error);

    FrameFormat format;
    format.width = options.width;
    format.height = options.height;
    format.fps = options.fps;
    format.alpha = options.alpha;
    std::unique_ptr<FrameWriter> writer = FrameWriter::Create(output, format, error);
    if (!writer)
        return fail(kExitFailure, error);

    stage::FrameOptions frameOptions;
    frameOptions.guides = options.guides;
    frameOptions.alpha = options.alpha;
    Progress progress(stderr, options.frames, !options.quiet);
    // Each frame is drawn and written under its index before the scene advances, so frame 0 shows
    // the scene as loaded. On a write failure the progress line is ended first, so the message
    // starts on a fresh line.
    for (int k = 0; k < options.frames; ++k) {
        const std::vector<std::uint8_t>& pixels = renderer->drawFrame(camera, frameOptions);
        if (!writer->write(pixels.data(), k, error)) {
            progress.end();
            return fail(kExitFailure, error);
        }
        renderer->tick();
        progress.update(k + 1);
    }
    progress.end();
    // finish runs only after every frame has been written, and its failure exits with status 1.
    if (!writer->finish(error))
        return fail(kExitFailure, error);
    return kExitDone;
}
