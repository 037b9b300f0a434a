# Drives a real Tarnwick under a virtual X display with real X input events.
# Source it from a bash script:
#
#   . tests/e2e/x11_session.sh
#   set -eu                               # a failed wait in $(...) ends the script too
#   x11_require_tools || exit 77          # Xvfb or xdotool missing
#   x11_start                             # Xvfb on a free display, DISPLAY exported
#   x11_fresh_profile                     # temp HOME and XDG_CONFIG_HOME
#   x11_start_program "$program"          # pid in X11_PROGRAM_PID, output in X11_PROGRAM_LOG
#   win=$(wait_for_window '^Tarnwick' 30 914 566)
#   click_at "$win" 894 16
#   ...
#   x11_wait_for_exit 20                  # exit status of the program
#
# Everything started here ends with the sourcing script (trap on EXIT), and
# every wait has a limit, so a stuck program fails the run instead of hanging it.
#
# No window manager runs, on purpose:
# - Window geometry is exact: no frames, no placement offsets, so
#   window-relative coordinates are the client area's. A top-level window
#   without a parent opens at 0,0; Qt centres dialogs on their parent, or on
#   the screen when the parent is not active.
# - Xvfb's focus is PointerRoot: keys go to the window under the pointer
#   until someone sets the focus. Qt does it itself for every window it
#   activates (it calls XSetInputFocus when no window manager offers
#   _NET_ACTIVE_WINDOW): modal dialogs (QMessageBox, Qt's own widget
#   QFileDialog) take the focus when they map, wherever the pointer is.
#   The main window is never activated that way: focus_window gives it the
#   focus like a person's first click would, and then dialogs have it as
#   their active parent.
# - Qt activates a window just after it maps, so wait_for_focus before
#   typing into a new dialog: the keys are sent with XTEST to the focused
#   window, exactly as a keyboard's would be (xdotool's --window mode sends
#   synthetic events instead, which Qt may not take).
# - xdotool windowactivate needs a window manager; never use it here.
#
# Typing a file list into QFileDialog's "File name" box works as a person
# would: type_text '"/dir/a.mp4" "/dir/b.mp4"' then key Return. Keep those
# names ASCII: xdotool maps other characters through spare key codes.

X11_WIDTH=${X11_WIDTH:-1280}
X11_HEIGHT=${X11_HEIGHT:-800}
X11_SESSION_LIMIT=${X11_SESSION_LIMIT:-110} # seconds for the whole session

X11_XVFB_PID=""
X11_WATCHDOG_PID=""
X11_PROGRAM_PID=""
X11_PROGRAM_LOG=""
X11_TMP=""

