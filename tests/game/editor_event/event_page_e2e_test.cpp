// Commands written through the event command editor survive the database writer and reader byte
// for byte, and the interpreter plays them.
#include "event_page_fixture.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/db_files.h"
#include "editor/box_page.h"
#include "editor/editor_hosts.h"
#include "editor/editor_messages.h"
#include "game/events/events_fixture.h"
#include "runtime/main_dialog.h"

namespace evtpage {
namespace {

using namespace evpage;

// Opens the BOX page's command editor on command `k` as a double click on its row does.
EventPage& OpenEditor(BoxPage& box, GAME_DATA& gd, int k) {
  EventPage& page = box.Events();
  if (!page.IsWindow()) page.Create(&box, 152, RECT{0, 0, 849, 760}, " 子事件設定種類", false);
  page.SetData(&gd);
  gd.curCommand() = k;
  gd.inputMode = MODE_EDIT;
  gd.inputFlags = 0;
  page.ShowWindow(SW_SHOW);
  page.FillEventPage(&box);
  return page;
}

void ExpectSameCommand(const EVENT_CMD& a, const EVENT_CMD& b) {
  EXPECT_EQ(a.code, b.code);
  EXPECT_EQ(a.a, b.a);
  EXPECT_EQ(a.b, b.b);
  EXPECT_EQ(std::string(a.text, strnlen(a.text, 32)), std::string(b.text, strnlen(b.text, 32)));
  EXPECT_EQ(BlockHex(a), BlockHex(b));
}

// The editor's windows on a GAME_DATA of their own, scene 3 with BOX 1 a story BOX, chosen.
struct EditorOnABox {
  fixture::TempDir dir;
  fixture::ScopedDataEnv env{dir};
  fixture::ScopedGameData data;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  EditorOnABox() {
    GAME_DATA& gd = *data;
    gd.running = 1;
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
    gd.curScene() = 3;
    gd.curBox() = 1;
    gd.scenes[3].boxes[1].boxType = BOX_STORY;
  }
  ~EditorOnABox() { main.DestroyWindow(); }
  // The event layer shows the BOX list and its page.
  BoxPage& ShowBoxPage() {
    main.m_GameView.LayerTab().UserSelect(2);
    return main.m_GameView.m_BoxList.Page();
  }
};

TEST(EventPageEndToEnd, CommandsEditedInTheEditorRoundTripThroughTheDatabase) {
  EditorOnABox editor;
  fixture::TempDir& dir = editor.dir;
  GAME_DATA& gd = *editor.data;
  BoxPage& box = editor.ShowBoxPage();
  ScriptedModalService modal;
  ModalService* old = SetModalService(&modal);

  EventPage& page = OpenEditor(box, gd, 0);
  page.Edit(kMainEvent)->UserType("7");
  page.Combo(kMainState)->UserSelect(1);
  page.Combo(kMainSub)->UserSelect(1);
  page.Button(IDOK)->UserClick();
  EXPECT_FALSE(page.IsWindowVisible());

  OpenEditor(box, gd, 1);
  page.Edit(kMoney)->UserType("25");
  page.Button(IDOK)->UserClick();

  OpenEditor(box, gd, 2);
  page.Edit(kChoiceText1)->UserType("是");
  page.Edit(kChoiceText2)->UserType("否");
  page.Combo(kChoiceBox2)->UserSelect(4);
  page.Combo(kChoiceTalk)->UserSelect(12);
  page.Button(IDOK)->UserClick();

  OpenEditor(box, gd, 3);
  page.Combo(kEffectKind)->UserSelect(1);
  modal.Push({true, "", RGB(10, 20, 30)});
  page.Button(kColourButton)->UserClick();
  page.Button(IDOK)->UserClick();

  OpenEditor(box, gd, 4);
  page.Combo(kHeroForm)->UserSelect(6);
  page.Button(IDOK)->UserClick();

  OpenEditor(box, gd, 5);
  modal.Push({true, "/music/theme.mp3", 0});
  page.Button(kMediaButton)->UserClick();
  page.Combo(kMediaRepeat)->UserSelect(1);
  page.Button(IDOK)->UserClick();
  EXPECT_EQ(gd.inputMode, 0u);
  SetModalService(old);

  const EVENT_CMD* cmds = gd.scenes[3].boxes[1].commands;
  EXPECT_EQ(BlockHex(cmds[0]), "070001000100");
  EXPECT_EQ(BlockHex(cmds[1]), "19000000");
  EXPECT_EQ(CmdText(cmds[2], cmdblk::kChoiceText + cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen),
            qv::Utf8ToBig5("否"));
  EXPECT_EQ(CmdU32(cmds[3], cmdblk::kEffectBlue), 0x800A141Eu);
  EXPECT_EQ(cmds[4].a, 6);
  EXPECT_EQ(CmdU32(cmds[5], cmdblk::kMediaRepeat), 1u);

  const std::string path = dir.File("event.dat");
  // The option file written beside the database goes into the test's folder too.
  std::snprintf(gd.dataPath, sizeof gd.dataPath, "%s/", dir.Path().c_str());
  ASSERT_TRUE(WriteDatabase(gd, path.c_str()));
  fixture::ScopedGameData back;
  ASSERT_TRUE(ReadDatabase(*back, path.c_str()));
  const EVENT_CMD* read = back->scenes[3].boxes[1].commands;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    ExpectSameCommand(cmds[i], read[i]);
  }
  EXPECT_EQ(Utf8(read[2].text, 32), "23.多重對話(12)");
  EXPECT_EQ(Utf8(read[4].text, 32), "40.設定 Nesk(金)");
}

// The command editor's 取消, Esc and close box put the BOX's commands back as they were when it
// opened, whatever the editor did to them meanwhile (a command replaced, one inserted by the right
// click that opened it, move points picked in the view, several rows, another BOX); the counts,
// the rows and their marks of commands naming a deleted BOX follow. 確定 keeps them.
TEST(EventPageEndToEnd, CancelPutsTheCommandsBackAsTheyWereWhenTheEditorOpened) {
  struct Way {
    const char* name;
    std::function<void(EventPage&)> close;
    bool keeps;
  } ways[] = {
      {"取消", [](EventPage& p) { p.Button(IDCANCEL)->UserClick(); }, false},
      {"Esc or the close box", [](EventPage& p) { p.UserClose(); }, false},
      {"確定", [](EventPage& p) { p.Button(IDOK)->UserClick(); }, true},
  };
  struct Edit {
    const char* name;
    std::function<void(BoxPage&, GAME_DATA&)> edit;
  } edits[] = {
      {"the elder's only command replaced by a wait",
       [](BoxPage& box, GAME_DATA&) {
         box.SendMessage(WM_LIST_SELECT, 0, 0);
         box.Events().Edit(kWaitMs)->UserType("500");
       }},
      {"replaced by a chain to a deleted BOX",
       [](BoxPage& box, GAME_DATA&) {
         box.SendMessage(WM_LIST_SELECT, 0, 0);
         box.Events().Combo(kChainBox)->UserSelect(5);
       }},
      {"a copy inserted by the right click, then changed",
       [](BoxPage& box, GAME_DATA&) {
         box.SendMessage(WM_LIST_RCLICK, 0, 0);
         box.Events().Combo(kTalk)->UserSelect(3);
       }},
      {"replaced by a cinematic switch ticked",
       [](BoxPage& box, GAME_DATA&) {
         box.SendMessage(WM_LIST_SELECT, 0, 0);
         box.Events().Button(kCinematic)->UserClick();
       }},
      {"two rows, and a row of another BOX",
       [](BoxPage& box, GAME_DATA& gd) {
         box.SendMessage(WM_LIST_SELECT, 0, 0);
         box.Events().Edit(kMoney)->UserType("-30");
         box.SendMessage(WM_LIST_SELECT, 0, 1);
         box.Events().Edit(kMoney)->UserType("40");
         gd.curBox() = 2;
         gd.curCommand() = 0;
         box.Events().Edit(kMoney)->UserType("50");
         gd.curBox() = 1;
       }},
  };
  for (const Way& way : ways) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(way.name) + ": " + e.name);
      EditorOnABox editor;
      GAME_DATA& gd = *editor.data;
      SCENE_DATA& s = gd.scenes[3];
      s.boxes[2].boxType = BOX_STORY;
      s.boxes[5].boxType = BOX_DELETED;
      // The elder's only command: a talk. BOX 2 says another line.
      SetCommandCode(s.boxes[1].commands[0], CMD_TALK);
      SetCmdU16(s.boxes[1].commands[0], 0, 9);
      std::snprintf(s.boxes[1].commands[0].text, 32, "elder speaks");
      SetCommandCode(s.boxes[2].commands[0], CMD_TALK);
      SetCmdU16(s.boxes[2].commands[0], 0, 4);
      std::snprintf(s.boxes[2].commands[0].text, 32, "guard speaks");
      BoxPage& box = editor.ShowBoxPage();
      ASSERT_EQ(box.CommandRows(), kCommandsPerBox);
      // The commands of BOXes 1 and 2, each as its block, text and code.
      auto listing = [&s] {
        std::vector<std::string> out;
        for (int b : {1, 2}) {
          for (int i = 0; i < kCommandsPerBox; ++i) {
            const EVENT_CMD& c = s.boxes[b].commands[i];
            out.push_back(BlockHex(c) + "|" + c.text + "|" + std::to_string(c.code));
          }
        }
        return out;
      };
      const std::vector<std::string> before = listing();
      ScriptedModalService modal;
      ModalService* old = SetModalService(&modal);
      e.edit(box, gd);
      EventPage& page = box.Events();
      ASSERT_TRUE(page.IsWindowVisible());
      EXPECT_NE(listing(), before) << "the edit changed nothing";
      way.close(page);
      SetModalService(old);
      EXPECT_FALSE(page.IsWindowVisible());
      if (way.keeps) {
        EXPECT_NE(listing(), before);
        continue;
      }
      EXPECT_EQ(listing(), before);
      // The counts the database stores, and the rows as they show the commands.
      EXPECT_EQ(s.boxes[1].commandCount, 1);
      EXPECT_EQ(s.boxes[2].commandCount, 1);
      EXPECT_EQ(box.Commands().GetRowValue(0), "elder speaks");
      EXPECT_EQ(box.Commands().GetRowValue(1), "");
      EXPECT_FALSE(box.Commands().Row(0)->broken) << "the row is still marked as naming a deleted BOX";
      // Opened again on the elder's command, the editor shows nothing of the change.
      box.SendMessage(WM_LIST_SELECT, 0, 0);
      ASSERT_TRUE(page.IsWindowVisible());
      EXPECT_EQ(page.Button(kCinematic)->GetCheck(), BST_UNCHECKED) << "a tick taken back still shows";
      page.UserClose();
    }
  }
}

