// The event BOX list and page in the editor's 3-D view host: showing a BOX, editing its fields
// through the controls, the command list and its buttons, the clipboard and the colour button.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "editor/command_records.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"

namespace {

constexpr int kScene = 0;

struct Editor {
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  ScriptedModalService modal;
  ModalService* oldModal = nullptr;
  Editor() : gd(*data) {
    gd.running = 1;
    gd.curScene() = kScene;
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
    oldModal = SetModalService(&modal);
  }
  ~Editor() { SetModalService(oldModal); }
  SCENE_DATA& scene() { return gd.scenes[kScene]; }
  EVENT_BOX& box(int i) { return scene().boxes[i]; }
  BoxList& list() { return main.m_GameView.m_BoxList; }
  BoxPage& page() { return list().Page(); }
  // The event layer: the BOX list with its 200 rows and the page's 50 command rows.
  void OpenBoxTab() { main.m_GameView.LeftTab().UserSelect(1); }
  // A click on row `row` of the BOX list, as the user chooses a BOX.
  void ChooseBox(int row) {
    PropertyList& l = list().List();
    l.SetTopIndex(row);
    l.OnLButtonDown(POINT{100, 5});
    l.OnLButtonUp(POINT{100, 5});
  }
  void ClickCommandRow(int row) {
    page().Commands().SetTopIndex(row);
    page().Commands().OnLButtonDown(POINT{60, 5});
  }
  // The author types the text into the field and leaves it.
  void Type(int id, const std::string& text) {
    page().Edit(id)->UserType(text);
    page().Edit(id)->UserLeave();
  }
  void Choose(int id, int entry) { page().Combo(id)->UserSelect(entry); }
  void Click(int id) { page().Button(id)->UserClick(); }
};

void SetText(EVENT_CMD& c, const char* t) {
  std::memset(c.text, 0, sizeof c.text);
  std::strncpy(c.text, t, sizeof c.text - 1);
}

// A talk command whose two block bytes hold `n`.
void MakeCommand(EVENT_CMD& c, int n) {
  const uint8_t block[2] = {uint8_t(n), uint8_t(n >> 8)};
  SetCommandWithBlock(c, CMD_TALK, block);
  SetText(c, ("cmd" + std::to_string(n)).c_str());
}

std::vector<int> Tags(const EVENT_BOX& b) {
  std::vector<int> v;
  for (int i = 0; i < kCommandsPerBox; ++i) v.push_back(b.commands[i].code ? int(CmdU16(b.commands[i], 0)) : -1);
  return v;
}

std::vector<uint8_t> Image(GAME_DATA& gd) {
  RecountAllScenes(gd);
  return BuildDatabaseImage(gd);
}

TEST(BoxPage, ShowsTheChosenBoxAndWritesNothingBack) {
  Editor e;
  EVENT_BOX& b = e.box(5);
  StoreFieldText(b.name, sizeof b.name, "城門守衛");
  b.boxType = BOX_BATTLE;
  b.target = 7;
  b.targetArg = 3;
  b.centre = VEC3{1.5f, -2.25f, 300.0625f};  // not kept by the shown text
  b.size = VEC3{4, 5, 6};
  b.editAxis = 2;
  b.facing = 1.25f;
  b.triggerDistance = 12.5f;
  b.battleSet = 1;
  b.mainEvent = 42;
  b.walkValue = 77;
  b.walkTrigger = 1;
  b.pathSpeed = 3;
  b.pathMode = 1;
  b.runMode = 2;
  b.boxLinks[1] = 150;
  b.conditions[2] = 3;
  b.colour[0] = 12;
  MakeCommand(b.commands[0], 1);
  MakeCommand(b.commands[1], 2);
  e.box(6).boxType = BOX_CHARACTER;  // no points: a written-back count would allocate one
  e.box(7).boxType = BOX_STORY;  // axis 0 shows x: a written-back size would set all three to it
  e.box(7).editAxis = 0;
  e.box(7).size = VEC3{4, 5, 6};
  e.OpenBoxTab();
  const std::vector<uint8_t> before = Image(e.gd);
  e.ChooseBox(5);
  ASSERT_EQ(e.gd.curBox(), 5);
  EXPECT_EQ(e.kept.kind, REC_EVENT_BOX);
  BoxPage& p = e.page();
  EXPECT_EQ(p.Edit(1017)->GetWindowText(), "城門守衛");
  EXPECT_EQ(p.Edit(1018)->GetWindowText(), "1.500");
  EXPECT_EQ(p.Edit(1020)->GetWindowText(), "-2.250");
  EXPECT_EQ(p.Edit(1022)->GetWindowText(), "5.000");  // the y size on axis 2
  EXPECT_EQ(p.Edit(1023)->GetWindowText(), "1.250");
  EXPECT_EQ(p.Edit(1026)->GetWindowText(), "12.50");
  EXPECT_EQ(p.Edit(1027)->GetWindowText(), "42");
  EXPECT_EQ(p.Edit(1029)->GetWindowText(), "77");
  EXPECT_EQ(p.Button(1009)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(p.Button(1008)->GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(p.Combo(1051)->GetCurSel(), BOX_BATTLE);
  EXPECT_EQ(p.Combo(1058)->GetCount(), kBattleCount);
  EXPECT_EQ(p.Combo(1058)->GetCurSel(), 7);
  EXPECT_EQ(p.Combo(1062)->GetLBText(3), "戰鬥隊形4");
  EXPECT_EQ(p.Combo(1062)->GetCurSel(), 3);
  EXPECT_EQ(p.Combo(1052)->GetCurSel(), 2);
  EXPECT_EQ(p.Combo(1053)->GetCurSel(), 3);
  EXPECT_EQ(p.Combo(1055)->GetCurSel(), 2);
  EXPECT_EQ(p.Combo(1057)->GetCurSel(), 150);
  EXPECT_EQ(p.Combo(1057)->GetCount(), kItemCount);
  EXPECT_EQ(p.Combo(1060)->GetCurSel(), 1);
  EXPECT_EQ(p.Combo(1061)->GetCurSel(), 1);
  EXPECT_EQ(p.Combo(1072)->GetCurSel(), 3);
  EXPECT_EQ(p.Combo(1069)->GetCount(), 3);  // 0 .. commandCount
  EXPECT_EQ(p.Commands().GetRowValue(1), "cmd2");
  EXPECT_EQ(p.Swatch().colour, RGB(12, 0, 0));
  // Showing other BOXes and this one again changes nothing of the data.
  e.ChooseBox(6);
  e.ChooseBox(7);
  e.ChooseBox(5);
  p.Refresh();
  EXPECT_EQ(Image(e.gd), before);
}

TEST(BoxPage, RowsAreLabelledWithTwoDigits) {
  Editor e;
  e.OpenBoxTab();
  ASSERT_EQ(e.page().CommandRows(), 50);
  EXPECT_EQ(e.page().Commands().Row(9)->name, "09");
  EXPECT_EQ(e.page().Commands().Row(10)->name, "10");
}

TEST(BoxPage, TheTypeSetsTheListsTheCaptionAndTheColour) {
  struct Case {
    int type;
    uint8_t r, g, b;
    int targets, details;
    const char* firstDetail;
  } cases[] = {
      {BOX_CHARACTER, 255, 0, 255, kCharacterCount, 13, " 0.平常"},
      {BOX_EXIT, 0, 0, 255, kSceneCount, kBoxesPerScene, "0:"},
      {BOX_CHEST, 0, 255, 0, kItemCount, 2, "0.關閉"},
      {BOX_STORY, 0, 255, 255, 10, 0, ""},
      {BOX_SOUND, 255, 255, 0, 0, 0, ""},
      {BOX_BATTLE, 255, 160, 160, kBattleCount, 10, "戰鬥隊形1"},
      {BOX_CAMERA, 160, 160, 255, 0, 0, ""},
      {BOX_DELETED, 10, 10, 10, 0, 0, ""},
  };
  Editor e;
  e.OpenBoxTab();
  for (const Case& c : cases) {
    e.box(2).boxType = BOX_STORY;
    e.box(2).colour[0] = 1;
    e.ChooseBox(2);
    e.Choose(1051, c.type);
    const EVENT_BOX& b = e.box(2);
    EXPECT_EQ(b.boxType, c.type);
    EXPECT_EQ(b.colour[0], c.r) << c.type;
    EXPECT_EQ(b.colour[1], c.g) << c.type;
    EXPECT_EQ(b.colour[2], c.b) << c.type;
    EXPECT_EQ(e.page().Combo(1058)->GetCount(), c.targets) << c.type;
    EXPECT_EQ(e.page().Combo(1062)->GetCount(), c.details) << c.type;
    EXPECT_EQ(e.page().Combo(1062)->GetLBText(0), c.firstDetail) << c.type;
    EXPECT_EQ(e.page().Swatch().colour, RGB(c.r, c.g, c.b));
  }
  e.ChooseBox(0);
  e.Choose(1051, BOX_CAMERA);
  EXPECT_EQ(e.page().Caption()->GetWindowText(), "鏡頭物件(眼睛和看到座標)");
  e.Choose(1051, BOX_CHARACTER);
  EXPECT_EQ(e.page().Caption()->GetWindowText(), "人物物件(行走方式)");
  // A type without a caption shows none, whether chosen or shown.
  e.Choose(1051, BOX_CHEST);
  EXPECT_EQ(e.page().Caption()->GetWindowText(), "");
  e.box(4).boxType = BOX_CAMERA;
  e.ChooseBox(4);
  EXPECT_EQ(e.page().Caption()->GetWindowText(), "鏡頭物件(眼睛和看到座標)");
  e.box(5).boxType = BOX_STORY;
  e.ChooseBox(5);
  EXPECT_EQ(e.page().Caption()->GetWindowText(), "");
}

TEST(BoxPage, AnExitTargetListsTheBoxesOfTheChosenScene) {
  Editor e;
  StoreFieldText(e.gd.scenes[4].boxes[9].name, 32, "入口");
  e.box(1).boxType = BOX_EXIT;
  e.box(1).targetArg = 9;
  e.OpenBoxTab();
  e.ChooseBox(1);
  e.Choose(1058, 4);
  EXPECT_EQ(e.box(1).target, 4);
  EXPECT_EQ(e.page().Combo(1062)->GetLBText(9), "9:入口");
  EXPECT_EQ(e.page().Combo(1062)->GetCurSel(), 9);
  e.Choose(1062, 11);
  EXPECT_EQ(e.box(1).targetArg, 11);
}

TEST(BoxPage, ACharacterTargetAsksForAnNpcSlotOnlyWhenItHasNone) {
  Editor e;
  e.box(3).boxType = BOX_CHARACTER;
  e.scene().npcSlotOfModel[20] = 1;
  e.OpenBoxTab();
  e.ChooseBox(3);
  e.gd.inputMode = MODE_IDLE;
  e.Choose(1058, 20);  // already slotted
  EXPECT_EQ(e.box(3).target, 20);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_IDLE));
  e.Choose(1058, 21);
  EXPECT_EQ(e.box(3).target, 21);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_REQUEST));
  EXPECT_EQ(e.gd.inputCode, 600u);
  EXPECT_EQ(e.gd.inputArg, 2u);
  EXPECT_EQ(e.gd.inputArg2, 21);
  EXPECT_EQ(e.gd.inputArg3, 2);
  EXPECT_EQ(e.scene().npcSlotOfModel[21], 2);
}

