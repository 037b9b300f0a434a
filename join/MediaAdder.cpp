/*
 * Turns what a user picks, types or drops into a list of media paths, then probes each path. The
 * extension test reads its list from the same filter table the open dialog shows, so a pattern
 * added to a filter is also accepted from dropped folders. Dropped folders are expanded to their
 * media files, typed names are split and made absolute, and typed and chosen lists are merged
 * without repeats. ProbeMediaFile turns each failed check into a reason string, and TProbeBatch
 * runs those probes in order on its own thread, reporting each outcome and then the finish through
 * callbacks.
 */
#include "join/MediaAdder.h"

#include "engine/common/TextRoutines.h"
#include "engine/probe/AVProbe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// The older list first, then what phones, cameras and the web write today (WebM, AVCHD, MXF, raw HEVC, ...).
const char kVideoPatterns[] = "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.3G2;*.M4V;*.MP4;*.MPG;*.MPEG;"
                              "*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.SWF;"
                              "*.WEBM;*.OGV;*.MXF;*.MTS;*.M2TS;*.M2T;*.MOD;*.TOD;*.3GPP;*.3GPP2;*.F4V;*.QT;*.DV;"
                              "*.DIVX;*.MJPG;*.MJPEG;*.GIF;*.MPV;*.M1V;*.M2V;*.HEVC;*.H265;*.H264;*.264;*.IVF;*.Y4M;"
                              "*.NUT;*.WTV;";
const char kAudioPatterns[] = "*.MP3;*.AAC;*.WAV;*.WMA;*.OGG;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;"
                              "*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;"
                              "*.OPUS;*.WEBA;*.OGA;*.SPX;*.M4B;*.M4R;*.3GA;*.AMR;*.AWB;*.AIFF;*.AIF;*.AIFC;*.AU;*.SND;"
                              "*.CAF;*.W64;*.EAC3;*.EC3;*.TAK;*.DSF;";

// The extensions of every filter but "All files", without "*.".
std::vector<std::string> KnownExtensions()
{
    // Each filter's pattern string is split at ';', so "*.mpg;*.mpeg" gives "mpg" and "mpeg". The
    // same extension can appear twice in different cases, such as "MP4" from the video list and
    // "mp4" from its own filter; the case-blind lookup treats them alike.
    std::vector<std::string> extensions;
    for (const auto& [name, patterns] : OpenDialogFilters()) {
        size_t start = 0;
        while (start < patterns.size()) {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos)
                end = patterns.size();
            const std::string pattern = patterns.substr(start, end - start);
            // The size check drops a bare "*.", and the "*.*" test drops the All files pattern, so
            // that filter adds nothing.
            if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern != "*.*")
                extensions.push_back(pattern.substr(2));
            // A trailing ';', as in kVideoPatterns, ends the loop cleanly: start then equals the
            // string size.
            start = end + 1;
        }
    }
    return extensions;
}

