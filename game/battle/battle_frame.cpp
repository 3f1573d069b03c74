// The battle frame: the clock, the set-up on the first frame, the order of one intro or fight
// frame, and the end of the battle (back to the map, to the interrupted event or to the title).
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "battle/battle_files.h"
#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "battle/battle_stats.h"
#include "data/debug_log.h"
#include "data/party.h"
#include "runtime/game_view.h"
#include "runtime/world_common.h"
#include "runtime/file_faults.h"
#include "win32/text.h"
#include "win32/paths.h"

namespace {

constexpr int kTick33 = 3;

D3DXVECTOR3 Translation(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

int BattleMusic(int scene, int team) {
  if (scene == 17) return team < 2 ? 18 : 19;
  if (scene == 19) return 18;
  if (scene == 24) return 20;
  if (scene == 1 || scene == 3 || scene == 15 || scene == 16 || scene == 18 || scene == 21) return team == 0 ? 18 : 19;
  return 17;
}

int32_t AtLeast1(int32_t v) { return v < 1 ? 1 : v; }

}  // namespace

void GameView::RunBattleFrame() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEX& e = m_Engine;

  // 1. The clock: it stops while a command is being carried out.
  if (b.battlePhase <= 10 && gd.tickFlags[kTick33]) {
    const int a = b.activeCombatant;
    const bool partyActs = a >= 1 && a <= 4 && BattleCommand(gd) != 0 && b.actionState[a - 1] >= ACT_RUN_IN &&
                           b.actionState[a - 1] <= ACT_ITEM_END;
    const bool enemyActs = a >= 5 && a <= 7 && BattleCommand(gd) == 0;
    if (!partyActs && !enemyActs && b.battleCounter < kBattleClockEnd) ++b.battleCounter;
  }
  e.m_ViewRange = 10000.0f;

  if (b.battleState == BATTLE_REQUESTED) {
    BattleFirstFrame();
    return;
  }

  if (b.battleState == BATTLE_INTRO || b.battleState == BATTLE_FIGHT) {
    const bool intro = b.battleState == BATTLE_INTRO;
    if (gd.clearFrame == 1) e.Clear(7, 0);
    UpdateBattle();
    const int a = b.activeCombatant;
    const bool casting = a >= 1 && a <= kCombatants && b.actionState[a - 1] >= ACT_CAST &&
                         b.actionState[a - 1] <= ACT_EFFECT_END;
    const bool editor = m_SetGame.fullScreen == 0 && gd.playFlag == 0;
    if (!casting && !editor) UpdateBattleCamera(m_Scene, intro ? 0 : 1);

    e.MarkFastScene(m_Scene);
    e.SetFog(0, 2.0f * e.m_FogStart, 5.0f * e.m_FogEnd, 1.0f, e.m_FogColor);
    e.RenderFastScene(m_Scene, 4);
    e.SetFog(e.m_FogMode, 0.3f * e.m_FogStart, 1.2f * e.m_FogEnd, e.m_FogDensity, e.m_FogColor);
    auto lightsOn = [&] {
      if (gd.lightsOn) {
        e.m_Lighting = 1;
        e.SetLight(true);
      } else {
        e.m_Lighting = 0;
      }
    };
    auto lightsOff = [&] {
      if (gd.lightsOn) e.SetLight(false);
    };
    if (intro) {
      e.SetTextureState(2);
      e.UserAlpha(0);
      e.RenderFastScene(m_Scene, 0);
      lightsOn();
      RenderCombatants(m_Scene);
      lightsOff();
      e.SetTextureState(2);
      e.RenderFastScene(m_Scene, 1);
    } else {
      if (gd.lightsOn) e.SetLight(false);
      e.SetTextureState(2);
      e.UserAlpha(0);
      e.RenderFastScene(m_Scene, 0);
      e.SetTextureState(2);
      e.RenderFastScene(m_Scene, 1);
      lightsOn();
      RenderCombatants(m_Scene);
      lightsOff();
    }
    if (gd.partyIds[3] != 0 && b.hp[3] > 0 && b.battleCounter > 150 && HeroFormActive(gd) == 0 &&
        CompanionOut(gd) == 0)
      RenderCompanionAura();
    RenderBattleEffects();
    if (gd.sessionFlag == 1) DrawBattleHud();
    if (m_AfterBattleHud) m_AfterBattleHud(m_AfterBattleHudContext);
    if (intro && b.battleCounter >= kBattleClockEnd) b.battleState = BATTLE_FIGHT;
  }

