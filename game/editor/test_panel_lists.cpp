/*
 * Works out what the panel's combos list and where its captures go, from GAME_DATA and the typed
 * name. Scene entries are read from the selected scene's first boxCount BOXes, and "無" at the
 * front puts entry numbers one ahead of list positions. FillMainEventCombos also leaves its list
 * and count in GAME_DATA, where ChooseFilterEntry checks against the count and OutlineFilterPasses
 * looks up the main event.
 */
#include "editor/test_panel_lists.h"

#include <cstdio>
#include <cstring>

#include "editor/record_list.h"
#include "win32/paths.h"
#include "win32/text.h"

namespace {

// Indexed from 0, so index 9 is combo entry 10. The three null names must stay at 6 to 8, because
// FillCameraCombo asks PartySlotName for slot i - 6 there.
constexpr const char* kBattleCameras[21] = {
    "開場劇情-我方1", "開場劇情-我方2", "開場劇情-我方3", "我方全體-攻擊1", "我方全體-攻擊2", "我方全體-攻擊3",
    nullptr,          nullptr,          nullptr,          "藍龍精靈-攻擊",  "大藍龍-攻擊",    "開場劇情-敵方1",
    "開場劇情-敵方2", "開場劇情-敵方3", "開場劇情-敵方4", "開場劇情-NPC",   "敵方攻擊1",      "敵方攻擊2",
    "敵方攻擊3",      "敵方攻擊4",      "敵方攻擊5",
};

// Null also when the scene has no BOX array, so callers may index boxes without a further test.
const SCENE_DATA* CurrentScene(const GAME_DATA& gd) {
  const int s = gd.selection[SEL_SCENE];
  if (!gd.scenes || s < 0 || s >= kSceneCount || !gd.scenes[s].boxes) return nullptr;
  return &gd.scenes[s];
}

int UsedBoxLimit(const SCENE_DATA& scene) {
  return scene.boxCount < kBoxesPerScene ? scene.boxCount : kBoxesPerScene;
}

}  // namespace

std::vector<std::string> FillCameraCombo(const GAME_DATA& gd) {
  std::vector<std::string> items{qv::Utf8ToBig5("無")};
  // The title menu is tested first, so its cameras are listed even if battleState is not 0.
  if (gd.sessionFlag == 1 && gd.screen == 1) {
    for (int i = 1; i <= 15; ++i) items.push_back(qv::Utf8ToBig5("鏡頭") + std::to_string(i));
  } else if (gd.battle.battleState != 0) {
    // Cameras 6 to 8 watch the first three party members attack, named as the database names them.
    for (int i = 0; i < 21; ++i)
      items.push_back(qv::Utf8ToBig5(kBattleCameras[i] ? kBattleCameras[i] : PartySlotName(gd, i - 6) + "-攻擊"));
  } else if (const SCENE_DATA* scene = CurrentScene(gd)) {
    for (int b = 0; b < UsedBoxLimit(*scene); ++b) {
      if (scene->boxes[b].boxType != BOX_CAMERA) continue;
      // A camera BOX without a name is listed by its number, as the BOX list labels its row.
      std::string name(RecordText(scene->boxes[b].name));
      if (name.empty()) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", b);
        name = number;
      }
      items.push_back(name);
    }
  }
  return items;
}

std::vector<std::string> FillMainEventCombos(GAME_DATA& gd) {
  std::vector<std::string> items{qv::Utf8ToBig5("無")};
  bool seen[kMainEventCount] = {};
  int count = 0;
  if (const SCENE_DATA* scene = CurrentScene(gd); scene && gd.boxFilterList) {
    for (int b = 0; b < UsedBoxLimit(*scene); ++b) {
      const EVENT_BOX& box = scene->boxes[b];
      // The table test must come before seen[], which has only kMainEventCount elements. BOXes of
      // main events 4, 7, 4 give the list 4, 7.
      if (box.boxType == BOX_EMPTY || box.mainEvent >= kMainEventCount || seen[box.mainEvent]) continue;
      seen[box.mainEvent] = true;
      gd.boxFilterList[count++] = box.mainEvent;
    }
  }
  // Written without a usable scene too: the count is then 0 and ChooseFilterEntry takes only entry
  // 0.
  gd.boxFilterCount = count;
  const std::string format = qv::Utf8ToBig5("(主事件:%d) %s");
  for (int k = 0; k < count; ++k) {
    const int m = gd.boxFilterList[k];
    const std::string name = gd.mainEvents ? std::string(RecordText(gd.mainEvents[m].name)) : std::string();
    char line[128];
    std::snprintf(line, sizeof line, format.c_str(), m, name.c_str());
    items.emplace_back(line);
  }
  return items;
}

std::vector<std::string> MainEventStateChoices() {
  return {qv::Utf8ToBig5("未完成"), qv::Utf8ToBig5("己完成")};
}

std::string CaptureName(const std::string& typed) {
  return typed.substr(0, qv::Big5CutLength(typed, kCaptureNameBytes));
}

// The stored path stays relative: "demo" becomes "Capture\demo.avi". The folder name is appended
// to dataPath directly, so dataPath must end with its own separator.
void SetCapturePath(GAME_DATA& gd, const std::string& typed, bool picture) {
  const std::string path = "Capture\\" + CaptureName(typed) + (picture ? ".jpg" : ".avi");
  qv::Big5CopyTruncate(gd.aviPath, sizeof gd.aviPath, path);
  qv::MakeDirectories(std::string(RecordText(gd.dataPath)) + "Capture");
}

std::string CaptureFilePath(const GAME_DATA& gd, const char* path) {
  const std::string p(RecordText(path, 32));
  // A leading slash or backslash, or a colon as second character, marks a path to leave alone, as
  // in "C:\a.avi"; an empty path gives the data folder itself.
  const bool absolute = !p.empty() && (p[0] == '/' || p[0] == '\\' || (p.size() > 1 && p[1] == ':'));
  return absolute ? p : std::string(RecordText(gd.dataPath)) + p;
}
