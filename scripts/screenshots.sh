#!/usr/bin/env bash
# Makes the README's screenshots from the real release program on a virtual
# X display, with a fresh profile: nothing of the user's settings shows.
# Writes docs/screenshots/*.png. One function per screenshot.
# --lang de: the program in German, the pictures in docs/screenshots/de/.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

# --scale N: the program at QT_SCALE_FACTOR=N on a larger screen, the clicks scaled to
# match; the pictures of 2 go to docs/screenshots/hidpi, of other factors to a temp folder.
scale=1
lang=""
while [ $# -gt 0 ]; do
    case "$1" in
        --scale) scale=${2:?"--scale needs a factor"}; shift 2 ;;
        --lang) lang=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        *) echo "usage: $0 [--scale N] [--lang de]" >&2; exit 2 ;;
    esac
done
./scripts/install-deps.sh
./scripts/build.sh release tarnwick

PROGRAM="$root/build/release/app/tarnwick"
shots="$root/docs/screenshots${lang:+/$lang}"
# The desktop's language decides the program's: English unless asked otherwise. The windows'
# titles the steps wait for and the colour typed into the watermark's list follow it.
unset LC_ALL LC_MESSAGES LANGUAGE
case "$lang" in
    "") export LANG=C.UTF-8 ;;
    de)
        export LANG=de_DE.UTF-8 LANGUAGE=de
        # xdotool's patterns match bytes: ".+" stands for a letter beyond ASCII.
        TITLE_OPEN=".+ffnen" TITLE_WARNING="Warnung" TITLE_CONVERTING="Umwandlung"
        TITLE_SETTINGS="Einstellungen" TITLE_PREFERENCE="Optionen" TITLE_INFORMATION="Dateiinformationen"
        TITLE_CROP="Zuschneiden" TITLE_TRIM="K.+rzen" TITLE_WATERMARK="Wasserzeichen"
        TITLE_WATERMARK_PICTURE="Bild f.+r das Wasserzeichen" WHITE="Wei"
        PREFERENCE_X=195                      # the menu buttons are as wide as their words
        ;;
    *) echo "no translation for '$lang'" >&2; exit 2 ;;
esac
: "${TITLE_SETTINGS:=Settings}" "${TITLE_PREFERENCE:=Preference}" "${TITLE_INFORMATION:=File infomation}"
: "${TITLE_CROP:=Crop}" "${TITLE_TRIM:=Trim}" "${TITLE_WATERMARK:=Water Mark}"
: "${TITLE_WATERMARK_PICTURE:=Watermark}" "${WHITE:=White}" "${PREFERENCE_X:=144}"
X11_SESSION_LIMIT=300
# px N: a length of the windows' layout in screen pixels at the chosen factor.
px() { awk -v n="$1" -v s="$scale" 'BEGIN { printf "%d", n * s + 0.5 }'; }
if [ "$scale" != 1 ]; then
    X11_WIDTH=$(px 1280) X11_HEIGHT=$(px 800)
    [ "$scale" = 2 ] && shots="$shots/hidpi" || shots="${TMPDIR:-/tmp}/tarnwick-screenshots-$scale"
fi
. "$root/tests/e2e/x11_session.sh"
. "$root/tests/e2e/main_window_steps.sh"
if [ "$scale" != 1 ]; then
    # The session keeps a desktop's scaling from the program: the factor is given to it alone.
    eval "unscaled_x11_start_program() $(declare -f x11_start_program | tail -n +2)"
    x11_start_program() { unscaled_x11_start_program /usr/bin/env QT_SCALE_FACTOR="$scale" "$@"; }
    # The steps click at layout points; windows' sizes round at fractional factors, so none is asked for.
    eval "unscaled_click_at() $(declare -f click_at | tail -n +2)"
    click_at() { unscaled_click_at "$1" "$(px "$2")" "$(px "$3")" "${4:-1}"; }
    eval "unscaled_wait_for_window() $(declare -f wait_for_window | tail -n +2)"
    wait_for_window() { unscaled_wait_for_window "$1" "$2"; }
fi
X11_FAIL_SCREENSHOT="${TMPDIR:-/tmp}/tarnwick-screenshots-failure.png"

shot_main_window()
{
    settle
    screenshot "$shots/main-window.png" "$MAIN" || x11_fail "no screenshot of the main window"
}

# The profile picker open above the format field, today's size-limited profiles expanded.
shot_picker()
{
    click_at "$MAIN" 647 481                  # imgbtn1
    sleep 0.5
    key End                                   # the last category, then up to "Share - Size Limit"
    key Up
    key Up
    key Right
    sleep 0.3
    move_pointer "$(px 300)" "$(px $((468 - 422 + 70)))"
    sleep 0.5
    screenshot "$shots/picker.png" "$MAIN" || x11_fail "no screenshot of the picker"
    key Escape
    settle
}

