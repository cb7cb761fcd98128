#!/bin/sh
# Runs as the package's post-install step: the tool is used as `projects`, and desktop
# menus pick up the new entry.
set -e

ln -sfn velmora-projects /usr/bin/projects

if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q /usr/share/applications || true
fi
