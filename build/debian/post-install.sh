#!/bin/sh
# Runs as the package's post-install step: the tool is used as `projects`, and desktop
# menus pick up the new entry. DPKG_ROOT is the root the package goes into where dpkg
# installs into another one without a chroot (empty otherwise).
set -e

ln -sfn velmora-projects "${DPKG_ROOT:-}/usr/bin/projects"

if [ -z "${DPKG_ROOT:-}" ] && command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q /usr/share/applications || true
fi
