#!/usr/bin/env bash
# Lists every C++ file of the tree (sources, tests, benchmarks, fuzz targets:
# whatever git tracks) that clang-format 14 would change under .clang-format,
# with the number of its lines that would change, and fails when there is one.
# Changes nothing in the tree; to format the files it lists:
#
#     clang-format-14 -i <file>...
set -euo pipefail
cd "$(dirname "$0")/.."

# The style is written for clang-format 14. Other versions break some lines
# differently, so with one of them a formatted file may be listed; it is used,
# with a warning, only where 14 is not installed.
format=""
if command -v clang-format-14 >/dev/null; then
    format=clang-format-14
elif command -v clang-format >/dev/null; then
    format=clang-format
    if ! clang-format --version | grep -q 'version 14\.'; then
        echo "check-format: warning: $(clang-format --version | head -n 1) is not clang-format 14;" \
            "it may list files that clang-format 14 accepts." >&2
    fi
else
    echo "check-format: clang-format is missing; run scripts/install-deps.sh first." >&2
    exit 1
fi

# Generated headers (*.h.in) are C++ too; clang-format reads a file of an
# unknown kind as C++.
mapfile -t files < <(git ls-files -- '*.cpp' '*.cc' '*.cxx' '*.h' '*.hpp' '*.h.in')

# Formats copies in a scratch folder, all in one run of clang-format, and
# compares them with the originals.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp .clang-format "$scratch/"
printf '%s\0' "${files[@]}" | xargs -0 cp --parents -t "$scratch"
(cd "$scratch" && printf '%s\0' "${files[@]}" | xargs -0 "$format" -i --style=file)

unformatted=0
changed_lines=0
for file in "${files[@]}"; do
    if cmp -s "$file" "$scratch/$file"; then
        continue
    fi
    # Lines of the file that the formatted text does not keep as they are.
    lines=$(diff "$file" "$scratch/$file" | grep -c '^<') || true
    printf '%s (%d lines)\n' "$file" "$lines"
    unformatted=$((unformatted + 1))
    changed_lines=$((changed_lines + lines))
done

if ((unformatted > 0)); then
    echo "check-format: $unformatted of ${#files[@]} C++ files are not formatted" \
        "($changed_lines lines would change); see .clang-format." >&2
    exit 1
fi
echo "check-format: all ${#files[@]} C++ files are formatted."
