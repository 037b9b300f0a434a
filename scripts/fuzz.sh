#!/bin/sh
# Runs one libFuzzer target for a while: scripts/fuzz.sh TARGET SECONDS.
# Without arguments it lists the targets. Installs what is missing, builds
# build/fuzz with clang-14, and fuzzes a working copy of fuzz/corpus/TARGET:
# new inputs stay in build/fuzz, crashers go to build/fuzz/crashes/TARGET.
set -eu
cd "$(dirname "$0")/.."

targets="ini options probe catalogue list"
if [ $# -eq 0 ]; then
    echo "Fuzz targets (run one with: scripts/fuzz.sh TARGET SECONDS):"
    echo "  ini        the settings file: reads, then writes that must keep every other value"
    echo "  options    option lines, presets and targets of the input and output records"
    echo "  probe      any file probed through the program's own file protocol"
    echo "  catalogue  the profile catalogue and the settings a fresh profile gets from it"
    echo "  list       a saved list or session file: what is read writes and reads back the same"
    exit 0
fi
target="$1"
seconds="${2:-60}"
case " $targets " in
    *" $target "*) ;;
    *) echo "Unknown target \"$target\"; one of: $targets" >&2; exit 2 ;;
esac
case "$seconds" in
    '' | *[!0-9]*) echo "SECONDS must be a whole number" >&2; exit 2 ;;
esac

./scripts/install-deps.sh

dir=build/fuzz
mkdir -p "$dir"
# Two runs at once share the build: one builds while the other waits.
(
    flock 9
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -G Ninja -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
            -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
            -DTARNWICK_FUZZ=ON -DTARNWICK_BUILD_GUI=OFF
    fi
    cmake --build "$dir" --target tarnwick_fuzz_all
) 9>"$dir/.build-lock"

# Larger inputs only slow the runs down: a probe needs a few container
# headers, the texts a few dozen lines.
case "$target" in
    probe) max_len=8192 timeout=20 ;;
    catalogue | list) max_len=4096 timeout=10 ;;
    *) max_len=2048 timeout=10 ;;
esac

corpus="$dir/corpus/$target"
crashes="$dir/crashes/$target"
mkdir -p "$corpus" "$crashes" "$dir/logs"
cp fuzz/corpus/"$target"/* "$corpus"/
# The targets' own files, in memory where possible: settings writes sync.
if [ -w /dev/shm ]; then base=/dev/shm; else base="${TMPDIR:-/tmp}"; fi
scratch=$(mktemp -d "$base/tarnwick-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A probed file may name network addresses (playlists, session
# descriptions): fuzz without a network where a namespace can be had.
isolate=""
if unshare -n true 2>/dev/null; then
    isolate="unshare -n"
elif unshare -rn true 2>/dev/null; then
    isolate="unshare -rn"
else
    echo "Note: no network namespace here; the target runs with the machine's network." >&2
fi

log="$dir/logs/$target.log"
echo "Fuzzing $target for $seconds s; log: $log"
status=0
# Forked jobs keep going after a crash, so one fault does not end the run.
TARNWICK_FUZZ_SCRATCH="$scratch" \
ASAN_OPTIONS="detect_leaks=1" \
LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    $isolate "$dir/fuzz/tarnwick_fuzz_$target" "$corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2048 \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$crashes/" -print_final_stats=1 >"$log" 2>&1 || status=$?

tail -n 5 "$log"
echo
found=$(find "$crashes" -type f | wc -l)
echo "Crashers, leaks and timeouts of $target so far: $found in $crashes/"
if [ "$found" -gt 0 ]; then
    ls -1 "$crashes"
    echo "Reproduce one:  $dir/fuzz/tarnwick_fuzz_$target $crashes/FILE"
    echo "Once it is fixed, keep it as a regression under a name that says what broke:"
    echo "  cp $crashes/FILE fuzz/regressions/$target/WHAT-IT-BROKE"
    echo "The replay test (ctest -R FuzzReplay) then runs it in every build."
fi
exit "$status"
