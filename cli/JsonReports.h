#pragma once

#include "core/JsonText.h"

#include <string>
#include <vector>

namespace tarnwick {

class TCustomAVProbe;
class TFormatCatalogue;

// The objects of the scripting output; their fields are listed in the manual's JSON OUTPUT.

// A loaded probe's file: container, tags and streams.
TJsonObject FileInfoJson(TCustomAVProbe& probe, const std::string& file);
// A file that could not be read.
TJsonObject FileErrorJson(const std::string& file, const std::string& error);
// A profile as the catalogue describes it.
TJsonObject ProfileJson(int code, const TFormatCatalogue& catalogue);

// One progress report of a join.
struct TJoinProgress {
    int FileIndex = -1, FileCount = 0;
    std::string File;
    double SecondsDone = 0, SecondsTotal = -1, Elapsed = 0;
    int64_t Size = 0;
};
TJsonObject JoinProgressJson(const TJoinProgress& progress);

// How a join ended.
struct TJoinOutcome {
    int ExitStatus = 0;
    bool Finished = false;
    std::string Output, Error;
    std::vector<std::string> Problems;
};
TJsonObject JoinDoneJson(const TJoinOutcome& outcome);

} // namespace tarnwick