// Removes a leading "path: " from the probe's error text, so the reason does not repeat the path
// that AddFailuresText already prints before it.
std::string WithoutPathPrefix(const std::string& text, const std::string& path)
{
    const std::string prefix = path + ": ";
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& OpenDialogFilters()
{
    // A function-local static, built on the first call; every caller gets a reference to the same
    // vector.
    static const std::vector<std::pair<std::string, std::string>> filters = {
        {"All Supported Video Formats", kVideoPatterns},
        {"All Supported Audio Formats", kAudioPatterns},
        {"AVI files (*.avi)", "*.avi"},
        {"MPEG4 files (*.mp4)", "*.mp4"},
        {"MPEG files (*.mpg,*.mpeg)", "*.mpg;*.mpeg"},
        {"3GP files (*.3gp,*.3g2)", "*.3gp;*.3g2"},
        {"Itunes Video files (*.m4v)", "*.m4v"},
        {"Windows Media files (*.wmv,*.asf)", "*.wmv;*.asf"},
        {"Real Media files (*.rm,*.rmvb)", "*.rm;*.rmvb"},
        {"Video CD files (*.dat)", "*.dat"},
        {"Quick Time files (*.mov)", "*.mov"},
        {"Flash Video files (*.flv)", "*.flv"},
        {"Matroska Video files (*.mkv)", "*.mkv"},
        {"WebM Video files (*.webm)", "*.webm"},
        {"Ogg Video files (*.ogv)", "*.ogv"},
        {"MXF files (*.mxf)", "*.mxf"},
        {"MJPEG Video files (*.mjpg,*.mjpeg)", "*.mjpg;*.mjpeg"},
        {"Animated GIF files (*.gif)", "*.gif"},
        {"H.264/MPEG4 AVC Video files (*.mts,*.m2ts)", "*.mts;*.m2ts"},
        {"DVD video object files (*.vob)", "*.vob"},
        {"MPEG-1 Video files (*.mpv)", "*.mpv"},
        {"Video Transport Stream files (*.ts)", "*.ts"},
        {"TP Video files (*.tp)", "*.tp"},
        {"Maceomeida Flash files (*.swf)", "*.swf"},
        {"MP3 Audio files (*.mp3)", "*.mp3"},
        {"Advanced Audio Coding files (*.aac)", "*.aac"},
        {"Monkey's Audio files (*.ape)", "*.ape"},
        {"Ogg Vorbis Audio files (*.ogg)", "*.ogg"},
        {"Opus Audio files (*.opus)", "*.opus"},
        {"WebM Audio files (*.weba)", "*.weba"},
        {"FLAC Audio files (*.flac)", "*.flac"},
        {"WAV Audio files (*.wav)", "*.wav"},
        {"Windows Media Audio files (*.wma)", "*.wma"},
        {"MusePack Audio files (*.mpc)", "*.mpc"},
        {"MPEG Audio files (*.mpa)", "*.mpa"},
        {"MPEG-4 Audio files (*.m4a)", "*.m4a"},
        {"Matroska Audio files (*.mka)", "*.mka"},
        {"DTS Audio files (*.dts)", "*.dts"},
        {"Audio Codec 3 files (*.ac3)", "*.ac3"},
        {"Speex Audio files (*.spx)", "*.spx"},
        {"Real Audio files (*.ra,*.ram)", "*.ra;*.ram"},
        {"MPEG Layer II Compressed Audio files (*.mp2)", "*.mp2"},
        {"All files (*.*)", "*.*"},
    };
    return filters;
}

bool IsMediaFileName(const std::string& name)
{
    // Built once, on the first call, from the filter table and kept for the rest of the process.
    static const std::vector<std::string> extensions = KnownExtensions();
    const size_t dot = name.rfind('.');
    // There is no extension when the name has no dot, only a leading dot (".mp4"), or its last dot
    // sits before a '/' (as in "a.b/c").
    if (dot == std::string::npos || dot == 0 || name.find('/', dot) != std::string::npos)
        return false;
    const std::string extension = name.substr(dot + 1);
    // Compared with strcasecmp, so "clip.MkV" matches "MKV".
    return std::any_of(extensions.begin(), extensions.end(), [&extension](const std::string& known) {
        return strcasecmp(known.c_str(), extension.c_str()) == 0;
    });
}

std::vector<std::string> ExpandDroppedPaths(const std::vector<std::string>& paths)
{
    std::vector<std::string> expanded;
    for (const std::string& path : paths) {
        std::error_code error;
        // If the check fails (for example, the path is missing), the path is not treated as a
        // folder and is passed on as is, so ProbeMediaFile reports why it cannot be read.
        if (!std::filesystem::is_directory(path, error)) {
            expanded.push_back(path);
            continue;
        }
        std::vector<std::string> files;
        // Only the folder's own entries are read, not its subfolders. The constructor's error_code
        // form gives an empty range for a folder that cannot be opened.
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            std::error_code kindError;
            // Entries whose type cannot be read count as not regular and are left out.
            if (entry.is_regular_file(kindError) && IsMediaFileName(entry.path().filename().string()))
                files.push_back(entry.path().string());
        }
        // Each folder's files are sorted as whole path strings, byte by byte, so upper case sorts
        // before lower case. They stay together at the place the folder had among the dropped
        // paths.
        std::sort(files.begin(), files.end());
        expanded.insert(expanded.end(), files.begin(), files.end());
    }
    return expanded;
}

std::vector<std::string> TypedFileNames(const std::string& text, const std::string& folder)
{
    std::vector<std::string> names;
    // Without quotes, the whole trimmed text is one name, spaces included.
    if (text.find('"') == std::string::npos) {
        if (const std::string name = TrimText(text); !name.empty())
            names.push_back(name);
    } else {
        // Quotes are taken in pairs. Text outside the pairs and an unmatched last quote are
        // dropped, and "" gives no name; "a.mp4" x "b.webm" gives a.mp4 and b.webm.
        for (size_t open = text.find('"'); open != std::string::npos;) {
            const size_t close = text.find('"', open + 1);
            if (close == std::string::npos)
                break;
            if (close > open + 1)
                names.push_back(text.substr(open + 1, close - open - 1));
            open = text.find('"', close + 1);
        }
    }
    // Names are never empty here, so front() is valid. "~/" is expanded only when HOME is set;
    // otherwise it falls to the join below. A name not starting with '/' is joined to folder:
    // "b.webm" in "/v" becomes "/v/b.webm".
    for (std::string& name : names) {
        if (name.rfind("~/", 0) == 0 && std::getenv("HOME"))
            name = std::string(std::getenv("HOME")) + name.substr(1);
        else if (name.front() != '/')
            name = (std::filesystem::path(folder) / name).string();
    }
    return names;
}