// The size edit writes the axis chosen (all three with XYZ軸), and the line under it shows the
// three sizes stored, so that what a number typed with XYZ軸 did to the height is seen.
TEST(BoxPage, TheSizeEditFollowsTheEditAxis) {
  struct Case {
    int axis;
    VEC3 size;
    const char* shown;
  } cases[] = {{0, {7, 7, 7}, "X 7.00  Y 7.00  Z 7.00"},
               {1, {7, 2, 3}, "X 7.00  Y 2.00  Z 3.00"},
               {2, {1, 7, 3}, "X 1.00  Y 7.00  Z 3.00"},
               {3, {1, 2, 7}, "X 1.00  Y 2.00  Z 7.00"}};
  Editor e;
  e.OpenBoxTab();
  for (const Case& c : cases) {
    e.box(0).boxType = BOX_STORY;
    e.box(0).size = VEC3{1, 2, 3};
    e.ChooseBox(0);
    EXPECT_EQ(e.page().Sizes().GetWindowText(), "X 1.00  Y 2.00  Z 3.00");
    e.Choose(1052, c.axis);
    e.Type(1022, "7");
    EXPECT_EQ(e.box(0).size.x, c.size.x) << c.axis;
    EXPECT_EQ(e.box(0).size.y, c.size.y) << c.axis;
    EXPECT_EQ(e.box(0).size.z, c.size.z) << c.axis;
    EXPECT_EQ(e.page().Sizes().GetWindowText(), c.shown) << c.axis;
  }
  // A resize in the view shows too.
  e.box(0).size = VEC3{16, 26, 16};
  e.page().RefreshPosition();
  EXPECT_EQ(e.page().Sizes().GetWindowText(), "X 16.00  Y 26.00  Z 16.00");
}

