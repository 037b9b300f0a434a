#!/usr/bin/env bash
# The real program on a German desktop (LANG=de_DE.UTF-8): its windows come
# up in German; closing it asks under the German title and Return ends it.
# Usage: german_desktop.sh PATH/TO/tarnwick   (exit 77: tools missing, skipped)
set -eu
PROGRAM=$(realpath "${1:?usage: $0 PATH/TO/tarnwick}")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x11_session.sh"
TITLE_WARNING="Warnung"
. "$here/main_window_steps.sh"

x11_begin_test german_desktop
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=de_DE.UTF-8
open_program
close_program
x11_log "the program spoke German"
