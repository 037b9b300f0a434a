#include "app/ConversionRun.h"

#include "catalogue/FormatCatalogue.h"
#include "catalogue/IniFile.h"
#include "engine/AVProbe.h"
#include "engine/FFmpegVCL.h"

namespace tarnwick {

TSourceFacts SourceFactsFromProbe(TAVProbe& probe)
{
    TSourceFacts facts;
    TVideoStreamInfo video;
    if (probe.FirstVideoStream() >= 0 && probe.GetVideoStreamInfo(probe.FirstVideoStream(), video)) {
        facts.HasVideo = true;
        facts.Width = video.Width;
        facts.Height = video.Height;
        facts.VideoBitRate = video.BitRate;
    }
    TAudioStreamInfo audio;
    if (probe.FirstAudioStream() >= 0 && probe.GetAudioStreamInfo(probe.FirstAudioStream(), audio)) {
        facts.SampleRate = audio.SampleRate;
        facts.AudioBitRate = audio.BitRate;
    }
    return facts;
}

bool QueueJoinedRun(TFFmpegVCL& engine, const TOutputOptionsBuilder& builder, const std::string& settingsFile,
                    const std::string& catalogFile, int code, std::vector<TlvFilesRecord>& records,
                    TQueuedRun& run, std::string& error)
{
    engine.ClearTasks();
    const std::string extension = TFormatCatalogue(catalogFile).FileExt(code);
    const std::string zoom = TIniFile(settingsFile).ReadString(ProfileSectionName(code), "parazoom", "lbox");
    TOutputOptions output;
    TInputOptions lastInput;
    run = TQueuedRun{};
    for (TlvFilesRecord& record : records) {
        TInputOptions input;
        input.FileName = record.SourceFile;
        TAVProbe& probe = engine.Probe();
        if (!probe.LoadFile(record.SourceFile)) {
            error = probe.LastError();
            return false;
        }
        input.FileFormat = probe.ForcedFormat();
        if (record.TrimStart >= 0)
            input.StartTime = record.TrimStart;
        run.OutputFile = builder.MakeOutputName(probe.GetFileName(), "." + extension);
        record.ZoomMode = zoom;
        TFileStreamInfo file;
        if (probe.GetFileStreamInfo(file) && file.Duration > 0)
            run.RunLength += file.Duration;
        // Here the builder serves the input options and its side effects.
        TOutputOptions discarded;
        builder.BuildOutputOptions(record, code, discarded, SourceFactsFromProbe(probe), input);
        probe.CloseFile();
        const bool added = engine.TaskCount() == 0 ? engine.AddTask(record.SourceFile, &input) >= 0
                                                   : engine.AddInputFile(0, record.SourceFile, &input);
        if (!added) {
            error = engine.LastError();
            return false;
        }
        lastInput = input;
    }
    if (records.empty()) {
        error = "Please select a file by clicking the check box!";
        return false;
    }
    // The output's options come from the last file.
    TAVProbe& probe = engine.Probe();
    if (!probe.LoadFile(records.back().SourceFile)) {
        error = probe.LastError();
        return false;
    }
    builder.BuildOutputOptions(records.back(), code, output, SourceFactsFromProbe(probe), lastInput);
    probe.CloseFile();
    output.Join = true;
    if (!engine.SetOutputFile(0, run.OutputFile, &output)) {
        error = engine.LastError();
        return false;
    }
    return true;
}

} // namespace tarnwick
