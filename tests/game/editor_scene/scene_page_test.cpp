// The scene page in the 3-D view's scene panel: its controls and their fields, what showing a scene
// leaves alone, the number rules, the entry camera and the fog colour.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/db_files.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "mfc/afxdlgs.h"

namespace {

struct Editor {
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  ScriptedModalService modal;
  ModalService* old = nullptr;
  Editor() : gd(*data) {
    gd.running = 1;
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
    old = SetModalService(&modal);
  }
  ~Editor() { SetModalService(old); }
  SceneList& list() { return main.m_GameView.m_SceneList; }
  ScenePage& page() { return list().Page(); }
  SCENE_DATA& scene() { return gd.scenes[gd.curScene()]; }
  CEdit& edit(int id) { return *static_cast<CEdit*>(page().Control(id)); }
  CComboBox& combo(int id) { return *static_cast<CComboBox*>(page().Control(id)); }
  CButton& button(int id) { return *static_cast<CButton*>(page().Control(id)); }
  void Show(int scene) {
    gd.curScene() = scene;
    page().Refresh();
  }
};

// The page's fields as the editor's layout names them, written here apart from the page's own
// tables so that a transposed id in either shows up.
struct FloatCase {
  int id;
  float* (*field)(SCENE_DATA&);
  const char* format;
  bool written;
};
const FloatCase kFloats[] = {
    {1018, [](SCENE_DATA& s) { return &s.scenePoint[0]; }, "%.3f", true},
    {1020, [](SCENE_DATA& s) { return &s.scenePoint[1]; }, "%.3f", true},
    {1021, [](SCENE_DATA& s) { return &s.scenePoint[2]; }, "%.3f", true},
    {1025, [](SCENE_DATA& s) { return &s.fogStart; }, "%.3f", true},
    {1026, [](SCENE_DATA& s) { return &s.fogEnd; }, "%.3f", true},
    {1034, [](SCENE_DATA& s) { return &s.entryAngles[0]; }, "%.3f", false},
    {1035, [](SCENE_DATA& s) { return &s.entryAngles[1]; }, "%.3f", false},
    {1036, [](SCENE_DATA& s) { return &s.entryAngles[2]; }, "%.3f", false},
    {1030, [](SCENE_DATA& s) { return &s.entryLookAt.x; }, "%.3f", false},
    {1031, [](SCENE_DATA& s) { return &s.entryLookAt.y; }, "%.3f", false},
    {1032, [](SCENE_DATA& s) { return &s.entryLookAt.z; }, "%.3f", false},
    {1033, [](SCENE_DATA& s) { return &s.entryZoom; }, "%.3f", false},
    {1027, [](SCENE_DATA& s) { return &s.viewDistance; }, "%.1f", true},
    {1039, [](SCENE_DATA& s) { return &s.sceneExtra[0]; }, "%.2f", true},
    {1041, [](SCENE_DATA& s) { return &s.sceneExtra[1]; }, "%.2f", true},
    {1040, [](SCENE_DATA& s) { return &s.sceneExtra[2]; }, "%.2f", true},
};
struct ByteCase {
  int id;
  uint8_t* (*field)(SCENE_DATA&);
  int entries;  // combo boxes: how many; check boxes: 0
};
const ByteCase kBytes[] = {
    {1051, [](SCENE_DATA& s) { return &s.sceneType; }, 7},
    {1052, [](SCENE_DATA& s) { return &s.music; }, 67},
    {1053, [](SCENE_DATA& s) { return &s.cameraView; }, 2},
    {1054, [](SCENE_DATA& s) { return &s.sceneSpeed; }, 5},
    {1055, [](SCENE_DATA& s) { return &s.npcShadowLight; }, 2},
    {1056, [](SCENE_DATA& s) { return &s.scenePeople; }, 5},
    {1013, [](SCENE_DATA& s) { return &s.sceneSwitchC; }, 0},
    {1014, [](SCENE_DATA& s) { return &s.sceneSwitchB; }, 0},
    {1015, [](SCENE_DATA& s) { return &s.sceneSwitchA; }, 0},
};

std::string Fmt(const char* f, float v) {
  char b[64];
  std::snprintf(b, sizeof b, f, double(v));
  return b;
}

// The database image less the scene's own bytes that a case may change.
std::vector<uint8_t> Image(const GAME_DATA& gd) { return BuildDatabaseImage(gd); }

TEST(ScenePageTable, EveryControlShowsAndStoresItsOwnField) {
  Editor e;
  ASSERT_TRUE(e.page().IsWindow());
  e.gd.curScene() = 7;
  SCENE_DATA& s = e.scene();
  // Field -> control: every float a value of its own, shown in its control's format.
  for (size_t i = 0; i < std::size(kFloats); ++i) *kFloats[i].field(s) = 10.125f + float(i);
  e.Show(7);
  for (size_t i = 0; i < std::size(kFloats); ++i)
    EXPECT_EQ(e.edit(kFloats[i].id).GetWindowText(), Fmt(kFloats[i].format, 10.125f + float(i))) << kFloats[i].id;
  // Control -> field: typing into one edit changes its field and nothing else.
  for (size_t i = 0; i < std::size(kFloats); ++i) {
    const FloatCase& c = kFloats[i];
    const std::vector<uint8_t> before = Image(e.gd);
    const float old = *c.field(s);
    e.edit(c.id).UserType("-3.5");
    if (c.written) {
      EXPECT_EQ(*c.field(s), -3.5f) << c.id;
      *c.field(s) = old;
    }
    EXPECT_EQ(Image(e.gd), before) << c.id << (c.written ? " changed another field" : " is shown only");
  }
  // Combo and check boxes: the index or the tick is the stored value.
  for (const ByteCase& c : kBytes) {
    for (const ByteCase& k : kBytes) *k.field(s) = 0;
    *c.field(s) = 1;
    e.Show(7);
    for (const ByteCase& k : kBytes) {
      const int shown = k.entries ? e.combo(k.id).GetCurSel() : e.button(k.id).GetCheck();
      EXPECT_EQ(shown, &k == &c ? 1 : 0) << "showing " << c.id << ", control " << k.id;
    }
    if (c.entries) {
      EXPECT_EQ(e.combo(c.id).GetCount(), c.entries) << c.id;
      e.combo(c.id).UserSelect(c.entries - 1);
      EXPECT_EQ(*c.field(s), c.entries - 1) << c.id;
    } else {
      e.button(c.id).UserClick();
      EXPECT_EQ(*c.field(s), 0) << c.id;
    }
    for (const ByteCase& k : kBytes)
      if (&k != &c) { EXPECT_EQ(*k.field(s), 0) << c.id << " wrote " << k.id; }
  }
  // The page's own tables hold exactly these ids.
  std::set<int> expected, tables;
  for (const FloatCase& c : kFloats) expected.insert(c.id);
  for (const ByteCase& c : kBytes) expected.insert(c.id);
  for (const SCENE_FLOAT_CONTROL& c : SceneFloatControls()) EXPECT_TRUE(tables.insert(c.id).second) << c.id;
  for (const SCENE_BYTE_CONTROL& c : SceneComboControls()) EXPECT_TRUE(tables.insert(c.id).second) << c.id;
  for (const SCENE_BYTE_CONTROL& c : SceneCheckControls()) EXPECT_TRUE(tables.insert(c.id).second) << c.id;
  EXPECT_EQ(tables, expected);
}

TEST(ScenePageTable, ChoiceTexts) {
  Editor e;
  e.Show(0);
  EXPECT_EQ(e.combo(1052).GetLBText(0), "01.主選單");
  EXPECT_EQ(e.combo(1052).GetLBText(66), "67.動畫-結界");
  EXPECT_EQ(e.combo(1051).GetLBText(6), "大地圖景");
  EXPECT_EQ(e.combo(1053).GetLBText(1), "1: 固定視角");
  EXPECT_EQ(e.combo(1054).GetLBText(4), "加快");
  EXPECT_EQ(e.combo(1055).GetLBText(1), "場景中間");
  EXPECT_EQ(e.combo(1056).GetLBText(4), "雲民族");
}

// The party members' themes are named as the database names the members: a renamed hero is named
// in his theme's title when the page shows a scene again; a member without a name keeps her label.
TEST(ScenePageTable, TheMembersThemesAreNamedByTheDatabase) {
  Editor e;
  StoreFieldText(e.gd.characters[1].name, sizeof e.gd.characters[1].name, "塔維爾");
  StoreFieldText(e.gd.characters[5].name, sizeof e.gd.characters[5].name, "");
  e.Show(0);
  EXPECT_EQ(e.combo(1052).GetLBText(23), "24.塔維爾主題");
  EXPECT_EQ(e.combo(1052).GetLBText(24), "25.Liressa主題");
  EXPECT_EQ(e.combo(1052).GetLBText(25), "26.Obren主題");
  StoreFieldText(e.gd.characters[1].name, sizeof e.gd.characters[1].name, "泰佛");
  e.Show(1);
  EXPECT_EQ(e.combo(1052).GetLBText(23), "24.泰佛主題");
}

TEST(ScenePage, ShowingEveryScenePreservesEveryStoredByte) {
  Editor e;
  for (int i = 0; i < kSceneCount; ++i) {
    SCENE_DATA& s = e.gd.scenes[i];
    s.fogStart = 12.3456f + float(i);
    s.scenePoint[1] = -0.00049f;
    s.sceneExtra[2] = 1.0f / 3.0f;
    s.viewDistance = 600.04f;
    s.entryZoom = i % 2 ? 0.12345f : 0.0f;
    s.music = uint8_t(i % 90);  // beyond the 67 titles for some
    s.sceneSwitchA = 2;         // neither ticked nor cleared
    s.maxCharacters = uint8_t(i % 256);
    std::snprintf(s.name, sizeof s.name, "scene %d", i);
  }
  const std::vector<uint8_t> before = Image(e.gd);
  e.list().Fill(kSceneCount);
  for (int i = 0; i < kSceneCount; ++i) e.list().SendMessage(WM_LIST_SELECT, 0, i);
  for (int i = 0; i < kSceneCount; ++i) e.Show(i);
  EXPECT_EQ(Image(e.gd), before);
  e.Show(0);
  EXPECT_EQ(e.edit(1025).GetWindowText(), "12.346");
  EXPECT_EQ(e.gd.scenes[0].fogStart, 12.3456f);
}

TEST(ScenePage, MostCharactersIsCappedBeforeItsByteIsTaken) {
  struct Case {
    const char* typed;
    int stored;
  } cases[] = {{"45", 45}, {"250", 45}, {"300", 45}, {"x", 45}, {"199", 199}, {"1234567890", 199}, {"12abc", 199}, {"", 0}};
  Editor e;
  e.Show(4);
  for (const Case& c : cases) {
    e.edit(1029).UserType(c.typed);
    EXPECT_EQ(e.scene().maxCharacters, c.stored) << c.typed;
    e.edit(1029).UserLeave();
  }
  e.scene().maxCharacters = 77;
  e.Show(4);
  EXPECT_EQ(e.edit(1029).GetWindowText(), "77");
}

TEST(ScenePage, NameAndViewDistance) {
  Editor e;
  e.list().Fill(kSceneCount);
  e.gd.curScene() = 2;
  e.page().Refresh();
  e.edit(1017).UserType(std::string(40, 'a'));
  EXPECT_EQ(std::string(e.scene().name), std::string(31, 'a'));
  EXPECT_EQ(e.list().RowAt(2)->value, std::string(31, 'a'));  // the row is relabelled at once
  e.gd.inputMode = MODE_IDLE;
  e.edit(1027).UserType("750.5");
  EXPECT_EQ(e.scene().viewDistance, 750.5f);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(e.gd.inputCode, 110u);
  EXPECT_EQ(e.gd.inputArg, 1u);
  e.edit(1018).UserType("12.345678");
  e.edit(1018).UserLeave();
  e.edit(1018).UserType("12.3456789012");  // more than nine characters: refused
  EXPECT_EQ(e.scene().scenePoint[0], 12.345678f);
}

TEST(ScenePage, EntryCameraCheck) {
  Editor e;
  SCENE_DATA& a = e.gd.scenes[1];
  a.entryLookAt = VEC3{1, 2, 3};
  SCENE_DATA& b = e.gd.scenes[2];
  std::memset(b.entryAngles, 0, sizeof b.entryAngles);
  b.entryLookAt = VEC3{0, 0, 0};
  b.entryZoom = 0;
  e.Show(1);
  EXPECT_EQ(e.button(1016).GetCheck(), BST_CHECKED);
  e.Show(2);
  EXPECT_EQ(e.button(1016).GetCheck(), BST_UNCHECKED) << "cleared right after a scene with an entry camera";
  // Ticking asks the view for its camera as the scene's entry camera (argument 0 set, not left over).
  e.gd.inputMode = MODE_IDLE;
  e.gd.inputArg = 7;
  e.button(1016).UserClick();
  EXPECT_EQ(e.gd.inputMode, 2u);
  EXPECT_EQ(e.gd.inputCode, 160u);
  EXPECT_EQ(e.gd.inputArg, 0u);
  // Unticking clears the seven floats and nothing else.
  e.Show(1);
  a.entryAngles[0] = 0.5f;
  a.entryZoom = 2.0f;
  SCENE_DATA expected = a;
  std::memset(expected.entryAngles, 0, sizeof expected.entryAngles);
  expected.entryLookAt = VEC3{0, 0, 0};
  expected.entryZoom = 0;
  e.button(1016).UserClick();
  EXPECT_EQ(std::memcmp(&a, &expected, sizeof a), 0);
  EXPECT_EQ(e.edit(1031).GetWindowText(), "0.000");
}

TEST(ScenePage, FogColourThroughTheColourDialog) {
  Editor e;
  e.Show(3);
  e.scene().fogColour = 0x00102030;
  e.Show(3);
  EXPECT_EQ(e.page().Swatch().Color(), RGB(0x10, 0x20, 0x30));
  // Cancelled: nothing changes, nothing is asked of the view.
  e.gd.inputMode = MODE_IDLE;
  e.modal.Push({false, "", 0});
  e.page().Swatch().UserClick();
  EXPECT_EQ(e.scene().fogColour, 0x00102030u);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_IDLE));
  // Pure red.
  e.modal.Push({true, "", RGB(255, 0, 0)});
  e.page().Swatch().UserClick();
  ASSERT_EQ(e.modal.calls.size(), 2u);
  EXPECT_EQ(e.modal.calls[1].kind, "color");
  EXPECT_EQ(e.modal.calls[1].colour, RGB(0x10, 0x20, 0x30));  // it opens at the stored colour
  EXPECT_EQ(e.scene().fogColour, 0x00FF0000u);
  EXPECT_EQ(e.page().Swatch().Color(), RGB(255, 0, 0));
  EXPECT_EQ(e.gd.inputMode, 2u);
  EXPECT_EQ(e.gd.inputCode, 110u);
  EXPECT_EQ(e.gd.inputArg, 1u);
}