// Each option's check box says what it stores, as the game reads it, and writes that field.
TEST(BoxPage, EachOptionSaysWhatItStores) {
  struct Case {
    int id;
    const char* caption;
    uint8_t EVENT_BOX::*field;
  } cases[] = {
      {1008, "滑鼠點選", &EVENT_BOX::clickable},       {1009, "走入換場景", &EVENT_BOX::walkTrigger},
      {1010, "選項3(未用)", &EVENT_BOX::boxSwitchC},   {1011, "選項4(未用)", &EVENT_BOX::boxSwitchD},
      {1012, "開箱執行事件", &EVENT_BOX::chestEvent},  {1015, "說話不轉身", &EVENT_BOX::idleOff},
  };
  Editor e;
  e.box(8).boxType = BOX_CHARACTER;
  e.OpenBoxTab();
  e.ChooseBox(8);
  for (const Case& c : cases) {
    EXPECT_EQ(e.page().Button(c.id)->GetWindowText(), c.caption) << c.id;
    e.Click(c.id);
    EXPECT_EQ(e.box(8).*c.field, 1) << c.caption;
    e.Click(c.id);
    EXPECT_EQ(e.box(8).*c.field, 0) << c.caption;
  }
}

// The notes under 速度 and 滑鼠點選 say what stops a camera rail or a person's path from moving,
// and a person from being spoken to or a chest from being opened; they follow each change.
TEST(BoxPage, TheNotesSayWhatTheBoxNeedsToMoveAndToBeClicked) {
  struct Case {
    const char* what;
    int type, points, speed, clickable;
    const char* rail;   // a piece of the note under 速度 ("" for none)
    const char* click;  // a piece of the note under 滑鼠點選
  } cases[] = {
      {"a new camera BOX", BOX_CAMERA, 1, 0, 0, "要 2 組以上座標", ""},
      {"a camera rail without a speed", BOX_CAMERA, 2, 0, 0, "速度請選第一級以上", ""},
      {"a camera rail that moves", BOX_CAMERA, 3, 2, 0, "鏡頭沿 3 組座標移動", ""},
      {"a person on a path without a speed", BOX_CHARACTER, 2, 0, 1, "人物不會走動", ""},
      {"a person standing, not clickable", BOX_CHARACTER, 1, 0, 0, "", "不能和這個人物說話"},
      {"a person walking, clickable", BOX_CHARACTER, 2, 1, 1, "", ""},
      {"a chest not clickable", BOX_CHEST, 1, 0, 0, "", "不能開啟這個寶箱"},
      {"a story BOX", BOX_STORY, 1, 0, 0, "", ""},
  };
  auto has = [](const std::string& text, const char* piece) {
    return *piece ? text.find(piece) != std::string::npos : text.empty();
  };
  Editor e;
  e.OpenBoxTab();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EVENT_BOX& b = e.box(9);
    b.boxType = uint8_t(c.type);
    ApplyPointCount(b, c.points);
    b.pathSpeed = uint8_t(c.speed);
    b.clickable = uint8_t(c.clickable);
    e.ChooseBox(9);
    EXPECT_TRUE(has(e.page().RailNote().GetWindowText(), c.rail)) << e.page().RailNote().GetWindowText();
    EXPECT_TRUE(has(e.page().ClickNote().GetWindowText(), c.click)) << e.page().ClickNote().GetWindowText();
  }
  // The notes follow the author's changes on the page.
  e.box(10).boxType = BOX_STORY;
  e.ChooseBox(10);
  e.Choose(1051, BOX_CAMERA);
  EXPECT_NE(e.page().RailNote().GetWindowText().find("要 2 組以上座標"), std::string::npos);
  e.Type(1025, "2");
  EXPECT_NE(e.page().RailNote().GetWindowText().find("速度請選第一級以上"), std::string::npos);
  e.Choose(1053, 3);
  EXPECT_NE(e.page().RailNote().GetWindowText().find("鏡頭沿 2 組座標移動"), std::string::npos);
  e.Choose(1051, BOX_CHARACTER);
  EXPECT_NE(e.page().ClickNote().GetWindowText().find("不能和這個人物說話"), std::string::npos);
  e.Click(1008);
  EXPECT_EQ(e.page().ClickNote().GetWindowText(), "");
}

