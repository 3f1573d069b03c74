# The story scenarios' common part (sourced after lib.sh): the sample game in a 640 x 480 window,
# walked as a person walks it. Walking is clicking the ground: the scenarios know where the camera
# stands behind the hero (as the sample places it) and click where a point of the world shows;
# talks are clicked through and questions answered on their panel; battles are fought with the
# hero's fire through the command bar; the save file tells the story's state.

W=640
H=480

# ---- the world on the screen ----

# The camera follows the hero from behind: its look-at point 15 units above him, its eye CAM_DY
# above and CAM_DZ behind that (north of him when CAM_DZ is positive: the camera looks south).
CAM_DY=47.3
CAM_DZ=-64.5
camera_north() { CAM_DY=47.3; CAM_DZ=-64.5; }
camera_south() { CAM_DY=48.7; CAM_DZ=63.5; }
camera_room() { CAM_DY=29.6; CAM_DZ=-40.3; }

# screen_of X Y Z: where a point of the world shows in the window (SX SY), as seen from the hero's
# place in the last `state` (a 60-degree view, 4:3).
# (awk's function screen(px, py, pz), given the hero, the camera and the window as hx hy hz dy dz w h.)
SCREEN_AWK='function screen(px, py, pz,   ax, ay, az, ex, ey, ez, zx, zy, zz, l, xx, xz, yx, yy, yz, vx, vy, vz, t) {
      ax = hx; ay = hy + 15; az = hz; ex = hx; ey = ay + dy; ez = hz + dz;
      zx = ax - ex; zy = ay - ey; zz = az - ez; l = sqrt(zx * zx + zy * zy + zz * zz); zx /= l; zy /= l; zz /= l;
      xx = zz; xz = -zx; l = sqrt(xx * xx + xz * xz); xx /= l; xz /= l;
      yx = zy * xz; yy = zz * xx - zx * xz; yz = -zy * xx;
      vx = (px - ex) * xx + (pz - ez) * xz;
      vy = (px - ex) * yx + (py - ey) * yy + (pz - ez) * yz;
      vz = (px - ex) * zx + (py - ey) * zy + (pz - ez) * zz;
      t = 0.57735;
      return sprintf("%d %d", (vx / (vz * t * w / h) + 1) / 2 * w, (1 - vy / (vz * t)) / 2 * h) }'
screen_awk() {
  awk -v hx="$S_hero_x" -v hy="$S_hero_y" -v hz="$S_hero_z" -v dy="$CAM_DY" -v dz="$CAM_DZ" -v w="$W" -v h="$H" "$@"
}
screen_of() {
  local at
  at=$(screen_awk -v px="$1" -v py="$2" -v pz="$3" "$SCREEN_AWK"' BEGIN { print screen(px, py, pz) }')
  read -r SX SY <<<"$at"
}

# distance X Z: how far the hero (last `state`) stands from a point of the ground (printed by
# distance, in DIST after hero_distance).
hero_distance() { ground_distance "$S_hero_x" "$S_hero_z" "$1" "$2"; }
distance() { hero_distance "$@"; echo "$DIST"; }

# on_the_way AX AZ NEAR: polls the state while the hero walks toward the clicked point, until he
# is within NEAR of it (a person clicks on ahead then) or stands (over frames drawn: two looks may
# fall in one slow frame), or a talk, a battle or another scene comes; or, the walk still going,
# after a while (a person clicks on ahead then too).
on_the_way() {
  local scene=$S_scene end
  play_deadline 10; end=$PLAY_END
  while [ "$SECONDS" -le "$end" ]; do
    hero_mark
    sleep 0.2
    state
    [ "$S_talk" != 0 ] || [ "$S_battle" != 0 ] || [ "$S_scene" != "$scene" ] && return 0
    hero_distance "$1" "$2"
    [ "$DIST" -lt "$3" ] && return 0
    hero_moved_dist
    [ "$DIST" -eq 0 ] && hero_stands && return 0
  done
}

# hero_stands: the hero has not moved over ten frames drawn (however slowly the machine draws).
hero_stands() { state; hero_mark; settle 10; hero_moved_dist; [ "$DIST" -eq 0 ]; }

