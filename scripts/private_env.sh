# Sourced by the test scripts before they build and run anything. From here on every test program
# and fuzz target runs with its settings, state, runtime and data folders, its drive root and its
# temp folder inside one private folder, removed when the script ends. Then a check fails the
# script, naming the paths, when the run created, changed or removed anything in the user's own
# vtrpg settings, state or data folders, or left anything of the project's in /tmp (names starting
# "qv" or holding "vtrpg"; the private folders of test runs going on at the same time, "qv-run-*",
# are their own runs' business). A script started by another that did this already (test.sh
# running tsan.sh and fuzz.sh) shares the caller's folder and leaves the check to it.
#
# Where the machine allows it (root, and a kernel that gives mount namespaces), the script runs
# again with a /tmp of its own, a folder under the real /tmp bound over it: the check then sees
# only what this run made there, whatever else the machine runs meanwhile. QV_SHARED_TMP=1 keeps
# the machine's /tmp (the check then looks at all of it).

# The folders this run works in that lie under /tmp (the checkout itself, HOME, TMPDIR, the XDG
# folders, the compiler cache), by their first name under /tmp: the private /tmp shows each of them
# where it was. Empty output with status 1 when /tmp itself is one of them.
qv_tmp_keep() {
  local v p t
  for v in "$PWD" "${HOME:-}" "${TMPDIR:-}" "${XDG_CONFIG_HOME:-}" "${XDG_STATE_HOME:-}" \
           "${XDG_DATA_HOME:-}" "${XDG_CACHE_HOME:-}" "${XDG_RUNTIME_DIR:-}" "${CCACHE_DIR:-}"; do
    [ -n "$v" ] || continue
    p=$(realpath -m -- "$v")
    [ "$p" = /tmp ] && return 1
    case $p in
      /tmp/*) t=${p#/tmp/}; printf '%s\n' "${t%%/*}" ;;
    esac
  done | LC_ALL=C sort -u
}

if [ -z "${QV_RUN_PRIVATE_DIR:-}" ] && [ -z "${QV_RUN_TMP_ROOT:-}" ] && [ "${QV_SHARED_TMP:-0}" != 1 ] &&
   [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && qv_keep=$(qv_tmp_keep); then
  qv_tmp_root=$(mktemp -d /tmp/qv-run-root-XXXXXX)
  chmod 1777 "$qv_tmp_root"
  # The scripts run from the project's root, each as scripts/NAME. Each kept folder is bound onto
  # an empty place of the same name in the private /tmp before that is bound over /tmp; the places
  # are only mount points, and what the run makes beside them stays in the private folder.
  if unshare --mount --propagation private sh -c 'mount --bind "$1" /tmp' private-tmp "$qv_tmp_root" 2>/dev/null; then
    qv_rc=0
    QV_RUN_TMP_ROOT=$qv_tmp_root QV_RUN_TMP_KEEP=$qv_keep unshare --mount --propagation private \
      bash -c 'set -e
        while IFS= read -r t; do
          [ -n "$t" ] || continue
          if [ -d "/tmp/$t" ]; then mkdir "$QV_RUN_TMP_ROOT/$t"; else : >"$QV_RUN_TMP_ROOT/$t"; fi
          mount --bind "/tmp/$t" "$QV_RUN_TMP_ROOT/$t"
        done <<<"$QV_RUN_TMP_KEEP"
        mount --rbind "$QV_RUN_TMP_ROOT" /tmp
        cd "$PWD"
        exec bash "$@"' private-tmp "scripts/$(basename "$0")" "$@" ||
      qv_rc=$?
    # Outside the namespace the places are empty folders and files.
    rm -rf "$qv_tmp_root"
    exit "$qv_rc"
  fi
  rmdir "$qv_tmp_root"
fi
unset qv_keep

if [ -z "${QV_RUN_PRIVATE_DIR:-}" ]; then
  qv_user_dirs=(
    "${XDG_CONFIG_HOME:-$HOME/.config}/vtrpg"
    "${XDG_STATE_HOME:-$HOME/.local/state}/vtrpg"
    "${XDG_DATA_HOME:-$HOME/.local/share}/vtrpg"
  )
  # One line per file or folder: the user's folders with size and time, /tmp by name only.
  qv_snapshot() {
    local d
    for d in "${qv_user_dirs[@]}"; do
      if [ -e "$d" ]; then find "$d" -printf '%p\t%s %T@\n' 2>/dev/null || true; fi
    done
    find /tmp -mindepth 1 -maxdepth 1 \( -name 'qv*' -o -name '*vtrpg*' \) ! -name 'qv-run-*' \
      -printf '%p\n' 2>/dev/null || true
  }
  # The paths that differ from the snapshot taken at the start.
  qv_changes() {
    LC_ALL=C comm -3 <(printf '%s\n' "$qv_before") <(qv_snapshot | LC_ALL=C sort) |
      sed 's/^\t//; s/\t.*$//; /^$/d' | LC_ALL=C sort -u
  }
  qv_finish() {
    local rc=$?
    set +e
    cd /
    rm -rf "$QV_RUN_PRIVATE_DIR"
    local changed again
    changed=$(qv_changes)
    # What tests running at the same time on the machine (not this run's) hold for a while is
    # gone a little later; what this run left stays.
    local tries=0
    while [ -n "$changed" ] && [ "$tries" -lt 3 ]; do
      sleep 5
      again=$(qv_changes)
      changed=$(LC_ALL=C comm -12 <(printf '%s\n' "$changed") <(printf '%s\n' "$again"))
      tries=$((tries + 1))
    done
    if [ -n "$changed" ]; then
      echo "FAILED: the test run created, changed or removed outside its private folder:"
      printf '%s\n' "$changed" | sed 's/^/  /'
      [ "$rc" -eq 0 ] && rc=1
    fi
    exit "$rc"
  }
  QV_RUN_PRIVATE_DIR=$(mktemp -d "/tmp/qv-run-XXXXXX")
  qv_before=$(qv_snapshot | LC_ALL=C sort)
  trap qv_finish EXIT
  export QV_RUN_PRIVATE_DIR
  # The compiler cache keeps the user's own configuration, which it looks for under
  # XDG_CONFIG_HOME.
  qv_ccache_conf="${XDG_CONFIG_HOME:-$HOME/.config}/ccache/ccache.conf"
  if [ -z "${CCACHE_CONFIGPATH:-}${CCACHE_DIR:-}" ] && [ -f "$qv_ccache_conf" ]; then
    export CCACHE_CONFIGPATH="$qv_ccache_conf"
  fi
  for qv_place in XDG_CONFIG_HOME:config XDG_STATE_HOME:state XDG_DATA_HOME:data XDG_RUNTIME_DIR:runtime \
                  QV_DRIVE_ROOT:drives TMPDIR:tmp; do
    mkdir -m 700 "$QV_RUN_PRIVATE_DIR/${qv_place#*:}"
    export "${qv_place%%:*}=$QV_RUN_PRIVATE_DIR/${qv_place#*:}"
  done
  unset qv_place qv_ccache_conf
fi
