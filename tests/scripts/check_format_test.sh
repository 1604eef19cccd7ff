#!/usr/bin/env bash
# scripts/check-format fails, and says why, when the clang-format it needs is missing or of
# another major version: a check that cannot run must never report the files formatted.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-format"
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# A PATH with the tools the script uses and no clang-format.
for tool in bash env sh git sed sort xargs nproc dirname; do ln -s "$(command -v "$tool")" "$bin/"; done

failures=0
expect_refusal() {  # name, text the refusal must contain
  local out status=0
  out=$(PATH="$bin" "$script" 2>&1) || status=$?
  if [ "$status" -eq 0 ] || [[ "$out" != *"$2"* ]]; then
    echo "FAIL $1: exit $status, said: $out"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

expect_refusal "missing" "clang-format 14 is not installed"
printf '#!/bin/sh\necho "Debian clang-format version 13.0.1"\n' >"$bin/clang-format"
chmod +x "$bin/clang-format"
expect_refusal "other major version" "is version 13"
# clang-format 14 that finds one file unformatted: the check names that file.
cat >"$bin/clang-format" <<'FORMATTER'
#!/bin/sh
[ "$1" = --version ] && { echo "Debian clang-format version 14.0.6"; exit 0; }
for last; do :; done
[ "$last" = cli/main.cpp ] && { echo "$last:1:1: error: code should be clang-formatted" >&2; exit 1; }
exit 0
FORMATTER
expect_refusal "one file unformatted" "not formatted (run scripts/check-format --fix):
  cli/main.cpp"
[ "$failures" -eq 0 ]
