// The end of a battle seen by the player: the results panel that hands out the rewards, the
// level-up panel that applies and shows each level gained, and the defeat panel. Each waits for
// one click and moves the battle on by its phase and phaseDone.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "battle/battle_view.h"
#include "data/party.h"
#include "win32/clock.h"

namespace battle_view {

namespace {

constexpr int32_t kMoneyCap = 9999999;

DWORD Argb(int a, int r, int g, int b) { return D3DCOLOR_ARGB(a & 255, r & 255, g & 255, b & 255); }

std::string Number(int64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
  return text;
}

// The six growth pairs of a record (HP, MP, SP, then three further stats), current and maximum.
struct GrowthPair {
  int32_t* current;
  int32_t* maximum;
};
void GrowthPairs(CHAR_DATA& r, GrowthPair out[6]) {
  out[0] = {&r.hp, &r.maxHp};
  out[1] = {&r.mp, &r.maxMp};
  out[2] = {&r.statC, &r.maxStatC};
  out[3] = {&r.strength, &r.maxStrength};
  out[4] = {&r.statE, &r.maxStatE};
  out[5] = {&r.speed, &r.maxSpeed};
}

void ResultsPanel(HudPass& p) {
  GAME_DATA& gd = p.gd;
  BATTLE_BLOCK& b = gd.battle;
  gd.mouseLock = 0;
  for (int i = 0; i < 4; ++i) {
    if (const UI_BUTTON* button = p.ButtonAt(14, i)) p.Button(*button, button->normalCell, 0.9f, 250, true);
  }
  int64_t exp = 0, money = 0;
  int drops[3] = {0, 0, 0};
  int dropCount = 0;
  for (int k = 0; k < 3; ++k) {
    const int id = b.enemyIds[k];
    if (id == 0 || id >= kCharacterCount) continue;
    const CHAR_DATA& enemy = gd.characters[id];
    exp += enemy.exp;
    money += enemy.dropMoney;
    if (enemy.armour > 0 && dropCount < 3) drops[dropCount++] = enemy.armour;
  }
  const DWORD colour = Argb(220, 240, 240, 240), shade = Argb(220, 5, 5, 5);
  const int size = p.v.m_FontSize[1];
  for (int d = 0; d < dropCount; ++d) {
    if (drops[d] < kItemCount)
      // Inside the panel; a longer name ends in the mark "…".
      p.TextIn(textplaces::kBattleDrop, p.Y(232 + 22 * d), std::string(RecordText(gd.items[drops[d]].name)), colour,
               shade);
  }
  p.Text(p.X(333), p.Y(110), Number(exp), size, colour, shade, 2);
  p.Text(p.X(293), p.Y(134), Number(money), size, colour, shade, 2);
  if (!p.PanelClick(PHASE_VICTORY)) return;

  gd.padSelection = 0;
  gd.money = static_cast<int32_t>(std::clamp<int64_t>(int64_t{gd.money} + money, 0, kMoneyCap));
  for (int d = 0; d < dropCount; ++d) AddItem(gd, static_cast<uint16_t>(drops[d]), 1);
  if (dropCount > 0) {
    MergeItemStacks(gd);
    CompactInventory(gd);
  }
  for (int i = 0; i < 4; ++i) {
    if (gd.partyIds[i] == 0 || b.hp[i] <= 0) continue;
    CHAR_DATA& r = gd.party[std::clamp(PartyFormIndex(gd, static_cast<uint32_t>(i)), 0, kPartyRecords - 1)];
    r.exp = static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.exp} + exp, INT32_MIN, INT32_MAX));
    if (r.exp >= r.nextExp) {
      b.levelUpFlags[i] = 2;
      b.battlePhase = PHASE_LEVEL_UP;
      b.phaseDone = 0;
    }
  }
  gd.inputFlags = 0;
  // The panel after this one (a level-up) is shown anew.
  p.v.m_EndPanel = 0;
  if (b.battlePhase == PHASE_VICTORY) {
    b.phaseDone = 1;
  } else {
    p.v.PlaySound("levelup.mp3", false);
  }
}