  const int p = b.battlePhase;
  if (b.phaseDone == 1 &&
      (p == PHASE_VICTORY || p == PHASE_DEFEAT || p == PHASE_ESCAPED || p == PHASE_LEVEL_UP_DONE))
    EndBattle();
}

void GameView::BattleFirstFrame() {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEX& e = m_Engine;
  const int scene = b.battleScene;
  // A battle scene the data cannot load is no battle: the request is dropped.
  if (scene < 0 || scene >= kBattleGrounds) {
    DebugLogf("戰鬥場景: %d 超出範圍", scene);
    EndBattleState(gd);
    return;
  }
  BATTLE_DATA& data = gd.battles[scene];
  if (b.battleTeam < 0 || b.battleTeam >= kTeamsPerBattle) b.battleTeam = 0;
  if (gd.eventBattle.flag == 0) {
    int count = 0;
    for (const TEAM_DATA& t : data.teams) count += t.members[0] != 0 ? 1 : 0;
    // With no filled team the requested one stays. The draw picks among the filled teams, also
    // where an author left an empty team before a filled one.
    if (count > 0) {
      int pick = BattleRandom() % count;
      for (int t = 0; t < kTeamsPerBattle; ++t) {
        if (data.teams[t].members[0] == 0) continue;
        if (pick-- == 0) {
          b.battleTeam = t;
          break;
        }
      }
    }
  }
  const int team = b.battleTeam;

  // A ground or a team the battle cannot show is no battle: nothing of the world is freed, the
  // player is told why and the battle counts as not fought (no rewards, an event goes on as after
  // an escape). The ground is read here, while the world still stands, and handed to the set-up.
  BATTLE_GROUND ground;
  const std::string refusal = GroundRefusal(scene, &ground) + BattleRefusal(data.teams[team]);
  if (!refusal.empty()) {
    e.Close(&ground.model);
    RefuseBattle("戰鬥無法開始:" + refusal);
    return;
  }
  m_BattleBox = -1;

  gd.triggerLock = 0;
  PlayMusic(98, 0);
  LoadBattleScene(scene, team, &ground);
  e.Close(&ground.model);

  gd.encounterDistance = 0.0f;
  gd.encounterStart = VEC3{0, 0, 0};
  b.battleState = BATTLE_INTRO;
  b.phaseDone = 0;
  b.battlePhase = PHASE_FIGHT;

  if (gd.battleIntro == 0) {
    b.battleCounter = kBattleClockEnd;
    b.battleState = BATTLE_FIGHT;
  } else if (data.intro[team] == 0) {
    b.battleCounter = 1;
  } else if (data.intro[team] == 1) {
    b.battleCounter = 150;
  } else {
    b.battleCounter = kBattleClockEnd;
    b.battleState = BATTLE_FIGHT;
  }

  // The standing spots, and who stands there.
  for (int i = 0; i < 9; ++i)
    if (i != 4) b.spotChild[i] = 0;
  static const char* const kSpots[9] = {"ME1-SBOX", "ME2-SBOX", "ME3-SBOX", "ME4-SBOX", "ME5-SBOX",
                                        "TI1-SBOX", "TI2-SBOX", "TI3-SBOX", "TI4-SBOX"};
  for (int c = 0; m_Scene && m_Scene->children && c < m_Scene->childCount; ++c) {
    for (int s = 0; s < 9; ++s) {
      if (strncasecmp(m_Scene->children[c].name, kSpots[s], sizeof m_Scene->children[c].name) != 0) continue;
      b.spotChild[s] = c;
      const bool home = s == 3 || s == 4;
      const D3DXVECTOR3 at = Translation(e.GetMatrix(m_Scene, c, home ? kBattleClockEnd : b.battleCounter));
      QUORVEXANI_V20* a = s < 3 ? m_Party[s] : s == 3 ? m_Party[3] : s == 4 ? m_Party[4] : m_NpcSlot[s - 5];
      if (!a) continue;
      a->pos = at;
      if (home) a->prevPos = a->target = at;
    }
  }

  // The combatants.
  for (int i = 0; i < kCombatants; ++i) {
    const int id = i < 4 ? gd.partyIds[i] : b.enemyIds[i - 4];
    if (id == 0) continue;
    const CHAR_DATA* r = nullptr;
    if (i < 4) {
      const int rec = PartyFormIndex(gd, static_cast<uint32_t>(i));
      if (!gd.party || rec < 0 || rec >= 9) continue;
      r = &gd.party[rec];
      b.turnThreshold[i] = static_cast<uint8_t>(100 - std::min<int32_t>(GetSpeed(gd, PartySlotTemplate(i)), 90));
    } else {
      if (id >= kCharacterCount) continue;
      r = &gd.characters[id];
      // The speed byte is held to 0..99, so the threshold stays 1..100.
      b.turnThreshold[i] = static_cast<uint8_t>(100 - std::clamp<int32_t>(r->speed & 0xFF, 0, 99));
    }
    b.turnGauge[i] = 0;
    b.hp[i] = AtLeast1(r->hp);
    b.maxHp[i] = AtLeast1(r->maxHp);
    b.mp[i] = AtLeast1(r->mp);
    b.maxMp[i] = AtLeast1(r->maxMp);
    b.sp[i] = AtLeast1(r->statC);
    b.maxSp[i] = static_cast<uint16_t>(r->maxStatC);
    if (b.maxSp[i] == 0) b.maxSp[i] = 1;
    b.ap[i] = AtLeast1(r->rage);
    b.apCap[i] = r->maxRage < 101 ? 100 : r->maxRage;
  }

  ResetBattleTurns(gd, world::W(e.m_CameraEye), world::W(e.m_CameraAt));
  gd.eventControl = 3;
  e.m_FrameKey = 0;
  m_VictoryWaited = false;
  for (std::string& c : m_CastModel) c.clear();
  PlayMusic(BattleMusic(scene, team), 1);
  DebugLog("讀取戰鬥場景/戰鬥角色 ok");
}

