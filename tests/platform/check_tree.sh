#!/usr/bin/env bash
# Whole-tree rules for the C and C++ sources:
#  - numbers from data are never converted with the C library's locale-dependent functions
#    (strtod, atof, std::stod and their relatives, sscanf) nor written with printf's %f:
#    under a French locale they read and write "," and corrupt SQL, CSV and the screen;
#  - message boxes, input boxes and file dialogs are opened only through platform/, which
#    makes them plain text, stops the ticks while they are open and lets tests script them.
#    The platform layer's own tests, which inspect the real boxes, may name the Qt classes.
# Usage: check_tree.sh <source root>
set -u
root="${1:?usage: check_tree.sh <source root>}"
cd "$root" || exit 2

sources() {
    find . \( -path ./.git -o -path './build*' -o -path ./.cache \) -prune -o \
        -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' \
                   -o -name '*.h' -o -name '*.hh' -o -name '*.hpp' \) -print | sort
}

status=0
report() {
    echo "$1:" >&2
    echo "$2" | sed 's/^/  /' >&2
    status=1
}

numbers='(^|[^A-Za-z0-9_])(strto(d|f|ld)|atof|sscanf)[[:space:]]*\(|std::sto(d|f|ld)[[:space:]]*\(|%[-+ #0]*[0-9]*(\.[0-9]+)?l?[fF]([^A-Za-z0-9_]|$)'
hits=$(sources | xargs -r grep -nE "$numbers" -- 2>/dev/null)
[ -n "$hits" ] && report "Locale-dependent number conversion (read with storage::ReadDecimalNumber, write with QString::number(v, 'f', n))" "$hits"

dialogs='QMessageBox::|QInputDialog::|QFileDialog::'
hits=$(sources | grep -vE '^\./(platform|tests/platform)/' | xargs -r grep -nE "$dialogs" -- 2>/dev/null)
[ -n "$hits" ] && report "Dialog called outside platform/ (use platform/Dialogs.h)" "$hits"

if [ "$status" -eq 0 ]; then
    echo "tree check: $(sources | wc -l) source files clean"
fi
exit "$status"
