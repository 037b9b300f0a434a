// Clips as phones write them (turned by a display matrix, HDR, SD and HD colour
// matrices), joined by the command line and checked with the ffmpeg programs.
#include "engine/conversion/PictureFit.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/PhoneClips.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace tarnwick::test;
using ::testing::HasSubstr;

namespace {

// The output frame size that every JoinInto call asks for with s=640x360.
constexpr int kFrameWidth = 640, kFrameHeight = 360;

// Puts the built program's path first, so arguments start with the command.
int RunCli(const std::vector<std::string>& arguments, std::string& output)
{
    std::vector<std::string> command = {TARNWICK_CLI_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, &output);
}

// Joins the inputs into a 640x360 MPEG-4 file of good quality.
void JoinInto(const std::string& output, const std::vector<std::string>& inputs, std::string& log,
              const std::vector<std::string>& options = {"vcodec=mpeg4", "qscale=2"})
{
    std::vector<std::string> arguments{"join", "-o", output, "--opt", "s=640x360", "--opt", "r=25"};
    for (const std::string& option : options)
        arguments.insert(arguments.end(), {"--opt", option});
    // Every input gets its own --fit lbox, because an edit applies only to the input after it.
    for (const std::string& input : inputs)
        arguments.insert(arguments.end(), {"--fit", "lbox", input});
    // ASSERT returns only from JoinInto; the calling test goes on to its own checks.
    ASSERT_EQ(RunCli(arguments, log), 0) << log;
}

void MakePhoneClip(const std::string& path, int width, int height)
{
    std::string output;
    // 1 s of the testsrc2 pattern at 25 frames per second, in H.264 at qp 10 and yuv420p.
    ASSERT_EQ(RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
                          "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=25:d=1",
                          "-c:v", "libx264", "-qp", "10", "-pix_fmt", "yuv420p", path},
                         &output),
              0)
        << output;
}

// One stored turn, the matrix made from it, and the text info must print for it.
struct TTurnCase {
    const char* Name;
    double DegreesClockwise; // as players turn the picture
    // True adds a left-to-right mirror to the turn in the matrix.
    bool Mirrored;
    const char* Shown; // what the report says
};

class TurnedClips : public ::testing::TestWithParam<TTurnCase> {};

// The ffmpeg program turns such pictures upright by itself; the same fit on its picture is the reference.
TEST_P(TurnedClips, ComeOutUprightInALetterboxedFrame)
{
    const TTurnCase& turn = GetParam();
    TTempDir folder;
    MakePhoneClip(folder.File("stored.mp4"), 320, 180);
    WriteWithDisplayMatrix(folder.File("stored.mp4"), folder.File("phone.mp4"),
                           TurnMatrix(turn.DegreesClockwise, turn.Mirrored));
    std::string log;
    JoinInto(folder.File("out.mp4"), {folder.File("phone.mp4")}, log);

    // A quarter turn swaps width and height; lround then % 180 maps 270 to 90 and 180 to 0.
    const bool swaps = std::lround(std::fabs(turn.DegreesClockwise)) % 180 == 90;
    const int uprightWidth = swaps ? 180 : 320, uprightHeight = swaps ? 320 : 180;
    // Square pixels on both sides in letterbox mode give the size and offset the program should
    // use; upright 180x320 in 640x360 scales to about 202x360, centred.
    const tarnwick::TFitPlacement place =
        tarnwick::PlaceInFrame(uprightWidth, uprightHeight, {1, 1}, kFrameWidth, kFrameHeight, {1, 1},
                               tarnwick::TFitMode::Letterbox);
    // Builds the same fit for ffmpeg: scale to the placed size, then pad to 640x360 with black at
    // the placed offset.
    const std::string fit = "scale=" + std::to_string(place.ScaledWidth) + ":" + std::to_string(place.ScaledHeight) +
                            ",pad=640:360:" + std::to_string(place.X) + ":" + std::to_string(place.Y) + ":black";
    // 0.52 s is frame 13 at 25 frames per second in both files.
    const std::vector<uint8_t> reference = FilteredPictureAt(folder.File("phone.mp4"), 0.52, fit);
    const std::vector<uint8_t> ours = PictureAt(folder.File("out.mp4"), 0.52);
    // PSNR above 30 dB allows for encoding losses, but not for a picture turned the wrong way.
    EXPECT_GT(Psnr(ours, reference), 30.0) << turn.Name;

    std::string info;
    ASSERT_EQ(RunCli({"info", folder.File("phone.mp4")}, info), 0);
    // info must show the case's turn text and the upright size as the display size.
    EXPECT_THAT(info, HasSubstr(turn.Shown)) << turn.Name;
    EXPECT_THAT(info, HasSubstr("Display: " + std::to_string(uprightWidth) + "x" + std::to_string(uprightHeight)));
}

