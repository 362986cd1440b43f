/*
 * Drives the whole main window through its menus, keys, dialogs and the X server, and checks the
 * global scene (g_logoList, g_textList, g_aviPlayers, g_backgroundVideo), the title, the status
 * bar and grabbed stage pixels. The MainFrame fixture starts a fresh CVelmoraApp for each test and
 * installs RecordingServices. These answer file, save and replace prompts from lists the test
 * fills before it triggers the command that asks, and they record message boxes and questions
 * instead of showing them. Modal dialogs are answered from a zero-delay timer that runs inside
 * their own loop. Renders made from the window are compared with what the separately run
 * VELMORA_BINARY render command writes of the same saved scene.
 */
#include "AviPlayer.h"
#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraDoc.h"
#include "CVelmoraView.h"
#include "DataPane.h"
#include "DialogControls.h"
#include "Logo.h"
#include "LogoDialog.h"
#include "LogoSpinDialog.h"
#include "Pixels.h"
#include "RecordingServices.h"
#include "RenderDialog.h"
#include "RenderJob.h"
#include "SceneRegistry.h"
#include "StageFrame.h"
#include "TextBlock.h"
#include "TextDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class MainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own CVelmoraApp member and so a new main window. The scene lives in
        // globals that this does not reset, which is why most tests call stage::ResetScene or
        // ResetSceneRegistry at both ends.
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = m_app.mainFrame();
        // The window's own services give way to ones that record.
        m_services = std::make_unique<RecordingServices>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
        // Keys reach the window's shortcuts only once it is active.
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }
    // Only the recording services are dropped. Whatever a test left in the global scene stays for
    // the next test unless that test resets it.
    void TearDown() override { m_services.reset(); }

    void trigger(const char* idName)
    {
        // Commands are looked up by their resource-style names and fired as a menu click would
        // fire them, without opening any menu. An unknown name fails the ASSERT, which returns
        // from this helper without firing anything and marks the test failed.
        QAction* command = m_frame->action(idName);
        ASSERT_NE(command, nullptr) << idName;
        command->trigger();
    }

    // Runs act, which must open a modal dialog, and hands the dialog to
    // answer once it shows; answer closes it. Then the window is made
    // active again, which the test display leaves to its clients.
    void withDialog(const std::function<void()>& act, const std::function<void(QDialog&)>& answer)
    {
        // opened records whether the timer found a modal dialog. If act opens none, it stays false
        // and the EXPECT below fails.
        bool opened = false;
        // Owned here, so it cannot fire after this returns.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                answer(*dialog);
            }
        });
        // The timer must be started before act, because act does not return until the dialog
        // closes. With a zero interval the timer fires on the dialog's first pass through its
        // modal loop, finds it as the active modal widget and hands it to answer. If act opens no
        // dialog, the timer fires only after act returns and finds nothing.
        timer.start(0);
        act();
        EXPECT_TRUE(opened);
        m_frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }

    // The two usual answers: reject is Cancel and accept is OK, with no control touched.
    static void cancel(QDialog& dialog) { dialog.reject(); }
    static void keep(QDialog& dialog) { dialog.accept(); }

    // A drag over the view, through the window system.
    void drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        // Events go to the top-level QWindow at points mapped from view coordinates into frame
        // coordinates, so they reach the view through Qt's window path rather than being delivered
        // to the widget directly. The first move puts the pointer where the press lands.
        QWindow* window = m_frame->windowHandle();
        const auto at = [&](QPoint p) { return m_frame->view()->mapTo(m_frame, p); };
        QTest::mouseMove(window, at(from));
        QTest::mousePress(window, button, Qt::NoModifier, at(from));
        QTest::mouseMove(window, at(to));
        QTest::mouseRelease(window, button, Qt::NoModifier, at(to));
    }

    CVelmoraApp m_app;
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<RecordingServices> m_services;
};

QJsonObject jsonOf(const QString& path)
{
    // An unreadable or invalid file gives an empty object, which compares unequal to any expected
    // scene, so a failed read shows as a mismatch.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Builds each item as the menu shows it: hidden items are left out, a separator becomes "-", and a
// shortcut follows a tab, as in "&New\tCtrl+N".
std::vector<std::string> itemsOf(QMenu* menu)
{
    std::vector<std::string> items;
    for (QAction* item : menu->actions()) {
        if (!item->isVisible())
            continue;
        std::string text = item->isSeparator() ? "-" : item->text().toStdString();
        if (!item->shortcut().isEmpty())
            text += "\t" + item->shortcut().toString().toStdString();
        items.push_back(text);
    }
    return items;
}

// File > Exit after the stage has run a while: the frames stop with the
// window, and none is drawn once its surface has gone.
TEST_F(MainFrame, ExitAfterTheStageHasRunStopsTheFramesCleanly)
{
    CVelmoraView* view = m_frame->view();
    ASSERT_NE(view, nullptr);
    // A second and a half lets the frame timer run many frames before Exit.
    QTest::qWait(1500);
    ASSERT_TRUE(view->frameTimer().isActive());
    trigger("ID_APP_EXIT");
    EXPECT_FALSE(m_frame->isVisible());
    // The view is still reachable here, so its timer has been stopped by Exit itself and not by
    // its destruction.
    EXPECT_FALSE(view->frameTimer().isActive());
    // Timer periods pass with the window gone; a frame now would draw
    // without a surface.
    QTest::qWait(300);
}

TEST_F(MainFrame, OpensUntitledAtTheOriginWithTheStageView)
{
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Untitled - velmora");
    EXPECT_EQ(m_frame->frameGeometry().topLeft(), QPoint(0, 0));
    // frameGeometry includes the window decorations, so 720 by 720 is the outer size, placed at
    // the screen's origin.
    EXPECT_EQ(m_frame->frameGeometry().size(), QSize(720, 720));
    EXPECT_NE(m_frame->view(), nullptr);
    EXPECT_EQ(m_frame->centralWidget(), m_frame->view());
}

TEST_F(MainFrame, MenusInOrderWithTheirItems)
{
    // Cleared first so that Paste starts disabled. The end of the test sets text to show that
    // Paste follows the clipboard.
    QGuiApplication::clipboard()->clear();
    std::vector<std::string> titles;
    for (QAction* popup : m_frame->menuBar()->actions())
        titles.push_back(popup->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&logo", "&text file", "&background", "&Help"}));

    const auto menu = [&](int i) { return m_frame->menuBar()->actions()[i]->menu(); };
    EXPECT_EQ(itemsOf(menu(0)), (std::vector<std::string>{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S",
                                                         "Save &As...", "-", "&Data...", "&Render...", "-", "Recent File", "-",
                                                         "E&xit"}));
    EXPECT_EQ(itemsOf(menu(1)),
              (std::vector<std::string>{"&Undo\tCtrl+Z", "&Redo\tCtrl+Shift+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                                         "&Paste\tCtrl+V", "-", "Delete &Logo\tDel", "Delete Te&xt", "Delete &Background"}));
    EXPECT_EQ(itemsOf(menu(2)), (std::vector<std::string>{"&Status Bar", "Reset Camera\tHome", "Restart &Preview", "&Wide View",
                                                         "&Data Rows", "-", "Remote &Control...", "Program &Output"}));
    EXPECT_EQ(itemsOf(menu(3)), (std::vector<std::string>{"&createLogo", "&editLogo", "&spin control"}));
    EXPECT_EQ(itemsOf(menu(4)), (std::vector<std::string>{"&load text file", "&edit text output"}));
    EXPECT_EQ(itemsOf(menu(5)), std::vector<std::string>{"&load avi file"});
    EXPECT_EQ(itemsOf(menu(6)), (std::vector<std::string>{"&Keys and Mouse...", "-", "&About velmora..."}));

    // The first recent-file entry exists even before any scene has been opened in this run, but it
    // is disabled.
    EXPECT_FALSE(m_frame->action("ID_FILE_MRU_FILE1")->isEnabled());
    for (const char* id : {"ID_EDIT_UNDO", "ID_EDIT_REDO", "ID_EDIT_CUT", "ID_EDIT_COPY", "ID_EDIT_PASTE"})
        EXPECT_FALSE(m_frame->action(id)->isEnabled()) << id;
    for (const char* id : {"ID_FILE_RENDER", "ID_LOGO_CREATE", "ID_LOGO_EDIT", "ID_LOGO_SPIN", "ID_TEXT_LOAD", "ID_TEXT_EDIT",
                           "ID_BACKGROUND_LOAD_AVI", "ID_APP_ABOUT", "ID_APP_EXIT", "ID_VIEW_RESET_CAMERA",
                           "ID_HELP_KEYS"})
        EXPECT_TRUE(m_frame->action(id)->isEnabled()) << id;
    // Paste is offered as soon as the clipboard has something.
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    EXPECT_TRUE(m_frame->action("ID_EDIT_PASTE")->isEnabled());
    QGuiApplication::clipboard()->clear();
}

TEST_F(MainFrame, EmptySceneCommandsAnswerThroughMenusAndKeys)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* text;
        const char* caption;
    };
    // Each case clears the recorded messages, acts, and expects exactly one message box with the
    // given text and caption. The keys S and E are sent to the view, not to the frame.
    const Case cases[] = {
        {"editLogo", [&] { trigger("ID_LOGO_EDIT"); }, "No logo created yet", "Logo"},
        {"spin control", [&] { trigger("ID_LOGO_SPIN"); }, "No logo created yet", "Logo"},
        {"edit text output", [&] { trigger("ID_TEXT_EDIT"); }, "No text created yet", "Text"},
        {"key S", [&] { QTest::keyClick(m_frame->view(), Qt::Key_S); }, "No logo created yet", "Logo"},
        {"key E", [&] { QTest::keyClick(m_frame->view(), Qt::Key_E); }, "No logo created yet", "Logo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services->messages.clear();
        c.act();
        ASSERT_EQ(m_services->messages.size(), 1u);
        EXPECT_EQ(m_services->messages[0].text, c.text);
        EXPECT_EQ(m_services->messages[0].caption, c.caption);
    }
}

// createLogo edits the logo it adds, which becomes current; Cancel takes
// it back and the logo that was current is again.
TEST_F(MainFrame, CreateLogoEditsTheNewLogoAndCancelTakesItBack)
{
    // g_logoList and g_currentLogoIndex are globals that outlive each window, so the scene is
    // emptied first.
    stage::ResetScene();
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    EXPECT_EQ(g_logoList.size(), 2u);
    // Two creations give indices 0 and 1, and the second is current, so each new logo becomes
    // current.
    EXPECT_EQ(g_currentLogoIndex, 1);
    // Set back to 0 by hand, so the cancelled third creation must restore index 0 rather than
    // leave the index at 2, where the removed logo was.
    g_currentLogoIndex = 0;
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, cancel);
    EXPECT_EQ(g_logoList.size(), 2u) << "cancel removes the logo it made";
    EXPECT_EQ(g_currentLogoIndex, 0);
    // With logos, editLogo and the keys no longer refuse, and Cancel there
    // removes nothing.
    withDialog([&] { trigger("ID_LOGO_EDIT"); }, cancel);
    withDialog([&] { QTest::keyClick(m_frame->view(), Qt::Key_S); }, cancel);
    EXPECT_EQ(g_logoList.size(), 2u);
    // Neither editLogo nor the S key refused with a message box, as they do on an empty scene.
    EXPECT_TRUE(m_services->messages.empty());
    stage::ResetScene();
}

// Edit > Delete takes the current logo (the next one becomes current), the
// first text block and the background clip, each offered only while there
// is one; the scene then has changes to save.
TEST_F(MainFrame, DeleteTakesTheCurrentLogoATextBlockAndTheBackground)
{
    stage::ResetScene();
    // The test changes the globals directly, outside the window's commands, so the enabled state
    // is recomputed before each read.
    const auto offered = [&](const char* id) {
        m_frame->updateEditCommands();
        return m_frame->action(id)->isEnabled();
    };
    EXPECT_FALSE(offered("ID_EDIT_DELETE_LOGO"));
    EXPECT_FALSE(offered("ID_EDIT_DELETE_TEXT"));
    EXPECT_FALSE(offered("ID_EDIT_DELETE_BACKGROUND"));

    for (int i = 0; i < 3; ++i)
        withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    // Pointers to the second and third logos tell which one was removed, whatever their texts.
    const Logo* second = g_logoList[1].get();
    const Logo* third = g_logoList[2].get();
    g_currentLogoIndex = 0;
    ASSERT_TRUE(offered("ID_EDIT_DELETE_LOGO"));
    trigger("ID_EDIT_DELETE_LOGO");
    ASSERT_EQ(g_logoList.size(), 2u);
    EXPECT_EQ(g_logoList[0].get(), second);
    EXPECT_EQ(g_currentLogoIndex, 0) << "the next logo takes its place";
    // With three logos and current 0, the first delete leaves [second, third] with current still
    // 0. Setting current to 1, the last, the next delete leaves [second] and current drops to 0.
    g_currentLogoIndex = 1;
    trigger("ID_EDIT_DELETE_LOGO");
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0].get(), second);
    EXPECT_EQ(g_currentLogoIndex, 0) << "after the last, the one before";
    EXPECT_NE(third, g_logoList[0].get());

    // Loading the clip sets g_backgroundVideo and adds a player to g_aviPlayers; deleting it must
    // clear both.
    m_services->fileAnswers.push_back(std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi");
    trigger("ID_BACKGROUND_LOAD_AVI");
    ASSERT_TRUE(offered("ID_EDIT_DELETE_BACKGROUND"));
    trigger("ID_EDIT_DELETE_BACKGROUND");
    EXPECT_EQ(g_backgroundVideo, 0u);
    EXPECT_TRUE(g_aviPlayers.empty()) << "the clip stops decoding";
    CVelmoraView* view = m_frame->view();
    // The frame timer is stopped so that the stage holds still while it is grabbed and sampled.
    view->stopTimer();
    const Image frame = ShownImage(view->grabFramebuffer());
    // A corner, clear of the logo in the middle.
    const PixelPoint corner = ProjectStagePoint(40, 40, 0, view->camera(), frame.width, frame.height, 1);
    const std::uint8_t* pixel = frame.at(static_cast<int>(corner.x), static_cast<int>(corner.y));
    // Each channel below 30 counts as near black, the colour behind the stage when no clip plays.
    EXPECT_TRUE(pixel[0] < 30 && pixel[1] < 30 && pixel[2] < 30)
        << "no clip behind the stage: " << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]);

    // Two blocks are pushed straight onto g_textList. Delete Text must take index 0 and keep the
    // second as the new first.
    g_textList.push_back(std::make_unique<TextBlock>());
    g_textList.push_back(std::make_unique<TextBlock>());
    const TextBlock* kept = g_textList[1].get();
    ASSERT_TRUE(offered("ID_EDIT_DELETE_TEXT"));
    trigger("ID_EDIT_DELETE_TEXT");
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_EQ(g_textList[0].get(), kept);
    // A star in the title marks a scene with changes not yet saved.
    EXPECT_TRUE(m_frame->windowTitle().contains(QLatin1Char('*'))) << m_frame->windowTitle().toStdString();
    stage::ResetScene();
}

