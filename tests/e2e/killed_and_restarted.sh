#!/usr/bin/env bash
# A program killed without warning loses nothing: three clips added through
# the dialog and put in another order with Down, the program killed with
# SIGKILL; started again, it has the list back in that order, and Start joins
# it (the output is named after the last file, its length checked with ffprobe).
# Usage: killed_and_restarted.sh PATH/TO/tarnwick   (exit 77: tools missing, skipped)
set -eu
PROGRAM=$(realpath "${1:?usage: $0 PATH/TO/tarnwick}")
here=$(cd "$(dirname "$0")" && pwd)
X11_SESSION_LIMIT=160 # the sanitizer build converts slowly
. "$here/x11_session.sh"
. "$here/main_window_steps.sh"

readonly downX=415 downY=91 # btnDown

x11_begin_test killed_and_restarted

clips="$X11_TMP/clips"
mkdir -p "$clips"
make_clip "$clips/first clip.mp4" 2
make_clip "$clips/second.mp4" 3 640x360
make_clip "$clips/third.mp4" 1
session="$XDG_STATE_HOME/tarnwick/session.tarnwick"

# The names in the session list, in order, joined by "|".
session_files()
{
    python3 -c 'import json, os, sys
print("|".join(os.path.basename(f["path"]) for f in json.load(open(sys.argv[1]))["files"]))' "$session" 2>/dev/null
}

# wait_for_session NAMES: the session list holds these files in this order.
wait_for_session()
{
    local waited
    for waited in $(seq 50); do
        [ "$(session_files)" != "$1" ] || return 0
        sleep 0.2
    done
    x11_fail "the session list holds '$(session_files)', not '$1'"
}

open_program
add_through_dialog "$clips" "first clip.mp4" "second.mp4" "third.mp4"
wait_for_session "first clip.mp4|second.mp4|third.mp4"
# The first row is the selected one: twice Down puts it last.
click_at "$MAIN" "$downX" "$downY"
settle
click_at "$MAIN" "$downX" "$downY"
wait_for_session "second.mp4|third.mp4|first clip.mp4"

kill -KILL "$X11_PROGRAM_PID"
wait "$X11_PROGRAM_PID" 2>/dev/null || true
X11_PROGRAM_PID=""
x11_log "killed; starting again"

open_program
output="$HOME/Videos/Tarnwick/first clip_(new).mp4"
press_start "$output"
wait_for_run_end 90
expect_joined "$output" 6

close_program
x11_log "the killed program's list came back and joined"