// Test names are each case's Name with spaces turned to underscores, since gtest names take no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    PhoneClips, TurnedClips,
    ::testing::Values(TTurnCase{"portrait", 90, false, "rotation: 90°"},
                      TTurnCase{"upside down", 180, false, "rotation: 180°"},
                      TTurnCase{"portrait the other way", 270, false, "rotation: 270°"},
                      TTurnCase{"front camera portrait", 90, true, "rotation: 90°, mirrored"},
                      TTurnCase{"front camera landscape", 0, true, "Display: 320x180, mirrored"}),
    [](const auto& test) {
        std::string name = test.param.Name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(PhoneClips, AMatrixThatIsNoQuarterTurnIsIgnored)
{
    TTempDir folder;
    MakePhoneClip(folder.File("stored.mp4"), 320, 180);
    // Starts from the matrix with no turn and changes one entry.
    TDisplayMatrix shear = TurnMatrix(0, false);
    shear[3] = 30000; // x' = x + 0.46 y
    WriteWithDisplayMatrix(folder.File("stored.mp4"), folder.File("sheared.mp4"), shear);
    std::string log;
    JoinInto(folder.File("out.mp4"), {folder.File("sheared.mp4")}, log);
    // The output is still 640 wide, and it matches the stored picture simply scaled, so the matrix
    // had no effect.
    EXPECT_EQ(ProbeFields(folder.File("out.mp4"), "stream=codec_type,width,height")["video.width"], "640");
    const std::vector<uint8_t> stored = FilteredPictureAt(folder.File("stored.mp4"), 0.52, "scale=640:360");
    EXPECT_GT(Psnr(PictureAt(folder.File("out.mp4"), 0.52), stored), 30.0);
}

// HDR pictures on an SDR output: nearer the usual zscale/tonemap rendering than the picture passed through.
TEST(PhoneClips, HdrClipsAreToneMappedForSdrOutputs)
{
    // The reference makes the picture linear, converts its primaries to BT.709, tone maps with
    // Hable, and returns to BT.709 limited range at the output size.
    const std::string toneMap = "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p,"
                                "scale=640:360";
    // The PQ and HLG transfers.
    for (const std::string transfer : {"smpte2084", "arib-std-b67"}) {
        TTempDir folder;
        MakeHdrClip(folder.File("hdr.mp4"), transfer, 640, 360, 1);
        std::string log;
        JoinInto(folder.File("sdr.mp4"), {folder.File("hdr.mp4")}, log,
                 {"vcodec=libx264", "pix_fmt=yuv420p", "crf=12"});
        const std::vector<uint8_t> reference = FilteredPictureAt(folder.File("hdr.mp4"), 0.52, toneMap);
        const double ours = Psnr(PictureAt(folder.File("sdr.mp4"), 0.52), reference);
        // The HDR picture read as it is, without tone mapping, against the same reference.
        const double passedThrough = Psnr(PictureAt(folder.File("hdr.mp4"), 0.52), reference);
        EXPECT_GT(ours, 30.0) << transfer;
        // The program's picture must beat that by 8 dB, so a picture passed through unchanged
        // cannot pass.
        EXPECT_GT(ours, passedThrough + 8.0) << transfer;
        // ProbeFields keys join the stream's codec_type and the field name, as in
        // video.color_space.
        auto tags = ProbeFields(folder.File("sdr.mp4"), "stream=codec_type,color_space,color_transfer,color_primaries");
        EXPECT_EQ(tags["video.color_space"], "bt709") << transfer;
        EXPECT_EQ(tags["video.color_transfer"], "bt709") << transfer;
        EXPECT_EQ(tags["video.color_primaries"], "bt709") << transfer;
    }
}

// A 10-bit HEVC output keeps the PQ transfer and the BT.2020 tags rather than tone mapping.
TEST(PhoneClips, A10BitHevcOutputKeepsTheHdr)
{
    TTempDir folder;
    MakeHdrClip(folder.File("hdr.mp4"), "smpte2084", 320, 180, 0.4);
    std::string log;
    JoinInto(folder.File("hdr.mkv"), {folder.File("hdr.mp4")}, log,
             {"vcodec=libx265", "pix_fmt=yuv420p10le", "x265-params=log-level=error"});
    auto tags = ProbeFields(folder.File("hdr.mkv"), "stream=codec_type,pix_fmt,color_space,color_transfer,color_primaries");
    EXPECT_EQ(tags["video.pix_fmt"], "yuv420p10le");
    EXPECT_EQ(tags["video.color_space"], "bt2020nc");
    EXPECT_EQ(tags["video.color_transfer"], "smpte2084");
    EXPECT_EQ(tags["video.color_primaries"], "bt2020");
}

// CIE L*a*b* of an sRGB colour, for colour differences as the eye sees them.
std::array<double, 3> Lab(const uint8_t* rgb)
{
    // sRGB decoding: linear below 0.04045, a 2.4 power above it.
    double linear[3];
    for (int c = 0; c < 3; ++c) {
        const double v = rgb[c] / 255.0;
        linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    // Linear RGB to XYZ with the sRGB matrix; X and Z are divided by the D65 white so that white
    // gives 1 in each.
    const double xyz[3] = {(0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2]) / 0.9505,
                           0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2],
                           (0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2]) / 1.0890};
    double f[3];
    for (int c = 0; c < 3; ++c)
        f[c] = xyz[c] > 0.008856 ? std::cbrt(xyz[c]) : 7.787 * xyz[c] + 16.0 / 116;
    // L comes from Y alone; a and b come from the differences between the f terms.
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