TEST(BoxPage, EditsAndChecksWriteTheirFields) {
  Editor e;
  e.box(8).boxType = BOX_STORY;
  e.OpenBoxTab();
  e.ChooseBox(8);
  e.Type(1018, "12.5");
  const uint16_t mainEvent = e.box(8).mainEvent;
  const float z = e.box(8).centre.z;
  e.Type(1021, "abc");  // not a number: refused
  e.Type(1023, "3.14159265358");  // more than nine characters: refused
  e.Type(1023, "3.1415926");
  e.Type(1027, "70000");  // beyond the field: refused
  e.Type(1030, "65");
  e.Choose(1060, 1);
  e.Type(1026, "8.5");
  e.Click(1008);
  e.Click(1015);
  e.Choose(1070, 2);
  e.Choose(1059, 199);
  e.Choose(1069, 0);
  const EVENT_BOX& b = e.box(8);
  EXPECT_EQ(b.centre.x, 12.5f);
  EXPECT_EQ(b.centre.z, z);
  EXPECT_FLOAT_EQ(b.facing, 3.1415926f);
  EXPECT_EQ(b.mainEvent, mainEvent);
  EXPECT_EQ(b.boxValueC, 65);
  EXPECT_EQ(b.battleSet, 1);
  EXPECT_EQ(b.triggerDistance, 8.5f);
  EXPECT_EQ(b.clickable, 1);
  EXPECT_EQ(b.idleOff, 1);
  EXPECT_EQ(b.conditions[0], 2);
  EXPECT_EQ(b.boxLinks[2], 199);
  e.Click(1008);
  EXPECT_EQ(b.clickable, 0);
}