// The editing dialogs stand beside the window where the screen has room,
// so the stage they change stays in sight.
TEST_F(MainFrame, DialogsOpenBesideTheStage)
{
    stage::ResetScene();
    // A logo must exist, or editLogo and spin control would refuse with a message box instead of
    // opening a dialog.
    createLogo();
    const QRect room = m_frame->screen()->availableGeometry();
    const QRect saved = m_frame->geometry();
    m_frame->resize(480, 400);
    m_frame->move(room.topLeft());
    // The frame is accepted up to 40 pixels right of the screen's left edge, since the display may
    // place it with an offset.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->frameGeometry().left() <= room.left() + 40; }));
    for (const char* id : {"ID_LOGO_EDIT", "ID_LOGO_SPIN"}) {
        SCOPED_TRACE(id);
        QRect dialogPlace;
        withDialog([&] { trigger(id); },
                   [&](QDialog& dialog) {
                       dialogPlace = dialog.frameGeometry();
                       dialog.reject();
                   });
        // QRect::right() is left + width - 1, so this lets the dialog's left edge sit on either of
        // the window's last two columns, and no further in.
        EXPECT_GE(dialogPlace.left(), m_frame->frameGeometry().right() - 1) << "the dialog leaves the stage in view";
    }
    m_frame->setGeometry(saved);
    stage::ResetScene();
}

// Menus and keys open the logo dialogs on the current logo, which goes on
// spinning on the stage behind them; OK reaches that logo.
TEST_F(MainFrame, LogoDialogsOpenOnTheCurrentLogo)
{
    stage::ResetScene();
    std::string shown;
    // Reads the logo text the dialog shows, then cancels, so reading never changes the logo.
    const auto readText = [&](QDialog& dialog) {
        auto* logoDialog = qobject_cast<LogoDialog*>(&dialog);
        ASSERT_NE(logoDialog, nullptr);
        shown = ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT).text().toStdString();
        dialog.reject();
    };
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    // Set directly, so the two logos can be told apart by the text the dialog opens with.
    g_logoList[0]->text = "FIRST";
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    g_currentLogoIndex = 0;
    withDialog([&] { trigger("ID_LOGO_EDIT"); }, readText);
    EXPECT_EQ(shown, "FIRST");

    Logo& second = *g_logoList[1];
    second.text = "SECOND";
    second.spinSpeedY = 4;
    g_currentLogoIndex = 1;
    withDialog([&] { trigger("ID_LOGO_EDIT"); }, readText);
    EXPECT_EQ(shown, "SECOND");

    float angleSeen = 0;
    withDialog([&] { QTest::keyClick(m_frame->view(), Qt::Key_E); },
               [&](QDialog& dialog) {
                   ASSERT_NE(qobject_cast<LogoDialog*>(&dialog), nullptr);
                   // The stage keeps drawing, so the logo keeps turning.
                   const float start = second.angleY;
                   // Waits up to 500 × 20 ms, 10 s, for angleY to move while the modal dialog is
                   // open. qWait runs the event loop, so the stage's timer keeps ticking under the
                   // dialog.
                   for (int i = 0; i < 500 && second.angleY == start; ++i)
                       QTest::qWait(20);
                   angleSeen = second.angleY - start;
                   auto& edit = ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT);
                   // Ctrl+A selects the whole field, so the typed word replaces the old text.
                   QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(&edit, QStringLiteral("EDITED"));
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, LogoDialog::IDOK), Qt::LeftButton);
               });
    EXPECT_NE(angleSeen, 0);
    EXPECT_EQ(second.text, "EDITED");
    // OK reached only the current logo; the first keeps its text.
    EXPECT_EQ(g_logoList[0]->text, "FIRST");

    int speedShown = -1;
    const auto readSpeed = [&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<LogoSpinDialog*>(&dialog), nullptr);
        speedShown = ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_SPIN_Y).value();
        dialog.reject();
    };
    withDialog([&] { QTest::keyClick(m_frame->view(), Qt::Key_S); }, readSpeed);
    // The test expects 14 for a speed of 4 and 7 for -3; both fit a slider value of spinSpeedY
    // plus 10.
    EXPECT_EQ(speedShown, 14);
    second.spinSpeedY = -3;
    withDialog([&] { trigger("ID_LOGO_SPIN"); }, readSpeed);
    EXPECT_EQ(speedShown, 7);
    EXPECT_TRUE(m_services->messages.empty());
    stage::ResetScene();
}

// load text file appends a block and opens the text dialog on the first
// block; only OK puts that block on the stage.
TEST_F(MainFrame, TextLoadOpensTheDialogOnItsNewBlockAndOkMakesItActive)
{
    stage::ResetScene();
    QTemporaryDir folder;
    const std::string file = folder.filePath(QStringLiteral("credits.txt")).toStdString();
    // The temporary ofstream writes and closes the file at the end of the statement, before
    // anything reads it.
    std::ofstream(file) << "Cast\nCrew\n";
    m_services->fileAnswers.push_back(file);
    withDialog([&] { trigger("ID_TEXT_LOAD"); },
               [&](QDialog& dialog) {
                   ASSERT_NE(qobject_cast<TextDialog*>(&dialog), nullptr);
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, TextDialog::IDC_LOAD_TEXT_FILE), Qt::LeftButton);
                   dialog.reject();
               });
    ASSERT_EQ(g_textList.size(), 1u);
    // Rejecting the dialog keeps the lines loaded but leaves active at 0. OK in the later edit
    // sets it to 1.
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Cast", "Crew"})) << "the load stays";
    EXPECT_EQ(g_textList[0]->active, 0) << "but the block is not on the stage";

    withDialog([&] { trigger("ID_TEXT_EDIT"); },
               [&](QDialog& dialog) { QTest::mouseClick(&ControlOf<QPushButton>(dialog, TextDialog::IDOK), Qt::LeftButton); });
    EXPECT_EQ(g_textList[0]->active, 1);

    // Another block is appended and the dialog edits it; OK puts it on the
    // stage beside the first. Edit text goes on with the first.
    withDialog([&] { trigger("ID_TEXT_LOAD"); },
               [&](QDialog& dialog) {
                   // Controls are found by numeric id through ControlOf; the locations expected
                   // below follow from these clicks.
                   QTest::mouseClick(&ControlOf<QRadioButton>(dialog, 1031), Qt::LeftButton);
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, TextDialog::IDOK), Qt::LeftButton);
               });
    ASSERT_EQ(g_textList.size(), 2u);
    EXPECT_EQ(g_textList[0]->location, 1);
    EXPECT_EQ(g_textList[1]->location, 9);
    EXPECT_EQ(g_textList[0]->active, 1);
    EXPECT_EQ(g_textList[1]->active, 1);
    withDialog([&] { trigger("ID_TEXT_EDIT"); },
               [&](QDialog& dialog) {
                   QTest::mouseClick(&ControlOf<QRadioButton>(dialog, 1040), Qt::LeftButton);
                   dialog.reject();
               });
    // Edit text output opens on the first block, and the test expects the radio click to hold even
    // though the dialog is then rejected: the first block moves to 8 and the second stays at 9.
    EXPECT_EQ(g_textList[0]->location, 8);
    EXPECT_EQ(g_textList[1]->location, 9);
    EXPECT_TRUE(m_services->messages.empty());
    stage::ResetScene();
}

// Through the menus and the dialog, as a user would: a text file, single
// lines, a face, OK; the stage then shows the file's first line.
TEST_F(MainFrame, LoadedLineAppearsOnTheStage)
{
    stage::ResetScene();
    QTemporaryDir folder;
    const std::string file = folder.filePath(QStringLiteral("title.txt")).toStdString();
    std::ofstream(file) << "HELLO\n";
    m_services->fileAnswers.push_back(file);
    withDialog([&] { trigger("ID_TEXT_LOAD"); },
               [&](QDialog& dialog) {
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, TextDialog::IDC_LOAD_TEXT_FILE), Qt::LeftButton);
                   QTest::mouseClick(&ControlOf<QRadioButton>(dialog, TextDialog::IDC_PRINT_SINGLE_LINES), Qt::LeftButton);
                   // Picks the face by its name in the list; the block then records a font file
                   // whose path contains DejaVuSans.ttf.
                   PickFace(ControlOf<QListWidget>(dialog, TextDialog::IDC_FONT_LIST), "DejaVu Sans");
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, TextDialog::IDOK), Qt::LeftButton);
               });
    TextBlock& block = *g_textList.front();
    ASSERT_EQ(block.active, 1);
    EXPECT_EQ(block.printMethod, TextBlock::PrintSingleLines);
    EXPECT_NE(block.fontFile.find("DejaVuSans.ttf"), std::string::npos) << block.fontFile;

    // The line starts 50 pixels right of and 450 above where the stage
    // origin lands with the camera's offsets undone; white on black, clear
    // of the grey guides. A new block's first line shows faintly until its
    // first fade, so wait for it to come up.
    CVelmoraView* view = m_frame->view();
    // A default StageCamera with both rotations zeroed. The view's own camera is not used for the
    // projection.
    StageCamera fixed;
    fixed.m_rotX = 0;
    fixed.m_rotY = 0;
    int inside = 0, outside = 0;
    // Polls up to 400 grabs, 25 ms apart, 10 s in all, until at least 100 bright pixels fall
    // inside the line's box. The counts are reset on each grab, so the checks below see only the
    // last one.
    for (int attempt = 0; attempt < 400 && inside < 100; ++attempt) {
        QTest::qWait(25);
        const Image frame = ShownImage(view->grabFramebuffer());
        const PixelPoint origin = ProjectStagePoint(0, 0, 0, fixed, frame.width, frame.height, 1);
        // Screen y grows downwards, so 450 above the origin is origin.y - 450. The right edge
        // comes from the block's own measure of "HELLO".
        const double left = origin.x + 50, right = left + block.width("HELLO"), baseline = origin.y - 450;
        inside = outside = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                // Only the red channel is tested: white text passes, and anything darker, the
                // guides included, does not count.
                if (frame.at(x, y)[0] < 200)
                    continue;
                // The box allows 2 pixels of slack on either side and runs from 30 above the
                // baseline to 2 below it. Any bright pixel outside the box fails the test.
                const bool within = x >= left - 2 && x <= right + 2 && y >= baseline - 30 && y <= baseline + 2;
                (within ? inside : outside) += 1;
            }
        }
    }
    EXPECT_GE(inside, 100);
    EXPECT_EQ(outside, 0);
    stage::ResetScene();
}

// The file dialog offers every common video container; a clip that plays
// is named in the status bar, with no box to dismiss.
TEST_F(MainFrame, LoadAviOffersEveryVideoTypeAndSaysWhatPlays)
{
    ResetSceneRegistry();
    // No file answer is queued, so the request is recorded and answered as Cancel.
    trigger("ID_BACKGROUND_LOAD_AVI");
    ASSERT_EQ(m_services->fileRequests.size(), 1u);
    EXPECT_EQ(m_services->fileRequests[0].defaultExtension, "avi");
    const std::string filter = m_services->fileRequests[0].filter;
    // The trailing ';' keeps a pattern from matching only as the start of a longer one, such as
    // *.ts inside *.tsv.
    for (const char* pattern : {"*.avi;", "*.mp4;", "*.mov;", "*.mkv;", "*.mxf;", "*.ts;", "*.webm;"})
        EXPECT_NE(filter.find(pattern), std::string::npos) << pattern << " in " << filter;
    // The filter separates descriptions and patterns with '|' and ends in '||'; the all-files
    // entry comes last.
    EXPECT_NE(filter.find("|All files (*.*)|*.*||"), std::string::npos) << filter;
    EXPECT_TRUE(m_services->messages.empty()) << "cancel shows nothing";

    const std::string clip = std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi";
    m_services->fileAnswers.push_back(clip);
    trigger("ID_BACKGROUND_LOAD_AVI");
    // The message after << is evaluated only when the expectation fails, that is, when there is a
    // first message to read.
    EXPECT_TRUE(m_services->messages.empty()) << m_services->messages[0].text;
    EXPECT_EQ(m_frame->messagePane()->text().toStdString(), "Playing " + clip + " behind the stage");
    ResetSceneRegistry();
}

