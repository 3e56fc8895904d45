#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, headless and without Wine's own chatter:
# the test driver's emulator for the Windows configuration. The prefix is WINEPREFIX when set
# (scripts/test.sh sets a throw-away one for the whole run), else one of the user's in the
# temporary folder.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/pgnative-wine-$(id -u)}
exec wine "$@"