TEST(BoxPage, ANewNameRelabelsTheBoxRow) {
  Editor e;
  e.OpenBoxTab();
  e.ChooseBox(4);
  e.Type(1017, "寶箱");
  EXPECT_EQ(FieldText(e.box(4).name), "寶箱");
  EXPECT_EQ(e.list().List().GetRowValue(4), "寶箱");
}

TEST(BoxPage, ThePointCountAllocatesZeroedPointsFromTheCentre) {
  struct Case {
    int type;
    const char* typed;
    int count, vectors;
  } cases[] = {{BOX_CAMERA, "3", 3, 6}, {BOX_CHARACTER, "0", 1, 1}, {BOX_CHARACTER, "255", 255, 255},
               {BOX_CHARACTER, "1", 1, 1}};
  Editor e;
  e.OpenBoxTab();
  int row = 1;
  for (const Case& c : cases) {
    EVENT_BOX& b = e.box(row);
    b.boxType = uint8_t(c.type);
    b.centre = VEC3{5, 6, 7};
    e.ChooseBox(row++);
    e.Type(1025, c.typed);
    EXPECT_EQ(b.pointCount, c.count) << c.typed;
    ASSERT_GE(b.pointStorage, c.vectors) << c.typed;
    EXPECT_EQ(b.points[0].x, 5.0f);
    EXPECT_EQ(b.points[0].z, 7.0f);
    for (int i = 1; i < c.vectors; ++i) EXPECT_EQ(b.points[i].y, 0.0f) << i;
  }
}

// A BOX the author turns into a person on the page stands where its centre is typed: the point
// its row or its former type left is not where the game puts him.
TEST(BoxPage, APersonMadeOnThePageFollowsHisTypedCentreUntilHisPathIsSet) {
  Editor e;
  e.OpenBoxTab();
  struct Case {
    const char* name;
    uint8_t type;      // before the type is chosen
    VEC3 centre, point;
  } cases[] = {
      {"an empty row", BOX_EMPTY, {0, 0, 0}, {0, 0, 0}},
      {"a story BOX", BOX_STORY, {40, 0, 10}, {0, 0, 0}},
      {"an exit with its marker", BOX_EXIT, {40, 0, 10}, {90, 0, -90}},
  };
  int row = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EVENT_BOX& b = e.box(row);
    b.boxType = c.type;
    b.centre = c.centre;
    b.pointCount = 1;
    SetBoxPointStorage(b, 1);
    b.points[0] = c.point;
    e.ChooseBox(row++);
    e.Choose(1051, BOX_CHARACTER);
    e.Type(1018, "-60");
    e.Type(1020, "0");
    e.Type(1021, "-60");
    EXPECT_EQ(b.points[0].x, -60.0f);
    EXPECT_EQ(b.points[0].y, 0.0f);
    EXPECT_EQ(b.points[0].z, -60.0f);
    // Once the author has set his way point elsewhere, a typed centre leaves it.
    b.points[0] = VEC3{12, 0, 34};
    e.Type(1018, "-70");
    EXPECT_EQ(b.centre.x, -70.0f);
    EXPECT_EQ(b.points[0].x, 12.0f);
  }
}

TEST(BoxPage, ThePointButtonOpensTheDialogOfTheType) {
  Editor e;
  e.box(1).boxType = BOX_CAMERA;
  e.box(2).boxType = BOX_STORY;
  e.OpenBoxTab();
  e.ChooseBox(1);
  e.Click(1031);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_TRUE(e.page().CameraSet().IsWindowVisible());
  EXPECT_FALSE(e.page().WalkSet().IsWindowVisible());
  EXPECT_EQ(e.box(1).pointCount, 1);  // the shown count 0 gave one pair
  e.page().CameraSet().ShowWindow(SW_HIDE);
  e.ChooseBox(2);
  e.Click(1031);
  EXPECT_FALSE(e.page().CameraSet().IsWindowVisible());
  EXPECT_FALSE(e.page().WalkSet().IsWindowVisible());
}

TEST(BoxPage, ButtonsPostTheirRequests) {
  struct Case {
    int id;
    uint32_t code, arg;
  } cases[] = {{1036, 180, 9}, {1048, 4, 0}};
  Editor e;
  e.OpenBoxTab();
  for (const Case& c : cases) {
    e.gd.inputMode = MODE_IDLE;
    e.gd.inputArg = 9;
    e.Click(c.id);
    EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_EDIT));
    EXPECT_EQ(e.gd.inputCode, c.code);
    EXPECT_EQ(e.gd.inputArg, c.arg);
  }
}

