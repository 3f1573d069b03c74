// Deleting an event BOX as an author expects: the BOX list's 新增 chooses the first free BOX and
// 刪除 turns the chosen BOX into 刪除物件 after asking; turning a BOX that commands name into
// 刪除物件, or emptying it (種類 無, the 3-D view's clear), asks first and lists those commands
// (every code that names a BOX); a command left naming a deleted or empty BOX is marked broken in
// the command list and told at save.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "editor/box_names.h"
#include "editor/command_records.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "game/editor/editor_program_fixture.h"
#include "mfc/afxdlgs.h"
#include "runtime/main_dialog.h"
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
  // Questions asked so far; yes to each deletes or empties a BOX that commands name, so Enter is no.
  int Questions() const {
    int n = 0;
    for (const auto& c : modal.calls) {
      if (c.kind != "yesno") continue;
      ++n;
      EXPECT_EQ(c.enter, ModalService::kEnterNo) << c.start;
    }
    return n;
  }
};

void Name(EVENT_BOX& b, const char* name) {
  std::memset(b.name, 0, sizeof b.name);
  std::strncpy(b.name, name, sizeof b.name - 1);
}

// A command of `code` whose u16 at `offset` (u8 for a camera path) holds `value`, with `text`. A
// choice has four answers.
void MakeCommand(EVENT_CMD& c, int code, int offset, int value, const char* text) {
  SetCommandCode(c, static_cast<uint8_t>(code));
  if (code == CMD_CAMERA_PATH) SetCmdU8(c, offset, static_cast<uint8_t>(value));
  else SetCmdU16(c, offset, static_cast<uint16_t>(value));
  for (int i = 0; code == CMD_CHOICE && i < 4; ++i)
    SetCmdText(c, cmdblk::kChoiceText + i * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen, "yes");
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
    e.box(0).boxType = BOX_STORY;  // the BOX the command's other fields name is there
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

// ---- The ways a BOX stops being there, in the running editor ---------------------------------

// The editor as it runs, its current scene holding a story BOX kTarget (placed, with a point), a
// BOX kUser whose command kRow is `code` naming `named`, and the BOX page shown.
class BoxGoing : public edtest::EditorProgramTest {
 protected:
  void SetUp() override {
    g_messages.clear();
    oldHook_ = qv::SetMessageBoxHook([](const char* text, const char*, UINT) {
      g_messages.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override { qv::SetMessageBoxHook(oldHook_); }
  void Start(int named, int type = BOX_STORY, int code = CMD_CHAIN_EVENT, int offset = cmdblk::kChainBox) {
    StartEditor();
    gd().running = 1;
    for (int b = 0; b < kBoxesPerScene; ++b) box(b).boxType = BOX_EMPTY;
    EVENT_BOX& t = box(kTarget);
    t.boxType = static_cast<uint8_t>(type);
    Name(t, "hunter");
    t.centre = VEC3{30, 0, 40};
    t.size = VEC3{12, 12, 12};
    EnsureBoxPoints(t, 1);
    t.points[0] = t.centre;
    t.pointCount = 1;
    box(kOther).boxType = BOX_STORY;  // a BOX no command names
    box(kOther).centre = VEC3{5, 0, 5};
    EVENT_BOX& user = box(kUser);
    user.boxType = BOX_STORY;
    Name(user, "elder");
    MakeCommand(user.commands[kRow], code, offset, named, "named");
    user.commandCount = kRow + 1;
    AdoptTables();
    host().LeftTab().UserSelect(1);
  }
  SCENE_DATA& scene() { return gd().scenes[gd().curScene()]; }
  EVENT_BOX& box(int i) { return scene().boxes[i]; }
  GameViewDialog& host() { return view().Editor()->m_GameView; }
  BoxPage& page() { return host().m_BoxList.Page(); }
  void ChooseBox(int row) {
    PropertyList& l = host().m_BoxList.List();
    l.SetTopIndex(row);
    l.OnLButtonDown(POINT{100, 5});
    l.OnLButtonUp(POINT{100, 5});
  }
  // Questions asked so far; yes to each deletes or empties a BOX that commands name, so Enter is no.
  int Questions() const {
    int n = 0;
    for (const auto& c : modal_.calls) {
      if (c.kind != "yesno") continue;
      ++n;
      EXPECT_EQ(c.enter, ModalService::kEnterNo) << c.start;
    }
    return n;
  }
  // The 3-D view's clear tool on the current BOX, as its request runs in a frame.
  void ClearInView() {
    Post(MODE_EDIT, 11);
    view().UpdateFrame();
  }
  // Saves through the editor's save tool, as the menu does.
  void Save() {
    modal_.Push({true, dir_.File("saved" + std::to_string(++saves_) + ".dat"), 0});
    Post(MODE_TOOL, TOOL_SAVE_DAT);
    view().UpdateFrame();
  }
  static constexpr int kOther = 9;
  qv::MessageBoxHook oldHook_ = nullptr;
  int saves_ = 0;
};

enum class Way { kListDelete, kTypeDeleted, kTypeEmpty, kClearTool };

// Every way a BOX stops being there for the game: a BOX no command names goes at once (the list's
// 刪除 asks in any case); one that commands name asks first with the commands listed, no leaves it
// as it was, and yes leaves the command marked broken in its list and told at save.
TEST_F(BoxGoing, EveryWayOfEmptyingOrDeletingANamedBoxAsksFirst) {
  struct Case {
    const char* what;
    Way way;
    int type;          // what the BOX becomes
    bool asksUnnamed;  // asked also when no command names the BOX
  } cases[] = {
      {"the BOX list's 刪除", Way::kListDelete, BOX_DELETED, true},
      {"種類 刪除物件", Way::kTypeDeleted, BOX_DELETED, false},
      {"種類 無", Way::kTypeEmpty, BOX_EMPTY, false},
      {"the 3-D view's clear", Way::kClearTool, BOX_EMPTY, false},
  };
  // Each way in a program of its own (a failed check ends its way only).
  auto run = [&](const Case& c) {
    Start(kTarget);
    auto go = [&] {
      switch (c.way) {
        case Way::kListDelete: static_cast<CButton*>(host().m_BoxList.GetDlgItem(1031))->UserClick(); break;
        case Way::kTypeDeleted: page().Combo(1051)->UserSelect(BOX_DELETED); break;
        case Way::kTypeEmpty: page().Combo(1051)->UserSelect(BOX_EMPTY); break;
        case Way::kClearTool: ClearInView(); break;
      }
    };
    // Nothing names it: gone at once.
    ChooseBox(kOther);
    if (c.asksUnnamed) modal_.Push({true, "", 0});
    go();
    EXPECT_EQ(Questions(), c.asksUnnamed ? 1 : 0);
    EXPECT_EQ(box(kOther).boxType, c.type);
    const int asked = Questions();

    // Named: asked, with where the command is; no leaves the BOX as it was.
    ChooseBox(kTarget);
    modal_.Push({false, "", 0});
    go();
    ASSERT_EQ(Questions(), asked + 1);
    const std::string& q = modal_.calls.back().start;
    char where[64];
    std::snprintf(where, sizeof where, "場景 %03d BOX 003「elder」 指令 04: named", gd().curScene());
    EXPECT_NE(q.find(where), std::string::npos) << q;
    EXPECT_NE(q.find("BOX 007「hunter」"), std::string::npos) << q;
    EXPECT_EQ(box(kTarget).boxType, BOX_STORY);
    EXPECT_EQ(box(kTarget).centre.x, 30.0f);
    EXPECT_EQ(box(kTarget).size.y, 12.0f);
    EXPECT_EQ(box(kTarget).pointCount, 1);
    EXPECT_EQ(page().Combo(1051)->GetCurSel(), BOX_STORY);
    EXPECT_FALSE(gd().inputMode == MODE_EDIT && gd().inputCode == 11) << "the clear request is taken";
    view().UpdateFrame();
    EXPECT_EQ(Questions(), asked + 1) << "asked once";

    // Yes: gone, as the way makes it.
    modal_.Push({true, "", 0});
    go();
    ASSERT_EQ(Questions(), asked + 2);
    EXPECT_EQ(box(kTarget).boxType, c.type);
    EXPECT_EQ(page().Combo(1051)->GetCurSel(), c.type);
    if (c.way == Way::kClearTool) { EXPECT_EQ(box(kTarget).size.y, 0.0f); }

    // The command left naming it is marked, and the save says where it is.
    ChooseBox(kUser);
    const ListEntry* row = page().Commands().Row(kRow);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->broken, 1);
    EXPECT_NE(row->note.find(c.type == BOX_EMPTY ? "BOX 007 是空的" : "BOX 007 已刪除"), std::string::npos) << row->note;
    g_messages.clear();
    Save();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find(where), std::string::npos) << g_messages[0];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(c);
    main_.reset();
    modal_.calls.clear();
    modal_.answers.clear();
  }
}

// The clear's question holds the program's loop: the frames behind it run the view, and a click
// held on posts the request again. It is asked once, and what the game moves behind it is not the
// author's edit.
TEST_F(BoxGoing, TheViewsClearAsksOnceWhileTheLoopRunsBehindTheQuestion) {
  struct Behind : ModalService {
    std::function<void()> loop;  // what runs behind the question
    std::vector<bool> answers;
    int asked = 0;
    bool YesNo(const std::string&, const std::string&, EnterAnswer) override {
      ++asked;
      loop();
      const bool yes = answers.front();
      answers.erase(answers.begin());
      return yes;
    }
    bool ChooseColor(COLORREF*) override { return false; }
    bool ChooseFont(std::string*) override { return false; }
    bool OpenFile(const std::string&, const std::string&, std::string*) override { return false; }
    bool SaveFile(const std::string&, const std::string&, std::string*) override { return false; }
    SaveChoice SaveChanges(const std::string&, const std::string&) override { return SaveChoice::kCancel; }
  } behind;
  behind.loop = [this] {
    for (int i = 0; i < 3; ++i) {
      Post(MODE_EDIT, 11);  // the click held on
      main_->LoopPass();
      view().UpdateFrame();
    }
    box(kOther).centre.x += 7.0f;  // the game moves a BOX meanwhile
    Post(MODE_EDIT, 11);             // and the click is held as the question closes
  };
  behind.answers = {false, true};
  Start(kTarget);
  ModalService* scripted = SetModalService(&behind);
  ChooseBox(kTarget);
  const std::vector<uint8_t> before = ed().authored.Image();
  ClearInView();
  EXPECT_EQ(behind.asked, 1);
  EXPECT_EQ(box(kTarget).boxType, BOX_STORY);
  for (int i = 0; i < 3; ++i) view().UpdateFrame();
  EXPECT_EQ(behind.asked, 1);
  EXPECT_TRUE(ed().authored.Image() == before) << "nothing of the author's changed";
  ClearInView();
  EXPECT_EQ(behind.asked, 2);
  EXPECT_EQ(box(kTarget).boxType, BOX_EMPTY);
  for (int i = 0; i < 3; ++i) view().UpdateFrame();
  EXPECT_EQ(behind.asked, 2);
  SetModalService(scripted);
}

// A camera path names the n-th camera BOX of its scene: emptying a camera BOX, by its type or in
// the view, leaves the paths naming it naming none, and the paths naming later camera BOXes still
// name them.
TEST_F(BoxGoing, CameraPathsFollowAnEmptiedCameraBox) {
  auto run = [&](bool inView) {
    // BOX 2 is the first camera BOX, kTarget the second, BOX 12 the third.
    Start(1, BOX_CAMERA, CMD_CAMERA_PATH, cmdblk::kCameraRail);
    box(2).boxType = BOX_CAMERA;
    box(12).boxType = BOX_CAMERA;
    MakeCommand(box(kUser).commands[1], CMD_CAMERA_PATH, cmdblk::kCameraRail, 2, "third");
    AdoptTables();
    ChooseBox(kTarget);
    modal_.Push({true, "", 0});
    if (inView) ClearInView();
    else page().Combo(1051)->UserSelect(BOX_EMPTY);
    ASSERT_EQ(Questions(), 1);
    EXPECT_NE(modal_.calls.back().start.find("改號"), std::string::npos) << modal_.calls.back().start;
    EXPECT_EQ(box(kTarget).boxType, BOX_EMPTY);
    EXPECT_EQ(CmdU8(box(kUser).commands[kRow], cmdblk::kCameraRail), kNoCameraRail);
    EXPECT_EQ(CmdU8(box(kUser).commands[1], cmdblk::kCameraRail), 1);  // BOX 12, now the second
  };
  for (bool inView : {false, true}) {
    SCOPED_TRACE(inView ? "the 3-D view's clear" : "種類 無");
    run(inView);
    main_.reset();
    modal_.calls.clear();
    modal_.answers.clear();
  }
}

// A choice leads to the BOXes of the answers it shows (as many as have a text): an answer left
// without a text names no BOX, and deleting the BOX its place holds asks nothing and leaves the
// choice unmarked.
TEST_F(BoxGoing, AChoiceNamesTheBoxesOfItsShownAnswersOnly) {
  Start(kTarget, BOX_STORY, CMD_CHOICE, cmdblk::kChoiceBox + 6);
  EVENT_CMD& choice = box(kUser).commands[kRow];
  for (int i = 0; i < 3; ++i) SetCmdU16(choice, cmdblk::kChoiceBox + 2 * i, kOther);
  SetCmdText(choice, cmdblk::kChoiceText + 3 * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen, "");
  ChooseBox(kTarget);
  modal_.Push({true, "", 0});
  page().Combo(1051)->UserSelect(BOX_DELETED);
  EXPECT_EQ(Questions(), 0);
  EXPECT_EQ(box(kTarget).boxType, BOX_DELETED);
  ChooseBox(kUser);
  EXPECT_EQ(page().Commands().Row(kRow)->broken, 0);
}

}  // namespace
