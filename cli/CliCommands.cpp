#include "cli/CliCommands.h"

#include "engine/AVProbe.h"
#include "engine/FFmpegLoader.h"

#include <ostream>

namespace tarnwick {

namespace {

constexpr char kUsage[] =
    "Usage: tarnwick-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  info FILE...   describe each media file: container, duration, bit rate,\n"
    "                 streams and tags\n"
    "  --help         show this text\n"
    "\n"
    "Exit status: 0 when every file was handled, 1 when one or more failed,\n"
    "2 for a usage error.\n";

// The report's lines end in CR LF for the program's windows; a terminal wants LF.
std::string WithLineFeeds(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            result += text[i];
    return result;
}

int Info(const std::vector<std::string>& files, std::ostream& out, std::ostream& err)
{
    if (files.empty()) {
        err << "tarnwick-cli: info needs at least one file\n" << kUsage;
        return 2;
    }
    int status = 0;
    TAVProbe probe;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!probe.LoadFile(files[i])) {
            err << "tarnwick-cli: " << probe.LastError() << '\n';
            status = 1;
            continue;
        }
        if (i > 0)
            out << '\n';
        out << WithLineFeeds(probe.GetInfoText());
        probe.CloseFile();
    }
    return status;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string& command = arguments[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    if (!FFmpegLoader().LoadLibs(kEngineLibrarySet)) {
        err << "tarnwick-cli: " << FFmpegLoader().LastError() << '\n';
        return 1;
    }
    if (command == "info")
        return Info({arguments.begin() + 1, arguments.end()}, out, err);
    err << "tarnwick-cli: unknown command '" << command << "'\n" << kUsage;
    return 2;
}

} // namespace tarnwick