TEST(BoxPage, TheArrivalCameraCheckStoresOrClearsAndShowsTheCurrentBox) {
  Editor e;
  e.box(1).boxType = BOX_EXIT;
  e.box(1).arrivalZoom = 2.0f;
  e.box(2).boxType = BOX_EXIT;
  e.OpenBoxTab();
  e.ChooseBox(1);
  EXPECT_EQ(e.page().Button(1013)->GetCheck(), BST_CHECKED);
  e.ChooseBox(2);  // no stale tick from the BOX before
  EXPECT_EQ(e.page().Button(1013)->GetCheck(), BST_UNCHECKED);
  e.Click(1013);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(e.gd.inputCode, 160u);
  EXPECT_EQ(e.gd.inputArg, 1u);
  e.ChooseBox(1);
  e.Click(1013);
  EXPECT_EQ(e.box(1).arrivalZoom, 0.0f);
}

TEST(BoxPage, TheColourButtonStoresTheChosenColour) {
  Editor e;
  e.box(0).boxType = BOX_STORY;
  e.box(0).colour[1] = 9;
  e.OpenBoxTab();
  e.ChooseBox(0);
  e.modal.Push({false, "", RGB(1, 2, 3)});
  e.Click(1039);
  EXPECT_EQ(e.box(0).colour[1], 9);  // cancelled
  ASSERT_EQ(e.modal.calls.size(), 1u);
  EXPECT_EQ(e.modal.calls[0].colour, RGB(0, 9, 0));  // starts from the BOX colour
  e.modal.Push({true, "", RGB(10, 20, 30)});
  e.Click(1039);
  EXPECT_EQ(e.box(0).colour[0], 10);
  EXPECT_EQ(e.box(0).colour[1], 20);
  EXPECT_EQ(e.box(0).colour[2], 30);
  EXPECT_EQ(e.page().Swatch().colour, RGB(10, 20, 30));
  const RECT button = e.page().Button(1039)->GetWindowRect();
  const RECT swatch = e.page().Swatch().GetWindowRect();
  EXPECT_EQ(swatch.left, button.left + 3);
  EXPECT_EQ(swatch.bottom, button.bottom - 3);
}