// The largest colour difference (CIE76 ΔE) between the middles of the seven top bars of two pictures.
double LargestBarDifference(const std::vector<uint8_t>& a, int widthA, int heightA, const std::vector<uint8_t>& b,
                            int widthB, int heightB)
{
    double largest = 0;
    for (int bar = 0; bar < 7; ++bar) {
        const auto at = [bar](const std::vector<uint8_t>& picture, int width, int height) {
            // The seven top bars are equal in width, so bar k's middle is at (2k + 1) / 14 of the
            // width; a third of the height lies within the top bars.
            const int x = (2 * bar + 1) * width / 14, y = height / 3;
            return Lab(&picture[static_cast<size_t>((y * width + x) * 3)]);
        };
        const auto la = at(a, widthA, heightA), lb = at(b, widthB, heightB);
        largest = std::max(largest, std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]));
    }
    return largest;
}

// SMPTE bars in an SD clip tagged BT.601 and an HD one tagged BT.709, joined: each part keeps its colours.
TEST(PhoneClips, AJoinOfSdAndHdColourMatricesKeepsEachPartsColours)
{
    TTempDir folder;
    const auto makeBars = [&](const std::string& name, const std::string& size, const std::string& matrix,
                              const std::string& tag) {
        std::string output;
        ASSERT_EQ(RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "smptebars=s=" + size + ":r=25:d=1",
                              "-vf", "scale=out_color_matrix=" + matrix + ":out_range=tv,format=yuv420p", "-colorspace",
                              tag, "-color_primaries", tag, "-color_trc", tag, "-c:v", "libx264", "-qp", "0",
                              folder.File(name)},
                             &output),
                  0)
            << output;
    };
    // SD bars use the BT.601 matrix and are tagged smpte170m, HD ones use BT.709; qp 0 makes
    // libx264 lossless, so the sources keep their exact colours.
    makeBars("sd.mp4", "720x480", "bt601", "smpte170m");
    makeBars("hd.mp4", "1280x720", "bt709", "bt709");
    std::string log;
    // Both inputs are fitted full into 1280x720; the SD bars fill 0..1 s and the HD bars 1..2 s.
    ASSERT_EQ(RunCli({"join", "-o", folder.File("out.mp4"), "--opt", "vcodec=libx264", "--opt", "crf=1", "--opt",
                      "s=1280x720", "--opt", "r=25", "--fit", "full", folder.File("sd.mp4"), "--fit", "full",
                      folder.File("hd.mp4")},
                     log),
              0)
        << log;
    // Bars are found by fractions of each picture's own size, so a 720x480 and a 1280x720 picture
    // compare the same bars.
    EXPECT_LT(LargestBarDifference(PictureAt(folder.File("sd.mp4"), 0.5), 720, 480,
                                   PictureAt(folder.File("out.mp4"), 0.5), 1280, 720),
              3.0);
    EXPECT_LT(LargestBarDifference(PictureAt(folder.File("hd.mp4"), 0.5), 1280, 720,
                                   PictureAt(folder.File("out.mp4"), 1.5), 1280, 720),
              3.0);
    // The output carries the BT.709 matrix for both parts.
    EXPECT_EQ(ProbeFields(folder.File("out.mp4"), "stream=codec_type,color_space")["video.color_space"], "bt709");
}

} // namespace

