#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// The one description of each program's commands and options: the parsers look
// options up here, and --help, "help COMMAND", the manual pages and the shell
// completion are written from it, so none of them can drift from the others.

struct THelpOption {
    std::string Name;  // "--profile", "-o"
    std::string Value; // "CODE"; empty for a switch
    std::string Text;
    bool Joined = false; // given as NAME=VALUE in one argument, as in --progress=json
    // What the shell completes for the value: "files", "folders", "profiles", or the choices "a b c".
    std::string Completes = "";
};

struct THelpCommand {
    std::string Name;
    std::vector<std::string> Synopses; // without the program's name: "info [--json] FILE..."
    std::string Text;                  // paragraphs separated by "\n\n"
    std::vector<THelpOption> Options;
};

struct THelpEntry {
    std::string Term, Text;
};

// A titled list of terms: the JSON fields, the exit statuses, the files.
struct THelpSection {
    std::string Title, Intro;
    std::vector<THelpEntry> Entries;
};

struct TProgramHelp {
    std::string Program;               // "tarnwick-cli"
    std::string Summary;               // the manual's NAME line
    std::vector<std::string> Synopses; // program-wide forms, without the name
    std::string Description;           // paragraphs separated by "\n\n"
    std::vector<THelpCommand> Commands;
    std::vector<THelpOption> Options; // taken before or without a command
    std::vector<THelpSection> Sections;
    std::vector<THelpEntry> Examples; // what it does, the command
    std::vector<std::string> SeeAlso; // "ffprobe(1)"
};

const TProgramHelp& CliHelp();
const TProgramHelp& ProgramHelp();

// Null when the program has no such command.
const THelpCommand* FindHelpCommand(const TProgramHelp& help, const std::string& name);
// The option an argument names ("--progress=json" names --progress); null when none.
const THelpOption* FindHelpOption(const std::vector<THelpOption>& options, const std::string& argument);
// The value a joined option carries: "json" of "--progress=json".
std::string JoinedValue(const std::string& argument);

// "tarnwick-cli 3.30.0.0"
std::string VersionLine(const TProgramHelp& help);
// --help: the forms, commands and options, and the exit statuses.
std::string UsageText(const TProgramHelp& help);
// "help COMMAND": the command's forms, what it does and each of its options.
std::string CommandUsageText(const TProgramHelp& help, const THelpCommand& command);
// The manual page in roff (man macros), section 1.
std::string ManualPage(const TProgramHelp& help);

} // namespace tarnwick
