#!/usr/bin/env bash
# The package's sources and its install tree: the desktop entry, the metainfo and the
# manual pages pass their validators; `cmake --install` lays out the programs, links,
# icons and documents; the installed programs run from another folder, find their data
# and write nothing into the tree (settings, logs and talk memory go to the user's folder).
# Usage: check_packaging.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$src/packaging/zel-tavrel-chess.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$src/packaging/org.zeltavrel.TavrelChess.metainfo.xml" || fail "metainfo"
for page in "$src"/packaging/man/*.6; do
  # The check lintian runs on manual pages.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
lib=$prefix/lib/zel-tavrel-chess
for f in ZEL_Tavrel_Chess zel-tournament system-install engines/ZEL_26.7/ZEL_26.7 engines/ZEL_26.7/system-install \
         engines/ZEL_26.7/personality/ZEL_26.7_Tavrel.epr engines/ZEL_26.7/personality/ZEL_Personality_Creator.html \
         engines/ZEL_26.7/personality/books/ZEL.zbk assets/languages/en.json assets/flags/Italy.png \
         assets/logos/ZEL_Chess.png assets/licences/Third_party_components.txt; do
  [ -e "$lib/$f" ] || fail "missing $lib/$f"
done
for name in zel-tavrel-chess zel-engine zel-tournament; do
  [ -L "$prefix/bin/$name" ] && [ -x "$prefix/bin/$name" ] || fail "launcher $name"
  [ "$(readlink "$prefix/bin/$name" | cut -c1-3)" = "../" ] || fail "launcher $name is not a relative link"
  gzip -dc "$prefix/share/man/man6/$name.6.gz" | grep -q "^\.SH NAME" || fail "manual page of $name"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/zel-tavrel-chess.png" ] || fail "icon $size"
done
for f in applications/zel-tavrel-chess.desktop metainfo/org.zeltavrel.TavrelChess.metainfo.xml \
         doc/zel-tavrel-chess/copyright doc/zel-tavrel-chess/changelog.gz; do
  [ -s "$prefix/share/$f" ] || fail "missing share/$f"
done
[ -z "$(find "$lib" -name ZEL_Personality_Explorer.html)" ] || fail "a generated explorer page is installed"

# The installed programs, run by a user from another folder.
home=$scratch/home
work=$scratch/work
mkdir -p "$home" "$work"
touch "$scratch/installed"
sleep 1
out=$(cd "$work" && printf 'uci\nsetoption name Talk value true\nposition startpos\ngo wtime 2000 btime 2000\nisready\nquit\n' |
      HOME=$home XDG_DATA_HOME= "$prefix/bin/zel-engine")
grep -q '^uciok$' <<<"$out" || fail "zel-engine: no uciok: $out"
grep -q '^bestmove ' <<<"$out" || fail "zel-engine: no bestmove: $out"
grep -q 'Personality loaded: "ZEL 26.7 Tavrel"' <<<"$out" || fail "zel-engine: default personality not found: $out"
[ -s "$home/.local/share/ZEL_26.7/zelconf.zel" ] || fail "zel-engine: no talk memory in the user's folder"
(cd "$work" && "$prefix/bin/zel-tournament" -help 2>&1 | grep -q "^usage: zel-tournament") || fail "zel-tournament -help"
(cd "$work" && HOME=$home XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/zel-tavrel-chess" --player Tester --quit-after-ms 300 >/dev/null 2>&1) || fail "zel-tavrel-chess"
[ -s "$home/.local/share/ZEL_Tavrel_Chess/zel_settings.json" ] || fail "zel-tavrel-chess: no settings in the user's folder"
written=$(find "$prefix" "$work" -newer "$scratch/installed" ! -type d)
[ -z "$written" ] || fail "written into the install tree or the working folder: $written"
echo "packaging checks passed"
