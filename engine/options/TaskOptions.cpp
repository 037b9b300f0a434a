/*
 * Turns "name=value" option text into settings for an encoding run. Named handlers in m_Handlers
 * fill m_State, and any other name is tried, in order, as a legacy name, as an option of the
 * per-media-type codec contexts or the format and scaler contexts (kept purely as option stores),
 * or as an option of the encoder chosen for a stream kind. Presets (built in or read from a file)
 * and disc targets expand into further ApplyOption or ApplyGenericOption calls. Codec names should
 * be set before an encoder's own options, because those options are checked against the chosen
 * encoder. Afterwards PrepareCodecContext and MuxerOptions hand the gathered values to real
 * library objects.
 */
#include "engine/options/TaskOptions.h"

#include "engine/common/FFmpegException.h"
#include "engine/common/ProgramFolder.h"
#include "engine/common/TextRoutines.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/options/BuiltinPresets.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tarnwick {

namespace {

// Indexed by the TNorm value DetectNorm returns; only used for the "Assuming ... for target." log
// line.
const char* const kNormNames[] = {"PAL", "NTSC", "NTSC"};
// Frame-rate text per norm, indexed like kNormNames and passed to the "r" handler by SetTarget.
const char* const kNormFrameRates[] = {"25", "30000/1001", "24000/1001"};

// The MPEG disc targets; generic options are applied in this order after "g".
struct TMpegTarget {
    // Matched exactly against the target name left after SetTarget's caller strips a "pal-",
    // "ntsc-" or "film-" prefix.
    const char* Type;
    const char* Video;
    const char* Audio;
    const char* Format;
    const char* NtscSize;
    const char* PalSize;
    // Applied through ApplyGenericOption in list order after "g", so names such as "muxrate" and
    // "flags" still pass through the legacy translation.
    std::vector<std::pair<const char*, const char*>> Generic;
    int SampleRate;
    // True only for vcd: channels are forced to 2 there; for svcd and dvd only a channel count of
    // 1 is raised to 2.
    bool AlwaysStereo; // else only a mono setting becomes stereo
    // Evaluates to (36000 + 3600) / 90000 = 0.44 seconds for vcd; the other two targets use 0 and
    // keep the current preload.
    double MuxPreload; // seconds; 0 leaves the setting alone
    const char* Aspect; // when none is set
};

// Searched by SetTarget; "dv" and "dv50" are handled there before this table is consulted.
const TMpegTarget kMpegTargets[] = {
    {"vcd", "mpeg1video", "mp2", "vcd", "352x240", "352x288",
     {{"b", "1150000"}, {"maxrate", "1150000"}, {"minrate", "1150000"}, {"bufsize", "327680"}, {"ab", "224000"},
      {"packetsize", "2324"}, {"muxrate", "1411200"}},
     44100, true, (36000 + 3 * 1200) / 90000.0, "4:3"},
    {"svcd", "mpeg2video", "mp2", "svcd", "480x480", "480x576",
     {{"b", "2040000"}, {"maxrate", "2516000"}, {"minrate", "0"}, {"bufsize", "1835008"}, {"flags", "+scan_offset"},
      {"ab", "224000"}, {"packetsize", "2324"}},
     44100, false, 0, "4:3"},
    {"dvd", "mpeg2video", "ac3", "dvd", "720x480", "720x576",
     {{"b", "6000000"}, {"maxrate", "9000000"}, {"minrate", "0"}, {"bufsize", "1835008"}, {"ab", "448000"},
      {"packetsize", "2048"}, {"muxrate", "10080000"}},
     48000, false, 0, "16:9"},
};

// Every validation failure in this file goes through here; the exception leaves the handler, so
// options later on the same line list are not applied.
[[noreturn]] void Refuse(const std::string& message) { throw FFmpegException(message); }

// CR LF, CR, LF and the literal "<CRLF>" all end a line.
std::string WithLineFeeds(const std::string& text)
{
    // Example: "a\r\nb<CRLF>c\rd" becomes "a\nb\nc\nd", so each form of line end yields exactly
    // one line break.
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result += '\n';
            // A CR LF pair is folded into one line feed by skipping the LF; a lone CR still gives
            // one.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text.compare(i, 6, "<CRLF>") == 0) {
            result += '\n';
            // Advancing 5 here plus the loop's own ++i steps past all six characters of "<CRLF>".
            i += 5;
        } else {
            result += text[i];
        }
    }
    return result;
}

// The text is trimmed first, so leading and trailing blank lines vanish while blank lines inside
// stay as empty strings; a final line feed produces no extra empty entry.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(WithLineFeeds(TrimText(text)));
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Only the exact text "0" is false; every other value switches the setting on.
bool IsTrue(const std::string& value) { return value != "0"; }

// Wraps av_parse_time, whose result is in microseconds; duration mode reads forms such as "90" or
// "00:01:30.5", date mode reads a date and time. A parse failure becomes a refusal naming the
// option.
int64_t ParseTime(const std::string& option, const std::string& value, bool duration)
{
    int64_t result = 0;
    if (av_parse_time(&result, value.c_str(), duration ? 1 : 0) < 0)
        Refuse(FormatText("Invalid %s value for %s: %s", duration ? "duration" : "date", option.c_str(),
                          value.c_str()));
    return result;
}

// Numbers as C's strtol with base 0 reads them, one separator skipped between.
std::vector<long> SeparatedNumbers(const std::string& value, int count)
{
    // Example: "0:1:2" with count 4 gives {0, 1, 2}; "010:3" gives {8, 3} because base 0 reads a
    // leading 0 as octal. The result always holds at least one number, since strtol yields 0 for
    // empty text.
    std::vector<long> numbers;
    const char* p = value.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        numbers.push_back(std::strtol(p, &end, 0));
        p = end;
        // Stopping at the end lets callers use the vector's size to tell which trailing parts were
        // given.
        if (*p == '\0')
            break;
        // Skips exactly one character of any kind, so ":", "." or "," all work as separators.
        ++p;
    }
    return numbers;
}

