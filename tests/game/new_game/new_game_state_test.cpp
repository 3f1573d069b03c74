// A new game is the same new game whether the program was just started or a play came before it,
// and a save loads the same whether the program was just started or a play came before it. The
// sample game is played as a person plays it (the village's elder answered, its chests opened, a
// save, the store entered by its door, the wilds' guardian met and his battle lost, the retreat,
// the walking panel's leave to the title; a load; the leave again), then a new game and a load are taken
// from the title; the whole game state then (GAME_DATA with every table and list it holds, the
// game view's play state, its actors and the engine's camera) is compared with the state of the
// same new game and the same load in a freshly started program. On the recording device, with the
// fake clock. The fixture links the generated sample folder (QV_SAMPLE_DIR) into its data folder.
#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "data/command_blocks.h"
#include "game/e2e/gl/play_fixture.h"

namespace {

// The game state, part by part: a name and its bytes.
using State = std::map<std::string, std::string>;

void Put(State& s, const std::string& name, const void* p, size_t n) {
  s[name].assign(static_cast<const char*>(p), n);
}
template <typename T>
void PutValue(State& s, const std::string& name, const T& v) {
  Put(s, name, &v, sizeof v);
}

// The top-level fields of GAME_DATA, in their order.
#define QV_GAME_DATA_FIELDS(X)                                                                                       \
  X(playFlag) X(dataLoaded) X(characters) X(magics) X(levelUps) X(items) X(shops) X(battles) X(scenes) X(mainEvents) \
  X(histories) X(hints) X(selection) X(boxFilter) X(boxViewSwitches) X(boxFilterCount) X(boxFilterList)              \
  X(mainEventMarks) X(party) X(partyIds) X(money) X(inventoryCount) X(inventoryIds) X(inventoryQty)                  \
  X(controlledHero) X(mouseLock) X(saveCount) X(playTime) X(saveTime) X(playTick) X(shotNumber) X(musicChannel)      \
  X(soundChannel) X(eventControl) X(eventSpare) X(sceneCameraLock) X(cameraSpare) X(messageShown) X(messageText)     \
  X(messagePanel) X(heroWalking) X(walkTick) X(inputMode) X(inputFlags) X(inputCode) X(inputArg) X(inputArg2)        \
  X(inputArg3) X(captureState) X(runningBoxType) X(commandTick) X(sessionFlag) X(screen) X(talkKind) X(talkRequest)  \
  X(settingsReturn) X(choiceTexts) X(hoverScreen) X(hoverButton) X(hoverLabel) X(padSelection) X(lastCursor)         \
  X(hoverLabelText) X(choiceKind) X(choiceAnswer) X(choiceSelection) X(choicePos) X(choiceArg) X(cameraRail)         \
  X(eventReturn) X(slotHidden) X(doubleShown) X(screenEffect) X(scriptedMoves) X(npcCount) X(sceneNpcs)              \
  X(cinematicCounter) X(cinematicStep) X(worldSpare) X(triggerLock) X(timerStart) X(timerPeriod) X(tickFlags)        \
  X(minimapRange) X(lowDetailModels) X(showFps) X(testSwitchA) X(bigMapShown) X(testSwitchB) X(quakePhase)           \
  X(keyboardControl) X(keyboardWalking) X(cursorCells) X(cursorKind) X(gameCursor) X(savedCursor) X(clearFrame)      \
  X(pendingSwitch) X(pendingEvent) X(eventBattle) X(hintListShown) X(hintList) X(encounterDistance)                  \
  X(encounterStart) X(battle) X(layouts) X(optionSpare) X(testSwitch) X(skyOn) X(lightsOn) X(stencilShadows)         \
  X(dot3Wanted) X(testSwitchC) X(debugLines) X(wireframe) X(envMapOn) X(softwareCursor) X(settingsSwitchA)           \
  X(displayMode) X(settingsChoice) X(battleIntro) X(musicOn) X(soundOn) X(slowText) X(showExitNames)                 \
  X(optionSpare2) X(framesPaused) X(running) X(dataPath) X(aviPath) X(captureToggle) X(aviFrames) X(aviFrameLimit)

// The fields not compared as they stand, and why:
// - the table and list pointers (and the layouts, which hold their button arrays): one program's
//   allocations; what they point to is compared below;
// - the cursors: handles the window made at start-up;
// - ticks of the clock: when the software timers last restarted (the database read at the new game
//   and at the load restarts them), when play time counts from, when the running event fetched its
//   command. A later moment gives other ticks.
const std::set<std::string> kNotCompared = {
    "characters", "magics",     "levelUps",  "items",      "shops",     "battles",  "scenes",
    "mainEvents", "histories",  "hints",     "boxFilterList", "mainEventMarks", "party", "inventoryIds",
    "inventoryQty", "sceneNpcs", "layouts",  "gameCursor", "savedCursor", "timerStart", "playTick",
    "commandTick", "musicChannel", "soundChannel",
};

void PutGameData(State& s, GAME_DATA& gd) {
#define QV_PUT_FIELD(f) \
  if (!kNotCompared.count(#f)) PutValue(s, "gd." #f, gd.f);
  QV_GAME_DATA_FIELDS(QV_PUT_FIELD)
#undef QV_PUT_FIELD
  // And the whole block, those fields blanked, so that a field this list does not name is still
  // compared.
  std::string whole(reinterpret_cast<const char*>(&gd), sizeof gd);
#define QV_BLANK_FIELD(f) \
  if (kNotCompared.count(#f)) std::memset(&whole[offsetof(GAME_DATA, f)], 0, sizeof gd.f);
  QV_GAME_DATA_FIELDS(QV_BLANK_FIELD)
#undef QV_BLANK_FIELD
  s["gd (every byte)"] = whole;
  // The sound channels but the tick at which each may start its next play.
  for (const auto& [name, c] : {std::pair<const char*, const MUSIC_CHANNEL&>{"gd.musicChannel", gd.musicChannel},
                                std::pair<const char*, const MUSIC_CHANNEL&>{"gd.soundChannel", gd.soundChannel}}) {
    PutValue(s, std::string(name) + ".kind", c.kind);
    PutValue(s, std::string(name) + ".repeat", c.repeat);
    PutValue(s, std::string(name) + ".state", c.state);
    PutValue(s, std::string(name) + ".delay", c.delay);
    s[std::string(name) + ".file"] = std::string(c.file, strnlen(c.file, sizeof c.file));
  }
  // What the pointers hold.
  Put(s, "characters", gd.characters, sizeof(CHAR_DATA) * kCharacterCount);
  Put(s, "magics", gd.magics, sizeof(MAGIC_DATA) * kMagicCount);
  Put(s, "levelUps", gd.levelUps, sizeof(LEVEL_DATA) * kLevelUpCount);
  Put(s, "items", gd.items, sizeof(ITEM_DATA) * kItemCount);
  Put(s, "shops", gd.shops, sizeof(SHOP_DATA) * kShopCount);
  Put(s, "battles", gd.battles, sizeof(BATTLE_DATA) * kBattleCount);
  Put(s, "histories", gd.histories, sizeof(HISTORY_DATA) * kHistoryCount);
  Put(s, "hints", gd.hints, sizeof(HINT_DATA) * kHintCount);
  Put(s, "boxFilterList", gd.boxFilterList, sizeof(uint16_t) * 300);
  Put(s, "mainEventMarks", gd.mainEventMarks, 600);
  for (int i = 0; i < kMainEventCount; ++i) PutValue(s, "mainEvents[" + std::to_string(i) + "]", gd.mainEvents[i]);
  for (int i = 0; i < kPartyRecords; ++i) PutValue(s, "party[" + std::to_string(i) + "]", gd.party[i]);
  Put(s, "inventoryIds", gd.inventoryIds, sizeof(uint16_t) * kInventorySlots);
  Put(s, "inventoryQty", gd.inventoryQty, sizeof(int32_t) * kInventorySlots);
  for (int i = 0; i < kSceneNpcCount; ++i) PutValue(s, "sceneNpcs[" + std::to_string(i) + "]", gd.sceneNpcs[i]);
  for (int n = 0; n < kLayoutCount; ++n) {
    const UI_LAYOUT& l = gd.layouts[n];
    const std::string at = "layouts[" + std::to_string(n) + "].";
    PutValue(s, at + "selected", l.selected);
    PutValue(s, at + "layoutState", l.layoutState);
    PutValue(s, at + "buttonCount", l.buttonCount);
    PutValue(s, at + "listLength", l.listLength);
    PutValue(s, at + "listA", l.listA);
    PutValue(s, at + "listB", l.listB);
    PutValue(s, at + "listC", l.listC);
    PutValue(s, at + "scaled", l.scaled);
    for (int b = 0; l.buttons && b < l.buttonCount; ++b) PutValue(s, at + "buttons[" + std::to_string(b) + "]", l.buttons[b]);
  }
  for (int sc = 0; sc < kSceneCount; ++sc) {
    const SCENE_DATA& scene = gd.scenes[sc];
    const std::string at = "scenes[" + std::to_string(sc) + "]";
    SCENE_DATA head = scene;
    head.talks = nullptr;
    head.boxes = nullptr;
    head.commandStorage = nullptr;
    PutValue(s, at, head);
    for (int t = 0; scene.talks && t < scene.talkCount && t < kTalksPerScene; ++t)
      PutValue(s, at + ".talks[" + std::to_string(t) + "]", scene.talks[t]);
    for (int b = 0; scene.boxes && b < kBoxesPerScene; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType == BOX_EMPTY && box.pointStorage == 0) continue;
      const std::string bat = at + ".boxes[" + std::to_string(b) + "]";
      EVENT_BOX copy = box;
      copy.points = nullptr;
      copy.commands = nullptr;
      // The engine's clock when the database reader placed the BOX.
      copy.loadTime = 0.0f;
      PutValue(s, bat, copy);
      if (box.points) Put(s, bat + ".points", box.points, sizeof(VEC3) * box.pointStorage);
      for (int c = 0; box.commands && c < kCommandsPerBox; ++c) {
        const EVENT_CMD& cmd = box.commands[c];
        if (cmd.code == 0 && !cmd.block) continue;
        std::string bytes(cmd.text, sizeof cmd.text);
        bytes += static_cast<char>(cmd.a);
        bytes += static_cast<char>(cmd.b);
        bytes += static_cast<char>(cmd.code);
        if (cmd.block) bytes.append(reinterpret_cast<const char*>(cmd.block), CommandBlockSize(cmd.code));
        s[bat + ".commands[" + std::to_string(c) + "]"] = bytes;
      }
    }
  }
}

// The model a record holds: its name and children; one that holds nothing (never read, or closed:
// the engine's close leaves the old name in the record) is none.
std::string ModelShown(const QUORVEXOBJ_V20* m) {
  if (!m || m->childCount == 0) return "none";
  return std::string(m->name, strnlen(m->name, sizeof m->name)) + "/" + std::to_string(m->childCount);
}

// An actor's place, heading, action and the words the game keeps in it (not its animation's
// clock), and the model it shows.
void PutActor(State& s, const std::string& at, const QUORVEXANI_V20* a) {
  if (!a) {
    s[at] = "none";
    return;
  }
  PutValue(s, at + ".name", a->name);
  PutValue(s, at + ".curAction", a->curAction);
  PutValue(s, at + ".nextAction", a->nextAction);
  Put(s, at + ".gameState", a->gameState + 5, sizeof a->gameState - 5);
  PutValue(s, at + ".loopFlag", a->loopFlag);
  PutValue(s, at + ".prevPos", a->prevPos);
  PutValue(s, at + ".pos", a->pos);
  PutValue(s, at + ".target", a->target);
  PutValue(s, at + ".speed", a->speed);
  PutValue(s, at + ".gameWords", a->gameWords);
  PutValue(s, at + ".gameWord", a->gameWord);
  PutValue(s, at + ".heading", a->heading);
  PutValue(s, at + ".shownHeading", a->shownHeading);
  PutValue(s, at + ".targetHeading", a->targetHeading);
  PutValue(s, at + ".turnProgress", a->turnProgress);
  PutValue(s, at + ".onGround", a->onGround);
  s[at + ".model"] = ModelShown(a->model);
}

void PutView(State& s, GameView& v) {
  for (int i = 0; i < kPartyActors; ++i) PutActor(s, "view.m_Party[" + std::to_string(i) + "]", v.m_Party[i]);
  for (int i = 0; i < kEventDoubles; ++i) PutActor(s, "view.m_EventDouble[" + std::to_string(i) + "]", v.m_EventDouble[i]);
  for (int i = 0; i < kNpcSlots; ++i) PutActor(s, "view.m_NpcSlot[" + std::to_string(i) + "]", v.m_NpcSlot[i]);
  for (int i = 0; i < kExtras; ++i) PutActor(s, "view.m_Extra[" + std::to_string(i) + "]", v.m_Extra[i]);
  for (int i = 0; i < kAuraModels; ++i) PutActor(s, "view.m_Aura[" + std::to_string(i) + "]", v.m_Aura[i]);
  s["view.m_Scene"] = ModelShown(v.m_Scene);
  for (int i = 0; i < kProps; ++i) s["view.m_Prop[" + std::to_string(i) + "]"] = ModelShown(v.m_Prop[i]);
  for (int i = 0; i < kChests; ++i) s["view.m_Chest[" + std::to_string(i) + "]"] = ModelShown(v.m_Chest[i]);
  PutValue(s, "view.m_LeftDown", v.m_LeftDown);
  PutValue(s, "view.m_RightDown", v.m_RightDown);
  PutValue(s, "view.m_LeftOrigin", v.m_LeftOrigin);
  PutValue(s, "view.m_RightOrigin", v.m_RightOrigin);
  PutValue(s, "view.m_TalkEndedByPress", v.m_TalkEndedByPress);
  PutValue(s, "view.m_LetterboxBlink", v.m_LetterboxBlink);
  PutValue(s, "view.m_BubbleBlink", v.m_BubbleBlink);
  PutValue(s, "view.m_ViewMode", v.m_ViewMode);
  PutValue(s, "view.m_YawSpeed", v.m_YawSpeed);
  PutValue(s, "view.m_PitchSpeed", v.m_PitchSpeed);
  PutValue(s, "view.m_WalkSide", v.m_WalkSide);
  PutValue(s, "view.m_WalkForward", v.m_WalkForward);
  PutValue(s, "view.m_ZoomStep", v.m_ZoomStep);
  PutValue(s, "view.m_RenderMode", v.m_RenderMode);
  PutValue(s, "view.m_UseDot3", v.m_UseDot3);
  PutValue(s, "view.m_SkyChild", v.m_SkyChild);
  PutValue(s, "view.m_IconItem", v.m_IconCache[0]);
  for (int i = 0; i < kUiTextures; ++i) s["view.m_UiTexture[" + std::to_string(i) + "]"] = v.m_UiTexture[i] >= 0 ? "loaded" : "none";
  PutValue(s, "view.m_EntryWaiting", v.m_EntryWaiting);
  PutValue(s, "view.m_BattleBox", v.m_BattleBox);
  s["view.m_RefusedBattleBoxes"] = v.m_RefusedBattleBoxes.to_string();
  PutValue(s, "view.m_LeaveAsked", v.m_LeaveAsked);
  PutValue(s, "view.m_WalkGoal", v.m_WalkGoal);
  PutValue(s, "view.m_WalkNearest", v.m_WalkNearest);
  PutValue(s, "view.m_WalkStall", v.m_WalkStall);
  PutValue(s, "view.m_TrailHistory", v.m_TrailHistory);
  PutValue(s, "view.m_TrailFrame", v.m_TrailFrame);
  PutValue(s, "view.m_TargetPulse", v.m_TargetPulse);
  PutValue(s, "view.m_TargetPulseStep", v.m_TargetPulseStep);
  s["view.m_SavePicture"] = v.m_SavePicture.empty() ? "none" : "taken";
  const QUORVEX& e = v.m_Engine;
  PutValue(s, "engine.m_CameraAt", e.m_CameraAt);
  PutValue(s, "engine.m_CameraEye", e.m_CameraEye);
  PutValue(s, "engine.m_CameraUp", e.m_CameraUp);
  PutValue(s, "engine.m_CameraAngle", e.m_CameraAngle);
  PutValue(s, "engine.m_CameraZoom", e.m_CameraZoom);
  PutValue(s, "engine.m_FogColor", e.m_FogColor);
  PutValue(s, "engine.m_FogStart", e.m_FogStart);
  PutValue(s, "engine.m_FogEnd", e.m_FogEnd);
  PutValue(s, "engine.m_CollisionChild", e.m_CollisionChild);
  PutValue(s, "engine.m_ShadowChild", e.m_ShadowChild);
  PutValue(s, "engine.m_Dot3", e.m_Dot3);
  PutValue(s, "engine.m_AniHold", e.m_AniHold);
  PutValue(s, "engine.m_FindCount", e.m_FindCount);
  PutValue(s, "engine.m_FindHistory", e.m_FindHistory);
}

std::string Hex(const std::string& bytes, size_t from, size_t n) {
  std::ostringstream out;
  for (size_t i = from; i < bytes.size() && i < from + n; ++i) {
    static const char* const kDigits = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(bytes[i]);
    out << kDigits[b >> 4] << kDigits[b & 15];
  }
  return out.str();
}

// The parts that differ, with the first differing bytes of each (at most `limit` parts).
std::string Differences(const State& a, const State& b, size_t limit = 40) {
  std::ostringstream out;
  size_t n = 0;
  std::set<std::string> names;
  for (const auto& [k, v] : a) names.insert(k);
  for (const auto& [k, v] : b) names.insert(k);
  for (const std::string& k : names) {
    const auto x = a.find(k), y = b.find(k);
    if (x != a.end() && y != b.end() && x->second == y->second) continue;
    if (++n > limit) continue;
    out << "\n  " << k << ": ";
    if (x == a.end() || y == b.end()) {
      out << (x == a.end() ? "only after the play" : "only in the fresh program");
      continue;
    }
    size_t at = 0;
    while (at < x->second.size() && at < y->second.size() && x->second[at] == y->second[at]) ++at;
    const size_t from = at > 4 ? at - 4 : 0;
    out << "byte " << at << " of " << x->second.size() << ": fresh " << Hex(x->second, from, 16) << ", after the play "
        << Hex(y->second, from, 16);
  }
  if (n > limit) out << "\n  ... and " << (n - limit) << " more";
  return n == 0 ? std::string() : std::to_string(n) + " parts differ:" + out.str();
}

class NewGameState : public playtest::PlayTest {
 protected:
  qv::DeviceBackend Backend() const override { return qv::DeviceBackend::Recording; }

  State Snapshot() {
    State s;
    PutGameData(s, gd());
    PutView(s, view());
    return s;
  }
  // A program started afresh: its title, the pointer resting away from its buttons.
  void Restart() {
    main_.reset();
    Start(0);
    ASSERT_EQ(gd().screen, SCREEN_TITLE);
    MoveTo(POINT{4, 4});
  }
  // The title's first button pressed: the state the frame that starts the new game leaves.
  State NewGameFromTheTitle() {
    EXPECT_EQ(gd().screen, SCREEN_TITLE);
    MoveTo(On(0, 0));
    input_.Post(WM_LBUTTONDOWN);
    for (int f = 0; f < 8 && gd().screen == SCREEN_TITLE; ++f) Frames(1);
    EXPECT_EQ(gd().screen, SCREEN_WALK) << "the new game did not start";
    return Snapshot();
  }
  // The title's load button, then the first slot's row: the state the frame that loads leaves.
  State LoadFromTheTitle() {
    EXPECT_EQ(gd().screen, SCREEN_TITLE);
    EXPECT_TRUE(ClickTo(On(0, 1), SCREEN_SAVELOAD));
    MoveTo(On(12, 10));
    input_.Post(WM_LBUTTONDOWN);
    for (int f = 0; f < 8 && gd().screen == SCREEN_SAVELOAD; ++f) Frames(1);
    EXPECT_EQ(gd().screen, SCREEN_WALK) << "the save did not load";
    return Snapshot();
  }
  // The press of NewGameFromTheTitle or LoadFromTheTitle let go, and the game played on a little.
  void LetGo() {
    input_.Post(WM_LBUTTONUP);
    Frames(2);
  }
  POINT MenuSpot() {
    const float sx = view().m_Scale[0], sy = view().m_Scale[1];
    return POINT{view().m_SetGame.width - static_cast<int>(138.0f * sx), static_cast<int>(114.0f * sy)};
  }
  POINT LeaveSpot() {
    const float sx = view().m_Scale[0], sy = view().m_Scale[1];
    return POINT{view().m_SetGame.width - static_cast<int>(38.0f * sx), static_cast<int>(97.0f * sy)};
  }
  // The village: the elder's request answered yes (his potion and letter in the bag, the story on),
  // then both chests opened (an item and money).
  void PlayTheVillage() {
    SCENE_DATA& village = gd().scenes[26];
    const EVENT_BOX& elderBox = village.boxes[2];
    const D3DXVECTOR3 elder(elderBox.centre.x, elderBox.centre.y, elderBox.centre.z);
    ASSERT_TRUE(WalkToward(D3DXVECTOR3(elder.x, 0.0f, elder.z - 40.0f), [&] { return Distance2D(Hero().pos, elder) < 60.0f; }));
    Frames(2);
    const POINT onElder = ScreenOf(D3DXVECTOR3(elder.x, elder.y + elderBox.size.y * 0.5f, elder.z), 6.0f);
    ASSERT_TRUE(OnScreen(onElder));
    ASSERT_TRUE(Click(onElder, [&] { return gd().inputMode == MODE_EVENT; }, 8));
    const int potions = ItemCount(1);
    ASSERT_TRUE(PlayEvent(0, 1500));
    ASSERT_EQ(ItemCount(1), potions + 1) << "the elder's potion";
    Frames(30);  // the settle after the event
    for (int k : {5, 6}) {
      const EVENT_BOX& chestBox = village.boxes[k];
      const D3DXVECTOR3 chest(chestBox.centre.x, chestBox.centre.y, chestBox.centre.z);
      const D3DXVECTOR3 beside(chest.x, 0.0f, chest.z + 20.0f);
      ASSERT_TRUE(WalkToward(beside, [&] { return Distance2D(Hero().pos, beside) < 10.0f; }));
      const POINT onChest = ScreenOf(D3DXVECTOR3(chest.x, chest.y + chestBox.size.y * 0.5f, chest.z), 5.0f);
      ASSERT_TRUE(OnScreen(onChest));
      EXPECT_TRUE(Click(onChest, [&] { return chestBox.targetArg == 1; })) << "chest " << k << " did not open";
      Frames(4);
    }
  }
  // The menu from the walking panel, its system tab, save into the first slot, back to walking.
  void SaveIntoTheFirstSlot() {
    ASSERT_TRUE(ClickTo(MenuSpot(), SCREEN_STATUS));
    ASSERT_TRUE(ClickTo(On(4, 1), SCREEN_ITEMS));
    ASSERT_TRUE(ClickTo(On(5, 4), SCREEN_SYSTEM));
    ASSERT_TRUE(ClickTo(On(8, 8), SCREEN_SAVELOAD));
    Click(On(12, 10), [&] { return gd().saveCount > 0 || gd().choiceKind != 0; });
    if (gd().choiceKind == kChoiceOverwrite) Click(On(13, 1), [&] { return gd().choiceKind == 0; });
    ASSERT_GT(gd().saveCount, 0) << "the save was not written";
    ASSERT_TRUE(ClickTo(On(12, 2), SCREEN_SYSTEM));
    RightClick(POINT{4, 4});
    ASSERT_EQ(gd().screen, SCREEN_WALK);
  }
  // The wilds: the guardian's words, then his battle, lost by waiting every turn; his event goes on
  // with the hero's retreat, and the walking panel's leave takes the game to the title.
  void LoseToTheGuardian() {
    SetOff(29, 1);
    if (HasFatalFailure()) return;
    BATTLE_BLOCK& b = gd().battle;
    const EVENT_BOX& guard = gd().scenes[29].boxes[4];
    const D3DXVECTOR3 at(guard.centre.x, 0.0f, guard.centre.z);
    ASSERT_TRUE(WalkToward(at, [&] { return gd().inputMode == MODE_EVENT || b.battleState != BATTLE_NONE; }));
    for (int f = 0; f < 600 && b.battleState == BATTLE_NONE; ++f) {
      Frames(1);
      if (gd().talkKind == 18 && f % 12 == 0) {
        input_.Post(WM_LBUTTONDOWN);
        Frames(1);
        input_.Post(WM_LBUTTONUP);
      }
    }
    ASSERT_NE(b.battleState, BATTLE_NONE) << "the guardian's battle did not start";
    auto heroToChoose = [&] {
      return b.battleState == BATTLE_FIGHT && b.battlePhase == PHASE_FIGHT && b.activeCombatant == 1 &&
             b.actionState[0] <= ACT_CHOOSE && BattleCommand(gd()) == 0;
    };
    for (int f = 0; f < 6000 && b.battlePhase != PHASE_DEFEAT; ++f) {
      if (heroToChoose()) Click(On(11, BC_PASS), [&] { return !heroToChoose(); });
      Frames(1);
    }
    ASSERT_EQ(b.battlePhase, PHASE_DEFEAT);
    Frames(10);
    const POINT middle{view().m_ViewRect.right / 2, view().m_ViewRect.bottom / 2};
    for (int i = 0; i < 3 && b.battleState != BATTLE_NONE; ++i) {
      Click(middle, [&] { return b.battleState == BATTLE_NONE; }, 6);
      Frames(4);
    }
    ASSERT_EQ(b.battleState, BATTLE_NONE);
    ASSERT_TRUE(PlayEvent(0)) << "the retreat did not end";
    Frames(30);
    ASSERT_EQ(gd().screen, SCREEN_WALK);
    ASSERT_TRUE(Click(LeaveSpot(), [&] { return gd().choiceKind == kChoiceLeave; })) << "the leave question did not come";
    ASSERT_TRUE(Click(On(13, 1), [&] { return gd().screen == SCREEN_TITLE; })) << "the leave question's yes";
    Frames(10);
  }
};

TEST_F(NewGameState, ANewGameAndALoadAfterAPlayAreThoseOfAFreshProgram) {
  // A play.
  Restart();
  if (HasFatalFailure()) return;
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  PlayTheVillage();
  if (HasFatalFailure()) return;
  SaveIntoTheFirstSlot();
  if (HasFatalFailure()) return;
  // The store, by its door: another scene; the big map shown and the small one zoomed.
  const EVENT_BOX& door = gd().scenes[26].boxes[8];
  ASSERT_TRUE(WalkToward(D3DXVECTOR3(door.centre.x, 0.0f, door.centre.z), [&] { return gd().curScene() == 28; }))
      << "the store's door did not lead into the store";
  Frames(10);
  const float sx = view().m_Scale[0], sy = view().m_Scale[1];
  const int x0 = view().m_SetGame.width - static_cast<int>(154.0f * sx);
  Click(POINT{x0 + static_cast<int>(80.0f * sx), static_cast<int>(163.0f * sy)}, [&] { return gd().bigMapShown != 0; });
  Click(POINT{x0 + static_cast<int>(86.0f * sx), static_cast<int>(214.0f * sy)}, [] { return false; }, 4);
  EXPECT_NE(gd().bigMapShown, 0) << "the big map was not shown";
  LoseToTheGuardian();
  if (HasFatalFailure()) return;

  // After the play: the save loaded from the title, played on a little, then the walking panel's
  // leave to the title, and a new game.
  const State loadedAfterPlay = LoadFromTheTitle();
  LetGo();
  Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 3 / 4}, [&] { return Hero().speed > 0.0f; });
  Frames(20);
  ASSERT_TRUE(Click(LeaveSpot(), [&] { return gd().choiceKind == kChoiceLeave; })) << "the leave question did not come";
  ASSERT_TRUE(Click(On(13, 1), [&] { return gd().screen == SCREEN_TITLE; })) << "the leave question's yes";
  Frames(10);
  const State newAfterPlay = NewGameFromTheTitle();
  LetGo();

  // The same in programs started afresh.
  Restart();
  if (HasFatalFailure()) return;
  const State loadedFresh = LoadFromTheTitle();
  Restart();
  if (HasFatalFailure()) return;
  const State newFresh = NewGameFromTheTitle();

  EXPECT_EQ(Differences(newFresh, newAfterPlay), "") << "a new game after a play";
  EXPECT_EQ(Differences(loadedFresh, loadedAfterPlay), "") << "a load after a play";
}

}  // namespace
