/*
 * Installs the build into a temporary prefix with cmake --install, then checks the installed tree
 * as a user would meet it. It checks that the program runs and gives its version, and that the
 * desktop entry, MIME package, shell completion, icon, examples and scene-file page are in place
 * with the expected content. It also checks that an installed example renders. The run helper
 * starts each program and gathers its exit code and output. desktopEntry turns the desktop file
 * into a key map for the checks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace {

struct Outcome {
    // -1 stands for a process that did not end by a normal exit, so a crash never passes as a
    // status.
    int status = -1;
    std::string out;
};

Outcome run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merged channels put stderr into out as well, so a failed assertion prints everything the
    // process said.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The two-minute wait's result is not checked; the exit status decides.
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const QString& path)
{
    QFile file(path);
    std::map<std::string, std::string> keys;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        // Trimming drops the newline and indentation, so "  Name=Velmora\n" yields key "Name" and
        // value "Velmora".
        const std::string line = file.readLine().trimmed().toStdString();
        // Any bracketed line starts a group, and only [Desktop Entry] turns collection on, so keys
        // of any later group are ignored.
        if (line.starts_with('['))
            inGroup = line == "[Desktop Entry]";
        else if (const std::size_t equals = line.find('='); inGroup && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    // An unreadable file gives an empty map, so every lookup below compares "" and fails with the
    // expected value shown.
    return keys;
}

// cmake --install under a prefix gives a program that runs, a desktop
// entry whose command and icon are there, the examples, which render, and
// the scene file's page that velmora render --help points to.
TEST(Install, PutsTheProgramDesktopEntryIconExamplesAndDocsUnderThePrefix)
{
    QTemporaryDir prefix;
    const Outcome install = run(QStringLiteral(CMAKE_COMMAND),
                                {QStringLiteral("--install"), QStringLiteral(VELMORA_BUILD_DIR), QStringLiteral("--prefix"),
                                 prefix.path()});
    ASSERT_EQ(install.status, 0) << install.out;
    const QDir root(prefix.path());

    const QString program = root.filePath(QStringLiteral("bin/velmora"));
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    // Only the first 12 characters are compared, exactly "velmora 1.0" and its newline; anything
    // printed after them is allowed.
    EXPECT_EQ(run(program, {QStringLiteral("--version")}).out.substr(0, 12), "velmora 1.0\n");

    const auto entry = desktopEntry(root.filePath(QStringLiteral("share/applications/velmora.desktop")));
    // count guards each lookup because at() throws on a missing key; a missing key reads as "".
    EXPECT_EQ(entry.count("Type") ? entry.at("Type") : "", "Application");
    EXPECT_EQ(entry.count("Name") ? entry.at("Name") : "", "Velmora");
    EXPECT_EQ(entry.count("Exec") ? entry.at("Exec") : "", "velmora %f");
    EXPECT_EQ(entry.count("MimeType") ? entry.at("MimeType") : "", "application/x-velmora-scene;");
    QFile mime(root.filePath(QStringLiteral("share/mime/packages/velmora.xml")));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray types = mime.readAll();
    EXPECT_TRUE(types.contains("type=\"application/x-velmora-scene\"") && types.contains("*.velmora"));
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("share/bash-completion/completions/velmora"))));
    // The manual page is only checked where help2man is on PATH.
    if (!QStandardPaths::findExecutable(QStringLiteral("help2man")).isEmpty()) {
        QFile manual(root.filePath(QStringLiteral("share/man/man1/velmora.1")));
        ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
        const QByteArray page = manual.readAll();
        EXPECT_TRUE(page.contains(".TH VELMORA \"1\"")) << page.left(200).toStdString();
        EXPECT_TRUE(page.contains("RENDERING WITHOUT A WINDOW") && page.contains("overwrite"));
    }
    EXPECT_EQ(entry.count("Icon") ? entry.at("Icon") : "", "velmora");
    // Categories may list other categories too, so only the presence of "AudioVideo;" is checked.
    EXPECT_NE((entry.count("Categories") ? entry.at("Categories") : "").find("AudioVideo;"), std::string::npos);
    QFile icon(root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/velmora.svg")));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().contains("<svg"));

    const QDir examples(root.filePath(QStringLiteral("share/doc/velmora/examples")));
    // Each plain file directly in the source examples folder must have an installed copy by the
    // same name; subfolders are not walked.
    for (QDirIterator source(QStringLiteral(VELMORA_SOURCE_DIR "/examples"), QDir::Files); source.hasNext();) {
        const QString name = source.nextFileInfo().fileName();
        EXPECT_TRUE(QFileInfo::exists(examples.filePath(name))) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("share/doc/velmora/docs/scene-file.md"))));

    QTemporaryDir out;
    // The render uses the installed program and the installed copy of demo.json, so a broken
    // install fails here even when the source tree would render.
    const Outcome demo = run(program, {QStringLiteral("render"), examples.filePath(QStringLiteral("demo.json")),
                                       QStringLiteral("-o"), out.filePath(QStringLiteral("demo.png")),
                                       QStringLiteral("--frames"), QStringLiteral("2"), QStringLiteral("--quiet")});
    EXPECT_EQ(demo.status, 0) << demo.out;
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("demo.png"))));
}

}