int threadCount()
{
    // On Linux, /proc/self/task holds one directory for each thread of the process.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A clip plays on the stage and replaces the one before it, which stops
// decoding; a file that cannot play says so and the background stays.
TEST_F(MainFrame, LoadAviPlaysTheClipOrSaysWhyNot)
{
    ResetSceneRegistry();
    const std::string clip = std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi";
    m_services->fileAnswers.push_back(clip);
    trigger("ID_BACKGROUND_LOAD_AVI");
    EXPECT_TRUE(m_services->messages.empty());
    // The first clip after ResetSceneRegistry is expected to get id 1.
    EXPECT_EQ(g_backgroundVideo, 1u);

    CVelmoraView* view = m_frame->view();
    view->stopTimer();
    const Image frame = ShownImage(view->grabFramebuffer());
    // Stage point 360, 288 lies inside the clip. With the timer stopped straight after loading,
    // the test expects the clip's pure red frame there.
    const PixelPoint centre = ProjectStagePoint(360, 288, 0, view->camera(), frame.width, frame.height, 1);
    const std::uint8_t* pixel = frame.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);

    const std::string missing = "/clips/night drive.avi";
    m_services->fileAnswers.push_back(missing);
    trigger("ID_BACKGROUND_LOAD_AVI");
    ASSERT_EQ(m_services->messages.size(), 1u);
    // The reason at the end is OpenFailure's fixed text for ENOENT.
    EXPECT_EQ(m_services->messages[0].text, "Cannot play /clips/night drive.avi: no such file.");
    EXPECT_EQ(m_services->messages[0].caption, "velmora");
    EXPECT_EQ(g_backgroundVideo, 1u) << "the clip that played stays";
    EXPECT_EQ(g_aviPlayers.size(), 1u);

    m_services->fileAnswers.push_back(std::string(VELMORA_VIDEO_FIXTURES) + "/mpeg4.avi");
    trigger("ID_BACKGROUND_LOAD_AVI");
    // Measured with one mpeg4.avi player running, so its decoder threads are counted. Five more
    // loads must not raise the count, which they would if a replaced player's threads went on.
    const int threadsWithOneClip = threadCount();
    for (int load = 0; load < 5; ++load) {
        // load % 2 alternates: loads 0, 2 and 4 take mpeg4.avi and loads 1 and 3 take three.avi,
        // so the last clip loaded is mpeg4.avi.
        m_services->fileAnswers.push_back(std::string(VELMORA_VIDEO_FIXTURES) + (load % 2 ? "/three.avi" : "/mpeg4.avi"));
        trigger("ID_BACKGROUND_LOAD_AVI");
    }
    ASSERT_EQ(g_aviPlayers.size(), 1u) << "each clip released the one it replaced";
    EXPECT_EQ(g_aviPlayers[0]->id, g_backgroundVideo);
    EXPECT_EQ(g_aviPlayers[0]->fileName, std::string(VELMORA_VIDEO_FIXTURES) + "/mpeg4.avi");
    EXPECT_LE(threadCount(), threadsWithOneClip) << "no decoder goes on out of sight";
    ResetSceneRegistry();
}

// A clip cut short while the window plays it, or damaged, is told once in
// the status bar, naming the file; the clip stays on the stage and the
// frames go on.
TEST_F(MainFrame, ClipTroubleIsToldOnceInTheStatusBar)
{
    struct Case {
        const char* clip;
        bool cut;
        const char* says;
    };
    const Case cases[] = {
        {"mjpeg.avi", true, ": the video changed while it played: it was cut short from "},
        {"counted.ts", true, ": the video changed while it played: it was cut short from "},
        {"damaged.avi", false, ": the video is damaged (h264: "},
    };
    // Each clip is copied into a temporary folder so that the test can shrink it without touching
    // the shared fixtures.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        ResetSceneRegistry();
        const QString clip = dir.filePath(QString::fromLatin1(c.clip));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(VELMORA_VIDEO_FIXTURES) + "/" + c.clip), clip));
        m_services->fileAnswers.push_back(clip.toStdString());
        trigger("ID_BACKGROUND_LOAD_AVI");
        ASSERT_EQ(g_aviPlayers.size(), 1u);
        const std::uint32_t playing = g_backgroundVideo;
        if (c.cut) {
            // 200 ms of play first, then the file is cut to half its size while the player is
            // reading it.
            QTest::qWait(200);
            ASSERT_TRUE(QFile::resize(clip, QFileInfo(clip).size() / 2));
        }
        const std::string told = clip.toStdString() + c.says;
        const auto pane = [&] { return m_frame->messagePane()->text().toStdString(); };
        // Only the start of the pane is compared, since the rest depends on where the cut falls or
        // on the decoder's own words. Up to 20 s are allowed for the player to reach the trouble.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane().compare(0, told.size(), told) == 0; }, 20000)) << pane();
        // Once: another message stays while the clip plays on.
        m_frame->statusBar()->showMessage(QStringLiteral("Elsewhere"));
        QTest::qWait(1000);
        EXPECT_EQ(pane(), "Elsewhere");
        // The frames go on: the timer runs, and the same clip and one player remain.
        EXPECT_TRUE(m_frame->view()->frameTimer().isActive());
        EXPECT_EQ(g_backgroundVideo, playing);
        EXPECT_EQ(g_aviPlayers.size(), 1u);
        EXPECT_TRUE(m_services->messages.empty()) << "no message box stops the stage";
    }
    ResetSceneRegistry();
}

// velmora SCENE: the scene's clip is on the stage from the first frame,
// as when the same scene is opened from the File menu.
// Edit > Undo takes a new logo back and Redo brings it again, each named
// for the step; the keys do the same. Undo back to the scene as it was
// saved clears the star.
TEST_F(MainFrame, UndoAndRedoTakeStepsBackAndForth)
{
    stage::ResetScene();
    // After New, the undo history is empty, so Undo starts disabled.
    trigger("ID_FILE_NEW");
    QAction* undo = m_frame->action("ID_EDIT_UNDO");
    QAction* redo = m_frame->action("ID_EDIT_REDO");
    EXPECT_FALSE(undo->isEnabled());
    withDialog([&] { trigger("ID_LOGO_CREATE"); },
               [](QDialog& dialog) {
                   auto& edit = ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT);
                   QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(&edit, QStringLiteral("Kept"));
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, LogoDialog::IDOK), Qt::LeftButton);
               });
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_TRUE(undo->isEnabled());
    // The Undo item's text names the step it would take back.
    EXPECT_EQ(undo->text().toStdString(), "&Undo New Logo");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Untitled* - velmora");

    trigger("ID_EDIT_UNDO");
    EXPECT_TRUE(g_logoList.empty());
    // Undoing the only step returns the scene to its state at New, so the star goes.
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Untitled - velmora") << "back where the scene started";
    EXPECT_EQ(redo->text().toStdString(), "&Redo New Logo");
    // Ctrl+Shift+Z is sent to the frame, where the Redo shortcut is registered.
    QTest::keyClick(m_frame, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0]->text, "Kept");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Untitled* - velmora");

    // Saved, edited, and undone back to the saved scene.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("undo.json")).toStdString();
    m_services->fileAnswers.push_back(path);
    // The untitled scene asks for a name, takes the queued path, and the title drops the star.
    trigger("ID_FILE_SAVE");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "undo.json - velmora");
    withDialog([&] { trigger("ID_LOGO_SPIN"); },
               [](QDialog& dialog) {
                   ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_PIVOT_Y).setValue(40);
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, LogoSpinDialog::IDOK), Qt::LeftButton);
               });
    EXPECT_NE(g_logoList[0]->pivotOffsetY, 0);
    EXPECT_EQ(undo->text().toStdString(), "&Undo Spin and Pivot");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "undo.json* - velmora");
    // Undoing back to the saved state clears the star. One more undo, past the save, sets it
    // again, since the scene then differs from the file.
    QTest::keyClick(m_frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(g_logoList[0]->pivotOffsetY, 0);
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "undo.json - velmora") << "the scene as saved";
    trigger("ID_EDIT_UNDO");
    EXPECT_TRUE(g_logoList.empty());
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "undo.json* - velmora");

    // Opening another scene starts its own steps.
    m_services->saveAnswers.push_back(SaveAnswer::Discard);
    m_services->fileAnswers.push_back(path);
    trigger("ID_FILE_OPEN");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_TRUE(m_services->messages.empty());
    stage::ResetScene();
}

// The Delete key takes the current logo; Undo brings it back as the scene
// gave it.
TEST_F(MainFrame, DeleteKeyTakesTheCurrentLogoAndUndoBringsItBack)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.json"));
    // The first logo has a face and a start angle and the second a spin speed. After Delete and
    // Undo, the saved file must equal this same object, so the restored logo writes back exactly
    // these fields.
    const char* const scene = R"({"logos": [{"text": "One", "face": "DejaVu Sans Bold", "angle": [0, 30, 0]},
                                           {"text": "Two", "spinSpeed": [0, 2, 0]}], "currentLogo": 0})";
    std::ofstream(path.toStdString()) << scene;
    m_services->fileAnswers.push_back(path.toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(g_logoList.size(), 2u);

    // The Delete key is sent to the frame and takes logo 0, the one currentLogo names.
    QTest::keyClick(m_frame, Qt::Key_Delete);
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0]->text, "Two");
    EXPECT_EQ(m_frame->action("ID_EDIT_UNDO")->text().toStdString(), "&Undo Delete Logo");
    const Logo* two = g_logoList[0].get();
    // Set by hand on the surviving logo, so Undo can be seen to leave it where it is rather than
    // rebuild it from the file.
    g_logoList[0]->angleY = 50;

    trigger("ID_EDIT_UNDO");
    ASSERT_EQ(g_logoList.size(), 2u);
    EXPECT_EQ(g_logoList[1].get(), two) << "the logo left alone goes on turning where it was";
    EXPECT_EQ(g_logoList[1]->angleY, 50);
    EXPECT_EQ(g_logoList[0]->text, "One");
    // The restored logo comes back at the scene's start angle, 30, and is current again.
    EXPECT_EQ(g_logoList[0]->angleY, 30);
    EXPECT_EQ(g_currentLogoIndex, 0);
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "two.json - velmora");
    trigger("ID_FILE_SAVE");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(saved.readAll()).object(), QJsonDocument::fromJson(scene).object());
    stage::ResetScene();
}

// Copy puts the current logo on the clipboard as scene JSON; Paste adds
// its twin, which becomes current, while the logo already there goes on
// turning; Undo takes the twin back.
TEST_F(MainFrame, CopyAndPasteALogoAddsItsTwinAndUndoTakesItBack)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("twin.json"));
    const char* const logo = R"({"text": "Twin", "face": "DejaVu Sans Bold", "fillColour": [0.2, 0.4, 0.6, 1],
                                 "outlineColour": [1, 0, 0, 0.5], "spinSpeed": [0, 2, 0], "angle": [0, 30, 0]})";
    std::ofstream(path.toStdString()) << R"({"logos": [)" << logo << "]}";
    m_services->fileAnswers.push_back(path.toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(g_logoList.size(), 1u);
    const Logo* first = g_logoList[0].get();

    trigger("ID_EDIT_COPY");
    EXPECT_EQ(m_frame->messagePane()->text().toStdString(), "Copied the current logo");
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    ASSERT_TRUE(copied->hasFormat(QStringLiteral("application/x-velmora-scene")));
    const QJsonObject entry = QJsonDocument::fromJson(logo).object();
    const QJsonObject onClipboard{{QStringLiteral("logos"), QJsonArray{entry}}};
    // The clipboard holds the current logo wrapped as a scene with a one-element logos array,
    // under the custom type and as plain text alike.
    EXPECT_EQ(QJsonDocument::fromJson(copied->data(QStringLiteral("application/x-velmora-scene"))).object(), onClipboard);
    EXPECT_EQ(QJsonDocument::fromJson(copied->text().toUtf8()).object(), onClipboard) << "the same as plain text";
    ASSERT_TRUE(m_frame->action("ID_EDIT_PASTE")->isEnabled());

    trigger("ID_EDIT_PASTE");
    ASSERT_EQ(g_logoList.size(), 2u);
    // Paste appends the twin and leaves the first logo's object in place, so it keeps its angle
    // and spin.
    EXPECT_EQ(g_logoList[0].get(), first) << "the logo there goes on as it was";
    EXPECT_EQ(g_currentLogoIndex, 1) << "the pasted logo is current";
    const Logo& twin = *g_logoList[1];
    EXPECT_EQ(twin.text, first->text);
    EXPECT_EQ(twin.fullFontPath(), first->fullFontPath());
    EXPECT_EQ(twin.fillColour.blue, first->fillColour.blue);
    EXPECT_EQ(twin.outlineColour.alpha, first->outlineColour.alpha);
    EXPECT_EQ(twin.spinSpeedY, 2);
    EXPECT_EQ(m_frame->messagePane()->text().toStdString(), "Pasted 1 logo");
    EXPECT_EQ(m_frame->action("ID_EDIT_UNDO")->text().toStdString(), "&Undo Paste");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "twin.json* - velmora");
    // The twin is written as the scene gave the logo: its face by name,
    // its start angle.
    trigger("ID_FILE_SAVE");
    // The saved file holds the same logo object twice, with currentLogo 1 for the pasted one.
    EXPECT_EQ(jsonOf(path), QJsonDocument::fromJson(QByteArray("{\"logos\": [") + logo + ", " + logo +
                                                    "], \"currentLogo\": 1}")
                                .object());

    trigger("ID_EDIT_UNDO");
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0].get(), first);
    EXPECT_EQ(g_currentLogoIndex, 0);
    // Undo after the save makes the scene differ from the file, so the star returns. Redo restores
    // what was saved and clears it.
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "twin.json* - velmora") << "the paste was saved";
    trigger("ID_EDIT_REDO");
    EXPECT_EQ(g_logoList.size(), 2u);
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "twin.json - velmora");
    EXPECT_TRUE(m_services->messages.empty());
    stage::ResetScene();
}

