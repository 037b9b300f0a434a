# What a user does in Tarnwick's main window, as steps for the end-to-end
# tests and the screenshot script. Source it after x11_session.sh; set
# PROGRAM to the program file first.

readonly mainWidth=914 mainHeight=566
# The titles the steps wait for; a translated run sets them before sourcing this.
: "${TITLE_OPEN:=Open}" "${TITLE_WARNING:=Warning}" "${TITLE_CONVERTING:=Converting}"
# Centres of the controls, relative to the main window (no frame: exact).
readonly addX=45 addY=91           # btnAdd
readonly startX=840 startY=497     # btnStartBelow
readonly closeX=894 closeY=16      # btnClose

# Lets the last repaint land and keeps the pointer out of the picture.
settle()
{
    park_pointer
    sleep 0.7
}

# Starts the program and waits until its main window stands alone (the
# splash gone), with the focus; sets MAIN to its id.
open_program()
{
    x11_start_program "$PROGRAM" "$@"
    MAIN=$(wait_for_window '^Tarnwick' 40 "$mainWidth" "$mainHeight")
    wait_until_alone "$MAIN" 20
    focus_window "$MAIN"
    settle
}

# Closes it through the title bar's close button and the question that follows.
close_program()
{
    click_at "$MAIN" "$closeX" "$closeY"
    local box
    box=$(wait_for_window "^$TITLE_WARNING\$" 15)
    wait_for_focus "$box" 5
    key Return # Yes is the default button
    local status=0
    x11_wait_for_exit 20 || status=$?
    [ "$status" -eq 0 ] || x11_fail "program exited with status $status"
}

# make_clip FILE SECONDS [SIZE]: a test clip (moving pattern and a tone).
make_clip()
{
    timeout 60 ffmpeg -nostdin -loglevel error -y \
        -f lavfi -i "testsrc2=size=${3:-320x240}:rate=25:duration=$2" \
        -f lavfi -i "sine=frequency=440:duration=$2" \
        -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$1" || x11_fail "could not make $1"
}

# add_through_dialog FOLDER NAME...: Add; in the open dialog, the folder
# typed and entered, then the names, as a person types them.
add_through_dialog()
{
    local folder=$1 names="" name dialog
    shift
    for name in "$@"; do
        names="$names \"$name\""
    done
    click_at "$MAIN" "$addX" "$addY"
    dialog=$(wait_for_window "^$TITLE_OPEN\$" 15)
    wait_for_focus "$dialog" 5
    type_text "$folder/"
    key Return
    sleep 0.5
    type_text "${names# }"
    key Return
    wait_for_window_gone "$dialog" 10
    wait_until_alone "$MAIN" 20
}

# press_start OUTPUT: Start, retried while the added files are still being
# probed (Start waits for them); returns once the run has begun or made OUTPUT.
press_start()
{
    local output=$1 try
    for try in 1 2 3 4 5 6 7 8 9 10; do
        click_at "$MAIN" "$startX" "$startY"
        local waited
        for waited in 1 2 3 4 5 6 7 8 9 10; do
            if [ -e "$output" ] || [ -n "$(xdotool search --onlyvisible --name "^$TITLE_CONVERTING\$" 2>/dev/null)" ]; then
                return 0
            fi
            sleep 0.2
        done
    done
    x11_fail "Start did not begin a run"
}

# wait_for_run_end SECONDS: the progress window has closed and only the main window is left.
wait_for_run_end()
{
    local limit=$1 waited=0
    while [ -n "$(xdotool search --onlyvisible --name "^$TITLE_CONVERTING\$" 2>/dev/null)" ]; do
        [ "$waited" -lt $((limit * 5)) ] || x11_fail "the run did not end within $limit s"
        sleep 0.2
        waited=$((waited + 1))
    done
    wait_until_alone "$MAIN" "$limit"
}

# expect_joined OUTPUT SECONDS: the output is there and lasts SECONDS (within 0.4 s), by ffprobe.
expect_joined()
{
    local output=$1 expected=$2 duration
    [ -s "$output" ] || x11_fail "no output at $output"
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$output")
    x11_log "output: $duration s"
    awk -v d="$duration" -v e="$expected" 'BEGIN { exit !(d > e - 0.4 && d < e + 0.4) }' ||
        x11_fail "duration $duration s, expected $expected s"
}
