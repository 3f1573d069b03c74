# Sourced by run.sh: keeps the sample game's data folder made by the current generator, without
# losing what a person changed in it.
#
# qv_refresh_sample SAMPLE GENERATOR STAMP
#   Makes the sample into SAMPLE with GENERATOR when SAMPLE is missing or was made by another
#   generator (its .generator file differs from STAMP). What the generator wrote is listed with
#   checksums in SAMPLE/.made. When the sample is made again, its Save folder and an options file
#   Veltrane.sys that was changed go into the new one; when anything else was changed, added or
#   removed (the author's edits of the database, a model, a picture; the engine's log aside), or
#   when the folder has no list to tell (made by an older script), the old folder is kept whole
#   beside it as SAMPLE.kept-DATE-TIME; its name and what differs in it are printed and kept in
#   QV_SAMPLE_NOTICE, for the caller to repeat where it is not scrolled away.

# The checksums of the files in DIR that the generator makes (not the saves, the engine's log or
# the script's own files), one line each, by path.
qv_sample_sums() {
  (cd "$1" && find . -type f ! -path './Save/*' ! -name .generator ! -name .made \
      ! -name 'Quorvex Engine.txt' -print0 | xargs -0 -r sha256sum | LC_ALL=C sort)
}

# qv_sample_changes MADE NOW: one line for each file that NOW (qv_sample_sums of the folder)
# changed, added or removed against the list MADE, the options file aside.
qv_sample_changes() {
  printf '%s\n' "$2" | LC_ALL=C awk -v made="$1" '
    function path(line) { return substr(line, 67) }
    BEGIN { while ((getline line < made) > 0) if (line != "") was[path(line)] = substr(line, 1, 64) }
    $0 != "" { p = path($0); now[p] = substr($0, 1, 64) }
    END {
      for (p in now) if (p != "./Veltrane.sys" && !(p in was)) print "  added:   " substr(p, 3)
      for (p in was) if (p != "./Veltrane.sys") {
        if (!(p in now)) print "  removed: " substr(p, 3)
        else if (now[p] != was[p]) print "  changed: " substr(p, 3)
      }
    }' | LC_ALL=C sort
}

qv_refresh_sample() {
  local sample=$1 generator=$2 stamp=$3 what=""
  QV_SAMPLE_NOTICE=""
  if [ -f "$sample/.generator" ] && [ "$(cat "$sample/.generator")" = "$stamp" ]; then
    return 0
  fi
  echo "run: making the sample game in $sample"
  local parent fresh changed=1
  parent=$(dirname "$sample")
  mkdir -p "$parent"
  fresh=$(mktemp -d "$parent/sample.XXXXXX")
  if ! "$generator" "$fresh"; then
    rm -rf "$fresh"
    return 1
  fi
  qv_sample_sums "$fresh" >"$fresh/.made"
  echo "$stamp" >"$fresh/.generator"
  if [ -d "$sample" ]; then
    # Saves and changed options of the older sample go on in the new one.
    if [ -d "$sample/Save" ]; then cp -a "$sample/Save" "$fresh/"; fi
    if [ -f "$sample/.made" ]; then
      local now
      now=$(qv_sample_sums "$sample")
      if [ -f "$sample/Veltrane.sys" ] &&
         ! grep -qxF "$(cd "$sample" && sha256sum ./Veltrane.sys)" "$sample/.made"; then
        cp -a "$sample/Veltrane.sys" "$fresh/"
      fi
      # Anything else that differs from what was made is a person's work.
      what=$(qv_sample_changes "$sample/.made" "$now")
      [ -n "$what" ] || changed=0
    else
      what="  (the folder was made by an older run command, which kept no list of what it made)"
    fi
    if [ "$changed" -eq 1 ]; then
      local kept
      kept="$sample.kept-$(date +%Y%m%d-%H%M%S)"
      while [ -e "$kept" ]; do kept="$kept-1"; done
      mv "$sample" "$kept"
      QV_SAMPLE_NOTICE="run: the sample game held changes of your own; the old folder is kept whole as
  $kept
run: what differs there from the sample as it was made:
$what
run: play or edit it with: scripts/run.sh --data \"$kept\" [--editor]"
      printf '%s\n' "$QV_SAMPLE_NOTICE"
    else
      rm -rf "$sample"
    fi
  fi
  mv "$fresh" "$sample"
}