// A text block copied from a scene in one folder pastes into a scene in
// another with its file still found: the clipboard names it in full.
TEST_F(MainFrame, TextBlockPastesIntoASceneInAnotherFolder)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir from;
    QTemporaryDir to;
    std::ofstream(from.filePath(QStringLiteral("credits.txt")).toStdString()) << "First\nSecond\nThird\n";
    const QString source = from.filePath(QStringLiteral("a.json"));
    // The text file is named relative to a.json's folder.
    std::ofstream(source.toStdString()) << R"({"texts": [{"file": "credits.txt", "printMethod": "single"}]})";
    const QString target = to.filePath(QStringLiteral("b.json"));
    std::ofstream(target.toStdString()) << R"({"logos": [{"text": "B"}]})";

    m_services->fileAnswers.push_back(source.toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(g_textList.size(), 1u);
    ASSERT_TRUE(m_frame->action("ID_EDIT_COPY")->isEnabled()) << "the only text block is current";
    trigger("ID_EDIT_COPY");
    EXPECT_EQ(m_frame->messagePane()->text().toStdString(), "Copied the current text block");

    m_services->fileAnswers.push_back(target.toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(m_frame->windowTitle().toStdString(), "b.json - velmora");
    trigger("ID_EDIT_PASTE");
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(m_frame->messagePane()->text().toStdString(), "Pasted 1 text block");
    trigger("ID_FILE_SAVE");
    const QJsonObject saved = jsonOf(target);
    // Saved under b.json, the name is absolute, resolved against the first folder, because the
    // bare name would not be found beside b.json.
    EXPECT_EQ(saved.value(QStringLiteral("texts")).toArray().at(0).toObject().value(QStringLiteral("file")).toString(),
              QFileInfo(from.filePath(QStringLiteral("credits.txt"))).absoluteFilePath());
    EXPECT_TRUE(m_services->messages.empty());
    stage::ResetScene();
}

// Paste of anything but logos and text blocks changes nothing and says
// why in one status-bar line.
TEST_F(MainFrame, PasteOfSomethingElseChangesNothingAndSaysSo)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.json"));
    std::ofstream(path.toStdString()) << R"({"logos": [{"text": "Kept"}]})";
    m_services->fileAnswers.push_back(path.toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(g_logoList.size(), 1u);
    const Logo* kept = g_logoList[0].get();
    const char* const nothing = "Nothing to paste: the clipboard holds no Velmora logo or text block";
    // Each clipboard text is pasted with Ctrl+V. Either it is no scene with logos or text blocks,
    // and gets the shared message, or it fails a check whose path and reason the message names.
    const struct {
        const char* clipboard;
        const char* says;
    } cases[] = {
        {"Some words from elsewhere", nothing},
        {"[1, 2, 3]", nothing},
        {R"({"logos": []})", nothing},
        {R"({"logos": [{"text": "A"}], "camera": {"zoom": 5}})",
         "Cannot paste: camera: only logos and text blocks are pasted"},
        {R"({"texts": {"file": "a.txt"}})", "Cannot paste: texts: expected an array"},
        {R"({"texts": [{"file": "a.txt"}, 7]})", "Cannot paste: texts[1]: expected an object"},
        {R"({"logos": [{"text": "A", "scale": 99}]})", "Cannot paste: logos[0].scale: out of range (0 to 5)"},
        {R"({"logos": [{"text": "A"}, {"face": "No Such Face At All"}]})",
         "Cannot paste: logos[1].face: no installed font face is called \"No Such Face At All\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        // Paste is offered whenever the clipboard holds any text. The content is checked only when
        // the paste is made.
        ASSERT_TRUE(m_frame->action("ID_EDIT_PASTE")->isEnabled()) << "offered: the clipboard holds text";
        QTest::keyClick(m_frame, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(m_frame->messagePane()->text().toStdString(), c.says);
        ASSERT_EQ(g_logoList.size(), 1u);
        EXPECT_EQ(g_logoList[0].get(), kept);
        EXPECT_TRUE(g_textList.empty());
        // A refused paste leaves the undo history empty and the title without a star.
        EXPECT_FALSE(m_frame->action("ID_EDIT_UNDO")->isEnabled());
        EXPECT_EQ(m_frame->windowTitle().toStdString(), "kept.json - velmora");
    }
    EXPECT_TRUE(m_services->messages.empty());
    QGuiApplication::clipboard()->clear();
    // Cleared, the clipboard holds nothing and Paste is disabled.
    EXPECT_FALSE(m_frame->action("ID_EDIT_PASTE")->isEnabled()) << "nothing on the clipboard";
    stage::ResetScene();
}

// Copy and Cut take the logo or the text block worked on last (a scene
// just opened starts with its logo); Cut is one step, which Undo takes
// back whole.
TEST_F(MainFrame, CutTakesWhatWasWorkedOnLastAndUndoBringsItBack)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    EXPECT_FALSE(m_frame->action("ID_EDIT_COPY")->isEnabled());
    EXPECT_FALSE(m_frame->action("ID_EDIT_CUT")->isEnabled());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("both.json"));
    const char* const scene = R"({"logos": [{"text": "One"}, {"text": "Two"}], "currentLogo": 1,
                                  "texts": [{"lines": ["Hello"]}, {"lines": ["World"]}]})";
    std::ofstream(path.toStdString()) << scene;
    m_services->fileAnswers.push_back(path.toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(g_logoList.size(), 2u);
    ASSERT_EQ(g_textList.size(), 2u);
    // Reads the clipboard's plain text as a JSON object; text that is not an object gives an empty
    // one.
    const auto clipboard = [] { return QJsonDocument::fromJson(QGuiApplication::clipboard()->text().toUtf8()).object(); };

    QTest::keyClick(m_frame, Qt::Key_C, Qt::ControlModifier);
    // Straight after the open, the current logo, index 1 by the scene's currentLogo, is what Copy
    // takes.
    EXPECT_EQ(clipboard(), QJsonDocument::fromJson(R"({"logos": [{"text": "Two"}]})").object()) << "the current logo";

    // Opening and cancelling the text dialog makes the first text block the thing last worked on,
    // so Cut takes it and not the logo.
    withDialog([&] { trigger("ID_TEXT_EDIT"); }, cancel);
    QTest::keyClick(m_frame, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), QJsonDocument::fromJson(R"({"texts": [{"lines": ["Hello"]}]})").object())
        << "the text block edit text output edits";
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_EQ(g_textList[0]->lines, std::vector<std::string>{"World"});
    EXPECT_EQ(g_logoList.size(), 2u);
    EXPECT_EQ(m_frame->action("ID_EDIT_UNDO")->text().toStdString(), "&Undo Cut");
    const TextBlock* world = g_textList[0].get();

    trigger("ID_EDIT_UNDO");
    ASSERT_EQ(g_textList.size(), 2u);
    EXPECT_EQ(g_textList[0]->lines, std::vector<std::string>{"Hello"});
    EXPECT_EQ(g_textList[1].get(), world) << "the block left alone goes on";
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "both.json - velmora");

    // Opening the logo dialog makes the current logo the thing last worked on again.
    withDialog([&] { trigger("ID_LOGO_EDIT"); }, cancel);
    trigger("ID_EDIT_CUT");
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0]->text, "One");
    EXPECT_EQ(clipboard(), QJsonDocument::fromJson(R"({"logos": [{"text": "Two"}]})").object());
    trigger("ID_EDIT_UNDO");
    ASSERT_EQ(g_logoList.size(), 2u);
    EXPECT_EQ(g_logoList[1]->text, "Two");
    EXPECT_EQ(g_currentLogoIndex, 1);
    trigger("ID_FILE_SAVE");
    // After a cut and an undo of each kind, the file saved equals the scene as opened, so each
    // undo put the item back at its old index.
    EXPECT_EQ(jsonOf(path), QJsonDocument::fromJson(scene).object());
    EXPECT_TRUE(m_services->messages.empty());
    stage::ResetScene();
}

// A scene as people write one: a face by its name, a logo turning from
// its start angle, files beside the scene, a centred line that changes
// every few frames, a clip behind.
const char* const kAuthoredScene = R"({
  "logos": [{"text": "Title", "face": "DejaVu Sans Bold", "spinSpeed": [0, 3, 0], "angle": [0, -60, 0]}],
  "texts": [{"file": "credits.txt", "face": "DejaVu Sans", "printMethod": "single", "location": "BC",
             "sentenceTime": 10}],
  "background": "clip.avi"
})";

// Writes the files the scene names beside it in dir, with the three.avi fixture copied under the
// name clip.avi, and returns the scene's path.
QString writeAuthoredScene(const QTemporaryDir& dir)
{
    std::ofstream(dir.filePath(QStringLiteral("credits.txt")).toStdString()) << "First\nSecond\nThird\n";
    QFile::copy(QStringLiteral(VELMORA_VIDEO_FIXTURES "/three.avi"), dir.filePath(QStringLiteral("clip.avi")));
    const QString path = dir.filePath(QStringLiteral("title.json"));
    std::ofstream(path.toStdString()) << kAuthoredScene;
    return path;
}

// Left alone, the scene plays (the logo turns, the lines change, the clip
// runs) and stays unchanged: no star, and Save writes the scene as it was
// opened, not where the preview has got to.
TEST_F(MainFrame, AnUntouchedSceneStaysCleanAndSavesAsOpened)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    const QString path = writeAuthoredScene(dir);
    m_services->fileAnswers.push_back(path.toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(m_frame->windowTitle().toStdString(), "title.json - velmora");
    ASSERT_EQ(g_logoList.size(), 1u);
    ASSERT_EQ(g_textList.size(), 1u);
    const float start = g_logoList[0]->angleY;
    std::set<int> linesShown;
    // Sixty samples 50 ms apart, three seconds of play, collecting every line index seen.
    for (int i = 0; i < 60; ++i) {
        QTest::qWait(50);
        linesShown.insert(g_textList[0]->lineIndex);
    }
    EXPECT_NE(g_logoList[0]->angleY, start) << "the logo turns";
    EXPECT_GT(linesShown.size(), 1u) << "the lines move on";
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "title.json - velmora");
    EXPECT_FALSE(m_frame->document()->IsModified());

    trigger("ID_FILE_SAVE");
    EXPECT_TRUE(m_services->messages.empty());
    // The file saved equals the scene as written, though the logo has turned and the lines have
    // moved on.
    EXPECT_EQ(jsonOf(path), QJsonDocument::fromJson(kAuthoredScene).object());
    stage::ResetScene();
}

// View > Restart Preview plays the scene from its start: the logo at its
// start angle, the lines from the first; it is no change to the scene.
TEST_F(MainFrame, RestartPreviewPlaysTheSceneFromItsStart)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    m_services->fileAnswers.push_back(writeAuthoredScene(dir).toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(g_logoList.size(), 1u);
    // Waits until the logo has turned past -50 from its start at -60 and the lines have moved on,
    // so that a restart can be seen.
    ASSERT_TRUE(QTest::qWaitFor([] { return g_logoList[0]->angleY > -50 && g_textList[0]->lineIndex != 0; }, 10000));
    trigger("ID_VIEW_RESTART_PREVIEW");
    ASSERT_EQ(g_logoList.size(), 1u);
    // Back at the scene's start angle and first line, with the lines reloaded from the file.
    EXPECT_EQ(g_logoList[0]->angleY, -60);
    EXPECT_EQ(g_textList[0]->lineIndex, 0);
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_NE(g_backgroundVideo, 0u);
    EXPECT_EQ(g_aviPlayers.size(), 1u) << "the clip that played before is released";
    EXPECT_TRUE(m_services->messages.empty());
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "title.json - velmora");
    stage::ResetScene();
}

TEST_F(MainFrame, SceneGivenAtStartShowsItsClip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.json"));
    QFile scene(path);
    ASSERT_TRUE(scene.open(QIODevice::WriteOnly));
    // VELMORA_VIDEO_FIXTURES is a string literal, so adjacent-literal joining splices the clip's
    // path into the JSON.
    scene.write(R"({"background": ")" VELMORA_VIDEO_FIXTURES R"(/three.avi"})");
    scene.close();

    stage::ResetScene();
    CVelmoraApp second;
    // A second app is started on the scene's path, while the fixture's app and window remain.
    ASSERT_TRUE(second.InitInstance(path.toStdString()));
    // The recording services are made current again after the second app has started.
    SetCurrentServices(m_services.get());
    CMainFrame* opened = second.mainFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened->windowTitle() == QStringLiteral("clip.json - velmora"); }));
    EXPECT_TRUE(m_services->messages.empty());
    CVelmoraView* view = opened->view();
    view->stopTimer();
    const Image frame = ShownImage(view->grabFramebuffer());
    const PixelPoint centre = ProjectStagePoint(360, 288, 0, view->camera(), frame.width, frame.height, 1);
    const std::uint8_t* pixel = frame.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
    // The clip's frames are red, green and blue, and it may have moved on
    // by the time the frame is grabbed; the bare stage would be white.
    const int full = (pixel[0] == 255) + (pixel[1] == 255) + (pixel[2] == 255);
    const int empty = (pixel[0] == 0) + (pixel[1] == 0) + (pixel[2] == 0);
    // Exactly one channel at 255 and two at 0 means a pure red, green or blue pixel, a frame of
    // the clip.
    EXPECT_TRUE(full == 1 && empty == 2) << "a frame of the clip, not the bare stage: " << int(pixel[0]) << ", "
                                         << int(pixel[1]) << ", " << int(pixel[2]);
    stage::ResetScene();
}

