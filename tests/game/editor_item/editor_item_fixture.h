// The editor opened on the attribute database as a user opens it, with the data folder in a
// temporary folder, and the gestures the tests drive its controls with.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/db_files.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "runtime/main_dialog.h"

namespace itemtest {

// Gives every table a few recognisable records, so a stray write shows in the image.
inline void Seed(GAME_DATA& gd) {
  for (int i = 0; i < 6; ++i) {
    ITEM_DATA& it = gd.items[i];
    SetRecordText(it.name, ("Item" + std::to_string(i)).c_str());
    it.category = uint8_t(i % 4);
    it.price = uint16_t(100 * i + 7);
    for (int v = 0; v < 30; ++v) it.values[v] = (v * 7 + i) % 5 - 1;  // -1 .. 3
  }
  gd.items[1].values[10] = -5;
  for (int t = 0; t < 3; ++t) {
    LEVEL_DATA& l = gd.levelUps[t];
    SetRecordText(l.name, ("Table" + std::to_string(t)).c_str());
    for (int i = 0; i < kLevels; ++i) {
      l.expTable[i] = uint32_t(i * 100 + t);
      for (int k = 0; k < 6; ++k) l.gains[k][i] = uint8_t(i + k + t);
      l.magicAt[i] = uint8_t(i % 3);
    }
  }
  gd.levelUps[2].expTable[50] = 3000000000u;  // ten digits: more than a typed number holds
  SetRecordText(gd.magics[17].name, "Fire");
  SCENE_DATA& sc = gd.scenes[0];
  SetRecordText(sc.boxes[0].name, "Door");
  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 500, 998, 999}) {
    SetRecordText(sc.talks[k].title, ("Who" + std::to_string(k)).c_str());
    SetRecordText(sc.talks[k].text, ("Line" + std::to_string(k)).c_str());
    sc.talks[k].speaker = uint8_t(k % 7);
    sc.talks[k].pose = uint8_t(k % 13);
  }
  sc.talkCount = 0;
  for (int k = 0; k < kTalksPerScene; ++k)
    if (TalkUsed(sc.talks[k])) sc.talkCount = uint16_t(k + 1);
}

struct Editor {
  fixture::TempDir dir;
  fixture::ScopedDataEnv env{dir};
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  Editor() : gd(*data) {
    SetRecordText(gd.dataPath, (dir.Path() + "/").c_str());
    Seed(gd);
    gd.running = 1;
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
    main.Tab().UserSelect(1);
  }
  AttribDbDialog& db() { return main.m_AttribDb; }
  void ShowTab(int tab) { db().Tab().UserSelect(tab); }
};

// A click on row `row` of a list (scrolled so the row is at the top).
inline void ClickRow(PropertyList& list, int row) {
  list.SetTopIndex(row);
  list.OnLButtonDown(POINT{100, 5});
  list.OnLButtonUp(POINT{100, 5});
}

// The author types the text into the field and leaves it.
inline void Type(CEdit* e, const std::string& text) {
  ASSERT_NE(e, nullptr);
  e->UserType(text);
  e->UserLeave();
}
inline void Click(CButton* b) {
  ASSERT_NE(b, nullptr);
  b->UserClick();
}
inline void Choose(CComboBox* c, int index) {
  ASSERT_NE(c, nullptr);
  c->UserSelect(index);
}

inline std::vector<uint8_t> Image(const GAME_DATA& gd) { return BuildDatabaseImage(gd); }

}  // namespace itemtest
