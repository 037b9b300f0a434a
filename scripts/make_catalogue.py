#!/usr/bin/env python3
"""Writes data/tarnwickformat.ini, the read-only catalogue of output profiles.

    python3 scripts/make_catalogue.py [OUTPUT]      (default: data/tarnwickformat.ini)

How it is organised
  * The profile codes and display names are read from catalogue/FormatCatalogue.cpp
    (Categories(): code = category index x 100 + slot), so the names live in one
    place; FileExt is the extension the display name shows.
  * FAMILIES describes each kind of output once: its container word (Format), the
    nine choice lists and the default entries.  A default is written as the
    entry's text ("320x240", "768", "AAC"); the index is worked out here.  A
    numeric or size default missing from its list is put into the list in order.
  * PROFILES maps every code to one family plus its own overrides (size, bit
    rates, frame rate, encoders, H.264 level ...).
  * The profile's own values paraVideoBitRate, paraAudioBitRate and
    paraSampleRate are the defaults; profiles whose default encoder is H264 also
    get paraMaxBitrate, paraBufferSize (kbit), paraLevel, paraGop and paraCoder.
  * A list that does not apply is "null" (audio profiles have no video lists; PCM,
    FLAC and DV have no bit rate list); para_abr / para_vbr then give the nominal
    rate written as the profile's own value.
  * Defaults are values the device plays and Debian 12's FFmpeg 5.1 encoders and
    muxers accept in that container (H.263 sizes, MPEG frame rates, the FLV/SWF
    MP3 rates, AMR 8000 Hz mono ...).  The generator refuses unknown encoder
    names, Xvid or WMV3 as a default, defaults outside their lists, unsorted
    numeric lists, codes without a profile and profiles without a code.

After changing the catalogue, regenerate the initial settings as well:
    build/debug/catalogue/tarnwick_make_settings data/tarnwickformat.ini data/tarnwick.ini
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SOURCE = os.path.join(ROOT, "catalogue", "FormatCatalogue.cpp")
DEFAULT_OUTPUT = os.path.join(ROOT, "data", "tarnwickformat.ini")

# ---------------------------------------------------------------- names the program knows
VIDEO_ENCODERS = {"MPEG-4", "Xvid", "H264", "WMV1", "WMV2", "WMV3", "FLV", "SWF", "3GP", "3G2", "MOV", "h263",
                  "h263p", "mpeg1video", "mpeg2video", "msmpeg4", "msmpeg4v2", "mjpeg", "dvvideo", "rawvideo",
                  "huffyuv", "svq1", "ljpeg", "zlib", "rv10", "rv20", "H265", "AV1", "VP9", "ProRes", "FFV1"}
NO_DEFAULT_VIDEO = {"Xvid", "WMV3"}  # no such encoder in Debian's FFmpeg build the program relies on
AUDIO_ENCODERS = {"MP3", "AAC", "AC-3", "MP2", "OGG", "FLAC", "ALAC", "libamr_nb", "GSM", "WMA1", "WMA2", "PCM_S16",
                  "pcm-16bit", "pcm-8bit", "pcm-24bit", "pcm-32bit", "ADPCM_SWF", "ADPCM_YAMAHA", "ADPCM_MS",
                  "ADPCM_IMA_WAV", "pcm_u16", "pcm_alaw", "CCITT A-law(8-bit)", "CCITT mu-law(8-bit)",
                  "IMA ADPCM(4-bit)", "Opus", "pcm_s24le"}
MONO, STEREO, AS_SOURCE = "mono 1 channel", "stereo 2 channels", "as source"
VOLUME = "25%,50%,75%,100%,125%,150%,175%,200%,250%,300%,350%,400%"

# ---------------------------------------------------------------- shared lists
S = AS_SOURCE
FPS = ["15", "20", "23.976", "24", "25", "29.97", "30"]
FPS_MPEG = ["23.976", "24", "25", "29.97", "30"]          # the MPEG-1/2 frame rate codes
VBR_DEVICE = [128, 192, 256, 320, 384, 448, 512, 640, 768, 1000, 1200, 1500, 2000, 2500]
VBR_GENERAL = [S, 256, 384, 512, 768, 1000, 1200, 1500, 2000, 2500, 3000, 4000, 5000, 6000, 8000]
VBR_HD = [S, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000, 8000, 10000, 12000, 15000, 20000]
SIZES_DEVICE = ["176x144", "220x176", "320x240", "368x208", "400x240", "480x272", "480x320", "640x360",
                "640x480"]
SIZES_GENERAL = [S, "176x144", "320x240", "352x288", "480x272", "640x360", "640x480", "720x480", "720x576",
                 "1280x720", "1920x1080"]
SIZES_HD = [S, "1280x720", "1440x1080", "1920x1080"]
SIZES_H263 = ["128x96", "176x144", "352x288", "704x576"]
AAC_RATES = [8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000]
AAC_BITS = [32, 48, 64, 96, 112, 128, 160, 192, 224, 256, 320]
MP3_RATES = [8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000]
MP3_BITS = [32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
MP2_BITS = [64, 96, 112, 128, 160, 192, 224, 256, 320, 384]
AC3_BITS = [96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640]
WMA_RATES = [22050, 32000, 44100, 48000]
WMA_BITS = [32, 48, 64, 96, 128, 160, 192, 256, 320]
AMR_BITS = ["4.75", "5.15", "5.9", "6.7", "7.4", "7.95", "10.2", "12.2"]
PCM_RATES = [8000, 11025, 16000, 22050, 32000, 44100, 48000]
CH = [MONO, STEREO]
CH_ANY = [S, MONO, STEREO]
NULL = "null"  # the setting does not apply

# Lists: VideoSize VideoBitRate FrameRate VideoEncoder AudioBitRate SampleRate AudioEncoder Channel
# Defaults (entry texts): size vbr fps venc abr sr aenc ch.  H.264 extras: level coder maxrate bufsize gop.
# A list given as NULL means "does not apply"; its default is then left out.
BASE = dict(Channel=CH, ch=STEREO, gop=250)

FAMILIES = {
    # MPEG-4 Simple Profile or H.264 in MP4 with AAC: portable players.
    "mp4_device": dict(BASE, Format="mp4", VideoSize=SIZES_DEVICE, VideoBitRate=VBR_DEVICE, FrameRate=FPS,
                       VideoEncoder=["MPEG-4", "H264"], AudioBitRate=AAC_BITS[:7],
                       SampleRate=[22050, 32000, 44100, 48000], AudioEncoder=["AAC"], size="320x240", vbr=768,
                       fps="29.97", venc="MPEG-4", abr=128, sr=44100, aenc="AAC", level=13, coder=0, maxrate=768,
                       bufsize=2000),
    # The same through the iPod muxer (Apple devices); H.264 gets the iPod x264 preset.
    "ipod": dict(BASE, Format="ipod", VideoSize=SIZES_DEVICE, VideoBitRate=VBR_DEVICE, FrameRate=FPS,
                 VideoEncoder=["MPEG-4", "H264"], AudioBitRate=AAC_BITS[:7], SampleRate=[22050, 32000, 44100, 48000],
                 AudioEncoder=["AAC"], size="320x240", vbr=768, fps="29.97", venc="MPEG-4", abr=128, sr=44100,
                 aenc="AAC", level=13, coder=0, maxrate=768, bufsize=2000),
    # Apple TV: MP4 up to 1280x720; its H.264 decoder takes CAVLC only (Apple: "progressive Main Profile
    # (CAVLC)"), so coder 0, which the program writes as Constrained Baseline.
    "appletv": dict(BASE, Format="mp4", VideoSize=["320x240", "480x320", "640x360", "640x480", "720x480",
                                                   "960x540", "1280x720"],
                    VideoBitRate=VBR_DEVICE + [3000, 4000, 5000], FrameRate=FPS, VideoEncoder=["MPEG-4", "H264"],
                    AudioBitRate=AAC_BITS[:9], SampleRate=[32000, 44100, 48000], AudioEncoder=["AAC"],
                    size="640x480", vbr=1500, fps="29.97", venc="MPEG-4", abr=128, sr=48000, aenc="AAC",
                    level=30, coder=0, maxrate=2500, bufsize=2500),
    # PSP muxer; AAC only at 24000 or 48000 Hz, 29.97 (or 14.985) frames/s; its manual: "the maximum supported
    # bit rate is 768kbps", so H.264 peaks stay there too.
    "psp": dict(BASE, Format="psp", VideoSize=["320x240", "368x208", "400x192", "480x272"],
                VideoBitRate=VBR_DEVICE[:11], FrameRate=["14.985", "29.97"], VideoEncoder=["MPEG-4", "H264"],
                AudioBitRate=AAC_BITS[:7], SampleRate=[24000, 48000], AudioEncoder=["AAC"], size="320x240",
                vbr=768, fps="29.97", venc="MPEG-4", abr=128, sr=48000, aenc="AAC", level=30, coder=1,
                maxrate=768, bufsize=2000),
    # PS3: MP4 (container from the extension), H.264 gets the PS3 x264 preset.
    "ps3": dict(BASE, Format="ps3", VideoSize=["320x240", "480x272", "640x480", "720x480", "720x576", "1280x720",
                                               "1920x1080"],
                VideoBitRate=VBR_HD[1:], FrameRate=FPS[2:], VideoEncoder=["MPEG-4", "H264"], AudioBitRate=AAC_BITS,
                SampleRate=[44100, 48000], AudioEncoder=["AAC"], size="720x480", vbr=2000, fps="29.97",
                venc="MPEG-4", abr=128, sr=48000, aenc="AAC", level=31, coder=1, maxrate=10000, bufsize=10000),
    # Windows Media: WMV2 + WMA2 in ASF.
    "wmv_device": dict(BASE, Format="asf", VideoSize=["160x128", "176x144", "240x240", "320x240", "400x240",
                                                      "480x272", "640x480", "800x480"],
                       VideoBitRate=VBR_DEVICE, FrameRate=FPS, VideoEncoder=["WMV2", "WMV1", "msmpeg4"],
                       AudioBitRate=WMA_BITS[:7], SampleRate=WMA_RATES, AudioEncoder=["WMA2", "WMA1", "MP3"],
                       size="320x240", vbr=768, fps="29.97", venc="WMV2", abr=128, sr=44100, aenc="WMA2"),
    # AVI players (DivX/Xvid class): MPEG-4 (ASP class) + MP3.
    "avi_device": dict(BASE, Format="avi", VideoSize=["160x128", "176x144", "224x176", "320x240", "400x240",
                                                      "480x272", "640x480", "720x480", "720x576"],
                       VideoBitRate=VBR_DEVICE, FrameRate=FPS, VideoEncoder=["MPEG-4", "Xvid", "msmpeg4", "msmpeg4v2"],
                       AudioBitRate=MP3_BITS[:10], SampleRate=[22050, 32000, 44100, 48000],
                       AudioEncoder=["MP3", "MP2", "AC-3"], size="320x240", vbr=768, fps="29.97", venc="MPEG-4",
                       abr=128, sr=44100, aenc="MP3"),
    # 3GP with H.263 and AMR-NB (8000 Hz mono): basic phones.
    "3gp_h263": dict(BASE, Format="3gp", VideoSize=SIZES_H263, VideoBitRate=[32, 48, 64, 96, 128, 192, 256, 384],
                     FrameRate=["10", "12", "15", "20", "25", "29.97"], VideoEncoder=["h263", "MPEG-4", "3GP"],
                     AudioBitRate=AMR_BITS + ["16", "24", "32", "48", "64", "96", "128"],
                     SampleRate=[8000, 16000, 22050, 32000, 44100], AudioEncoder=["libamr_nb", "AAC"],
                     size="176x144", vbr=128, fps="15", venc="h263", abr="12.2", sr=8000, aenc="libamr_nb", ch=MONO),
    # 3GP with MPEG-4 Simple Profile and AAC.
    "3gp_mpeg4": dict(BASE, Format="3gp", VideoSize=["128x96", "176x144", "320x240", "352x288"],
                      VideoBitRate=[64, 96, 128, 192, 256, 384, 512, 768], FrameRate=["10", "12", "15", "20", "25",
                                                                                      "29.97"],
                      VideoEncoder=["MPEG-4", "h263", "H264"], AudioBitRate=AAC_BITS[:6],
                      SampleRate=[8000, 16000, 22050, 32000, 44100], AudioEncoder=["AAC", "libamr_nb"],
                      size="320x240", vbr=384, fps="15", venc="MPEG-4", abr=64, sr=22050, aenc="AAC",
                      level=13, coder=0, maxrate=384, bufsize=1000),
    # Flash: Sorenson H.263 (the FLV muxer's own) + MP3 at 11025/22050/44100 Hz.
    "flv": dict(BASE, Format="flv", VideoSize=["176x144", "320x240", "400x300", "480x360", "640x480"],
                VideoBitRate=VBR_DEVICE, FrameRate=FPS, VideoEncoder=["FLV", "H264"],
                AudioBitRate=MP3_BITS[:10], SampleRate=[11025, 22050, 44100], AudioEncoder=["MP3", "AAC", "ADPCM_SWF"],
                size="320x240", vbr=512, fps="29.97", venc="FLV", abr=128, sr=44100, aenc="MP3",
                level=30, coder=1, maxrate=1500, bufsize=1500),
    "swf": dict(BASE, Format="swf", VideoSize=["176x144", "320x240", "400x300", "480x360", "640x480"],
                VideoBitRate=VBR_DEVICE, FrameRate=["12", "15", "20", "24", "25", "29.97", "30"], VideoEncoder=["SWF"],
                AudioBitRate=MP3_BITS[:10], SampleRate=[11025, 22050, 44100], AudioEncoder=["MP3"], size="320x240",
                vbr=512, fps="25", venc="SWF", abr=128, sr=44100, aenc="MP3"),
    # Motion JPEG for the Wii Photo Channel (AVI or MOV), PCM sound.
    "wii": dict(BASE, Format="avi", VideoSize=["320x240", "640x480"], VideoBitRate=[1000, 1500, 2000, 3000, 4000, 5000],
                FrameRate=["15", "25", "30"], VideoEncoder=["mjpeg"], AudioBitRate=NULL,
                SampleRate=[8000, 11025, 16000, 22050, 32000, 44100, 48000], AudioEncoder=["PCM_S16", "ADPCM_IMA_WAV"],
                size="640x480", vbr=3000, fps="30", venc="mjpeg", sr=44100, aenc="PCM_S16", para_abr=1411),
    # General containers, with "as source" choices.
    "mp4": dict(BASE, Format="mp4", VideoSize=SIZES_GENERAL, VideoBitRate=VBR_GENERAL, FrameRate=[S] + FPS,
                VideoEncoder=["MPEG-4", "H264"], AudioBitRate=[S] + AAC_BITS, SampleRate=[S] + AAC_RATES,
                AudioEncoder=["AAC", "MP3", "AC-3"], Channel=CH_ANY, size="640x480", vbr=1500, fps="29.97",
                venc="MPEG-4", abr=128, sr=44100, aenc="AAC", level=30, coder=1, maxrate=3000, bufsize=3000),
    "mov": dict(BASE, Format="mov", VideoSize=SIZES_GENERAL, VideoBitRate=VBR_GENERAL, FrameRate=[S] + FPS,
                VideoEncoder=["MPEG-4", "H264", "mjpeg", "MOV"], AudioBitRate=[S] + AAC_BITS,
                SampleRate=[S] + AAC_RATES, AudioEncoder=["AAC", "MP3", "AC-3", "ALAC", "pcm-16bit", "PCM_S16"],
                Channel=CH_ANY, size="640x480", vbr=1500, fps="29.97", venc="MPEG-4", abr=128, sr=44100, aenc="AAC",
                level=30, coder=1, maxrate=3000, bufsize=3000),
    "mkv": dict(BASE, Format="matroska", VideoSize=SIZES_GENERAL, VideoBitRate=VBR_GENERAL, FrameRate=[S] + FPS,
                VideoEncoder=["H264", "MPEG-4"], AudioBitRate=[S] + AAC_BITS, SampleRate=[S] + AAC_RATES,
                AudioEncoder=["AAC", "MP3", "AC-3", "OGG", "FLAC"], Channel=CH_ANY, size="640x480", vbr=1500,
                fps="29.97", venc="H264", abr=128, sr=44100, aenc="AAC", level=30, coder=1, maxrate=3000,
                bufsize=3000),
    "avi": dict(BASE, Format="avi", VideoSize=SIZES_GENERAL, VideoBitRate=VBR_GENERAL, FrameRate=[S] + FPS,
                VideoEncoder=["MPEG-4", "Xvid", "msmpeg4", "msmpeg4v2", "mjpeg", "H264"],
                AudioBitRate=[S] + MP3_BITS, SampleRate=[S] + MP3_RATES, AudioEncoder=["MP3", "MP2", "AC-3", "PCM_S16"],
                Channel=CH_ANY, size="640x480", vbr=1500, fps="29.97", venc="MPEG-4", abr=128, sr=44100, aenc="MP3",
                level=30, coder=1, maxrate=3000, bufsize=3000),
    "asf": dict(BASE, Format="asf", VideoSize=SIZES_GENERAL, VideoBitRate=VBR_GENERAL, FrameRate=[S] + FPS,
                VideoEncoder=["WMV2", "WMV1", "msmpeg4", "msmpeg4v2"], AudioBitRate=[S] + WMA_BITS,
                SampleRate=[S] + WMA_RATES, AudioEncoder=["WMA2", "WMA1", "MP3"], Channel=CH_ANY, size="640x480",
                vbr=1500, fps="29.97", venc="WMV2", abr=128, sr=44100, aenc="WMA2"),
    # MPEG program streams and transport streams.
    "mpeg1": dict(BASE, Format="mpeg", VideoSize=[S, "320x240", "352x240", "352x288", "640x480"],
                  VideoBitRate=[S, 768, 1000, 1150, 1500, 2000, 3000], FrameRate=[S] + FPS_MPEG,
                  VideoEncoder=["mpeg1video"], AudioBitRate=MP2_BITS, SampleRate=[32000, 44100, 48000],
                  AudioEncoder=["MP2", "MP3"], size="352x240", vbr=1150, fps="29.97", venc="mpeg1video", abr=224,
                  sr=44100, aenc="MP2"),
    "mpeg2": dict(BASE, Format="vob", VideoSize=[S, "352x480", "480x480", "640x480", "704x480", "720x480", "720x576"],
                  VideoBitRate=[S, 2000, 3000, 4000, 5000, 6000, 8000], FrameRate=[S] + FPS_MPEG,
                  VideoEncoder=["mpeg2video"], AudioBitRate=MP2_BITS, SampleRate=[32000, 44100, 48000],
                  AudioEncoder=["MP2", "AC-3"], size="720x480", vbr=4000, fps="29.97", venc="mpeg2video", abr=224,
                  sr=48000, aenc="MP2"),
    "hd_mpeg2": dict(BASE, Format="vob", VideoSize=SIZES_HD, VideoBitRate=[S, 4000, 5000, 6000, 8000, 9000],
                     FrameRate=FPS_MPEG, VideoEncoder=["mpeg2video"], AudioBitRate=AC3_BITS,
                     SampleRate=[44100, 48000], AudioEncoder=["AC-3", "MP2"], size="1920x1080", vbr=8000,
                     fps="29.97", venc="mpeg2video", abr=384, sr=48000, aenc="AC-3"),
    # Disc targets: the engine sets codecs, rates and muxer for these Format words.
    "dvd": dict(BASE, Format="ntsc-dvd", VideoSize=["352x240", "352x480", "704x480", "720x480"],
                VideoBitRate=[2000, 3000, 4000, 5000, 6000, 7000, 8000], FrameRate=["29.97"],
                VideoEncoder=["mpeg2video"], AudioBitRate=[192, 224, 256, 320, 384, 448], SampleRate=[48000],
                AudioEncoder=["AC-3", "MP2"], size="720x480", vbr=6000, fps="29.97", venc="mpeg2video", abr=192,
                sr=48000, aenc="AC-3"),
    "svcd": dict(BASE, Format="ntsc-svcd", VideoSize=["480x480"], VideoBitRate=[1150, 1500, 2000, 2040, 2500],
                 FrameRate=["29.97"], VideoEncoder=["mpeg2video"], AudioBitRate=[128, 160, 192, 224, 256, 320, 384],
                 SampleRate=[44100], AudioEncoder=["MP2"], size="480x480", vbr=2040, fps="29.97",
                 venc="mpeg2video", abr=224, sr=44100, aenc="MP2"),
    "vcd": dict(BASE, Format="ntsc-vcd", VideoSize=["352x240"], VideoBitRate=[1150], FrameRate=["29.97"],
                VideoEncoder=["mpeg1video"], AudioBitRate=[224], SampleRate=[44100], AudioEncoder=["MP2"],
                size="352x240", vbr=1150, fps="29.97", venc="mpeg1video", abr=224, sr=44100, aenc="MP2"),
    # DV: fixed 25 Mbit/s video, 16-bit PCM at 48000 Hz.
    "dv": dict(BASE, Format="dv", VideoSize=["720x480"], VideoBitRate=NULL, FrameRate=["29.97"],
               VideoEncoder=["dvvideo"], AudioBitRate=NULL, SampleRate=[32000, 44100, 48000], AudioEncoder=["PCM_S16"],
               Channel=[STEREO], size="720x480", fps="29.97", venc="dvvideo", sr=48000, aenc="PCM_S16",
               para_vbr=25000, para_abr=1536),

    # ------------------------------------------------------------ audio only (no video lists)
    "audio": dict(BASE, VideoSize=NULL, VideoBitRate=NULL, FrameRate=NULL, VideoEncoder=NULL, Channel=CH_ANY),
}


def audio(format_word, encoders, bits, rates, abr, sr, any_rate=True, **more):
    """An audio-only family: Format word, encoders (first is the default), bit rates, sample rates.
    any_rate=False: the muxer takes only the listed rates, so no "as source"."""
    family = dict(FAMILIES["audio"], Format=format_word, AudioEncoder=encoders, aenc=encoders[0],
                  AudioBitRate=bits, SampleRate=([S] if any_rate else []) + rates, abr=abr, sr=sr)
    family.update(more)
    return family


PCM_AIFF = ["pcm-16bit", "pcm-8bit", "pcm-24bit", "pcm-32bit", "CCITT A-law(8-bit)", "CCITT mu-law(8-bit)",
            "IMA ADPCM(4-bit)"]
FAMILIES.update({
    "a_mp3": audio("mp3", ["MP3"], [S] + MP3_BITS, MP3_RATES, 128, 44100),
    "a_aac": audio("aac", ["AAC"], [S] + AAC_BITS, AAC_RATES, 128, 44100),
    "a_m4a": audio("ipod", ["AAC", "ALAC"], [S] + AAC_BITS, AAC_RATES, 128, 44100),
    "a_alac": audio("ipod", ["ALAC", "AAC"], NULL, PCM_RATES, None, 44100, para_abr=1411),
    "a_wma": audio("asf", ["WMA2", "WMA1"], [S] + WMA_BITS, WMA_RATES, 128, 44100),
    "a_wav": audio("wav", ["PCM_S16", "pcm_alaw", "CCITT mu-law(8-bit)", "ADPCM_MS", "ADPCM_IMA_WAV"], NULL,
                   PCM_RATES, None, 44100, para_abr=1411),
    "a_ogg": audio("ogg", ["OGG"], [S, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320], [22050, 32000, 44100, 48000],
                   128, 44100),
    "a_ac3": audio("ac3", ["AC-3"], [S] + AC3_BITS, [32000, 44100, 48000], 192, 48000),
    "a_amr": audio("amr", ["libamr_nb"], AMR_BITS, [8000], "12.2", 8000, False, Channel=[MONO], ch=MONO),
    "a_aiff": audio("aiff", PCM_AIFF, NULL, PCM_RATES, None, 44100, para_abr=1411),
    "a_au": audio("au", PCM_AIFF[:6], NULL, PCM_RATES, None, 44100, para_abr=1411),
    "a_voc": audio("voc", ["PCM_S16", "pcm_alaw", "CCITT mu-law(8-bit)"], NULL, [8000, 11025, 22050, 44100], None,
                   22050, para_abr=705),
    "a_flac": audio("flac", ["FLAC"], NULL, PCM_RATES, None, 44100, para_abr=1411),
    "a_flv": audio("flv", ["MP3", "AAC", "ADPCM_SWF"], [S] + MP3_BITS[:10], [11025, 22050, 44100], 128, 44100, False),
    "a_avi": audio("avi", ["MP3", "MP2", "AC-3", "PCM_S16"], [S] + MP3_BITS, MP3_RATES, 128, 44100),
    "a_mka": audio("matroska", ["OGG", "MP3", "AAC", "AC-3", "FLAC"], [S] + MP3_BITS[4:], MP3_RATES[3:], 128, 44100),
    "a_mmf": audio("mmf", ["ADPCM_YAMAHA"], NULL, [8000, 11025, 22050, 44100], None, 22050, False,
                   Channel=[MONO], ch=MONO, para_abr=176),
})

# ---------------------------------------------------------------- today's outputs
# Extra keys of these families: Quality (the encoder's constant-quality values, lower is better) with crf
# its default; rc the default rate control ("quality", "bitrate" or "size"); SizeLimit (MB of 1,000,000
# bytes) with limit its default; profile, level (x264 style: 41 is 4.1), preset (the encoder's own word or
# number), tag, faststart, pixfmt ("as source": the picture keeps its format), aq (the audio encoder's VBR
# quality).
CRF_X26X = [16, 18, 20, 22, 23, 24, 26, 28, 30]   # x264 and x265 (0..51)
CRF_AV1 = [24, 28, 30, 32, 34, 36, 40, 45]         # SVT-AV1 and VP9 (0..63)
FPS_TODAY = [S, "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"]
SIZES_TODAY = ["640x360", "854x480", "1280x720", "1920x1080", "2560x1440", "3840x2160"]
SIZES_VERTICAL = ["360x640", "480x854", "720x1280", "1080x1920"]
VBR_TODAY = [500, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000, 8000, 10000, 12000, 16000, 20000, 25000, 40000]
AAC_TODAY = [64, 96, 128, 160, 192, 256, 320]
OPUS_BITS = [48, 64, 96, 128, 160, 192, 256]
SHARE_LIMITS = [8, 10, 25, 50, 100, 500]
TODAY = dict(BASE, VideoSize=SIZES_TODAY, VideoBitRate=VBR_TODAY, FrameRate=FPS_TODAY, AudioBitRate=AAC_TODAY,
             SampleRate=[44100, 48000], AudioEncoder=["AAC"], fps="30", abr=160, sr=48000, aenc="AAC", rc="quality",
             pixfmt="yuv420p", faststart=1, coder=1, maxrate=0, bufsize=0, gop=250)
WEBM_SOUND = dict(AudioBitRate=OPUS_BITS, SampleRate=[48000], AudioEncoder=["Opus"], abr=128, aenc="Opus",
                  faststart=0)

FAMILIES.update({
    # H.264 High for players and the web: MP4 with its index at the front.
    "t_h264": dict(TODAY, Format="mp4", VideoEncoder=["H264"], venc="H264", Quality=CRF_X26X, crf=22, profile="high",
                   preset="fast", size="1920x1080", vbr=6000, level=41),
    # HEVC, tagged hvc1 in MP4 so that Apple's players take it.
    "t_h265": dict(TODAY, Format="mp4", VideoEncoder=["H265"], venc="H265", Quality=CRF_X26X, crf=24, profile="main",
                   preset="fast", tag="hvc1", size="1920x1080", vbr=4000, level=41),
    "t_h265_mkv": dict(TODAY, Format="matroska", VideoEncoder=["H265"], venc="H265", Quality=CRF_X26X, crf=24,
                       profile="main", preset="fast", size="1920x1080", vbr=4000, level=41, faststart=0),
    # SVT-AV1 at the preset its authors give for fast desktop encodes.
    "t_av1": dict(TODAY, Format="mp4", VideoEncoder=["AV1"], venc="AV1", Quality=CRF_AV1, crf=32, preset="8",
                  size="1920x1080", vbr=3000),
    "t_av1_mkv": dict(TODAY, **WEBM_SOUND, Format="matroska", VideoEncoder=["AV1"], venc="AV1", Quality=CRF_AV1, crf=32,
                      preset="8", size="1920x1080", vbr=3000),
    "t_av1_webm": dict(TODAY, **WEBM_SOUND, Format="webm", VideoEncoder=["AV1"], venc="AV1", Quality=CRF_AV1, crf=32,
                       preset="8", size="1920x1080", vbr=3000),
    # VP9 + Opus: constant quality, speed 4 with row threading as libvpx's authors advise for good quality.
    "t_vp9": dict(TODAY, **WEBM_SOUND, Format="webm", VideoEncoder=["VP9"], venc="VP9", Quality=CRF_AV1, crf=32, preset="4",
                  size="1920x1080", vbr=3000),
    # Sizes below the limit: two passes at the bit rate the join's length leaves.
    "t_share": dict(TODAY, Format="mp4", VideoEncoder=["H264"], venc="H264", Quality=CRF_X26X, crf=22, profile="high",
                    preset="fast", size="1280x720", vbr=2000, level=41, rc="size", SizeLimit=SHARE_LIMITS,
                    abr=128),
    # Intra-frame master: ProRes 422 HQ, 10-bit 4:2:2, 24-bit PCM, size and rate as the source.
    "t_prores": dict(BASE, Format="mov", VideoSize=[S, "1280x720", "1920x1080", "3840x2160"], VideoBitRate=NULL,
                     FrameRate=FPS_TODAY, VideoEncoder=["ProRes"], AudioBitRate=NULL, SampleRate=[48000],
                     AudioEncoder=["pcm_s24le"], size=S, fps="30", venc="ProRes", sr=48000, aenc="pcm_s24le",
                     para_vbr=0, para_abr=2304, profile="hq", pixfmt="yuv422p10le", faststart=0, gop=1),
    # Lossless archive: FFV1 version 3 (slices, CRCs), the picture's own format, FLAC.
    "t_ffv1": dict(BASE, Format="matroska", VideoSize=[S, "1280x720", "1920x1080", "3840x2160"],
                   VideoBitRate=NULL, FrameRate=FPS_TODAY, VideoEncoder=["FFV1"], AudioBitRate=NULL,
                   SampleRate=[S, 44100, 48000], AudioEncoder=["FLAC"], Channel=CH_ANY, size=S, fps="30",
                   venc="FFV1", sr=48000, aenc="FLAC", para_vbr=0, para_abr=1411, level=3, pixfmt=S, faststart=0,
                   gop=1),
    "a_opus": audio("opus", ["Opus"], OPUS_BITS, [48000], 128, 48000, False),
    "a_aac_lc": audio("ipod", ["AAC"], AAC_TODAY, [44100, 48000], 256, 48000, False, faststart=1),
    "a_mp3_vbr": audio("mp3", ["MP3"], NULL, [44100, 48000], None, 44100, False, para_abr=190, aq=2),
})

P4K = dict(size="3840x2160", vbr=20000, level=51)
P720 = dict(size="1280x720", vbr=3000, level=31)
P480 = dict(size="854x480", vbr=1500, level=30)
# Devices: the H.264 or HEVC level and peak rate the maker documents for the device.
DEVICE_1080 = dict(maxrate=20000, bufsize=25000)

# ---------------------------------------------------------------- the profiles: code -> (family, overrides)
H264_BASELINE_QVGA = dict(venc="H264", level=13, coder=0, maxrate=768, bufsize=2000)
HD = dict(VideoSize=SIZES_HD, VideoBitRate=VBR_HD, size="1280x720", vbr=4000, level=31, coder=1, maxrate=8000,
          bufsize=8000)

PROFILES = {
    # Apple iPod: MPEG-4 up to 2.5 Mbit/s; H.264 Baseline 320x240 up to 768 kbit/s.
    0: ("ipod", {}),
    1: ("ipod", H264_BASELINE_QVGA),
    2: ("ipod", dict(vbr=1500, abr=160)),
    3: ("ipod", {}),
    4: ("ipod", dict(vbr=384, abr=96)),
    5: ("ipod", dict(size="640x480", vbr=2000, abr=160)),
    6: ("ipod", dict(size="480x320", vbr=1500)),
    7: ("ipod", {}),
    8: ("ipod", dict(size="640x360", vbr=1500)),
    # Apple iPhone: MPEG-4 up to 640x480 and 2.5 Mbit/s.
    100: ("ipod", dict(size="640x480", vbr=2000, abr=160)),
    101: ("ipod", dict(size="480x272", vbr=1200)),
    102: ("ipod", dict(size="480x320", vbr=1200)),
    103: ("ipod", dict(size="640x480", vbr=2000, abr=160, sr=48000)),
    104: ("ipod", dict(size="640x480", vbr=2000, fps="25", abr=160, sr=48000)),
    # Apple TV: MPEG-4 up to 3 Mbit/s; H.264 Main up to 1280x720 at 24 frames/s and 5 Mbit/s.
    200: ("appletv", dict(vbr=2500, abr=160)),
    201: ("appletv", {}),
    202: ("appletv", dict(vbr=768, abr=96)),
    203: ("appletv", dict(H264_BASELINE_QVGA, size="320x240", vbr=768)),
    204: ("appletv", dict(venc="H264", vbr=1500)),
    205: ("appletv", dict(venc="H264", size="1280x720", vbr=4000, fps="23.976", abr=160, level=31, maxrate=5000,
                          bufsize=5000)),
    # Android G1 class phone, 480x320 screen.
    300: ("mp4_device", dict(size="480x320")),
    # Sony PSP.
    400: ("psp", {}),
    401: ("psp", dict(vbr=512, abr=96)),
    402: ("psp", dict(vbr=384, abr=64)),
    403: ("psp", dict(venc="H264")),
    404: ("psp", dict(venc="H264", size="480x272")),
    # Sony PS3.
    500: ("ps3", {}),
    501: ("ps3", dict(vbr=3000, abr=160)),
    502: ("ps3", dict(venc="H264", size="1280x720", vbr=4000, abr=160)),
    503: ("ps3", dict(venc="H264", size="1920x1080", vbr=8000, abr=160, level=41, maxrate=20000, bufsize=20000)),
    # Microsoft Zune (320x240 screen).
    600: ("mp4_device", {}),
    601: ("mp4_device", dict(venc="H264", level=30, maxrate=1500)),
    602: ("wmv_device", {}),
    # Sony Walkman video.
    700: ("mp4_device", {}),
    701: ("mp4_device", H264_BASELINE_QVGA),
    702: ("wmv_device", {}),
    # Archos.
    800: ("mp4_device", dict(venc="H264", size="640x480", vbr=1500, level=30, maxrate=2000)),
    801: ("mp4_device", dict(size="640x480", vbr=1500)),
    802: ("wmv_device", dict(size="160x128", vbr=256, fps="15", abr=96)),
    803: ("avi_device", {}),
    804: ("avi_device", dict(size="640x480", vbr=1500)),
    805: ("avi_device", dict(size="720x480", vbr=2500)),
    806: ("avi_device", dict(size="640x480", vbr=1500)),
    # Creative Zen.
    900: ("mp4_device", H264_BASELINE_QVGA),
    901: ("mp4_device", {}),
    902: ("avi_device", {}),
    903: ("avi_device", {}),
    904: ("avi_device", dict(size="640x480", vbr=1500)),
    905: ("avi_device", {}),
    906: ("avi_device", dict(size="480x272", vbr=1000)),
    # iRiver.
    1000: ("mp4_device", H264_BASELINE_QVGA),
    1001: ("mp4_device", {}),
    1002: ("wmv_device", {}),
    1003: ("avi_device", {}),
    1004: ("avi_device", dict(size="160x128", vbr=256, fps="15")),
    1005: ("avi_device", dict(vbr=384, fps="15")),
    1006: ("avi_device", {}),
    1007: ("avi_device", dict(size="400x240")),
    1008: ("avi_device", {}),
    1009: ("avi_device", {}),
    # SanDisk Sansa (Fuze: 224x176 at 20 frames/s; View: 320x240).
    1100: ("avi_device", dict(size="224x176", vbr=384, fps="20")),
    1101: ("wmv_device", {}),
    1102: ("mp4_device", {}),
    # Xbox 360: up to 1280x720.
    1200: ("wmv_device", dict(VideoSize=SIZES_GENERAL[1:], VideoBitRate=VBR_HD[1:], size="1280x720", vbr=4000)),
    1201: ("avi_device", dict(VideoSize=SIZES_GENERAL[1:], VideoBitRate=VBR_HD[1:], size="1280x720", vbr=4000)),
    1202: ("mp4_device", dict(VideoSize=SIZES_GENERAL[1:], VideoBitRate=VBR_HD[1:], size="1280x720", vbr=4000)),
    # Nintendo Wii Photo Channel: Motion JPEG.
    1300: ("wii", {}),
    1301: ("wii", dict(Format="mov", AudioEncoder=["PCM_S16", "pcm-16bit", "CCITT mu-law(8-bit)", "IMA ADPCM(4-bit)"])),
    # Mobile phones.
    1400: ("3gp_h263", {}),
    1401: ("3gp_mpeg4", {}),
    1402: ("3gp_h263", dict(Format="3g2")),
    1403: ("3gp_mpeg4", dict(Format="3g2", size="176x144", vbr=192)),
    1404: ("mp4_device", dict(vbr=512, abr=96)),
    1405: ("mp4_device", {}),
    # BlackBerry.
    1500: ("mp4_device", dict(vbr=512, abr=96)),
    # Nokia N series.
    1600: ("mp4_device", {}),
    # Windows Mobile (QVGA 320x240, VGA 640x480, square 240x240 screens).
    1700: ("wmv_device", dict(vbr=384, abr=96)),
    1701: ("wmv_device", dict(size="640x480", vbr=1000, abr=96)),
    1702: ("wmv_device", dict(size="240x240", vbr=256, fps="15", abr=64)),
    1703: ("wmv_device", dict(vbr=384, abr=96)),
    1704: ("wmv_device", dict(size="640x480", vbr=1000, abr=96)),
    1705: ("wmv_device", dict(size="240x240", vbr=256, fps="15", abr=64)),
    1706: ("wmv_device", dict(size="640x480", vbr=1000, abr=96)),
    1707: ("wmv_device", dict(vbr=384, abr=96)),
    # QuickTime.
    1800: ("mov", {}),
    # Flash.
    1900: ("flv", {}),
    1901: ("swf", {}),
    # Toshiba Gigabeat.
    2000: ("wmv_device", {}),
    # HD video.
    2100: ("avi", dict(HD, abr=192)),
    2101: ("avi", dict(HD, abr=192)),
    2102: ("mp4", dict(HD, venc="H264", abr=160)),
    2103: ("mov", dict(HD, venc="H264", abr=160)),
    2104: ("asf", dict(HD, abr=192)),
    2105: ("mp4", dict(HD, abr=160)),
    2106: ("avi", dict(HD, abr=192)),
    2107: ("hd_mpeg2", {}),
    2108: ("hd_mpeg2", dict(Format="mpegts", AudioEncoder=["AC-3", "AAC", "MP2"])),
    # Disc targets.
    2200: ("dvd", {}),
    2201: ("dvd", dict(Format="pal-dvd", VideoSize=["352x288", "352x576", "704x576", "720x576"], size="720x576",
                       FrameRate=["25"], fps="25")),
    2300: ("svcd", {}),
    2301: ("svcd", dict(Format="pal-svcd", VideoSize=["480x576"], size="480x576", FrameRate=["25"], fps="25")),
    2400: ("vcd", {}),
    2401: ("vcd", dict(Format="pal-vcd", VideoSize=["352x288"], size="352x288", FrameRate=["25"], fps="25")),
    # Matroska.
    2500: ("mkv", {}),
    # General video formats.
    2600: ("mpeg1", {}),
    2601: ("mpeg2", {}),
    2602: ("mp4", {}),
    2603: ("mp4", dict(venc="H264")),
    2604: ("avi", {}),
    2605: ("asf", {}),
    2606: ("avi", {}),
    2607: ("avi", {}),
    2608: ("dv", {}),
    2609: ("dv", dict(VideoSize=["720x576"], size="720x576", FrameRate=["25"], fps="25")),
    2610: ("asf", dict(venc="msmpeg4")),
    # General audio formats.
    2700: ("a_mp3", {}),
    2701: ("a_aac", {}),
    2702: ("a_m4a", {}),
    2703: ("a_wma", {}),
    2704: ("a_wav", {}),
    2705: ("a_ogg", {}),
    2706: ("a_ac3", {}),
    2707: ("a_amr", {}),
    2708: ("a_alac", {}),
    2709: ("a_wma", {}),
    2710: ("a_aiff", {}),
    2711: ("a_au", {}),
    2712: ("a_voc", {}),
    2713: ("a_flac", {}),
    2714: ("a_flv", {}),
    2715: ("a_avi", {}),
    2716: ("a_mka", {}),
    2717: ("a_mmf", {}),
    # Video today: H.264.
    2800: ("t_h264", P480),
    2801: ("t_h264", P720),
    2802: ("t_h264", {}),
    2803: ("t_h264", dict(P4K, crf=22)),
    # H.265: MP4 (hvc1) and Matroska.
    2900: ("t_h265", P720),
    2901: ("t_h265", {}),
    2902: ("t_h265", P4K),
    2903: ("t_h265_mkv", P720),
    2904: ("t_h265_mkv", {}),
    2905: ("t_h265_mkv", P4K),
    # AV1 (SVT-AV1) in MP4, Matroska and WebM; VP9 + Opus.
    3000: ("t_av1", {}),
    3001: ("t_av1", dict(P4K, crf=34)),
    3002: ("t_av1_mkv", {}),
    3003: ("t_av1_mkv", dict(P4K, crf=34)),
    3004: ("t_av1_webm", {}),
    3005: ("t_av1_webm", dict(P4K, crf=34)),
    3006: ("t_vp9", dict(size="1280x720", vbr=2000, crf=32)),
    3007: ("t_vp9", dict(crf=32)),
    # Devices today.  Phones and tablets, iPhone/iPad: H.264 High 4.1 at 1080p.
    3100: ("t_h264", DEVICE_1080),
    3101: ("t_h264", DEVICE_1080),
    # Apple: HEVC Main 5.1 2160p (iPhone 8 and later, Apple TV 4K), hvc1.
    3102: ("t_h265", dict(P4K, maxrate=40000, bufsize=50000)),
    3103: ("t_h265", dict(P4K, maxrate=40000, bufsize=50000)),
    # Android's media formats: H.264 Main (every Android device that plays 1080p).
    3104: ("t_h264", dict(DEVICE_1080, profile="main", level=40)),
    # Chromecast with Google TV, Fire TV Stick, Roku: H.264 High 4.1/4.2 at 1080p.
    3105: ("t_h264", dict(DEVICE_1080, level=42)),
    3106: ("t_h264", DEVICE_1080),
    3107: ("t_h264", DEVICE_1080),
    # Smart TVs: HEVC Main 5.1 2160p.
    3108: ("t_h265", dict(P4K, maxrate=40000, bufsize=50000)),
    # PlayStation 5: H.264 High 4.2 1080p, HEVC 2160p; Xbox Series: H.264 High 4.2 1080p.
    3109: ("t_h264", dict(DEVICE_1080, level=42)),
    3110: ("t_h265", dict(P4K, maxrate=40000, bufsize=50000)),
    3111: ("t_h264", dict(DEVICE_1080, level=42)),
    # Vertical video for short-video sites.
    3200: ("t_h264", dict(VideoSize=SIZES_VERTICAL, size="1080x1920", vbr=6000)),
    3201: ("t_h264", dict(VideoSize=SIZES_VERTICAL, size="720x1280", vbr=3000, level=31)),
    # Share under a size limit.
    3300: ("t_share", dict(limit=8)),
    3301: ("t_share", dict(limit=10)),
    3302: ("t_share", dict(limit=25)),
    3303: ("t_share", dict(limit=50)),
    3304: ("t_share", dict(limit=100)),
    3305: ("t_share", dict(limit=500, size="1920x1080")),
    # Production.
    3400: ("t_prores", {}),
    3401: ("t_ffv1", {}),
    # Audio today.
    3500: ("a_opus", {}),
    3501: ("a_aac_lc", {}),
    3502: ("a_mp3_vbr", {}),
}

# ---------------------------------------------------------------- reading the display names


def read_categories(path):
    """[(caption, [display names])] from the Categories() table of FormatCatalogue.cpp."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.index("Categories()")
    body = text[text.index("= {", start) + 2:text.index("};", start)]
    categories, depth, current = [], 0, None
    for token in re.finditer(r'"((?:[^"\\]|\\.)*)"|[{}]', body):
        if token.group(0) == "{":
            depth += 1
        elif token.group(0) == "}":
            depth -= 1
        elif depth == 2 and current is None:
            current = (token.group(1), [])
            categories.append(current)
        elif depth == 3:
            current[1].append(token.group(1))
        if depth == 1:
            current = None
    return categories


