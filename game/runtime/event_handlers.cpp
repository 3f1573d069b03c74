// What each event command does when the interpreter executes it: one table from command code to
// handler. A handler that finishes calls AdvanceEventCommand; one that waits leaves the command
// in progress and is run again next frame; the replacing ones hand the mailbox on. Every index a
// block names is checked where it is used: a bad one ends that command with a debug-log line.
#include <algorithm>
#include <cstdio>
#include <string>

#include "battle/battle_state.h"
#include "data/party.h"
#include "runtime/event_common.h"
#include "win32/clock.h"
#include "win32/text.h"
#include "screens/screens.h"

namespace {

using evt::V;

// Everything a handler works on, resolved once per call by ExecuteEventCommand. The members are
// references into the live game data, so what a handler writes into cmd or box is still there when
// the same command runs again next frame; Move keeps its progress that way.
struct Ctx {
  GameView& v;
  GAME_DATA& gd;
  SCENE_DATA& scene;
  int sceneIndex;
  EVENT_BOX& box;  // the running BOX
  int boxIndex;
  EVENT_CMD& cmd;  // the command in progress
};

using Handler = void (*)(Ctx&);

// Moves the event on by one command. Handlers end with "return Done(c)" or "return Bad(c, ...)",
// so a path through them advances the event once; a second call would skip a command.
void Done(Ctx& c) { c.v.AdvanceEventCommand(1); }

// Ends a command whose block names something that is not there.
void Bad(Ctx& c, const char* what, int value) {
  // The log line reads curCommand and the code before Done moves the event on, so it names the
  // command that failed and not its successor.
  DebugLogf("event: %s %d of command %d (code %d) in BOX %d of scene %d is out of range; skipped", what, value,
            c.box.curCommand, c.cmd.code, c.boxIndex, c.sceneIndex);
  Done(c);
}

// Looks up a BOX of the running scene, or null. The limit is the smaller of the scene's own count
// and kBoxesPerScene, so a count larger than the array cannot lead past its end.
EVENT_BOX* BoxN(Ctx& c, int n) {
  if (n < 0 || n >= std::min<int>(c.scene.boxCount, kBoxesPerScene)) return nullptr;
  return &c.scene.boxes[n];
}

// Returns null both for an index out of range and for a scene without dialogue data, so callers
// need one test for the two cases.
const TALK_DATA* Talk(Ctx& c, int n) {
  if (!c.scene.talks || n < 0 || n >= kTalksPerScene) return nullptr;
  return &c.scene.talks[n];
}

// Turns the UTF-8 literals of this source into Big5 for the record texts. Callers keep the result
// in a function static, so each literal is converted once.
std::string Big5(const char* utf8) { return qv::Utf8ToBig5(utf8); }

// A file name from a block used inside a folder of the data: a plain name only.
bool PlainFileName(const std::string& name) {
  // Refusing separators, the drive colon and ".." keeps the joined path inside the folder it is
  // appended to. An empty name is refused too, since the path would then be the folder itself.
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos && name.find(':') == std::string::npos;
}

// The party record of a party slot and its form records.
int RecordsOfSlot(int slot, int* out) {
  // Each row belongs to one slot and is padded with -1: slot 0 gives records 0, 4 and 5 (returns
  // 3), slot 2 gives record 2 alone (returns 1). The slot must be 0 to 3, as it is not checked
  // here, and out needs room for three.
  static const int kRecords[4][3] = {{0, 4, 5}, {1, 8, -1}, {2, -1, -1}, {3, 6, 7}};
  int n = 0;
  for (int r : kRecords[slot]) {
    if (r >= 0) out[n++] = r;
  }
  return n;
}

// The NPC actor that shows a character BOX's model, or null.
QUORVEXANI_V20* NpcActor(Ctx& c, const EVENT_BOX& b) {
  // The lookup takes two steps: the BOX's model id gives an NPC slot through the scene's table,
  // and the slot gives the actor. A negative slot means that the scene has no actor for the model.
  if (b.target >= kModelIds) return nullptr;
  const int slot = c.scene.npcSlotOfModel[b.target];
  if (slot < 0 || slot >= kNpcSlots) return nullptr;
  return c.v.m_NpcSlot[slot];
}

// Fills the talk request (talk 18, choice 19) and turns the speakers.
void PostTalk(Ctx& c, uint32_t kind, int talk, int choiceCount, const int* choiceBoxes) {
  // Posting does not advance the event, so the talk command stays the current one. choiceBoxes is
  // read for kind 19 alone, which is why the callers with kind 18 can pass null.
  GAME_DATA& gd = c.gd;
  gd.talkKind = kind;
  TALK_REQUEST& t = gd.talkRequest;
  t.speaker = c.box.target;
  t.talk = talk;
  t.box = c.boxIndex;
  t.cursorX = c.v.m_CursorPos.x;
  t.cursorY = c.v.m_CursorPos.y;
  t.word5 = 0;
  t.word90 = 90;
  if (kind == 19) {
    t.choiceCount = choiceCount;
    for (int i = 0; i < 4; ++i) t.choiceBoxes[i] = choiceBoxes[i];
  }
  t.lastWord = 0;
  t.pageStart = 0;
  c.box.textPos = 0;
  const TALK_DATA* d = Talk(c, talk);
  // The count stops at the size of the field, so a text that fills it without a terminator still
  // gets a valid length. A talk that does not exist gets length 0.
  c.box.textLength = d ? static_cast<uint16_t>(strnlen(d->text, sizeof d->text)) : 0;
  if (gd.cinematicCounter == 0) {
    c.box.talking = 1;
    if (c.v.m_Party[0]) {
      // One heading, worked out from the BOX centre and the position of the actor in slot 0, is
      // given to slots 0 and 1 alike. During a cinematic (counter not 0) nobody is turned and the
      // BOX is not marked as talking.
      const float h = c.v.m_Engine.AtanY(V(c.box.centre), c.v.m_Party[0]->pos);
      for (int s = 0; s < 2; ++s) {
        if (c.v.m_Party[s]) c.v.m_Party[s]->targetHeading = h;
      }
    }
  }
}

// False for a talk that does not exist, so callers test Talk first and report that case through
// Bad.
bool EmptyTalk(Ctx& c, int talk) {
  const TALK_DATA* d = Talk(c, talk);
  return d && d->text[0] == 0;
}

// --- Commands that finish at once -----------------------------------------------------------

void Skip(Ctx& c) { Done(c); }

// The state also picks which substate is written: state 1 stores the byte at kMainEventSub0 + 1
// into subStates[1]. A state above 2 is stored, but no substate changes.
void SetMainEvent(Ctx& c) {
  const int m = CmdU16(c.cmd, cmdblk::kMainEvent);
  if (m >= kMainEventCount || !c.gd.mainEvents) return Bad(c, "main event", m);
  const uint8_t state = CmdU8(c.cmd, cmdblk::kMainEventState);
  MAIN_EVENT& e = c.gd.mainEvents[m];
  e.state = state;
  if (state <= 2) e.subStates[state] = CmdU8(c.cmd, cmdblk::kMainEventSub0 + state);
  Done(c);
}

// Turns a range of the running BOX's commands into CMD_SKIP instead of closing the gap, so the
// other commands keep their indexes: first 3 and count 2 blank commands 3 and 4. The range is read
// into locals before the loop because clearing may wipe this command's own block.
void RemoveCommands(Ctx& c) {
  const int first = CmdU16(c.cmd, cmdblk::kRemoveFirst);
  const int n = CmdU8(c.cmd, cmdblk::kRemoveCount);
  static const std::string none = Big5("無");
  EVENT_BOX& box = c.box;
  // The range is cut at the end of the list; the command may remove itself.
  for (int i = first; i < first + n && i < kCommandsPerBox; ++i) {
    EVENT_CMD& r = box.commands[i];
    ClearCommand(r);
    r.code = CMD_SKIP;
    SetRecordText(r.text, none.c_str());
  }
  c.v.AdvanceEventCommand(1);
}

// A byte of 0 means no item. One command can do both halves, and the gift comes before the
// removal, so an item just added can be taken again.
void Item(Ctx& c) {
  const uint8_t add = CmdU8(c.cmd, cmdblk::kItemAdd);
  const uint8_t remove = CmdU8(c.cmd, cmdblk::kItemRemove);
  if (add != 0) AddItem(c.gd, add, 1);
  if (remove != 0) RemoveItem(c.gd, remove, 1);
  Done(c);
}

// The amount is signed and the sum is formed in 64 bits, so it cannot overflow before it is
// clamped: 100 with -300 gives 0, and 9999000 with 5000 gives 9999999.
void Money(Ctx& c) {
  c.gd.money = evt::ClampMoney(static_cast<int64_t>(c.gd.money) + CmdI32(c.cmd, cmdblk::kMoney));
  Done(c);
}

// Packs the colour as alpha, red, green, blue from the top byte down: alpha 0x80 with pure red
// gives 0x80FF0000. Kind 1 takes its alpha from a byte of its own, and kinds 1 and 5 start at
// level 255 while the others start at 0.
void ScreenEffect(Ctx& c) {
  const uint8_t kind = CmdU8(c.cmd, cmdblk::kEffectKind);
  const uint8_t alpha = CmdU8(c.cmd, kind == 1 ? cmdblk::kEffectTintAlpha : cmdblk::kEffectAlpha);
  SCREEN_EFFECT& fx = c.gd.screenEffect;
  fx.kind = kind;
  fx.colour = (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(CmdU8(c.cmd, cmdblk::kEffectRed)) << 16) |
              (static_cast<uint32_t>(CmdU8(c.cmd, cmdblk::kEffectGreen)) << 8) | CmdU8(c.cmd, cmdblk::kEffectBlue);
  fx.level = (kind == 1 || kind == 5) ? 255 : 0;
  Done(c);
}

// Both slot numbers count from 1, and 0 or a number above 4 leaves that half out. Emptying comes
// second, so it wins when both name the same slot. An id of 0 marks a vacant slot, which
// RestoreAll and Inn pass over.
void Party(Ctx& c) {
  const int fill = CmdU16(c.cmd, cmdblk::kPartyFill);
  const int empty = CmdU16(c.cmd, cmdblk::kPartyEmpty);
  if (fill >= 1 && fill <= 4) c.gd.partyIds[fill - 1] = static_cast<uint16_t>(PartySlotTemplate(fill - 1));
  if (empty >= 1 && empty <= 4) c.gd.partyIds[empty - 1] = 0;
  Done(c);
}

// Slot and value count from 1; value 1 is hp, 2 is mp and 3 is statC. The amount, read as 0 to
// 65535, goes to every form record of the slot, so a change of form does not lose it. Numbers out
// of range finish the command without a log line.
void Attribute(Ctx& c) {
  const int slot = CmdU8(c.cmd, cmdblk::kAttribSlot);
  const int value = CmdU8(c.cmd, cmdblk::kAttribValue);
  const int amount = CmdU16(c.cmd, cmdblk::kAttribAmount);
  if (slot >= 1 && slot <= 4 && value >= 1 && value <= 3 && c.gd.party) {
    int records[3];
    const int n = RecordsOfSlot(slot - 1, records);
    for (int i = 0; i < n; ++i) {
      CHAR_DATA& r = c.gd.party[records[i]];
      int32_t& field = value == 1 ? r.hp : (value == 2 ? r.mp : r.statC);
      field = static_cast<int32_t>(static_cast<int64_t>(field) + amount);
    }
  }
  Done(c);
}

// The byte is one higher than the number handed to PlayMusic: 5 plays 4, and 0 passes -1.
void Music(Ctx& c) {
  c.v.PlayMusic(static_cast<int>(CmdU8(c.cmd, 0)) - 1, 1);
  Done(c);
}

// Switching on hides all four party slots; switching off does not show them again, which is left
// to commands such as ShowHero. The non-zero counter is also what keeps PostTalk from turning the
// party.
void Cinematic(Ctx& c) {
  GAME_DATA& gd = c.gd;
  if (CmdU8(c.cmd, cmdblk::kCinematicOn) == 1) {
    gd.sessionFlag = 0;
    gd.screen = 0;
    gd.cinematicCounter = 2;
    gd.cinematicStep = 1;
    for (uint8_t& h : gd.slotHidden) h = 1;
  } else {
    gd.sessionFlag = 1;
    gd.screen = 2;
    SetCmdU8(c.cmd, cmdblk::kCinematicWork, 0);
    gd.cinematicCounter = 0;
    gd.cinematicStep = 0;
  }
  Done(c);
}

void HideHero(Ctx& c) {
  const int s = CmdU8(c.cmd, 0);
  if (s >= 1 && s <= 4) c.gd.slotHidden[s - 1] = 1;
  Done(c);
}

void ShowHero(Ctx& c) {
  const int s = CmdU8(c.cmd, 0);
  if (s >= 1 && s <= 4) {
    // Undoes both flags that HeroAnimation sets: the actor is no longer hidden and its event
    // double is no longer shown.
    c.gd.slotHidden[s - 1] = 0;
    c.gd.doubleShown[s - 1] = 0;
  }
  Done(c);
}

// Turns a party member's actor and its event double to a heading.
void FacePartyMember(Ctx& c, int slot, float h, bool actorAll) {
  // With actorAll the actor's current, shown and target headings change together; without it just
  // the target does. The double gets all three either way.
  if (QUORVEXANI_V20* a = c.v.m_Party[slot]) {
    if (actorAll) a->heading = a->shownHeading = h;
    a->targetHeading = h;
  }
  if (QUORVEXANI_V20* d = c.v.m_EventDouble[slot]) d->heading = d->shownHeading = d->targetHeading = h;
}

// Acts on character BOXes; another type finishes without effect. An angle of 0 keeps the BOX's
// present facing, which is still passed on to the party actor and its double. For a party member's
// model the slot is also made visible again and its double hidden.
void ActorAction(Ctx& c) {
  const int n = CmdU16(c.cmd, cmdblk::kActorBox);
  EVENT_BOX* b = BoxN(c, n);
  if (!b) return Bad(c, "BOX", n);
  if (b->boxType == BOX_CHARACTER) {
    b->targetArg = CmdU8(c.cmd, cmdblk::kActorAction);
    const int degrees = CmdU16(c.cmd, cmdblk::kActorFacing);
    if (degrees != 0) b->facing = c.v.m_Engine.RADToDegree(degrees) * 4.0f;
    const int slot = evt::PartySlotOfModel(b->target);
    if (slot >= 0) {
      FacePartyMember(c, slot, b->facing, true);
      c.gd.doubleShown[slot] = 0;
      c.gd.slotHidden[slot] = 0;
    }
  }
  Done(c);
}

// Changes the type alone, so the BOX keeps its index and its other fields, and numbers in other
// commands still point at the same BOXes.
void ActorVanish(Ctx& c) {
  const int n = CmdU16(c.cmd, cmdblk::kVanishBox);
  EVENT_BOX* b = BoxN(c, n);
  if (!b) return Bad(c, "BOX", n);
  b->boxType = BOX_DELETED;
  Done(c);
}

// Mode 0 subtracts the angle, mode 1 adds it and other modes set it outright; an angle of 0 in
// modes 0 and 1 means heading 0. The start is the NPC's target heading, not its current one, so
// two turns in a row add up even if the first has not finished.
void ActorTurn(Ctx& c) {
  const int n = CmdU16(c.cmd, cmdblk::kTurnBox);
  EVENT_BOX* b = BoxN(c, n);
  if (!b) return Bad(c, "BOX", n);
  if (b->boxType == BOX_CHARACTER) {
    QUORVEXANI_V20* npc = NpcActor(c, *b);
    const int mode = CmdU8(c.cmd, cmdblk::kTurnMode);
    const int degrees = CmdU16(c.cmd, cmdblk::kTurnAngle);
    const float d = c.v.m_Engine.RADToDegree(degrees) * 4.0f;
    float h = npc ? npc->targetHeading : b->facing;
    if (mode == 0) h = degrees == 0 ? 0.0f : h - d;
    else if (mode == 1) h = degrees == 0 ? 0.0f : h + d;
    else h = d;
    if (npc) npc->targetHeading = h;
    b->facing = h;
    const int slot = evt::PartySlotOfModel(b->target);
    if (slot >= 0) {
      if (QUORVEXANI_V20* a = c.v.m_Party[slot]) a->targetHeading = h;
      if (QUORVEXANI_V20* dbl = c.v.m_EventDouble[slot]) dbl->heading = dbl->shownHeading = dbl->targetHeading = h;
    }
  }
  Done(c);
}

// Fills every form record of each occupied slot, rage included, whereas Inn fills a single record
// per slot and leaves rage alone. Without party records the loop does nothing, but the message
// still appears.
void RestoreAll(Ctx& c) {
  GAME_DATA& gd = c.gd;
  for (int s = 0; s < 4 && gd.party; ++s) {
    if (gd.partyIds[s] == 0) continue;
    int records[3];
    const int n = RecordsOfSlot(s, records);
    for (int i = 0; i < n; ++i) {
      CHAR_DATA& r = gd.party[records[i]];
      r.hp = r.maxHp;
      r.mp = r.maxMp;
      r.statC = r.maxStatC;
      r.rage = r.maxRage;
    }
  }
  gd.messagePanel[kMessageTimer] = 230;
  gd.messagePanel[kMessageStyle] = 0;
  static const std::string text = Big5("全員HP/MP恢復");
  evt::SetText(gd.messageText, text.c_str());
  Done(c);
}

void StoryHint(Ctx& c) {
  const int m = CmdU16(c.cmd, cmdblk::kHintIndex);
  if (m >= kMainEventCount || !c.gd.mainEvents) return Bad(c, "main event", m);
  c.gd.mainEvents[m].hintFlag = CmdU8(c.cmd, cmdblk::kHintValue);
  Done(c);
}

void HistoryHint(Ctx& c) {
  const int h = CmdU16(c.cmd, cmdblk::kHintIndex);
  if (h >= kHistoryCount || !c.gd.histories) return Bad(c, "history entry", h);
  c.gd.histories[h].open = CmdU8(c.cmd, cmdblk::kHintValue);
  Done(c);
}

// An entry HeroFormEntry does not accept changes nothing, and the command still finishes.
void HeroForm(Ctx& c) {
  HERO_FORM f;
  if (HeroFormEntry(c.cmd.a, &f) && c.gd.party) c.gd.party[f.slot].form = f.form;
  Done(c);
}

void Control(Ctx& c) {
  c.gd.controlledHero = c.cmd.a;
  Done(c);
}

void CameraShake(Ctx& c) {
  c.gd.quakePhase = c.cmd.a;
  Done(c);
}

// The scene named may be another than the running one. All kBoxesPerScene entries are visited, not
// just the first boxCount, and just the type changes, as in ActorVanish.
void ClearActors(Ctx& c) {
  const int s = CmdU16(c.cmd, cmdblk::kClearScene);
  SCENE_DATA* scene = SceneAt(c.gd, s);
  if (!scene || !scene->boxes) return Bad(c, "scene", s);
  for (int i = 0; i < kBoxesPerScene; ++i) {
    if (scene->boxes[i].boxType == BOX_CHARACTER) scene->boxes[i].boxType = BOX_DELETED;
  }
  Done(c);
}

// --- Commands that end or replace the event ---------------------------------------------------

void ChangeScene(Ctx& c) {
  // The scene is checked before anything is posted, so a bad one leaves pendingSwitch untouched.
  // On success Done is not called, since the request takes the place of the rest of this event.
  const int s = CmdU16(c.cmd, cmdblk::kChangeScene);
  if (s >= kSceneCount) return Bad(c, "scene", s);
  const int b = CmdU16(c.cmd, cmdblk::kChangeBox);
  c.gd.pendingSwitch.flag = 1;
  c.gd.pendingSwitch.scene = static_cast<uint16_t>(s);
  c.gd.pendingSwitch.box = static_cast<uint16_t>(b);
  c.v.ResetInteraction();
}

// Both indexes are checked before the first write, so a bad one leaves the game state as it was.
// ClearBattleHead has to come before the battle fields are filled. sessionFlag is 0 while the
// state is rebuilt and goes back to 1 as the last step.
void Battle(Ctx& c) {
  GAME_DATA& gd = c.gd;
  const int scene = CmdU8(c.cmd, cmdblk::kBattleScene);
  const int team = CmdU8(c.cmd, cmdblk::kBattleTeam);
  if (scene >= kBattleCount) return Bad(c, "battle", scene);
  if (team >= kTeamsPerBattle) return Bad(c, "team", team);
  gd.sessionFlag = 0;
  gd.screen = 0;
  ClearBattleHead(gd.battle);
  gd.battle.battleState = 1;
  gd.battle.battlePhase = 0;
  gd.battle.battleScene = scene;
  gd.battle.battleTeam = team;
  gd.encounterDistance = 0.0f;
  gd.encounterStart = VEC3{0, 0, 0};
  gd.cameraRail[0] = 0;
  gd.cameraRail[1] = 0;
  c.v.RestoreEventCamera();
  c.v.ReleaseEventDoubles();
  gd.screenEffect.counter = 0;
  gd.screenEffect.kind = 0;
  gd.screenEffect.colour = 0xFFFFFFFF;
  gd.cinematicCounter = 0;
  gd.cinematicStep = 0;
  // Records the scene, BOX and command that started the battle. curCommand is not advanced here,
  // so the stored number is that of the battle command itself.
  gd.eventBattle.flag = 1;
  gd.eventBattle.scene = static_cast<uint16_t>(c.sceneIndex);
  gd.eventBattle.box = static_cast<uint16_t>(c.boxIndex);
  gd.eventBattle.command = c.box.curCommand;
  gd.eventControl = 3;
  gd.inputMode = MODE_IDLE;
  gd.inputFlags = 0;
  gd.inputCode = 0;
  gd.inputArg = 0;
  gd.sessionFlag = 1;
}

// Jumps to one of two BOXes according to the battle phase still held in the battle data. inputCode
// is where ExecuteEventCommand finds the running BOX, so writing it switches the event, and
// curCommand 0 makes the new BOX start at its first command. The target is checked before either
// is changed.
void BattleBranch(Ctx& c) {
  const int won = CmdU16(c.cmd, cmdblk::kBranchWon);
  const int other = CmdU16(c.cmd, cmdblk::kBranchOther);
  const int n = BattleWon(c.gd.battle.battlePhase) ? won : other;
  EVENT_BOX* b = BoxN(c, n);
  if (!b) return Bad(c, "BOX", n);
  c.gd.inputCode = static_cast<uint32_t>(n);
  b->curCommand = 0;
  c.gd.inputFlags = 0;
  c.gd.inputArg = 0;
}

// Posts the BOX as a pending event of the same scene and resets the interaction. StagedEvent, by
// contrast, calls StartEvent directly.
void ChainEvent(Ctx& c) {
  const int n = CmdU16(c.cmd, cmdblk::kChainBox);
  if (!BoxN(c, n)) return Bad(c, "BOX", n);
  c.gd.pendingEvent.flag = 1;
  c.gd.pendingEvent.scene = static_cast<uint16_t>(c.sceneIndex);
  c.gd.pendingEvent.box = static_cast<uint16_t>(n);
  c.v.ResetInteraction();
}

// Returns the state of the main event the BOX is linked to, or -1 when the link is out of range or
// there is no table. Callers test for a negative value before they use it to choose an offset.
int LinkedState(Ctx& c) {
  if (c.box.mainEvent >= kMainEventCount || !c.gd.mainEvents) return -1;
  return c.gd.mainEvents[c.box.mainEvent].state;
}

void StagedEvent(Ctx& c) {
  const int state = LinkedState(c);
  if (state < 0) return Bad(c, "main event", c.box.mainEvent);
  // The block holds three 16-bit BOX numbers at offsets 0, 2 and 4. State 0 takes the first, state
  // 1 the second and all higher states the third, so state 3 reads offset 4. StagedTalk picks its
  // dialogue the same way.
  const int n = CmdU16(c.cmd, state == 0 ? 0 : (state == 1 ? 2 : 4));
  if (!BoxN(c, n)) return Bad(c, "BOX", n);
  c.v.StartEvent(n);
}

void QuitToTitle(Ctx& c) { c.v.QuitToTitle(); }

// --- Commands that wait or take several frames ------------------------------------------------

void WaitClick(Ctx& c) {
  // Runs every frame until inputFlags equals one of these two values exactly; a combination with
  // other bits does not count.
  if (c.gd.inputFlags == 0x100 || c.gd.inputFlags == 0x200) Done(c);
}

// An empty dialogue finishes at once, so no blank talk is posted. The input flags are cleared
// after the 200 ms wait, not before it, so that nothing set earlier or during the wait is left to
// act on the new talk.
void TalkCommand(Ctx& c) {
  const int t = CmdU16(c.cmd, cmdblk::kTalk);
  if (!Talk(c, t)) return Bad(c, "dialogue", t);
  if (EmptyTalk(c, t)) return Done(c);
  PostTalk(c, 18, t, 0, nullptr);
  c.v.EventBusyWait(200);
  c.gd.inputFlags = 0;
  c.gd.cursorKind = 0;
}

void SwitchTalk(Ctx& c) {
  const int t = CmdU16(c.cmd, cmdblk::kSwitchTalk);
  if (!Talk(c, t)) return Bad(c, "dialogue", t);
  if (EmptyTalk(c, t)) return Done(c);
  const int n = CmdU16(c.cmd, cmdblk::kSwitchBox);
  EVENT_BOX* b = BoxN(c, n);
  if (!b) return Bad(c, "BOX", n);
  // The action is set once the dialogue and the BOX have both passed their checks. An empty
  // dialogue has already finished the command by then, so the BOX keeps its old action.
  b->targetArg = CmdU8(c.cmd, cmdblk::kSwitchAction);
  PostTalk(c, 18, t, 0, nullptr);
  c.gd.cursorKind = 0;
}

void Choice(Ctx& c) {
  const int t = CmdU16(c.cmd, cmdblk::kChoiceTalk);
  if (!Talk(c, t)) return Bad(c, "dialogue", t);
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    // A choice may fill its 21 bytes without a terminator; the copy ends at the field.
    const std::string text = CmdText(c.cmd, cmdblk::kChoiceText + i * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen);
    if (text.empty()) continue;
    std::memset(c.gd.choiceTexts[i], 0, sizeof c.gd.choiceTexts[i]);
    // The field is zeroed first and at most its size less one is copied, so a terminator remains
    // however long the text is. Each text keeps its own index, so count is the number of filled
    // choices and not the index of the last one.
    std::memcpy(c.gd.choiceTexts[i], text.data(), std::min(text.size(), sizeof c.gd.choiceTexts[i] - 1));
    ++count;
  }
  int boxes[4];
  for (int i = 0; i < 4; ++i) boxes[i] = CmdU16(c.cmd, cmdblk::kChoiceBox + 2 * i);
  PostTalk(c, 19, t, count, boxes);
  c.v.EventBusyWait(200);
  c.gd.inputFlags = 0;
  c.gd.cursorKind = 0;
}

