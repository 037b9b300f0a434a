/*
 * Helpers for the profile conversion tests: paths to the shipped settings and catalogue, which 4K
 * profiles to skip under ASan or TSan, and one full conversion of a source with a profile's
 * defaults through QueueJoinedRun and the engine.
 */
#include "tests/join/ProfileRun.h"

#include "catalogue/FormatCatalogue.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "engine/conversion/ConversionComponent.h"
#include "join/ConversionRun.h"

#include <filesystem>
#include <vector>

namespace tarnwick::test {

std::string ShippedSettingsFile() { return std::string(TARNWICK_SOURCE_DATA_DIR) + "/tarnwick.ini"; }
std::string ShippedCatalogFile() { return std::string(TARNWICK_SOURCE_DATA_DIR) + "/tarnwickformat.ini"; }

bool LeftOutUnderSanitizers(int code)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Under ASan or TSan only profiles whose shipped size is 3840x2160 are skipped; other builds
    // skip none.
    return TIniFile(ShippedSettingsFile(), true).ReadString(ProfileSectionName(code), "paraVideoSize", "") ==
           "3840x2160";
#else
    (void)code;
    return false;
#endif
}

std::string ConvertWithProfileDefaults(int code, const std::string& source, const std::string& workFolder,
                                       const std::string& tag, std::string& error)
{
    const std::string settingsFile = workFolder + "/tarnwick.ini";
    // An existing settings file in the work folder is kept, so only the first run copies the
    // shipped one.
    if (!std::filesystem::exists(settingsFile))
        std::filesystem::copy_file(ShippedSettingsFile(), settingsFile);
    TOutputOptionsBuilder builder(settingsFile, ShippedCatalogFile(), MessageService());
    builder.SetOutputFolder(workFolder + "/out-" + tag);
    TFFmpegVCL engine;
    TTerminateInfo outcome;
    engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        // Only terminations carrying a task index are kept, and outcome is read as soon as
        // StartTask returns.
        if (info.TaskIndex >= 0)
            outcome = info;
    };
    std::vector<TlvFilesRecord> records(1);
    records[0].SourceFile = source;
    TQueuedRun run;
    if (!QueueJoinedRun(engine, builder, settingsFile, ShippedCatalogFile(), code, records, run, error)) {
        error = "set-up failed: " + error;
        return {};
    }
    engine.StartTask(0);
    if (!outcome.Finished) {
        error = "conversion failed: " + outcome.ExceptionMsg;
        return {};
    }
    return run.OutputFile;
}

} // namespace tarnwick::test