namespace {

// A --copy join of two files with the same 90° turn keeps the display matrix; a file with no turn
// beside a turned one is refused.
TEST(PhoneClips, ALosslessJoinKeepsTheTurnAndRefusesMixedTurns)
{
    TTempDir folder;
    MakePhoneClip(folder.File("stored.mp4"), 320, 180);
    WriteWithDisplayMatrix(folder.File("stored.mp4"), folder.File("a.mp4"), TurnMatrix(90, false));
    WriteWithDisplayMatrix(folder.File("stored.mp4"), folder.File("b.mp4"), TurnMatrix(90, false));
    std::string log;
    ASSERT_EQ(RunCli({"join", "--copy", "-o", folder.File("joined.mp4"), folder.File("a.mp4"), folder.File("b.mp4")},
                     log),
              0)
        << log;
    std::string sideData;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream_side_data=rotation", "-of", "csv=p=0",
                folder.File("joined.mp4")},
               &sideData);
    // ffprobe reports the 90° clockwise turn as a rotation of -90.
    EXPECT_THAT(sideData, HasSubstr("-90"));

    // Any non-zero status will do; the message is what is checked.
    ASSERT_NE(RunCli({"join", "--copy", "-o", folder.File("mixed.mp4"), folder.File("a.mp4"),
                      folder.File("stored.mp4")},
                     log),
              0);
    // The refusal names the file that differs and how each of the two is shown.
    EXPECT_THAT(log, HasSubstr("stored.mp4: its picture is shown with no rotation, not rotation: 90° like a.mp4"));
}

} // namespace