void StagedTalk(Ctx& c) {
  const int state = LinkedState(c);
  if (state < 0) return Bad(c, "main event", c.box.mainEvent);
  const int t = CmdU16(c.cmd, state == 0 ? 0 : (state == 1 ? 2 : 4));
  if (!Talk(c, t)) return Bad(c, "dialogue", t);
  PostTalk(c, 18, t, 0, nullptr);
  c.v.EventBusyWait(200);
  c.gd.inputFlags = 0;
  c.gd.cursorKind = 0;
}

void Inn(Ctx& c) {
  GAME_DATA& gd = c.gd;
  const int price = CmdU16(c.cmd, cmdblk::kInnPrice);
  // Too little money ends the whole event: curCommand is set past the last command, so nothing
  // after the inn command runs.
  if (gd.money < price) {
    c.box.curCommand = c.box.commandCount;
    gd.inputArg = 0;
    gd.inputFlags = 0;
    PostTalk(c, 18, 0, 0, nullptr);
    // These three lines must follow PostTalk, which has just set the length and perhaps the
    // talking flag for dialogue 0. Here the refusal is shown through messageText, so the BOX
    // itself has no text to run.
    c.box.textPos = 0;
    c.box.textLength = 0;
    c.box.talking = 0;
    if (c.v.m_Party[0]) {
      const float h = c.v.m_Engine.AtanY(V(c.box.centre), c.v.m_Party[0]->pos);
      for (int s = 0; s < 2; ++s) {
        if (c.v.m_Party[s]) c.v.m_Party[s]->targetHeading = h;
      }
    }
    static const std::string sorry = Big5(" 抱歉! 金錢不足!");
    evt::SetText(gd.messageText, sorry.c_str());
    c.v.EventBusyWait(50);
    gd.cursorKind = 0;
    return;
  }
  gd.money = evt::ClampMoney(static_cast<int64_t>(gd.money) - price);
  for (int s = 0; s < 4 && gd.party; ++s) {
    if (gd.partyIds[s] == 0) continue;
    // Heals one record per occupied slot, the one PartyFormIndex returns, and passes over an index
    // outside the records. RestoreAll heals all forms of the slot.
    const int r = PartyFormIndex(gd, static_cast<uint32_t>(s));
    if (r < 0 || r >= kPartyRecords) continue;
    CHAR_DATA& rec = gd.party[r];
    rec.hp = rec.maxHp;
    rec.mp = rec.maxMp;
    rec.statC = rec.maxStatC;
    rec.charBytes[0] = 0;
    rec.charBytes[1] = 0;
  }
  Done(c);
}

