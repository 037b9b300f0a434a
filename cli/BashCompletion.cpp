/*
 * Builds a bash completion script as one string from the help table. The table's commands become
 * the choices for the first word, each command's options become a case arm that sets $options, and
 * each option taking a separate value gets a "command:option" arm naming what completes that
 * value. The emitted function finds the command as the first word after the program that does not
 * start with "-". It then tries the value arms against the previous word, and otherwise offers
 * options when the current word starts with "-" and files when it does not.
 */
#include "cli/BashCompletion.h"

#include "core/CommandHelp.h"

namespace tarnwick {

namespace {

// Space-separated words for a compgen -W list; an option whose value is joined appears with its
// "=" and value, such as "--progress=json", while an option with a separate value appears as its
// name alone.
std::string Words(const std::vector<THelpOption>& options)
{
    std::string words;
    for (const THelpOption& option : options)
        words += (words.empty() ? "" : " ") + (option.Joined ? option.Name + "=" + option.Value : option.Name);
    return words;
}

// The case arm completing the value of an option.
std::string ValueArm(const std::string& command, const THelpOption& option)
{
    // The pattern is "command:option" because the script matches on "$command:$prev", so the arm
    // fires when the word before the cursor is that option.
    std::string arm = "    " + command + ":" + option.Name + ")\n        ";
    if (option.Completes == "files")
        arm += "_tarnwick_cli_reply -f";
    else if (option.Completes == "folders")
        arm += "_tarnwick_cli_reply -d";
    else if (option.Completes == "profiles")
        arm += "_tarnwick_cli_reply -W \"$(\"$program\" profiles 2>/dev/null | awk '{ print $1 }')\"";
    else if (!option.Completes.empty())
        arm += "_tarnwick_cli_reply -W \"" + option.Completes + "\"";
    else
        arm += ":"; // a number or a text: nothing to offer
    // The "return" keeps the script from going on to offer the command's options where a value is
    // expected.
    return arm + "\n        return ;;\n";
}

} // namespace

std::string BashCompletion(const TProgramHelp& help)
{
    std::string commands, optionArms, valueArms;
    for (const THelpCommand& command : help.Commands) {
        commands += (commands.empty() ? "" : " ") + command.Name;
        optionArms += "    " + command.Name + ") options=\"" + Words(command.Options) + "\" ;;\n";
        // Only options whose value is a separate word get a value arm; a joined value already sits
        // in the option word that Words lists.
        for (const THelpOption& option : command.Options)
            if (!option.Value.empty() && !option.Joined)
                valueArms += ValueArm(command.Name, option);
    }
    return "# bash completion for " + help.Program +
           ", written by the build from the table its --help comes from.\n"
           "\n"
           "# Fills COMPREPLY from compgen: -W \"WORDS\", -f or -d; a reply per line: file names may hold blanks.\n"
           "_tarnwick_cli_reply()\n"
           "{\n"
           "    local IFS=$'\\n'\n"
           "    if [[ $1 == -W ]]; then\n"
           "        COMPREPLY=($(compgen -W \"${2// /$'\\n'}\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen \"$1\" -- \"$cur\"))\n"
           "        compopt -o filenames 2>/dev/null\n"
           "    fi\n"
           "}\n"
           "\n"
           "_tarnwick_cli()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    local program=${COMP_WORDS[0]} command= options= i\n"
           "    COMPREPLY=()\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "        -*) ;;\n"
           "        *) command=${COMP_WORDS[i]}; break ;;\n"
           "        esac\n"
           "    done\n"
           "    if [[ -z $command ]]; then\n"
           "        _tarnwick_cli_reply -W \"" + commands + " " + Words(help.Options) + "\"\n"
           "        return\n"
           "    fi\n"
           "    case $command:$prev in\n" +
           valueArms +
           "    esac\n"
           "    if [[ $command == help ]]; then\n"
           "        (( i == COMP_CWORD - 1 )) && _tarnwick_cli_reply -W \"" + commands + "\"\n"
           "        return\n"
           "    fi\n"
           "    case $command in\n" +
           optionArms +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        _tarnwick_cli_reply -W \"$options\"\n"
           "    else\n"
           "        _tarnwick_cli_reply -f\n"
           "    fi\n"
           "}\n"
           "complete -F _tarnwick_cli " + help.Program + "\n";
}

} // namespace tarnwick