// One level for party slot i: EXP paid, the next EXP from the table, the maxima grown and filled,
// the battle values refreshed, and the magic of the new level learnt.
void ApplyLevel(GAME_DATA& gd, int i, int record) {
  CHAR_DATA& r = gd.party[record];
  const LEVEL_DATA& table = gd.levelUps[i];
  const int oldLevel = std::clamp<int>(r.level, 0, kLevels - 1);
  r.exp -= r.nextExp;
  r.nextExp = static_cast<int32_t>(table.expTable[oldLevel]);
  r.level = static_cast<uint8_t>(std::min(r.level + 1, 99));
  const int n = std::clamp<int>(r.level, 0, kLevels - 1);
  GrowthPair pairs[6];
  GrowthPairs(r, pairs);
  for (int k = 0; k < 6; ++k) {
    *pairs[k].maximum += table.gains[k][n];
    *pairs[k].current = *pairs[k].maximum;
  }
  BATTLE_BLOCK& b = gd.battle;
  b.hp[i] = r.hp;
  b.mp[i] = r.mp;
  b.sp[i] = r.statC;
  b.ap[i] = r.rage;
  r.rage = 0;
  r.maxRage = 100;
  const int magic = table.magicAt[n];
  if (magic >= 1 && magic <= 219) LearnMagic(gd, record, magic);
}

void LevelUpPicture(HudPass& p, int slot) {
  switch (slot) {
    case 0: p.Image(7, p.Rect(0, 0, 256, 340), RECT{0, 0, 256, 356}, 0.9f, 255, true); break;
    case 1: p.Image(20, p.Rect(0, 0, 313, 340), RECT{0, 0, 313, 356}, 0.9f, 255, true); break;
    case 2: p.Image(8, p.Rect(0, 0, 256, 340), RECT{0, 0, 256, 356}, 0.9f, 255, true); break;
    default: p.Image(8, p.Rect(0, 41, 256, 381), RECT{256, 0, 512, 356}, 0.9f, 255, true); break;
  }
}

void DrawLevelUp(HudPass& p, int slot, int record) {
  GAME_DATA& gd = p.gd;
  CHAR_DATA& r = gd.party[record];
  const LEVEL_DATA& table = gd.levelUps[slot];
  p.Image(19, p.Rect(512, 0, 640, 480), RECT{384, 0, 512, 480}, 0.9f, 255, false);
  p.Image(17, p.Rect(0, 0, 512, 480), RECT{0, 0, 512, 480}, 0.9f, 255, false);
  LevelUpPicture(p, slot);
  p.Image(19, p.Rect(193, 7, 391, 50), RECT{0, 333, 193, 376}, 0.9f, 250, true);
  const DWORD shade = Argb(220, 5, 5, 5);
  // The member's own name, as every talk calls him; the slot's fixed name when the record has none.
  const std::string name(r.name, strnlen(r.name, sizeof r.name));
  // The name ends before the level; a longer one ends in the mark "…".
  p.TextIn(textplaces::kLevelUpName, p.Y(72), name.empty() ? SlotName(slot) : name, Argb(240, 240, 240, 240), shade);
  p.Text(p.X(448), p.Y(73), Number(r.level), p.v.m_FontSize[3], Argb(250, 250, 240, 160), shade, 2);
  static const int kRows[6] = {135, 157, 178, 229, 253, 277};
  GrowthPair pairs[6];
  GrowthPairs(r, pairs);
  const int level = std::clamp<int>(r.level, 0, kLevels - 1);
  for (int k = 0; k < 6; ++k) {
    const int32_t now = *pairs[k].maximum;
    p.Text(p.X(351), p.Y(kRows[k]), Number(int64_t{now} - table.gains[k][level]), 24, Argb(220, 220, 220, 220), shade,
           0);
    p.Text(p.X(473), p.Y(kRows[k]), Number(now), 24, Argb(240, 250, 250, 100), shade, 2);
  }
  const int magic = table.magicAt[level];
  if (magic >= 1 && magic <= 219) {
    p.TextIn(textplaces::kLearntMagic, p.Y(380), std::string(RecordText(gd.magics[magic].name)),
             Argb(220, 240, 240, 240), shade);
  }
}