def extension_in_name(name):
    m = re.search(r"\(\*\.([^)]*)\)\s*$", name)
    return m.group(1) if m else ""

# ---------------------------------------------------------------- building a section


LISTS = [("VideoSize", "size"), ("VideoBitRate", "vbr"), ("FrameRate", "fps"), ("VideoEncoder", "venc"),
         ("AudioBitRate", "abr"), ("SampleRate", "sr"), ("AudioEncoder", "aenc"), ("Channel", "ch"),
         ("Volume", None)]


def sort_key(key, entry):
    if entry == AS_SOURCE:
        return (-1, 0)
    if key == "VideoSize":
        w, h = (int(v) for v in entry.split("x"))
        return (w * h, w)
    return (float(entry), 0)


def with_default(key, entries, default):
    """The list as texts, the default put in its place when missing (numbers and sizes only)."""
    entries = [str(e) for e in entries]
    default = str(default)
    if default not in entries:
        if key not in ("VideoSize", "VideoBitRate", "FrameRate", "AudioBitRate", "SampleRate"):
            raise ValueError(f"{key}: default {default!r} is not among {entries}")
        entries = sorted(entries + [default], key=lambda e: sort_key(key, e))
    return entries, entries.index(default)


def check_list(code, key, entries):
    if any(e != e.strip() or "," in e or not e for e in entries):
        raise ValueError(f"{code} {key}: bad entry in {entries}")
    if key == "VideoEncoder":
        unknown = set(entries) - VIDEO_ENCODERS
    elif key == "AudioEncoder":
        unknown = set(entries) - AUDIO_ENCODERS
    elif key == "Channel":
        unknown = set(entries) - {MONO, STEREO, AS_SOURCE}
    else:
        unknown = set()
        numbers = [e for e in entries if e != AS_SOURCE]
        if AS_SOURCE in entries[1:]:
            raise ValueError(f"{code} {key}: 'as source' only first")
        if key == "Volume":
            if not all(re.fullmatch(r"\d+%", e) for e in numbers):
                raise ValueError(f"{code} {key}: {entries}")
        elif key == "VideoSize":
            for e in numbers:
                if not re.fullmatch(r"\d+x\d+", e):
                    raise ValueError(f"{code} {key}: {e}")
        else:
            values = [float(e) for e in numbers]
            if values != sorted(values) or len(set(values)) != len(values):
                raise ValueError(f"{code} {key}: not ascending {entries}")
    if unknown:
        raise ValueError(f"{code} {key}: unknown {sorted(unknown)}")


