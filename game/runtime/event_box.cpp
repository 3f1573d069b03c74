// Event BOXes while the game plays: which are active, which lies under the mouse or in front of
// the hero, which hold the hero, what fires on entry, starting a BOX's event, and the BOXes that
// block walking.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "runtime/event_common.h"
#include "win32/text.h"
#include "screens/screens.h"

using evt::V;

namespace {

// A deleted BOX keeps its slot in the array, so the scans have to step over it.
bool UsedBox(const EVENT_BOX& b) { return b.boxType != BOX_EMPTY && b.boxType != BOX_DELETED; }

// Caps the stored count at the array's size, so a scan stays inside `boxes`.
int BoxLimit(const SCENE_DATA& s) { return std::min<int>(s.boxCount, kBoxesPerScene); }

// Centred on all three axes, edges included, facing ignored: centre.y 10 with size.y 4 covers 8 to
// 12.
bool Contains(const EVENT_BOX& b, const D3DXVECTOR3& p) {
  const float hx = b.size.x * 0.5f, hy = b.size.y * 0.5f, hz = b.size.z * 0.5f;
  return p.x >= b.centre.x - hx && p.x <= b.centre.x + hx && p.y >= b.centre.y - hy && p.y <= b.centre.y + hy &&
         p.z >= b.centre.z - hz && p.z <= b.centre.z + hz;
}

// Here the height counts from centre.y upward, so centre.y 10 with size.y 4 covers 10 to 14; x and
// z are still halved about the centre.
bool BlocksWalk(const EVENT_BOX& b, const D3DXVECTOR3& p) {
  const float hx = b.size.x * 0.5f, hz = b.size.z * 0.5f;
  return p.x >= b.centre.x - hx && p.x <= b.centre.x + hx && p.y >= b.centre.y && p.y <= b.centre.y + b.size.y &&
         p.z >= b.centre.z - hz && p.z <= b.centre.z + hz;
}

// One passage command whose first byte is 2 is enough, wherever it stands among the counted
// commands.
bool HasBlockingPassage(const EVENT_BOX& b) {
  if (!b.commands) return false;
  const int n = std::min<int>(b.commandCount, kCommandsPerBox);
  for (int i = 0; i < n; ++i) {
    const EVENT_CMD& c = b.commands[i];
    if (c.code == CMD_PASSAGE && CmdU8(c, 0) == 2) return true;
  }
  return false;
}

// Compares as unsigned, so the empty mark -1 sorts behind every real index.
int CompareIndex(const void* a, const void* b) {
  const uint32_t x = static_cast<uint32_t>(*static_cast<const int*>(a));
  const uint32_t y = static_cast<uint32_t>(*static_cast<const int*>(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

D3DXVECTOR3 HeroPos(GameView& v) { return v.m_Party[0] ? v.m_Party[0]->pos : D3DXVECTOR3(0, 0, 0); }

}  // namespace

// The four bytes in order, lowest first.
uint32_t MakeColor(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // The bytes 1, 2, 3, 4 give 0x04030201. They are widened first because a byte of 128 or more
  // shifted by 24 would not fit a signed int.
  return static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 8) | (static_cast<uint32_t>(c) << 16) |
         (static_cast<uint32_t>(d) << 24);
}

bool GameView::IsEventBoxActive(int scene, int box) {
  if (!m_GameData) return false;
  const EVENT_BOX* b = BoxAt(*m_GameData, scene, box);
  if (!b) return false;
  if (b->mainEvent >= kMainEventCount || !m_GameData->mainEvents) {
    DebugLogf("event box %d/%d: main event %d out of range", scene, box, b->mainEvent);
    return false;
  }
  const MAIN_EVENT& m = m_GameData->mainEvents[b->mainEvent];
  // With no condition set, the main event's state has to equal requiredState.
  if (b->conditions[0] == 0 && b->conditions[1] == 0 && b->conditions[2] == 0) return m.state == b->requiredState;
  // With conditions set, one that holds is enough, and requiredState is not read. The slot number
  // k is part of the test: in slot 2, condition 1 asks for state 2, condition 2 for subStates[2]
  // being 0, and condition 3 for it being 1.
  for (int k = 0; k < 3; ++k) {
    switch (b->conditions[k]) {
      case 1:
        if (m.state == k) return true;
        break;
      case 2:
        if (m.subStates[k] == 0) return true;
        break;
      case 3:
        if (m.subStates[k] == 1) return true;
        break;
      default: break;
    }
  }
  return false;
}

namespace {

// A BOX the pick functions may return.
bool Candidate(GameView& v, int scene, int i, int type) {
  const EVENT_BOX& b = v.m_GameData->scenes[scene].boxes[i];
  if (type == 0 ? !UsedBox(b) : b.boxType != type) return false;
  if (b.clickable != 1) return false;
  if (!v.IsEventBoxActive(scene, i)) return false;
  // An opened chest drops out when chests are searched for, but a search with type 0 still finds
  // it.
  if (type != 0 && b.boxType == BOX_CHEST && b.targetArg == 1) return false;
  return true;
}

// The opposite of the dispatcher's FreeToAct. PickEventBox does not ask it; RunActionRequest has
// checked FreeToAct before it picks.
bool Refused(const GAME_DATA& gd) { return gd.cinematicCounter != 0 || gd.battle.battleState != 0 || gd.screen == 1; }

}  // namespace

// The POINT is not used: the hit test goes by the ray of the last InitPick, so that has to be
// called first. Among BOXes that are hit and near enough, the lowest index wins, not the one
// closest to the eye.
int GameView::PickEventBox(int type, POINT, float nearRange, float farRange) {
  if (!m_GameData) return -1;
  GAME_DATA& gd = *m_GameData;
  const int scene = gd.curScene();
  SCENE_DATA* s = SceneAt(gd, scene);
  if (!s || !s->boxes) return -1;
  const D3DXVECTOR3 hero = HeroPos(*this);
  for (int i = 0; i < BoxLimit(*s); ++i) {
    if (!Candidate(*this, scene, i, type)) continue;
    const EVENT_BOX& b = s->boxes[i];
    // centre.y is taken as the BOX's bottom, so the tested box is raised by half its height; the
    // extents passed are half sizes.
    const D3DXVECTOR3 c(b.centre.x, b.centre.y + b.size.y * 0.5f, b.centre.z);
    if (!m_Engine.PickBox(c, b.facing, D3DXVECTOR3(b.size.x * 0.5f, b.size.y * 0.5f, b.size.z * 0.5f))) continue;
    const float d = evt::Length(c - hero);
    if (d < nearRange) return i;
    // With ranges 100 and 0, a BOX hit at distance 120 posts the message and the search goes on,
    // so a later BOX may still be returned while the message stands.
    if (d > farRange) {
      static const std::string tooFar = qv::Utf8ToBig5("距離太遠");
      evt::SetText(gd.messageText, tooFar.c_str());
      gd.messagePanel[kMessageTimer] = 250;
      gd.messagePanel[kMessageStyle] = 1;
    }
  }
  return -1;
}

// Finds the first BOX crossed by the step between two points, for the pad's button. No mouse ray
// is involved, so InitPick is not needed.
int GameView::PickEventBoxNear(int type, D3DXVECTOR3 from, D3DXVECTOR3 to) {
  if (!m_GameData || Refused(*m_GameData)) return -1;
  GAME_DATA& gd = *m_GameData;
  const int scene = gd.curScene();
  SCENE_DATA* s = SceneAt(gd, scene);
  if (!s || !s->boxes) return -1;
  for (int i = 0; i < BoxLimit(*s); ++i) {
    if (!Candidate(*this, scene, i, type)) continue;
    const EVENT_BOX& b = s->boxes[i];
    if (evt::Length(D3DXVECTOR3(b.centre.x - from.x, b.centre.y, b.centre.z - from.z)) >= 40.0f) continue;
    // The BOX and both ends of the step are laid at height 0, so a difference in height does not
    // make the step miss.
    if (m_Engine.PickBox(D3DXVECTOR3(b.centre.x, 0, b.centre.z), b.facing,
                         D3DXVECTOR3(b.size.x * 0.5f, b.size.y * 0.5f, b.size.z * 0.5f), D3DXVECTOR3(from.x, 0, from.z),
                         D3DXVECTOR3(to.x, 0, to.z))) {
      return i;
    }
  }
  return -1;
}

// Goes by the distance to the BOX's centre alone, whatever its size or facing, and returns the
// first in index order, not the nearest.
int GameView::FindEventBoxNear(int type, D3DXVECTOR3 point, float range) {
  if (!m_GameData || Refused(*m_GameData)) return -1;
  GAME_DATA& gd = *m_GameData;
  const int scene = gd.curScene();
  SCENE_DATA* s = SceneAt(gd, scene);
  if (!s || !s->boxes) return -1;
  for (int i = 0; i < BoxLimit(*s); ++i) {
    if (!Candidate(*this, scene, i, type)) continue;
    const EVENT_BOX& b = s->boxes[i];
    if (evt::Length(D3DXVECTOR3(b.centre.x - point.x, b.centre.y, b.centre.z - point.z)) < range) return i;
  }
  return -1;
}

// `list` must have room for 50 entries, since all of them are set to -1 first; at most 20 are
// filled. A null filter, or one pointing to 0, takes all kinds in use.
int GameView::ListEventBoxesAt(const int* filter, D3DXVECTOR3 point, int* list) {
  for (int i = 0; i < 50; ++i) list[i] = -1;
  if (!m_GameData) return 0;
  GAME_DATA& gd = *m_GameData;
  const int scene = gd.curScene();
  SCENE_DATA* s = SceneAt(gd, scene);
  if (!s || !s->boxes) return 0;
  const int type = filter ? *filter : 0;
  int n = 0;
  for (int i = 0; i < BoxLimit(*s); ++i) {
    const EVENT_BOX& b = s->boxes[i];
    if (type == 0 ? !UsedBox(b) : b.boxType != type) continue;
    if (!IsEventBoxActive(scene, i) || !Contains(b, point)) continue;
    list[n++] = i;
    if (n == 20) return 20;
  }
  // Index order matters to CheckEventBoxEntry, which lets the first BOX that applies fire.
  std::qsort(list, n, sizeof(int), CompareIndex);
  bool exit = false;
  for (int i = 0; i < n; ++i) exit = exit || s->boxes[list[i]].boxType == BOX_EXIT;
  // An exit silences the battle BOXes at the same point. Their entries become -1 but still count:
  // battle 3 and exit 7 give -1, 7 and a result of 2, so readers have to skip negative entries.
  if (exit) {
    for (int i = 0; i < n; ++i) {
      if (s->boxes[list[i]].boxType == BOX_BATTLE) list[i] = -1;
    }
  }
  return n;
}

namespace {

// Writes the battle request of a battle BOX.
void RequestBoxBattle(GAME_DATA& gd, const EVENT_BOX& b) {
  // Clearing the start and the distance makes the walk to the next battle count from nothing.
  gd.encounterDistance = 0.0f;
  gd.encounterStart = VEC3{0, 0, 0};
  gd.battle.battleState = 1;
  gd.battle.battlePhase = 0;
  // The request: battle scene and team; the two state words after them start from 0. The battle
  // block keeps no word for the BOX's battle set.
  gd.battle.battleScene = b.target;
  gd.battle.battleTeam = b.targetArg;
  gd.battle.phaseDone = 0;
  gd.battle.battleCounter = 0;
}

}  // namespace

// While a battle BOX is in the list, the start point and the distance walked from it are kept.
// Without one they are cleared, so leaving the BOX starts the count over; a battle BOX silenced by
// an exit counts as left.
void GameView::KeepEncounterStart(const int* list, int n) {
  GAME_DATA& gd = *m_GameData;
  const SCENE_DATA* s = SceneAt(gd, gd.curScene());
  for (int k = 0; k < n; ++k)
    if (list[k] >= 0 && s && s->boxes && s->boxes[list[k]].boxType == BOX_BATTLE) return;
  gd.encounterStart = VEC3{0, 0, 0};
  gd.encounterDistance = 0.0f;
}

// Tries the BOXes at the hero's position in index order and returns 1 for the first that fires, 0
// when none does or when it has to wait. On arrival an exit is reported through sceneOut and
// boxOut, which may be null, instead of being taken.
int GameView::CheckEventBoxEntry(BOX_ENTRY entry, int* sceneOut, int* boxOut) {
  if (!m_GameData) return 0;
  GAME_DATA& gd = *m_GameData;
  const bool arrival = entry == ENTRY_ARRIVED;
  int list[50];
  const D3DXVECTOR3 hero = HeroPos(*this);
  const int n = ListEventBoxesAt(nullptr, hero, list);
  // Comes before the early return, so that standing in no BOX also clears the encounter count.
  KeepEncounterStart(list, n);
  if (n == 0) {
    // A set triggerLock holds exits shut; stepping out of all active BOXes releases it.
    gd.triggerLock = 0;
    return 0;
  }
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (!s || !s->boxes) return 0;
  // While an event runs (the hero walks toward a person who talks), nothing fires: a scene switch
  // or a battle would cut the event off before its end, and a story cannot start over another.
  // The hero stops where the BOX would have fired, and the test runs again when the event ends.
  // On arrival the switch has set up the scene for what fires there.
  const bool eventRuns = !arrival && gd.inputMode == MODE_EVENT;
  auto wait = [&] {
    StopHero();
    m_EntryWaiting = true;
    return 0;
  };
  for (int k = 0; k < n; ++k) {
    if (list[k] < 0) continue;
    const EVENT_BOX& b = s->boxes[list[k]];
    switch (b.boxType) {
      case BOX_EXIT:
        if (GamePlays() && gd.triggerLock == 0 && b.walkTrigger == 1) {
          if (arrival) {
            // The arrival only says where the exit leads.
            if (sceneOut) *sceneOut = b.target;
            if (boxOut) *boxOut = b.targetArg;
            return 1;
          }
          if (eventRuns) return wait();
          SwitchScene(b.target, b.targetArg, 0, 0);
          return 1;
        }
        break;
      case BOX_STORY:
        if (GamePlays() && eventRuns) {
          // StartEvent put the running BOX's index into inputCode, so a story does not wait for
          // itself while the hero stands in its own BOX.
          if (list[k] != static_cast<int>(gd.inputCode)) return wait();
        } else if (GamePlays()) {
          // The hero stops where the story stops him (StartEvent): a walk toward a point beyond
          // would otherwise carry him on through the event, out by an exit, and cut it off.
          StartEvent(list[k]);
          return 1;
        }
        break;
      case BOX_BATTLE: {
        if (!GamePlays() || gd.battle.battleState != 0) break;
        if (m_RefusedBattleBoxes.test(static_cast<size_t>(list[k]))) break;
        // Once main event 184 is over, walking meets no battle; arriving still can.
        const bool storyDone = !arrival && gd.mainEvents && gd.mainEvents[184].state == 2;
        if (gd.partyIds[0] == 0 || storyDone) {
          gd.triggerLock = 0;
          break;
        }
        const VEC3& st = gd.encounterStart;
        // A start of all zeros means none is set yet: the first test stores the hero's position,
        // later ones measure the straight line from it. With triggerDistance 50, walking 30 out
        // and back again does not fire.
        if (st.x == 0.0f && st.y == 0.0f && st.z == 0.0f) {
          gd.encounterStart = evt::W(hero);
        } else {
          gd.encounterDistance = evt::Length(hero - V(st));
        }
        // With triggerDistance 0 the battle comes at the first test, because 0 < 0 is false.
        if (gd.encounterDistance < b.triggerDistance) {
          gd.triggerLock = 0;
          break;
        }
        if (eventRuns) return wait();
        // A battle on arrival starts without StartEvent, which otherwise stores the view, so the
        // camera is put into eventReturn here; its scene and BOX fields are left alone.
        if (arrival) {
          EVENT_RETURN& r = gd.eventReturn;
          for (int i = 0; i < 3; ++i) r.angles[i] = m_Engine.m_CameraAngle[i];
          r.lookAt = evt::W(m_Engine.m_CameraAt);
          r.eye = evt::W(m_Engine.m_CameraEye);
          r.up = evt::W(m_Engine.m_CameraUp);
          r.zoom = m_Engine.m_CameraZoom;
        }
        RequestBoxBattle(gd, b);
        m_BattleBox = list[k];
        return 1;
      }
      default: break;
    }
  }
  return 0;
}

// Puts the game into MODE_EVENT with the BOX's index as inputCode; UpdateFrame then runs the
// commands through RunEventStep. Outside play, or with an index out of range, nothing is changed.
void GameView::StartEvent(int box) {
  if (!m_GameData || !GamePlays()) return;
  GAME_DATA& gd = *m_GameData;
  const int scene = gd.curScene();
  EVENT_BOX* started = BoxAt(gd, scene, box);
  if (!started) {
    DebugLogf("start event: BOX %d of scene %d out of range", box, scene);
    return;
  }
  // An event holds the hero where he stands: a walk toward a point clicked before would carry him
  // on while the event runs (through a story's BOX that cannot start then, or out of the scene).
  // The walk toward a person who begins to talk (WalkToEventBox) is begun after this.
  StopHero();
  // With eventControl already 2 the doubles stay as they are, so an event that follows another
  // does not take them away. RunPendingEvent sets 2 beforehand and so skips this.
  if (gd.eventControl != 2) {
    for (int i = 0; i < 4; ++i) {
      gd.doubleShown[i] = 0;
      if (m_EventDouble[i]) m_EventDouble[i]->loopFlag = 0;
    }
  }
  gd.eventControl = 2;
  gd.inputMode = MODE_EVENT;
  gd.inputFlags = 0;
  gd.inputCode = static_cast<uint32_t>(box);
  m_TalkEndedByPress = false;
  gd.inputArg = 0;
  gd.battle.battleState = 0;
  gd.battle.battlePhase = 0;
  std::memset(gd.layouts[10].listA, 0, sizeof gd.layouts[10].listA);
  std::memset(gd.layouts[10].listB, 0, sizeof gd.layouts[10].listB);

  // Records the camera, the scene and the BOX as they stand before the first command can change
  // them. boxAction keeps the low byte of targetArg.
  EVENT_RETURN& r = gd.eventReturn;
  for (int i = 0; i < 3; ++i) r.angles[i] = m_Engine.m_CameraAngle[i];
  r.lookAt = evt::W(m_Engine.m_CameraAt);
  r.eye = evt::W(m_Engine.m_CameraEye);
  r.up = evt::W(m_Engine.m_CameraUp);
  r.zoom = m_Engine.m_CameraZoom;
  r.scene = static_cast<uint16_t>(scene);
  r.box = static_cast<uint16_t>(box);
  r.boxCentre = started->centre;
  r.boxAction = static_cast<uint8_t>(started->targetArg & 0xFF);
  r.boxFacing = started->facing;

  // In a cinematic, a BOX with a nonzero main event puts party members on the character BOXes of
  // that same main event. If two of those lead to one slot, the higher index has the last word.
  if (gd.cinematicCounter > 0 && started->mainEvent != 0) {
    SCENE_DATA& s = gd.scenes[scene];
    for (int j = 0; j < BoxLimit(s); ++j) {
      const EVENT_BOX& b = s.boxes[j];
      if (b.boxType != BOX_CHARACTER || b.mainEvent != started->mainEvent) continue;
      // Maps the BOX's target to a party slot: 1 to slot 0, 5 and 6 to 1, 9 to 2, 11 and 13 to 3.
      // Other characters have no slot and are skipped.
      int slot = -1;
      if (b.target == 1) slot = 0;
      else if (b.target == 5 || b.target == 6) slot = 1;
      else if (b.target == 9) slot = 2;
      else if (b.target == 11 || b.target == 13) slot = 3;
      if (slot < 0 || !m_Party[slot]) continue;
      QUORVEXANI_V20& a = *m_Party[slot];
      // All three positions are made equal so that the member stands there with no walk left over,
      // as in StopHero.
      a.prevPos = a.pos = a.target = V(b.centre);
      a.curAction = a.playAction = a.nextAction = static_cast<BYTE>(b.targetArg);
      a.heading = a.shownHeading = a.targetHeading = b.facing;
      a.turnProgress = 0.0f;
      // The double takes over the same place, action and heading, so it matches the member
      // whenever it is shown in his stead.
      if (QUORVEXANI_V20* d = m_EventDouble[slot]) {
        d->prevPos = a.prevPos;
        d->pos = a.pos;
        d->target = a.target;
        d->curAction = a.curAction;
        d->playAction = a.playAction;
        d->nextAction = a.nextAction;
        d->heading = a.heading;
        d->shownHeading = a.shownHeading;
        d->targetHeading = a.targetHeading;
        d->turnProgress = 0.0f;
      }
      gd.doubleShown[slot] = 0;
      gd.slotHidden[slot] = 1;
    }
  }
}

// Ends a walk by making the hero's present position both its start and its target; the progress
// goes back to 0 to fit.
void GameView::StopHero() {
  if (QUORVEXANI_V20* a = m_Party[0]) {
    a->target = a->prevPos = a->pos;
    a->speed = 0.01f;
    SetActorProgress(*a, 0.0f);
  }
  if (m_GameData) m_GameData->heroWalking = 0;
}

// Without game data or BOXes nothing blocks; a cinematic, a battle or screen 1 refuses every
// point. IsEventBoxActive is not asked, so a BOX blocks whatever the state of its main event.
bool GameView::CanWalkAt(D3DXVECTOR3 point) {
  if (!m_GameData) return true;
  GAME_DATA& gd = *m_GameData;
  if (Refused(gd)) return false;
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (!s || !s->boxes || s->boxCount == 0) return true;
  for (int i = 0; i < BoxLimit(*s); ++i) {
    const EVENT_BOX& b = s->boxes[i];
    if (UsedBox(b) && BlocksWalk(b, point) && HasBlockingPassage(b)) return false;
  }
  return true;
}

// Rebuilds the counts and clears the running state of a scene's BOXes. It goes over the whole
// array, since boxCount is the value being rebuilt.
void GameView::RecountEventBoxes(int scene) {
  if (!m_GameData) return;
  SCENE_DATA* s = SceneAt(*m_GameData, scene);
  if (!s || !s->boxes) return;
  // The count is one past the last used BOX, so a deleted slot below it stays reachable.
  s->boxCount = 0;
  for (int i = 0; i < kBoxesPerScene; ++i) {
    EVENT_BOX& b = s->boxes[i];
    b.curCommand = 0;
    b.commandCount = 0;
    if (!UsedBox(b)) continue;
    s->boxCount = static_cast<uint16_t>(i + 1);
    b.talking = 0;
    b.textPos = 0;
    b.scriptMoving = 0;
    if (!b.commands) continue;
    int n = 0;
    // Counts the nonzero codes, not the place of the last one: codes 5, 0, 7 give 2.
    // HasBlockingPassage stops at this count, so it reaches every command when the list has no
    // gaps.
    for (int c = 0; c < kCommandsPerBox; ++c) n += b.commands[c].code != 0 ? 1 : 0;
    b.commandCount = static_cast<uint8_t>(n);
  }
}

void GameView::RunPendingEvent() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  // The index is taken out and the request cleared before StartEvent runs, so the same request is
  // not started twice.
  const int box = gd.pendingEvent.box;
  gd.pendingEvent = PENDING_SWITCH{};
  gd.eventControl = 2;
  StartEvent(box);
}

// Tests the fourth party member against the ray of the last InitPick; the two coordinates are not
// used. It can hit on screen 2 with sessionFlag 1 and that party place filled.
bool GameView::PickCompanion(int, int) {
  if (!m_GameData) return false;
  GAME_DATA& gd = *m_GameData;
  if (gd.sessionFlag != 1 || gd.screen != 2 || gd.partyIds[3] == 0 || !m_Party[3]) return false;
  const QUORVEXANI_V20& c = *m_Party[3];
  return m_Engine.PickBox(c.pos, c.shownHeading, D3DXVECTOR3(2, 2, 2));
}
