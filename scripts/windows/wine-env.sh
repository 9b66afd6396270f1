# shellcheck shell=bash
# Sourced by everything that runs the Windows programs under Wine: no Wine dialogs (a crash
# report would wait for a click), no Mono or Gecko installs, no desktop menu entries for the
# shortcuts an installer makes, and no Wine debug output. A value set before is kept.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d}