TEST(BoxPage, CommandRowClicksDescribeEditAndInsert) {
  Editor e;
  EVENT_BOX& b = e.box(0);
  b.boxType = BOX_STORY;
  for (int i = 0; i < 3; ++i) MakeCommand(b.commands[i], i);
  e.OpenBoxTab();
  e.ChooseBox(0);
  e.ClickCommandRow(2);
  EXPECT_EQ(e.gd.curCommand(), 2);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(e.gd.inputCode, 170u);
  e.gd.inputMode = MODE_IDLE;
  e.gd.inputFlags = 4;
  e.page().Commands().SetTopIndex(1);
  e.page().Commands().OnLButtonDblClk(POINT{60, 5});
  EXPECT_EQ(e.gd.curCommand(), 1);
  EXPECT_EQ(e.gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(e.gd.inputFlags, 0u);
  EXPECT_TRUE(e.page().Events().IsWindowVisible());
  EXPECT_TRUE(e.page().Events().Filled());
  // The editor stands in the main window, not clipped by the small page.
  EXPECT_TRUE(e.page().Events().IsShownOnScreen());
  EXPECT_EQ(e.page().Events().GetParent(), &e.main);
  EXPECT_LE(e.page().Events().GetWindowRect().right, kEditorWidth);
  e.page().Events().ShowWindow(SW_HIDE);
  e.page().Commands().SetTopIndex(0);
  e.page().Commands().OnRButtonDown(POINT{60, 5});
  EXPECT_EQ(e.gd.curCommand(), 0);
  EXPECT_EQ(Tags(b)[1], 0);  // a copy of command 0 follows it
  EXPECT_EQ(Tags(b)[3], 2);
  EXPECT_TRUE(e.page().Events().IsWindowVisible());
}

// The command editor closed by OK, by Cancel or by Esc (the user's close of the pop-up on top):
// the command list shows the command as it stands (the one written, or after a cancel the empty
// slot it was), at once and after the page is shown again.
TEST(BoxPage, ACommandLeftByOkCancelOrEscIsListed) {
  struct Case {
    const char* how;
    std::function<void(EventPage&)> close;
    bool kept;
  } cases[] = {
      {"OK", [](EventPage& p) { p.Button(IDOK)->UserClick(); }, true},
      {"Cancel", [](EventPage& p) { p.Button(IDCANCEL)->UserClick(); }, false},
      {"Esc", [](EventPage& p) { p.UserClose(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Editor e;
    EVENT_BOX& b = e.box(0);
    b.boxType = BOX_STORY;
    MakeCommand(b.commands[0], 1);
    e.OpenBoxTab();
    e.ChooseBox(0);
    e.page().Commands().SetTopIndex(1);
    e.page().Commands().OnLButtonDblClk(POINT{60, 5});
    ASSERT_EQ(e.gd.curCommand(), 1);
    EventPage& editor = e.page().Events();
    ASSERT_TRUE(editor.IsWindowVisible());
    editor.Combo(evpage::kShop)->UserSelect(2);
    c.close(editor);
    EXPECT_FALSE(editor.IsWindowVisible());
    const std::string shown = c.kept ? "16.呼叫商店(2)" : "";
    EXPECT_EQ(b.commands[1].code, c.kept ? CMD_SHOP : 0);
    EXPECT_EQ(e.page().Commands().GetRowValue(1), shown);
    e.ChooseBox(0);
    EXPECT_EQ(e.page().Commands().GetRowValue(1), shown);
  }
}

TEST(BoxPage, DeleteAndInsertThroughTheButtons) {
  struct Case {
    const char* what;
    std::vector<int> before;  // tag per slot, -1 empty
    int current, button;
    std::vector<int> after;
    int count;  // commandCount after the refresh: up to the last command, so none is cut off
  } cases[] = {
      {"delete 3 of 6", {0, 1, 2, 3, 4, 5}, 3, 1019, {0, 1, 2, 4, 5, -1}, 5},
      {"delete an empty slot", {0, 1, -1, 3}, 2, 1019, {0, 1, -1, 3}, 4},
      {"delete after a gap", {0, -1, 2, 3}, 0, 1019, {-1, 2, 3, -1}, 3},
      {"insert at 2 of 6", {0, 1, 2, 3, 4, 5}, 2, 1033, {0, 1, 2, 2, 3, 4, 5}, 7},
      {"insert at an empty slot", {0, 1}, 4, 1033, {0, 1, -1, -1, -1}, 2},
      {"insert with a gap", {0, -1, 2, 3}, 0, 1033, {0, 0, -1, 2, 3}, 5},
  };
  Editor e;
  e.OpenBoxTab();
  int row = 10;
  for (const Case& c : cases) {
    EVENT_BOX& b = e.box(row);
    b.boxType = BOX_STORY;
    for (size_t i = 0; i < c.before.size(); ++i)
      if (c.before[i] >= 0) MakeCommand(b.commands[i], c.before[i]);
    e.ChooseBox(row++);
    e.page().Events().ShowWindow(SW_HIDE);
    e.ClickCommandRow(c.current);
    e.Click(c.button);
    const std::vector<int> tags = Tags(b);
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(tags[i], c.after[i]) << c.what << " slot " << i;
    EXPECT_EQ(b.commandCount, c.count) << c.what;
    if (c.button == 1033) { EXPECT_TRUE(e.page().Events().IsWindowVisible()) << c.what; }
    // The rows show the commands after the move.
    for (size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(e.page().Commands().GetRowValue(int(i)), FieldText(b.commands[i].text)) << c.what;
  }
}

TEST(BoxPage, DeletingFromAFullListLeavesTheLastSlotEmpty) {
  Editor e;
  EVENT_BOX& b = e.box(0);
  b.boxType = BOX_STORY;
  for (int i = 0; i < kCommandsPerBox; ++i) MakeCommand(b.commands[i], i);
  e.OpenBoxTab();
  e.ChooseBox(0);
  e.ClickCommandRow(10);
  e.Click(1033);  // a full list takes no copy
  EXPECT_EQ(Tags(b)[11], 11);
  e.Click(1019);
  EXPECT_EQ(Tags(b)[10], 11);
  EXPECT_EQ(Tags(b)[49], -1);
  EXPECT_EQ(b.commands[49].block, nullptr);
  EXPECT_EQ(b.commands[49].text[0], 0);
}

TEST(BoxPage, CopyAndPasteGiveEqualCommandsWithTheirOwnBlocks) {
  Editor e;
  EVENT_BOX& b = e.box(0);
  b.boxType = BOX_STORY;
  MakeCommand(b.commands[0], 513);
  b.commands[0].a = 4;
  SetCommandCode(b.commands[3], CMD_MONEY);  // pasted over: its block is released (ASan)
  e.OpenBoxTab();
  e.ChooseBox(0);
  e.ClickCommandRow(0);
  e.Click(1035);
  EXPECT_EQ(e.page().Clipboard().code, CMD_TALK);
  e.ClickCommandRow(3);
  e.Click(1037);
  const EVENT_CMD& a = b.commands[0];
  const EVENT_CMD& p = b.commands[3];
  EXPECT_STREQ(p.text, a.text);
  EXPECT_EQ(p.code, a.code);
  EXPECT_EQ(p.a, 4);
  ASSERT_NE(p.block, nullptr);
  EXPECT_NE(p.block, a.block);
  EXPECT_NE(p.block, e.page().Clipboard().block);
  EXPECT_EQ(0, std::memcmp(p.block, a.block, 2));
  EXPECT_EQ(e.page().Commands().GetRowValue(3), "cmd513");
  // The clipboard stays its own after the source changes.
  b.commands[0].block[0] = 0;
  EXPECT_EQ(CmdU16(e.page().Clipboard(), 0), 513);
}

TEST(BoxPage, TheRecountCountsAsTheDatabaseStoresAndLeavesTheGameState) {
  Editor e;
  e.box(3).boxType = BOX_STORY;
  e.box(3).curCommand = 2;
  e.box(3).talking = 1;
  e.box(3).textPos = 9;
  e.box(3).scriptMoving = 1;
  MakeCommand(e.box(3).commands[0], 0);
  MakeCommand(e.box(3).commands[5], 5);  // an empty slot before it
  e.box(9).boxType = BOX_DELETED;
  MakeCommand(e.box(9).commands[1], 1);
  e.OpenBoxTab();
  e.page().RecountEventBoxes();
  EXPECT_EQ(e.scene().boxCount, 10);
  // Up to the last command, so a save keeps the one after the gap; a deleted BOX keeps its own.
  EXPECT_EQ(e.box(3).commandCount, 6);
  EXPECT_EQ(e.box(9).commandCount, 2);
  // What a running game holds stays.
  EXPECT_EQ(e.box(3).curCommand, 2);
  EXPECT_EQ(e.box(3).talking, 1);
  EXPECT_EQ(e.box(3).textPos, 9);
  EXPECT_EQ(e.box(3).scriptMoving, 1);
}

TEST(BoxPage, LeavingTheTabEmptiesTheCombosAndTheCommandRows) {
  Editor e;
  e.OpenBoxTab();
  ASSERT_TRUE(e.page().Filled());
  ASSERT_GT(e.page().Combo(1051)->GetCount(), 0);
  e.main.m_GameView.LeftTab().UserSelect(2);
  EXPECT_FALSE(e.page().Filled());
  EXPECT_EQ(e.page().Combo(1051)->GetCount(), 0);
  EXPECT_EQ(e.page().Combo(1058)->GetCount(), 0);
  EXPECT_EQ(e.page().CommandRows(), 0);
}

}  // namespace

namespace {

TEST(BoxList, ThePageContentScrollsInsideTheGroupBox) {
  Editor e;
  e.OpenBoxTab();
  BoxList& l = e.list();
  const RECT page = e.page().GetWindowRect();
  const RECT paste = e.page().Button(1037)->GetWindowRect();
  l.ScrollBar().UserScroll(SB_PAGEDOWN);
  l.ScrollBar().UserScroll(SB_THUMBTRACK, 100);
  l.ScrollBar().UserScroll(SB_LINEDOWN);  // held at the end
  EXPECT_EQ(l.ScrollPos(), 100);
  EXPECT_EQ(e.page().GetWindowRect().top, page.top);
  EXPECT_EQ(e.page().GetWindowRect().bottom, page.bottom);
  EXPECT_EQ(e.page().Button(1037)->GetWindowRect().top, paste.top - 700);
  EXPECT_LE(e.page().Button(1037)->GetWindowRect().bottom, page.bottom - page.top);
  // The swatch moves with its button.
  const RECT swatch = e.page().Swatch().GetWindowRect();
  EXPECT_EQ(swatch.top, e.page().Button(1039)->GetWindowRect().top + 3);
  l.ScrollBar().UserScroll(SB_THUMBTRACK, 0);
  EXPECT_EQ(e.page().Button(1037)->GetWindowRect().top, paste.top);
}

}  // namespace

namespace {

TEST(BoxPage, EveryMessageRepaintsTheSwatchWhileTheLoopRuns) {
  Editor e;
  e.box(0).boxType = BOX_STORY;
  e.OpenBoxTab();
  e.ChooseBox(0);
  e.box(0).colour[2] = 77;  // changed behind the page's back (a view tool)
  e.gd.running = 0;
  e.page().SendMessage(WM_USER + 1);
  EXPECT_EQ(e.page().Swatch().colour, RGB(0, 0, 0));
  e.gd.running = 1;
  e.page().SendMessage(WM_USER + 1);
  EXPECT_EQ(e.page().Swatch().colour, RGB(0, 0, 77));
}

}  // namespace