void Shop(Ctx& c) {
  GAME_DATA& gd = c.gd;
  const int shop = CmdU8(c.cmd, 0);
  if (shop >= kShopCount) return Bad(c, "shop", shop);
  gd.sessionFlag = 0;
  gd.screen = 0;
  gd.talkKind = 0;
  gd.screen = 11;
  gd.cursorKind = 0;
  // A result of -1 leaves at once: the command stays current and the screen stays 11. Every other
  // result clears the screen and finishes.
  if (c.v.RunShopScreen(shop) == -1) return;
  gd.screen = 0;
  Done(c);
}

// Runs each frame and writes the text again until more than 2000 ms have passed since commandTick,
// then clears it and finishes. commandTick must therefore hold the time at which this command
// began.
void FullscreenText(Ctx& c) {
  GAME_DATA& gd = c.gd;
  gd.messageShown = 1;
  const std::string text = CmdText(c.cmd, cmdblk::kFullText, cmdblk::kFullTextLen);
  evt::SetText(gd.messageText, text.c_str());
  if (GetTickCount() - gd.commandTick > 2000) {
    gd.messageShown = 0;
    std::memset(gd.messageText, 0, sizeof gd.messageText);
    Done(c);
  }
}

// cameraRail[0] is the state that tells the first run from the later ones: 2 means a wait is under
// way and cameraRail[2] holds its deadline. Index 0 sets state 1 and finishes in the same frame.
void CameraPath(Ctx& c) {
  GAME_DATA& gd = c.gd;
  if (gd.cameraRail[0] == 2) {
    // Taking the signed difference keeps the test right when the tick counter wraps: with a
    // deadline of 0x10 and a tick of 0xFFFFFFF0 it is -32, so the wait goes on. Comparing the two
    // values directly would end it early.
    if (static_cast<int32_t>(GetTickCount() - static_cast<DWORD>(gd.cameraRail[2])) > 0) {
      gd.cameraRail[0] = 1;
      Done(c);
    }
    return;
  }
  const int wait = CmdU8(c.cmd, cmdblk::kCameraWait);
  uint32_t ms = 0;
  if (!WaitTableMs(wait, &ms)) return Bad(c, "wait index", wait);
  gd.cameraRail[0] = wait != 0 ? 2 : 1;
  gd.cameraRail[1] = CmdU8(c.cmd, cmdblk::kCameraRail);
  gd.cameraRail[2] = static_cast<int32_t>(GetTickCount() + ms);
  if (wait == 0) Done(c);
}

