/*
 * The main window: it joins the menus, status bar, data pane and stage view to the document and to
 * the global scene lists (g_logoList, g_textList, g_aviPlayers, g_backgroundVideo). Small commands
 * change those globals directly, then call recordEdit, which compares the document's AuthoredScene
 * before and after and pushes a SceneEdit only when they differ. Larger changes build a new
 * AuthoredScene and hand it to the document's Restage or OnOpenDocument between the view's
 * makeCurrent and doneCurrent, then copy the camera back with applyCamera. Without OpenGL m_view
 * is null: each path checks it, and the staging paths fail with a fixed reason.
 */
#include "CMainFrame.h"

#include "AboutDialog.h"
#include "AviPlayer.h"
#include "CVelmoraDoc.h"
#include "CVelmoraView.h"
#include "DataPane.h"
#include "ControlServer.h"
#include "Logo.h"
#include "ProgramOutput.h"
#include "LogoDialog.h"
#include "LogoSpinDialog.h"
#include "RenderDialog.h"
#include "RemoteControlDialog.h"
#include "RenderJob.h"
#include "Resource.h"
#include "SceneRegistry.h"
#include "SceneFile.h"
#include "SceneClipboard.h"
#include "SceneEdit.h"
#include "SceneWriter.h"
#include "Services.h"
#include "StageFrame.h"
#include "StageHelpDialog.h"
#include "TextBlock.h"
#include "TextDialog.h"
#include "WindowStage.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

const char* const kLogoMissing = "No logo created yet";
const char* const kTextMissing = "No text created yet";
// Each filter is description and semicolon-separated patterns, joined by bars and ended by two
// bars, as the Services file calls take them.
const char* const kDataFilter = "Data sheets (*.csv *.tsv *.json)|*.csv;*.tsv;*.txt;*.json|All files (*.*)|*.*||";
const char* const kSceneFilter = "Velmora scenes (*.json *.velmora)|*.json;*.velmora|All files (*.*)|*.*||";
// The containers people bring clips in; FFmpeg plays every one of them.
const char* const kVideoFilter = "Video files|*.avi;*.mp4;*.mov;*.mkv;*.mxf;*.webm;*.m4v;*.mpg;*.mpeg;*.m2v;*.ts;*.m2ts;"
                                 "*.mts;*.vob;*.dv;*.flv;*.wmv;*.asf;*.ogv;*.3gp;*.y4m;*.gif|All files (*.*)|*.*||";
// Shown once, from the constructor, when the view cannot be made.
const char* const kNoOpenGL = "No OpenGL context could be created, so the stage cannot be drawn. "
                              "Check the graphics drivers (Mesa) and the display.";

// Stands where the stage would be when there is no OpenGL.
QWidget* noStage()
{
    auto* label = new QLabel(QStringLiteral("The stage needs OpenGL, which this display does not offer."));
    label->setObjectName(QStringLiteral("noStage"));
    label->setAlignment(Qt::AlignCenter);
    // Focusable, so the constructor's final setFocus on the central widget has a target even
    // without a stage.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setStyleSheet(QStringLiteral("background: black; color: grey;"));
    return label;
}

QLabel* indicator(const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text));
    // Named by its own text, so each of CAP, NUM and SCRL can be found by object name.
    label->setObjectName(QString::fromLatin1(text));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

}

CMainFrame::CMainFrame(CVelmoraDoc* document)
    : m_document(document)
    , m_recentFiles(kRecentFileCount)
    , m_renderProgram(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("IDR_MAINFRAME"));
    if (CVelmoraView::OpenGLAvailable()) {
        m_view = new CVelmoraView(this);
        setCentralWidget(m_view);
        // Each camera move reported by the view goes through recordEdit under the name
        // SceneEdit::CameraMove gives, so it can be undone like any other change.
        connect(m_view, &CVelmoraView::cameraMoved, this, [this] { recordEdit(SceneEdit::CameraMove()); });
        // A clip's trouble is looked for after each of the view's frames.
        connect(&m_view->frameTimer(), &QTimer::timeout, this, &CMainFrame::ReportClipTrouble);
    } else {
        setCentralWidget(noStage());
        // Told once the window is up, so the message has a window to sit on.
        QTimer::singleShot(0, this, [] { CurrentServices().messageBox(kNoOpenGL, kAppTitle); });
    }
    // Before the menus, whose first update fills it.
    m_dataPane = new DataPane(this);
    addDockWidget(Qt::RightDockWidgetArea, m_dataPane);
    m_dataPane->hide();
    connect(m_dataPane, &DataPane::rowChosen, this, &CMainFrame::ShowDataRow);
    connect(m_dataPane, &DataPane::sheetChanged, this, &CMainFrame::updateDataPane);
    createMenus();
    createStatusBar();
    // The list must be read before updateRecentFiles, which builds the menu entries from it.
    m_recentFiles.ReadList();
    updateRecentFiles();
    UpdateTitle();
    centralWidget()->setFocus();
}

CMainFrame::~CMainFrame()
{
    // The server goes first, while the WindowStage it was given a pointer to still exists:
    // m_controlStage is only destroyed after this body ends.
    m_control.reset();
    if (m_view)
        m_view->ReleaseVideoPlayers();
}

QAction* CMainFrame::addCommand(QMenu* menu, const QString& text, const char* idName, const QKeySequence& keys)
{
    // The object name is the command's id; action() finds commands by it later. An empty key
    // sequence leaves the command without a shortcut.
    QAction* command = menu->addAction(text);
    command->setObjectName(QString::fromLatin1(idName));
    if (!keys.isEmpty())
        command->setShortcut(keys);
    return command;
}

QAction* CMainFrame::action(const char* idName) const
{
    // Returns null when no child has the name, so every id passed here must be one that
    // createMenus gave out.
    return findChild<QAction*>(QString::fromLatin1(idName));
}