# walk_to X Z [NEAR] [SCENE]: clicks on the ground on the way until the hero stands within NEAR of the
# point, or (when SCENE is given) the game is in that scene; each click at most 100 units ahead, and
# its walk awaited (on_the_way). A person who has clicked 40 times without getting there gives up.
walk_to() {
  local x=$1 z=$2 near=${3:-15} scene=${4:-} i d ax az ways
  for ((i = 1; i <= 40; i++)); do
    state
    [ -n "$scene" ] && [ "$S_scene" = "$scene" ] && return 0
    [ "$S_talk" != 0 ] || [ "$S_battle" != 0 ] && return 0
    hero_distance "$x" "$z"
    d=$DIST
    [ -z "$scene" ] && [ "$d" -lt "$near" ] && return 0
    # The farthest point of the way within 100 units that shows in the view (and not under the
    # walking panel in the top right corner). (The points of each step and where they show, by
    # one awk: STEP AX AZ SX SY a line.)
    ways=$(screen_awk -v c="$x" -v e="$z" -v d="$d" "$SCREEN_AWK"' BEGIN {
      n = split("100 80 60 45 30 20", steps, " ");
      for (i = 1; i <= n; i++) {
        s = steps[i]; f = d > s ? s / d : 1;
        ax = sprintf("%.1f", hx + (c - hx) * f); az = sprintf("%.1f", hz + (e - hz) * f);
        print s, ax, az, screen(ax, 0, az) } }')
    local step shown=0
    while read -r step ax az SX SY; do
      if [ "$SX" -gt 8 ] && [ "$SX" -lt $((W - 8)) ] && [ "$SY" -gt 8 ] && [ "$SY" -lt $((H - 8)) ] &&
         ! { [ "$SX" -gt $((W - 130)) ] && [ "$SY" -lt 210 ]; }; then
        shown=1
        break
      fi
    done <<<"$ways"
    [ "$shown" = 1 ] || fail "the way to ($x, $z) is out of view: $STATE"
    click "$SX" "$SY"
    LAST_X=$SX LAST_Y=$SY
    sleep 0.2
    # On ahead from halfway to a point on the way (at most 30 short of it: a walk toward the camera
    # sees only a short way ahead); to the end at the walk's own end.
    local ahead=$((step / 2 < 30 ? step / 2 : 30))
    if [ "$d" -gt "$step" ]; then on_the_way "$ax" "$az" "$ahead"; else on_the_way "$ax" "$az" "$near"; fi
  done
  state
  [ -n "$scene" ] && fail "did not come into scene $scene on the way to ($x, $z): $STATE"
  fail "the hero did not come within $near of ($x, $z): $STATE"
}

# click_on X Y Z: a click on a person or a chest standing at a point of the world (its middle).
click_on() {
  state
  screen_of "$1" "$2" "$3"
  click "$SX" "$SY"
  LAST_X=$SX LAST_Y=$SY
}
# talk_to X Y Z: a click on a person, who begins to talk (an event runs).
talk_to() {
  click_on "$@"
  wait_for 30 event_runs || fail "a click on the person at ($1, $3) began no talk: $STATE"
}
event_runs() { state; [ "$S_mode" = 4 ] || [ "$S_talk" != 0 ]; }

# ---- talks ----