// Highlighting an item in its open menu shows its prompt in the message
// pane; closing the menu brings "Ready" back.
TEST_F(MainFrame, MenuItemsPromptInTheStatusBar)
{
    struct Case {
        int menu;
        const char* id;
        const char* prompt;
    };
    const Case cases[] = {
        {2, "ID_VIEW_RESET_CAMERA", "Put the camera back where it started: no pan, zoom or rotation"},
        {3, "ID_LOGO_CREATE", "Add a logo to the stage and edit it"},
        {3, "ID_LOGO_EDIT", "Edit the current logo: text, face, colours, size and outline (key E)"},
        {3, "ID_LOGO_SPIN", "Set the current logo's spin speeds and pivot (key S)"},
        {4, "ID_TEXT_LOAD", "Load the lines of a text file and choose how they are shown"},
        {4, "ID_TEXT_EDIT", "Change how the lines are printed, placed and faded"},
        {5, "ID_BACKGROUND_LOAD_AVI", "Play a video file behind the stage, looping"},
        {6, "ID_HELP_KEYS", "Show the keys and the mouse drags that drive the stage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Opened from the menu bar, as a click on its title opens it.
        QMenuBar* bar = m_frame->menuBar();
        QAction* title = bar->actions()[c.menu];
        QMenu* menu = title->menu();
        // A click at the centre of the title, mapped into frame coordinates and sent to the
        // window, opens the menu as a user's click does.
        QTest::mouseClick(m_frame->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          bar->mapTo(m_frame, bar->actionGeometry(title).center()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // Hovering over the item highlights it, which puts its prompt in the message pane.
        QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(m_frame->action(c.id)).center());
        EXPECT_EQ(m_frame->messagePane()->text().toStdString(), c.prompt);
        // Hiding the menu must bring back "Ready".
        menu->hide();
        EXPECT_EQ(m_frame->messagePane()->text().toStdString(), "Ready");
    }
}

TEST_F(MainFrame, HelpShowsTheKeysAndTheMouseDrags)
{
    std::string title;
    std::vector<std::string> keys, drags;
    // Joins the first two cells of each row as "key: meaning". A table that is not found gives no
    // rows, so the comparison fails instead of crashing.
    const auto column = [](QTableWidget* table) {
        std::vector<std::string> cells;
        for (int row = 0; table && row < table->rowCount(); ++row)
            cells.push_back(table->item(row, 0)->text().toStdString() + ": " + table->item(row, 1)->text().toStdString());
        return cells;
    };
    withDialog([&] { trigger("ID_HELP_KEYS"); },
               [&](QDialog& help) {
                   title = help.windowTitle().toStdString();
                   keys = column(help.findChild<QTableWidget*>(QStringLiteral("keys")));
                   drags = column(help.findChild<QTableWidget*>(QStringLiteral("mouse")));
                   help.accept();
               });
    EXPECT_EQ(title, "Keys and Mouse");
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "S: spin control: the current logo's spin speeds and pivot",
                        "E: editLogo: the current logo's text, face, colours, size and outline",
                        "Home: Reset Camera: back to the starting view, with no pan, zoom or rotation",
                        "Del: Delete Logo: takes the current logo off the stage",
                        "Ctrl+Z: Undo: takes back the last change to the scene",
                        "Ctrl+Shift+Z: Redo: makes the change undone last again",
                        "Ctrl+X: Cut: the current logo or text block onto the clipboard and off the stage",
                        "Ctrl+C: Copy: the current logo or text block onto the clipboard, as scene JSON",
                        "Ctrl+V: Paste: adds the logos or text blocks on the clipboard to the stage",
                        "Ctrl+N, Ctrl+O, Ctrl+S: New, Open..., Save"}));
    EXPECT_EQ(drags, (std::vector<std::string>{
                         "left button: rotates: up and down about the x axis, left and right about the y axis, "
                         "half a degree a pixel",
                         "right button: pans, half a stage unit a pixel; dragging up moves the stage up",
                         "both buttons: zooms, by left and right movement only; dragging right brings the stage "
                         "nearer",
                         "wheel: zooms: turning it away from you brings the stage nearer, 20 stage units a notch"}));
}

// After drags with each button, Reset Camera (the Home key or the View
// menu) shows the stage as the window first showed it.
TEST_F(MainFrame, ResetCameraBringsBackTheStartingView)
{
    CVelmoraView* view = m_frame->view();
    view->stopTimer();
    const Image start = ShownImage(view->grabFramebuffer());
    const std::function<void()> resets[] = {
        [&] { QTest::keyClick(view, Qt::Key_Home); },
        [&] { trigger("ID_VIEW_RESET_CAMERA"); },
    };
    for (const auto& reset : resets) {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
            drag(button, {200, 200}, {260, 240});
        ASSERT_NE(ShownImage(view->grabFramebuffer()).rgba, start.rgba);
        reset();
        // The grab after the reset must match the first grab byte for byte.
        EXPECT_EQ(ShownImage(view->grabFramebuffer()).rgba, start.rgba);
    }
}

// The stage is a native window of its own inside the view. The X server's
// own pointer and keys, not only events Qt makes up, must still reach the
// view there: a drag turns the camera and the Home key resets it.
TEST_F(MainFrame, TheServersPointerAndKeysReachTheViewOverTheStage)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "the window tests run on an X server";
    Display* display = x11->display();
    CVelmoraView* view = m_frame->view();
    const StageCamera start = view->camera();
    const auto pointerTo = [&](QPoint p) {
        const QPoint global = view->mapToGlobal(p);
        // Screen -1 is XTest's current screen; the pointer moves in global coordinates mapped from
        // the view.
        XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
        XFlush(display);
        QTest::qWait(20);
    };
    const auto button = [&](bool press) {
        // Button 1 is the left button, which rotates.
        XTestFakeButtonEvent(display, 1, press, 0);
        XFlush(display);
        QTest::qWait(20);
    };
    pointerTo({200, 200});
    button(true);
    pointerTo({260, 240});
    button(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->camera().m_rotY != start.m_rotY; }, 5000))
        << "the drag did not reach the view";
    // The drag is 60 pixels right and 40 down. At half a degree a pixel, that is 30 degrees about
    // y and 20 about x.
    EXPECT_FLOAT_EQ(view->camera().m_rotY - start.m_rotY, 30);
    EXPECT_FLOAT_EQ(view->camera().m_rotX - start.m_rotX, 20);
    EXPECT_TRUE(view->hasFocus()) << "a click on the stage gives the view the keys";

    const KeyCode home = XKeysymToKeycode(display, XK_Home);
    // The key is pressed and released through the server, so it reaches the view only if it has
    // the keyboard focus.
    XTestFakeKeyEvent(display, home, True, 0);
    XTestFakeKeyEvent(display, home, False, 0);
    XFlush(display);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->camera().m_rotY == start.m_rotY; }, 5000))
        << "the Home key did not reach the window";
}

TEST_F(MainFrame, StatusBarPanesAndItsToggle)
{
    EXPECT_EQ(m_frame->messagePane()->text().toStdString(), "Ready");
    // The three indicator panes are found by their object names.
    for (const char* pane : {"CAP", "NUM", "SCRL"})
        EXPECT_NE(m_frame->statusBar()->findChild<QLabel*>(QString::fromLatin1(pane)), nullptr) << pane;
    QAction* toggle = m_frame->action("ID_VIEW_STATUS_BAR");
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_FALSE(m_frame->statusBar()->isVisible());
    toggle->trigger();
    EXPECT_TRUE(m_frame->statusBar()->isVisible());
}

TEST_F(MainFrame, AboutBoxShowsTheVersion)
{
    std::string title, version;
    // A zero single-shot timer finds the modal About box from inside its own loop, reads its title
    // and version label, and accepts it. With no modal dialog it returns, leaving both strings
    // empty.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!about)
            return;
        title = about->windowTitle().toStdString();
        if (auto* line = about->findChild<QLabel*>(QStringLiteral("version")))
            version = line->text().toStdString();
        about->accept();
    });
    trigger("ID_APP_ABOUT");
    EXPECT_EQ(title, "About velmora");
    EXPECT_EQ(version, "velmora Version 1.0");
}

TEST_F(MainFrame, OpenTakesTheNameAndFillsTheRecentFileList)
{
    QTemporaryDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(dir.filePath(QStringLiteral("doc%1.json").arg(i)).toStdString());
        // Each file is an empty scene, "{}", which opens without error.
        std::ofstream(paths.back()) << "{}";
    }
    for (const std::string& path : paths) {
        m_services->fileAnswers.push_back(path);
        trigger("ID_FILE_OPEN");
    }
    ASSERT_FALSE(m_services->fileRequests.empty());
    EXPECT_EQ(m_services->fileRequests[0].defaultExtension, "json");
    EXPECT_EQ(m_services->fileRequests[0].filter, "Velmora scenes (*.json *.velmora)|*.json;*.velmora|All files (*.*)|*.*||");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "doc4.json - velmora");
    // Four entries, newest first; the oldest fell off.
    for (int i = 1; i <= 4; ++i) {
        QAction* entry = m_frame->action(QStringLiteral("ID_FILE_MRU_FILE%1").arg(i).toLatin1().constData());
        ASSERT_NE(entry, nullptr) << i;
        // Entry i shows paths[5 - i]: entry 1 is doc4, opened last, and entry 4 is doc1. doc0 has
        // fallen off the end.
        EXPECT_EQ(entry->text().toStdString(), "&" + std::to_string(i) + " " + paths[5 - i]);
    }
    trigger("ID_FILE_NEW");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Untitled - velmora");

    // The list outlives the window.
    CVelmoraApp second;
    ASSERT_TRUE(second.InitInstance());
    ASSERT_NE(second.mainFrame()->action("ID_FILE_MRU_FILE1"), nullptr);
    // The second app reads the settings the first wrote to the configuration folder, so the newest
    // entry is doc4 again.
    EXPECT_EQ(second.mainFrame()->action("ID_FILE_MRU_FILE1")->text().toStdString(), "&1 " + paths[4]);
}

// A recent scene that cannot be opened says why; one that has gone
// leaves the list, one that is there but unreadable stays, to be mended.
TEST_F(MainFrame, RecentScenesThatCannotOpenSayWhy)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    struct Case {
        const char* file;
        std::function<void(const QString&)> spoil;
        std::string reason;
        bool stays;
    };
    const Case cases[] = {
        {"gone.json", [](const QString& path) { QFile::remove(path); }, "no such file or directory", false},
        {"folder.json",
         [](const QString& path) {
             QFile::remove(path);
             QDir().mkdir(path);
         },
         "is a directory", true},
        {"bad.json", [](const QString& path) { std::ofstream(path.toStdString()) << "not json"; },
         "not valid JSON at byte 1: illegal value", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // Each file starts as a valid empty scene, so that opening it puts it first on the list;
        // the spoil step then breaks it.
        std::ofstream(path.toStdString()) << "{}";
        m_services->fileAnswers.push_back(path.toStdString());
        trigger("ID_FILE_OPEN");
        ASSERT_EQ(m_frame->action("ID_FILE_MRU_FILE1")->text(), QStringLiteral("&1 ") + path);
        c.spoil(path);
        m_services->messages.clear();
        trigger("ID_FILE_MRU_FILE1");
        ASSERT_EQ(m_services->messages.size(), 1u);
        EXPECT_EQ(m_services->messages[0].text, "Cannot open " + path.toStdString() + ": " + c.reason + ".");
        EXPECT_EQ(m_services->messages[0].caption, "velmora");
        QAction* first = m_frame->action("ID_FILE_MRU_FILE1");
        // The first entry may be gone once the list is empty, so null reads as false, which a case
        // that must not stay expects.
        EXPECT_EQ(first && first->text() == QStringLiteral("&1 ") + path, c.stays);
    }
    stage::ResetScene();
}