def section(code, name):
    family_name, overrides = PROFILES[code]
    p = dict(FAMILIES[family_name])
    p.update(overrides)
    lines = [f"; {name}", f"[formatInfo{code}]", f"Format={p['Format']}", f"FileExt={extension_in_name(name)}"]
    chosen = {}
    for key, short in LISTS:
        if key == "Volume":
            entries, index = VOLUME.split(","), VOLUME.split(",").index("100%")
        elif p[key] == NULL:
            lines += [f"{key}={NULL}", f"i{key}=0"]
            continue
        else:
            entries, index = with_default(key, p[key], p[short])
        check_list(code, key, entries)
        chosen[key] = entries[index]
        lines += [f"{key}={','.join(entries)}", f"i{key}={index}"]
    video = chosen.get("VideoEncoder")
    if video in NO_DEFAULT_VIDEO:
        raise ValueError(f"{code}: {video} cannot be a default")
    if video == "h263" and chosen["VideoSize"] not in SIZES_H263:
        raise ValueError(f"{code}: H.263 cannot take {chosen['VideoSize']}")
    if family_name.startswith("a_") != (video is None):
        raise ValueError(f"{code}: audio-only profiles, and only they, have no video encoder")
    lines.append(f"paraSampleRate={chosen['SampleRate']}")
    lines.append(f"paraAudioBitRate={chosen.get('AudioBitRate', p.get('para_abr'))}")
    if video is not None:
        lines.append(f"paraVideoBitRate={chosen.get('VideoBitRate', p.get('para_vbr'))}")
    if video == "H264":
        lines += [f"paraMaxBitrate={p['maxrate']}", f"paraBufferSize={p['bufsize']}", f"paraLevel={p['level']}",
                  f"paraGop={p['gop']}", f"paraCoder={p['coder']}"]
    lines += today_lines(code, p, video)
    if any(line.endswith("=None") for line in lines):
        raise ValueError(f"{code}: a value is missing: {lines}")
    return lines