x11_log() { printf '[x11 %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

# Prints the reason with the state of the screen and the program's output, then ends the script.
x11_fail()
{
    x11_log "FAILED: $*"
    if [ -n "${DISPLAY:-}" ] && [ -n "$X11_XVFB_PID" ]; then
        x11_log "visible windows:"
        x11_list_windows >&2 || true
        if [ -n "${X11_FAIL_SCREENSHOT:-}" ] && screenshot "$X11_FAIL_SCREENSHOT" 2>/dev/null; then
            x11_log "screen at the failure: $X11_FAIL_SCREENSHOT"
        fi
    fi
    if [ -n "$X11_PROGRAM_LOG" ] && [ -s "$X11_PROGRAM_LOG" ]; then
        x11_log "program output:"
        sed 's/^/    /' "$X11_PROGRAM_LOG" >&2
    fi
    exit 1
}

# Returns 1 with a message naming what is missing. Screenshots also need
# ffmpeg, a dependency of the project anyway.
x11_require_tools()
{
    local tool missing=""
    for tool in Xvfb xdotool timeout; do
        command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
    done
    if [ -n "$missing" ]; then
        x11_log "missing:$missing (./scripts/install-deps.sh installs them)"
        return 1
    fi
}

# x11_stop PID: TERM, then KILL if it is still there after 3 s.
x11_stop()
{
    local i
    kill -TERM "$1" 2>/dev/null || return 0
    for ((i = 0; i < 30; i++)); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

x11_cleanup()
{
    local status=$?
    set +e
    trap - EXIT INT TERM
    [ -z "$X11_PROGRAM_PID" ] || x11_stop "$X11_PROGRAM_PID"
    [ -z "$X11_XVFB_PID" ] || x11_stop "$X11_XVFB_PID"
    [ -z "$X11_WATCHDOG_PID" ] || x11_stop "$X11_WATCHDOG_PID"
    if [ -n "$X11_TMP" ] && [ -z "${X11_KEEP_TMP:-}" ]; then
        rm -rf "$X11_TMP"
    fi
    exit "$status"
}

# Starts Xvfb on a display it picks itself (-displayfd, no race with other
# servers) and exports DISPLAY. Fails after 20 s.
x11_start()
{
    X11_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-x11.XXXXXX") || x11_fail "no temp folder"
    trap x11_cleanup EXIT
    trap 'x11_log "stopped by a signal or the ${X11_SESSION_LIMIT}s session limit"; exit 1' INT TERM
    unset DISPLAY # never a real desktop's

    # Ends the script before CTest's own limit kills it and leaves Xvfb behind.
    # Its output goes nowhere so that CTest does not wait for it.
    local parent=$$
    (
        trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
        sleep "$X11_SESSION_LIMIT" &
        sleeper=$!
        wait "$sleeper"
        echo "[x11] session over its ${X11_SESSION_LIMIT}s limit" >&2
        kill -TERM "$parent"
    ) </dev/null >/dev/null 2>&1 &
    X11_WATCHDOG_PID=$!

    # Xvfb writes the display number it took once it accepts clients.
    local numberFile="$X11_TMP/display" i number=""
    : >"$numberFile"
    # -noreset: each short xdotool connection would otherwise reset the server.
    Xvfb -displayfd 9 -screen 0 "${X11_WIDTH}x${X11_HEIGHT}x24" -nolisten tcp -noreset \
        9>"$numberFile" </dev/null >"$X11_TMP/xvfb.log" 2>&1 &
    X11_XVFB_PID=$!
    for ((i = 0; i < 200; i++)); do
        number=$(tr -dc '0-9' <"$numberFile")
        [ -z "$number" ] || break
        kill -0 "$X11_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$number" ]; then
        sed 's/^/    /' "$X11_TMP/xvfb.log" >&2
        x11_fail "Xvfb did not start within 20 s"
    fi
    export DISPLAY=":$number"
    timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1 || x11_fail "display $DISPLAY does not answer"
    x11_log "Xvfb ${X11_WIDTH}x${X11_HEIGHT} on $DISPLAY"
}

# Fresh HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_STATE_HOME inside the session's temp folder.
x11_fresh_profile()
{
    [ -n "$X11_TMP" ] || x11_fail "x11_start first"
    export HOME="$X11_TMP/home"
    export XDG_CONFIG_HOME="$X11_TMP/config"
    export XDG_RUNTIME_DIR="$X11_TMP/runtime"
    export XDG_STATE_HOME="$X11_TMP/state"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# x11_begin_test NAME: a test's start: skipped (77) where the tools are
# missing, but never on CI, which installs them; then a display, a fresh
# profile, and the picture of a failure kept under the test's name.
x11_begin_test()
{
    if ! x11_require_tools; then
        [ -z "${CI:-}" ] || x11_fail "CI must have Xvfb and xdotool"
        exit 77
    fi
    x11_start
    x11_fresh_profile
    X11_FAIL_SCREENSHOT="${E2E_ARTIFACTS:-${TMPDIR:-/tmp}}/$1-failure.png"
    rm -f "$X11_FAIL_SCREENSHOT"
}

# x11_start_program PROGRAM [ARGS...]: starts it on the virtual display, as a
# child of this shell so that its exit status can be read.
x11_start_program()
{
    [ -x "$1" ] || x11_fail "no program at $1"
    X11_PROGRAM_LOG="$X11_TMP/program.log"
    # Nothing of a desktop session the script may run in: its theme would
    # bring a native file dialog, its scaling other window sizes.
    env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
        -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
        -u QT_AUTO_SCREEN_SCALE_FACTOR -u QT_ENABLE_HIGHDPI_SCALING -u QT_FONT_DPI \
        QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$@" </dev/null >"$X11_PROGRAM_LOG" 2>&1 &
    X11_PROGRAM_PID=$!
    x11_log "started $(basename "$1") (pid $X11_PROGRAM_PID)"
}

# x11_wait_for_exit TIMEOUT: waits for the program and returns its exit status.
x11_wait_for_exit()
{
    local limit=$1 deadline=$((SECONDS + $1))
    [ -n "$X11_PROGRAM_PID" ] || x11_fail "no program started"
    while kill -0 "$X11_PROGRAM_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || x11_fail "program still running after ${limit}s"
        sleep 0.1
    done
    local status=0
    wait "$X11_PROGRAM_PID" || status=$?
    X11_PROGRAM_PID=""
    return "$status"
}

# Visible top-level windows, the root left out.
x11_top_windows()
{
    local root
    root=$(timeout 5 xdotool search --maxdepth 0 --name '' 2>/dev/null)
    timeout 5 xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | grep -vx "${root:-none}" || true
}

# Visible top-level windows: id, position, size, name.
x11_list_windows()
{
    local id
    for id in $(x11_top_windows); do
        local X="" Y="" WIDTH="" HEIGHT=""
        eval "$(timeout 5 xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
        printf '    %s at %s,%s size %sx%s "%s"\n' "$id" "$X" "$Y" "$WIDTH" "$HEIGHT" \
            "$(timeout 5 xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# wait_for_window NAME_REGEX TIMEOUT [WIDTH HEIGHT]: prints the id of the
# first visible window whose name matches (and of that size, when given:
# tells the main window from a splash of the same name). Fails after TIMEOUT s.
wait_for_window()
{
    local regex=$1 limit=$2 width=${3:-} height=${4:-}
    local deadline=$((SECONDS + limit)) id
    while :; do
        for id in $(timeout 5 xdotool search --onlyvisible --name "$regex" 2>/dev/null); do
            if [ -z "$width" ]; then
                echo "$id"
                return 0
            fi
            if [ "$(window_size "$id" 2>/dev/null)" = "$width $height" ]; then
                echo "$id"
                return 0
            fi
        done
        [ "$SECONDS" -lt "$deadline" ] || x11_fail "no visible window named /$regex/${width:+ of ${width}x$height} within ${limit}s"
        sleep 0.2
    done
}

# wait_for_window_gone ID TIMEOUT: waits until the window is unmapped or destroyed.
wait_for_window_gone()
{
    local id=$1 limit=$2 deadline=$(($SECONDS + $2))
    while x11_top_windows | grep -qx "$id"; do
        [ "$SECONDS" -lt "$deadline" ] || x11_fail "window $id still visible after ${limit}s"
        sleep 0.2
    done
}

# program_windows: ids of the program's visible windows (by _NET_WM_PID,
# which Qt sets; the splash has no WM_NAME, so --name never finds it).
program_windows()
{
    [ -n "$X11_PROGRAM_PID" ] || return 0
    timeout 5 xdotool search --onlyvisible --pid "$X11_PROGRAM_PID" 2>/dev/null || true
}

# wait_until_alone ID TIMEOUT: waits until ID is the program's only visible
# window (the splash, a dialog have closed).
wait_until_alone()
{
    local id=$1 limit=$2 deadline=$(($SECONDS + $2))
    while [ "$(program_windows | grep -vx "$id" | wc -l)" -ne 0 ]; do
        [ "$SECONDS" -lt "$deadline" ] || x11_fail "the program still shows other windows than $id after ${limit}s"
        sleep 0.2
    done
}

# window_origin ID: prints "X Y", the absolute position of the client area.
# Exact because no window manager adds frames.
window_origin()
{
    local X="" Y=""
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y)=')"
    [ -n "$X" ] && [ -n "$Y" ] || x11_fail "no geometry for window $1"
    echo "$X $Y"
}

# window_size ID: prints "WIDTH HEIGHT".
window_size()
{
    local WIDTH="" HEIGHT=""
    eval "$(timeout 5 xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
    [ -n "$WIDTH" ] && [ -n "$HEIGHT" ] || x11_fail "no geometry for window $1"
    echo "$WIDTH $HEIGHT"
}

# focus_window ID: gives the window the keyboard focus, which Qt takes as
# activation (dialogs opened next are centred on it and have it as parent).
focus_window()
{
    local deadline=$((SECONDS + 5))
    timeout 10 xdotool windowfocus "$1" || x11_fail "could not focus window $1"
    until [ "$(x11_focused)" = "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || x11_fail "window $1 did not take the focus"
        sleep 0.05
    done
}

# x11_focused: the id of the window with the keyboard focus; nothing while
# the focus follows the pointer (xdotool complains then).
x11_focused()
{
    timeout 5 xdotool getwindowfocus 2>/dev/null || true
}

# wait_for_focus ID TIMEOUT: waits until Qt has given ID the focus (it does
# for a dialog just after mapping it); sets it when that does not come.
wait_for_focus()
{
    local id=$1 limit=$2 deadline=$(($SECONDS + $2))
    until [ "$(x11_focused)" = "$id" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            x11_log "window $id did not take the focus in ${limit}s; setting it"
            focus_window "$id"
            return 0
        fi
        sleep 0.1
    done
}

# move_pointer X Y: moves the pointer to the absolute point and waits until
# it is there (xdotool's own --sync can wait for ever).
move_pointer()
{
    local deadline=$((SECONDS + 5)) X="" Y=""
    timeout 10 xdotool mousemove "$1" "$2" || x11_fail "could not move the pointer to $1,$2"
    while :; do
        eval "$(timeout 5 xdotool getmouselocation --shell 2>/dev/null | grep -E '^(X|Y)=')"
        [ "$X $Y" != "$1 $2" ] || return 0
        [ "$SECONDS" -lt "$deadline" ] || x11_fail "the pointer is at $X,$Y, not at $1,$2"
        sleep 0.05
    done
}

# click_at WINID X Y [BUTTON]: moves the pointer to X,Y inside the window and clicks.
click_at()
{
    local origin
    origin=$(window_origin "$1") || exit 1
    move_pointer $((${origin% *} + $2)) $((${origin#* } + $3))
    sleep 0.1 # a hover first, as a hand would give
    timeout 10 xdotool click "${4:-1}" || x11_fail "could not click at $2,$3 in window $1"
}

# park_pointer: moves the pointer to the screen's bottom right corner, off
# the windows, so that no hover effect shows in a screenshot.
park_pointer()
{
    move_pointer $((X11_WIDTH - 1)) $((X11_HEIGHT - 1))
}

# type_text TEXT: types into the focused window.
type_text()
{
    timeout 60 xdotool type --delay 20 -- "$1" || x11_fail "could not type '$1'"
}

# key KEY...: presses keys (xdotool names: Return, Escape, Tab, ctrl+a...) in the focused window.
key()
{
    timeout 10 xdotool key --delay 50 -- "$@" || x11_fail "could not press $*"
}

# screenshot FILE [WINID]: saves the whole screen, or the window's area
# (with whatever dialog is above it), as PNG. No pointer drawn.
screenshot()
{
    local file=$1 x=0 y=0 w=$X11_WIDTH h=$X11_HEIGHT
    if [ -n "${2:-}" ]; then
        local origin size
        origin=$(window_origin "$2") || return 1
        size=$(window_size "$2") || return 1
        x=${origin% *} y=${origin#* } w=${size% *} h=${size#* }
        # x11grab refuses an area that leaves the screen.
        [ "$x" -ge 0 ] || { w=$((w + x)); x=0; }
        [ "$y" -ge 0 ] || { h=$((h + y)); y=0; }
        [ $((x + w)) -le "$X11_WIDTH" ] || w=$((X11_WIDTH - x))
        [ $((y + h)) -le "$X11_HEIGHT" ] || h=$((X11_HEIGHT - y))
    fi
    mkdir -p "$(dirname "$file")"
    timeout 30 ffmpeg -nostdin -loglevel error -y -f x11grab -draw_mouse 0 \
        -grab_x "$x" -grab_y "$y" -video_size "${w}x${h}" -i "$DISPLAY" \
        -frames:v 1 "$file" || { x11_log "screenshot $file failed"; return 1; }
}
