/*
 * Parses one command's arguments with Qt's QCommandLineParser, after a pre-scan of its own, and
 * writes the options block of the help from the same OptionSpec table. parse declares -h/--help
 * and --version first, then each spec in table order, so the Qt option for m_options[i] sits at
 * declared[i + 2]. A successful parse leaves one m_given entry per option that was set, each
 * pointing into m_options, plus the positional arguments. isSet, value and values look a name up
 * with find and compare those pointers, so they read only what parse stored.
 */
#include "CommandOptions.h"

#include "NearestWord.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>

namespace {

std::string dashed(const std::string& name)
{
    // One-letter names take one dash and longer names two: "o" gives "-o", "output" gives
    // "--output".
    return (name.size() == 1 ? "-" : "--") + name;
}

QStringList qtNames(const std::vector<std::string>& names)
{
    QStringList out;
    for (const std::string& name : names)
        out << QString::fromStdString(name);
    return out;
}

// These two are declared to the parser before the command's own options and listed after them in
// the help.
const OptionSpec kHelpOption{{"h", "help"}, "", {"this help"}};
const OptionSpec kVersionOption{{"version"}, "", {"the version and licence"}};

}

CommandOptions::CommandOptions(std::string command, std::vector<OptionSpec> options)
    : m_command(std::move(command))
    , m_options(std::move(options))
{
}

// Takes a name without dashes and returns the first spec listing it, or nullptr when no spec does.
const OptionSpec* CommandOptions::find(const std::string& name) const
{
    for (const OptionSpec& option : m_options) {
        if (std::find(option.names.begin(), option.names.end(), name) != option.names.end())
            return &option;
    }
    return nullptr;
}

std::string CommandOptions::parse(const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    // Makes "-qn" mean -q -n, and "-oout.png" give -o the value "out.png".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Options after the scene are still options, as in "scene.json -o out.mp4".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Keeps every declared Qt option in order so that parser.isSet and parser.value can be asked
    // about each of them later.
    std::vector<QCommandLineOption> declared;
    for (const OptionSpec* option : {&kHelpOption, &kVersionOption}) {
        declared.emplace_back(qtNames(option->names));
        parser.addOption(declared.back());
    }
    for (const OptionSpec& option : m_options) {
        QCommandLineOption qt(qtNames(option.names));
        if (!option.value.empty())
            qt.setValueName(QString::fromStdString(option.value));
        declared.push_back(qt);
        parser.addOption(qt);
    }
    // Every spelling the user may have meant, with dashes, for the "did you mean" suggestion.
    std::vector<std::string> known{"--help", "--version"};
    for (const OptionSpec& option : m_options) {
        for (const std::string& name : option.names)
            known.push_back(dashed(name));
    }
    const auto unknown = [&known](const std::string& name) {
        const std::string nearest = NearestWord(name, known);
        return "unknown option " + name + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
    };
    // Help, version and any spec without a value name take no value.
    const auto isSwitch = [this](const std::string& name) {
        const OptionSpec* option = find(name);
        return name == "help" || name == "version" || name == "h" || (option && option->value.empty());
    };
    // Checks Qt does not make: it stops at "--", because what follows is positional.
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        // "-aspect" is a long option with one dash too few, not -a -s -p ...
        // unless its first letter is an option of this command.
        if (argument.size() > 2 && argument[0] == '-' && argument[1] != '-'
            && !find(argument.substr(1, 1)) && argument[1] != 'h')
            return unknown(argument);
        // A switch with a value attached, such as "--alpha=yes", is refused as "--alpha takes no
        // value".
        if (argument.starts_with("--") && argument.find('=') != std::string::npos) {
            const std::string name = argument.substr(2, argument.find('=') - 2);
            if (isSwitch(name))
                return "--" + name + " takes no value";
        }
    }
    // Qt's parser takes the program's own name first.
    QStringList given{QString::fromStdString(m_command)};
    // Qt takes the command's name as the first item and skips it.
    for (const std::string& argument : arguments)
        given << QString::fromStdString(argument);
    const bool parsed = parser.parse(given);

    // Read before checking for failure, so that a mistake can still be answered with help or the
    // version.
    m_help = parser.isSet(QStringLiteral("help"));
    m_version = parser.isSet(QStringLiteral("version"));
    if (!parsed) {
        const QStringList unknownNames = parser.unknownOptionNames();
        if (!unknownNames.isEmpty()) {
            // Help or the version asked for beside a mistake still answer.
            if (m_help || m_version)
                return {};
            // Qt gives the name without dashes, and dashed puts them back by its length before the
            // nearest known name is looked up.
            return unknown(dashed(unknownNames.front().toStdString()));
        }
        // The one other mistake Qt's parser finds: a value missing at the end.
        for (const OptionSpec& option : m_options) {
            if (option.value.empty())
                continue;
            for (const std::string& name : option.names) {
                // Only an exact name as the last argument counts, e.g. a trailing "-o" gives "-o
                // needs a value (OUTPUT.png)".
                if (!arguments.empty() && (arguments.back() == dashed(name)))
                    return dashed(name) + " needs a value (" + option.value + ")";
            }
        }
        // Any other failure is reported in Qt's own words.
        return parser.errorText().toStdString();
    }
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        // Offset by 2 because help and version were declared first.
        const QCommandLineOption& qt = declared[i + 2];
        if (!parser.isSet(qt))
            continue;
        // A switch is stored with an empty value; an option that takes a value gets parser.value,
        // the last value Qt saw for it.
        m_given.emplace_back(&m_options[i], m_options[i].value.empty() ? std::string() : parser.value(qt).toStdString());
    }
    // Includes anything after "--", so a file named "-x" arrives here.
    for (const QString& argument : parser.positionalArguments())
        m_positional.push_back(argument.toStdString());
    return {};
}