std::vector<std::string> TypedAndChosenFiles(const std::vector<std::string>& typed,
                                             const std::vector<std::string>& chosen)
{
    std::vector<std::string> files;
    // Typed names go in first, so their order wins. A chosen name that is equal as a string to one
    // already in the list is skipped.
    for (const auto* names : {&typed, &chosen})
        for (const std::string& name : *names)
            if (std::find(files.begin(), files.end(), name) == files.end())
                files.push_back(name);
    return files;
}

TProbeOutcome ProbeMediaFile(const std::string& path)
{
    // Kind starts as Failed, so each early return that sets only Reason reports a failure.
    TProbeOutcome outcome;
    outcome.Path = path;
    struct stat status {};
    // stat follows symbolic links; the errno text, such as "No such file or directory", becomes
    // the reason.
    if (::stat(path.c_str(), &status) != 0) {
        outcome.Reason = std::strerror(errno);
        return outcome;
    }
    // A folder is Skipped and has no reason, which sets it apart from a failure.
    if (S_ISDIR(status.st_mode)) {
        outcome.Kind = TProbeOutcome::Skipped;
        return outcome;
    }
    // access tests read permission for the real user ID.
    if (::access(path.c_str(), R_OK) != 0) {
        outcome.Reason = std::strerror(errno);
        return outcome;
    }
    // Empty files are turned away before the probe opens them.
    if (status.st_size == 0) {
        outcome.Reason = "the file is empty";
        return outcome;
    }
    TAVProbe probe;
    if (!probe.LoadFile(path)) {
        outcome.Reason = WithoutPathPrefix(probe.LastError(), path);
        return outcome;
    }
    // The file needs at least one video or audio stream; other streams alone do not count.
    if (probe.VideoStreamCount() <= 0 && probe.AudioStreamCount() <= 0) {
        outcome.Reason = "no picture or sound found";
        return outcome;
    }
    TFileStreamInfo info;
    // Duration stays 0 when the file info cannot be read or holds no positive duration.
    outcome.DurationUs = probe.GetFileStreamInfo(info) && info.Duration > 0 ? info.Duration : 0;
    // Picture is filled only when the first video stream's info can be read, so it stays empty for
    // sound-only files.
    if (TVideoStreamInfo picture; probe.FirstVideoStream() >= 0 && probe.GetVideoStreamInfo(probe.FirstVideoStream(), picture))
        outcome.Picture = PictureText(picture);
    outcome.Kind = TProbeOutcome::Probed;
    return outcome;
}

std::string AddFailuresText(const std::vector<TProbeOutcome>& failures)
{
    // The heading is singular or plural, followed by one line per failure in the form "path
    // (reason)".
    std::string text = failures.size() == 1 ? "This file could not be added:" : "These files could not be added:";
    for (const TProbeOutcome& failure : failures)
        text += "\n" + failure.Path + " (" + failure.Reason + ")";
    return text;
}

TProbeBatch::TProbeBatch(std::vector<std::string> paths, TOutcomeHandler onOutcome, std::function<void()> onFinished)
    : m_Paths(std::move(paths)), m_OnOutcome(std::move(onOutcome)), m_OnFinished(std::move(onFinished))
{
    // The thread starts in the constructor body, so every member is already initialized when Run
    // reads it.
    m_Thread = std::thread([this] { Run(); });
}

TProbeBatch::~TProbeBatch()
{
    // Cancel comes before the join, so destruction waits only for the file being probed and the
    // finished handler.
    Cancel();
    Wait();
}

void TProbeBatch::Wait()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void TProbeBatch::Run()
{
    // m_Cancelled is checked only between files. A probe that is already running finishes, and its
    // outcome is still delivered.
    for (const std::string& path : m_Paths) {
        if (m_Cancelled)
            break;
        TProbeOutcome outcome;
        // A std::exception from the probe becomes a Failed outcome carrying its message, so one
        // bad file does not end the batch.
        try {
            outcome = ProbeMediaFile(path);
        } catch (const std::exception& e) {
            outcome.Path = path;
            outcome.Reason = e.what();
        }
        m_OnOutcome(outcome);
    }
    // Called both at the normal end and after a cancel, on the batch's own thread.
    m_OnFinished();
}

} // namespace tarnwick