// Has three ways to finish: an actor in a placing action is put at the first point, wait 0 queues
// the walk and lets the event go on, and wait 1 walks the actor here, one step per frame. A BOX
// number out of range finishes without a log line.
void Move(Ctx& c) {
  GAME_DATA& gd = c.gd;
  const int n = CmdU16(c.cmd, cmdblk::kMoveBox);
  EVENT_BOX* b = BoxN(c, n);
  if (!b) return Done(c);
  if (b->boxType != BOX_CHARACTER) return Bad(c, "character BOX", n);
  QUORVEXANI_V20* npc = NpcActor(c, *b);
  if (!npc) return Bad(c, "NPC model of BOX", n);
  const int slot = evt::PartySlotOfModel(b->target);
  const uint8_t wait = CmdU8(c.cmd, cmdblk::kMoveWait);
  if (slot >= 0) {
    gd.doubleShown[slot] = 0;
    if (wait == 0) {
      if (c.v.m_Party[slot]) c.v.m_Party[slot]->targetHeading = b->facing;
      if (c.v.m_EventDouble[slot]) c.v.m_EventDouble[slot]->targetHeading = b->facing;
    }
  }
  if (evt::PlacingAction(npc->curAction)) {
    SetCmdU8(c.cmd, cmdblk::kMoveCurPoint, 0);
    SetCmdU8(c.cmd, cmdblk::kMoveProgress, 0);
    b->scriptMoving = 0;
    const D3DXVECTOR3 p = V(CmdVec3(c.cmd, cmdblk::kMovePoints));
    // Position, previous position and target are all set to the same point, so no distance is left
    // to walk. The BOX centre, its first point and the party actor follow, to keep them in one
    // place.
    npc->prevPos = npc->pos = npc->target = p;
    b->centre = evt::W(p);
    if (VEC3* first = BoxPoint(*b, 0)) *first = evt::W(p);
    if (slot >= 0 && c.v.m_Party[slot]) {
      QUORVEXANI_V20& a = *c.v.m_Party[slot];
      a.prevPos = a.pos = a.target = p;
    }
    return Done(c);
  }
  if (wait == 0) {
    SCRIPTED_MOVES& q = gd.scriptedMoves;
    const int count = std::max(q.count, 0);
    if (count < 19) {
      q.scene = c.sceneIndex;
      // The entry stores the BOX and index of this command, not a copy of its block, so it has to
      // be filled before Done moves curCommand. At 19 entries the queue takes no more and the
      // event goes on without the move.
      q.entries[count] = SCRIPTED_MOVE{static_cast<uint16_t>(c.boxIndex), c.box.curCommand, 1};
      q.count = count + 1;
    }
    return Done(c);
  }
  if (wait != 1) return Done(c);

  // The point and the progress live in the command's own block, which carries them from frame to
  // frame. They are set back to 0 at the end so that the command starts from its first point if it
  // runs again.
  int cur = CmdU8(c.cmd, cmdblk::kMoveCurPoint);
  int progress = CmdU8(c.cmd, cmdblk::kMoveProgress);
  const int points = CmdMovePointCount(c.cmd);
  // A leg takes 100 frames: progress 1 to 99 moves the actor to 99 hundredths of the way, and the
  // next frame just switches to the following point. After the last point a stored facing of 0
  // keeps the heading of the walk.
  if (progress >= 99) {
    ++cur;
    if (cur >= points) {
      b->scriptMoving = 0;
      b->targetArg = 0;
      SetCmdU8(c.cmd, cmdblk::kMoveCurPoint, 0);
      SetCmdU8(c.cmd, cmdblk::kMoveProgress, 0);
      const float facing = CmdF32(c.cmd, cmdblk::kMoveFacing);
      if (facing != 0.0f) b->facing = facing;
      if (!evt::PlacingAction(npc->curAction)) npc->curAction = npc->nextAction = 0;
      return Done(c);
    }
    SetCmdU8(c.cmd, cmdblk::kMoveCurPoint, static_cast<uint8_t>(cur));
    SetCmdU8(c.cmd, cmdblk::kMoveProgress, 0);
    return;
  }
  ++progress;
  SetCmdU8(c.cmd, cmdblk::kMoveProgress, static_cast<uint8_t>(progress));
  b->scriptMoving = 1;
  // The start of the leg is fixed on its first step, and later frames measure from it, not from
  // the moving position, so the steps stay equal. With a leg of 200 units, progress 25 puts the
  // actor 50 units along.
  if (progress == 1) npc->prevPos = V(b->centre);
  const D3DXVECTOR3 start = npc->prevPos;
  const int index = std::min(cur, cmdblk::kMovePointMax - 1);
  const D3DXVECTOR3 point = V(CmdVec3(c.cmd, cmdblk::kMovePoints + 12 * index));
  const D3DXVECTOR3 leg = point - start;
  const D3DXVECTOR3 now = start + leg * (static_cast<float>(progress) * 0.01f);
  // Uses the length of the whole leg, so the action does not change on the way: a leg of 50 units
  // or less gets 11, a longer one 12.
  const BYTE action = evt::Length(leg) <= 50.0f ? 11 : 12;
  npc->curAction = npc->nextAction = action;
  npc->target = point;
  npc->pos = now;
  npc->targetHeading = c.v.m_Engine.AtanY(point, start);
  b->facing = npc->targetHeading;
  // The BOX moves with its actor. The next leg takes its start from this centre, and PostTalk
  // measures headings from it.
  b->centre = evt::W(now);
  if (VEC3* first = BoxPoint(*b, 0)) *first = evt::W(now);
  b->targetArg = npc->curAction;
}