namespace {

// One way a phone's file differs from the plain one, given as ffmpeg options used when the clip is
// made.
struct THabitCase {
    const char* Name;
    std::vector<std::string> SoundInput; // ffmpeg input options before the sound source
    std::string PictureFilters;          // after the picture source
    std::vector<std::string> Encoding;   // picture encoding options
};

// A 2 s phone clip of one colour that flashes white at 1 s, with a beep at 1 s, made with a phone's habit.
void MakeHabitClip(const std::string& path, const THabitCase& habit)
{
    // At 30 frames per second the white box from 1 to 1.03 s covers one frame.
    std::string picture = "color=c=0x3C78B4:s=320x240:r=30:d=2,drawbox=color=white:t=fill:enable='between(t,1,1.03)'";
    if (!habit.PictureFilters.empty())
        picture += "," + habit.PictureFilters;
    // With the sound input offset 0.4 s, the tone is made 0.4 s shorter and its time shifted by
    // 0.4, so the beep still lands at 1 s of the clip.
    const double soundStart = habit.SoundInput.empty() ? 0 : 0.4;
    const std::string sound = "aevalsrc='if(between(t+" + std::to_string(soundStart) +
                              ",1,1.1),0.8*sin(2*PI*1000*t),0)':s=48000:d=" + std::to_string(2 - soundStart);
    std::vector<std::string> command{"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", picture};
    command.insert(command.end(), habit.SoundInput.begin(), habit.SoundInput.end());
    command.insert(command.end(), {"-f", "lavfi", "-i", sound});
    // Encoding options come after both inputs and before the sound codec and the path.
    command.insert(command.end(), habit.Encoding.begin(), habit.Encoding.end());
    command.insert(command.end(), {"-c:a", "aac", path});
    std::string output;
    ASSERT_EQ(RunProgram(command, &output), 0) << output;
}

// Joined after a plain second, each habit keeps the beep with the flash (within 25 ms) and the colour.
TEST(PhoneClips, PhonesOtherHabitsJoinInSyncAndInColour)
{
    // The variable frame rate case drops frames where n % 4 is 1 or n % 7 is 3, leaving uneven
    // gaps kept by -fps_mode vfr.
    const THabitCase habits[] = {
        {"variable frame rate", {}, "select='not(eq(mod(n\\,4)\\,1))*not(eq(mod(n\\,7)\\,3))'",
         {"-fps_mode", "vfr", "-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"sound that starts later", {"-itsoffset", "0.4"}, "", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"10-bit HEVC", {}, "", {"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
                                 "-tag:v", "hvc1"}},
        {"4:2:2", {}, "", {"-c:v", "libx264", "-pix_fmt", "yuv422p"}},
        {"full range", {}, "", {"-c:v", "libx264", "-pix_fmt", "yuvj420p"}},
    };
    TTempDir folder;
    std::string made;
    // A plain 1 s black clip at 25 frames per second with silent stereo; -t 1 ends both streams at
    // 1 s, so the phone clip starts at exactly 1 s.
    ASSERT_EQ(RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=1",
                          "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=1", "-t", "1", "-c:v", "mpeg4", "-c:a",
                          "aac", folder.File("plain.mp4")},
                         &made),
              0)
        << made;
    for (const THabitCase& habit : habits) {
        SCOPED_TRACE(habit.Name);
        // The phone clip is remade over the same path for each habit.
        MakeHabitClip(folder.File("phone.mp4"), habit);
        std::string log;
        ASSERT_EQ(RunCli({"join", "-o", folder.File("out.mp4"), "--opt", "vcodec=libx264", "--opt", "crf=10", "--opt",
                          "s=320x240", "--opt", "r=25", "--opt", "acodec=aac", folder.File("plain.mp4"),
                          folder.File("phone.mp4")},
                         log),
                  0)
            << log;
        const std::vector<double> flashes = FlashTimes(folder.File("out.mp4"), 25);
        const std::vector<double> beeps = BeepTimes(folder.File("out.mp4"));
        ASSERT_EQ(flashes.size(), 1u);
        ASSERT_EQ(beeps.size(), 1u);
        // The phone clip's flash at 1 s follows the 1 s plain clip, so it lands at 2 s; 0.041 is
        // just over one frame at 25 frames per second.
        EXPECT_NEAR(flashes[0], 2.0, 0.041);
        EXPECT_NEAR(beeps[0], flashes[0], 0.025);
        const std::vector<uint8_t> source = PictureAt(folder.File("phone.mp4"), 0.5);
        const std::vector<uint8_t> joined = PictureAt(folder.File("out.mp4"), 1.5);
        ASSERT_EQ(source.size(), joined.size());
        // The centre pixel (160, 120) of 320x240 rgb24; the join keeps 320x240, so both pictures
        // share this offset.
        const size_t middle = (120 * 320 + 160) * 3;
        const auto a = Lab(&source[middle]), b = Lab(&joined[middle]);
        // ΔE under 3 between the clip at 0.5 s and the output 0.5 s into the clip's part.
        EXPECT_LT(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 3.0);
    }
}

} // namespace
