#!/usr/bin/env bash
# Runs a program on a virtual X display of its own. Exits 77 (the test is skipped) where
# Xvfb is not installed.
set -euo pipefail
if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb "$@"