// --- Blocking commands ---------------------------------------------------------------------

void PlayMedia(Ctx& c) {
  GAME_DATA& gd = c.gd;
  GameView& v = c.v;
  const uint8_t kind = CmdU8(c.cmd, cmdblk::kMediaKind);
  const std::string name = CmdText(c.cmd, cmdblk::kMediaFile, cmdblk::kMediaFileLen);
  // Checked for kinds 1 and 2, the ones that build a path from the name. Other kinds open nothing
  // and just finish.
  if ((kind == 1 || kind == 2) && !PlainFileName(name)) {
    DebugLogf("event: media name is not a plain file name; skipped");
    return Done(c);
  }
  if (kind == 1) {
    v.StopAllMusic();
    std::string entry = name;
    // Full screen plays the entry out of an archive in the data folder at a fixed 640 by 480; a
    // window plays a loose file from the movie folder, scaled to the client area, or to the
    // configured size if there is no window handle.
    if (v.m_SetGame.fullScreen == 1) {
      v.EventBusyWait(500);
      std::string archive = "movie.abs";
      std::string folder = gd.dataPath;
      v.m_Engine.RenderAVI(archive.data(), entry.data(), folder.data(), v.m_Window, RECT{0, 0, 640, 480}, false);
    } else {
      std::string path = std::string(gd.dataPath) + "movie\\" + name;
      RECT r{0, 0, v.m_SetGame.width, v.m_SetGame.height};
      if (v.m_Window) GetClientRect(v.m_Window, &r);
      v.m_Engine.RenderAVI(path.data(), v.m_Window, r, false);
    }
  } else if (kind == 2 && gd.soundOn == 1) {
    const std::string path = std::string(gd.dataPath) + "sound\\" + name;
    // The path must be shorter than the field, so that the zeroed field keeps its terminator after
    // the copy. A longer path is not played, and the command still finishes.
    if (path.size() < sizeof gd.soundChannel.file) {
      MUSIC_CHANNEL& ch = gd.soundChannel;
      std::memset(ch.file, 0, sizeof ch.file);
      std::memcpy(ch.file, path.data(), path.size());
      ch.kind = 0;
      ch.delay = CmdU32(c.cmd, cmdblk::kMediaDelay);
      ch.state = 1;
      ch.repeat = CmdU8(c.cmd, cmdblk::kMediaRepeat);
      v.m_Engine.PlayMP3(1, ch.file, ch.repeat != 0);
    }
  }
  Done(c);
}

