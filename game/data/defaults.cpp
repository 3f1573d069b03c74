// InitGameData: builds every table of GAME_DATA with its defaults, the UI layouts, the option bytes
// and the three user settings. Each stage logs its elapsed time.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "data/alloc.h"
#include "data/debug_log.h"
#include "data/default_names.h"
#include "data/game_data.h"
#include "data/user_settings.h"
#include "win32/clock.h"
#include "win32/settings.h"
#include "win32/text.h"

namespace {

void SetBig5(char* dst, size_t n, const std::string& utf8) {
  SetRecordText(dst, n, qv::Utf8ToBig5(utf8).c_str());
}

// A default name table entry, cut to the table's entry width like the fixed-width source.
void SetFromTable(char* dst, size_t n, const DefaultNameTable& table, int index) {
  std::string big5 = qv::Utf8ToBig5(DefaultName(table, index));
  char entry[64] = {};
  size_t width = table.entryWidth < sizeof entry ? table.entryWidth : sizeof entry;
  qv::Big5CopyTruncate(entry, width, big5);
  SetRecordText(dst, n, entry);
}

std::string Numbered(const char* prefixUtf8, int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d", prefixUtf8, i);
  return buf;
}

}  // namespace

void InitGameData(GAME_DATA* gd) {
  DebugLog("[ 初始遊戲資料結構 - 1 ]");
  const DWORD start = GetTickCount();
  auto stage = [start](const char* name) {
    DebugLog(std::string(name) + " Time: " + std::to_string(GetTickCount() - start));
  };
  DebugLog("[ 初始遊戲資料結構 - 2 ]");

  // 2. Zero the whole block.
  gd->~GAME_DATA();
  new (gd) GAME_DATA();
  stage("遊戲資料主結構");

  // 3.
  gd->dataLoaded = 1;
  gd->running = 0;
  gd->playFlag = 0;
  gd->saveCount = 0;

  // 4. The tables. Every text buffer is part of its record.
  gd->histories = CheckedCallocT<HISTORY_DATA>(kHistoryCount, "histories");
  stage("歷史結構(200種)");
  gd->hints = CheckedCallocT<HINT_DATA>(kHintCount, "hints");
  stage("訊息提示(300個事件)");
  gd->mainEvents = CheckedCallocT<MAIN_EVENT>(kMainEventCount, "main events");
  stage("主事件(300個事件)");
  gd->characters = CheckedCallocT<CHAR_DATA>(kCharacterCount, "characters");
  stage("角色屬性(300個角色)");
  gd->magics = CheckedCallocT<MAGIC_DATA>(kMagicCount, "magic");
  stage("魔法屬性(220種魔法)");
  gd->levelUps = CheckedCallocT<LEVEL_DATA>(kLevelUpCount, "level-up tables");
  stage("升級結構(20種升級方式)");
  gd->battles = CheckedCallocT<BATTLE_DATA>(kBattleCount, "battle scenes");
  stage("戰鬥場景結構(30種戰鬥場景)");
  gd->items = CheckedCallocT<ITEM_DATA>(kItemCount, "items");
  stage("道具結構(200種道具)");
  gd->shops = CheckedCallocT<SHOP_DATA>(kShopCount, "shops");
  stage("商店(30種道具)");
  gd->scenes = CheckedCallocT<SCENE_DATA>(kSceneCount, "scenes");
  AllocSceneStorage(gd->scenes);
  for (int s = 0; s < kSceneCount; ++s) gd->scenes[s].talkCount = 0;
  stage("場景結構(300個場景)+事件結構(每個場景200事件)+對話結構(1000句對話字串)");

  // 5. Game runtime arrays.
  gd->inventoryIds = CheckedCallocT<uint16_t>(kInventorySlots, "inventory ids");
  gd->inventoryQty = CheckedCallocT<int32_t>(kInventorySlots, "inventory quantities");
  gd->party = CheckedCallocT<CHAR_DATA>(kPartyRecords, "party");
  gd->sceneNpcs = CheckedCallocT<SCENE_NPC>(kSceneNpcCount, "scene NPCs");  // entries set with the play state (11)
  stage("遊戲用結構");

  // 6.
  std::memset(gd->selection, 0, sizeof gd->selection);

  // 7. Scene defaults.
  for (int s = 0; s < kSceneCount; ++s) {
    SCENE_DATA& scene = gd->scenes[s];
    if (s < 254) SetFromTable(scene.name, sizeof scene.name, kSceneNames, s);
    for (int b = 0; b < kBoxesPerScene; ++b) {
      EVENT_BOX& box = scene.boxes[b];
      box.scriptMoving = 0;
      box.talking = -1;
      box.npcKey = 0;
      box.loadTime = 0;
    }
    scene.npcModelCount = 0;
    scene.maxCharacters = 50;
    scene.viewDistance = 600.0f;
    scene.scenePeople = 0;
    std::memset(scene.sceneSpare, 0, sizeof scene.sceneSpare);
    scene.sceneSwitchC = 0;
    scene.fogColour = 0xFFFFFFFFu;
    scene.fogStart = 600.0f;
    scene.fogEnd = 1100.0f;
  }

  // 8. Default names.
  for (int i = 0; i < kCharacterCount; ++i) {
    SetFromTable(gd->characters[i].name, 32, kCharacterNames, i);
  }
  for (int i = 0; i < kItemCount; ++i) SetFromTable(gd->items[i].name, 32, kItemNames, i);
  for (int i = 0; i < kMagicCount; ++i) {
    if (i < 210) {
      SetFromTable(gd->magics[i].name, 32, kMagicNames, i);
    } else {
      SetBig5(gd->magics[i].name, 32, "無");
    }
  }
  for (int i = 0; i < kLevelUpCount; ++i) {
    if (i < 7) {
      SetFromTable(gd->levelUps[i].name, 32, kLevelUpNames, i);
    } else {
      SetBig5(gd->levelUps[i].name, 32, "無");
    }
  }
  for (int i = 0; i < kBattleCount; ++i) {
    SetFromTable(gd->battles[i].name, 32, kBattleNames, i);
    for (int t = 0; t < kTeamsPerBattle; ++t) {
      SetBig5(gd->battles[i].teams[t].name, 32, Numbered("戰鬥隊伍:", t));
    }
  }
  for (int i = 0; i < kShopCount; ++i) SetBig5(gd->shops[i].name, 32, Numbered("商店:", i));
  for (int i = 0; i < kMainEventCount; ++i) {
    SetBig5(gd->mainEvents[i].name, 32, Numbered("主事件:", i));
  }
  for (int i = 0; i < kHistoryCount; ++i) {
    SetBig5(gd->histories[i].title, 32, Numbered("歷史結構:", i));
  }

  // 9. Sound channels.
  std::memset(&gd->musicChannel, 0, sizeof gd->musicChannel);
  std::memset(&gd->soundChannel, 0, sizeof gd->soundChannel);
  stage("GAME Data Init");

  // 10. UI layouts.
  BuildLayouts(gd->layouts);
  stage("GAME Data Set");

  // 11. Options and state. The play state (the bag, the map's messages, a talk or question, the
  // hover, the world's event words, the maps, deferred work, the battle) starts as ClearPlayState
  // leaves it, as every new game and load start it again.
  ClearPlayState(*gd);
  gd->skyOn = 1;
  gd->lightsOn = 1;
  gd->stencilShadows = 1;
  gd->dot3Wanted = 0;
  gd->testSwitch = 0;
  gd->debugLines = 0;
  gd->wireframe = 0;
  gd->envMapOn = 0;
  gd->softwareCursor = 1;
  gd->settingsSwitchA = 0;
  gd->displayMode = 0;
  gd->settingsChoice = 1;
  gd->battleIntro = 1;
  gd->musicOn = 1;
  gd->soundOn = 1;
  gd->slowText = 1;
  gd->showExitNames = 1;
  gd->optionSpare = -1;
  gd->clearFrame = 1;
  gd->lowDetailModels = 0;
  gd->testSwitchA = 0;
  gd->testSwitchB = 0;
  gd->keyboardControl = 1;
  gd->sessionFlag = 1;
  gd->screen = 1;
  gd->boxFilter = 0;
  static const uint8_t kViewSwitches[6] = {1, 1, 1, 0, 0, 0};
  std::memcpy(gd->boxViewSwitches, kViewSwitches, sizeof kViewSwitches);
  gd->boxFilterCount = 0;
  gd->boxFilterList = CheckedCallocT<uint16_t>(kMainEventCount, "BOX filter list");
  gd->mainEventMarks = CheckedCallocT<uint8_t>(600, "main event marks");

  // 12. Cursor cells: five 32 x 32 cells side by side.
  for (int i = 0; i < 5; ++i) gd->cursorCells[i] = RECT{1 + 32 * i, 160, 33 + 32 * i, 192};

  // 13. User settings (missing values count as 0; one outside its range gives the default).
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, &disposition) != ERROR_SUCCESS) {
    key = nullptr;
  }
  const USER_SETTINGS settings = ReadUserSettings(key);
  if (key) RegCloseKey(key);
  gd->displayMode = settings.mode;
  gd->musicOn = settings.music;
  gd->soundOn = settings.sound;

  // 14. (The mouse lock is play state: off.)
  gd->playFlag = 1;
}