std::string GameView::BattleRefusal(const TEAM_DATA& team) const {
  const GAME_DATA& gd = *m_GameData;
  std::string missing;
  bool anyEnemy = false;
  for (int k = 0; k < 3; ++k) {
    const uint16_t id = team.members[k];
    if (id == 0 || id >= kCharacterCount) continue;
    anyEnemy = true;
    const std::string file = EnemyModelFile(id);
    std::string path;
    if (qv::JoinDataName(m_DataFolder, file, &path) && qv::FileExists(path)) continue;
    const CHAR_DATA& c = gd.characters[id];
    const std::string name = qv::Big5ToUtf8(std::string(c.name, strnlen(c.name, sizeof c.name)));
    const std::string line = "  " + ShownName(file) + "(" + std::to_string(id) + " " + name + ")\n";
    if (missing.find(line) == std::string::npos) missing += line;
  }
  if (!missing.empty()) return "敵人的戰鬥模型檔案找不到:\n" + missing;
  if (!anyEnemy) return "這個敵人隊伍沒有敵人。\n";
  return std::string();
}

std::string GameView::GroundRefusal(int scene, BATTLE_GROUND* ground) {
  const std::string file = BattleSceneFile(scene);
  std::string path;
  const bool there = qv::JoinDataName(m_DataFolder, file, &path) && qv::FileExists(path);
  if (there) {
    ground->sky = m_Engine.Read(&ground->model, file.c_str());
    if (ground->model.childCount > 0) return std::string();
    m_Engine.Close(&ground->model);
  }
  const GAME_DATA& gd = *m_GameData;
  char number[8];
  std::snprintf(number, sizeof number, "%02d", scene);
  const BATTLE_DATA& b = gd.battles[scene];
  std::string name = qv::Big5ToUtf8(std::string(b.name, strnlen(b.name, sizeof b.name)));
  if (!name.empty()) name = " " + name;
  DebugLog(file + (there ? ": does not read whole" : ": not there"));
  // The fault is said once, in the head; the line names the file and its battle.
  return std::string("戰鬥場景的檔案") + (there ? "已損壞,無法完整讀取" : "找不到") + ":\n  " + ShownName(file) +
         "(戰鬥 " + number + name + ")\n";
}