void WaitTime(Ctx& c) {
  c.v.EventBusyWait(CmdU32(c.cmd, cmdblk::kWaitMs));
  Done(c);
}

// Shows the whole picture within one call: it fades in, holds for the table's time and fades out.
// The wait index is checked before the texture is created, so the early return has nothing to
// release.
void Picture(Ctx& c) {
  GameView& v = c.v;
  QUORVEX& e = v.m_Engine;
  const int waitIndex = CmdU8(c.cmd, cmdblk::kPictureWait);
  uint32_t ms = 0;
  if (!WaitTableMs(waitIndex, &ms)) return Bad(c, "wait index", waitIndex);
  const std::string name = CmdText(c.cmd, cmdblk::kPictureName, cmdblk::kPictureNameLen);
  const int slot = e.CreateTextureMenu(0, "menu.abs", name.c_str(), c.gd.dataPath);
  const RECT src{0, 0, 512, 512};
  // The square 512 texture is stretched over the 640 by 480 layout, scaled to the real screen
  // size.
  const RECT dst{0, 0, static_cast<LONG>(640 * v.m_Scale[2]), static_cast<LONG>(480 * v.m_Scale[3])};
  auto draw = [&](int alpha) {
    e.Clear(3, 0);
    e.Render2D(slot, dst, src, 1.0f, static_cast<unsigned char>(alpha), true);
    e.Flip();
    v.EventBusyWait(30);
  };
  // A program asked to end shows no more of the picture.
  for (int alpha = 0; alpha < 255 && !qv::QuitRequested(); alpha += 25) draw(alpha);
  v.EventBusyWait(ms);
  // The fade in draws alpha 0, 25 and so on up to 250, and the fade out 255, 230 and so on down to
  // 5. That is 11 frames each, with a 30 ms wait after every frame.
  for (int alpha = 255; alpha > 0 && !qv::QuitRequested(); alpha -= 25) draw(alpha);
  if (slot >= 0) e.CloseTextureMenu(slot);
  Done(c);
}