def today_lines(code, p, video):
    """The keys of today's profiles: constant quality, size limits and the encoder's own settings."""
    lines = []
    for key, short in (("Quality", "crf"), ("SizeLimit", "limit")):
        if key in p:
            entries, index = with_default(key, p[key], p[short])
            if [float(e) for e in entries] != sorted(float(e) for e in entries):
                raise ValueError(f"{code} {key}: not ascending {entries}")
            lines += [f"{key}={','.join(entries)}", f"i{key}={index}"]
    if "rc" in p:
        if p["rc"] not in ("quality", "bitrate", "size") or (p["rc"] == "size") != ("SizeLimit" in p):
            raise ValueError(f"{code}: rate control {p['rc']}")
        lines.append(f"paraRateControl={p['rc']}")
    for key, short in (("paraProfile", "profile"), ("paraPreset", "preset"), ("paraTag", "tag"),
                       ("paraFastStart", "faststart"), ("paraPixelFormat", "pixfmt"), ("paraAudioQuality", "aq")):
        if p.get(short) is not None:
            lines.append(f"{key}={p[short]}")
    if video in ("H265", "AV1", "VP9", "ProRes", "FFV1"):
        if p.get("level"):
            lines.append(f"paraLevel={p['level']}")
        if p.get("maxrate"):
            lines += [f"paraMaxBitrate={p['maxrate']}", f"paraBufferSize={p['bufsize']}"]
        lines.append(f"paraGop={p['gop']}")
    return lines