void CMainFrame::createMenus()
{
    QMenuBar* bar = menuBar();

    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    QAction* command = addCommand(m_fileMenu, QStringLiteral("&New"), "ID_FILE_NEW", QKeySequence(Qt::CTRL | Qt::Key_N));
    command->setStatusTip(QStringLiteral("Create a new document"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnFileNew);
    command = addCommand(m_fileMenu, QStringLiteral("&Open..."), "ID_FILE_OPEN", QKeySequence(Qt::CTRL | Qt::Key_O));
    command->setStatusTip(QStringLiteral("Open an existing document"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnFileOpen);
    command = addCommand(m_fileMenu, QStringLiteral("&Save"), "ID_FILE_SAVE", QKeySequence(Qt::CTRL | Qt::Key_S));
    command->setStatusTip(QStringLiteral("Save the active document"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnFileSave);
    command = addCommand(m_fileMenu, QStringLiteral("Save &As..."), "ID_FILE_SAVE_AS");
    command->setStatusTip(QStringLiteral("Save the active document with a new name"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnFileSaveAs);
    m_fileMenu->addSeparator();
    command = addCommand(m_fileMenu, QStringLiteral("&Data..."), "ID_FILE_DATA");
    command->setStatusTip(QStringLiteral("Fill the scene's {fields} from the rows of a data sheet (CSV, TSV or JSON)"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnFileData);
    command = addCommand(m_fileMenu, QStringLiteral("&Render..."), "ID_FILE_RENDER");
    command->setStatusTip(QStringLiteral("Render the scene to a PNG image, a PNG sequence or a video file"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnFileRender);
    m_fileMenu->addSeparator();
    // The grey placeholder stands for entry 1. m_recentEnd is the separator that updateRecentFiles
    // inserts the real entries before.
    m_recentPlaceholder = addCommand(m_fileMenu, QStringLiteral("Recent File"), "ID_FILE_MRU_FILE1");
    m_recentPlaceholder->setEnabled(false);
    m_recentEnd = m_fileMenu->addSeparator();
    command = addCommand(m_fileMenu, QStringLiteral("E&xit"), "ID_APP_EXIT");
    command->setStatusTip(QStringLiteral("Quit the application"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnAppExit);

    // Undo and Redo name the step they take: "Undo New Logo".
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    command = m_undo.createUndoAction(this, QStringLiteral("&Undo"));
    // Named by hand because the undo stack made this action, not addCommand.
    command->setObjectName(QStringLiteral("ID_EDIT_UNDO"));
    command->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    command->setStatusTip(QStringLiteral("Undo the last change to the scene"));
    edit->addAction(command);
    command = m_undo.createRedoAction(this, QStringLiteral("&Redo"));
    command->setObjectName(QStringLiteral("ID_EDIT_REDO"));
    command->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    command->setStatusTip(QStringLiteral("Make the change undone last again"));
    edit->addAction(command);
    edit->addSeparator();
    // Table of edit commands; an entry with a null text stands for a separator.
    const struct {
        const char* text;
        const char* id;
        QKeySequence keys;
        const char* tip;
        void (CMainFrame::*handler)();
    } editCommands[] = {
        {"Cu&t", "ID_EDIT_CUT", QKeySequence(Qt::CTRL | Qt::Key_X),
         "Take the current logo or text block off the stage and put it on the Clipboard", &CMainFrame::OnEditCut},
        {"&Copy", "ID_EDIT_COPY", QKeySequence(Qt::CTRL | Qt::Key_C),
         "Put the current logo or text block on the Clipboard", &CMainFrame::OnEditCopy},
        {"&Paste", "ID_EDIT_PASTE", QKeySequence(Qt::CTRL | Qt::Key_V),
         "Add the logos or text blocks on the Clipboard to the stage", &CMainFrame::OnEditPaste},
        {nullptr, nullptr, {}, nullptr, nullptr},
        // A stray press of the key is taken back by Undo.
        {"Delete &Logo", "ID_EDIT_DELETE_LOGO", QKeySequence(Qt::Key_Delete), "Take the current logo off the stage",
         &CMainFrame::OnEditDeleteLogo},
        {"Delete Te&xt", "ID_EDIT_DELETE_TEXT", {}, "Take the text block that edit text output edits off the stage",
         &CMainFrame::OnEditDeleteText},
        {"Delete &Background", "ID_EDIT_DELETE_BACKGROUND", {}, "Stop the clip behind the stage and take it away",
         &CMainFrame::OnEditDeleteBackground},
    };
    for (const auto& entry : editCommands) {
        if (!entry.text) {
            edit->addSeparator();
            continue;
        }
        command = addCommand(edit, QString::fromLatin1(entry.text), entry.id, entry.keys);
        command->setStatusTip(QString::fromLatin1(entry.tip));
        connect(command, &QAction::triggered, this, entry.handler);
    }
    // Each is offered only while there is something for it to take.
    connect(edit, &QMenu::aboutToShow, this, &CMainFrame::updateEditCommands);
    // Asking the clipboard may wait on the program that owns it, so it is
    // asked only when its contents change and as the menu opens.
    connect(edit, &QMenu::aboutToShow, this, &CMainFrame::updatePasteCommand);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::updatePasteCommand);
    // Run once here so Cut, Copy, the Delete commands and Paste start in the right state before
    // the menu is first opened.
    updateEditCommands();
    updatePasteCommand();

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    command = addCommand(view, QStringLiteral("&Status Bar"), "ID_VIEW_STATUS_BAR");
    command->setStatusTip(QStringLiteral("Show or hide the status bar"));
    command->setCheckable(true);
    command->setChecked(true);
    connect(command, &QAction::toggled, this, [this](bool shown) { statusBar()->setVisible(shown); });
    command = addCommand(view, QStringLiteral("Reset Camera"), "ID_VIEW_RESET_CAMERA", QKeySequence(Qt::Key_Home));
    command->setStatusTip(QStringLiteral("Put the camera back where it started: no pan, zoom or rotation"));
    // The camera, preview, wide view and program output commands need the view, so they stay
    // disabled without OpenGL.
    command->setEnabled(m_view != nullptr);
    connect(command, &QAction::triggered, this, &CMainFrame::OnViewResetCamera);
    command = addCommand(view, QStringLiteral("Restart &Preview"), "ID_VIEW_RESTART_PREVIEW");
    command->setStatusTip(QStringLiteral("Play the scene from its start: logos at their start poses, lines and clip from the first"));
    command->setEnabled(m_view != nullptr);
    connect(command, &QAction::triggered, this, &CMainFrame::OnViewRestartPreview);
    command = addCommand(view, QStringLiteral("&Wide View"), "ID_VIEW_WIDE");
    command->setStatusTip(QStringLiteral("See the stage from further off, with room round it; off, the view shows what a render gives"));
    command->setCheckable(true);
    command->setEnabled(m_view != nullptr);
    connect(command, &QAction::toggled, this, [this](bool wide) {
        if (m_view)
            m_view->setWideView(wide);
    });
    // The dock's own toggle action: its check follows the pane's visibility, and updateDataPane
    // enables it only while the scene names a sheet.
    command = m_dataPane->toggleViewAction();
    command->setText(QStringLiteral("&Data Rows"));
    command->setObjectName(QStringLiteral("ID_VIEW_DATA_ROWS"));
    command->setStatusTip(QStringLiteral("Show or hide the rows of the scene's data sheet"));
    view->addAction(command);
    view->addSeparator();
    command = addCommand(view, QStringLiteral("Remote &Control..."), "ID_VIEW_REMOTE_CONTROL");
    command->setStatusTip(QStringLiteral("Drive the stage from a browser or another program, and see where to reach it"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnViewRemoteControl);
    command = addCommand(view, QStringLiteral("Program &Output"), "ID_VIEW_PROGRAM_OUTPUT");
    command->setStatusTip(QStringLiteral("Show the stage alone, full screen, as a render frames it (Escape there closes it)"));
    command->setCheckable(true);
    command->setEnabled(m_view != nullptr);
    // Connected to toggled rather than triggered, so any setChecked that changes the state also
    // runs OnViewProgramOutput, unless signals are blocked.
    connect(command, &QAction::toggled, this, &CMainFrame::OnViewProgramOutput);

    QMenu* logo = bar->addMenu(QStringLiteral("&logo"));
    command = addCommand(logo, QStringLiteral("&createLogo"), "ID_LOGO_CREATE");
    command->setStatusTip(QStringLiteral("Add a logo to the stage and edit it"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnLogoCreate);
    command = addCommand(logo, QStringLiteral("&editLogo"), "ID_LOGO_EDIT");
    command->setStatusTip(QStringLiteral("Edit the current logo: text, face, colours, size and outline (key E)"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnLogoEdit);
    command = addCommand(logo, QStringLiteral("&spin control"), "ID_LOGO_SPIN");
    command->setStatusTip(QStringLiteral("Set the current logo's spin speeds and pivot (key S)"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnLogoSpin);

    QMenu* text = bar->addMenu(QStringLiteral("&text file"));
    command = addCommand(text, QStringLiteral("&load text file"), "ID_TEXT_LOAD");
    command->setStatusTip(QStringLiteral("Load the lines of a text file and choose how they are shown"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnTextLoad);
    command = addCommand(text, QStringLiteral("&edit text output"), "ID_TEXT_EDIT");
    command->setStatusTip(QStringLiteral("Change how the lines are printed, placed and faded"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnTextEdit);

    QMenu* background = bar->addMenu(QStringLiteral("&background"));
    command = addCommand(background, QStringLiteral("&load avi file"), "ID_BACKGROUND_LOAD_AVI");
    command->setStatusTip(QStringLiteral("Play a video file behind the stage, looping"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnBackgroundLoadAvi);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    command = addCommand(help, QStringLiteral("&Keys and Mouse..."), "ID_HELP_KEYS");
    command->setStatusTip(QStringLiteral("Show the keys and the mouse drags that drive the stage"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnHelpKeys);
    help->addSeparator();
    command = addCommand(help, QStringLiteral("&About velmora..."), "ID_APP_ABOUT");
    command->setStatusTip(QStringLiteral("Display program information, version number and copyright"));
    connect(command, &QAction::triggered, this, &CMainFrame::OnAppAbout);

    // The plain keys S and E belong to the window, not to a menu item.
    auto* keySpin = new QShortcut(QKeySequence(Qt::Key_S), this);
    keySpin->setObjectName(QStringLiteral("ID_KEY_SPIN"));
    connect(keySpin, &QShortcut::activated, this, &CMainFrame::OnKeySpin);
    auto* keyEdit = new QShortcut(QKeySequence(Qt::Key_E), this);
    keyEdit->setObjectName(QStringLiteral("ID_KEY_EDIT"));
    connect(keyEdit, &QShortcut::activated, this, &CMainFrame::OnKeyEdit);
}

void CMainFrame::createStatusBar()
{
    m_messagePane = new QLabel(QStringLiteral("Ready"));
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    statusBar()->addWidget(m_messagePane, 1);
    // Permanent widgets sit at the right and are not covered by temporary messages.
    for (const char* name : {"CAP", "NUM", "SCRL"})
        statusBar()->addPermanentWidget(indicator(name));
    // Menu prompts show in the message pane while an item is highlighted;
    // "Ready" comes back when the menu closes.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        m_messagePane->setText(message.isEmpty() ? QStringLiteral("Ready") : message);
    });
}

void CMainFrame::UpdateTitle()
{
    // For a title "show", a changed document gives "show* - " followed by the application title.
    const QString changed = m_document->IsModified() ? QStringLiteral("*") : QString();
    const QString title =
        QString::fromStdString(m_document->GetTitle()) + changed + QStringLiteral(" - ") + QString::fromLatin1(kAppTitle);
    // Set only on a change, since this runs after every edit.
    if (title != windowTitle())
        setWindowTitle(title);
}

void CMainFrame::ReportClipTrouble()
{
    // Each player with trouble writes a warning to standard error and the status bar. With
    // several, the status bar keeps the last one's text.
    for (const auto& player : g_aviPlayers) {
        const std::string trouble = player->TakeTrouble();
        if (trouble.empty())
            continue;
        const std::string text = player->fileName + ": " + trouble;
        std::fprintf(stderr, "velmora: warning: %s\n", text.c_str());
        statusBar()->showMessage(QString::fromStdString(text));
    }
}

void CMainFrame::updateRecentFiles()
{
    // Entries are removed from the menu at once but deleted later. Clearing their names keeps
    // action() lookups by ID_FILE_MRU_FILEn from finding a dying entry.
    for (QAction* entry : m_recentActions) {
        m_fileMenu->removeAction(entry);
        // The entry may be the sender of the command running now.
        entry->setObjectName(QString());
        entry->deleteLater();
    }
    m_recentActions.clear();
    const QStringList& entries = m_recentFiles.entries();
    // The grey "Recent File" item stands for the first entry until there is one.
    m_recentPlaceholder->setVisible(entries.isEmpty());
    m_recentPlaceholder->setObjectName(entries.isEmpty() ? QStringLiteral("ID_FILE_MRU_FILE1") : QString());
    for (int i = 0; i < entries.size(); ++i) {
        // The number is the mnemonic: the third entry reads "&3 " then its path and is named
        // ID_FILE_MRU_FILE3. The lambda keeps only the index, and OnFileMru checks it against the
        // list as it is when clicked.
        auto* entry = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(entries[i]), m_fileMenu);
        entry->setObjectName(QStringLiteral("ID_FILE_MRU_FILE%1").arg(i + 1));
        entry->setStatusTip(QStringLiteral("Open this document"));
        connect(entry, &QAction::triggered, this, [this, i] { OnFileMru(i); });
        // Each entry goes in just before the end separator, so list order is kept top to bottom.
        m_fileMenu->insertAction(m_recentEnd, entry);
        m_recentActions.append(entry);
    }
}

// The new logo is the one the dialog edits; Cancel takes it back.
void CMainFrame::OnLogoCreate()
{
    // The previous index is kept for Cancel. createLogo appends, so the new logo is back() and
    // becomes current.
    const std::int32_t previous = g_currentLogoIndex;
    createLogo();
    const Logo* created = g_logoList.back().get();
    g_currentLogoIndex = static_cast<std::int32_t>(g_logoList.size()) - 1;
    LogoDialog dialog;
    placeBesideStage(dialog);
    if (dialog.exec() == QDialog::Accepted) {
        m_subject = Subject::Logo;
        // m_subject is set before recordEdit, because recordEdit refreshes Cut and Copy through
        // copySubject.
        recordEdit(QStringLiteral("New Logo"));
        return;
    }
    // On Cancel the logo is found by pointer, wherever it now sits, and removed; no undo step is
    // recorded.
    std::erase_if(g_logoList, [created](const auto& logo) { return logo.get() == created; });
    g_currentLogoIndex = previous;
}

void CMainFrame::OnLogoEdit()
{
    if (g_logoList.empty()) {
        CurrentServices().messageBox(kLogoMissing, "Logo");
        return;
    }
    // The stage goes on animating beside it; the dialog's logo selector
    // may change the current logo even when it is cancelled.
    LogoDialog dialog;
    placeBesideStage(dialog);
    dialog.exec();
    m_subject = Subject::Logo;
    // Recorded whether the dialog was accepted or not. If nothing changed, recordEdit pushes no
    // step.
    recordEdit(QStringLiteral("Edit Logo"));
}

void CMainFrame::OnLogoSpin()
{
    if (g_logoList.empty()) {
        CurrentServices().messageBox(kLogoMissing, "Logo");
        return;
    }
    LogoSpinDialog dialog;
    placeBesideStage(dialog);
    dialog.exec();
    m_subject = Subject::Logo;
    // Reset straightens the logo at once, whatever the dialog ends with:
    // upright is its start pose from now on.
    const auto current = static_cast<std::size_t>(g_currentLogoIndex);
    // The hint runs inside recordEdit before the scene follows the camera and is compared, so the
    // cleared start angles are part of this one undo step.
    recordEdit(QStringLiteral("Spin and Pivot"), [&](AuthoredScene& scene) {
        if (dialog.wasReset())
            scene.startAnglesCleared(current);
    });
}

// Moves the dialog just right of the window's frame, or just left when the right side lacks room.
// For example, with a 1920-wide screen and a 400-wide dialog, a window whose right edge is 1279
// gives x 1280, since 1680 fits; a right edge of 1799 would need 2200, so x becomes the window's
// left minus 400.
void CMainFrame::placeBesideStage(QDialog& dialog) const
{
    // Sized first, so size() below is the size the dialog opens at.
    dialog.adjustSize();
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect room = shownOn->availableGeometry();
    const QRect window = frameGeometry();
    const QSize size = dialog.size();
    QPoint at(window.right() + 1, window.top());
    if (at.x() + size.width() > room.right() + 1)
        at.setX(window.left() - size.width());
    // No room on either side: the window system's place is as good as any.
    if (at.x() < room.left())
        return;
    // The top is kept on screen. When the dialog is taller than the room, max makes the bound
    // room.top(), so the dialog starts at the top.
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    dialog.move(at);
}

void CMainFrame::OnKeySpin()
{
    OnLogoSpin();
}

void CMainFrame::OnKeyEdit()
{
    OnLogoEdit();
}

// A new block joins those already on the stage, and the dialog opens on it.
void CMainFrame::OnTextLoad()
{
    // Cancel leaves the new block in g_textList; only OK sets its active flag, in editText.
    g_textList.push_back(std::make_unique<TextBlock>());
    editText(*g_textList.back(), QStringLiteral("New Text"));
}

void CMainFrame::OnTextEdit()
{
    if (g_textList.empty()) {
        CurrentServices().messageBox(kTextMissing, "Text");
        return;
    }
    // Always the first block, matching copyCurrent's index 0 and deleteText.
    editText(*g_textList.front(), QStringLiteral("Edit Text"));
}

void CMainFrame::editText(TextBlock& block, const QString& name)
{
    // The stage goes on animating beside it; OK puts the block on it.
    TextDialog dialog(&block);
    placeBesideStage(dialog);
    // Kept only while exec runs, so sceneReplaced can retarget a dialog whose block a remote
    // change took away. The index is the block's position, or the list size if it is not found.
    m_textDialog = &dialog;
    m_textDialogIndex = static_cast<std::size_t>(
        std::find_if(g_textList.begin(), g_textList.end(), [&](const auto& entry) { return entry.get() == &block; })
        - g_textList.begin());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_textDialog = nullptr;
    // The block may be null after a retarget found no block at the old index.
    if (accepted && dialog.block())
        dialog.block()->active = 1;
    m_subject = Subject::Text;
    recordEdit(name);
}

void CMainFrame::updateEditCommands()
{
    const bool current = copySubject() != Subject::None;
    action("ID_EDIT_CUT")->setEnabled(current);
    action("ID_EDIT_COPY")->setEnabled(current);
    action("ID_EDIT_DELETE_LOGO")->setEnabled(!g_logoList.empty());
    action("ID_EDIT_DELETE_TEXT")->setEnabled(!g_textList.empty());
    action("ID_EDIT_DELETE_BACKGROUND")->setEnabled(g_backgroundVideo != 0);
    // Every edit goes through here, so the data pane follows each change too.
    updateDataPane();
}

void CMainFrame::updateDataPane()
{
    const std::string sheet = m_document->scene().dataSheet();
    // The pane opens by itself only when a new sheet appears while it is hidden. Hiding it for
    // "a.csv" keeps it hidden on later updates with "a.csv"; choosing "b.csv" opens it again. A
    // scene with no sheet hides it.
    const bool opening = !sheet.empty() && m_dataPane->isHidden() && m_shownSheet != sheet;
    m_shownSheet = sheet;
    m_dataPane->showData(sheet, m_document->scene().dataRow(), QString::fromStdString(SceneFile::UnfilledFields()));
    m_dataPane->toggleViewAction()->setEnabled(!sheet.empty());
    if (opening)
        m_dataPane->show();
    else if (sheet.empty())
        m_dataPane->hide();
}

void CMainFrame::updatePasteCommand()
{
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    // Offered for the scene clipboard format or any text. mimeData may be null.
    action("ID_EDIT_PASTE")->setEnabled(clipboard && (clipboard->hasFormat(SceneClipboard::kMimeType) || clipboard->hasText()));
}

CMainFrame::Subject CMainFrame::copySubject() const
{
    // With both kinds on the stage, the kind touched last decides. With one kind, that kind is
    // used; with neither, None.
    if (!g_logoList.empty() && !g_textList.empty())
        return m_subject;
    if (!g_logoList.empty())
        return Subject::Logo;
    return g_textList.empty() ? Subject::None : Subject::Text;
}

bool CMainFrame::copyCurrent()
{
    const Subject subject = copySubject();
    if (subject == Subject::None)
        return false;
    const QString list = subject == Subject::Logo ? QStringLiteral("logos") : QStringLiteral("texts");
    // The current logo, or the block edit text output edits.
    const std::size_t index =
        subject == Subject::Logo
            ? static_cast<std::size_t>(std::clamp<std::int32_t>(g_currentLogoIndex, 0,
                                                                static_cast<std::int32_t>(g_logoList.size()) - 1))
            : 0;
    const QJsonObject entry = m_document->scene().entry(list, index);
    // An empty entry means the authored scene has nothing at that place; the clipboard is left
    // untouched.
    if (entry.isEmpty())
        return false;
    // setMimeData takes ownership, hence release().
    QGuiApplication::clipboard()->setMimeData(SceneClipboard::Data({{list, QJsonArray{entry}}}).release());
    return true;
}

void CMainFrame::OnEditCopy()
{
    // Read before copying, for the message.
    const Subject subject = copySubject();
    if (copyCurrent())
        statusBar()->showMessage(subject == Subject::Logo ? QStringLiteral("Copied the current logo")
                                                          : QStringLiteral("Copied the current text block"));
}

void CMainFrame::OnEditCut()
{
    const Subject subject = copySubject();
    // Nothing is deleted unless the copy succeeded.
    if (!copyCurrent())
        return;
    if (subject == Subject::Logo)
        deleteLogo(QStringLiteral("Cut"));
    else
        deleteText(QStringLiteral("Cut"));
}

void CMainFrame::OnEditPaste()
{
    QJsonObject entries;
    std::string problem;
    if (!SceneClipboard::Read(QGuiApplication::clipboard()->mimeData(), entries, problem)) {
        statusBar()->showMessage(QString::fromStdString(problem));
        return;
    }
    // Relative paths typed by hand are taken from the scene's folder, as
    // the scene's own are, or the current one without a file.
    const std::string path = m_document->GetPathName();
    const std::string base = path.empty() ? QDir::currentPath().toStdString() : AuthoredScene::FolderOf(path);
    // before is kept for the undo step; the paste is staged on a copy.
    const AuthoredScene before = m_document->scene();
    AuthoredScene pasted = before;
    pasted.add(entries, base);
    StageCamera camera = currentCamera();
    std::string reason = "there is no OpenGL to show the stage with";
    bool restaged = false;
    if (m_view) {
        m_view->makeCurrent();
        restaged = m_document->Restage(pasted, true, camera, reason);
        m_view->doneCurrent();
    }
    if (!restaged) {
        // The reason is passed through SceneClipboard::Renumbered with the stage's current logo
        // and text counts before it is shown.
        const QString told = QString::fromStdString(SceneClipboard::Renumbered(
            reason, static_cast<int>(g_logoList.size()), static_cast<int>(g_textList.size())));
        statusBar()->showMessage(QStringLiteral("Cannot paste: ") + told);
        return;
    }
    applyCamera(camera);
    const qsizetype logos = entries.value(QStringLiteral("logos")).toArray().size();
    const qsizetype texts = entries.value(QStringLiteral("texts")).toArray().size();
    // When both kinds were pasted, logos become the subject.
    m_subject = logos > 0 ? Subject::Logo : Subject::Text;
    // Pushed directly, not through recordEdit: the document already holds the restaged scene, and
    // before is the scene as it was before the paste.
    m_undo.push(new SceneEdit(this, QStringLiteral("Paste"), before, m_document->scene()));
    updateEditCommands();
    UpdateTitle();
    QStringList told;
    // Two logos and one block read "Pasted 2 logos and 1 text block".
    if (logos > 0)
        told << (logos == 1 ? QStringLiteral("1 logo") : QStringLiteral("%1 logos").arg(logos));
    if (texts > 0)
        told << (texts == 1 ? QStringLiteral("1 text block") : QStringLiteral("%1 text blocks").arg(texts));
    statusBar()->showMessage(QStringLiteral("Pasted ") + told.join(QStringLiteral(" and ")));
}

void CMainFrame::OnEditDeleteLogo()
{
    deleteLogo(QStringLiteral("Delete Logo"));
}

void CMainFrame::deleteLogo(const QString& name)
{
    if (g_logoList.empty())
        return;
    // A logo's glyphs live in the stage's context.
    if (m_view)
        m_view->makeCurrent();
    const std::int32_t last = static_cast<std::int32_t>(g_logoList.size()) - 1;
    // Clamped first, so an out-of-range current index such as -1 erases logo 0.
    const auto current = static_cast<std::size_t>(std::clamp<std::int32_t>(g_currentLogoIndex, 0, last));
    g_logoList.erase(g_logoList.begin() + static_cast<std::ptrdiff_t>(current));
    // The logo after it takes its place; after the last, the one before.
    g_currentLogoIndex = std::min<std::int32_t>(static_cast<std::int32_t>(current),
                                                std::max<std::int32_t>(static_cast<std::int32_t>(g_logoList.size()) - 1, 0));
    if (m_view)
        m_view->doneCurrent();
    // The authored scene is told which index went, so its list matches the stage's.
    recordEdit(name, [current](AuthoredScene& scene) { scene.logoRemoved(current); });
}

void CMainFrame::OnEditDeleteText()
{
    deleteText(QStringLiteral("Delete Text"));
}

void CMainFrame::deleteText(const QString& name)
{
    if (g_textList.empty())
        return;
    if (m_view)
        m_view->makeCurrent();
    // The first block, the one edit text output edits.
    g_textList.erase(g_textList.begin());
    if (m_view)
        m_view->doneCurrent();
    recordEdit(name, [](AuthoredScene& scene) { scene.textRemoved(0); });
}

void CMainFrame::OnEditDeleteBackground()
{
    if (g_backgroundVideo == 0)
        return;
    // The player's texture belongs to the view's context.
    if (m_view)
        m_view->makeCurrent();
    const std::uint32_t background = g_backgroundVideo;
    // The id is cleared first, and only the player with that id is erased; any other players stay.
    g_backgroundVideo = 0;
    std::erase_if(g_aviPlayers, [background](const auto& player) { return player->id == background; });
    if (m_view)
        m_view->doneCurrent();
    recordEdit(QStringLiteral("Delete Background"));
}

void CMainFrame::OnBackgroundLoadAvi()
{
    const std::optional<std::string> path = CurrentServices().openFile("avi", "*.avi", kVideoFilter);
    if (!path)
        return;
    // The player's texture belongs to the view's context. A clip that
    // cannot play leaves the background the user had.
    if (!m_view) {
        CurrentServices().messageBox("Cannot play " + *path + ": there is no OpenGL to show it with.", kAppTitle);
        return;
    }
    std::string reason;
    m_view->makeCurrent();
    // Load returns the new player's id, or 0 with a reason.
    const std::uint32_t loaded = CAvi::Load(*path, &reason);
    if (loaded != 0) {
        g_backgroundVideo = loaded;
        // The clip it replaces stops decoding and gives back its memory.
        std::erase_if(g_aviPlayers, [loaded](const auto& player) { return player->id != loaded; });
    }
    // Released before any message box opens.
    m_view->doneCurrent();
    if (loaded == 0) {
        CurrentServices().messageBox("Cannot play " + *path + ": " + reason + ".", kAppTitle);
        return;
    }
    recordEdit(QStringLiteral("Load Background"));
    statusBar()->showMessage(QStringLiteral("Playing ") + QString::fromStdString(*path) +
                             QStringLiteral(" behind the stage"));
}

// Closing the window asks to save first, and ends with every player
// released.
void CMainFrame::OnAppExit()
{
    close();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // False after Cancel, or after a save that did not take, keeps the window open.
    if (!SaveModified()) {
        event->ignore();
        return;
    }
    if (m_view)
        m_view->shutDown();
    event->accept();
}

void CMainFrame::OnAppAbout()
{
    AboutDialog about(this);
    about.exec();
}

StageCamera CMainFrame::currentCamera() const
{
    return m_view ? m_view->camera() : StageCamera();
}

// The five camera fields are copied into the view; without a view this does nothing.
void CMainFrame::applyCamera(const StageCamera& camera)
{
    if (!m_view)
        return;
    m_view->m_zoom = camera.m_zoom;
    m_view->m_panX = camera.m_panX;
    m_view->m_panY = camera.m_panY;
    m_view->m_rotX = camera.m_rotX;
    m_view->m_rotY = camera.m_rotY;
}

bool CMainFrame::SaveModified()
{
    if (!m_document->IsModified())
        return true;
    switch (CurrentServices().askToSave("Save changes to " + m_document->GetTitle() + "?", kAppTitle)) {
    case SaveAnswer::Save:
        // OnFileSave may open Save As. If that is cancelled or the save fails, the document is
        // still modified and the caller stops.
        OnFileSave();
        return !m_document->IsModified();
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

void CMainFrame::OnHelpKeys()
{
    StageHelpDialog help(this);
    help.exec();
}

void CMainFrame::OnViewResetCamera()
{
    applyCamera(StageCamera());
    // recordEdit has the authored scene follow the reset camera, so the reset can be undone.
    recordEdit(QStringLiteral("Reset Camera"));
}

void CMainFrame::OnViewRestartPreview()
{
    if (!m_view)
        return;
    StageCamera camera = currentCamera();
    std::string reason;
    m_view->makeCurrent();
    // Restages the document's own scene, with false where the other Restage calls pass true. No
    // undo step is pushed, but the edit commands are refreshed because the stage's lists were
    // rebuilt.
    const bool restarted = m_document->Restage(m_document->scene(), false, camera, reason);
    m_view->doneCurrent();
    if (!restarted) {
        CurrentServices().messageBox("Cannot restart the preview: " + reason + ".", kAppTitle);
        return;
    }
    applyCamera(camera);
    updateEditCommands();
}

void CMainFrame::sceneReplaced(const QJsonObject& scene)
{
    // A text dialog open on a block the new scene did not keep edits the
    // block in its place now.
    if (m_textDialog) {
        TextBlock* edited = m_textDialog->block();
        const bool kept = std::any_of(g_textList.begin(), g_textList.end(),
                                      [edited](const auto& entry) { return entry.get() == edited; });
        if (!kept)
            m_textDialog->retarget(m_textDialogIndex < g_textList.size() ? g_textList[m_textDialogIndex].get() : nullptr);
    }
    // Relative paths were taken from the scene file's folder, or from the
    // current one without a file.
    const std::string path = m_document->GetPathName();
    const std::string base = path.empty() ? QDir::currentPath().toStdString() : AuthoredScene::FolderOf(path);
    // The remote change becomes one undo step, through the replaced hint.
    recordEdit(QStringLiteral("Remote Control Change"),
               [&](AuthoredScene& authored) { authored.replaced(scene, base, currentCamera()); });
}

void CMainFrame::recordEdit(const QString& name, const std::function<void(AuthoredScene&)>& hint)
{
    // The hint, the camera and the comparison all happen on the document's scene; a change with no
    // visible effect leaves no undo step, but title and commands are refreshed either way.
    const AuthoredScene before = m_document->scene();
    if (hint)
        hint(m_document->scene());
    m_document->scene().follow(currentCamera());
    if (!m_document->scene().sameAs(before))
        m_undo.push(new SceneEdit(this, name, before, m_document->scene()));
    updateEditCommands();
    UpdateTitle();
}

// Stages a whole scene and keeps the camera. Unlike the paste and data paths, it pushes no undo
// step and reports failure in a message box.
bool CMainFrame::Restage(const AuthoredScene& scene, const QString& doing)
{
    StageCamera camera = currentCamera();
    std::string reason = "there is no OpenGL to show the stage with";
    bool restaged = false;
    if (m_view) {
        m_view->makeCurrent();
        restaged = m_document->Restage(scene, true, camera, reason);
        m_view->doneCurrent();
    }
    if (!restaged)
        CurrentServices().messageBox("Cannot " + doing.toStdString() + ": " + reason + ".", kAppTitle);
    else
        applyCamera(camera);
    updateEditCommands();
    UpdateTitle();
    return restaged;
}

void CMainFrame::OnViewRemoteControl()
{
    RemoteControlDialog dialog(this);
    dialog.exec();
}

void CMainFrame::OnViewProgramOutput(bool shown)
{
    if (!m_view)
        return;
    if (!shown) {
        m_view->CloseProgramOutput();
        return;
    }
    // Already open: nothing to do.
    if (m_view->programOutput())
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    // The last screen other than the window's own wins: with the window on A and screens A, B, C,
    // C is picked. With one screen, the primary screen is used.
    for (QScreen* other : QGuiApplication::screens()) {
        if (other != this->screen())
            screen = other;
    }
    if (!OpenProgramOutput(screen)) {
        // Unchecking emits toggled again, which runs the hide branch above.
        action("ID_VIEW_PROGRAM_OUTPUT")->setChecked(false);
        CurrentServices().messageBox("The program output needs the stage's OpenGL, which is not ready.", kAppTitle);
    }
}

bool CMainFrame::OpenProgramOutput(QScreen* screen)
{
    if (!m_view || !screen || !m_view->OpenProgramOutput(screen))
        return false;
    QAction* command = action("ID_VIEW_PROGRAM_OUTPUT");
    // Signals are blocked, so checking the box here does not run OnViewProgramOutput again.
    const QSignalBlocker quiet(command);
    command->setChecked(true);
    // Queued, so the box is unchecked after the output's closing signal has returned. Unchecking
    // then runs the hide branch of OnViewProgramOutput.
    connect(m_view->programOutput(), &ProgramOutput::closing, this, [command] { command->setChecked(false); },
            Qt::QueuedConnection);
    return true;
}

bool CMainFrame::StartRemoteControl(const ControlAddress& where, const std::string& token,
                                    const std::vector<std::string>& media, std::string& reason)
{
    // Only one server at a time.
    if (m_control) {
        reason = "the remote control already listens at " + m_control->address().url();
        return false;
    }
    auto stage = std::make_unique<WindowStage>(this);
    auto server = std::make_unique<ControlServer>(stage.get());
    server->setMediaFolders(media);
    // On failure, start has set the reason, and the stage and server made here are destroyed on
    // return.
    if (!server->start(where, token, reason))
        return false;
    m_controlStage = std::move(stage);
    m_control = std::move(server);
    return true;
}

void CMainFrame::OnFileNew()
{
    if (!SaveModified())
        return;
    // The players are released and the lists reset before the document starts over, and the
    // document takes the default camera.
    if (m_view)
        m_view->ReleaseVideoPlayers();
    stage::ResetScene();
    applyCamera(StageCamera());
    m_document->OnNewDocument(currentCamera());
    m_undo.clear();
    updateEditCommands();
    UpdateTitle();
}

void CMainFrame::OpenDocumentFile(const QString& path)
{
    // Asks to save first; openDocument does not.
    if (SaveModified())
        openDocument(path);
}

bool CMainFrame::openDocument(const QString& path)
{
    // The scene's background plays in the stage's context.
    std::string reason = "there is no OpenGL to show the stage with";
    StageCamera camera;
    bool opened = false;
    if (m_view) {
        m_view->makeCurrent();
        // On success the document fills the camera. On failure the old undo history stays.
        opened = m_document->OnOpenDocument(path.toStdString(), camera, reason);
        m_view->doneCurrent();
    }
    if (!opened) {
        CurrentServices().messageBox("Cannot open " + path.toStdString() + ": " + reason + ".", kAppTitle);
        return false;
    }
    applyCamera(camera);
    m_undo.clear();
    updateEditCommands();
    // Add then WriteList keeps the stored list in step with the menu.
    m_recentFiles.Add(path);
    m_recentFiles.WriteList();
    updateRecentFiles();
    UpdateTitle();
    return true;
}

bool CMainFrame::saveDocument(const QString& path)
{
    std::string reason;
    if (!m_document->OnSaveDocument(path.toStdString(), reason)) {
        CurrentServices().messageBox("Cannot save " + path.toStdString() + ": " + reason + ".", kAppTitle);
        return false;
    }
    // The undo stack's clean point is set to this step.
    m_undo.setClean();
    m_recentFiles.Add(path);
    m_recentFiles.WriteList();
    updateRecentFiles();
    UpdateTitle();
    return true;
}

void CMainFrame::OnFileOpen()
{
    const std::optional<std::string> path = CurrentServices().openFile("json", "*.json", kSceneFilter);
    if (path)
        OpenDocumentFile(QString::fromStdString(*path));
}

void CMainFrame::OnFileSave()
{
    // A document never saved goes through Save As.
    if (m_document->GetPathName().empty())
        OnFileSaveAs();
    else
        saveDocument(QString::fromStdString(m_document->GetPathName()));
}

void CMainFrame::OnFileSaveAs()
{
    const std::optional<std::string> path = CurrentServices().saveFile("json", m_document->GetTitle(), kSceneFilter);
    if (path)
        saveDocument(QString::fromStdString(*path));
}

void CMainFrame::OnFileData()
{
    const std::optional<std::string> path = CurrentServices().openFile("csv", "*.csv", kDataFilter);
    if (path)
        chooseData(*path, 1, QStringLiteral("Data Sheet"));
}

bool CMainFrame::ShowDataRow(std::size_t row)
{
    const std::string sheet = m_document->scene().dataSheet();
    if (sheet.empty())
        return false;
    // Chosen from the pane; the sheet is the one the scene already names.
    return chooseData(sheet, row, QStringLiteral("Show Row %1").arg(row));
}

bool CMainFrame::chooseData(const std::string& sheet, std::size_t row, const QString& name)
{
    const AuthoredScene before = m_document->scene();
    AuthoredScene chosen = before;
    // Staged on a copy, the same way a paste is, so failure leaves the document as it was.
    chosen.chooseData(sheet, row);
    StageCamera camera = currentCamera();
    std::string reason = "there is no OpenGL to show the stage with";
    bool restaged = false;
    if (m_view) {
        m_view->makeCurrent();
        restaged = m_document->Restage(chosen, true, camera, reason);
        m_view->doneCurrent();
    }
    if (!restaged) {
        statusBar()->showMessage(QStringLiteral("Cannot show the data: ") + QString::fromStdString(reason));
        // The pane goes back to the row the stage shows.
        updateDataPane();
        return false;
    }
    applyCamera(camera);
    m_undo.push(new SceneEdit(this, name, before, m_document->scene()));
    updateEditCommands();
    UpdateTitle();
    const QString unfilled = QString::fromStdString(SceneFile::UnfilledFields());
    // Row 4 with no column for "name" reads "Showing row 4; no column for name".
    statusBar()->showMessage(unfilled.isEmpty() ? QStringLiteral("Showing row %1").arg(row)
                                                : QStringLiteral("Showing row %1; no column for %2").arg(row).arg(unfilled));
    return true;
}

void CMainFrame::OnFileMru(int index)
{
    // The bounds are checked before SaveModified, so a bad index asks nothing.
    if (index < 0 || index >= m_recentFiles.entries().size() || !SaveModified())
        return;
    // A copy: opening reorders the list.
    const QString path = m_recentFiles.entries()[index];
    // A recent file that has gone is dropped from the list, as it could
    // never open again; a bad scene stays, to be mended.
    if (!openDocument(path) && !QFileInfo::exists(path)) {
        m_recentFiles.Remove(index);
        m_recentFiles.WriteList();
        updateRecentFiles();
    }
}

void CMainFrame::OnFileRender()
{
    // Frames of the stage's own size, until the user picks another.
    if (!m_renderSizeChosen) {
        m_renderSettings.width = g_stageWidth;
        m_renderSettings.height = g_stageHeight;
    }
    RenderDialog dialog(m_renderSettings, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_renderSettings = dialog.settings();
    m_renderSizeChosen = m_renderSettings.width != g_stageWidth || m_renderSettings.height != g_stageHeight;
    RenderSettings settings = m_renderSettings;
    // A relative name is taken from the scene's folder, as the scene's own
    // files are, or the user's videos folder for a scene not yet saved.
    const std::string scenePath = m_document->GetPathName();
    const QDir folder = scenePath.empty()
                            ? QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                            : QFileInfo(QString::fromStdString(scenePath)).dir();
    // Absolute names are kept. A relative "out/a.mp4" for a scene saved in /s becomes
    // /s/out/a.mp4.
    settings.output = QDir::cleanPath(folder.absoluteFilePath(settings.output));
    if (QFileInfo::exists(settings.output) &&
        !CurrentServices().askToReplace(settings.output.toStdString() + " already exists.\nDo you want to replace it?",
                                        kAppTitle))
        return;

    // The range runs 0 to the frame count. With no auto reset or close the dialog stays at its
    // maximum, and a minimum duration of 0 shows it at once.
    QProgressDialog progress(QStringLiteral("Starting the render..."), QStringLiteral("Cancel"), 0, settings.frames, this);
    progress.setObjectName(QStringLiteral("IDD_RENDER_PROGRESS"));
    progress.setWindowTitle(QStringLiteral("Rendering ") + QFileInfo(settings.output).fileName());
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    progress.setValue(0);

    RenderJob job(m_renderProgram);
    QEventLoop loop;
    connect(&job, &RenderJob::progressed, &progress, [&](int done, int total) {
        const int left = job.secondsLeft();
        // 125 seconds left reads "2:05 left".
        progress.setLabelText(QStringLiteral("%1 of %2 frames, %3:%4 left")
                                  .arg(done)
                                  .arg(total)
                                  .arg(left / 60)
                                  .arg(left % 60, 2, 10, QLatin1Char('0')));
        progress.setValue(done);
    });
    // The connection is kept, so it can be dropped after the job: once the button reads Close,
    // canceled only ends the closing loop.
    const QMetaObject::Connection stopping = connect(&progress, &QProgressDialog::canceled, &job, [&] {
        progress.setLabelText(QStringLiteral("Stopping the render..."));
        job.cancel();
    });
    connect(&job, &RenderJob::finished, &loop, &QEventLoop::quit);
    // The scene as the user made it, from its start, whatever the preview
    // shows now; paths absolute: the render reads the scene from standard
    // input, with no folder of its own.
    job.start(m_document->scene().text({}), settings);
    progress.show();
    // If the job ended during start, its finished signal has already passed, so the loop is not
    // entered.
    if (!job.hasEnded())
        loop.exec();
    disconnect(stopping);
    // A cancelled render hides the dialog silently; a failed one shows its error.
    if (!job.error().empty() || job.cancelled()) {
        progress.hide();
        if (!job.error().empty())
            CurrentServices().messageBox(job.error(), kAppTitle);
        return;
    }
    // One frame reads "Rendered 1 frame to " followed by the output path.
    const QString done = QStringLiteral("Rendered %1 %2 to %3")
                             .arg(settings.frames)
                             .arg(settings.frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"))
                             .arg(settings.output);
    statusBar()->showMessage(done);
    // The dialog stays with what was made until the user closes it.
    progress.setLabelText(done);
    progress.setValue(settings.frames);
    progress.setCancelButtonText(QStringLiteral("Close"));
    QEventLoop closing;
    connect(&progress, &QProgressDialog::canceled, &closing, &QEventLoop::quit);
    // Waits for Close unless the dialog is already gone.
    if (progress.isVisible())
        closing.exec();
}
