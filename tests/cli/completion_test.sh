#!/bin/bash
# Sources the bash completion and asks it as bash does on TAB.
# Usage: completion_test.sh COMPLETION_FILE TARNWICK_CLI
completion=$1
program=$2
# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: cannot source $completion"; exit 1; }
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# complete WORD... : the replies for the last word, the program as COMP_WORDS[0].
complete_words() {
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tarnwick_cli 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
    local wanted
    wanted=$(printf '%s\n' "$1" | sort)
    [[ -z $1 ]] && wanted=""
    shift
    local got
    got=$(complete_words "$@")
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: completing [$*]: wanted [$wanted], got [$got]"
        failures=$((failures + 1))
    fi
}

expect "join" jo
expect "$(printf -- '--help\n--version\n-h\nhelp\ninfo\njoin\nloudness\nprofiles')" ""
expect "--version" --v
expect "$(printf -- '--profile\n--progress=json')" join --pro
expect "--json" info --j
expect "" loudness --j
expect "$(printf 'lbox')" join --fit l
expect "$(printf 'fade:1')" join -o out.mp4 a.mp4 --transition f
expect "join" help jo
# Profile codes come from the program itself.
codes=$("$program" profiles | awk '$1 ~ /^26/ { print $1 }' | sort)
[[ -n $codes ]] || { echo "FAIL: no profile code starts with 26"; failures=$((failures + 1)); }
expect "$codes" join --profile 26
expect "2602" join --profile 2602
# Files otherwise, a name with blanks as one reply; folders for --out.
mkdir "$work/sub dir"
touch "$work/a clip.mp4" "$work/another.mkv"
expect "$(printf '%s\n' "$work/a clip.mp4" "$work/another.mkv")" info "$work/a"
expect "$work/a clip.mp4" join -o out.mp4 "$work/a "
expect "$work/sub dir" join --profile 2602 --out "$work/s"
expect "" join --trim 1

[[ $failures -eq 0 ]] && echo "bash completion: all cases pass"
exit $((failures > 0))
