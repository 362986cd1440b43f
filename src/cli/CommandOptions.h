#pragma once

#include <optional>
#include <string>
#include <vector>

// One option of a command: its names ("o" and "output"), the name of its
// value (empty for a switch) and its lines in the command's help, each
// already wrapped to the help's right-hand column.
struct OptionSpec {
    std::vector<std::string> names;
    std::string value;
    std::vector<std::string> help;
};

// The arguments of one command, parsed as GNU tools and FFmpeg's users
// expect: "--frames 5" and "--frames=5", "-o out.png" and "-oout.png",
// bundled switches ("-qn"), "--" before a file whose name starts with a
// dash. Every command also takes -h/--help and --version. The option
// table is the one place an option is declared: the parser and the help
// text both read it.
class CommandOptions {
public:
    CommandOptions(std::string command, std::vector<OptionSpec> options);

    // Empty when the arguments parse; otherwise the problem in one line,
    // naming an unknown option and the known one probably meant.
    std::string parse(const std::vector<std::string>& arguments);

    bool helpAsked() const { return m_help; }
    bool versionAsked() const { return m_version; }
    // Whether an option (by any of its names) was given, and its last value.
    bool isSet(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    // Every value an option was given, in order (for one that may repeat).
    std::vector<std::string> values(const std::string& name) const;
    const std::vector<std::string>& positional() const { return m_positional; }

    // The options block of the help: each option's names, its value and
    // its lines, -h/--help and --version last.
    std::string optionsHelp() const;

private:
    const OptionSpec* find(const std::string& name) const;

    std::string m_command;
    std::vector<OptionSpec> m_options;
    std::vector<std::pair<const OptionSpec*, std::string>> m_given;
    std::vector<std::string> m_positional;
    bool m_help = false;
    bool m_version = false;
};

// The version line every command prints for --version, with the licence.
std::string VersionText();
