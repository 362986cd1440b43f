#include "CVelmoraApp.h"

#include "AboutDialog.h"
#include "CMainFrame.h"
#include "CVelmoraDoc.h"
#include "QtServices.h"
#include "Resource.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

CVelmoraApp::CVelmoraApp() = default;

CVelmoraApp::~CVelmoraApp()
{
    m_mainFrame.reset();
    SetCurrentServices(nullptr);
}

bool CVelmoraApp::InitInstance(const std::string& scene)
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsKey));
    QCoreApplication::setApplicationName(QString::fromLatin1(kAppTitle));
    QApplication::setWindowIcon(VelmoraIcon());

    m_document = std::make_unique<CVelmoraDoc>();
    m_document->OnNewDocument();
    m_mainFrame = std::make_unique<CMainFrame>(m_document.get());
    m_services = std::make_unique<QtServices>(m_mainFrame.get());
    SetCurrentServices(m_services.get());

    m_mainFrame->move(0, 0);
    m_mainFrame->resize(720, 720);
    m_mainFrame->show();
    // The size asked for is the outer size: take off what the window
    // manager's frame adds, once it is known.
    const QSize frame = m_mainFrame->frameGeometry().size() - m_mainFrame->geometry().size();
    if (frame.width() > 0 || frame.height() > 0)
        m_mainFrame->resize(QSize(720, 720) - frame);
    // Once the event loop runs: the stage's context, which a background
    // video loads into, exists only when the view has been shown.
    if (!scene.empty()) {
        const QString path = QFileInfo(QString::fromStdString(scene)).absoluteFilePath();
        QTimer::singleShot(0, m_mainFrame.get(), [this, path] { m_mainFrame->OpenDocumentFile(path); });
    }
    return true;
}