TALK_X=200
TALK_Y=140
LAST_X=$TALK_X
LAST_Y=$TALK_Y
# talk_on [ANSWER]: clicks through a talk (each line a click at one spot); a question is answered
# with a click on answer ANSWER (0 the first). Returns when no talk and no event runs; TALK_LINES
# holds the dialogue strings of the lines clicked, in order, and the screenshot talk-$SHOT_N shows
# the last of them as it stood before its click. An event may
# take its time between its lines (its people walk at the frames' pace: at 10 frames a second a
# walk takes six times as long), so the wait is for a time, not for a number of looks.
# An event that ran may have ended by itself (its last commands after the last line clicked away):
# the game then takes no press while the picture settles (a second, and three frames), as a person
# sees it end before clicking on; talk_on waits until the state line says the settle is over.
talk_on() {
  local answer=${1:-0} end ran=0
  TALK_LINES=
  play_deadline 240; end=$PLAY_END
  while [ "$SECONDS" -le "$end" ]; do
    state
    [ "$S_talk" != 0 ] || [ "$S_mode" = 4 ] && ran=1
    if [ "$S_talk" = 19 ]; then
      # The answers' panel stands where the last click was (the one that ended the line before it,
      # or the one that began the event), kept inside the window.
      local px=$LAST_X py=$LAST_Y
      [ "$px" -gt $((W - 256)) ] && px=$((W - 256))
      [ "$py" -gt $((H - 125)) ] && py=$((H - 125))
      sleep 0.3
      shot "question-$((SHOT_N += 1))" >/dev/null
      # A tap on the answer: the pointer jumps onto it and clicks at once.
      jump_click $((px + 45)) $((py + 60 + 20 * answer))
      LAST_X=$((px + 45)) LAST_Y=$((py + 60 + 20 * answer))
      settle
      continue
    fi
    # Done when no line is said and no event runs, or the event opened the shop.
    if [ "$S_talk" = 0 ] && { [ "$S_mode" != 4 ] || [ "$S_screen" = 11 ]; }; then
      [ "$ran" = 1 ] && { wait_for 10 settled || fail "the picture did not settle after the event: $STATE"; }
      return 0
    fi
    if [ "$S_talk" = 18 ]; then
      TALK_LINES="$TALK_LINES $S_line"
      shot "talk-$((SHOT_N += 1))" >/dev/null
      click "$TALK_X" "$TALK_Y"
      LAST_X=$TALK_X LAST_Y=$TALK_Y
      # The click taken before the state is read again: a click more, after the last line, would
      # walk the hero off.
      settle
    fi
    sleep 0.25
  done
  fail "the talk did not end: $STATE"
}
SHOT_N=0

# said_lines: clicks through the event that runs, noting in `said` the strings its talks show (the
# state line's dialogue string), each once, with a screenshot forest-line-N of each; the event may
# take its time between them (the hunter walks his way at the frames' pace).
said_lines() {
  local end
  play_deadline 240; end=$PLAY_END
  while [ "$SECONDS" -le "$end" ]; do
    state
    if [ "$S_talk" = 18 ]; then
      case " $said " in *" $S_line "*) ;; *) said="$said $S_line" ;; esac
      shot "forest-line-$S_line" >/dev/null
      click "$TALK_X" "$TALK_Y"
      settle
      continue
    fi
    [ "$S_talk" = 0 ] && [ "$S_mode" != 4 ] && return 0
    sleep 0.5
  done
  fail "the event did not end: $STATE"
}
# forest_lines: the hero walks north through the forest (scene 27) towards the wilds, and the
# meeting stops him on the way; `said` holds the forest's strings he was told (said_lines).
forest_lines() {
  local i
  walk_to 0 130 0 27
  sleep 1
  said=
  for i in 1 2 3; do
    walk_to 0 120 0 29
    state
    [ "$S_scene" = 29 ] && break
    said_lines
    case " $said " in *" 3 "*) break ;; esac
  done
  play_note "lines said in the forest: $said"
}
# into_wilds: on north out of the forest into the wilds (scene 29). The hunter standing by the way
# may speak as the hero passes him: a person clicks through what he says (noted in `said` too).
into_wilds() {
  local i
  for i in 1 2 3 4; do
    walk_to 0 120 0 29
    state
    [ "$S_scene" = 29 ] && return 0
    said_lines
  done
  state
  fail "did not come into the wilds: $STATE"
}
# line_is N TEXT: string N of the forest holds TEXT (`show` reads the saved database).
line_is() { local w; w=$(big5 "$2"); [ "$(show "s27.talk$1" 32 $(( ${#w} / 2 + 1 )))" = "${w}00" ]; }

# ---- the village's elder and the companion ----