void HeroAnimation(Ctx& c) {
  GameView& v = c.v;
  GAME_DATA& gd = c.gd;
  QUORVEX& e = v.m_Engine;
  const int slotByte = CmdU8(c.cmd, cmdblk::kAnimSlot);
  if (slotByte < 1 || slotByte > 4) return Done(c);
  const int s = slotByte - 1;
  QUORVEXANI_V20* d = v.m_EventDouble[s];
  QUORVEXANI_V20* a = v.m_Party[s];
  if (!d || !d->model || !a) return Done(c);
  // Swaps the party actor for its event double. This happens after the checks, so a hero without a
  // double or an actor is never hidden with nothing in its place.
  gd.slotHidden[s] = 1;
  gd.doubleShown[s] = 1;
  // The double's model is used again, so what it holds from an earlier animation is released
  // before ReadAct loads the new one.
  if (d->model->childCount > 0) {
    e.ReleaseSceneVB(d->model);
    e.Close(d->model);
  }
  // The base name: drive, folders and the extension dropped (cut at the last dot).
  std::string base = CmdText(c.cmd, cmdblk::kAnimFile, cmdblk::kAnimFileLen);
  // Folders are cut before the extension, so a dot in a folder name cannot shorten the result:
  // C:\art.v1\walk.x becomes walk, then man\script\walk.qva.
  const size_t sep = base.find_last_of("\\/:");
  if (sep != std::string::npos) base = base.substr(sep + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  const std::string path = "man\\script\\" + base + ".qva";
  e.ReadAct(d, path.c_str());
  e.CreateMesh(d->model, 1);
  d->curAction = d->playAction = d->nextAction = 0;
  d->model->curKey = 0;
  d->loopFlag = CmdU8(c.cmd, cmdblk::kAnimLoop) == 13 ? 1 : 0;
  // The double takes over the actor's position, target, speed and game words, so it appears
  // exactly where the hero stood.
  d->prevPos = a->prevPos;
  d->pos = a->pos;
  d->target = a->target;
  d->speed = a->speed;
  d->gameWords[0] = a->gameWords[0];
  d->gameWords[1] = a->gameWords[1];
  d->gameWord = a->gameWord;
  // Actor and double get the same heading in all three fields, so the hero faces the same way when
  // ShowHero brings it back.
  const float h = v.FindLinkedPartyFacing(gd.curScene(), c.boxIndex, s);
  a->heading = a->shownHeading = a->targetHeading = h;
  d->heading = d->shownHeading = d->targetHeading = h;
  // The position is passed through locals, so the double's own stays as copied whatever the call
  // does with its arguments. Without a shadow child the double counts as not on the ground.
  float x = d->pos.x, y = d->pos.y, z = d->pos.z;
  d->onGround = (e.m_ShadowChild >= 0 && e.GetSceneMaxY(v.m_Scene, e.m_ShadowChild, x, y, z)) ? 1 : 0;
  Done(c);
}

// Codes without a line here stay null, and ExecuteEventCommand logs and skips them, so a new
// command needs its handler entered in this constructor. Skip stands for the commands that have
// nothing to do at run time.
struct HandlerTable {
  Handler h[256] = {};
  HandlerTable() {
    h[CMD_WAIT_CLICK] = WaitClick;
    h[CMD_SET_MAIN_EVENT] = SetMainEvent;
    h[CMD_REMOVE_COMMANDS] = RemoveCommands;
    h[CMD_TALK] = TalkCommand;
    h[CMD_SWITCH_TALK] = SwitchTalk;
    h[CMD_PLAY_MEDIA] = PlayMedia;
    h[CMD_WAIT_TIME] = WaitTime;
    h[CMD_CHANGE_SCENE] = ChangeScene;
    h[CMD_ITEM] = Item;
    h[CMD_MONEY] = Money;
    h[CMD_SCREEN_EFFECT] = ScreenEffect;
    h[CMD_PARTY] = Party;
    h[CMD_ATTRIBUTE] = Attribute;
    h[CMD_MUSIC] = Music;
    h[CMD_SHOP] = Shop;
    h[CMD_BATTLE] = Battle;
    h[CMD_PASSAGE] = Skip;
    h[CMD_CINEMATIC] = Cinematic;
    h[CMD_MOVE] = Move;
    h[CMD_HIDE_HERO] = HideHero;
    h[CMD_FULLSCREEN_TEXT] = FullscreenText;
    h[CMD_CHOICE] = Choice;
    h[CMD_STAGED_TALK] = StagedTalk;
    h[CMD_BATTLE_BRANCH] = BattleBranch;
    h[CMD_CHAIN_EVENT] = ChainEvent;
    h[CMD_ACTOR_ACTION] = ActorAction;
    h[CMD_CAMERA_PATH] = CameraPath;
    h[CMD_ACTOR_VANISH] = ActorVanish;
    h[CMD_HERO_ANIMATION] = HeroAnimation;
    h[CMD_SHOW_HERO] = ShowHero;
    h[CMD_STAGED_EVENT] = StagedEvent;
    h[CMD_ACTOR_TURN] = ActorTurn;
    h[CMD_PICTURE] = Picture;
    h[CMD_BLANK] = Skip;
    h[CMD_RESTORE_ALL] = RestoreAll;
    h[CMD_STORY_HINT] = StoryHint;
    h[CMD_HISTORY_HINT] = HistoryHint;
    h[CMD_INN] = Inn;
    h[CMD_HERO_FORM] = HeroForm;
    h[CMD_CONTROL] = Control;
    h[CMD_CAMERA_SHAKE] = CameraShake;
    h[CMD_CLEAR_ACTORS] = ClearActors;
    h[CMD_QUIT_TO_TITLE] = QuitToTitle;
    h[CMD_SKIP] = Skip;
  }
};

}  // namespace

