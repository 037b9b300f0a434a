#pragma once

#include "tests/support/MediaGenerator.h"

#include <string>
#include <vector>

namespace tarnwick::test {

// Runs the built tarnwick-cli with the arguments; its output and errors go to output.
inline int RunCli(const std::vector<std::string>& arguments, std::string& output)
{
    std::vector<std::string> command = {TARNWICK_CLI_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, &output);
}

} // namespace tarnwick::test
