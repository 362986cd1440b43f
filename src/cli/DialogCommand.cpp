/*
 * Implements velmora dialog, which opens one named dialog, saves a picture of it with SavePicture
 * and exits. The arguments are checked with CommandOptions and against the kDialogs table before
 * any Qt application is made. QApplication then starts, on the offscreen platform unless
 * QT_QPA_PLATFORM is set, and the chosen entry's open function prepares the scene and builds the
 * dialog, which is shown, given one round of events and grabbed.
 */
#include "DialogCommand.h"

#include "AboutDialog.h"
#include "CommandOptions.h"
#include "FadeControlDialog.h"
#include "Logo.h"
#include "LogoDialog.h"
#include "LogoSpinDialog.h"
#include "PictureCommand.h"
#include "Resource.h"
#include "TextBlock.h"
#include "TextDialog.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <memory>

namespace {

// A dialog the command can show. open puts into the scene what the
// dialog's command would find there, then makes the dialog.
struct NamedDialog {
    // The word given on the command line; it must match exactly, case included.
    const char* name;
    // Called only once the QApplication exists, because it makes a widget.
    std::unique_ptr<QDialog> (*open)();
};

// Table order is the order DialogCommandNames lists the names in.
const NamedDialog kDialogs[] = {
    {"about", []() -> std::unique_ptr<QDialog> { return std::make_unique<AboutDialog>(); }},
    {"logo",
     []() -> std::unique_ptr<QDialog> {
         // Called before the dialog is made, so that the dialog finds a logo in the scene.
         createLogo();
         return std::make_unique<LogoDialog>();
     }},
    {"spin",
     []() -> std::unique_ptr<QDialog> {
         createLogo();
         return std::make_unique<LogoSpinDialog>();
     }},
    {"text",
     []() -> std::unique_ptr<QDialog> {
         // The text and fade dialogs each get a new default TextBlock added to g_textList.
         g_textList.push_back(std::make_unique<TextBlock>());
         return std::make_unique<TextDialog>();
     }},
    {"fade",
     []() -> std::unique_ptr<QDialog> {
         g_textList.push_back(std::make_unique<TextBlock>());
         return std::make_unique<FadeControlDialog>();
     }},
};

// Every usage error goes through here and exits with status 2.
int usage(const std::string& problem)
{
    std::fprintf(stderr, "velmora dialog: %s (usage: velmora dialog NAME -o OUTPUT.png, NAME one of %s)\n",
                 problem.c_str(), DialogCommandNames().c_str());
    return 2;
}

}

std::string DialogCommandNames()
{
    std::string names;
    for (const NamedDialog& dialog : kDialogs)
        names += (names.empty() ? "" : ", ") + std::string(dialog.name);
    return names;
}

int RunDialogCommand(const std::vector<std::string>& arguments)
{
    // Only -o/--output is declared; the dialog's name arrives as a positional argument.
    CommandOptions options("velmora dialog", {{{"o", "output"}, "OUTPUT.png", {"where the picture goes"}}});
    if (const std::string problem = options.parse(arguments); !problem.empty())
        return usage(problem);
    if (options.helpAsked()) {
        std::printf("usage: velmora dialog NAME -o OUTPUT.png\n\n"
                    "Saves a picture of a dialog, opened as its command opens it on a new\n"
                    "scene; no display needed. NAME: %s\n\n%s",
                    DialogCommandNames().c_str(), options.optionsHelp().c_str());
        return 0;
    }
    if (options.versionAsked()) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    // Only one dialog name is accepted; a second is named back to the user.
    if (options.positional().size() > 1)
        return usage("unexpected argument " + options.positional()[1]);
    const std::string name = options.positional().empty() ? std::string() : options.positional().front();
    const std::string output = options.value("output").value_or("");
    if (name.empty())
        return usage("no dialog named");
    if (output.empty())
        return usage("no output named");
    // Accepts ".PNG" as well, since the comparison ignores case.
    if (!QString::fromStdString(output).endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return usage("the output must be a .png file");
    const NamedDialog* chosen = nullptr;
    for (const NamedDialog& dialog : kDialogs) {
        if (name == dialog.name)
            chosen = &dialog;
    }
    if (!chosen)
        return usage("no dialog is called \"" + name + "\"");

    // Offscreen unless asked otherwise: the same picture on every machine,
    // whatever the desktop's theme, and no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before QApplication is made, so that notes printed while the platform starts are
    // filtered as well.
    qInstallMessageHandler(KeepQtErrorsOnly);
    // argc and argv must stay valid for as long as the application, which is why they are locals
    // in the same scope.
    int argc = 1;
    char program[] = "velmora";
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(kAppTitle));

    const std::unique_ptr<QDialog> dialog = chosen->open();
    dialog->show();
    // Lets the dialog handle its pending events before grab paints it into a pixmap.
    QCoreApplication::processEvents();
    if (!SavePicture(dialog->grab().toImage(), output)) {
        std::fprintf(stderr, "velmora dialog: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