# scene_line_is SCENE N TEXT: string N of scene SCENE holds TEXT (the game's database).
STORY_RECORDS="$(dirname "${BASH_SOURCE[0]}")/db_records.pl"
scene_line_is() {
  local w
  w=$(printf '%s' "$3" | iconv -f UTF-8 -t BIG5 | od -An -tx1 | tr -d ' \n')
  [ "$(perl "$STORY_RECORDS" --show "$PLAY_DATA/Veltrane.dat" "s$1.talk$2" 32 $(( ${#w} / 2 + 1 )))" = "${w}00" ]
}
talk_shown() { state; [ "$S_talk" = 18 ] || [ "$S_talk" = 19 ]; }
# talk_to_the_elder: a click on the village elder (the hero standing south of him): his event
# begins with his request's first line, never with its question (also when he was answered
# 再想想 before).
ELDER_LINE="塔維爾，北方荒野最近不太平靜。你願意替村子去看看嗎？"
talk_to_the_elder() {
  talk_to 60 13 40
  wait_for 30 talk_shown || fail "the elder said nothing: $STATE"
  [ "$S_talk" = 18 ] && settle 5   # the bubble opened, for the screenshot
  shot "elder-$((SHOT_N += 1))" >/dev/null
  [ "$S_talk" = 18 ] || fail "the elder began with his question, not with a line: $STATE"
  scene_line_is 26 "$S_line" "$ELDER_LINE" || fail "the elder began with string $S_line, not his request's first line: $STATE"
}
# companion_beside: the companion (the last `state`) stands at the hero's side, 14 above him and
# within 5 of him on the ground.
companion_beside() {
  local cx cy cz
  IFS=, read -r cx cy cz <<<"$S_companion"
  ground_distance "$cx" "$cz" "$S_hero_x" "$S_hero_z"
  [ "$DIST" -le 5 ] && awk -v a="$cy" -v b="$S_hero_y" 'BEGIN { d = a - b; exit !(d > 13.5 && d < 14.5) }'
}
hints_shown() { state; [ "${S_hints:--1}" -ge 1 ]; }
# show_hints NAME: a person's click on the companion (on her feet, where the game takes a click on
# her): the story-hint panel lists the open hints; its face (light blue) shows below the click,
# under its text (screenshot NAME).
show_hints() {
  state
  local cx cy cz
  IFS=, read -r cx cy cz <<<"$S_companion"
  screen_of "$cx" "$cy" "$cz"
  hold_click "$SX" "$SY" 0.15
  wait_for 20 hints_shown || fail "a click on the companion at $SX,$SY showed no hints: $STATE"
  hold_on 0.5
  shot "$1" >/dev/null
  hints_shown || fail "the hint panel closed by itself: $STATE"
  # The panel hangs 30 below the click (kept inside the window); its left edge is at most 32 right
  # of the click, its text ends 4 above its foot.
  local n=$((S_hints < 5 ? S_hints : 5)) top rgb
  top=$((SY + 30))
  [ $((top + 15 * n + 20)) -gt $((H - 10)) ] && top=$((H - 10 - 15 * n - 20))
  window_geometry
  rgb=$(pixel "$1" $((WIN_X + SX + 40)) $((WIN_Y + top + 15 * n + 16)))
  [[ $rgb =~ ^([0-9]+),([0-9]+),([0-9]+)$ ]] || fail "no pixel read from $1"
  ((BASH_REMATCH[1] > 130 && BASH_REMATCH[1] < 210 && BASH_REMATCH[2] > 190 && BASH_REMATCH[3] > 210)) ||
    fail "the hint panel is not drawn below the click (its face there is $rgb; shots/$1.png)"
}

# ---- screens ----

# on_screen NUMBER [SECONDS]: waits until the game shows that screen.
on_screen() { wait_for "${2:-30}" screen_is "$1" || fail "not on screen $1: $STATE"; }
battle_on() { state; [ "$S_battle" != 0 ]; }
# press_to X Y SCREEN: a person's click on a screen's button, which takes the game to the screen.
press_to() {
  hold_click "$1" "$2" 0.15
  wait_for 30 screen_is "$3" || fail "a click at $1,$2 did not open screen $3: $STATE"
}
loaded_in() { state; [ "$S_scene" = "$1" ] && [ "$S_screen" = 2 ] && [ "$S_talk" = 0 ]; }
screen_is() { state; [ "$S_screen" = "$1" ]; }

# ---- battles ----