bool CommandOptions::isSet(const std::string& name) const
{
    const OptionSpec* option = find(name);
    // An unknown name gives nullptr, which no entry in m_given holds, so the answer is false.
    return std::any_of(m_given.begin(), m_given.end(), [option](const auto& given) { return given.first == option; });
}

std::optional<std::string> CommandOptions::value(const std::string& name) const
{
    const OptionSpec* option = find(name);
    for (const auto& [given, value] : m_given) {
        if (given == option)
            return value;
    }
    return std::nullopt;
}

std::vector<std::string> CommandOptions::values(const std::string& name) const
{
    const OptionSpec* option = find(name);
    std::vector<std::string> all;
    // Collects the value of each matching entry, in m_given order.
    for (const auto& [given, value] : m_given) {
        if (given == option)
            all.push_back(value);
    }
    return all;
}

std::string CommandOptions::optionsHelp() const
{
    // Names in a column of 21, lines beside them; a longer name has its
    // lines start on the next line.
    constexpr std::size_t kColumn = 23;
    std::string out;
    const auto add = [&out](const OptionSpec& option) {
        std::string names;
        std::vector<std::string> shortFirst = option.names;
        // The stable sort moves one-letter names ahead of longer ones and keeps each group in its
        // own order, giving "-o, --output".
        std::stable_sort(shortFirst.begin(), shortFirst.end(),
                         [](const std::string& a, const std::string& b) { return a.size() == 1 && b.size() > 1; });
        for (const std::string& name : shortFirst)
            names += (names.empty() ? "" : ", ") + dashed(name);
        if (!option.value.empty())
            names += " " + option.value;
        std::string line = "  " + names;
        for (std::size_t i = 0; i < option.help.size(); ++i) {
            // The first help line stays beside the names only if at least one space is left before
            // column 23: "  --framing stage|wide" (22 characters) fits, "  --format yuv4mpeg|nut"
            // (23) moves down.
            if (i == 0 && line.size() + 1 <= kColumn) {
                line.resize(kColumn, ' ');
                out += line + option.help[i] + "\n";
                continue;
            }
            // An option with no help lines prints nothing at all, not even its names.
            if (i == 0)
                out += line + "\n";
            out += std::string(kColumn, ' ') + option.help[i] + "\n";
        }
    };
    for (const OptionSpec& option : m_options)
        add(option);
    add(kHelpOption);
    add(kVersionOption);
    return out;
}

std::string VersionText()
{
    return "velmora 1.0\n"
           "Copyright (C) 2026 the Velmora developers.\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