TEST_F(MainFrame, SaveWritesTheSceneUnderTheChosenName)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("title.json")).toStdString();
    trigger("ID_FILE_SAVE");
    // No answer is queued, so the name request is cancelled and nothing is written.
    ASSERT_EQ(m_services->fileRequests.size(), 1u) << "an untitled document asks for a name";
    EXPECT_EQ(m_services->fileRequests[0].initialName, "Untitled");
    EXPECT_EQ(m_services->fileRequests[0].defaultExtension, "json");
    EXPECT_EQ(m_services->fileRequests[0].filter, "Velmora scenes (*.json *.velmora)|*.json;*.velmora|All files (*.*)|*.*||");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "cancel writes nothing";

    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_frame->windowTitle() == QStringLiteral("Untitled* - velmora"); }))
        << "a change shows in the title";

    m_services->fileAnswers.push_back(path);
    trigger("ID_FILE_SAVE_AS");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "title.json - velmora");
    std::ifstream in(path);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A new logo's default text, "LOGO", must appear in the file written.
    EXPECT_NE(saved.find("\"text\": \"LOGO\""), std::string::npos) << saved;

    // Once named, Save writes again without asking.
    withDialog([&] { trigger("ID_LOGO_EDIT"); },
               [](QDialog& dialog) {
                   auto& edit = ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT);
                   QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(&edit, QStringLiteral("AGAIN"));
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, LogoDialog::IDOK), Qt::LeftButton);
               });
    // The file is overwritten with "stale" so that the resave can be seen to write. fileRequests
    // stays at 2, the Save and the Save As, because Save did not ask again.
    std::ofstream(path) << "stale";
    trigger("ID_FILE_SAVE");
    EXPECT_EQ(m_services->fileRequests.size(), 2u);
    std::ifstream again(path);
    const std::string resaved((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_NE(resaved.find("\"text\": \"AGAIN\""), std::string::npos) << resaved;
    stage::ResetScene();
}

// A folder that is a regular file cannot be written to, even by root.
TEST_F(MainFrame, SaveThatFailsSaysWhyAndStaysUnsaved)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    const std::string notAFolder = dir.filePath(QStringLiteral("file")).toStdString();
    std::ofstream(notAFolder) << "a file";
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    // A path inside a regular file fails with ENOTDIR, which the message gives as "not a
    // directory".
    m_services->fileAnswers.push_back(notAFolder + "/title.json");
    trigger("ID_FILE_SAVE_AS");
    ASSERT_EQ(m_services->messages.size(), 1u);
    EXPECT_EQ(m_services->messages[0].text, "Cannot save " + notAFolder + "/title.json: not a directory.");
    EXPECT_EQ(m_services->messages[0].caption, "velmora");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_frame->windowTitle() == QStringLiteral("Untitled* - velmora"); }))
        << m_frame->windowTitle().toStdString();
    // A failed save never reaches the recent-file list.
    EXPECT_EQ(m_frame->action("ID_FILE_MRU_FILE1")->text().toStdString().find(notAFolder), std::string::npos);
    stage::ResetScene();
}

TEST_F(MainFrame, OpeningABadSceneChangesNothing)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    const std::string good = dir.filePath(QStringLiteral("good.json")).toStdString();
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    g_logoList[0]->text = "KEEP";
    m_services->fileAnswers.push_back(good);
    trigger("ID_FILE_SAVE_AS");
    // The player count after the good scene; a refused open must not add or drop a player.
    const std::size_t players = g_aviPlayers.size();

    struct Case {
        const char* scene;
        std::string reason;
    };
    const Case cases[] = {
        {R"({"logos": [{}, {"scale": 9}]})", "logos[1].scale: out of range (0 to 5)"},
        {R"({"logos": [{}], "background": "absent.avi"})", "background: " + dir.path().toStdString() + "/absent.avi: no such file"},
        {"not json", "not valid JSON at byte 1: illegal value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const std::string bad = dir.filePath(QStringLiteral("bad.json")).toStdString();
        std::ofstream(bad) << c.scene;
        m_services->messages.clear();
        m_services->fileAnswers.push_back(bad);
        trigger("ID_FILE_OPEN");
        ASSERT_EQ(m_services->messages.size(), 1u);
        EXPECT_EQ(m_services->messages[0].text, "Cannot open " + bad + ": " + c.reason + ".");
        ASSERT_EQ(g_logoList.size(), 1u);
        EXPECT_EQ(g_logoList[0]->text, "KEEP");
        EXPECT_EQ(g_aviPlayers.size(), players);
        // The title still names good.json: a refused open leaves the document as it was.
        EXPECT_EQ(m_frame->windowTitle().toStdString(), "good.json - velmora");
    }
    stage::ResetScene();
}

// New, Open and Exit ask before unsaved changes would be lost: Cancel
// keeps everything, Save saves first, Discard goes on without saving.
TEST_F(MainFrame, NewOpenAndExitAskToSaveChangesFirst)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    m_services->fileAnswers.push_back(std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi");
    trigger("ID_BACKGROUND_LOAD_AVI");
    m_frame->view()->m_panX = 30;
    // The member is set directly, so the signal is emitted by hand. The test expects a camera move
    // to count as a change to the scene.
    emit m_frame->view()->cameraMoved();

    trigger("ID_FILE_NEW");
    // No save answer is queued, so the question is answered Cancel and New does nothing.
    ASSERT_EQ(m_services->questions.size(), 1u);
    EXPECT_EQ(m_services->questions[0].text, "Save changes to Untitled?");
    EXPECT_EQ(m_services->questions[0].caption, "velmora");
    EXPECT_EQ(g_logoList.size(), 1u) << "Cancel keeps the stage";
    const std::string other = dir.filePath(QStringLiteral("other.json")).toStdString();
    std::ofstream(other) << "{}";
    m_services->fileAnswers.push_back(other);
    trigger("ID_FILE_OPEN");
    EXPECT_EQ(m_services->questions.size(), 2u);
    EXPECT_EQ(g_logoList.size(), 1u);

    const std::string saved = dir.filePath(QStringLiteral("saved.json")).toStdString();
    // Save is chosen. The scene is untitled, so the save also asks for a name and takes the queued
    // path.
    m_services->saveAnswers.push_back(SaveAnswer::Save);
    m_services->fileAnswers.push_back(saved);
    trigger("ID_FILE_NEW");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
    EXPECT_TRUE(g_logoList.empty()) << "New empties the stage";
    EXPECT_EQ(g_backgroundVideo, 0u);
    EXPECT_TRUE(g_aviPlayers.empty());
    // New empties the stage and puts the camera's pan back at 0.
    EXPECT_EQ(m_frame->view()->m_panX, 0);
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Untitled - velmora");

    // What was saved comes back whole.
    m_services->fileAnswers.push_back(saved);
    trigger("ID_FILE_OPEN");
    EXPECT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_aviPlayers.size(), 1u);
    EXPECT_NE(g_backgroundVideo, 0u);
    // The pan saved with the scene comes back on Open.
    EXPECT_EQ(m_frame->view()->m_panX, 30);
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "saved.json - velmora");

    m_frame->view()->m_rotY = 12;
    emit m_frame->view()->cameraMoved();
    m_services->questions.clear();
    trigger("ID_APP_EXIT");
    EXPECT_EQ(m_services->questions.size(), 1u);
    // The rotation made the scene unsaved, so Exit asks; with no answer queued it is Cancel, and
    // the window and the player stay.
    EXPECT_TRUE(m_frame->isVisible()) << "Cancel keeps the window open";
    EXPECT_EQ(g_aviPlayers.size(), 1u);

    m_services->saveAnswers.push_back(SaveAnswer::Discard);
    trigger("ID_APP_EXIT");
    EXPECT_TRUE(g_aviPlayers.empty());
    EXPECT_FALSE(m_frame->isVisible());
    stage::ResetScene();
}

// A scene made in the dialogs and saved opens in a fresh window, and
// velmora render draws it from the file, as the window showed it: a logo,
// and the lines of a text file in red.
TEST_F(MainFrame, ASavedSceneOpensAndRendersAsTheWindowShowedIt)
{
    stage::ResetScene();
    trigger("ID_FILE_NEW");
    QTemporaryDir dir;
    const std::string lines = dir.filePath(QStringLiteral("lines.txt")).toStdString();
    std::ofstream(lines) << "Saved\nTitle\n";
    m_services->fileAnswers.push_back(lines);
    withDialog([&] { trigger("ID_TEXT_LOAD"); },
               [](QDialog& dialog) {
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, TextDialog::IDC_LOAD_TEXT_FILE), Qt::LeftButton);
                   QTest::mouseClick(&ControlOf<QRadioButton>(dialog, TextDialog::IDC_PRINT_ALL_LINES), Qt::LeftButton);
                   for (int id : {TextDialog::IDC_GREEN, TextDialog::IDC_BLUE}) {
                       auto& slider = ControlOf<QSlider>(dialog, id);
                       // Green and blue at their minimum leave the text red, which the pixel count
                       // below looks for.
                       slider.setValue(slider.minimum());
                   }
                   PickFace(ControlOf<QListWidget>(dialog, TextDialog::IDC_FONT_LIST), "DejaVu Sans");
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, TextDialog::IDOK), Qt::LeftButton);
               });
    ASSERT_EQ(g_textList.size(), 1u);
    ASSERT_EQ(g_textList[0]->active, 1);
    withDialog([&] { trigger("ID_LOGO_CREATE"); },
               [](QDialog& dialog) {
                   auto& edit = ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT);
                   QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(&edit, QStringLiteral("Saved"));
                   for (int id : {LogoDialog::IDC_SCALE, LogoDialog::IDC_FILL_BLUE, LogoDialog::IDC_OUTLINE_RED}) {
                       auto& slider = ControlOf<QSlider>(dialog, id);
                       // (min + max) / 3 gives each slider a value away from both ends and from
                       // its default.
                       slider.setValue((slider.minimum() + slider.maximum()) / 3);
                   }
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, LogoDialog::IDOK), Qt::LeftButton);
               });
    withDialog([&] { trigger("ID_LOGO_SPIN"); },
               [](QDialog& dialog) {
                   ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_PIVOT_Y).setValue(40);
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, LogoSpinDialog::IDOK), Qt::LeftButton);
               });
    ASSERT_EQ(g_logoList.size(), 1u);
    ASSERT_EQ(g_logoList[0]->text, "Saved");
    const int pivotY = g_logoList[0]->pivotOffsetY;
    ASSERT_NE(pivotY, 0);
    CVelmoraView* view = m_frame->view();
    view->stopTimer();
    view->m_panX = 25;
    view->m_rotY = 8;
    // The camera is moved by hand and announced, so it is saved with the scene and must come back
    // on reopening.
    emit view->cameraMoved();
    const std::string path = dir.filePath(QStringLiteral("saved.json")).toStdString();
    m_services->fileAnswers.push_back(path);
    trigger("ID_FILE_SAVE_AS");
    ASSERT_EQ(m_frame->windowTitle().toStdString(), "saved.json - velmora");
    // Grabbed with the timer stopped; the reopened view and the command's render must both match
    // it pixel for pixel.
    const Image shown = ShownImage(view->grabFramebuffer());

    // velmora FILE: a fresh window opens the scene at start.
    stage::ResetScene();
    CVelmoraApp second;
    ASSERT_TRUE(second.InitInstance(path));
    SetCurrentServices(m_services.get());
    CMainFrame* reopened = second.mainFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reopened->windowTitle() == QStringLiteral("saved.json - velmora"); }))
        << reopened->windowTitle().toStdString();
    EXPECT_TRUE(m_services->messages.empty());
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0]->text, "Saved");
    EXPECT_EQ(g_logoList[0]->pivotOffsetY, pivotY);
    EXPECT_EQ(reopened->view()->m_panX, 25);
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Saved", "Title"}));
    EXPECT_EQ(g_textList[0]->active, 1);
    reopened->view()->stopTimer();
    // The reopened view is given the first view's size, so that the two grabs can be compared.
    reopened->view()->resize(view->size());
    const Image again = ShownImage(reopened->view()->grabFramebuffer());
    ASSERT_EQ(again.width, shown.width);
    ASSERT_EQ(again.height, shown.height);
    EXPECT_EQ(DifferingPixels(shown, again), 0);

    const QString png = dir.filePath(QStringLiteral("rendered.png"));
    QProcess render;
    // The render command is run on the saved file at the grab's size with guides, for one frame,
    // so that its PNG should match the window.
    render.start(QStringLiteral(VELMORA_BINARY),
                 {QStringLiteral("render"), QString::fromStdString(path), QStringLiteral("-o"), png,
                  QStringLiteral("--frames"), QStringLiteral("1"), QStringLiteral("--size"),
                  QStringLiteral("%1x%2").arg(shown.width).arg(shown.height), QStringLiteral("--guides")});
    ASSERT_TRUE(render.waitForFinished(120000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const Image rendered = ReadPng(png.toStdString());
    ASSERT_EQ(rendered.width, shown.width);
    ASSERT_EQ(rendered.height, shown.height);
    EXPECT_GT(shown.countBrighterThan(100), 1000) << "the logo is on the stage";
    int red = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const std::uint8_t* pixel = shown.at(x, y);
            // Plainly red: red above 200, green and blue below 30.
            red += pixel[0] > 200 && pixel[1] < 30 && pixel[2] < 30;
        }
    }
    EXPECT_GT(red, 100) << "the lines are on the stage";
    EXPECT_EQ(DifferingPixels(shown, rendered), 0);
    stage::ResetScene();
}

// What the Render dialog is given, through its controls.
struct RenderChoice {
    // The output path as typed or chosen, the frame count, the size in pixels, and whether the
    // guides are drawn.
    QString output;
    int frames;
    int width;
    int height;
    bool guides;
};

void chooseAndRender(QDialog& dialog, const RenderChoice& choice)
{
    ASSERT_NE(qobject_cast<RenderDialog*>(&dialog), nullptr);
    auto& output = ControlOf<QLineEdit>(dialog, RenderDialog::IDC_RENDER_OUTPUT);
    // Typed only when it differs, since the field may already hold that name from an earlier
    // render.
    if (output.text() != choice.output) {
        output.clear();
        QTest::keyClicks(&output, choice.output);
    }
    ControlOf<QSpinBox>(dialog, RenderDialog::IDC_RENDER_FRAMES).setValue(choice.frames);
    ControlOf<QSpinBox>(dialog, RenderDialog::IDC_RENDER_WIDTH).setValue(choice.width);
    ControlOf<QSpinBox>(dialog, RenderDialog::IDC_RENDER_HEIGHT).setValue(choice.height);
    auto& guides = ControlOf<QCheckBox>(dialog, RenderDialog::IDC_RENDER_GUIDES);
    if (guides.isChecked() != choice.guides)
        QTest::mouseClick(&guides, Qt::LeftButton, {}, QPoint(guides.height() / 2, guides.height() / 2));
    QTest::mouseClick(&ControlOf<QPushButton>(dialog, RenderDialog::IDOK), Qt::LeftButton);
}

