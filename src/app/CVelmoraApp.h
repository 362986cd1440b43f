#pragma once

#include <memory>
#include <string>

class CMainFrame;
class CVelmoraDoc;
class QtServices;

// The titler's start-up: settings, the document, the main window and
// the services its commands use. Needs a QApplication.
class CVelmoraApp {
public:
    CVelmoraApp();
    ~CVelmoraApp();

    // Opens the main window at (0, 0), 720 by 720 pixels outside, then
    // the scene file at scene when one is given.
    bool InitInstance(const std::string& scene = {});

    CMainFrame* mainFrame() const { return m_mainFrame.get(); }
    CVelmoraDoc* document() const { return m_document.get(); }

private:
    std::unique_ptr<CVelmoraDoc> m_document;
    std::unique_ptr<QtServices> m_services;
    std::unique_ptr<CMainFrame> m_mainFrame;
};
