#include "AviPlayer.h"
#include "EglHeadlessSurface.h"
#include "VideoFailure.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::string fixture(const std::string& name)
{
    return std::string(VELMORA_VIDEO_FIXTURES) + "/" + name;
}

using Bgr = std::array<int, 3>;
const Bgr kRed = {0, 0, 255};
const Bgr kGreen = {0, 255, 0};
const Bgr kBlue = {255, 0, 0};

// Every test has a current context for the textures and leaves no player.
class AviPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_surface = EglHeadlessSurface::Create(16, 16, error);
        ASSERT_TRUE(m_surface) << error;
        m_surface->makeCurrent();
        CAvi::DestroyAll();
    }
    void TearDown() override
    {
        if (m_surface)
            m_surface->makeCurrent();
        CAvi::DestroyAll();
    }

    // Loads a fixture that must play and returns its player.
    static CAvi* load(const std::string& name)
    {
        std::string reason;
        const std::uint32_t id = CAvi::Load(fixture(name), &reason);
        EXPECT_NE(id, 0u) << name << ": " << reason;
        return id == 0 ? nullptr : g_aviPlayers.back().get();
    }

    // What the player's texture holds, read back from OpenGL: rows of
    // blue-green-red pixels, bottom row first.
    static std::vector<std::uint8_t> textureOf(CAvi& player)
    {
        GLint width = 0;
        GLint height = 0;
        player.BindPicture();
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static Bgr centreOf(CAvi& player)
    {
        const std::vector<std::uint8_t> pixels = textureOf(player);
        const auto width = static_cast<std::size_t>(player.textureWidth);
        const auto height = static_cast<std::size_t>(player.textureHeight);
        const std::uint8_t* p = pixels.data() + ((height / 2) * width + width / 2) * 3;
        return {p[0], p[1], p[2]};
    }

    // Frame i of a "counted" fixture shows a colour whose channels are the
    // base-4 digits of i, each as 0, 85, 170 or 255.
    static int countedFrame(const Bgr& colour)
    {
        const auto digit = [](int level) { return (level + 42) / 85; };
        return digit(colour[2]) + 4 * digit(colour[1]) + 16 * digit(colour[0]);
    }

    // Which frames of its source a counted clip shows: the one shown now,
    // then one for each of so many frame periods played.
    static std::vector<int> playCounted(CAvi& player, int periods)
    {
        std::vector<int> shown{countedFrame(centreOf(player))};
        for (int k = 0; k < periods; ++k) {
            player.Update(player.framePeriod);
            shown.push_back(countedFrame(centreOf(player)));
        }
        return shown;
    }

    std::unique_ptr<EglHeadlessSurface> m_surface;
};

// The ffmpeg tool's own decode of frame n as blue-green-red rows, top row
// first, converted with accurate rounding and chroma at every pixel.
std::vector<std::uint8_t> referenceFrame(const std::string& file, int n, int width, int height)
{
    const std::string command = "ffmpeg -v error -nostdin -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(n)
                              + ")' -sws_flags accurate_rnd+full_chroma_int -frames:v 1 -f rawvideo -pix_fmt bgr24 -";
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    const std::size_t got = std::fread(pixels.data(), 1, pixels.size(), pipe);
    pclose(pipe);
    if (got != pixels.size())
        return {};
    return pixels;
}

