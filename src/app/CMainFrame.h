#pragma once

#include "ControlAddress.h"
#include "RecentFileList.h"
#include "RenderDialog.h"
#include "StageCamera.h"

#include <QMainWindow>
#include <QUndoStack>

#include <functional>

#include <memory>
#include <string>
#include <vector>

class AuthoredScene;
class ControlServer;
class CVelmoraDoc;
class CVelmoraView;
class DataPane;
class WindowStage;
class QAction;
class QDialog;
class QJsonObject;
class QLabel;
class QMenu;
class QScreen;

// The main window: menus, keys, status bar and the stage view, and the
// commands that add to the scene.
class TextBlock;
class TextDialog;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Borrows the document, which outlives the frame.
    explicit CMainFrame(CVelmoraDoc* document);
    ~CMainFrame() override;

    // The stage view; null when the display offers no OpenGL.
    CVelmoraView* view() const { return m_view; }
    // The menu action of a command, found by its id's name ("ID_LOGO_EDIT").
    QAction* action(const char* idName) const;
    QLabel* messagePane() const { return m_messagePane; }
    DataPane* dataPane() const { return m_dataPane; }
    CVelmoraDoc* document() const { return m_document; }

    void OnLogoCreate();
    void OnLogoEdit();
    void OnLogoSpin();
    void OnKeySpin();
    void OnKeyEdit();
    void OnTextLoad();
    void OnTextEdit();
    void OnBackgroundLoadAvi();
    // Edit > Delete Logo, Delete Text and Delete Background.
    void OnEditDeleteLogo();
    void OnEditDeleteText();
    void OnEditDeleteBackground();
    // Edit > Cut, Copy and Paste of the current logo or text block, as
    // scene file entries on the clipboard (see copySubject).
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    // Offers Cut, Copy and each Delete only while it has something to take; run
    // after every change to the stage and as the Edit menu opens.
    void updateEditCommands();
    void OnAppExit();
    void OnAppAbout();
    void OnHelpKeys();
    void OnViewResetCamera();
    // Plays the scene from its start, as a render does: logos at their
    // start poses, text blocks at their first lines, the clip from its
    // first frame.
    void OnViewRestartPreview();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    // Renders the scene as it stands with velmora render, in the
    // background, while the stage goes on.
    void OnFileRender();
    void OnFileMru(int index);
    // File > Data...: the scene fills its fields from the rows of a sheet
    // the user picks, showing its first row.
    void OnFileData();
    // Shows row (from 1) of the scene's data sheet on the stage, a step
    // for Undo; false, with a message, when it cannot.
    bool ShowDataRow(std::size_t row);
    void OnViewRemoteControl();
    // Opens or closes the program output, on the screen the window is not
    // on when there is one.
    void OnViewProgramOutput(bool shown);
    // Opens the program output on screen once the stage can draw; false
    // when there is no OpenGL to draw it with.
    bool OpenProgramOutput(QScreen* screen);

    // Starts the remote control at where; token (empty: none) is then
    // needed by its API, whose requests may name files in the scene's
    // folder and in media. False, with the reason, when it cannot listen or
    // already runs.
    bool StartRemoteControl(const ControlAddress& where, const std::string& token, const std::vector<std::string>& media,
                            std::string& reason);
    // The running remote control, or null.
    ControlServer* remoteControl() const { return m_control.get(); }

    // The camera of the stage view (the starting one without a view), and
    // setting it, as the mouse does.
    StageCamera currentCamera() const;
    // The remote control put scene on the stage, in its own words; it is
    // the document's scene from now on, a step Undo takes back.
    void sceneReplaced(const QJsonObject& scene);
    // Puts scene on the stage as the document's scene, keeping what it
    // leaves as it was playing; what Undo and Redo do. On failure the
    // stage stays as it was and a message says why it could not (doing:
    // "undo", "redo", "paste").
    bool Restage(const AuthoredScene& scene, const QString& doing);
    // The steps Edit > Undo and Redo go through.
    QUndoStack& undoStack() { return m_undo; }
    void applyCamera(const StageCamera& camera);

    // Opens the scene file at path in place of the stage, after asking to
    // save unsaved changes; what `velmora FILE` and the recent files do.
    void OpenDocumentFile(const QString& path);
    // Asks to save unsaved changes: true when they were saved or may be
    // dropped, false when the user cancelled or the save failed.
    bool SaveModified();

    // Title from the document, with a star while it has unsaved changes:
    // "Untitled - velmora", "title.json* - velmora".
    void UpdateTitle();
    // Says in the status bar, and on standard error, what became of a clip
    // while it played (cut short, gone, damaged), once for each; the stage
    // goes on with what it has.
    void ReportClipTrouble();

    // The program Render... runs as velmora render: this one, unless the
    // window lives in another program.
    void setRenderProgram(const QString& program) { m_renderProgram = program; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createStatusBar();
    void updateRecentFiles();
    bool openDocument(const QString& path);
    bool saveDocument(const QString& path);
    QAction* addCommand(QMenu* menu, const QString& text, const char* idName, const QKeySequence& keys = {});
    // Puts an editing dialog beside the window, not over the stage it
    // changes: at its right where the screen has room, else at its left.
    void placeBesideStage(QDialog& dialog) const;
    // The text dialog on block; OK puts the block on the stage.
    void editText(TextBlock& block, const QString& name);
    // What Copy and Cut take: the logo or text block the user worked on
    // last, or the only kind the stage holds.
    enum class Subject { None, Logo, Text };
    // Offers Paste while the clipboard holds anything to try.
    void updatePasteCommand();
    Subject copySubject() const;
    // Puts the current logo or text block on the clipboard; false when
    // there is none.
    bool copyCurrent();
    // Takes the current logo, or the text block edit text output edits,
    // off the stage as a step named name.
    void deleteLogo(const QString& name);
    void deleteText(const QString& name);
    // The user changed the stage: the document's scene follows, and the
    // change is a step for Undo, named by name. hint tells the scene
    // which entry the change took away first.
    void recordEdit(const QString& name, const std::function<void(AuthoredScene&)>& hint = {});
    // The scene fills its fields from row of the sheet at path, a step
    // named name; false, with a message, when it cannot.
    bool chooseData(const std::string& sheet, std::size_t row, const QString& name);
    // The data pane follows the scene's sheet and row; it opens when the
    // scene gains a sheet and closes when it has none.
    void updateDataPane();

    CVelmoraDoc* m_document;
    CVelmoraView* m_view = nullptr;
    QLabel* m_messagePane = nullptr;
    DataPane* m_dataPane = nullptr;
    // The sheet the pane showed last, so that it opens once for a new one.
    std::string m_shownSheet;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentPlaceholder = nullptr;
    QAction* m_recentEnd = nullptr;
    QList<QAction*> m_recentActions;
    RecentFileList m_recentFiles;
    QString m_renderProgram;
    // The Render dialog opens with what was rendered last.
    RenderSettings m_renderSettings;
    // Whether the user gave File > Render... a size other than the stage's.
    bool m_renderSizeChosen = false;
    // The stage the remote control sees, before the server that borrows it.
    std::unique_ptr<WindowStage> m_controlStage;
    std::unique_ptr<ControlServer> m_control;
    QUndoStack m_undo;
    // The kind of thing the user last worked on, for Copy and Cut.
    Subject m_subject = Subject::Logo;
    // The text dialog open now, and the place of its block in the list.
    TextDialog* m_textDialog = nullptr;
    std::size_t m_textDialogIndex = 0;
};