// Every frame of a video as RGB bytes, one after another.
QByteArray decodedFrames(const QString& video)
{
    QProcess decode;
    // rgb24 is 3 bytes a pixel, so one 160 by 128 frame is 61440 bytes and the frames follow one
    // another.
    decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), video,
                                            QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                            QStringLiteral("rgb24"), QStringLiteral("-")});
    decode.waitForFinished(60000);
    return decode.readAllStandardOutput();
}

// velmora render of a saved scene: its exit status and standard error.
std::pair<int, std::string> renderSaved(const std::string& scene, const QStringList& options)
{
    QProcess render;
    render.start(QStringLiteral(VELMORA_BINARY), QStringList{QStringLiteral("render"), QString::fromStdString(scene)} + options);
    // -1 with a message of its own when the command is still running after 120 s.
    if (!render.waitForFinished(120000))
        return {-1, "velmora render did not finish"};
    return {render.exitCode(), render.readAllStandardError().toStdString()};
}

// Every file and folder below folder, hidden ones too, relative to it.
QStringList everythingIn(const QString& folder)
{
    QStringList found;
    // Hidden entries are included, so a leftover temporary file shows in the comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

class RenderFromTheWindow : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        stage::ResetScene();
        trigger("ID_FILE_NEW");
        // The test program cannot render; velmora can.
        m_frame->setRenderProgram(QStringLiteral(VELMORA_BINARY));
    }
    void TearDown() override
    {
        stage::ResetScene();
        MainFrame::TearDown();
    }

    // File > Render... with choice; while the progress dialog shows,
    // during is called with it until it returns true.
    void render(const RenderChoice& choice, const std::function<bool(QProgressDialog&)>& during = {})
    {
        // Without during, over starts true, so the EXPECT holds without any progress dialog being
        // watched.
        bool over = !during;
        QTimer watch;
        // Every 20 ms: a finished render is closed with its button and remembered; until then,
        // during is given the dialog until it returns true.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* progress = m_frame->findChild<QProgressDialog*>(QStringLiteral("IDD_RENDER_PROGRESS"));
            if (!progress || !progress->isVisible())
                return;
            // A finished render stays told until Close.
            if (progress->labelText().startsWith(QStringLiteral("Rendered "))) {
                m_finished = progress->labelText();
                auto* close = progress->findChild<QPushButton*>();
                ASSERT_NE(close, nullptr);
                m_closeText = close->text();
                QTest::mouseClick(close, Qt::LeftButton);
                return;
            }
            if (!over)
                over = during(*progress);
        });
        watch.start(20);
        // The render runs while the Render dialog's modal loop and then the progress dialog are
        // open, so the watch timer does its work inside them.
        withDialog([&] { trigger("ID_FILE_RENDER"); }, [&](QDialog& dialog) { chooseAndRender(dialog, choice); });
        EXPECT_TRUE(over) << "the progress dialog showed";
    }

    // What the progress dialog said when the last render finished, and
    // its button then.
    QString m_finished;
    QString m_closeText;
};

// Render... writes what velmora render writes of the same scene saved:
// the last frame as a PNG image, and every frame of a video, with and
// without the guides. The output is chosen with the file dialog or typed.
TEST_F(RenderFromTheWindow, WritesWhatVelmoraRenderWritesOfTheSavedScene)
{
    withDialog([&] { trigger("ID_LOGO_CREATE"); },
               [](QDialog& dialog) {
                   auto& edit = ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT);
                   QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(&edit, QStringLiteral("Render"));
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, LogoDialog::IDOK), Qt::LeftButton);
               });
    // The clip changes colour every frame, so the frames of a video differ;
    // the logo stands still, so the stage at the save is the stage at the
    // renders.
    m_services->fileAnswers.push_back(std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi");
    trigger("ID_BACKGROUND_LOAD_AVI");
    // The camera turn is announced so that it belongs to the saved scene and so reaches both
    // renders.
    m_frame->view()->m_rotY = 20;
    emit m_frame->view()->cameraMoved();
    QTemporaryDir dir;
    const std::string scene = dir.filePath(QStringLiteral("scene.json")).toStdString();
    m_services->fileAnswers.push_back(scene);
    trigger("ID_FILE_SAVE_AS");
    ASSERT_TRUE(m_services->messages.empty()) << m_services->messages[0].text;

    // Browse puts the chosen name in the dialog.
    const QString png = dir.filePath(QStringLiteral("window.png"));
    m_services->fileAnswers.push_back(png.toStdString());
    withDialog([&] { trigger("ID_FILE_RENDER"); },
               [](QDialog& dialog) {
                   QTest::mouseClick(&ControlOf<QPushButton>(dialog, RenderDialog::IDC_RENDER_BROWSE), Qt::LeftButton);
                   dialog.reject();
               });
    // Three requests by now: the clip, the scene's Save As, and Browse.
    ASSERT_EQ(m_services->fileRequests.size(), 3u);
    EXPECT_EQ(m_services->fileRequests[2].filter,
              "PNG image, the last frame (*.png)|*.png|PNG sequence, every frame (*%04d.png)|*%04d.png|"
              "MP4 video, H.264 (*.mp4)|*.mp4|MKV video, H.264 (*.mkv)|*.mkv|"
              "MOV video, ProRes 4444 with alpha (*.mov)|*.mov||");
    EXPECT_FALSE(QFile::exists(png)) << "Cancel renders nothing";

    struct Case {
        RenderChoice choice;
        QStringList options;
    };
    const Case cases[] = {
        {{png, 3, 160, 128, true}, {QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--size"), QStringLiteral("160x128"),
          QStringLiteral("--guides")}},
        {{dir.filePath(QStringLiteral("window.mp4")), 4, 160, 128, false},
         {QStringLiteral("--frames"), QStringLiteral("4"), QStringLiteral("--size"), QStringLiteral("160x128")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.output.toStdString());
        render(c.choice);
        EXPECT_TRUE(m_services->messages.empty()) << m_services->messages[0].text;
        // The command's output takes the same extension as the window's, so both are written in
        // the same format.
        const QString byCommand = dir.filePath(QStringLiteral("command.") + QFileInfo(c.choice.output).suffix());
        const auto [status, errors] = renderSaved(scene, QStringList{QStringLiteral("-o"), byCommand} + c.options);
        ASSERT_EQ(status, 0) << errors;
        if (c.choice.output.endsWith(QStringLiteral(".png"))) {
            const Image window = ReadPng(c.choice.output.toStdString());
            const Image command = ReadPng(byCommand.toStdString());
            ASSERT_EQ(window.width, 160);
            ASSERT_EQ(window.height, 128);
            EXPECT_GT(window.countBrighterThan(100), 200) << "the logo is drawn";
            EXPECT_TRUE(window.rgba == command.rgba);
        } else {
            const QByteArray window = decodedFrames(c.choice.output);
            const qsizetype frame = 160 * 128 * 3;
            // Four frames of 160 × 128 × 3 bytes.
            ASSERT_EQ(window.size(), 4 * frame);
            // The first and last frames differ, because the clip's colour changes each frame.
            EXPECT_NE(window.left(frame), window.right(frame)) << "the clip plays";
            EXPECT_TRUE(window == decodedFrames(byCommand));
        }
    }
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "scene.json - velmora") << "a render is no change to the scene";
}

// Render... draws the scene from its start, wherever the preview has got
// to: two renders of an unchanged scene are the same file, and the file
// velmora render makes of the saved scene.
TEST_F(RenderFromTheWindow, RendersTheSceneFromItsStartEveryTime)
{
    QTemporaryDir dir;
    const QString path = writeAuthoredScene(dir);
    m_services->fileAnswers.push_back(path.toStdString());
    trigger("ID_FILE_OPEN");
    ASSERT_EQ(g_logoList.size(), 1u);
    QByteArray renders[2];
    for (int i = 0; i < 2; ++i) {
        // The preview moves on between the two.
        const float angle = g_logoList[0]->angleY;
        // Waits for the preview to move on before each render, so the two renders start from
        // different preview states.
        ASSERT_TRUE(QTest::qWaitFor([&] { return g_logoList[0]->angleY != angle; }, 10000));
        const QString png = dir.filePath(QStringLiteral("window%1.png").arg(i));
        render({png, 3, 160, 128, false});
        ASSERT_TRUE(m_services->messages.empty()) << m_services->messages[0].text;
        QFile file(png);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        renders[i] = file.readAll();
    }
    EXPECT_FALSE(renders[0].isEmpty());
    // The two PNG files must be byte for byte the same.
    EXPECT_TRUE(renders[0] == renders[1]) << "the same bytes";

    const QString byCommand = dir.filePath(QStringLiteral("command.png"));
    const auto [status, errors] = renderSaved(path.toStdString(), {QStringLiteral("-o"), byCommand, QStringLiteral("--frames"),
                                                                   QStringLiteral("3"), QStringLiteral("--size"),
                                                                   QStringLiteral("160x128")});
    ASSERT_EQ(status, 0) << errors;
    EXPECT_TRUE(ReadPng(byCommand.toStdString()).rgba == ReadPng(dir.filePath(QStringLiteral("window0.png")).toStdString()).rgba);
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "title.json - velmora");
}

// Cancel stops the render and leaves nothing behind: no video, no
// temporary file, no frame of a sequence, and an earlier render's frame
// as it was. Meanwhile the progress dialog counts the frames and the time
// left, and the stage goes on turning.
TEST_F(RenderFromTheWindow, CancelLeavesNothingBehind)
{
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    g_logoList[0]->spinSpeedY = 3;
    QTemporaryDir dir;
    // A frames folder holding an earlier frame of a sequence, whose content must survive the
    // cancelled sequence render.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("frames")));
    const QString earlier = dir.filePath(QStringLiteral("frames/f0000.png"));
    std::ofstream(earlier.toStdString()) << "an earlier render";
    const QStringList before = everythingIn(dir.path());

    for (const char* name : {"long.mp4", "frames/f%04d.png"}) {
        SCOPED_TRACE(name);
        QString label;
        float turned = 0;
        // Ten million frames at 64 by 48 keeps the render running long enough to be cancelled
        // mid-way.
        render({dir.filePath(QString::fromLatin1(name)), 10'000'000, 64, 48, true}, [&](QProgressDialog& progress) {
            // Some frames are written by now.
            if (progress.value() < 3)
                return false;
            label = progress.labelText();
            const float start = g_logoList[0]->angleY;
            // Up to 500 × 20 ms for the logo to turn while the render runs.
            for (int i = 0; i < 500 && g_logoList[0]->angleY == start; ++i)
                QTest::qWait(20);
            turned = g_logoList[0]->angleY - start;
            auto* button = progress.findChild<QPushButton*>();
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            return true;
        });
        EXPECT_TRUE(label.contains(QStringLiteral(" of 10000000 frames, ")) && label.endsWith(QStringLiteral(" left")))
            << label.toStdString();
        EXPECT_NE(turned, 0);
        EXPECT_TRUE(m_services->messages.empty());
        // The folder's entries, hidden ones included, must be exactly as before the render.
        EXPECT_EQ(everythingIn(dir.path()), before);
    }
    std::ifstream in(earlier.toStdString());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "an earlier render");
}

// A render that writes its output but not as the scene asked (exit status
// 3: its background went away) is told by its warning.
TEST(RenderJob, OutputNotAsTheSceneAskedIsToldByItsWarning)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("render"));
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script reads and discards its standard input, prints "1/1" as its progress, writes
        // the warning to standard error and exits with status 3.
        file.write("#!/bin/sh\ncat >/dev/null\necho 1/1\n"
                   "echo 'velmora: warning: /clips/news.ts: the video changed during the render: it can no longer be "
                   "opened (no such file)' >&2\nexit 3\n");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    RenderJob job(program);
    RenderSettings settings;
    settings.output = dir.filePath(QStringLiteral("out.mp4"));
    settings.frames = 1;
    job.start("{}", settings);
    // Up to 600 × 100 ms, 60 s, for the job to end.
    for (int wait = 0; wait < 600 && !job.hasEnded(); ++wait)
        QTest::qWait(100);
    ASSERT_TRUE(job.hasEnded());
    // The error is the warning's text with its "velmora: warning: " prefix taken off.
    EXPECT_EQ(job.error(), "/clips/news.ts: the video changed during the render: it can no longer be opened (no such file)");
}