// Peak signal-to-noise ratio in dB between a texture (bottom row first)
// and a picture (top row first) of the same size.
double psnr(const std::vector<std::uint8_t>& texture, const std::vector<std::uint8_t>& picture, int width, int height)
{
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    double squares = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = texture.data() + (height - 1 - y) * row;
        const std::uint8_t* b = picture.data() + y * row;
        for (std::size_t i = 0; i < row; ++i) {
            const double d = double(a[i]) - double(b[i]);
            squares += d * d;
        }
    }
    const double mse = squares / static_cast<double>(picture.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(AviPlayer, IdsCountFromOneAndAFailedLoadTakesNone)
{
    EXPECT_EQ(CAvi::Load(fixture("three.avi")), 1u);
    EXPECT_EQ(CAvi::Load(fixture("absent.avi")), 0u);
    EXPECT_EQ(CAvi::Load(fixture("mpeg4.avi")), 2u);
    ASSERT_EQ(g_aviPlayers.size(), 2u);
    EXPECT_EQ(g_aviPlayers[0]->id, 1u);
    EXPECT_EQ(g_aviPlayers[1]->id, 2u);
    EXPECT_EQ(CAvi::NextFreeId(), 3u);

    CAvi::DestroyAll();
    EXPECT_TRUE(g_aviPlayers.empty());
    CAvi::DestroyAll();
    EXPECT_EQ(CAvi::Load(fixture("three.avi")), 1u);
}

// The texture is the clip's own size, whatever its shape, and holds an
// RGB clip's pixels exactly.
TEST_F(AviPlayer, TextureIsTheClipsOwnSizeAndPixels)
{
    const struct {
        const char* file;
        int width;
        int height;
    } cases[] = {{"three.avi", 64, 48}, {"raw.avi", 320, 240}, {"ntsc.avi", 32, 32}, {"odd.avi", 33, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CAvi* player = load(c.file);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->textureWidth, c.width);
        EXPECT_EQ(player->textureHeight, c.height);
        GLint width = 0;
        GLint height = 0;
        player->BindPicture();
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        const std::vector<std::uint8_t> reference = referenceFrame(fixture(c.file), 0, c.width, c.height);
        ASSERT_FALSE(reference.empty());
        if (std::string(c.file) != "ntsc.avi")
            EXPECT_EQ(psnr(textureOf(*player), reference, c.width, c.height), 99) << "RGB clips are kept exactly";
        else
            EXPECT_GE(psnr(textureOf(*player), reference, c.width, c.height), 45);
        CAvi::DestroyAll();
    }
}

TEST_F(AviPlayer, OpenShowsTheFirstFrameAndTakesTheStreamsFacts)
{
    CAvi* player = load("three.avi");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->frameWidth, 64);
    EXPECT_EQ(player->frameHeight, 48);
    EXPECT_EQ(player->frameCount, 3u);
    EXPECT_EQ(player->frame, 0u);
    EXPECT_EQ(player->elapsed, 0.0);
    EXPECT_NE(player->frameBits, nullptr);
    EXPECT_EQ(centreOf(*player), kRed);
}

// The texture shows the frame whose time span holds the time played, from
// the first update on, going round past the end; frames whose time was
// passed over are skipped, however long the pause.
TEST_F(AviPlayer, FrameShownIsTheOneOfTheTimePlayed)
{
    CAvi* player = load("three.avi");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->framePeriod, 0.04);
    const struct {
        double seconds;
        std::uint32_t frame;
        Bgr shown;
    } updates[] = {
        {0.04, 1, kGreen}, {0.04, 2, kBlue}, {0.04, 0, kRed}, {0.02, 0, kRed}, {0.02, 1, kGreen}, {0.039, 1, kGreen},
        {0.001, 2, kBlue}, {0.08, 1, kGreen}, {10.0, 2, kBlue}, {1.0e7, 0, kRed}, {0.04, 1, kGreen},
    };
    int k = 0;
    for (const auto& u : updates) {
        SCOPED_TRACE(k++);
        player->Update(u.seconds);
        EXPECT_EQ(player->frame, u.frame);
        EXPECT_EQ(centreOf(*player), u.shown);
        EXPECT_GE(player->elapsed, 0.0);
        EXPECT_LT(player->elapsed, 3 * player->framePeriod);
    }
}

