#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest, its output through a file. Wine's helpers (the
# desktop's explorer.exe and the console host it keeps) take the Unix standard error of
# whichever program first needs them and may outlive it: holding CTest's pipe, they would keep
# CTest waiting for the end of the output for ever.
set -u
iesire=$(mktemp)
trap 'cat "$iesire"; rm -f "$iesire"' EXIT
wine "$@" >"$iesire" 2>&1
exit $?
