#pragma once

#include <string>

namespace tarnwick {

struct TProgramHelp;

// A bash completion script for the program's commands, each command's options and
// their values (profile codes from "PROGRAM profiles", folders, files), files otherwise.
std::string BashCompletion(const TProgramHelp& help);

} // namespace tarnwick
