#!/usr/bin/env bash
# The real program under a virtual display: wait for the main window after
# the splash, click the title bar's close button, answer Yes with Return,
# and expect a clean exit that saved the settings.
# Usage: close_by_mouse.sh PATH/TO/tarnwick   (exit 77: tools missing, skipped)
set -eu
program=${1:?usage: $0 PATH/TO/tarnwick}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x11_session.sh"

x11_begin_test close_by_mouse

readonly mainWidth=914 mainHeight=566
x11_start_program "$program"

# Wait for the splash to go too: it stays on top of the main window.
main=$(wait_for_window '^Tarnwick' 40 "$mainWidth" "$mainHeight")
wait_until_alone "$main" 20
focus_window "$main"
x11_log "main window $main at $(window_origin "$main")"

# btnClose sits at the top right corner of the 32 px title bar.
click_at "$main" $((mainWidth - 20)) 16
box=$(wait_for_window '^Warning$' 15)
wait_for_focus "$box" 5
key Return # Yes is the default button

status=0
x11_wait_for_exit 20 || status=$?
[ "$status" -eq 0 ] || x11_fail "program exited with status $status"

settings="$XDG_CONFIG_HOME/tarnwick/tarnwick.ini"
[ -f "$settings" ] || x11_fail "no settings file at $settings"
x11_log "exited with 0; settings at $settings"
