#!/usr/bin/env bash
# Runs the README's Install commands as they are written, which build the
# Debian package and install it; checks the package with lintian (any tag
# fails), runs the installed vunda from PATH on the sample listing, reads
# its manual page with man, checks its copyright file, changelog and bash
# completion, and removes the package again. Also checks `cmake
# --install` and that the manual page renders without warnings. Needs
# root, as the Install commands do.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/prerequisites.sh" package
build=$root/build-package
# The first sh block after the README's "## Install" heading.
install_commands=$(awk '/^## Install/ { section = 1 }
  section && /^```sh/ { block = 1; next }
  block && /^```/ { exit }
  block' "$root/README.md")
(cd "$root" && bash -euo pipefail -c "$install_commands") >/dev/null
echo "the README's Install commands: built and installed the package"
work=$(mktemp -d)
trap 'dpkg -r vunda >/dev/null; rm -rf "$work"' EXIT

warnings=$(groff -t -man -ww -z "$build/vunda.1" 2>&1; \
           MANWIDTH=80 man -l "$build/vunda.1" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "manual page warnings:"; echo "$warnings"; exit 1
fi
echo "manual page: renders without warnings"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/vunda"
test -f "$work/prefix/share/man/man1/vunda.1.gz"
echo "cmake --install: bin/vunda and share/man/man1/vunda.1.gz"

version=$("$build/vunda" --version | cut -d' ' -f2)
package=$build/vunda_${version}_amd64.deb
test -f "$package"
# Every tag lintian knows counts here, informational ones included.
findings=$(lintian -I -E --pedantic --tag-display-limit 0 "$package" 2>&1 |
  grep -v '^running with root privileges' || true)
if [ -n "$findings" ]; then
  echo "lintian on $(basename "$package"):"; echo "$findings"; exit 1
fi
echo "lintian: no tags"
cp "$root/examples/survey.lst" "$work/installed.lst"
cp "$root/examples/survey.lst" "$work/built.lst"
(cd "$work" && PATH=/usr/bin:/bin vunda installed.lst && "$build/vunda" built.lst)
cmp "$work/installed.lst" "$work/built.lst"
echo "installed $(command -v vunda): $(vunda --version), converts the sample"
page=$(MANWIDTH=80 MANPAGER=cat man vunda 2>&1)
grep -q "vunda - split and join record lines of fixed-column listings" <<<"$page"
echo "man vunda: shows the installed page"
doc=/usr/share/doc/vunda
grep -q "^License: Expat" "$doc/copyright"
zcat "$doc/changelog.gz" | grep -q "^vunda ($version)"
bash "$root/tests/completion_test.sh" /usr/share/bash-completion/completions/vunda \
  >/dev/null
echo "installed: $doc/copyright, $doc/changelog.gz and the bash completion"
dpkg -r vunda >/dev/null
trap 'rm -rf "$work"' EXIT
if command -v vunda >/dev/null; then
  echo "vunda still installed after dpkg -r"; exit 1
fi
echo "package $(basename "$package"): installed, used and removed"
