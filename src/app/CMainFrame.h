#pragma once

#include "RecentFileList.h"

#include <QMainWindow>

#include <memory>

class CVelmoraDoc;
class CVelmoraView;
class QAction;
class QLabel;
class QMenu;

// The main window: menus, keys, status bar and the stage view, and the
// commands that add to the scene.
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

    void OnLogoCreate();
    void OnLogoEdit();
    void OnLogoSpin();
    void OnKeySpin();
    void OnKeyEdit();
    void OnTextLoad();
    void OnTextEdit();
    void OnBackgroundLoadAvi();
    void OnAppExit();
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileMru(int index);

    // Title from the document: "Untitled - velmora".
    void UpdateTitle();

private:
    void createMenus();
    void createStatusBar();
    void updateRecentFiles();
    void openDocument(const QString& path);
    bool saveDocument(const QString& path);
    QAction* addCommand(QMenu* menu, const QString& text, const char* idName, const QKeySequence& keys = {});

    CVelmoraDoc* m_document;
    CVelmoraView* m_view = nullptr;
    QLabel* m_messagePane = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentPlaceholder = nullptr;
    QAction* m_recentEnd = nullptr;
    QList<QAction*> m_recentActions;
    RecentFileList m_recentFiles;
};