// The click that closes a level-up panel: the maxima are limited, and the slot is tried again
// for a further level unless its table can give none.
void CloseLevelUp(HudPass& p, int slot, int record) {
  GAME_DATA& gd = p.gd;
  CHAR_DATA& r = gd.party[record];
  p.v.PlaySound("levelup.mp3", false);
  qv::BusyWait(50);
  // The slot is tried again: a member at the last level keeps taking the last entry's gains while
  // its EXP reaches the next EXP. An empty next-EXP entry would offer the same panel for ever.
  gd.battle.levelUpFlags[slot] = r.nextExp <= 0 ? 0 : 2;
  r.maxHp = std::min(r.maxHp, 9999);
  r.maxMp = std::min(r.maxMp, 9999);
  r.maxStrength = std::min(r.maxStrength, 999);
  r.maxStatE = std::min(r.maxStatE, 99);
  r.maxSpeed = std::min(r.maxSpeed, 80);
  r.maxStatG = std::min(r.maxStatG, 99);
  r.hp = std::min(r.hp, r.maxHp);
  r.mp = std::min(r.mp, r.maxMp);
  r.strength = std::min(r.strength, r.maxStrength);
  r.statE = std::min(r.statE, r.maxStatE);
  r.speed = std::min(r.speed, r.maxSpeed);
  r.statG = std::min(r.statG, r.maxStatG);
  gd.battle.hp[slot] = std::min(gd.battle.hp[slot], r.maxHp);
  gd.battle.mp[slot] = std::min(gd.battle.mp[slot], r.maxMp);
  gd.inputFlags = 0;
  // The next level's panel, or the next member's, is shown anew.
  p.v.m_EndPanel = 0;
}

void LevelUpPanel(HudPass& p) {
  GAME_DATA& gd = p.gd;
  BATTLE_BLOCK& b = gd.battle;
  gd.mouseLock = 0;
  for (int i = 0; i < 4; ++i) {
    const int record = std::clamp(PartyFormIndex(gd, static_cast<uint32_t>(i)), 0, kPartyRecords - 1);
    CHAR_DATA& r = gd.party[record];
    if (b.levelUpFlags[i] == 2) {
      if (r.exp >= r.nextExp) {
        b.levelUpFlags[i] = 1;
        ApplyLevel(gd, i, record);
      } else {
        b.levelUpFlags[i] = 0;
      }
    }
    if (b.levelUpFlags[i] > 0) {
      DrawLevelUp(p, i, record);
      if (p.PanelClick(PHASE_LEVEL_UP)) CloseLevelUp(p, i, record);
      return;
    }
  }
  p.v.StopChannel(1);
  gd.padSelection = 0;
  b.battlePhase = PHASE_LEVEL_UP_DONE;
  b.phaseDone = 1;
}

// No defeat panel for the event battles whose loss the story goes on from.
bool DefeatPanelShown(GAME_DATA& gd) {
  const BATTLE_BLOCK& b = gd.battle;
  if (gd.eventBattle.flag != 1) return true;
  if (b.battleScene == 16 && b.battleTeam == 1) return false;
  if (b.battleScene == 17) {
    const EVENT_BOX* box = BoxAt(gd, gd.eventBattle.scene, gd.eventBattle.box);
    if (box && box->mainEvent == 135) return false;
  }
  return true;
}

void DefeatPanel(HudPass& p) {
  GAME_DATA& gd = p.gd;
  gd.mouseLock = 0;
  if (DefeatPanelShown(gd)) p.Image(19, p.Rect(131, 200, 515, 241), RECT{0, 240, 384, 281}, 0.9f, 250, true);
  if (!p.PanelClick(PHASE_PARTY_FALL)) return;
  gd.padSelection = 0;
  gd.inputFlags = 0;
  gd.battle.battlePhase = PHASE_DEFEAT;
  gd.battle.phaseDone = 1;
}

}  // namespace

void RunEndPanels(HudPass& p) {
  switch (p.gd.battle.battlePhase) {
    case PHASE_VICTORY: ResultsPanel(p); break;
    case PHASE_LEVEL_UP: LevelUpPanel(p); break;
    case PHASE_PARTY_FALL:
    case PHASE_DEFEAT: DefeatPanel(p); break;
    default: p.v.m_EndPanel = 0; break;
  }
}

}  // namespace battle_view
