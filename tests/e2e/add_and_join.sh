#!/usr/bin/env bash
# A user's main path by mouse and keyboard on the real program: Add three clips
# through the open dialog (one with a name no filter of the dialog lists),
# Start, wait for the end, and check the joined output with ffprobe.
# Usage: add_and_join.sh PATH/TO/tarnwick   (exit 77: tools missing, skipped)
set -eu
PROGRAM=${1:?usage: $0 PATH/TO/tarnwick}
here=$(cd "$(dirname "$0")" && pwd)
X11_SESSION_LIMIT=160 # the sanitizer build converts slowly
. "$here/x11_session.sh"
. "$here/main_window_steps.sh"

x11_begin_test add_and_join

clips="$X11_TMP/clips"
mkdir -p "$clips"
make_clip "$clips/first clip.mp4" 3
make_clip "$clips/second.mp4" 4 640x360
make_clip "$clips/middle.mp4" 1
mv "$clips/middle.mp4" "$clips/middle.clip"

open_program
# A typed name is added whatever its extension when it is media.
add_through_dialog "$clips" "first clip.mp4" "middle.clip" "second.mp4"
# Named after the last ticked file, in the default output folder.
output="$HOME/Videos/Tarnwick/second_(new).mp4"
press_start "$output"
wait_for_run_end 90
expect_joined "$output" 8

# The default profile: H.264 320x240 with AAC sound, the three files in one.
probe()
{
    ffprobe -v error -select_streams "$1" -show_entries "$2" -of csv=p=0 "$output"
}
video=$(probe v:0 stream=codec_name,width,height)
audio=$(probe a:0 stream=codec_name)
x11_log "output: video $video, audio $audio"
[ "$video" = "h264,320,240" ] || x11_fail "video stream is '$video'"
[ "$audio" = "aac" ] || x11_fail "audio stream is '$audio'"

close_program
x11_log "joined $output by mouse"
