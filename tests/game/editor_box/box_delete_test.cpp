// Deleting an event BOX as an author expects: the BOX list's 新增 chooses the first free BOX and
// 刪除 turns the chosen BOX into 刪除物件 after asking; turning a BOX that commands name into
// 刪除物件 asks first and lists those commands (every code that names a BOX); a command left
// naming a deleted BOX is marked broken in the command list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "editor/box_names.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"

namespace {

std::vector<std::string> g_messages;

struct Editor {
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  ScriptedModalService modal;
  ModalService* oldModal = nullptr;
  qv::MessageBoxHook oldHook = nullptr;
  Editor() : gd(*data) {
    gd.running = 1;
    gd.curScene() = 0;
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
    oldModal = SetModalService(&modal);
    g_messages.clear();
    oldHook = qv::SetMessageBoxHook([](const char* text, const char*, UINT) {
      g_messages.push_back(text);
      return IDOK;
    });
    main.m_GameView.LeftTab().UserSelect(1);
  }
  ~Editor() {
    SetModalService(oldModal);
    qv::SetMessageBoxHook(oldHook);
  }
  EVENT_BOX& box(int i, int scene = 0) { return gd.scenes[scene].boxes[i]; }
  BoxList& list() { return main.m_GameView.m_BoxList; }
  BoxPage& page() { return list().Page(); }
  void ChooseBox(int row) {
    PropertyList& l = list().List();
    l.SetTopIndex(row);
    l.OnLButtonDown(POINT{100, 5});
    l.OnLButtonUp(POINT{100, 5});
  }
  // The buttons above the BOX list.
  void ClickListButton(int id) {
    CWnd* b = list().GetDlgItem(id);
    ASSERT_NE(b, nullptr);
    static_cast<CButton*>(b)->UserClick();
  }
  // Questions asked so far.
  int Questions() const {
    int n = 0;
    for (const auto& c : modal.calls) n += c.kind == "yesno" ? 1 : 0;
    return n;
  }
};

void Name(EVENT_BOX& b, const char* name) {
  std::memset(b.name, 0, sizeof b.name);
  std::strncpy(b.name, name, sizeof b.name - 1);
}

// A command of `code` whose u16 at `offset` (u8 for a camera path) holds `value`, with `text`.
void MakeCommand(EVENT_CMD& c, int code, int offset, int value, const char* text) {
  SetCommandCode(c, static_cast<uint8_t>(code));
  if (code == CMD_CAMERA_PATH) SetCmdU8(c, offset, static_cast<uint8_t>(value));
  else SetCmdU16(c, offset, static_cast<uint16_t>(value));
  std::memset(c.text, 0, sizeof c.text);
  std::strncpy(c.text, text, sizeof c.text - 1);
}

constexpr int kTarget = 7;  // the BOX deleted
constexpr int kUser = 3;    // the BOX whose command names it
constexpr int kRow = 4;     // that command's row

TEST(BoxDelete, TheListsDeleteButtonAsksAndOnlyYesDeletes) {
  Editor e;
  e.box(kTarget).boxType = BOX_STORY;
  Name(e.box(kTarget), "tower");
  e.ChooseBox(kTarget);
  // No: the BOX stays as it was.
  e.modal.Push({false, "", 0});
  e.ClickListButton(1031);
  ASSERT_EQ(e.Questions(), 1);
  EXPECT_NE(e.modal.calls.back().start.find("BOX 007「tower」"), std::string::npos) << e.modal.calls.back().start;
  EXPECT_EQ(e.box(kTarget).boxType, BOX_STORY);
  EXPECT_EQ(e.page().Combo(1051)->GetCurSel(), BOX_STORY);
  // Yes: 刪除物件, as the type choice makes it.
  e.modal.Push({true, "", 0});
  e.ClickListButton(1031);
  EXPECT_EQ(e.Questions(), 2);
  EXPECT_EQ(e.box(kTarget).boxType, BOX_DELETED);
  EXPECT_EQ(e.page().Combo(1051)->GetCurSel(), BOX_DELETED);
  EXPECT_EQ(e.page().Caption()->GetWindowText(), "刪除物件");
  EXPECT_EQ(e.box(kTarget).colour[0], 10);
  // A deleted BOX, or an empty one, has nothing to delete: nothing is asked, and the author is told.
  e.ClickListButton(1031);
  EXPECT_EQ(e.Questions(), 2);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("已是刪除物件"), std::string::npos) << g_messages[0];
  e.ChooseBox(kTarget + 1);
  e.ClickListButton(1031);
  EXPECT_EQ(e.Questions(), 2);
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_NE(g_messages[1].find("BOX 008"), std::string::npos);
  EXPECT_EQ(e.box(kTarget + 1).boxType, BOX_EMPTY);
}

