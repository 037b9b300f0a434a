#pragma once

// The published playback limits of the devices the catalogue's profiles are for, one row per group of
// profiles that share a device and codec. Where makers give limits per codec, the group follows the
// profile's default codec. Most makers' pages of the period survive only as copies; the comment above a
// row names where its numbers come from. 0 or "" means the maker states no limit we could find.

namespace tarnwick::test {

struct TDeviceLimits {
    int FirstCode, LastCode;   // the profiles the row is for
    const char* Device;
    const char* VideoCodecs;   // ffprobe codec names, comma separated
    const char* H264Profiles;  // ffprobe profile names the device takes for h264
    int MaxH264Level;          // 30 = 3.0
    const char* Mpeg4Profiles; // ffprobe profile names the device takes for MPEG-4 Visual
    // "Up to W by H pixels": no more pixels than W x H and no side longer than the longer of the two
    // (the makers' figures are decoder budgets: a 640x480 picture is within "720 by 432").
    int MaxWidth, MaxHeight;
    double MaxFrameRate;
    int MaxVideoKbps;
    const char* AudioCodecs;   // ffprobe codec names
    int MaxAudioKbps;
    const char* SampleRates;   // Hz, comma separated
    int MaxChannels;
    bool CavlcOnly = false;    // H.264 without CABAC
    int MaxHevcLevel = 0;      // ffprobe's level_idc: 153 = 5.1
};

#define TARNWICK_AAC_TO_48K "8000,11025,12000,16000,22050,24000,32000,44100,48000"

inline const TDeviceLimits kDeviceLimits[] = {
    // iPod (5th generation, video). Apple's table as reposted on forums.macnn.com: "H.264 / MPEG-4 -
    // Maximum Resolution 320x240 / 480x480; Maximum Bitrate 768 kbps / 2500 kbps; Maximum Framerate 30 fps";
    // Apple's iPhone OS Technology Overview: "H.264 video, up to 768 Kbps, 320 by 240 pixels, 30 frames per
    // second, Baseline Profile up to Level 1.3 with AAC-LC audio up to 160 Kbps, 48kHz, stereo audio";
    // MPEG-4 "Simple Profile".
    {0, 0, "iPod (5G) MPEG-4", "mpeg4", "", 0, "Simple Profile", 480, 480, 30, 2500, "aac", 160,
     TARNWICK_AAC_TO_48K, 2},
    {1, 1, "iPod (5G) H.264", "h264", "Constrained Baseline,Baseline", 13, "", 320, 240, 30, 768, "aac", 160,
     TARNWICK_AAC_TO_48K, 2},
    {2, 4, "iPod (5G) MPEG-4", "mpeg4", "", 0, "Simple Profile", 480, 480, 30, 2500, "aac", 160,
     TARNWICK_AAC_TO_48K, 2},
    // iPod touch and iPhone (first generations), which play the same video. apple.com/iphone/specs:
    // "H.264 video, up to 2.5 Mbps, 640 by 480 pixels, 30 frames per second, Baseline Profile up to Level 3.0";
    // iPhone OS Technology Overview: "MPEG-4 video, up to 2.5 Mbps, 640 by 480 pixels, 30 frames per second,
    // Simple Profile with AAC-LC audio up to 160 Kbps, 48kHz, stereo audio".
    {5, 8, "iPod touch", "mpeg4,h264", "Constrained Baseline,Baseline", 30, "Simple Profile", 640, 480, 30, 2500,
     "aac", 160, TARNWICK_AAC_TO_48K, 2},
    {100, 104, "iPhone", "mpeg4,h264", "Constrained Baseline,Baseline", 30, "Simple Profile", 640, 480, 30, 2500,
     "aac", 160, TARNWICK_AAC_TO_48K, 2},
    // Apple TV (2007): Apple's tech specs page as quoted on lesapples.com and in AppleInsider's review: H.264
    // "up to 5 Mbps, progressive Main Profile (CAVLC) with AAC-LC audio up to 160 Kbps (1280 by 720 pixels at
    // 24 fps, 960 by 540 pixels at 30 fps)"; MPEG-4 "up to 3 Mbps, Simple Profile with AAC-LC audio up to
    // 160 Kbps (720 by 432 pixels at 30 fps)".
    {200, 202, "Apple TV MPEG-4", "mpeg4", "", 0, "Simple Profile", 720, 432, 30, 3000, "aac", 160, "", 0},
    {203, 205, "Apple TV H.264", "h264", "Constrained Baseline,Main", 0, "", 1280, 720, 30, 5000, "aac", 160, "", 0,
     true},
    // T-Mobile G1 (Android 1.x). Android 1.5 SDK "Supported Media Formats": H.263, H.264 AVC, MPEG-4 SP;
    // "AAC LC/LTP ... Mono/Stereo ... bit rates up to 160 kbps and sampling rates from 8 to 48kHz".
    {300, 300, "GPhone", "h263,h264,mpeg4", "", 0, "Simple Profile", 0, 0, 0, 0, "aac,amr_nb", 160,
     TARNWICK_AAC_TO_48K, 2},
    // PSP. Sony's own page did not survive; homerepairforum.com quotes its manual: "the maximum supported bit
    // rate is 768kbps. The native screen resolution is 480x272"; H.264 up to Main Profile and 30 fps and AAC-LC
    // up to 48 kHz (the PSP video guide, blog.csdn.net copy). Levels are stated only by that guide: not kept.
    {400, 404, "PSP", "mpeg4,h264", "Constrained Baseline,Main", 0, "Simple Profile", 480, 272, 30, 768, "aac", 0,
     TARNWICK_AAC_TO_48K, 0},
    // PS3 user's guide, "Types of files that can be played" (as quoted by UniversalMediaServer's
    // Sony-PlayStation3.conf): "MPEG-4 SP (AAC LC)", "H.264/MPEG-4 AVC High Profile (AAC LC)". No sizes or
    // rates are given there.
    {500, 503, "PS3", "mpeg4,h264", "Constrained Baseline,Main,High", 0, "Simple Profile", 0, 0, 0, 0, "aac", 0,
     "", 0},
    // Zune: the MPEG-4 and H.264 limits of the Zune 4/8/80 page are not in any copy found. The Zune 30 sheet
    // (benspark.com copy) says "Windows Media Video (.wmv): Main Profile ... up to 1.5 Mbps peak video
    // bitrate, 320 x 240 pixels, 30 frames per sec., with Windows Media Audio up to 192 Kbps, 44.1 kHz, stereo";
    // that is WMV 9, which FFmpeg cannot write: the WMV profile writes WMV 8, so its codec is not checked.
    {600, 601, "Zune", "", "", 0, "", 0, 0, 0, 0, "", 0, "", 0},
    {602, 602, "Zune WMV", "", "", 0, "", 320, 240, 30, 1500, "wmav2", 192, "44100", 2},
    // Video Walkman, Archos, Creative Zen, iRiver: no maker's figures found.
    {700, 1009, "Walkman, Archos, Zen, iRiver", "", "", 0, "", 0, 0, 0, 0, "", 0, "", 0},
    // SanDisk Sansa's own video format as a user measured it (forums.sandisk.com, "SMC video format e200v2"):
    // "224 x 176, 20 FPS, ... DX50 codec ... MP3 CBR 128/44.1". No maker's figures for the others.
    {1100, 1100, "Sansa AVI", "mpeg4", "", 0, "", 224, 176, 20, 0, "mp3", 0, "44100", 2},
    {1101, 1102, "Sansa", "", "", 0, "", 0, 0, 0, 0, "", 0, "", 0},
    // Xbox 360 Video Playback FAQ (December 2007, quoted on nextgenupdate.com): AVI and MP4 MPEG-4 video "Simple
    // & Advanced Simple Profile, 5 Mbps with resolutions of 1280 x 720 at 30fps", audio "Dolby Digital
    // 2 channel and 5.1 channel, MP3" (AVI) and "2 channel AAC low complexity" (MP4); WMV "WMV7 (WMV1), WMV8
    // (WMV2), WMV9 (WMV3), VC-1 ... 15 Mbps ... 1920 x 1080".
    {1200, 1200, "Xbox 360 WMV", "wmv1,wmv2,wmv3,vc1", "", 0, "", 1920, 1080, 30, 15000, "wmav2", 0, "", 2},
    {1201, 1202, "Xbox 360 MPEG-4", "mpeg4", "", 0, "Simple Profile,Advanced Simple Profile", 1280, 720, 30, 5000,
     "mp3,aac,ac3", 0, "", 2},
    // Wii Photo Channel (its operations manual, as quoted on excitecrowd.com): "Video data ... must be in an
    // OpenDML compliant MotionJPEG".
    {1300, 1301, "Wii", "mjpeg", "", 0, "", 0, 0, 0, 0, "", 0, "", 0},
    // 3GPP phones: TS 26.235 clause 6.2: terminals "shall support ... H.263 baseline (Profile 0) Level 45";
    // "MPEG-4 Visual Simple Profile at Level 3 should be supported with the following constraints: ... The
    // maximum frame rate shall be 30 frames per second ... 352 pels/line ... 288 pels/VOP"; TS 26.234 clauses
    // 7.2 and 7.3: the AMR narrow-band decoder for speech; AAC-LC "maximum sampling rate ... 48 kHz", "mono
    // (1/0) and stereo (2/0)". 3GPP2 C.S0050 lists MPEG-4 and H.263 video, AAC and AMR sound.
    {1400, 1400, "3GPP phone (H.263)", "h263", "", 0, "", 0, 0, 0, 0, "amr_nb", 0, "8000", 1},
    {1401, 1401, "3GPP phone (MPEG-4)", "mpeg4", "", 0, "Simple Profile", 352, 288, 30, 0, "aac,amr_nb", 0,
     TARNWICK_AAC_TO_48K, 2},
    {1402, 1403, "3GPP2 phone", "h263,mpeg4", "", 0, "", 0, 0, 0, 0, "aac,amr_nb", 0, "", 0},
    // Phones' own MP4 files, Nokia, Windows Mobile: no maker's figures for the devices found (Microsoft's
    // WMV 9 "SP@ML" handheld template is a class of devices, not these devices' limits).
    {1404, 1405, "Phones (MP4)", "", "", 0, "", 0, 0, 0, 0, "", 0, "", 0},
    // BlackBerry's knowledge base ("Supported audio formats"): AAC "supported sample rates are 8, 11.025, 12,
    // 16, 22.05, 32, 44.1 and 48" kHz, mono or stereo; its video page did not survive.
    {1500, 1500, "BlackBerry", "", "", 0, "", 0, 0, 0, 0, "aac", 0, "8000,11025,12000,16000,22050,32000,44100,48000",
     2},
    {1600, 1707, "Nokia, Windows Mobile", "", "", 0, "", 0, 0, 0, 0, "", 0, "", 0},
    {2000, 2000, "Gigabeat", "", "", 0, "", 0, 0, 0, 0, "", 0, "", 0},
    // DVD-Video (mpeg.org's page on the video data of DVD Book B): "MPEG-2 (Main Profile @ Main Level)",
    // 720x480 or 720x576, "Frame rate 29.97 or 25 Hz", "Maximum bitrate 9.8 Mbit/sec", AC-3 and MPEG audio
    // "strictly set to 48 kHz".
    {2200, 2201, "DVD player", "mpeg2video", "", 0, "", 720, 576, 29.97, 9800, "ac3,mp2,pcm_dvd", 0, "48000", 0},
    // SVCD (IEC 62107, as tabled on lea.hamradio.si): "MPEG-2 variable up to 2.6 Mbps, 480x480 ... 29.97Hz,
    // 480x576 ... 25Hz"; "MPEG-1 layer II, 44.1 KHz, from 32 to 384 Kbps".
    {2300, 2301, "SVCD player", "mpeg2video", "", 0, "", 480, 576, 29.97, 2600, "mp2", 384, "44100", 2},
    // VCD (White Book, the MPEG FAQ): "352 x 240 x 29.97 / 23.976, 352 x 288 x 25"; "1,150 kilobits per second
    // (constant)"; "MPEG-1 Layer II, 44.1 kHz, 224 Kbits/sec, stereo".
    {2400, 2401, "VCD player", "mpeg1video", "", 0, "", 352, 288, 29.97, 1150, "mp2", 224, "44100", 2},
    // Devices of this decade, from their makers' media-format pages as we read them (figures rounded to what
    // every model of the line plays). Apple's iPhone and iPad technical specifications: H.264 High Profile
    // level 4.2, HEVC, up to 4K at 60 fps, AAC-LC up to 160 kbit/s, 48 kHz, stereo.
    {3100, 3101, "iPhone and iPad H.264", "h264", "High", 42, "", 3840, 2160, 60, 0, "aac", 160, "44100,48000", 2},
    {3102, 3103, "iPhone, iPad and Apple TV 4K HEVC", "hevc", "", 0, "", 3840, 2160, 60, 0, "aac", 160,
     "44100,48000", 2, false, 153},
    // Android's supported media formats: H.264 Baseline and Main for every device; a 1080p picture at 30 fps.
    {3104, 3104, "Android", "h264", "Main,Constrained Baseline,Baseline", 40, "", 1920, 1080, 30, 20000, "aac", 0,
     TARNWICK_AAC_TO_48K, 2},
    // Google Cast (Chromecast with Google TV), Fire TV Stick, Roku HD players: H.264 High up to level 4.2 (Roku
    // 4.1), 1080p at 60 fps, AAC-LC stereo.
    {3105, 3106, "Chromecast with Google TV, Fire TV Stick", "h264", "High", 42, "", 1920, 1080, 60, 0, "aac", 0,
     "44100,48000", 2},
    {3107, 3107, "Roku", "h264", "High", 41, "", 1920, 1080, 60, 0, "aac", 0, "44100,48000", 2},
    // Smart TVs of the last years and the PlayStation 5's media player: HEVC Main up to level 5.1/5.2 at 4K;
    // PlayStation 5 and Xbox Series: H.264 High up to 4.2 at 1080p.
    {3108, 3108, "Smart TV", "hevc", "", 0, "", 3840, 2160, 60, 0, "aac", 0, "44100,48000", 2, false, 153},
    {3109, 3109, "PlayStation 5 H.264", "h264", "High", 42, "", 1920, 1080, 60, 0, "aac", 0, "44100,48000", 2},
    {3110, 3110, "PlayStation 5 HEVC", "hevc", "", 0, "", 3840, 2160, 60, 0, "aac", 0, "44100,48000", 2, false, 156},
    {3111, 3111, "Xbox Series X|S", "h264", "High", 42, "", 1920, 1080, 60, 0, "aac", 0, "44100,48000", 2},
};

#undef TARNWICK_AAC_TO_48K

} // namespace tarnwick::test