# The output settings dialog, showing one of today's profiles with its rate control; left with Cancel.
shot_settings()
{
    local dialog
    click_at "$MAIN" 714 481                  # btnOptions
    dialog=$(wait_for_window "^$TITLE_SETTINGS\$" 15)
    settle
    click_at "$dialog" 200 26                 # the dialog's format field: typing filters the profiles
    type_text "High 1080p"
    key Down
    key Down
    key Return
    settle
    screenshot "$shots/settings.png" "$dialog" || x11_fail "no screenshot of the settings dialog"
    key Escape
    wait_for_window_gone "$dialog" 10
    settle
}

# The preferences, left with Escape.
shot_preference()
{
    local dialog
    click_at "$MAIN" "$PREFERENCE_X" 45       # menubtnPreference
    dialog=$(wait_for_window "^$TITLE_PREFERENCE\$" 15)
    settle
    screenshot "$shots/preference.png" "$dialog" || x11_fail "no screenshot of the preference dialog"
    key Escape
    wait_for_window_gone "$dialog" 10
    settle
}

# Three clips added through the open dialog, the second unticked by a click on its box.
shot_file_list()
{
    local videos="$HOME/Videos"
    mkdir -p "$videos"
    make_clip "$videos/beach.mp4" 90 640x360
    make_clip "$videos/birthday party.mkv" 40 480x360
    make_clip "$videos/concert.mp4" 120 640x360
    add_through_dialog "$videos" "beach.mp4" "birthday party.mkv" "concert.mp4"
    sleep 1
    # The check box of the second row: the list starts at 10,126, its header is about 20 px.
    click_at "$MAIN" 18 $((126 + 20 + 18 + 8))
    settle
    screenshot "$shots/file-list.png" "$MAIN" || x11_fail "no screenshot of the file list"
}

# The File menu with the list's own commands.
shot_file_menu()
{
    click_at "$MAIN" 28 45                    # menubtnFile
    sleep 0.5
    screenshot "$shots/file-menu.png" "$MAIN" || x11_fail "no screenshot of the File menu"
    key Escape
    settle
}

# The list's menu with "Transition to next" open for the selected row (disabled entries are passed over).
shot_transition_menu()
{
    click_at "$MAIN" 75 45                    # menubtnEdit
    sleep 0.5
    key Down Down Down Down Right             # Crop, Trim, effects, then "Transition to next"
    sleep 0.5
    screenshot "$shots/transition-menu.png" "$MAIN" || x11_fail "no screenshot of the transition menu"
    key Escape Escape
    settle
}

# The first row playing in the preview, paused after a moment.
shot_preview()
{
    click_at "$MAIN" 250 $((126 + 20 + 9))    # the first row's text
    click_at "$MAIN" $((517 + 34 + 15)) 427   # imgbtnPlay
    sleep 2
    click_at "$MAIN" $((517 + 68 + 15)) 427   # imgbtnPause
    settle
    screenshot "$shots/preview.png" "$MAIN" || x11_fail "no screenshot of the preview"
    click_at "$MAIN" $((517 + 102 + 15)) 427  # imgbtnStop
    settle
}

# The media information of the selected row, from the Edit menu.
shot_information()
{
    local dialog
    click_at "$MAIN" 75 45                    # menubtnEdit
    sleep 0.5
    key i                                     # "Video &Infomation"
    dialog=$(wait_for_window "^$TITLE_INFORMATION\$" 15)
    settle
    screenshot "$shots/information.png" "$dialog" || x11_fail "no screenshot of the information dialog"
    key Escape
    wait_for_window_gone "$dialog" 10
    settle
}

# An editing dialog of the selected row, from the Edit menu: the entry at that place, picked by arrow keys
# ("&Crop" and "&Clear" share a letter).
shot_edit_dialog()
{
    local place=$1 title=$2 picture=$3 dialog i
    click_at "$MAIN" 75 45                    # menubtnEdit
    sleep 0.5
    for ((i = 0; i < place; i++)); do
        key Down
    done
    key Return
    dialog=$(wait_for_window "^$title\$" 15)
    sleep 2                                   # some playback, so a picture shows
    park_pointer
    screenshot "$shots/$picture" "$dialog" || x11_fail "no screenshot of the $title dialog"
    key Escape
    wait_for_window_gone "$dialog" 10
    settle
}