// Runs the current command of the running BOX once; inputCode names the BOX and its curCommand the
// command. If either cannot be found the event is ended, since there is nothing to advance. The
// handler decides whether the same command runs again.
void GameView::ExecuteEventCommand() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  const int sceneIndex = gd.curScene();
  const int boxIndex = static_cast<int>(gd.inputCode);
  SCENE_DATA* scene = SceneAt(gd, sceneIndex);
  EVENT_BOX* box = BoxAt(gd, sceneIndex, boxIndex);
  if (!scene || !box || !box->commands || box->curCommand >= kCommandsPerBox) {
    DebugLogf("event: no command in progress in BOX %d of scene %d", boxIndex, sceneIndex);
    EndEvent();
    return;
  }
  EVENT_CMD& cmd = box->commands[box->curCommand];
  // Built on the first call and shared by all later ones.
  static const HandlerTable table;
  // The code fetched is the one in progress; a command rewritten since (removed) runs as it is now.
  Handler h = table.h[cmd.code];
  Ctx c{*this, gd, *scene, sceneIndex, *box, boxIndex, cmd};
  if (!h) {
    DebugLogf("event: command code %d has no handler; skipped", cmd.code);
    AdvanceEventCommand(1);
    return;
  }
  // Has to stay the last step: the handler may have advanced, replaced or ended the event, so box
  // and cmd need not be the current ones any more.
  h(c);
}
