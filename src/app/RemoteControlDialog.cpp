/*
 * A dialog that reads the frame's server state each time showState runs. With no server, the
 * fields are editable and Start is enabled; with one, they are disabled and filled from the
 * running server. OnStart checks the address, the token and each media folder in turn, reports the
 * first problem in the state label, and returns. Only when all pass does it ask the frame to
 * start, after which showState shows the running server.
 */
#include "RemoteControlDialog.h"

#include "CMainFrame.h"
#include "ControlAccess.h"
#include "ControlAddress.h"
#include "ControlServer.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RemoteControlDialog::RemoteControlDialog(CMainFrame* frame)
    : QDialog(frame)
    , m_frame(frame)
    , m_state(new QLabel)
    , m_address(new QLineEdit(QStringLiteral("127.0.0.1:8080")))
    , m_token(new QLineEdit(QString::fromStdString(ControlAccess::NewToken())))
    , m_media(new QLineEdit)
    , m_start(new QPushButton(QStringLiteral("&Start")))
{
    setObjectName(QStringLiteral("IDD_REMOTE_CONTROL"));
    setWindowTitle(QStringLiteral("Remote Control"));
    m_state->setObjectName(QStringLiteral("state"));
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The state text carries a link to the panel, opened outside the program.
    m_state->setOpenExternalLinks(true);
    m_state->setWordWrap(true);
    m_address->setObjectName(QStringLiteral("address"));
    m_address->setToolTip(QStringLiteral("[ADDRESS:]PORT, for example 8080, or 0.0.0.0:8080 for every network"));
    m_token->setObjectName(QStringLiteral("token"));
    m_token->setToolTip(QStringLiteral("Other computers send it as Authorization: Bearer TOKEN"));
    m_media->setObjectName(QStringLiteral("media"));
    m_media->setToolTip(QStringLiteral("Folders besides the scene's own whose files requests may name, separated by :"));
    m_start->setObjectName(QStringLiteral("start"));
    connect(m_start, &QPushButton::clicked, this, &RemoteControlDialog::OnStart);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Address:"), m_address);
    form->addRow(QStringLiteral("&Token (other computers):"), m_token);
    form->addRow(QStringLiteral("&Media folders:"), m_media);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(m_start, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addLayout(form);
    layout->addWidget(buttons);
    showState();
}

void RemoteControlDialog::showState()
{
    const ControlServer* server = m_frame->remoteControl();
    // While the server runs, its settings cannot be changed here.
    m_address->setEnabled(!server);
    m_token->setEnabled(!server);
    m_media->setEnabled(!server);
    m_start->setEnabled(!server);
    if (!server) {
        m_state->setText(QStringLiteral("The remote control is off."));
        return;
    }
    const QString url = QString::fromStdString(server->address().url());
    m_address->setText(QString::fromStdString(server->address().url()).mid(7).chopped(1));
    // The token is not shown back once the server runs.
    m_token->clear();
    QStringList folders;
    for (const std::string& folder : server->mediaFolders())
        folders.append(QString::fromStdString(folder));
    m_media->setText(folders.join(QLatin1Char(':')));
    // The URL and folder names are escaped because the label renders rich text.
    m_state->setText(QStringLiteral("The remote control listens at <a href=\"%1\">%1</a>; the panel is there. %2 "
                                    "Requests may name files in: %3.")
                         .arg(url.toHtmlEscaped(),
                              server->needsToken() ? QStringLiteral("Requests must bear its token.")
                                                   : QStringLiteral("Only programs on this computer can reach it."),
                              folders.isEmpty() ? QStringLiteral("no folder (the scene is untitled)")
                                                : folders.join(QStringLiteral(", ")).toHtmlEscaped()));
}

void RemoteControlDialog::OnStart()
{
    const std::optional<ControlAddress> where = ControlAddress::Parse(m_address->text().trimmed().toStdString());
    if (!where) {
        m_state->setText(QStringLiteral("Give the address as [ADDRESS:]PORT, for example 8080 or 0.0.0.0:8080."));
        return;
    }
    std::string token = m_token->text().trimmed().toStdString();
    // Loopback addresses take no token, so whatever was typed is dropped.
    if (where->address.isLoopback())
        token.clear();
    else if (token.size() < ControlAccess::kShortestToken) {
        m_state->setText(QStringLiteral("Any address but this computer's own needs a token of %1 characters or more.")
                             .arg(ControlAccess::kShortestToken));
        return;
    }
    std::vector<std::string> media;
    // Empty pieces, as from "a::b" or a trailing colon, are skipped; each folder must exist and is
    // passed on as an absolute path.
    for (const QString& folder : m_media->text().split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QFileInfo(folder.trimmed()).isDir()) {
            m_state->setText(QStringLiteral("%1 is not a folder.").arg(folder.trimmed().toHtmlEscaped()));
            return;
        }
        media.push_back(QFileInfo(folder.trimmed()).absoluteFilePath().toStdString());
    }
    std::string reason;
    // On failure the frame's reason is shown and the fields stay editable for another try.
    if (!m_frame->StartRemoteControl(*where, token, media, reason)) {
        m_state->setText(QStringLiteral("Cannot listen at %1: %2.")
                             .arg(m_address->text().toHtmlEscaped(), QString::fromStdString(reason).toHtmlEscaped()));
        return;
    }
    showState();
}
