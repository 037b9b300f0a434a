#pragma once

#include "app/OutputOptions.h"
#include "app/TaskRecord.h"

#include <string>
#include <vector>

namespace tarnwick {

class TAVProbe;
class TFFmpegVCL;

// What the builder needs of a file the probe has open.
TSourceFacts SourceFactsFromProbe(TAVProbe& probe);

struct TQueuedRun {
    std::string OutputFile;
    int64_t RunLength = 0; // microseconds: the queued files' lengths together
};

// Queues the files, in order, as one engine task that joins them into one
// output of the profile, as Start does: every file is probed and its input
// options are built; the output options come from the last file. False with
// the reason in error when a file or the output cannot be set up.
bool QueueJoinedRun(TFFmpegVCL& engine, const TOutputOptionsBuilder& builder, const std::string& settingsFile,
                    const std::string& catalogFile, int code, std::vector<TlvFilesRecord>& records,
                    TQueuedRun& run, std::string& error);

} // namespace tarnwick