TEST(ScenePage, TheSwatchPaintsItsColourInsideItsEdge) {
  struct Recorder : CPainter {
    std::vector<std::pair<RECT, COLORREF>> fills;
    void FillRect(const RECT& r, COLORREF c) override { fills.push_back({r, c}); }
    void SunkenEdge(const RECT&, int) override {}
    void Text(int, int, const std::string&, int) override {}
    void InvertLine(int, int, int) override {}
  } painter;
  Editor e;
  e.scene().fogColour = 0x0000FF00;
  e.page().Refresh();
  e.page().Swatch().Paint(painter);
  ASSERT_EQ(painter.fills.size(), 1u);
  const RECT r = e.page().Swatch().GetWindowRect();
  EXPECT_EQ(painter.fills[0].first.left, 3);
  EXPECT_EQ(painter.fills[0].first.bottom, (r.bottom - r.top) - 3);
  EXPECT_EQ(painter.fills[0].second, RGB(0, 255, 0));
}

}  // namespace

namespace {

TEST(ScenePage, EditsGoToTheSceneOnScreenWhileTheViewHasNotSwitched) {
  Editor e;
  e.list().Fill(kSceneCount);
  e.gd.curScene() = 3;
  e.page().Refresh();
  const SCENE_DATA three = e.gd.scenes[3];
  // Scene 8 is chosen; the view's switch has not happened (or was refused).
  e.list().SendMessage(WM_LIST_SELECT, 0, 8);
  ASSERT_EQ(e.gd.curScene(), 3);
  EXPECT_EQ(e.page().ShownScene(), 8);
  e.edit(1017).UserType("eight");
  e.combo(1054).UserSelect(3);
  EXPECT_EQ(std::string(e.gd.scenes[8].name), "eight");
  EXPECT_EQ(e.list().RowAt(8)->value, "eight");
  EXPECT_EQ(e.gd.scenes[8].sceneSpeed, 3);
  EXPECT_EQ(std::memcmp(&e.gd.scenes[3], &three, sizeof three), 0);
}

}  // namespace