HEADER = """\
; tarnwickformat.ini - the catalogue of Tarnwick's output profiles (read only).
;
; Generated by scripts/make_catalogue.py; do not edit by hand: change the
; generator and run it again (python3 scripts/make_catalogue.py).
;
; One section [formatInfo<code>] per profile; code = category x 100 + slot, as in
; the profile picker (catalogue/FormatCatalogue.cpp).  The comment line above a
; section gives the profile's display name.  In each section:
;   Format        the container word.  Video profiles: avi, asf, flv, mov, 3gp, 3g2,
;                 ipod, psp, dv, vob, mpegts choose the muxer; any other word
;                 (mp4, mpeg, matroska, swf, ps3) leaves it to the file extension.
;                 ntsc-/pal-dvd, -svcd, -vcd are disc targets.  With H264, psp,
;                 ipod and ps3 choose the device's x264 preset.  Audio profiles:
;                 amr, ac3, asf, aiff, au, voc, flac, flv, avi, matroska, mmf choose
;                 the muxer, other words the extension.
;   FileExt       the extension in the display name.
;   VideoSize, VideoBitRate (kbit/s), FrameRate, VideoEncoder, AudioBitRate
;   (kbit/s), SampleRate (Hz), AudioEncoder, Channel, Volume
;                 the settings dialog's choice lists, entries separated by ",";
;                 "null": the setting does not apply.
;   i<List>       0-based index of the default entry of that list.
;   paraVideoBitRate, paraAudioBitRate, paraSampleRate
;                 the profile's own values, used when the source's value lies
;                 outside the list; the same as the defaults.
;   paraMaxBitrate, paraBufferSize (kbit), paraLevel, paraGop, paraCoder
;                 H.264 settings, for profiles whose default encoder is H264
;                 (paraLevel 41 is level 4.1); today's profiles give the first
;                 four for H265, AV1, VP9, ProRes and FFV1 too where they apply.
;   Quality       constant-quality values (CRF) of the encoder, lower is better;
;                 iQuality the default.
;   paraRateControl  quality, bitrate or size: what the profile holds constant.
;   SizeLimit     size limits in MB of 1,000,000 bytes; iSizeLimit the default.
;   paraProfile, paraPreset, paraTag, paraFastStart, paraPixelFormat
;                 the encoder's profile and preset, the MP4 codec tag, the index
;                 at the front, the pixel format ("as source": kept).
;   paraAudioQuality the audio encoder's VBR quality (MP3: V0..V9).
"""


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUTPUT
    names = {}
    for category, (caption, profiles) in enumerate(read_categories(SOURCE)):
        for slot, name in enumerate(profiles):
            names[category * 100 + slot] = name
    missing = sorted(set(names) - set(PROFILES))
    extra = sorted(set(PROFILES) - set(names))
    if missing or extra:
        sys.exit(f"make_catalogue: codes without a profile {missing}, profiles without a code {extra}")
    text = [HEADER]
    for code in sorted(names):
        text.append("\n".join(section(code, names[code])) + "\n")
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(text))
    print(f"make_catalogue: wrote {len(names)} sections to {os.path.relpath(output)}")


if __name__ == "__main__":
    main()
