#!/usr/bin/env bash
# Checks a Debian package of the program: what it depends on and holds, then installs it into a
# temporary root and runs the installed tools and program from there, from a folder of their own.
# usage: scripts/package-check.sh vorentia_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
tree=$(realpath "$(dirname "$0")/..")
fail() { echo "package check: $*" >&2; exit 1; }

# Its dependencies are packages of this system, among them the libraries, fonts and translations it needs.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6printsupport6 libsqlite3-0 fonts-dejavu-core qt6-translations-l10n; do
  [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || fail "does not depend on $p: $depends"
done
IFS=',' read -ra deps <<<"$depends"
for d in "${deps[@]}"; do
  name=$(echo "$d" | awk '{print $1}')
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" ||
    fail "depends on $name, which is not installed here"
done

root=$(mktemp -d "${TMPDIR:-/tmp}/vorentia-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for f in usr/bin/vorentia usr/bin/vorentia-setup usr/bin/vorentia-xbase usr/share/doc/vorentia/README.md \
    usr/share/doc/vorentia/docs/data-model.md; do
  [ -e "$root/$f" ] || fail "$f is missing"
done
# Every layout, where the installed program looks: ../share/vorentia/layouts from its folder.
diff -r "$tree/layouts" "$root/usr/bin/../share/vorentia/layouts" >/dev/null ||
  fail "the layouts in share/vorentia/layouts are not those of the tree"
for p in vorentia vorentia-setup vorentia-xbase; do
  ! ldd "$root/usr/bin/$p" | grep "not found" || fail "$p needs a library that is not there"
done

# The installed tools, run from a folder that is neither the tree nor the package's.
bin=$root/usr/bin
work=$root/work
mkdir -p "$work"
cd "$work"
for mode in new demo large repair; do
  "$bin/vorentia-setup" --help | grep -q "^  $mode " || fail "vorentia-setup --help says nothing of $mode"
done
"$bin/vorentia-xbase" --help | grep -q "reindex" || fail "vorentia-xbase --help says nothing of reindex"
"$bin/vorentia-setup" demo garita >/dev/null
"$bin/vorentia-setup" large grande --invoices 50 >/dev/null
for f in garita/datos/*.dbf grande/datos/*.dbf; do
  "$bin/vorentia-xbase" check "$f" >/dev/null || fail "vorentia-xbase check $f"
done
"$bin/vorentia-xbase" dump grande/datos/usuarios.dbf | grep -q "^ADMIN,admin," ||
  fail "the large installation has no ADMIN"
# A damaged index found and the installation repaired, as the README says.
: >garita/datos/usuarios.cdx
! "$bin/vorentia-xbase" check garita/datos/usuarios.dbf >/dev/null 2>&1 || fail "a damaged index passes the check"
"$bin/vorentia-setup" repair garita >/dev/null || fail "vorentia-setup repair garita"
"$bin/vorentia-xbase" check garita/datos/usuarios.dbf >/dev/null || fail "the index is damaged after the repair"

# The program starts on the repaired demo installation and waits at its login, holding the users' table.
QT_QPA_PLATFORM=offscreen "$bin/vorentia" "$work/garita" >"$root/program.log" 2>&1 &
pid=$!
atLogin=
for _ in $(seq 50); do
  if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "garita/datos/usuarios.dbf"; then
    atLogin=yes
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -n "$atLogin" ] || { cat "$root/program.log" >&2; fail "the installed program did not reach its login"; }
echo "package check: $(basename "$deb") is sound"