// Packs the first character into the lowest byte: "abcd" gives 'a' | 'b' << 8 | 'c' << 16 | 'd' <<
// 24. The tag handlers check for exactly four characters before calling.
uint32_t FourCC(const std::string& value)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(value[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(value[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(value[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(value[3])) << 24;
}

// Needs 64 comma-separated integers read with atoi; a missing comma before the 64th refuses with
// the index reached, and text after the 64th value is ignored.
std::array<uint16_t, 64> ParseMatrix(const std::string& text)
{
    std::array<uint16_t, 64> matrix{};
    const char* p = text.c_str();
    for (int i = 0;; ++i) {
        matrix[static_cast<size_t>(i)] = static_cast<uint16_t>(std::atoi(p));
        if (i == 63)
            break;
        p = std::strchr(p, ',');
        if (p == nullptr)
            Refuse(FormatText("Syntax error in matrix \"%s\" at coeff %d", text.c_str(), i));
        ++p;
    }
    return matrix;
}

// Local time as HHMMSS, e.g. 14:05:09 gives "140509"; used to name the default vstats file.
std::string ClockText()
{
    const time_t now = std::time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    // Six digits and the terminator fit easily in the 16-byte buffer.
    std::strftime(text, sizeof text, "%H%M%S", &parts);
    return text;
}

// ---- Old option names on today's library -------------------------------------

struct TRenamed {
    // Name used by the presets' option tables.
    const char* Old;
    const char* New; // the encoder's own option
};

// Names the generic tables no longer have; the H.264 encoder (and the MPEG
// family for the rate-control ones) keep them as options of their own.
constexpr TRenamed kEncoderOptions[] = {
    {"coder", "coder"},
    {"b_strategy", "b_strategy"},
    {"sc_threshold", "sc_threshold"},
    {"directpred", "direct-pred"},
    {"wpredp", "weightp"},
    {"cqp", "qp"},
    {"crf", "crf"},
    {"crf_max", "crf_max"},
    {"rc_lookahead", "rc-lookahead"},
    {"aq_mode", "aq-mode"},
    {"aq_strength", "aq-strength"},
    {"chromaoffset", "chromaoffset"},
    {"nr", "noise_reduction"},
    {"psy_rd", "psy-rd"},
    {"rc_eq", "rc_eq"},
    {"qsquish", "qsquish"},
    {"lmin", "lmin"},
    {"lmax", "lmax"},
    {"mepc", "mepc"},
    {"rc_init_cplx", "rc_init_cplx"},
    {"rc_buf_aggressivity", "rc_buf_aggressivity"},
    {"border_mask", "border_mask"},
    {"error_rate", "error_rate"},
    {"ps", "ps"},
};

// Old motion-estimation names and the H.264 encoder's.
constexpr TRenamed kMotionEstimation[] = {
    {"dia", "dia"}, {"hex", "hex"}, {"umh", "umh"},  {"esa", "esa"},   {"tesa", "tesa"},
    {"full", "esa"}, {"epzs", "dia"}, {"zero", "dia"}, {"x1", "dia"}, {"log", "hex"}, {"phods", "hex"},
};

// Maps one "flags"/"flags2" member to an encoder option: "+flag" stores OnValue and "-flag" stores
// OffValue. For "mpv_flags" the values are themselves signed flags that ApplyLegacyOption appends
// to an earlier stored value.
struct TFlagTranslation {
    const char* Flag;
    const char* Option;  // the encoder's own option
    const char* OnValue; // for "+flag"
    const char* OffValue; // for "-flag"
};

// "flags" and "flags2" members that became options of their own.
constexpr TFlagTranslation kFlagOptions[] = {
    {"wpred", "weightb", "1", "0"},
    {"mixed_refs", "mixed-refs", "1", "0"},
    {"dct8x8", "8x8dct", "1", "0"},
    {"fastpskip", "fast-pskip", "1", "0"},
    {"mbtree", "mbtree", "1", "0"},
    {"bpyramid", "b-pyramid", "normal", "none"},
    {"psy", "psy", "1", "0"},
    {"aud", "aud", "1", "0"},
    {"ssim", "ssim", "1", "0"},
    {"intra_refresh", "intra-refresh", "1", "0"},
    {"cbp", "mpv_flags", "+cbp_rd", "-cbp_rd"},
    {"qprd", "mpv_flags", "+qp_rd", "-qp_rd"},
    {"mv0", "mpv_flags", "+mv0", "-mv0"},
    {"naq", "mpv_flags", "+naq", "-naq"},
    {"obmc", "obmc", "1", "0"},
    {"umv", "umv", "1", "0"},
    {"aiv", "aiv", "1", "0"},
    {"alt", "alternate_scan", "1", "0"},
    {"gmc", "gmc", "1", "0"},
    {"scan_offset", "scan_offset", "1", "0"},
    {"non_linear_q", "non_linear_quant", "1", "0"},
    {"reservoir", "reservoir", "1", "0"},
};

// Translates members of the "partitions" value; a member not listed here draws a warning and is
// left out.
constexpr TRenamed kPartitions[] = {
    {"parti4x4", "i4x4"}, {"parti8x8", "i8x8"}, {"partp4x4", "p4x4"}, {"partp8x8", "p8x8"}, {"partb8x8", "b8x8"},
};

// Linear, case-sensitive search returning the first match's new name, or nullptr when the old name
// is not listed.
const char* Renamed(const TRenamed* table, size_t count, const std::string& old)
{
    for (size_t i = 0; i < count; ++i)
        if (old == table[i].Old)
            return table[i].New;
    return nullptr;
}

// "+a-b+c" -> {(+,a), (-,b), (+,c)}; a leading name without sign counts as "+".
std::vector<std::pair<char, std::string>> SignedFlags(const std::string& value)
{
    // Examples: "a+b" gives (+,a), (+,b); "++a--" gives only (+,a), because empty names between
    // signs are dropped.
    std::vector<std::pair<char, std::string>> flags;
    size_t i = 0;
    while (i < value.size()) {
        char sign = '+';
        if (value[i] == '+' || value[i] == '-')
            sign = value[i++];
        const size_t end = value.find_first_of("+-", i);
        const std::string flag = value.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (!flag.empty())
            flags.emplace_back(sign, flag);
        // Resumes at the next sign, which the next pass reads as that flag's sign.
        i = end == std::string::npos ? value.size() : end;
    }
    return flags;
}

// False for no encoder or an encoder without a private option class, so SetEncoderPrivateValue
// moves on to the next stream kind.
bool EncoderHasOption(const AVCodec* codec, const std::string& name)
{
    if (codec == nullptr || codec->priv_class == nullptr)
        return false;
    // The library looks options up through a pointer to the class, as in an object.
    void* fakeObject = const_cast<const AVClass**>(&codec->priv_class);
    // AV_OPT_SEARCH_FAKE_OBJ lets the class's option table be searched without allocating a codec
    // context.
    return av_opt_find(fakeObject, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// Only logs; callers still treat the option as handled, so a preset line carrying it is not
// refused.
void WarnNoEquivalent(const void* sender, const std::string& what)
{
    FFLogger().Log(sender, llWarning, "Option " + what + " has no equivalent in this library version and is ignored");
}

} // namespace

// Splits each line at its first '=': "metadata=title=x" gives name "metadata" and value "title=x".
// Names are lowercased, values are kept as written, and a line without '=' gets an empty value.
std::vector<TOptionLine> SplitOptionLines(const std::string& text)
{
    std::vector<TOptionLine> lines;
    for (const std::string& line : Lines(text)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            lines.emplace_back(LowerCase(line), "");
        else
            lines.emplace_back(LowerCase(line.substr(0, equals)), line.substr(equals + 1));
    }
    return lines;
}

// The handlers capture this and a reference to m_State, so they stay bound to this object's state.
TTaskOptions::TTaskOptions()
{
    RegisterHandlers();
    AllocateGenericContexts();
}

TTaskOptions::~TTaskOptions() { FreeGenericContexts(); }

// One codec context per media type, allocated with no codec, so each holds the library defaults
// and serves only as a store for generic options.
void TTaskOptions::AllocateGenericContexts()
{
    for (AVCodecContext*& context : m_CodecOptions)
        context = avcodec_alloc_context3(nullptr);
    m_FormatOptions = avformat_alloc_context();
    m_ScalerOptions = sws_alloc_context();
}

// avcodec_free_context nulls each pointer itself; the other two are nulled here so a later free or
// re-allocation starts from a clean state.
void TTaskOptions::FreeGenericContexts()
{
    for (AVCodecContext*& context : m_CodecOptions)
        avcodec_free_context(&context);
    avformat_free_context(m_FormatOptions);
    m_FormatOptions = nullptr;
    sws_freeContext(m_ScalerOptions);
    m_ScalerOptions = nullptr;
}

// Restores library defaults by replacing the contexts. m_State is assigned in place, so the
// handlers' reference to it stays valid; the handler table itself is kept.
void TTaskOptions::ResetOptions()
{
    m_State = TOptionState{};
    FreeGenericContexts();
    AllocateGenericContexts();
    m_GenericNames.clear();
    for (auto& options : m_EncoderPrivate)
        options.clear();
    m_MuxerPrivate.clear();
}

AVCodecContext* TTaskOptions::CodecOptions(AVMediaType type) const
{
    // Types outside 0..AVMEDIA_TYPE_NB-1, such as AVMEDIA_TYPE_UNKNOWN, give nullptr.
    return type >= 0 && type < AVMEDIA_TYPE_NB ? m_CodecOptions[static_cast<size_t>(type)] : nullptr;
}

// Here "newvideo", "newaudio" and "newsubtitle" always refuse with the message that an output file
// is needed.
void TTaskOptions::AddNewStream(AVMediaType) { Refuse("At least one output file must be specified"); }

// With no time bases, DetectNorm relies only on the frame rate and the default norm.
std::vector<AVRational> TTaskOptions::InputVideoTimeBases() const { return {}; }

// Returning false makes the "vhook" handler refuse every value here.
bool TTaskOptions::AddFrameHook(const std::string&) { return false; }

// The "itsscale" handler therefore records its scale for input 0 here.
int TTaskOptions::NextInputIndex() const { return 0; }

// ---- The option table --------------------------------------------------------

void TTaskOptions::RegisterHandlers()
{
    // Keys are lowercase names as SplitOptionLines produces them; assigning the same key again
    // replaces the earlier handler.
    auto& h = m_Handlers;
    TOptionState& s = m_State;
    const auto doNothing = [this](const std::string& name, const std::string&) {
        FFLogger().Log(this, llInfo, "Do nothing: option - " + name);
    };
    // Accepted and only logged, so option text carrying these command-line-only names does not
    // fail.
    for (const char* name : {"L", "h", "version", "formats", "codecs", "bsfs", "protocols", "filters", "i", "y",
                             "benchmark"})
        h[name] = doNothing;
    h["loglevel"] = [](const std::string&, const std::string& v) { FFLogger().SetLogLevelByName(v); };
    h["f"] = [this, &s](const std::string&, const std::string& v) {
        s.ForcedFormat = v;
        // "pgmyuv" is rewritten to "image2" after being stored, with an informational log line.
        if (v == "pgmyuv") {
            FFLogger().Log(this, llInfo, "pgmyuv format is deprecated, use image2");
            s.ForcedFormat = "image2";
        }
    };
    // Examples: "0:1" maps file 0 stream 1 and syncs to itself; "0:1:2" syncs to file 2 stream 0;
    // "0:1:2:3" syncs to file 2 stream 3.
    h["map"] = [&s](const std::string&, const std::string& v) {
        // The limit is checked before parsing, so the map that would exceed kMaxStreamMaps is
        // refused outright.
        if (s.StreamMaps.size() >= kMaxStreamMaps)
            Refuse(FormatText("Too many stream maps (at most %d)", kMaxStreamMaps));
        const std::vector<long> n = SeparatedNumbers(v, 4);
        TStreamMap map;
        map.File = static_cast<int>(n[0]);
        map.Stream = n.size() > 1 ? static_cast<int>(n[1]) : 0;
        map.SyncFile = n.size() > 2 ? static_cast<int>(n[2]) : map.File;
        map.SyncStream = n.size() > 2 ? (n.size() > 3 ? static_cast<int>(n[3]) : 0) : map.Stream;
        s.StreamMaps.push_back(map);
    };
    h["map_meta_data"] = [&s](const std::string&, const std::string& v) {
        if (s.MetaDataMaps.size() >= kMaxMetaDataMaps)
            Refuse(FormatText("Too many metadata maps (at most %d)", kMaxMetaDataMaps));
        // "1:0" gives the pair {1, 0}; a single number leaves the second part 0.
        const std::vector<long> n = SeparatedNumbers(v, 2);
        s.MetaDataMaps.push_back({static_cast<int>(n[0]), n.size() > 1 ? static_cast<int>(n[1]) : 0});
    };
    // "t", "ss" and "itsoffset" are durations in microseconds, e.g. "1:30" gives 90000000.
    h["t"] = [&s](const std::string& n, const std::string& v) { s.RecordingTime = ParseTime(n, v, true); };
    h["fs"] = [&s](const std::string&, const std::string& v) { s.MaxFileSize = StrToInt64(v); };
    h["ss"] = [&s](const std::string& n, const std::string& v) { s.StartTime = ParseTime(n, v, true); };
    h["itsoffset"] = [&s](const std::string& n, const std::string& v) { s.InputTsOffset = ParseTime(n, v, true); };
    // "1:0.5" sets scale 0.5 for stream 1 of the input NextInputIndex names. A value without a
    // separator leaves strtod reading empty text, giving scale 0; an input index outside
    // 0..kMaxFiles-1 stores nothing.
    h["itsscale"] = [this, &s](const std::string&, const std::string& v) {
        char* end = nullptr;
        const long stream = std::strtol(v.c_str(), &end, 0);
        if (*end)
            ++end;
        const double scale = std::strtod(end, nullptr);
        // The stream index is checked before it is used to index the per-input array.
        if (stream < 0 || stream >= kMaxStreams)
            Refuse(FormatText("stream index over MAX_STREAMS(%d)", kMaxStreams));
        const int input = NextInputIndex();
        if (input >= 0 && input < kMaxFiles) {
            // The per-input list grows on demand so that index input is valid.
            if (s.InputTsScale.size() <= static_cast<size_t>(input))
                s.InputTsScale.resize(static_cast<size_t>(input) + 1);
            s.InputTsScale[static_cast<size_t>(input)][static_cast<size_t>(stream)] = scale;
        }
    };
    h["timestamp"] = [&s](const std::string& n, const std::string& v) {
        // The date in microseconds is rounded to whole seconds, e.g. 1500000 becomes 2.
        s.RecordingTimestamp = std::llround(static_cast<double>(ParseTime(n, v, false)) / 1000000.0);
    };
    h["metadata"] = [&s](const std::string&, const std::string& v) {
        // Splits at the first '=', so the value may itself contain '='; text without '=' is
        // refused.
        const auto equals = v.find('=');
        if (equals == std::string::npos)
            Refuse("Missing =");
        s.Metadata.emplace_back(v.substr(0, equals), v.substr(equals + 1));
    };
    h["dframes"] = [&s](const std::string&, const std::string& v) { s.DataFrames = StrToInt(v); };
    h["timelimit"] = [this](const std::string&, const std::string&) {
        FFLogger().Log(this, llWarning, "Warning: -timelimit not implemented on Windows");
    };
    h["dump"] = [&s](const std::string&, const std::string& v) { s.DoDump = IsTrue(v); };
    h["hex"] = [&s](const std::string&, const std::string& v) { s.DoHexDump = IsTrue(v); };
    h["re"] = [&s](const std::string&, const std::string& v) { s.ReadNativeRate = IsTrue(v); };
    h["loop_input"] = [&s](const std::string&, const std::string& v) { s.LoopInput = IsTrue(v); };
    h["loop_output"] = [&s](const std::string&, const std::string& v) { s.LoopOutput = StrToInt(v); };
    h["v"] = [&s](const std::string&, const std::string& v) { s.Verbose = StrToInt(v); };
    // "pal-dvd" calls SetTarget("dvd", "pal", "ntsc"); a value with no known prefix lets
    // DetectNorm decide, falling back to NTSC. The prefix match is case-sensitive.
    h["target"] = [this](const std::string&, const std::string& v) {
        for (const char* norm : {"pal", "ntsc", "film"}) {
            const std::string prefix = std::string(norm) + "-";
            if (v.rfind(prefix, 0) == 0) {
                SetTarget(v.substr(prefix.size()), norm, "ntsc");
                return;
            }
        }
        SetTarget(v, "", "ntsc");
    };
    h["threads"] = [](const std::string& n, const std::string&) { Refuse("TODO: option - " + n); };
    h["vsync"] = [&s](const std::string&, const std::string& v) { s.VideoSyncMethod = StrToInt(v); };
    h["async"] = [&s](const std::string&, const std::string& v) { s.AudioSyncMethod = StrToInt(v); };
    h["adrift_threshold"] = [&s](const std::string&, const std::string& v) { s.AudioDriftThreshold = StrToFloat(v); };
    h["vglobal"] = [&s](const std::string&, const std::string& v) { s.VideoGlobalHeader = StrToInt(v); };
    h["copyts"] = [&s](const std::string&, const std::string&) { s.CopyTimestamps = true; };
    h["shortest"] = [&s](const std::string&, const std::string& v) { s.Shortest = IsTrue(v); };
    h["dts_delta_threshold"] = [&s](const std::string&, const std::string& v) {
        s.DtsDeltaThreshold = StrToFloat(v);
    };
    h["programid"] = [&s](const std::string&, const std::string& v) { s.ProgramId = StrToInt(v); };
    h["xerror"] = [&s](const std::string&, const std::string&) { s.ExitOnError = true; };
    h["copyinkf"] = [&s](const std::string&, const std::string& v) { s.CopyInitialNonKeyframes = StrToInt(v); };
    // All three route through ApplyBitrate, which also warns about values that look like kbit/s.
    for (const char* name : {"b", "vb", "ab"})
        h[name] = [this](const std::string& n, const std::string& v) { ApplyBitrate(n, v); };
    h["vframes"] = [&s](const std::string&, const std::string& v) { s.VideoFrames = StrToInt(v); };
    h["r"] = [&s](const std::string&, const std::string& v) {
        // An empty value leaves the earlier frame rate as it is.
        if (v.empty())
            return;
        // av_parse_video_rate accepts "25", "30000/1001" or the library's named rates.
        if (av_parse_video_rate(&s.FrameRate, v.c_str()) < 0)
            Refuse("Incorrect frame rate");
    };
    h["s"] = [&s](const std::string&, const std::string& v) {
        if (v.empty())
            return;
        // Accepts "WxH" such as "720x576" or the library's named sizes.
        if (av_parse_video_size(&s.FrameWidth, &s.FrameHeight, v.c_str()) < 0)
            Refuse("Incorrect frame size");
    };
    // "16:9" gives 1.777..., "1.5" gives 1.5. A colon form where either part is not an integer, or
    // the height is 0, gives 0 and is refused, as is any trailing text in the decimal form.
    h["aspect"] = [&s](const std::string&, const std::string& v) {
        if (v.empty())
            return;
        double ratio = 0;
        if (const auto colon = v.find(':'); colon != std::string::npos) {
            int width = 0, height = 0;
            if (!TryStrToInt(v.substr(0, colon), width))
                width = 0;
            if (!TryStrToInt(v.substr(colon + 1), height))
                height = 0;
            ratio = height > 0 ? static_cast<double>(width) / height : 0;
        } else {
            char* end = nullptr;
            ratio = std::strtod(v.c_str(), &end);
            if (*end != '\0')
                ratio = 0;
        }
        if (ratio == 0)
            Refuse("Incorrect aspect ratio value.");
        s.FrameAspectRatio = ratio;
    };
    // "list" logs every known pixel format name and leaves the setting unchanged; an unknown name
    // is refused.
    h["pix_fmt"] = [this, &s](const std::string&, const std::string& v) {
        if (v == "list") {
            for (const AVPixFmtDescriptor* d = av_pix_fmt_desc_next(nullptr); d; d = av_pix_fmt_desc_next(d))
                FFLogger().Log(this, llInfo, d->name);
            return;
        }
        s.FramePixelFormat = av_get_pix_fmt(v.c_str());
        if (s.FramePixelFormat == AV_PIX_FMT_NONE)
            Refuse("Unknown pixel format requested: " + v);
    };
    // Crops are checked against and subtract from the current frame size; see ApplyCrop.
    for (const char* name : {"croptop", "cropbottom", "cropleft", "cropright"})
        h[name] = [this](const std::string& n, const std::string& v) { ApplyCrop(n, v); };
    // The old padding options are always refused.
    for (const char* name : {"padtop", "padbottom", "padleft", "padright", "padcolor"})
        h[name] = [](const std::string&, const std::string&) { Refuse("Please use vfilters=pad"); };
    h["intra"] = [&s](const std::string&, const std::string& v) { s.IntraOnly = IsTrue(v); };
    h["vn"] = [&s](const std::string&, const std::string& v) { s.VideoDisable = IsTrue(v); };
    h["vdt"] = [&s](const std::string&, const std::string& v) { s.VideoDiscard = StrToInt(v); };
    // Written as a negation so a NaN value also fails the check; the accepted range is above 0 up
    // to 255.
    h["qscale"] = [&s](const std::string&, const std::string& v) {
        const double q = StrToFloat(v);
        if (!(q > 0.0 && q <= 255.0))
            Refuse("qscale must be > 0.0 and <= 255");
        s.VideoQScale = q;
    };
    h["rc_override"] = [&s](const std::string&, const std::string& v) { s.RcOverride = v; };
    // The first letter of the option name picks the stream kind; see SetCodecName.
    for (const char* name : {"vcodec", "acodec", "scodec"})
        h[name] = [this](const std::string& n, const std::string& v) { SetCodecName(n, v); };
    h["me_threshold"] = [&s](const std::string&, const std::string& v) { s.MeThreshold = StrToInt(v); };
    h["sameq"] = [&s](const std::string&, const std::string& v) { s.SameQuality = IsTrue(v); };
    // Only 1 or 2 is accepted for the encoding pass.
    h["pass"] = [&s](const std::string&, const std::string& v) {
        const int pass = StrToInt(v);
        if (pass != 1 && pass != 2)
            Refuse("pass number can be only 1 or 2");
        s.DoPass = pass;
    };
    h["passlogfile"] = [&s](const std::string&, const std::string& v) { s.PassLogFile = v; };
    h["deinterlace"] = [&s](const std::string&, const std::string& v) { s.DoDeinterlace = IsTrue(v); };
    h["psnr"] = [&s](const std::string&, const std::string& v) { s.DoPsnr = IsTrue(v); };
    // The value is ignored: the file goes to the program folder, named with the local clock time,
    // e.g. "vstats_140509.log".
    h["vstats"] = [&s](const std::string&, const std::string&) {
        s.VStatsFile = ProgramFolder() + "vstats_" + ClockText() + ".log";
    };
    h["vstats_file"] = [&s](const std::string&, const std::string& v) { s.VStatsFile = v; };
    h["vhook"] = [this](const std::string&, const std::string& v) {
        if (!AddFrameHook(v))
            Refuse("Failed to add video hook function: " + v);
    };
    // Both names store the filter text unchecked.
    for (const char* name : {"vfilters", "vf"})
        h[name] = [&s](const std::string&, const std::string& v) { s.VideoFilters = v; };
    h["intra_matrix"] = [&s](const std::string&, const std::string& v) { s.IntraMatrix = ParseMatrix(v); };
    h["inter_matrix"] = [&s](const std::string&, const std::string& v) { s.InterMatrix = ParseMatrix(v); };
    h["top"] = [&s](const std::string&, const std::string& v) { s.TopFieldFirst = StrToInt(v); };
    h["dc"] = [&s](const std::string&, const std::string& v) { s.IntraDcPrecision = StrToInt(v); };
    // Member pointers let one lambda shape serve all three tags; each lambda copies its table
    // entry because the local array ends with this function.
    const struct {
        const char* Name;
        uint32_t TOptionState::*Tag;
        const char* Kind;
    } tags[] = {{"vtag", &TOptionState::VideoCodecTag, "video"},
                {"atag", &TOptionState::AudioCodecTag, "audio"},
                {"stag", &TOptionState::SubtitleCodecTag, "subtitle"}};
    for (const auto& tag : tags)
        h[tag.Name] = [&s, tag](const std::string&, const std::string& v) {
            if (v.size() != 4)
                Refuse(std::string(tag.Kind) + " tag parameter must be 4 chars");
            s.*tag.Tag = FourCC(v);
        };
    // The new-stream options work only where AddNewStream creates a stream.
    h["newvideo"] = [this](const std::string&, const std::string&) { AddNewStream(AVMEDIA_TYPE_VIDEO); };
    h["newaudio"] = [this](const std::string&, const std::string&) { AddNewStream(AVMEDIA_TYPE_AUDIO); };
    h["newsubtitle"] = [this](const std::string&, const std::string&) { AddNewStream(AVMEDIA_TYPE_SUBTITLE); };
    h["vlang"] = [&s](const std::string&, const std::string& v) { s.VideoLanguage = v; };
    h["alang"] = [&s](const std::string&, const std::string& v) { s.AudioLanguage = v; };
    h["slang"] = [&s](const std::string&, const std::string& v) { s.SubtitleLanguage = v; };
    h["qphist"] = [&s](const std::string&, const std::string& v) { s.QpHistogram = IsTrue(v); };
    h["force_fps"] = [&s](const std::string&, const std::string& v) { s.ForceFps = IsTrue(v); };
    // "2:301" sets StreamIds[2] to 301; a missing or edge colon, non-integer parts, or an index
    // outside 0..kMaxStreams-1 are refused.
    h["streamid"] = [&s](const std::string& n, const std::string& v) {
        const auto colon = v.find(':');
        int index = 0, id = 0;
        if (colon == std::string::npos || colon == 0 || colon + 1 == v.size() ||
            !TryStrToInt(v.substr(0, colon), index) || !TryStrToInt(v.substr(colon + 1), id) || index < 0 ||
            index >= kMaxStreams)
            Refuse(FormatText("Invalid value \"%s\" for option \"%s\", required syntax is \"index:value\"",
                              v.c_str(), n.c_str()));
        s.StreamIds[static_cast<size_t>(index)] = id;
    };
    h["aframes"] = [&s](const std::string&, const std::string& v) { s.AudioFrames = StrToInt(v); };
    h["aq"] = [&s](const std::string&, const std::string& v) { s.AudioQScale = StrToFloat(v); };
    // A non-positive sample rate, or channel count in "ac", leaves the earlier setting in place.
    h["ar"] = [&s](const std::string&, const std::string& v) {
        if (const int rate = StrToInt(v); rate > 0)
            s.AudioSampleRate = rate;
    };
    h["ac"] = [&s](const std::string&, const std::string& v) {
        if (const int channels = StrToInt(v); channels > 0)
            s.AudioChannels = channels;
    };
    h["an"] = [&s](const std::string&, const std::string& v) { s.AudioDisable = IsTrue(v); };
    h["vol"] = [&s](const std::string&, const std::string& v) { s.AudioVolume = StrToInt(v); };
    // Clamped to at most 0: "1" becomes 0, while "-1.5" stays -1.5.
    h["truepeak"] = [&s](const std::string&, const std::string& v) { s.TruePeakCeiling = std::min(0.0, StrToFloat(v)); };
    // "list" logs each sample format name; any other value is stored as av_get_sample_fmt returns
    // it.
    h["sample_fmt"] = [this, &s](const std::string&, const std::string& v) {
        if (v == "list") {
            for (int f = 0; f < AV_SAMPLE_FMT_NB; ++f)
                FFLogger().Log(this, llInfo, av_get_sample_fmt_name(static_cast<AVSampleFormat>(f)));
            return;
        }
        s.AudioSampleFormat = av_get_sample_fmt(v.c_str());
    };
    h["sn"] = [&s](const std::string&, const std::string& v) { s.SubtitleDisable = IsTrue(v); };
    h["vc"] = [&s](const std::string&, const std::string& v) { s.VideoChannel = StrToInt(v); };
    h["tvstd"] = [&s](const std::string&, const std::string& v) { s.VideoStandard = v; };
    h["isync"] = [&s](const std::string&, const std::string& v) { s.InputSync = IsTrue(v); };
    h["muxdelay"] = [&s](const std::string&, const std::string& v) { s.MuxMaxDelay = StrToFloat(v); };
    h["muxpreload"] = [&s](const std::string&, const std::string& v) { s.MuxPreload = StrToFloat(v); };
    // One lambda shape for the three bitstream-filter chains, each lambda copying its table entry.
    const struct {
        const char* Name;
        std::vector<std::string> TOptionState::*Chain;
    } chains[] = {{"absf", &TOptionState::AudioBitstreamFilters},
                  {"vbsf", &TOptionState::VideoBitstreamFilters},
                  {"sbsf", &TOptionState::SubtitleBitstreamFilters}};
    for (const auto& chain : chains)
        h[chain.Name] = [&s, chain](const std::string&, const std::string& v) {
            // An empty value or one starting with '=' is ignored.
            if (v.empty() || v[0] == '=')
                return;
            // Only the filter name before the first '=' (searched from index 1) is checked, e.g.
            // "h264_mp4toannexb=x" checks "h264_mp4toannexb"; the whole text is appended to the
            // chain.
            const auto equals = v.find('=', 1);
            const std::string filter = equals == std::string::npos ? v : v.substr(0, equals);
            if (av_bsf_get_by_name(filter.c_str()) == nullptr)
                Refuse("Unknown bitstream filter " + TrimText(v));
            (s.*chain.Chain).push_back(v);
        };
    // Presets are expanded in place; see ApplyPreset.
    for (const char* name : {"apre", "vpre", "spre", "fpre"})
        h[name] = [this](const std::string& n, const std::string& v) { ApplyPreset(n, v); };
}

// A named handler wins; any other name goes to generic resolution, whose false result is dropped
// without notice.
void TTaskOptions::ApplyOption(const std::string& name, const std::string& value)
{
    if (const auto handler = m_Handlers.find(name); handler != m_Handlers.end())
        handler->second(name, value);
    else
        ApplyGenericOption(name, value); // unknown names are dropped
}

// Lines are applied in order. Stream creation, presets and filters are never applied here; codec
// names and the frame size are applied only when inputSide is true.
void TTaskOptions::ApplyOptionLines(const std::string& text, bool inputSide)
{
    static const char* const kSkippedBothSides[] = {"newvideo", "newaudio", "newsubtitle", "apre",
                                                   "vpre",     "spre",     "vfilters",    "vf"};
    static const char* const kSkippedOutputSide[] = {"acodec", "vcodec", "scodec", "s"};
    for (const auto& [name, value] : SplitOptionLines(text)) {
        bool skipped = false;
        for (const char* skip : kSkippedBothSides)
            skipped = skipped || name == skip;
        for (const char* skip : kSkippedOutputSide)
            skipped = skipped || (!inputSide && name == skip);
        if (!skipped)
            ApplyOption(name, value);
    }
}

// Only the first letter counts, case-insensitively: 'v' sets the video codec, 'a' audio, any other
// letter the subtitle codec, so a preset's "VCODEC" also works.
void TTaskOptions::SetCodecName(const std::string& name, const std::string& value)
{
    const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    (kind == 'v' ? m_State.VideoCodecName : kind == 'a' ? m_State.AudioCodecName : m_State.SubtitleCodecName) =
        value;
}

// "vb" and "ab" are not generic names themselves; SetGenericValue strips the prefix and sets "b"
// on the video or audio context. If the value is rejected, no warning check runs.
void TTaskOptions::ApplyBitrate(const std::string& name, const std::string& value)
{
    if (!ApplyGenericOption(name, value))
        return;
    const AVMediaType type = name == "ab" ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    // Example: "b=800" reads back 800, below 1000, which triggers the warning.
    int64_t bitrate = 0;
    // 0 is no bit rate at all: a constant quality decides.
    if (av_opt_get_int(CodecOptions(type), "b", 0, &bitrate) >= 0 && bitrate > 0 && bitrate < 1000)
        FFLogger().Log(this, llWarning,
                       "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
}

// A band of 0 or less is ignored. Each band must be smaller than the current height or width,
// which then shrinks, e.g. width 720 with cropleft 100 leaves 620, so cropright 620 is refused;
// the frame size must be set first.
void TTaskOptions::ApplyCrop(const std::string& name, const std::string& value)
{
    const int band = StrToInt(value);
    if (band <= 0)
        return;
    const bool vertical = name == "croptop" || name == "cropbottom";
    int& size = vertical ? m_State.FrameHeight : m_State.FrameWidth;
    if (band >= size)
        Refuse(std::string(vertical ? "Vertical" : "Horizontal") +
               " crop dimensions are outside the range of the original image.\n"
               "Remember to crop first and scale second.");
    FFLogger().Log(this, llWarning, "CropXXX is deprecated in favor of the crop avfilter");
    if (name == "croptop")
        m_State.CropTop = band;
    else if (name == "cropbottom")
        m_State.CropBottom = band;
    else if (name == "cropleft")
        m_State.CropLeft = band;
    else
        m_State.CropRight = band;
    size -= band;
}

// ---- Generic options -----------------------------------------------------------

bool TTaskOptions::ApplyGenericOption(const std::string& rawName, const std::string& rawValue)
{
    // Both parts are trimmed; an empty name or value is reported as not applied. Then legacy
    // translation, generic contexts and encoder options are tried in that order.
    const std::string name = TrimText(rawName), value = TrimText(rawValue);
    if (name.empty() || value.empty())
        return false;
    if (const std::optional<bool> legacy = ApplyLegacyOption(name, value))
        return *legacy;
    if (SetGenericValue(name, value))
        return true;
    return SetEncoderPrivateValue(name, value);
}

// Data and attachment use flag 0, so any codec option matches there too. A name found in any codec
// context is set in each context that has it, stopping at the first rejected value.
bool TTaskOptions::SetGenericValue(const std::string& name, const std::string& value)
{
    static const struct {
        AVMediaType Type;
        int Flags;
    } kTypes[] = {{AVMEDIA_TYPE_VIDEO, AV_OPT_FLAG_VIDEO_PARAM},
                  {AVMEDIA_TYPE_AUDIO, AV_OPT_FLAG_AUDIO_PARAM},
                  {AVMEDIA_TYPE_DATA, 0},
                  {AVMEDIA_TYPE_SUBTITLE, AV_OPT_FLAG_SUBTITLE_PARAM},
                  {AVMEDIA_TYPE_ATTACHMENT, 0}};
    bool found = false;
    int result = 0;
    std::string setName = name;
    for (const auto& kind : kTypes) {
        AVCodecContext* context = CodecOptions(kind.Type);
        if (av_opt_find(context, name.c_str(), nullptr, kind.Flags, 0) == nullptr)
            continue;
        found = true;
        result = av_opt_set(context, name.c_str(), value.c_str(), 0);
        if (result < 0)
            break;
    }
    // Format and scaler options are tried only if no codec context knew the name.
    if (!found && av_opt_find(m_FormatOptions, name.c_str(), nullptr, 0, 0)) {
        found = true;
        result = av_opt_set(m_FormatOptions, name.c_str(), value.c_str(), 0);
    }
    if (!found && av_opt_find(m_ScalerOptions, name.c_str(), nullptr, 0, 0)) {
        found = true;
        result = av_opt_set(m_ScalerOptions, name.c_str(), value.c_str(), 0);
    }
    // A stream-kind prefix is the last resort: "ab" sets "b" on the audio context and "vqmin" sets
    // "qmin" on the video context.
    if (!found && name.size() > 1 && (name[0] == 'a' || name[0] == 'v' || name[0] == 's')) {
        const AVMediaType type =
            name[0] == 'a' ? AVMEDIA_TYPE_AUDIO : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_SUBTITLE;
        setName = name.substr(1);
        if (av_opt_find(CodecOptions(type), setName.c_str(), nullptr, 0, 0)) {
            found = true;
            result = av_opt_set(CodecOptions(type), setName.c_str(), value.c_str(), 0);
        }
    }
    if (!found)
        return false;
    if (result < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(), name.c_str());
        return false;
    }
    // The name as actually set is recorded; PrepareCodecContext replays these names, and a name
    // set twice is recorded twice.
    m_GenericNames.push_back(setName);
    // A nonzero "debug" on the video context or "fdebug" on the format context raises logging to
    // debug level.
    int64_t debug = 0, formatDebug = 0;
    av_opt_get_int(CodecOptions(AVMEDIA_TYPE_VIDEO), "debug", 0, &debug);
    av_opt_get_int(m_FormatOptions, "fdebug", 0, &formatDebug);
    if (debug != 0 || formatDebug != 0)
        FFLogger().SetLogLevel(llDebug);
    return true;
}

// An option of the encoder chosen for a stream kind (such as the H.264
// encoder's "crf" or "x264-params"), checked against that encoder.
bool TTaskOptions::SetEncoderPrivateValue(const std::string& name, const std::string& value)
{
    // Tried in the order video, audio, subtitle; the first chosen encoder that has the option gets
    // it, and with no codec names set nothing matches.
    const std::pair<AVMediaType, const std::string*> chosen[] = {{AVMEDIA_TYPE_VIDEO, &m_State.VideoCodecName},
                                                                 {AVMEDIA_TYPE_AUDIO, &m_State.AudioCodecName},
                                                                 {AVMEDIA_TYPE_SUBTITLE, &m_State.SubtitleCodecName}};
    for (const auto& [type, codecName] : chosen) {
        const AVCodec* codec = codecName->empty() ? nullptr : avcodec_find_encoder_by_name(codecName->c_str());
        if (EncoderHasOption(codec, name))
            return StorePrivate(type, name, value);
    }
    return false;
}

// Keeps an encoder's own option; refused when the chosen encoder of that kind
// has the option and rejects the value.
bool TTaskOptions::StorePrivate(AVMediaType type, const std::string& name, const std::string& value)
{
    // With no encoder chosen, or one lacking the option, the value is stored unchecked.
    const std::string& codecName = type == AVMEDIA_TYPE_VIDEO   ? m_State.VideoCodecName
                                   : type == AVMEDIA_TYPE_AUDIO ? m_State.AudioCodecName
                                                                : m_State.SubtitleCodecName;
    const AVCodec* codec = codecName.empty() ? nullptr : avcodec_find_encoder_by_name(codecName.c_str());
    if (EncoderHasOption(codec, name)) {
        // A context allocated for the codec carries that encoder's private data with its defaults,
        // so setting the option there checks the value without touching real state.
        AVCodecContext* probe = avcodec_alloc_context3(codec);
        const int result = probe && probe->priv_data ? av_opt_set(probe->priv_data, name.c_str(), value.c_str(), 0)
                                                     : AVERROR(ENOMEM);
        avcodec_free_context(&probe);
        if (result < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(), name.c_str());
            return false;
        }
    }
    // A later value for the same name replaces the earlier one.
    m_EncoderPrivate[static_cast<size_t>(type)][name] = value;
    return true;
}

// Names and flags of the option tables of the presets' period that today's
// library spells differently; nullopt for a name that needs no translation.
std::optional<bool> TTaskOptions::ApplyLegacyOption(const std::string& name, const std::string& value)
{
    // Example: "directpred=2" is stored for the video encoder as "direct-pred=2".
    if (const char* renamed = Renamed(kEncoderOptions, std::size(kEncoderOptions), name))
        return StorePrivate(AVMEDIA_TYPE_VIDEO, renamed, value);
    if (name == "me_method") {
        // "epzs" becomes motion-est "dia"; an unlisted method only warns and still counts as
        // applied.
        if (const char* method = Renamed(kMotionEstimation, std::size(kMotionEstimation), value))
            return StorePrivate(AVMEDIA_TYPE_VIDEO, "motion-est", method);
        WarnNoEquivalent(this, name + "=" + value);
        return true;
    }
    if (name == "muxrate" || name == "movflags") {
        // Kept apart from the generic contexts and handed out by MuxerOptions.
        m_MuxerPrivate[name] = value; // an option of the MPEG (or MP4) muxers now
        return true;
    }
    // Example: "+parti4x4+partp8x8-partb8x8" gives "i4x4,p8x8"; minus members are dropped, and an
    // empty list stores "none".
    if (name == "partitions") {
        std::string list;
        for (const auto& [sign, flag] : SignedFlags(value)) {
            const char* partition = Renamed(kPartitions, std::size(kPartitions), flag);
            if (partition == nullptr)
                WarnNoEquivalent(this, "partitions +" + flag);
            else if (sign == '+')
                list += (list.empty() ? "" : ",") + std::string(partition);
        }
        return StorePrivate(AVMEDIA_TYPE_VIDEO, "partitions", list.empty() ? "none" : list);
    }
    // Other names are left to the generic tables.
    if (name != "flags" && name != "flags2")
        return std::nullopt;

    // Members the generic flag set still has stay there; the others become
    // options of the encoder.
    AVCodecContext* video = CodecOptions(AVMEDIA_TYPE_VIDEO);
    // Members the video context's flag table still has are gathered here with their signs and set
    // together at the end.
    std::string generic;
    bool ok = true;
    for (const auto& [sign, flag] : SignedFlags(value)) {
        // The option name ("flags" or "flags2") is passed as the unit, so only constants of that
        // flag set match.
        if (av_opt_find(video, flag.c_str(), name.c_str(), 0, 0)) {
            generic += sign + flag;
            continue;
        }
        const TFlagTranslation* translation = nullptr;
        for (const auto& candidate : kFlagOptions)
            if (flag == candidate.Flag)
                translation = &candidate;
        if (translation == nullptr) {
            WarnNoEquivalent(this, name + " " + sign + flag);
            continue;
        }
        std::string optionValue = sign == '+' ? translation->OnValue : translation->OffValue;
        auto& stored = m_EncoderPrivate[AVMEDIA_TYPE_VIDEO];
        // Appends instead of replacing, so "+cbp" then "+qprd" stores "+cbp_rd+qp_rd".
        if (std::strcmp(translation->Option, "mpv_flags") == 0 && stored.count("mpv_flags"))
            optionValue = stored["mpv_flags"] + optionValue;
        // Every member is still processed after a failure; ok only records that one failed.
        ok = StorePrivate(AVMEDIA_TYPE_VIDEO, translation->Option, optionValue) && ok;
    }
    // Set under the original "flags"/"flags2" name so the generic flag set receives them as one
    // signed list.
    if (!generic.empty())
        ok = SetGenericValue(name, generic) && ok;
    return ok;
}

// Replays each recorded generic name the source context for this type knows, copied as text onto
// target. Returns this kind's encoder options as a new dictionary, or nullptr if none; the caller
// owns it and frees it with av_dict_free.
AVDictionary* TTaskOptions::PrepareCodecContext(AVCodecContext* target, AVMediaType type) const
{
    AVCodecContext* source = CodecOptions(type);
    for (const std::string& name : m_GenericNames) {
        if (av_opt_find(source, name.c_str(), nullptr, 0, 0) == nullptr)
            continue;
        uint8_t* text = nullptr;
        if (av_opt_get(source, name.c_str(), 0, &text) >= 0 && text)
            av_opt_set(target, name.c_str(), reinterpret_cast<const char*>(text), 0);
        av_free(text);
    }
    AVDictionary* own = nullptr;
    if (type >= 0 && type < AVMEDIA_TYPE_NB)
        for (const auto& [name, value] : m_EncoderPrivate[static_cast<size_t>(type)])
            av_dict_set(&own, name.c_str(), value.c_str(), 0);
    return own;
}

// A new dictionary of the muxer options, or nullptr if none; the caller frees it.
AVDictionary* TTaskOptions::MuxerOptions() const
{
    AVDictionary* own = nullptr;
    for (const auto& [name, value] : m_MuxerPrivate)
        av_dict_set(&own, name.c_str(), value.c_str(), 0);
    return own;
}

// ---- Presets -------------------------------------------------------------------

void TTaskOptions::ApplyPreset(const std::string& kind, const std::string& value)
{
    // An empty kind or value does nothing. "fpre" always reads a file; the other kinds first try
    // built-in presets.
    if (kind.empty() || value.empty())
        return;
    std::string presetName = value;
    std::string text;
    bool found = false;
    if (kind != "fpre") {
        const TOptionsPreset* preset = FindBuiltinPreset(value);
        // "vpre" with a video codec uses that name and "apre" with an audio codec its name; every
        // other case falls back to the subtitle codec name.
        const std::string& codec = kind == "vpre" && !m_State.VideoCodecName.empty()   ? m_State.VideoCodecName
                                   : kind == "apre" && !m_State.AudioCodecName.empty() ? m_State.AudioCodecName
                                                                                       : m_State.SubtitleCodecName;
        // Example: "vpre=medium" with video codec "libx264" tries "medium", then "libx264-medium".
        if (preset == nullptr && !codec.empty()) {
            presetName = codec + "-" + value;
            preset = FindBuiltinPreset(presetName);
        }
        if (preset) {
            text = preset->Text;
            found = true;
        }
    }
    if (!found) {
        struct stat entry {};
        // Otherwise the value is taken as a file path and must name a regular file.
        if (::stat(value.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode))
            Refuse("Preset \"" + value + "\" not found");
        std::ifstream file(value, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
        presetName = value;
    }
    // Each line is trimmed and blank lines skipped; a line missing its name or value is refused,
    // naming the preset.
    for (const std::string& rawLine : Lines(text)) {
        const std::string line = TrimText(rawLine);
        if (line.empty())
            continue;
        const auto equals = line.find('=');
        const std::string name = equals == std::string::npos ? line : line.substr(0, equals);
        const std::string optionValue = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (name.empty() || optionValue.empty())
            Refuse(FormatText("%s: Invalid syntax: \"%s\"", presetName.c_str(), line.c_str()));
        // Codec lines set codec names directly, so later lines of the same preset can reach that
        // encoder's own options.
        if (strcasecmp(name.c_str(), "acodec") == 0 || strcasecmp(name.c_str(), "vcodec") == 0 ||
            strcasecmp(name.c_str(), "scodec") == 0)
            SetCodecName(name, optionValue);
        else if (!ApplyGenericOption(name, optionValue))
            Refuse(FormatText("%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
                              presetName.c_str(), line.c_str(), name.c_str(), optionValue.c_str()));
    }
}

// ---- Targets -------------------------------------------------------------------

TNorm TTaskOptions::DetectNorm(const std::string& norm, const std::string& defaultNorm) const
{
    // An explicit norm wins without looking at any rate.
    if (norm == "pal")
        return nmPAL;
    if (norm == "ntsc")
        return nmNTSC;
    if (norm == "film")
        return nmFILM;
    const AVRational rate = m_State.FrameRate;
    // A zero denominator is refused before the rate division.
    if (rate.den == 0)
        Refuse("frame_rate is invalid.");
    std::optional<TNorm> detected;
    const auto fromRate = [](int64_t thousandths) -> std::optional<TNorm> {
        if (thousandths == 25000)
            return nmPAL;
        if (thousandths == 23976 || thousandths == 29970)
            return nmNTSC;
        return std::nullopt;
    };
    // Thousandths of frames per second: 25/1 gives 25000 (PAL), 30000/1001 gives 29970 and
    // 24000/1001 gives 23976 (both NTSC); other rates stay undetected.
    detected = fromRate(std::llround(rate.num * 1000.0 / rate.den));
    for (const AVRational timeBase : InputVideoTimeBases()) {
        // Stops at the first detection or at a time base with zero numerator.
        if (detected || timeBase.num == 0)
            break;
        // Time bases are inverted, so 1/25 gives 25000 and PAL.
        detected = fromRate(std::llround(timeBase.den * 1000.0 / timeBase.num));
    }
    // Undetected: "film" gives FILM, "ntsc" gives NTSC, anything else PAL.
    const TNorm result = detected ? *detected
                                  : defaultNorm == "film" ? nmFILM
                                  : defaultNorm == "ntsc" ? nmNTSC
                                                          : nmPAL;
    if (m_State.Verbose > 0)
        FFLogger().Log(this, llVerbose, FormatText("Assuming %s for target.", kNormNames[result]));
    return result;
}

void TTaskOptions::SetTarget(const std::string& type, const std::string& norm, const std::string& defaultNorm)
{
    // The norm is settled first because it picks the frame size, rate, pixel format and GOP size
    // below.
    const TNorm detected = DetectNorm(norm, defaultNorm);
    const bool pal = detected == nmPAL;
    if (type == "dv" || type == "dv50") {
        ApplyOption("f", "dv");
        ApplyOption("s", pal ? "720x576" : "720x480");
        // dv50 always uses yuv422p; plain dv uses yuv420p for PAL and yuv411p otherwise.
        ApplyOption("pix_fmt", type == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
        ApplyOption("r", kNormFrameRates[detected]);
        m_State.AudioSampleRate = 48000;
        m_State.AudioChannels = 2;
        return;
    }
    const TMpegTarget* target = nullptr;
    for (const TMpegTarget& candidate : kMpegTargets)
        if (type == candidate.Type)
            target = &candidate;
    if (target == nullptr)
        Refuse("Unknown target type");

    // Codec names are set before the generic pairs, so translated flags such as svcd's
    // "+scan_offset" are checked against the target's encoder.
    SetCodecName("vcodec", target->Video);
    SetCodecName("acodec", target->Audio);
    ApplyOption("f", target->Format);
    ApplyOption("s", pal ? target->PalSize : target->NtscSize);
    ApplyOption("r", kNormFrameRates[detected]);
    // GOP size 15 for PAL, 18 for the other norms; later pairs can still override it.
    ApplyGenericOption("g", pal ? "15" : "18");
    for (const auto& [name, value] : target->Generic)
        ApplyGenericOption(name, value);
    m_State.AudioSampleRate = target->SampleRate;
    // For vcd the count is always 2; for svcd and dvd only mono becomes stereo.
    if (target->AlwaysStereo || m_State.AudioChannels == 1)
        m_State.AudioChannels = 2;
    if (target->MuxPreload > 0)
        m_State.MuxPreload = target->MuxPreload;
    // The target's aspect ratio is applied only when none was set before.
    if (m_State.FrameAspectRatio == 0) {
        FFLogger().Log(this, llInfo, std::string("Assuming ") + target->Aspect + " for aspect ratio");
        ApplyOption("aspect", target->Aspect);
    }
}

} // namespace tarnwick