// The interpreter runs what the editor wrote, after the database round trip.
class EventPagePlays : public evtest::EventTest {};

TEST_F(EventPagePlays, MoneyAndMainEventCommandsFromTheEditorRun) {
  GAME_DATA& g = gd();
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500));
  g.curScene() = evtest::kScene;
  g.curBox() = 1;
  EventPage page;
  page.SetData(&g);
  ASSERT_TRUE(page.Create(nullptr, 152, RECT{0, 0, 849, 760}, " 子事件設定種類", false));
  page.FillEventPage(nullptr);
  g.curCommand() = 0;
  page.Edit(kMoney)->UserType("-30");
  g.curCommand() = 1;
  page.Edit(kMainEvent)->UserType("7");
  page.Combo(kMainState)->UserSelect(2);
  page.Combo(kMainSub)->UserSelect(1);
  page.OnOK();
  page.DestroyWindow();
  Scene().boxes[1].commandCount = 2;
  g.inputMode = MODE_IDLE;

  ASSERT_TRUE(WriteDatabase(g, DatabasePath(g).c_str()));
  ASSERT_TRUE(ReadDatabase(g, DatabasePath(g).c_str()));
  g.curScene() = evtest::kScene;
  EnterWorld();
  ASSERT_EQ(Scene().boxes[1].commands[0].code, CMD_MONEY);
  g.money = 100;
  g.mainEvents[7].state = 0;
  g.mainEvents[7].subStates[2] = 0;
  Run(1);
  Frames(6);
  EXPECT_EQ(g.money, 70);
  EXPECT_EQ(g.mainEvents[7].state, 2);
  EXPECT_EQ(g.mainEvents[7].subStates[2], 1);
}

}  // namespace
}  // namespace evtpage