# bar_up: the hero's command bar is shown (the magic command's light top edge over the bar's dark
# panel).
bar_up() {
  shot bar >/dev/null
  window_geometry
  local rgb a b
  rgb=$(pixel bar $((WIN_X + 185)) $((WIN_Y + 298)) $((WIN_X + 120)) $((WIN_Y + 380)))
  [[ $rgb =~ ^([0-9]+),([0-9]+),([0-9]+)$'\n'([0-9]+),([0-9]+),([0-9]+)$ ]] || return 1
  a=("${BASH_REMATCH[@]:1:3}") b=("${BASH_REMATCH[@]:4:3}")
  ((a[0] > 140 && a[1] > 160 && a[2] > 200 && b[2] > b[0] + 10 && b[0] + b[1] + b[2] < 240))
}
bar_or_end() { state; [ "$S_battle" = 0 ] || [ "$S_phase" -ge 13 ] || bar_up; }

# fight NAME: the hero casts his fire on the first enemy standing at each turn, until the enemies
# fall; then the results and the level-up panels are clicked away and the map comes back. The
# screenshots are named after the fight.
fight() {
  local name=$1 turn p
  for ((turn = 1; turn <= 10; turn++)); do
    wait_for 40 bar_or_end || fail "the command bar did not come: $STATE"
    [ "$S_battle" = 0 ] || [ "$S_phase" -ge 13 ] && break
    click 185 307       # 魔法
    settle
    click 300 300       # the list's first row: the hero's fire
    settle
    # The enemies stand at the ground's spots; a click on one is the target.
    for p in "236 228" "300 221" "250 240" "220 215" "280 230"; do
      click $p
      settle
      bar_up || break
    done
    shot "$name-turn-$turn" >/dev/null
    sleep 1
  done
  wait_for 30 phase_at_least 13 || fail "the battle was not won: $STATE"
  sleep 1
  # The results and level-up panels, a click each (a second apart, as a person reads them), until
  # the battle is over.
  local end
  play_deadline 30; end=$PLAY_END
  p=0
  while [ "$SECONDS" -le "$end" ]; do
    state
    [ "$S_battle" = 0 ] && break
    shot "$name-end-$((p += 1))" >/dev/null
    click 320 240
    settle
    sleep 1
  done
  wait_for 20 no_battle || fail "the battle did not end: $STATE"
}
phase_at_least() { state; [ "$S_battle" = 0 ] || [ "$S_phase" -ge "$1" ]; }
no_battle() { state; [ "$S_battle" = 0 ]; }

# ---- the save file ----

# save_word SLOT OFFSET SIZE: a little-endian number of a save file.
save_word() {
  od -An -t "u$3" -j "$2" -N "$3" "$PLAY_DATA/Save/VT$1.sav" | tr -d ' '
}
# save_main_event SLOT EVENT: the state and hint of a main event as "STATE HINT".
save_main_event() { echo "$(save_word "$1" $((3148 + 6 * $2)) 1) $(save_word "$1" $((3148 + 6 * $2 + 5)) 1)"; }
# save_items SLOT ID: how many of an item the inventory holds.
# (The bag's 100 item numbers from byte 52 and their 100 counts from byte 252, read at once.)
save_items() {
  local f=$PLAY_DATA/Save/VT$1.sav
  paste <(od -An -v -t u2 -j 52 -N 200 "$f" | tr -s ' ' '\n' | sed '/^$/d') \
        <(od -An -v -t u4 -j 252 -N 400 "$f" | tr -s ' ' '\n' | sed '/^$/d') |
    awk -v id="$2" '$1 == id { n += $2 } END { print n + 0 }'
}

# ---- the start ----