TEST(BoxDelete, TheListsAddButtonChoosesTheFirstFreeBox) {
  Editor e;
  for (int i : {0, 1, 3}) e.box(i).boxType = BOX_STORY;
  e.ChooseBox(3);
  e.ClickListButton(1019);
  EXPECT_EQ(e.gd.curBox(), 2);
  EXPECT_EQ(e.list().List().GetCurSel(), 2);
  EXPECT_EQ(e.kept.kind, REC_EVENT_BOX);
  EXPECT_EQ(e.kept.index, 2);
  EXPECT_EQ(e.page().Combo(1051)->GetCurSel(), BOX_EMPTY);
  // A scene without a free BOX says so and keeps the chosen one.
  for (int i = 0; i < kBoxesPerScene; ++i) e.box(i).boxType = BOX_SOUND;
  e.ClickListButton(1019);
  EXPECT_EQ(e.gd.curBox(), 2);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("200"), std::string::npos);
}

// Every code that names a BOX: turning that BOX into 刪除物件 asks first and lists the command
// (scene, BOX, row); no keeps the type; yes deletes it, and the command's row is marked broken.
TEST(BoxDelete, EveryCommandNamingTheBoxIsListedThenMarkedBroken) {
  struct Case {
    const char* what;
    int code;
    int offset;
    int userScene;  // the scene of the command naming the BOX
  } cases[] = {
      {"switch talk", CMD_SWITCH_TALK, cmdblk::kSwitchBox, 0},
      {"move", CMD_MOVE, cmdblk::kMoveBox, 0},
      {"choice, first answer", CMD_CHOICE, cmdblk::kChoiceBox, 0},
      {"choice, last answer", CMD_CHOICE, cmdblk::kChoiceBox + 6, 0},
      {"battle branch, won", CMD_BATTLE_BRANCH, cmdblk::kBranchWon, 0},
      {"battle branch, other", CMD_BATTLE_BRANCH, cmdblk::kBranchOther, 0},
      {"chain event", CMD_CHAIN_EVENT, cmdblk::kChainBox, 0},
      {"person's action", CMD_ACTOR_ACTION, cmdblk::kActorBox, 0},
      {"person vanishes", CMD_ACTOR_VANISH, cmdblk::kVanishBox, 0},
      {"staged event, first", CMD_STAGED_EVENT, 0, 0},
      {"staged event, third", CMD_STAGED_EVENT, 4, 0},
      {"person turns", CMD_ACTOR_TURN, cmdblk::kTurnBox, 0},
      {"scene change into it, from another scene", CMD_CHANGE_SCENE, cmdblk::kChangeBox, 1},
      {"camera path (its second camera BOX)", CMD_CAMERA_PATH, cmdblk::kCameraRail, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e;
    const bool camera = c.code == CMD_CAMERA_PATH;
    e.box(kTarget).boxType = camera ? BOX_CAMERA : BOX_CHARACTER;
    Name(e.box(kTarget), "hunter");
    e.box(2).boxType = BOX_CAMERA;  // the scene's first camera BOX
    EVENT_BOX& user = e.box(kUser, c.userScene);
    user.boxType = BOX_STORY;
    Name(user, "elder");
    MakeCommand(user.commands[0], CMD_MOVE, cmdblk::kMoveBox, 2, "other");  // names another BOX
    const int value = camera ? 1 : kTarget;
    MakeCommand(user.commands[kRow], c.code, c.offset, value, "named");
    e.ChooseBox(kTarget);
    e.modal.Push({false, "", 0});
    e.page().Combo(1051)->UserSelect(BOX_DELETED);
    ASSERT_EQ(e.Questions(), 1);
    const std::string& q = e.modal.calls.back().start;
    char where[48];
    std::snprintf(where, sizeof where, "場景 %03d BOX 003「elder」 指令 04: named", c.userScene);
    EXPECT_NE(q.find(where), std::string::npos) << q;
    EXPECT_EQ(q.find("指令 00"), std::string::npos) << q;
    EXPECT_EQ(e.box(kTarget).boxType, camera ? BOX_CAMERA : BOX_CHARACTER);
    EXPECT_EQ(e.page().Combo(1051)->GetCurSel(), e.box(kTarget).boxType);
    e.modal.Push({true, "", 0});
    e.page().Combo(1051)->UserSelect(BOX_DELETED);
    EXPECT_EQ(e.box(kTarget).boxType, BOX_DELETED);
    if (c.userScene != 0) continue;  // the list shows the current scene's BOXes
    e.ChooseBox(kUser);
    const ListEntry* row = e.page().Commands().Row(kRow);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->broken, 1);
    EXPECT_NE(row->note.find(camera ? "鏡頭BOX已刪除" : "BOX 007"), std::string::npos) << row->note;
    EXPECT_EQ(e.page().Commands().Row(0)->broken, 0);
  }
}

