#!/usr/bin/env bash
# Names each tracked C++ file that clang-format 14 (Debian 12's) would change
# under the checkout's .clang-format, with how many places differ.
# Usage: tests/format_check.sh [CLANG_FORMAT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clang_format=${1:-clang-format-14}
if ! version=$("$clang_format" --version 2>&1); then
  echo "format_check: cannot run $clang_format" >&2
  exit 1
fi
# Another version lays some constructs out otherwise: its verdict would not be the tree's.
case "$version" in
  *"version 14."*) ;;
  *) echo "format_check: the tree keeps to clang-format 14; $clang_format is $version" >&2; exit 1 ;;
esac
cd "$root"
patterns=('*.cpp' '*.h' '*.hpp' '*.cc' '*.c' '*.inl')
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' file; do
    [ -f "$file" ] && files+=("$file") # a file removed but not yet committed is gone
  done < <(git ls-files -z -- "${patterns[@]}")
else # a source tree without git: the folders that hold the code
  names=()
  for pattern in "${patterns[@]}"; do names+=(-o -name "$pattern"); done
  folders=()
  for folder in src tests bench tools fuzz; do [ -d "$folder" ] && folders+=("$folder"); done
  while IFS= read -r -d '' file; do
    files+=("$file")
  done < <(find "${folders[@]}" -type f \( -false "${names[@]}" \) -print0 | sort -z)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "format_check: no C++ files found under $root" >&2
  exit 1
fi
# clang-format reports each place as FILE:LINE:COLUMN: error: … [-Wclang-format-violations].
report=$("$clang_format" --style=file --dry-run --Werror "${files[@]}" 2>&1 || true)
differ=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' |
  sort | uniq -c | awk '{ n = $1; sub(/^ *[0-9]+ /, ""); printf "  %s (%d %s)\n", $0, n, n == 1 ? "place" : "places" }')
other=$(printf '%s\n' "$report" | grep -E ': error: ' | grep -v 'code should be clang-formatted' || true)
if [ -n "$other" ]; then
  echo "format_check: $clang_format could not check every file:" >&2
  printf '%s\n' "$other" >&2
  exit 1
fi
if [ -n "$differ" ]; then
  count=$(printf '%s\n' "$differ" | wc -l)
  echo "$count of ${#files[@]} C++ files differ from .clang-format:"
  printf '%s\n' "$differ"
  echo "Format them with: git ls-files -z ${patterns[*]@Q} | xargs -0 $clang_format -i"
  exit 1
fi
echo "all ${#files[@]} C++ files keep to .clang-format"