void GameView::RefuseBattle(const std::string& why) {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  DebugLogf("戰鬥場景: %d 隊伍 %d 沒有開始", b.battleScene, b.battleTeam);
  EndBattleState(gd);
  b.battlePhase = PHASE_ESCAPED;
  gd.encounterDistance = 0.0f;
  gd.encounterStart = VEC3{0, 0, 0};
  gd.inputFlags = 0;
  // A battle BOX's battle: the BOX rests while the hero stays in the scene.
  if (gd.eventBattle.flag != 1 && m_BattleBox >= 0 && m_BattleBox < kBoxesPerScene)
    m_RefusedBattleBoxes.set(static_cast<size_t>(m_BattleBox));
  m_BattleBox = -1;
  EVENT_BOX* resume = gd.eventBattle.flag == 1 ? BoxAt(gd, gd.eventBattle.scene, gd.eventBattle.box) : nullptr;
  if (resume && gd.eventBattle.scene == gd.curScene()) {
    // The event goes on at the command after the battle, as after a battle it did not win.
    gd.inputCode = gd.eventBattle.box;
    resume->curCommand = static_cast<uint8_t>(gd.eventBattle.command + 1);
    gd.eventControl = 2;
    gd.inputMode = MODE_EVENT;
    gd.inputArg = 0;
  } else {
    gd.eventControl = 0;
    if (gd.inputMode != MODE_EVENT) gd.inputMode = MODE_IDLE;
  }
  gd.eventBattle = EVENT_BATTLE{};
  ShowMessage(why + "這場戰鬥不算數(沒有經驗值和金錢),遊戲繼續。" + DebugLogHint(), MB_OK | MB_ICONWARNING);
}

void GameView::EndBattle() {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  gd.mouseLock = 0;
  for (int32_t& t : m_BattleTexture) {
    if (t >= 0) m_Engine.CloseTextureMenu(t);
    t = -1;
  }
  const bool defeat = b.battlePhase == PHASE_DEFEAT;
  auto toTitle = [&] {
    ResetInteraction();
    gd.eventBattle = EVENT_BATTLE{};
    gd.eventControl = 0;
    gd.inputMode = MODE_IDLE;
    b.battleState = BATTLE_NONE;
    EnterTitleScreen();
    gd.sessionFlag = 1;
    gd.screen = 1;
    gd.inputFlags = 0;
    gd.choiceKind = gd.choiceAnswer = gd.choiceSelection = 0;
    for (int i = 0; i < kMainEventCount; ++i) {
      MAIN_EVENT& m = gd.mainEvents[i];
      m.state = 0;
      std::memset(m.subStates, 0, sizeof m.subStates);
      m.hintFlag = 0;
    }
  };

  EVENT_BOX* resume = nullptr;
  if (gd.eventBattle.flag == 1) resume = BoxAt(gd, gd.eventBattle.scene, gd.eventBattle.box);
  if (resume) {
    // The exceptions read the battle's scene and team, so they come before the fields are cleared.
    const bool spared = (b.battleScene == 16 && b.battleTeam == 1) || (b.battleScene == 17 && resume->mainEvent == 135);
    const bool beaten = defeat && !spared;
    EndBattleState(gd);
    if (beaten) {
      toTitle();
      return;
    }
    const EVENT_BATTLE back = gd.eventBattle;
    gd.triggerLock = 0;
    SwitchScene(back.scene, back.box, 1, 1);
    gd.curScene() = back.scene;
    gd.inputCode = back.box;
    resume->curCommand = static_cast<uint8_t>(back.command + 1);
    gd.eventControl = 2;
    gd.inputMode = MODE_EVENT;
    gd.inputFlags = 0;
    gd.inputArg = 0;
    gd.eventBattle = EVENT_BATTLE{};
  } else {
    // An event battle whose scene or BOX lies outside the tables returns to the map like any other.
    gd.eventBattle = EVENT_BATTLE{};
    EndBattleState(gd);
    gd.triggerLock = 0;
    SwitchScene(gd.curScene(), 0, 1, 1);
    gd.eventControl = 0;
    if (defeat) {
      toTitle();
    } else if (SCENE_DATA* s = SceneAt(gd, gd.curScene())) {
      PlayMusic(s->music, 1);
    }
  }
  gd.triggerLock = 1;
  for (int slot = 0; slot < 4 && gd.party; ++slot) {
    if (gd.partyIds[slot] == 0) continue;
    const int rec = PartyFormIndex(gd, static_cast<uint32_t>(slot));
    if (rec < 0 || rec >= 9) continue;
    CHAR_DATA& r = gd.party[rec];
    r.hp = AtLeast1(b.hp[slot]);
    r.mp = b.mp[slot];
    r.statC = b.sp[slot];
    r.rage = b.ap[slot];
  }
}