// Nothing names the BOX: the type choice deletes it without a question. Commands that name a BOX of
// the same number in another scene, or another kind of record, do not count.
TEST(BoxDelete, ABoxNoCommandNamesIsDeletedWithoutAQuestion) {
  Editor e;
  e.box(kTarget).boxType = BOX_CHARACTER;
  e.box(kUser, 1).boxType = BOX_STORY;
  MakeCommand(e.box(kUser, 1).commands[0], CMD_MOVE, cmdblk::kMoveBox, kTarget, "move in scene 1");
  e.box(kUser).boxType = BOX_STORY;
  MakeCommand(e.box(kUser).commands[0], CMD_TALK, cmdblk::kTalk, kTarget, "talk 7");
  MakeCommand(e.box(kUser).commands[1], CMD_CHANGE_SCENE, cmdblk::kChangeScene, 1, "to scene 1");
  SetCmdU16(e.box(kUser).commands[1], cmdblk::kChangeBox, kTarget);
  // The BOX's own commands go with it.
  MakeCommand(e.box(kTarget).commands[0], CMD_MOVE, cmdblk::kMoveBox, kTarget, "moves itself");
  e.ChooseBox(kTarget);
  e.page().Combo(1051)->UserSelect(BOX_DELETED);
  EXPECT_EQ(e.Questions(), 0);
  EXPECT_EQ(e.box(kTarget).boxType, BOX_DELETED);
}

