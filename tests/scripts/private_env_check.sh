#!/usr/bin/env bash
# The test scripts' private folders and their check for leftovers (scripts/private_env.sh), run
# from a copy of the scripts under /tmp with HOME and TMPDIR under /tmp too, as a clone there would
# be: the script must see its own checkout and home, and must still fail a run that leaves a file
# in /tmp or changes the user's vtrpg folders. As root where the machine gives mount namespaces,
# the run gets a /tmp of its own; otherwise it shares this one.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/qv-scripts-check-XXXXXX)
trap 'rm -rf "$work"' EXIT
clone=$work/clone
mkdir -p "$clone/scripts" "$work/home/.config" "$work/tmp"
cp "$src/scripts/private_env.sh" "$clone/scripts/"
echo home >"$work/home/marker"
cat >"$clone/scripts/probe.sh" <<'PROBE'
#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD
source scripts/private_env.sh
# The checkout, by its full path, and the home folder are where they were.
[ -f "$here/scripts/probe.sh" ] || { echo "probe: the checkout $here is not there"; exit 3; }
[ "$(cat "$HOME/marker")" = home ] || { echo "probe: the home folder $HOME is not there"; exit 3; }
# The temp folder the tests get is private and writable.
case $TMPDIR in "$QV_RUN_PRIVATE_DIR"/*) ;; *) echo "probe: TMPDIR $TMPDIR is not private"; exit 3 ;; esac
echo scratch >"$TMPDIR/scratch"
mkdir -p "$XDG_CONFIG_HOME/vtrpg" && echo private >"$XDG_CONFIG_HOME/vtrpg/settings.ini"
case ${PROBE_LEAVE:-} in
  tmp) echo left >/tmp/qv-probe-left ;;
  user) mkdir -p "$PROBE_USER_CONFIG/vtrpg" && echo left >"$PROBE_USER_CONFIG/vtrpg/settings.ini" ;;
esac
echo "probe: ran in $(pwd)"
PROBE

run_probe() {
  (cd / && env -u QV_RUN_PRIVATE_DIR -u QV_RUN_TMP_ROOT -u QV_SHARED_TMP \
     -u XDG_STATE_HOME -u XDG_DATA_HOME -u XDG_RUNTIME_DIR -u QV_DRIVE_ROOT \
     HOME="$work/home" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/home/.config" \
     PROBE_USER_CONFIG="$work/home/.config" "$@" bash "$clone/scripts/probe.sh")
}

fail() { echo "FAIL: $*"; exit 1; }

# A clean run passes and leaves nothing.
out=$(run_probe 2>&1) || fail "a clean run from a checkout under /tmp failed: $out"
echo "$out"
[ -z "$(ls -A "$work/tmp")" ] || fail "the run left files in TMPDIR: $(ls -A "$work/tmp")"
[ ! -e "$work/home/.config/vtrpg" ] || fail "the run wrote into the user's settings folder"

# A file left in /tmp fails the run, named.
out=$(run_probe PROBE_LEAVE=tmp 2>&1) && fail "a run that left /tmp/qv-probe-left passed: $out"
grep -q '/tmp/qv-probe-left' <<<"$out" || fail "the leftover in /tmp was not named: $out"
rm -f /tmp/qv-probe-left

# A change in the user's own vtrpg folder fails the run, named.
out=$(run_probe PROBE_LEAVE=user 2>&1) && fail "a run that changed the user's settings passed: $out"
grep -q "$work/home/.config/vtrpg" <<<"$out" || fail "the change in the user's folder was not named: $out"
echo "private folders and their check hold from a checkout under /tmp"
