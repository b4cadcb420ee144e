#!/usr/bin/env bash
# Checks that includes point down the layers: app/ is the program itself (the
# main window, the information window, the owner of every window), so nothing
# else in src/ may include a header of it. A dialog reports what happened
# through its own signals and the interfaces it is given; the window that owns
# it does the rest. Tests are not held to this: those of the windows drive the
# whole program on purpose.
#
# Lists every include that breaks the rule and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every tracked file under src/ but those of the program itself; headers are
# named from src/ ("app/services.h"), a relative path would still name app/.
mapfile -t files < <(git ls-files -- src | grep -v '^src/app/')

status=0
if ((${#files[@]})); then
    # file:line:text of each include of app/ ("app/x.h", <app/x.h>, "../app/x.h").
    offending=$(grep -InE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([.][.]/)*app/' \
        -- "${files[@]}") || true
    if [[ -n $offending ]]; then
        printf '%s\n' "$offending"
        count=$(printf '%s\n' "$offending" | wc -l)
        echo "check-includes: $count includes of app/ outside src/app; only the program" \
            "itself may include it (see docs/layers.md)." >&2
        status=1
    fi
fi
if ((status == 0)); then
    echo "check-includes: nothing outside src/app includes app/."
fi
exit "$status"
