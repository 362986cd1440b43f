/*
 * Checks how a font open report turns failed and opened paths into message boxes. A post shows one
 * failure through the services, and a path failing again is told only after it opened or another
 * path failed. A post made while a box is up shows nothing. ModalServices runs a callback from
 * inside the box, standing in for frames drawn behind it.
 */
#include "FontOpenReport.h"
#include "RecordingServices.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Records messages and, while one is "on screen", lets frames run.
class ModalServices : public RecordingServices {
public:
    void messageBox(const std::string& text, const std::string& caption) override
    {
        // Recorded before the callback runs, so the count the callback checks already includes the
        // box being shown.
        RecordingServices::messageBox(text, caption);
        if (whileShown)
            whileShown();
    }
    std::function<void()> whileShown;
};

TEST(FontOpenReport, OneMessageAtATimeAndFramesGoOnBehindIt)
{
    ModalServices services;
    FontOpenReport report;
    report.failed("/fonts/a.ttf");
    report.failed("/fonts/a.ttf");
    // Frames drawn while the box is up fail again, and on another path;
    // nothing more is shown until the box is dismissed.
    services.whileShown = [&] {
        // Cleared first so that the nested post could not re-enter this callback.
        services.whileShown = nullptr;
        report.failed("/fonts/a.ttf");
        report.failed("/fonts/b.ttf");
        report.post();
        EXPECT_EQ(services.messages.size(), 1u);
    };
    report.post();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, "/fonts/a.ttf: no such file or directory");
    EXPECT_EQ(services.messages[0].caption, "");

    report.post();
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[1].text, "/fonts/b.ttf: no such file or directory");
    report.post();
    EXPECT_EQ(services.messages.size(), 2u);
}

TEST(FontOpenReport, SamePathIsToldAgainOnlyAfterItOpenedOrAnotherFailed)
{
    RecordingServices services;
    FontOpenReport report;
    // Each pair is one frame: the open's outcome is reported, then posted.
    const auto frames = [&](std::initializer_list<std::pair<const char*, bool>> opens) {
        for (const auto& [path, ok] : opens) {
            if (ok)
                report.opened(path);
            else
                report.failed(path);
            report.post();
        }
    };
    frames({{"/a", false}, {"/a", false}, {"/a", false}});
    EXPECT_EQ(services.messages.size(), 1u);
    frames({{"/b", true}, {"/a", false}});
    EXPECT_EQ(services.messages.size(), 1u) << "another path opening changes nothing";
    frames({{"/a", true}, {"/a", false}});
    EXPECT_EQ(services.messages.size(), 2u);
    // /c failing is told, then /a failing after another path failed is told once more, making
    // four; the last /a is not.
    frames({{"/c", false}, {"/a", false}, {"/a", false}});
    EXPECT_EQ(services.messages.size(), 4u);
}

}