// A camera path names the n-th camera BOX of its scene: deleting a camera BOX leaves the paths
// naming it naming none (marked broken), and the paths naming later camera BOXes still name them.
TEST(BoxDelete, CameraPathsFollowADeletedCameraBox) {
  Editor e;
  for (int b : {2, 5, 9}) e.box(b).boxType = BOX_CAMERA;
  EVENT_BOX& user = e.box(kUser);
  user.boxType = BOX_STORY;
  const char* editorText[3] = {" 28.指定鏡頭動線(0)", " 28.指定鏡頭動線(1)", " 28.指定鏡頭動線(2)"};
  for (int rail = 0; rail < 3; ++rail) MakeCommand(user.commands[rail], CMD_CAMERA_PATH, cmdblk::kCameraRail, rail, "");
  for (int rail = 0; rail < 3; ++rail) StoreFieldText(user.commands[rail].text, sizeof user.commands[rail].text, editorText[rail]);
  MakeCommand(user.commands[3], CMD_CAMERA_PATH, cmdblk::kCameraRail, 2, "the tower");  // the author's own text
  e.ChooseBox(5);
  e.modal.Push({true, "", 0});
  e.page().Combo(1051)->UserSelect(BOX_DELETED);
  ASSERT_EQ(e.Questions(), 1);
  EXPECT_NE(e.modal.calls.back().start.find("指令 01"), std::string::npos) << e.modal.calls.back().start;
  EXPECT_NE(e.modal.calls.back().start.find("改號"), std::string::npos) << e.modal.calls.back().start;
  EXPECT_EQ(e.box(5).boxType, BOX_DELETED);
  EXPECT_EQ(CmdU8(user.commands[0], cmdblk::kCameraRail), 0);
  EXPECT_EQ(CmdU8(user.commands[1], cmdblk::kCameraRail), kNoCameraRail);
  EXPECT_EQ(CmdU8(user.commands[2], cmdblk::kCameraRail), 1);  // BOX 9, now the second camera BOX
  EXPECT_EQ(CmdU8(user.commands[3], cmdblk::kCameraRail), 1);
  EXPECT_EQ(FieldText(user.commands[2].text), " 28.指定鏡頭動線(1)");
  EXPECT_EQ(FieldText(user.commands[3].text), "the tower");
  e.ChooseBox(kUser);
  PropertyList& rows = e.page().Commands();
  EXPECT_EQ(rows.Row(0)->broken, 0);
  EXPECT_EQ(rows.Row(1)->broken, 1);
  EXPECT_EQ(rows.Row(2)->broken, 0);
  EXPECT_EQ(rows.Row(2)->value, " 28.指定鏡頭動線(1)");
}

// The mark follows the BOX: a BOX that is a character again clears it; a camera path past the
// scene's camera BOXes is marked too.
TEST(BoxDelete, TheBrokenMarkFollowsTheBoxesItNames) {
  Editor e;
  e.box(kTarget).boxType = BOX_DELETED;
  e.box(kUser).boxType = BOX_STORY;
  MakeCommand(e.box(kUser).commands[0], CMD_MOVE, cmdblk::kMoveBox, kTarget, "move");
  MakeCommand(e.box(kUser).commands[1], CMD_CAMERA_PATH, cmdblk::kCameraRail, 0, "rail 1");
  MakeCommand(e.box(kUser).commands[2], CMD_TALK, cmdblk::kTalk, kTarget, "talk");
  e.ChooseBox(kUser);
  PropertyList& rows = e.page().Commands();
  EXPECT_EQ(rows.Row(0)->broken, 1);
  EXPECT_EQ(rows.Row(1)->broken, 1);  // the scene has no camera BOX
  EXPECT_NE(rows.Row(1)->note.find("第 1 支鏡頭"), std::string::npos);
  EXPECT_EQ(rows.Row(2)->broken, 0);
  e.box(kTarget).boxType = BOX_CHARACTER;
  e.box(20).boxType = BOX_CAMERA;
  e.ChooseBox(kUser);
  EXPECT_EQ(rows.Row(0)->broken, 0);
  EXPECT_EQ(rows.Row(1)->broken, 0);
  EXPECT_TRUE(rows.Row(0)->note.empty());
}

// The lists of the 3-D view's panels show whole rows: a row cut by the list's lower edge was chosen
// by a click that looked to fall below the list.
TEST(BoxDelete, ThePanelListsShowWholeRowsOnly) {
  Editor e;
  for (RecordList* l : std::initializer_list<RecordList*>{&e.list(), &e.main.m_GameView.m_SceneList,
                                                          &e.main.m_GameView.m_BattleList}) {
    const RECT r = l->List().GetWindowRect();
    EXPECT_EQ((r.bottom - r.top) % kPropertyRowHeight, 0) << r.top << ".." << r.bottom;
    EXPECT_GE(r.bottom - r.top, 5 * kPropertyRowHeight);
    // Below the list lies the page's group box, not the list.
    EXPECT_LE(r.bottom, l->GetDlgItem(IDC_PANEL_GROUP)->GetWindowRect().top);
  }
}

}  // namespace