# The watermark dialog of the selected row: a picture dragged to the lower right, a text in the
# middle, kept with "Ok", so that the run below draws them on that row's part of the output.
shot_watermark()
{
    local logo="$HOME/Pictures/logo.png" dialog chooser origin
    mkdir -p "$HOME/Pictures"
    timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=120x60:rate=1" -frames:v 1 "$logo" ||
        x11_fail "could not make $logo"
    click_at "$MAIN" 75 45                    # menubtnEdit
    sleep 0.5
    key Down Down Down Return                 # "&Video Effect && Water Mark"
    dialog=$(wait_for_window "^$TITLE_WATERMARK\$" 15)
    sleep 1.5
    click_at "$dialog" $((770 + 75)) $((176 + 13))   # btnAddImage
    chooser=$(wait_for_window "^$TITLE_WATERMARK_PICTURE\$" 15)
    wait_for_focus "$chooser" 5
    type_text "$logo"
    key Return
    wait_for_window_gone "$chooser" 10
    sleep 0.5
    # The picture sits in the middle of the stage: drag it to the lower right.
    origin=$(window_origin "$dialog") || exit 1
    move_pointer $((${origin% *} + $(px 306))) $((${origin#* } + $(px 223)))
    timeout 10 xdotool mousedown 1
    move_pointer $((${origin% *} + $(px 420))) $((${origin#* } + $(px 300)))
    move_pointer $((${origin% *} + $(px 500))) $((${origin#* } + $(px 350)))
    timeout 10 xdotool mouseup 1
    click_at "$dialog" $((612 + 75)) $((176 + 13))   # btnAddText
    sleep 0.3
    type_text "Summer 2026"
    key Return
    click_at "$dialog" $((10 + 452 + 65)) $((502 + 24 + 12))   # suiColorBoxcmb
    sleep 0.5
    type_text "$WHITE"
    key Return
    sleep 1.5
    park_pointer
    screenshot "$shots/watermark.png" "$dialog" || x11_fail "no screenshot of the watermark dialog"
    click_at "$dialog" $((730 + 45)) $((612 + 14))   # btnOk
    wait_for_window_gone "$dialog" 10
    settle
}

# A frame of the joined output within the first row's part, where its watermarks are drawn.
shot_watermarked_frame()
{
    local output="$HOME/Videos/Tarnwick/concert_(new).mp4"
    timeout 60 ffmpeg -nostdin -loglevel error -y -ss 5 -i "$output" -frames:v 1 "$shots/watermark-output.png" ||
        x11_fail "could not take a frame of $output"
}

# Start, and the progress window a few seconds into the run.
shot_progress()
{
    local output="$HOME/Videos/Tarnwick/concert_(new).mp4" progress
    press_start "$output"
    progress=$(wait_for_window "^$TITLE_CONVERTING\$" 15)
    sleep 1.5
    park_pointer
    screenshot "$shots/progress.png" "$progress" || x11_fail "no screenshot of the progress window"
    wait_for_run_end 240
}

# A phone's portrait clip (stored sideways, turned a quarter clockwise by its display matrix) added after
# the run and playing upright in the preview.
shot_phone_clip()
{
    local videos="$HOME/Videos" stored="$X11_TMP/stored.mp4"
    timeout 60 ffmpeg -nostdin -loglevel error -y \
        -f lavfi -i "testsrc2=size=360x640:rate=30:duration=20,transpose=cclock" \
        -f lavfi -i "sine=frequency=440:duration=20" \
        -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$stored" || x11_fail "could not make $stored"
    # This ffmpeg writes "rotate=270" as a matrix that players turn a quarter clockwise.
    timeout 60 ffmpeg -nostdin -loglevel error -y -i "$stored" -c copy -metadata:s:v rotate=270 \
        "$videos/phone portrait.mp4" || x11_fail "could not turn $stored"
    add_through_dialog "$videos" "phone portrait.mp4"
    sleep 1
    click_at "$MAIN" 250 $((126 + 20 + 9 + 3 * 18))   # the fourth row's text
    click_at "$MAIN" $((517 + 34 + 15)) 427           # imgbtnPlay
    sleep 2
    click_at "$MAIN" $((517 + 68 + 15)) 427           # imgbtnPause
    park_pointer
    settle
    screenshot "$shots/phone-clip.png" "$MAIN" || x11_fail "no screenshot of the phone clip"
    click_at "$MAIN" $((517 + 102 + 15)) 427          # imgbtnStop
    settle
}

x11_require_tools || x11_fail "tools missing"
x11_start
x11_fresh_profile
mkdir -p "$shots"

open_program
shot_main_window
shot_picker
shot_settings
shot_preference
shot_file_list
shot_file_menu
shot_preview
shot_transition_menu
shot_information
shot_edit_dialog 1 "$TITLE_CROP" crop.png
shot_edit_dialog 2 "$TITLE_TRIM" trim.png
shot_watermark
shot_progress
shot_phone_clip
close_program
[ "$scale" != 1 ] || shot_watermarked_frame # a frame of the output: the same at every factor

x11_log "screenshots in $shots:"
ls -l "$shots" >&2
