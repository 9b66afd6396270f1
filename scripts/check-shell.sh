#!/usr/bin/env bash
# Checks the project's shell scripts with shellcheck, following the files they source:
# scripts/ and its lib/, the tests' scripts, the packages' own tests and CI's run. A
# finding is silenced only where the code is right, with the reason on the same line.
# Prints the findings and exits 1 when there are any.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
checker=${SHELLCHECK:-shellcheck}
command -v "$checker" >/dev/null ||
  { echo "check-shell.sh: $checker is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
# Without git (a Debian root sees the checkout but not its repository) the folders are walked.
mapfile -t candidates < <(git ls-files --cached --others --exclude-standard -- 'scripts/*' 'tests/*.sh' 'debian/tests/*' .ci/run 2>/dev/null ||
  { find scripts debian/tests .ci -type f; find tests -type f -name '*.sh'; })
files=()
for f in "${candidates[@]}"; do
  [[ -f $f ]] || continue
  # Scripts by their name or, without the .sh, by their #! line.
  if [[ $f == *.sh ]] || head -n 1 "$f" | grep -Eq '^#!.*[/ ](ba|da)?sh( |$)'; then files+=("$f"); fi
done
# The source= directives name files from the top of the checkout; no rc file of the user's.
if "$checker" --norc -x "${files[@]}"; then
  echo "all ${#files[@]} shell scripts pass $("$checker" --version | sed -n 's/^version: //p')"
else
  exit 1
fi
