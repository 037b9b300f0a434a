#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {

// The command line's commands; returns the process exit status.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace tarnwick