// A render whose window dies, however it dies, stops as Cancel stops it
// and leaves nothing behind: a stand-in window starts a render as the
// window does, then is killed.
TEST(RenderJob, RenderOfAWindowThatDiesLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString scene = dir.filePath(QStringLiteral("scene.json"));
    {
        QFile file(scene);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    const std::string output = dir.filePath(QStringLiteral("long.mp4")).toStdString();
    const std::string binary = VELMORA_BINARY;
    const std::string sceneName = scene.toStdString();
    const pid_t window = fork();
    ASSERT_GE(window, 0);
    // The forked child plays the window: it forks the render, then waits for ever until it is
    // killed.
    if (window == 0) {
        const pid_t me = getpid();
        if (fork() == 0) {
            // The grandchild has RenderJob follow the child's pid, then becomes the render command
            // through exec.
            RenderJob::FollowWindow(me);
            execl(binary.c_str(), binary.c_str(), "render", sceneName.c_str(), "-o", output.c_str(), "--frames",
                  "10000000", "--size", "64x48", "--quiet", static_cast<char*>(nullptr));
            // Reached only when exec fails.
            _exit(127);
        }
        for (;;)
            pause();
    }
    // Killed once the render is writing: beside the scene, its file.
    const auto left = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
    // Waits up to 60 s for a second file, the render's output, beside scene.json.
    for (int wait = 0; wait < 600 && left().size() < 2; ++wait)
        usleep(100000);
    const qsizetype writing = left().size();
    // SIGKILL cannot be caught, so the child dies without running any cleanup of its own.
    kill(window, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(window, &status, 0), window);
    EXPECT_EQ(writing, 2);
    // The render must notice that the child has died and remove its output, leaving only the
    // scene.
    for (int wait = 0; wait < 600 && left().size() > 1; ++wait)
        usleep(100000);
    EXPECT_EQ(left(), QStringList{QStringLiteral("scene.json")});
}

// A relative output lands beside the saved scene, the status bar says
// what was written, and a second render asks before it replaces the file:
// No keeps it as it was.
TEST_F(RenderFromTheWindow, RelativeOutputLandsBesideTheSceneAndIsReplacedOnlyWhenAllowed)
{
    withDialog([&] { trigger("ID_LOGO_CREATE"); }, keep);
    QTemporaryDir dir;
    const std::string scene = dir.filePath(QStringLiteral("scene.json")).toStdString();
    m_services->fileAnswers.push_back(scene);
    trigger("ID_FILE_SAVE_AS");
    const QString written = dir.filePath(QStringLiteral("title.png"));

    // A relative name, resolved beside the saved scene.
    render({QStringLiteral("title.png"), 2, 64, 48, false});
    ASSERT_TRUE(m_services->messages.empty()) << m_services->messages[0].text;
    ASSERT_TRUE(QFileInfo::exists(written)) << "beside the scene, not in the working folder";
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("title.png"))));
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QStringLiteral("Rendered 2 frames to ") + written);
    EXPECT_EQ(m_finished, QStringLiteral("Rendered 2 frames to ") + written) << "the progress dialog says so too";
    EXPECT_EQ(m_closeText, QStringLiteral("Close"));
    EXPECT_TRUE(m_services->questions.empty()) << "a new file is written without a question";

    // The file now exists, so the next render must ask before it replaces it.
    std::ofstream(written.toStdString()) << "kept";
    withDialog([&] { trigger("ID_FILE_RENDER"); },
               [&](QDialog& dialog) { chooseAndRender(dialog, {QStringLiteral("title.png"), 1, 64, 48, false}); });
    // No replace answer is queued, so the question is answered No and the file keeps "kept".
    ASSERT_EQ(m_services->questions.size(), 1u);
    EXPECT_EQ(m_services->questions[0].text, written.toStdString() + " already exists.\nDo you want to replace it?");
    QFile kept(written);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));

    m_services->replaceAnswers.push_back(true);
    render({QStringLiteral("title.png"), 1, 64, 48, false});
    EXPECT_EQ(ReadPng(written.toStdString()).width, 64) << "replaced once allowed";
    // One frame is told in the singular.
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QStringLiteral("Rendered 1 frame to ") + written);
}

// A render that cannot write its output says why in the words of
// velmora render, naming the file, and leaves the files as they were.
TEST_F(RenderFromTheWindow, ProblemsAreToldAsVelmoraRenderTellsThem)
{
    QTemporaryDir dir;
    // A clip FFmpeg reads whatever its name says.
    const QString clip = dir.filePath(QStringLiteral("clip.mov"));
    // The clip is saved under .mov though it is an AVI, so the output check meets a name the
    // render would accept.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_VIDEO_FIXTURES "/three.avi"), clip));
    m_services->fileAnswers.push_back(clip.toStdString());
    trigger("ID_BACKGROUND_LOAD_AVI");
    const std::string scene = dir.filePath(QStringLiteral("scene.json")).toStdString();
    m_services->fileAnswers.push_back(scene);
    trigger("ID_FILE_SAVE_AS");
    // A regular file named "file", so "file/out.png" cannot be created.
    std::ofstream(dir.filePath(QStringLiteral("file")).toStdString()) << "a file";
    const QStringList before = everythingIn(dir.path());
    const qint64 clipSize = QFileInfo(clip).size();

    struct Case {
        const char* output;
        const char* says;
    };
    const Case cases[] = {
        {"clip.mov", "is the background video; a render never writes over its own inputs"},
        {"file/out.png", "cannot write"},
        {"out.webm", "the output must end in .png, .mp4, .mkv or .mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const QString output = dir.filePath(QString::fromLatin1(c.output));
        const auto [status, errors] = renderSaved(scene, {QStringLiteral("-o"), output, QStringLiteral("--frames"),
                                                          QStringLiteral("1"), QStringLiteral("--size"),
                                                          QStringLiteral("64x48")});
        ASSERT_NE(status, 0);
        const std::string prefix = "velmora render: ";
        ASSERT_TRUE(errors.starts_with(prefix) && errors.ends_with("\n")) << errors;
        // Drops the "velmora render: " prefix and the final newline.
        std::string says = errors.substr(prefix.size(), errors.size() - prefix.size() - 1);
        const std::string help = " (see velmora render --help)";
        // The pointer to the help is dropped when present, since the window's message does not
        // include it.
        if (says.ends_with(help))
            says.resize(says.size() - help.size());
        EXPECT_NE(says.find(c.says), std::string::npos) << says;
        // The message starts with the output path in full.
        EXPECT_EQ(says.substr(0, static_cast<std::size_t>(output.size())), output.toStdString()) << "names the file";

        m_services->messages.clear();
        // Asked whether to replace the clip, the user says yes; the render
        // still refuses.
        if (QFileInfo::exists(output))
            m_services->replaceAnswers.push_back(true);
        render({output, 1, 64, 48, true});
        ASSERT_EQ(m_services->messages.size(), 1u);
        EXPECT_EQ(m_services->messages[0].text, says);
        EXPECT_EQ(m_services->messages[0].caption, "velmora");
        // The folder and the clip's size are unchanged after the refused render.
        EXPECT_EQ(everythingIn(dir.path()), before);
        EXPECT_EQ(QFileInfo(clip).size(), clipSize);
    }
}

TEST_F(MainFrame, ExitReleasesEveryPlayerAndClosesTheWindow)
{
    m_services->fileAnswers.push_back(std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi");
    trigger("ID_BACKGROUND_LOAD_AVI");
    ASSERT_EQ(g_aviPlayers.size(), 1u);
    // A clip alone makes the scene unsaved, so Exit asks; Discard lets it close and release the
    // player.
    m_services->saveAnswers.push_back(SaveAnswer::Discard);
    trigger("ID_APP_EXIT");
    EXPECT_TRUE(g_aviPlayers.empty());
    EXPECT_FALSE(m_frame->isVisible());
    ResetSceneRegistry();
}

}

namespace {

// A scene with fields and a sheet of guests beside it.
struct DataFixture {
    QTemporaryDir dir;
    // Members are built in order of declaration, so dir exists before scene and sheet take their
    // paths from it.
    std::string scene = dir.filePath(QStringLiteral("strap.json")).toStdString();
    std::string sheet = dir.filePath(QStringLiteral("guests.csv")).toStdString();

    DataFixture()
    {
        // The quoted field keeps its comma, giving two columns in every row.
        std::ofstream(sheet) << "name,role\nAda Lovelace,\"Analyst, Engines\"\nGrace Hopper,Admiral\nLinus,Editor\n";
        std::ofstream(scene) << R"({"texts": [{"lines": ["{name}", "{role} {desk}"]}]})";
    }
    // Replaces the sheet as a careful writer does: beside, then renamed over.
    void rewrite(const std::string& bytes) const
    {
        std::ofstream(sheet + ".new") << bytes;
        // rename replaces the old sheet in one step, so a reader sees either the old file or the
        // new one in full.
        std::rename((sheet + ".new").c_str(), sheet.c_str());
    }
};

// Pixels of the stage view that are plainly red.
int redPixels(CVelmoraView& view)
{
    const Image shown = ShownImage(view.grabFramebuffer());
    int red = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const std::uint8_t* pixel = shown.at(x, y);
            // Plainly red here is red above 180 with green and blue below 60.
            red += pixel[0] > 180 && pixel[1] < 60 && pixel[2] < 60;
        }
    }
    return red;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}

// File > Data... fills the scene's fields from a sheet's first row, the
// rows show beside the stage, a row chosen there is shown and is one step
// for Undo, fields with no column are named, and the scene saves the
// sheet and the row.
TEST_F(MainFrame, DataRowsFillTheFieldsAndARowChosenIsShown)
{
    stage::ResetScene();
    DataFixture data;
    // Opened without the file dialog; the scene names no sheet yet.
    m_frame->OpenDocumentFile(QString::fromStdString(data.scene));
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"{name}", "{role} {desk}"})) << "no sheet, no filling";
    DataPane* pane = m_frame->dataPane();
    EXPECT_TRUE(pane->isHidden());
    CVelmoraView* view = m_frame->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(redPixels(*view), 0) << "without a sheet, braces are white text like the rest";

    m_services->fileAnswers.push_back(data.sheet);
    trigger("ID_FILE_DATA");
    ASSERT_FALSE(m_services->fileRequests.empty());
    EXPECT_EQ(m_services->fileRequests.back().defaultExtension, "csv");
    // Row 1 fills {name} and {role}. {desk} has no column, so it stays as written and shows in
    // red.
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Ada Lovelace", "Analyst, Engines {desk}"}));
    ASSERT_TRUE(pane->isVisible()) << "the rows open beside the stage";
    QAbstractItemModel* rows = pane->table()->model();
    // The header row gives the column names, so the three data rows are counted and the two
    // columns come from the header.
    ASSERT_EQ(rows->rowCount(), 3);
    ASSERT_EQ(rows->columnCount(), 2);
    EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("name"));
    EXPECT_EQ(rows->data(rows->index(0, 1)).toString(), QStringLiteral("Analyst, Engines"));
    EXPECT_EQ(pane->table()->currentIndex().row(), 0);
    auto* problem = pane->findChild<QLabel*>(QStringLiteral("dataProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), QStringLiteral("No column for {desk}"));
    EXPECT_GT(redPixels(*view), 30) << "{desk} shows in red on the stage";
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "strap.json* - velmora");

    // A click on the third row shows it.
    QTableView* table = pane->table();
    const QRect third = table->visualRect(rows->index(2, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Linus", "Editor {desk}"}));
    // The step is named by the row's 1-based number, 3 for table index 2.
    EXPECT_EQ(m_frame->action("ID_EDIT_UNDO")->text(), QStringLiteral("&Undo Show Row 3"));

    trigger("ID_EDIT_UNDO");
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Ada Lovelace", "Analyst, Engines {desk}"}));
    // Undo moves the pane's current row back to 0 along with the stage.
    EXPECT_EQ(table->currentIndex().row(), 0) << "the pane follows the stage";
    trigger("ID_EDIT_REDO");
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Linus", "Editor {desk}"}));

    trigger("ID_FILE_SAVE");
    const QJsonObject saved = QJsonDocument::fromJson(QByteArray::fromStdString(fileText(data.scene))).object();
    EXPECT_EQ(saved.value(QStringLiteral("data")).toObject(),
              (QJsonObject{{QStringLiteral("file"), QStringLiteral("guests.csv")}, {QStringLiteral("row"), 3}}));
    EXPECT_EQ(saved.value(QStringLiteral("texts")).toArray().at(0).toObject().value(QStringLiteral("lines")),
              (QJsonArray{QStringLiteral("{name}"), QStringLiteral("{role} {desk}")}))
        << "fields are saved as written";
    stage::ResetScene();
}

// A sheet another program rewrites shows on the stage and in the rows
// once it holds still; one that cannot be read is named and changes
// nothing on the stage.
TEST_F(MainFrame, ASheetRewrittenOnDiskIsShownAgain)
{
    stage::ResetScene();
    DataFixture data;
    // Row 2 is the second data row, table index 1.
    std::ofstream(data.scene) << R"({"data": {"file": "guests.csv", "row": 2}, "texts": [{"lines": ["{name}: {role}"]}]})";
    m_frame->OpenDocumentFile(QString::fromStdString(data.scene));
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_EQ(g_textList[0]->lines, std::vector<std::string>{"Grace Hopper: Admiral"});
    DataPane* pane = m_frame->dataPane();
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->table()->currentIndex().row(), 1);

    data.rewrite("name,role\nAda Lovelace,Analyst\nGrace Hopper,Rear Admiral\nLinus,Editor\nMargaret,Director\n");
    // A rewrite is shown once the file holds still, so up to 10 s are allowed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_textList[0]->lines == std::vector<std::string>{"Grace Hopper: Rear Admiral"}; },
                                10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->table()->model()->rowCount() == 4; }, 10000));
    // The same row stays current after the reload.
    EXPECT_EQ(pane->table()->currentIndex().row(), 1);
    EXPECT_FALSE(m_frame->document()->IsModified()) << "the sheet changing is not an edit";

    // An unclosed quote makes the sheet unreadable; the problem label names the sheet, and the
    // rows and the stage stay as last read.
    data.rewrite("name,role\n\"Grace Hopper,Admiral\n");
    auto* problem = pane->findChild<QLabel*>(QStringLiteral("dataProblem"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return problem->isVisible(); }, 10000));
    EXPECT_TRUE(problem->text().startsWith(QString::fromStdString(data.sheet) + QStringLiteral(": ")))
        << problem->text().toStdString();
    EXPECT_EQ(pane->table()->model()->rowCount(), 4) << "the rows read last stay";
    EXPECT_EQ(g_textList[0]->lines, std::vector<std::string>{"Grace Hopper: Rear Admiral"});
    stage::ResetScene();
}
