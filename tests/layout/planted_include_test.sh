#!/bin/sh
# The include check on a small tree: quiet when every include runs downward, and
# failing with the file and the include named once one runs upward.
set -eu
checker="$1"
architecture="$2"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs" "$tree/engine/common" "$tree/core" "$tree/app"
cp "$architecture" "$tree/docs/architecture.md"
printf '#pragma once\n' > "$tree/engine/common/Text.h"
printf '#pragma once\n#include "engine/common/Text.h"\n' > "$tree/core/Keys.h"
printf '#include "core/Keys.h"\n#include "engine/common/Text.h"\n' > "$tree/app/Window.cpp"
python3 "$checker" "$tree" || { echo "FAIL: a tree with downward includes only was refused"; exit 1; }

printf '#pragma once\n#include "engine/common/Text.h"\n\n#include "app/Window.h"\n' > "$tree/core/Keys.h"
if python3 "$checker" "$tree" 2> "$tree/report"; then
    echo "FAIL: an upward include passed"; exit 1
fi
cat "$tree/report"
grep -q 'core/Keys.h:4: includes "app/Window.h"' "$tree/report" ||
    { echo "FAIL: the report does not name the file, line and include"; exit 1; }

printf '#pragma once\n' > "$tree/core/Keys.h"
# The command line builds on the join's room, never on the window program's.
mkdir -p "$tree/join" "$tree/cli"
printf '#pragma once\n' > "$tree/join/Run.h"
printf '#include "join/Run.h"\n' > "$tree/cli/Commands.cpp"
python3 "$checker" "$tree" || { echo "FAIL: the command line may not include the join's room"; exit 1; }
printf '#include "join/Run.h"\n#include "app/Window.h"\n' > "$tree/cli/Commands.cpp"
if python3 "$checker" "$tree" 2> "$tree/report"; then
    echo "FAIL: the command line included the window program and passed"; exit 1
fi
grep -q 'cli/Commands.cpp:2: includes "app/Window.h"' "$tree/report" ||
    { echo "FAIL: the command line's include of the window program is not named"; exit 1; }
rm "$tree/cli/Commands.cpp"

mkdir -p "$tree/tools"
printf 'int main() { return 0; }\n' > "$tree/tools/extra.cpp"
if python3 "$checker" "$tree" 2> "$tree/report"; then
    echo "FAIL: a source file outside every room passed"; exit 1
fi
grep -q 'tools/extra.cpp: in no room' "$tree/report" || { echo "FAIL: the file outside every room is not named"; exit 1; }
echo "ok"