# story_start: the game at its title in a window, its settings screen visited to switch the
# battles' opening scenes off and the text to fast (a person who wants to get on), then a new game
# with its opening played through: walking in the village.
story_start() {
  play_xserver 1024x768
  play_settings 0
  play_start --windowed
  wait_window '^VTRPG$' 60
  # The title, once drawn: the game's name stands clear of the menu (gold letters above the
  # entries).
  wait_title
  press_to 321 361 10
  # Each option's dot moves with one quick click (a click acting twice would move it back).
  wait_drawn settings 640x480+$WIN_X+$WIN_Y 100
  click 318 311   # 戰鬥開場: 關
  wait_differs settings settings-opening 120x24+$((WIN_X + 226))+$((WIN_Y + 299))
  click 318 426   # 文字速度: 快
  wait_differs settings settings-changed 120x24+$((WIN_X + 226))+$((WIN_Y + 414))
  # Frames on, the dots stay where the clicks put them.
  settle
  shot settings-after >/dev/null
  [ "$(differing settings settings-after 120x24+$((WIN_X + 226))+$((WIN_Y + 299)))" -gt 20 ] ||
    fail "the battle opening's dot did not stay at 關"
  [ "$(differing settings settings-after 120x24+$((WIN_X + 226))+$((WIN_Y + 414)))" -gt 20 ] ||
    fail "the text speed's dot did not stay at 快"
  press_to 39 26 1
  # New game: the village, the opening, 200 money.
  click 320 313
  wait_log '切換場景' 60
  talk_on
  state
  [ "$S_scene" = 26 ] || fail "the new game is not in the village: $STATE"
  [ "$S_money" = 200 ] || fail "a new game starts with 200 money: $STATE"
  camera_north
  shot village >/dev/null
  play_note "opening played: $STATE"
}

# save_to_slot_one: the walking panel's menu spot (the status screen), the system tab, 存檔, the first slot (the system
# and save screens' buttons act on the game's 100-ms tick while held: a person's click, held a
# little); the save file is written; back to walking.
save_to_slot_one() {
  press_to 528 92 5
  sleep 0.5
  shot status >/dev/null
  press_to 394 26 9
  press_to 51 163 13
  shot save-screen >/dev/null
  hold_click 300 147 0.25
  wait_for 60 test -f "$PLAY_DATA/Save/VT0.sav" || fail "no save in the first slot: $STATE"
  # The slot shows the save's picture (taken when the menu opened: the world, in many colours) once
  # the screen has drawn the new save.
  window_geometry
  slot_pictured() { shot saved >/dev/null; [ "$(colours saved 100x75+$((WIN_X + 22))+$((WIN_Y + 97)))" -gt 100 ]; }
  wait_for 60 slot_pictured || fail "the saved slot shows no picture"
  state
  play_note "saved: $STATE"
  [ "$(save_word 0 28 4)" = "$S_money" ] || fail "the save holds $(save_word 0 28 4) money, the game $S_money"
  [ "$(save_word 0 44 4)" = "$S_scene" ] || fail "the save is not of scene $S_scene"
  press_to 53 25 9
  right_click 600 450
  on_screen 2
}

# leave_to_title: the walking panel's leave spot and the question's yes: the title.
leave_question_up() { shot leave-question >/dev/null; [ "$(colours leave-question 100x56+$((WIN_X + 485))+$((WIN_Y + 82)))" -gt 20 ]; }
leave_to_title() {
  click 610 78
  window_geometry
  wait_for 10 leave_question_up || fail "no leave question (see shots/leave-question.png)"
  jump_click 516 127   # a tap on the question's yes
  on_screen 1 20
  play_note "back at the title: $STATE"
}

# load_slot_one SCENE MONEY: the title's 讀取進度 and the first slot: walking in that scene with that
# money, the world drawn.
load_slot_one() {
  sleep 1
  press_to 321 337 13
  hold_click 300 147 0.25
  wait_for 30 loaded_in "$1" || fail "the save did not load: $STATE"
  [ "$S_money" = "$2" ] || fail "the loaded game has $S_money money, the save $2: $STATE"
  window_geometry
  wait_drawn loaded 640x480+$WIN_X+$WIN_Y 200 10
  play_note "loaded: $STATE"
}

# walk_into_the_wilds: from the village's square north through the exits (no scene switched by
# hand): the village's exit, the forest, where the hunter's meeting stops the hero on the way;
# afterwards the hunter walks his round across the way north, and a click that lands on him begins
# his own words: a person clicks them through and walks on, into the wilds.
walk_into_the_wilds() {
  walk_to 0 130 0 27
  sleep 1
  local i
  for i in 1 2 3 4; do
    walk_to 0 120 0 29
    state
    [ "$S_scene" = 29 ] && break
    talk_on
  done
  [ "$S_scene" = 29 ] || fail "did not come into the wilds: $STATE"
  sleep 1
  play_note "in the wilds: $STATE"
}
