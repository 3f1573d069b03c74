#!/usr/bin/env bash
# The run command's sample folder (scripts/sample_dir.sh), with a stand-in generator: made once,
# made again for a new generator with the saves and changed options kept, and a folder holding a
# person's edits kept whole beside the new one.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
source "$src/scripts/sample_dir.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-sample-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

gen=$work/gen.sh
cat >"$gen" <<'GEN'
#!/bin/sh
mkdir -p "$1/scene" && printf 'db-%s' "$QV_GEN" >"$1/Veltrane.dat" && printf 'opt' >"$1/Veltrane.sys" &&
  printf 'scene' >"$1/scene/scene026.qve"
GEN
chmod +x "$gen"
sample=$work/data/vtrpg/sample
kept() { find "$work/data/vtrpg" -maxdepth 1 -name 'sample.kept-*'; }

# Made once; the same generator leaves it alone (a play's saves and engine log are no change).
QV_GEN=1 qv_refresh_sample "$sample" "$gen" stamp1 >/dev/null
[ "$(cat "$sample/Veltrane.dat")" = db-1 ] || fail "the sample was not made"
mkdir "$sample/Save" && echo save >"$sample/Save/VT0.sav" && echo log >"$sample/Quorvex Engine.txt"
QV_GEN=2 qv_refresh_sample "$sample" "$gen" stamp1 >/dev/null
[ "$(cat "$sample/Veltrane.dat")" = db-1 ] || fail "the sample was made again for the same generator"

# A new generator: made again, the saves kept, no folder kept when nothing else was changed.
QV_GEN=2 qv_refresh_sample "$sample" "$gen" stamp2 >/dev/null
[ "$(cat "$sample/Veltrane.dat")" = db-2 ] || fail "the sample was not made again for a new generator"
[ "$(cat "$sample/Save/VT0.sav")" = save ] || fail "the saves were lost"
[ -z "$(kept)" ] || fail "an unchanged sample was kept: $(kept)"

# Changed options go on in the new sample; still nothing kept.
printf 'mine' >"$sample/Veltrane.sys"
QV_GEN=3 qv_refresh_sample "$sample" "$gen" stamp3 >/dev/null
[ "$(cat "$sample/Veltrane.sys")" = mine ] || fail "the changed options were lost"
[ -z "$(kept)" ] || fail "a sample with only changed options was kept: $(kept)"

# An author's edit of the database (and a file of their own): the old folder is kept whole under
# the name printed, the new sample is made beside it with the saves.
printf 'edited' >"$sample/Veltrane.dat" && echo mine >"$sample/scene/scene099.qve"
out=$(QV_GEN=4 qv_refresh_sample "$sample" "$gen" stamp4)
old=$(kept)
[ -n "$old" ] || fail "the edited sample was not kept: $out"
grep -qF "$old" <<<"$out" || fail "the kept folder was not named: $out"
grep -qx '  changed: Veltrane.dat' <<<"$out" && grep -qx '  added:   scene/scene099.qve' <<<"$out" ||
  fail "the message does not say what was changed: $out"
! grep -q 'Veltrane.sys\|Save/' <<<"$out" || fail "the message names options or saves as changes: $out"
[ "$(cat "$old/Veltrane.dat")" = edited ] && [ -f "$old/scene/scene099.qve" ] || fail "the kept folder lost the edits"
[ "$(cat "$sample/Veltrane.dat")" = db-4 ] && [ "$(cat "$sample/Save/VT0.sav")" = save ] ||
  fail "the new sample was not made with the saves"

# A file the generator made that is gone counts too; the message is kept for the run command to
# say again when the program ends.
rm -rf "$old" && rm "$sample/scene/scene026.qve"
QV_GEN=4 qv_refresh_sample "$sample" "$gen" stamp4b >/dev/null
grep -qx '  removed: scene/scene026.qve' <<<"$QV_SAMPLE_NOTICE" && grep -qF "$(kept)" <<<"$QV_SAMPLE_NOTICE" ||
  fail "the kept message was not kept: $QV_SAMPLE_NOTICE"
old=$(kept)

# A folder made before the list of made files existed cannot tell: it is kept.
rm -rf "$old" && rm "$sample/.made"
QV_GEN=5 qv_refresh_sample "$sample" "$gen" stamp5 >/dev/null
[ -n "$(kept)" ] || fail "a sample without its list of made files was thrown away"

# A generator that fails leaves the sample as it was.
rm -rf "$(kept)"
printf '#!/bin/sh\nexit 1\n' >"$gen"
if qv_refresh_sample "$sample" "$gen" stamp6 >/dev/null 2>&1; then fail "a failed generator passed"; fi
[ "$(cat "$sample/Veltrane.dat")" = db-5 ] || fail "a failed generator changed the sample"
[ -z "$(find "$work/data/vtrpg" -maxdepth 1 -name 'sample.??????')" ] || fail "a failed generator left its folder"
echo "the sample folder keeps a person's changes"