// The period is the stream's own; the count is what decodes, which the
// player knows once it has played the clip through.
TEST_F(AviPlayer, FramePeriodIsTheStreamsOwnRate)
{
    const struct {
        const char* file;
        std::uint32_t frameCount;
        double framePeriod;
    } cases[] = {
        {"three.avi", 3, 0.04},
        {"ntsc.avi", 300, 1001.0 / 30000},
        // Neither Matroska nor a transport stream counts its frames.
        {"matroska.mkv", 7, 0.04},
        {"counted.ts", 20, 0.04},
        {"counted-50.avi", 60, 0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CAvi* player = load(c.file);
        ASSERT_NE(player, nullptr);
        EXPECT_DOUBLE_EQ(player->framePeriod, c.framePeriod);
        for (std::uint32_t k = 0; k <= c.frameCount; ++k)
            player->Update(player->framePeriod);
        EXPECT_EQ(player->frameCount, c.frameCount);
        EXPECT_EQ(player->frame, 1u) << "one past the last frame is the first again";
        CAvi::DestroyAll();
    }
}

// A clip of another rate than the stage's keeps its own time: every frame
// of a fast clip for a 25 fps stage is the one of its moment, and a clip
// at the stage's rate shows each frame once, also at 29.97 frames a second
// over a long run.
TEST_F(AviPlayer, ClipsOfAnyRateKeepTheirTime)
{
    const struct {
        const char* file;
        double step;
        int periods;
    } cases[] = {
        {"counted-50.avi", 0.04, 40},
        {"counted-25.avi", 0.02, 40},
        {"counted-30000-1001.avi", 1001.0 / 30000, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CAvi* player = load(c.file);
        ASSERT_NE(player, nullptr);
        double time = 0;
        for (int k = 1; k <= c.periods; ++k) {
            player->Update(c.step);
            time += c.step;
            const int expected = static_cast<int>(std::floor(time / player->framePeriod + 1e-9)) % 60;
            ASSERT_EQ(countedFrame(centreOf(*player)), expected) << k;
        }
        CAvi::DestroyAll();
    }
}

// The texture holds the frame the ffmpeg tool decodes, converted with the
// same care, bottom row first; also after the video has looped.
TEST_F(AviPlayer, PixelsMatchFFmpegsOwnDecode)
{
    for (const char* file : {"mpeg4.avi", "mjpeg.avi", "raw.avi", "h264.avi", "audio-first.avi"}) {
        SCOPED_TRACE(file);
        CAvi* player = load(file);
        ASSERT_NE(player, nullptr);
        const std::uint32_t count = player->frameCount;
        ASSERT_GE(count, 4u);
        const int width = player->textureWidth;
        const int height = player->textureHeight;
        // shown[k] is frame k for k < count, then frame 0 once more.
        std::vector<std::vector<std::uint8_t>> shown{textureOf(*player)};
        for (std::uint32_t k = 0; k < count; ++k) {
            player->Update(player->framePeriod);
            shown.push_back(textureOf(*player));
        }
        for (const std::uint32_t k : {0u, 3u, count - 1, count}) {
            SCOPED_TRACE(k);
            const std::vector<std::uint8_t> reference
                = referenceFrame(fixture(file), static_cast<int>(k % count), width, height);
            ASSERT_FALSE(reference.empty());
            EXPECT_GE(psnr(shown[k], reference, width, height), 50.0);
        }
        // Neighbouring frames of the moving picture differ, so the match
        // says which frame it is.
        const std::vector<std::uint8_t> other = referenceFrame(fixture(file), 1, width, height);
        EXPECT_LT(psnr(shown[3], other, width, height), 30.0);
        CAvi::DestroyAll();
    }
}

// Every kind of clip that the ffmpeg tool decodes from start to end plays
// all its frames, in order, one per frame change, and loops by the frames
// that decode, whatever the file states and however it seeks.
TEST_F(AviPlayer, EveryClipKindLoopsFrameByFrame)
{
    const struct {
        const char* file;
        // The source frames it holds.
        int first;
        int last;
    } cases[] = {
        {"counted.ts", 0, 19},
        {"counted-bframes.ts", 0, 19},
        {"counted.m2ts", 0, 19},
        {"counted.h264", 0, 19},
        {"counted-opengop.hevc", 0, 19},
        {"counted-opengop.mp4", 0, 19},
        {"counted-vfr.mkv", 0, 19},
        // States 15 frames; its edit list hides the first 5.
        {"counted-cut.mp4", 15, 24},
        // States 10 frames; the 5 before its keyframe cannot decode.
        {"counted-cut-nokey.mp4", 20, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CAvi* player = load(c.file);
        ASSERT_NE(player, nullptr);
        const int count = c.last - c.first + 1;
        // Frame 0 at the opening, then three loops of one frame a period.
        std::vector<int> expected{c.first};
        for (int k = 1; k <= 3 * count; ++k)
            expected.push_back(c.first + k % count);
        EXPECT_EQ(playCounted(*player, 3 * count), expected);
        EXPECT_EQ(player->frameCount, static_cast<std::uint32_t>(count));
        EXPECT_EQ(player->aviFile->Damage(), "") << "a sound file reports no damage";
        CAvi::DestroyAll();
    }
}

// A transport stream loops by opening the file again: while it is gone
// the picture stays, and once it is back the clip plays on.
TEST_F(AviPlayer, ClipThatGoesAwayHoldsItsPictureUntilItIsBack)
{
    // Another run of the suite may be under way on the same machine.
    const std::filesystem::path scratch
        = std::filesystem::temp_directory_path() / ("velmora-video-gone-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    const std::filesystem::path clip = scratch / "clip.ts";
    std::filesystem::copy_file(fixture("counted.ts"), clip, std::filesystem::copy_options::overwrite_existing);
    std::string reason;
    ASSERT_NE(CAvi::Load(clip.string(), &reason), 0u) << reason;
    CAvi& player = *g_aviPlayers.back();
    EXPECT_EQ(playCounted(player, 18).back(), 18);

    // The change that shows the last frame starts the file again.
    std::filesystem::rename(clip, scratch / "away.ts");
    EXPECT_EQ(playCounted(player, 4), (std::vector<int>{18, 19, 19, 19, 19}));
    std::filesystem::rename(scratch / "away.ts", clip);
    // The clip's timing went on meanwhile: frame 3 is due.
    player.Update(player.framePeriod);
    EXPECT_EQ(countedFrame(centreOf(player)), 3);
    CAvi::DestroyAll();
    std::filesystem::remove_all(scratch);
}

// A clip cut short in place while it plays, as a copy over it does for a
// moment: the player goes on with the frames it can still read, loops over
// them, and plays the whole clip again once the file is whole again.
TEST_F(AviPlayer, ClipCutShortWhilePlayingLoopsWhatItStillHas)
{
    // Another run of the suite may be under way on the same machine.
    const std::filesystem::path scratch
        = std::filesystem::temp_directory_path() / ("velmora-video-cut-" + std::to_string(::getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    // A transport stream is read again from the file on every pass.
    const std::filesystem::path clip = scratch / "clip.ts";
    std::filesystem::copy_file(fixture("counted.ts"), clip);
    std::string reason;
    ASSERT_NE(CAvi::Load(clip.string(), &reason), 0u) << reason;
    CAvi& player = *g_aviPlayers.back();
    EXPECT_EQ(playCounted(player, 19).back(), 19);

    ASSERT_EQ(::truncate(clip.c_str(), static_cast<off_t>(std::filesystem::file_size(clip) / 2)), 0);
    // The pass under way was read before the cut.
    playCounted(player, 20);
    const std::vector<int> shown = playCounted(player, 40);
    EXPECT_LT(player.frameCount, 20u);
    EXPECT_GT(player.frameCount, 0u);
    EXPECT_EQ(*std::max_element(shown.begin() + 1, shown.end()), static_cast<int>(player.frameCount) - 1);
    EXPECT_GE(std::count(shown.begin() + 1, shown.end(), 0), 2) << "it loops";

    std::filesystem::copy_file(fixture("counted.ts"), clip, std::filesystem::copy_options::overwrite_existing);
    const std::vector<int> whole = playCounted(player, 60);
    EXPECT_EQ(*std::max_element(whole.begin(), whole.end()), 19) << "whole again, it plays whole";
    EXPECT_EQ(player.frameCount, 20u);
    CAvi::DestroyAll();
    std::filesystem::remove_all(scratch);
}

// The decoder's complaints about a damaged frame are kept, the first one
// only, and the clip plays on.
TEST_F(AviPlayer, DamageIsNotedAndPlayGoesOn)
{
    CAvi* player = load("damaged.avi");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->aviFile->Damage(), "");
    const std::vector<std::uint8_t> first = textureOf(*player);
    for (int k = 0; k < 25; ++k)
        player->Update(player->framePeriod);
    EXPECT_EQ(player->aviFile->Damage().rfind("h264: ", 0), 0u) << player->aviFile->Damage();
    EXPECT_EQ(player->frameCount, 20u);
    EXPECT_NE(textureOf(*player), first);
}

TEST_F(AviPlayer, TruncatedFilePlaysTheFramesItHas)
{
    CAvi* player = load("truncated-data.avi");
    ASSERT_NE(player, nullptr);
    // Frame 1 is cut short and frame 2 is missing: the file states three
    // frames, but only frame 0 decodes, and it stays.
    EXPECT_EQ(player->frameCount, 1u);
    for (int k = 0; k < 7; ++k) {
        player->Update(0.05f);
        EXPECT_EQ(centreOf(*player), kRed) << k;
    }
}

// Each file that cannot be played writes its line to standard output,
// gives a reason and takes no id.
TEST_F(AviPlayer, BadFilesGiveTheirMessageAndNoId)
{
    // Another run of the suite may be under way on the same machine.
    const std::filesystem::path scratch
        = std::filesystem::temp_directory_path() / ("velmora-video-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    const std::string garbage = (scratch / "garbage.avi").string();
    std::ofstream(garbage) << "This is a text file that only calls itself an AVI.\n";
    const std::string folder = (scratch / "folder.avi").string();
    std::filesystem::create_directories(folder);
    // Read, a FIFO without a writer would wait for ever and a device never end.
    const std::string fifo = (scratch / "fifo.avi").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const struct {
        std::string file;
        std::string message;
        std::string reason;
    } cases[] = {
        {fixture("absent.avi"), "File Corrupt or Not In Existance! " + fixture("absent.avi") + "\n", "no such file"},
        {garbage, "File Corrupt or Not In Existance! " + garbage + "\n", "not a video file"},
        {fixture("truncated-header.avi"), "File Corrupt or Not In Existance! " + fixture("truncated-header.avi") + "\n",
         "not a video file"},
        {folder, "Error reading avifile " + folder + "\n", "cannot read it"},
        {fifo, "Error reading avifile " + fifo + "\n", "not a regular file"},
        {"/dev/zero", "Error reading avifile /dev/zero\n", "not a regular file"},
        {fixture("unsupported.avi"), "Error: Avi type unsupported " + fixture("unsupported.avi") + "\n",
         "no decoder for its video format (ZZZZ)"},
        {fixture("audio-only.avi"), "Couldn't retrieve first AVI frame\n", "no video stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string reason;
        testing::internal::CaptureStdout();
        const std::uint32_t id = CAvi::Load(c.file, &reason);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(out, c.message);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(g_aviPlayers.empty());
    }
    std::filesystem::remove_all(scratch);
}

// Failures that no fixture can bring about choose their line the same way.
TEST(VideoFailure, OpenErrorsPickTheirLine)
{
    const struct {
        int code;
        std::string message;
    } cases[] = {
        {AVERROR(ENOENT), "File Corrupt or Not In Existance! x.avi\n"},
        {AVERROR_INVALIDDATA, "File Corrupt or Not In Existance! x.avi\n"},
        {AVERROR(ENOMEM), "File out of memory x.avi\n"},
        {AVERROR(EIO), "Error reading avifile x.avi\n"},
        {AVERROR(EACCES), "Error reading avifile x.avi\n"},
        {AVERROR_DECODER_NOT_FOUND, "Error: Avi type unsupported x.avi\n"},
    };
    for (const auto& c : cases) {
        const VideoFailure failure = OpenFailure(c.code);
        EXPECT_EQ(FailureMessage(failure, "x.avi"), c.message) << c.code;
        EXPECT_FALSE(failure.reason.empty());
    }
}

TEST_F(AviPlayer, BindBindsThePlayersTextureAndNothingForOtherIds)
{
    const CAvi* player = load("three.avi");
    ASSERT_NE(player, nullptr);
    GLuint other = 0;
    glGenTextures(1, &other);
    const auto bound = [] {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return static_cast<GLuint>(name);
    };
    for (const std::uint32_t id : {0u, 2u, 99u}) {
        glBindTexture(GL_TEXTURE_2D, other);
        CAvi::Bind(id);
        EXPECT_EQ(bound(), other) << id;
    }
    CAvi::Bind(player->id);
    EXPECT_EQ(bound(), player->texture);
    glDeleteTextures(1, &other);
}

// A later load does not stop an earlier player: both follow the clock.
TEST_F(AviPlayer, UpdateAllAdvancesEveryPlayer)
{
    CAvi* first = load("three.avi");
    ASSERT_NE(first, nullptr);
    CAvi* second = load("three.avi");
    ASSERT_NE(second, nullptr);
    CAvi::UpdateAll(0.05);
    CAvi::UpdateAll(0.05);
    EXPECT_EQ(first->frame, 2u);
    EXPECT_EQ(second->frame, 2u);
    EXPECT_EQ(centreOf(*first), kBlue);
    EXPECT_EQ(centreOf(*second), kBlue);
}

TEST_F(AviPlayer, CloseReleasesEverythingOnceAndForAll)
{
    CAvi* player = load("mpeg4.avi");
    ASSERT_NE(player, nullptr);
    const GLuint texture = player->texture;
    ASSERT_TRUE(glIsTexture(texture));
    player->Close();
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(player->texture, 0u);
    EXPECT_EQ(player->textureWidth, 0);
    EXPECT_EQ(player->textureHeight, 0);
    EXPECT_EQ(player->frameWidth, 0);
    EXPECT_EQ(player->frameHeight, 0);
    EXPECT_EQ(player->framePeriod, 0.0);
    EXPECT_EQ(player->frame, 0u);
    EXPECT_EQ(player->aviFile, nullptr);
    EXPECT_EQ(player->stream, nullptr);
    EXPECT_EQ(player->getFrame, nullptr);
    EXPECT_EQ(player->dibBits, nullptr);
    player->Close();
    // A closed player in the registry updates and binds harmlessly.
    CAvi::UpdateAll(1.0f);
    CAvi::Bind(player->id);
}

}
