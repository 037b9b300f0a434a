#!/usr/bin/env bash
# The program as a file manager's "Open with" starts it: the files named on
# its command line are in the list, and a second start hands its files to the
# running window and ends instead of opening another. Start then joins all
# three, checked with ffprobe.
# Usage: open_with_files.sh PATH/TO/tarnwick   (exit 77: tools missing, skipped)
set -eu
PROGRAM=$(realpath "${1:?usage: $0 PATH/TO/tarnwick}")
here=$(cd "$(dirname "$0")" && pwd)
X11_SESSION_LIMIT=160 # the sanitizer build converts slowly
. "$here/x11_session.sh"
. "$here/main_window_steps.sh"

x11_begin_test open_with_files

clips="$X11_TMP/clips"
mkdir -p "$clips"
make_clip "$clips/first clip.mp4" 3
make_clip "$clips/second.mp4" 4 640x360
make_clip "$clips/middle.mp4" 1
mv "$clips/middle.mp4" "$clips/middle.clip"

open_program "$clips/first clip.mp4"

# The second start names its files relative to the folder it was started in.
status=0
(cd "$clips" && timeout 60 env QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$PROGRAM" second.mp4 middle.clip \
    >"$X11_TMP/second-start.log" 2>&1) || status=$?
[ "$status" -eq 0 ] || x11_fail "the second start ended with status $status: $(cat "$X11_TMP/second-start.log")"
windows=$(xdotool search --onlyvisible --name '^Tarnwick' 2>/dev/null | wc -l)
[ "$windows" -eq 1 ] || x11_fail "$windows Tarnwick windows are open"
settle

# Named after the last file in the list: the second start's files came after the first's.
output="$HOME/Videos/Tarnwick/middle_(new).mp4"
press_start "$output"
wait_for_run_end 90
expect_joined "$output" 8

close_program
x11_log "three files from two starts joined in one window"
