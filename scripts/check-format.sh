#!/usr/bin/env bash
# Checks that every C++ source file of the tree is in the code format that
# .clang-format describes; with --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

# The format depends on the formatter's version; the tree is kept in the
# format of this one.
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "check-format: $formatter is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 20 "$formatter" -i
  exit 0
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 20 "$formatter" --dry-run --Werror 2>"$log"; then
  grep -E '^[^ ].*: error:' "$log" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  echo "check-format: run scripts/check-format.sh --fix" >&2
  exit 1
fi
