// The developer panel's description of an event command: function line, description and content
// line, with the command's indexes resolved to record names, and "?" for indexes outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "editor/command_text.h"
#include "fixtures/game_data_fixture.h"
#include "win32/text.h"

namespace {

// Builds single event commands byte by byte, has DescribeCommand turn them into text, and compares
// the result with exact expected lines. A fixture names a handful of records in a fresh game data
// set, and its Describe helper writes a code, an argument and block bytes into one command. The
// command and the output texts are shared by the calls within a test, which lets one test check
// what is left over from the call before. The last test goes through DescribeEventCommand instead,
// which finds the command through the current selections. Scene 4 is the scene that box and
// dialogue indexes are resolved in.
constexpr int kScene = 4;

// Bytes to place at offset `off` of the command's block. A case lists just the fields it needs,
// and the expected texts count on the remaining block bytes reading as zero.
struct Field {
  int off;
  std::vector<uint8_t> bytes;
};
// Low byte first, as the block stores it: 1200 is 0x04B0 and becomes B0 04. A value up to 65535
// fits, so 60000 goes in as 60 EA.
std::vector<uint8_t> U16(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// The four-byte form of the same order: 1500 is 0x5DC and becomes DC 05 00 00. Negative amounts
// are cast to unsigned first and keep their bit pattern.
std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
// Copies the characters without the closing zero, so the string ends in the block only because the
// byte after it is still zero.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// The constructor needs dir_ before env_, so the order in which the members are declared matters.
// The names set here are the ones the expected texts quote; renaming a record means changing those
// texts too. cmd_ belongs to the fixture and not to the game data, so the destructor clears it
// itself.
class CommandText : public ::testing::Test {
 protected:
  CommandText() : env_(dir_) {
    GAME_DATA& g = *gd_;
    SCENE_DATA& s = g.scenes[kScene];
    SetRecordText(s.boxes[3].name, "Gate");
    SetRecordText(s.boxes[7].name, "Elder");
    SetRecordText(s.talks[2].title, "Greeting");
    // Record texts are held in Big5, so Chinese literals are converted on the way in and Describe
    // converts the results back to UTF-8.
    SetRecordText(s.talks[2].text, qv::Utf8ToBig5("你好").c_str());
    SetRecordText(g.scenes[9].name, "Harbour");
    SetRecordText(g.scenes[9].boxes[1].name, "Pier");
    SetRecordText(g.items[4].name, "Potion");
    SetRecordText(g.items[5].name, "Ether");
    SetRecordText(g.characters[0].name, "T0");
    SetRecordText(g.characters[5].name, "Obren5");
    SetRecordText(g.characters[6].name, "Hero");
    // The party's members as the database names them: the companion's template (slot 4) and the
    // hero's first dragon form's.
    SetRecordText(g.characters[11].name, qv::Utf8ToBig5("米波").c_str());
    SetRecordText(g.characters[2].name, qv::Utf8ToBig5("藍龍塔維爾").c_str());
    SetRecordText(g.characters[9].name, "");
    SetRecordText(g.shops[2].name, "Smith");
    SetRecordText(g.battles[3].name, "Cave");
    SetRecordText(g.battles[3].teams[1].name, "Bats");
  }
  ~CommandText() override { ClearCommand(cmd_); }

  // Describes a command of `code` with the given block fields and argument; returns the three
  // texts in UTF-8.
  std::vector<std::string> Describe(uint8_t code, const std::vector<Field>& fields = {}, uint8_t a = 0) {
    // The code must be set before the fields, because it decides whether the command has a block
    // and how large it is.
    SetCommandCode(cmd_, code);
    cmd_.a = a;
    for (const Field& f : fields) {
      // Writing one byte at a time lets a field start at an odd offset, such as 23 or 65.
      for (size_t i = 0; i < f.bytes.size(); ++i) SetCmdU8(cmd_, f.off + static_cast<int>(i), f.bytes[i]);
    }
    // out_ is not reset between calls, so a text that DescribeCommand leaves alone survives from
    // the previous call.
    DescribeCommand(*gd_, kScene, cmd_, &out_);
    // The order is fixed: t[0] is the function line, t[1] the description and t[2] the content.
    return {qv::Big5ToUtf8(out_.function), qv::Big5ToUtf8(out_.description), qv::Big5ToUtf8(out_.content)};
  }

  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData gd_;
  EVENT_CMD cmd_{};
  COMMAND_DESCRIPTION out_;
};

TEST_F(CommandText, DescriptionsResolveNamesFromTheData) {
  struct Case {
    uint8_t code;
    std::vector<Field> fields;
    // The command's own argument byte, kept outside the block. CMD_CONTROL, CMD_HERO_FORM and
    // CMD_CAMERA_SHAKE take their value from it and need no fields.
    uint8_t a;
    const char* function;
    const char* description;
    const char* content;
  } cases[] = {
      {CMD_SKIP, {}, 0, "功能: 99.無事件(跳過指令)", "說明: 無事件", ""},
      {CMD_CONTROL, {}, 2, "功能: 41 - 41.操作主角", "41.設定操作主角: Obren", ""},
      {CMD_ACTOR_VANISH, {{0, U16(3)}}, 0, "功能: 28 - 29.指定角色消失", "說明: 指定角色(編號3)Gate 消失", ""},
      {CMD_WAIT_TIME, {{0, U32(1500)}}, 0, "功能: 7 -  8.停止時間", "說明: 暫停時間 1.5 秒", ""},
      {CMD_PASSAGE, {{0, {1}}}, 0, "功能: 17 - 18.地點通行(阻礙)", "說明: 可以通行的地點", ""},
      {CMD_PASSAGE, {{0, {2}}}, 0, "功能: 17 - 18.地點通行(阻礙)", "說明: 不可以通行的地點", ""},
      {CMD_ATTRIBUTE, {{0, {6}}, {1, {1}}, {2, U16(20)}}, 0, "功能: 13 - 14.我方角色屬性變化",
       "說明:  改變屬性 Hero - HP - 20 點", ""},
      {CMD_ATTRIBUTE, {{0, {6}}, {1, {3}}, {2, U16(1)}}, 0, "功能: 13 - 14.我方角色屬性變化",
       "說明:  改變屬性 Hero - SP - 1 點", ""},
      {CMD_SCREEN_EFFECT, {{0, {1}}, {4, U32(0xFFFF0000u)}}, 0, "功能: 11 - 12.畫面變色",
       "說明: 變色 - R:255 - G:0 - B:0", ""},
      {CMD_PARTY, {{0, U16(2)}, {2, U16(0)}}, 0, "功能: 12 - 13.夥伴增減",
       "說明: 增加夥伴(編號5):Obren5 - 減少夥伴(編號0):T0", ""},
      {CMD_TALK, {{0, U16(2)}}, 0, "功能: 4 -  5.單句對話", "說明: Greeting", "內容: 你好"},
      {CMD_SET_MAIN_EVENT, {{0, U16(12)}, {2, {1}}}, 0, "功能: 2 -  3.設定主事件狀態",
       "說明: 設定 主事件(編號:12) - 狀態: 觸發中", ""},
      {CMD_REMOVE_COMMANDS, {{0, U16(3)}, {2, {4}}}, 0, "功能: 3 -  4.移除子事件命令",
       "說明: 移除掉子事件 - 從編號:3 到編號:7 為止 ", ""},
      {CMD_CHANGE_SCENE, {{0, U16(9)}, {2, U16(1)}}, 0, "功能: 8 -  9.切換場景",
       "說明: 切換場景(編號:9)Harbour - 事件(編號:1)Pier", ""},
      {CMD_ITEM, {{0, {4}}, {1, {5}}}, 0, "功能: 9 - 10.道具增減",
       "說明: 增加道具(編號:4)Potion - 減少道具(編號:5)Ether", ""},
      {CMD_MONEY, {{0, U32(static_cast<uint32_t>(-50))}}, 0, "功能: 10 - 11.金錢增減", "說明: 增加隊伍金錢 -50 ",
       ""},
      {CMD_SHOP, {{0, {2}}}, 0, "功能: 15 - 16.商店", "說明:  呼叫商店(編號2) Smith ", ""},
      {CMD_BATTLE, {{0, {3}}, {1, {1}}}, 0, "功能: 16 - 17.戰鬥",
       "說明:  進入戰鬥(編號3) Cave - 敵方隊伍(編號1) Bats", ""},
      {CMD_SWITCH_TALK, {{0, U16(7)}, {2, U16(1)}, {4, U16(2)}, {6, {4}}}, 0, "功能: 5 -  6.切換人物對話",
       "說明: 切到角色(編號:7-Elder) - 改變動作: 4.摸頭 - 使用鏡頭:1", "使用對話內容: Greeting"},
      {CMD_PLAY_MEDIA, {{0, Text("fx.wav")}, {32, {1}}, {36, U32(2500)}, {40, {2}}}, 0,
       "功能: 6 -  7.播放動畫檔(音效檔)", "說明: 播放音效檔 fx.wav - 每 2.5 秒 - 連續播放 ", ""},
      {CMD_HIDE_HERO, {{0, {0}}}, 0, "功能: 20 - 21.隱藏主角", "說明: 隱藏操作主角-無", ""},
      {CMD_SHOW_HERO, {{0, {4}}}, 0, "功能: 30 - 31.顯示主角", "說明: 顯示操作主角-米波", ""},
      {CMD_HIDE_HERO, {{0, {3}}}, 0, "功能: 20 - 21.隱藏主角", "說明: 隱藏操作主角-Obren", ""},
      {CMD_CONTROL, {}, 3, "功能: 41 - 41.操作主角", "41.設定操作主角: 米波", ""},
      {CMD_ACTOR_TURN, {{0, U16(7)}, {2, {1}}, {4, U16(90)}}, 0, "功能: 32 - 33.旋轉角色",
       "33.角色(7)Elder-右旋轉(90)", ""},
      {CMD_STAGED_TALK, {{0, U16(2)}, {2, U16(2)}, {4, U16(2)}}, 0, "事件式多段對話1(編號2): Greeting",
       "事件式多段對話2(編號2): Greeting", "事件式多段對話3(編號2): Greeting"},
      {CMD_HERO_FORM, {}, 4, "功能: 40 - 40.主角階級", "40.設定主角階級: 藍龍塔維爾", ""},
      {CMD_HERO_FORM, {}, 7, "功能: 40 - 40.主角階級", "40.設定主角階級: Hero", ""},  // template 6
      {CMD_CAMERA_SHAKE, {}, 1, "功能: 42 - 42.鏡頭震動", "42.鏡頭震動: 開", ""},
      {CMD_CLEAR_ACTORS, {{0, U16(9)}}, 0, "功能: 43 - 43.場景角色全消失", "43.場景全消失: Harbour", ""},
      {CMD_STORY_HINT, {{0, U16(8)}, {2, {2}}}, 0, "功能: 36 - 37.開啟劇情提示", "37.開啟劇情提示: 編號 8 - 完成", ""},
      {CMD_INN, {{0, U16(40)}}, 0, "功能: 38 - 39.睡覺指令", "39.睡覺: 40 元", ""},
  };
  for (const Case& c : cases) {
    // Some codes occur in several cases, so the trace names the command and the differing text in
    // the message tells which case failed.
    SCOPED_TRACE(int(c.code));
    const std::vector<std::string> t = Describe(c.code, c.fields, c.a);
    EXPECT_EQ(t[0], c.function);
    EXPECT_EQ(t[1], c.description);
    EXPECT_EQ(t[2], c.content);
  }
}

TEST_F(CommandText, AChoiceFillsAllThreeLines) {
  // The option texts lie 21 bytes apart from offset 2, and the box indexes two bytes apart from
  // offset 86. Options 3 and 4 get no text and option 4 no index, so the last entry reads box 0,
  // whose name is empty, and shows as 0(). Index 250 lies outside the boxes and shows the question
  // mark instead.
  std::vector<Field> f = {{0, U16(2)}, {2, Text("Yes")}, {23, Text("No")}, {86, U16(3)}, {88, U16(7)},
                          {90, U16(250)}};
  const std::vector<std::string> t = Describe(CMD_CHOICE, f);
  EXPECT_EQ(t[0], "玩家可以四項選擇式對話(編號2): Greeting");
  EXPECT_EQ(t[1], "文字內容: 選擇1:Yes - 選擇2:No - 選擇3: - 選擇4:");
  EXPECT_EQ(t[2], "選中後,呼叫事件: 執行1:3(Gate) - 執行2:7(Elder) - 執行3:250(?) - 執行4:0()");
}

// A bad index spoils just its own part of the line: item 250 becomes a question mark while item 4
// beside it is still Potion. The raw number stays visible next to the mark. Battle 3 with team 10
// checks the inner table by itself, since the battle is valid. Party number 7 has no record and is
// shown as -1.
TEST_F(CommandText, IndexesOutsideTheirTablesShowAQuestionMark) {
  struct Case {
    uint8_t code;
    std::vector<Field> fields;
    uint8_t a;
    const char* description;
    const char* content;
  } cases[] = {
      {CMD_TALK, {{0, U16(5000)}}, 0, "說明: ?", "內容: ?"},
      {CMD_CHANGE_SCENE, {{0, U16(999)}, {2, U16(500)}}, 0, "說明: 切換場景(編號:999)? - 事件(編號:500)?", ""},
      {CMD_SET_MAIN_EVENT, {{0, U16(1)}, {2, {9}}}, 0, "說明: 設定 主事件(編號:1) - 狀態: ?", ""},
      {CMD_ITEM, {{0, {250}}, {1, {4}}}, 0, "說明: 增加道具(編號:250)? - 減少道具(編號:4)Potion", ""},
      {CMD_BATTLE, {{0, {200}}, {1, {50}}}, 0, "說明:  進入戰鬥(編號200) ? - 敵方隊伍(編號50) ?", ""},
      {CMD_BATTLE, {{0, {3}}, {1, {10}}}, 0, "說明:  進入戰鬥(編號3) Cave - 敵方隊伍(編號10) ?", ""},
      {CMD_PARTY, {{0, U16(7)}, {2, U16(1)}}, 0, "說明: 增加夥伴(編號-1):? - 減少夥伴(編號1):Tavel", ""},
      {CMD_ATTRIBUTE, {{0, {6}}, {1, {8}}}, 0, "說明:  改變屬性 Hero - ? - 0 點", ""},
      {CMD_SWITCH_TALK, {{0, U16(900)}, {4, U16(1200)}, {6, {13}}}, 0,
       "說明: 切到角色(編號:900-?) - 改變動作:? - 使用鏡頭:0", "使用對話內容: ?"},
      {CMD_HERO_FORM, {}, 200, "40.設定主角階級: ?", ""},
      {CMD_CONTROL, {}, 4, "41.設定操作主角: ?", ""},
      {CMD_HIDE_HERO, {{0, {5}}}, 0, "說明: 隱藏操作主角-?", ""},
      {CMD_SCREEN_EFFECT, {{0, {6}}}, 0, "說明: ? - R:0 - G:0 - B:0", ""},
      {CMD_MOVE, {{0, U16(60000)}, {65, {9}}}, 0, "說明: 移動角色(編號60000)? - 移動 9 個座標", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    const std::vector<std::string> t = Describe(c.code, c.fields, c.a);
    EXPECT_EQ(t[1], c.description);
    EXPECT_EQ(t[2], c.content);
  }
}

TEST_F(CommandText, CodesWithoutADescriptionKeepTheOldOneAndEmptyTheContent) {
  Describe(CMD_TALK, {{0, U16(2)}});
  // Without content from the first call, the checks for an empty content line below would pass
  // without proving anything.
  ASSERT_FALSE(out_.content.empty());
  // The braces give every element the type uint8_t, which the loop needs to deduce a single list
  // type.
  for (uint8_t code : {uint8_t{CMD_QUIT_TO_TITLE}, uint8_t{39}, uint8_t{44}, uint8_t{97}}) {
    SCOPED_TRACE(int(code));
    const std::vector<std::string> t = Describe(code);
    EXPECT_EQ(t[1], "說明: Greeting");
    EXPECT_EQ(t[2], "");
  }
  // The function line is still refreshed for these codes: 98 has a name, while 39 shows its number
  // and a question mark.
  EXPECT_EQ(Describe(CMD_QUIT_TO_TITLE)[0], "功能: 98 - 98.離開遊戲");
  EXPECT_EQ(Describe(39)[0], "功能: 39 - ?");
}

// The ordinal counts camera boxes and not slots: with cameras in slots 5 and 17, ordinal 1 means
// slot 17. An ordinal past the end, such as 4, falls back to the last camera. With no camera at
// all the result is slot 0 and its empty name.
TEST_F(CommandText, ACameraPathNamesTheCameraBoxOfItsOrdinal) {
  SCENE_DATA& s = gd_->scenes[kScene];
  struct Case {
    std::vector<int> cameras;
    int ordinal;
    const char* description;
  } cases[] = {
      {{5, 17}, 0, "說明: 指定第0支鏡頭動線(編號5) - Cam5"},
      {{5, 17}, 1, "說明: 指定第1支鏡頭動線(編號17) - Cam17"},
      {{5, 17}, 4, "說明: 指定第4支鏡頭動線(編號17) - Cam17"},
      {{}, 1, "說明: 指定第1支鏡頭動線(編號0) - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ordinal);
    // The cases share one scene, so cameras of the case before must be removed first; otherwise
    // the case without cameras would still find slots 5 and 17.
    for (int b = 0; b < kBoxesPerScene; ++b) s.boxes[b].boxType = BOX_EMPTY;
    for (int b : c.cameras) {
      s.boxes[b].boxType = BOX_CAMERA;
      SetRecordText(s.boxes[b].name, ("Cam" + std::to_string(b)).c_str());
    }
    // The count has to reach past slot 17 for both cameras to lie within the scene's boxes.
    s.boxCount = 200;
    EXPECT_EQ(Describe(CMD_CAMERA_PATH, {{0, {static_cast<uint8_t>(c.ordinal)}}})[1], c.description);
  }
}

TEST_F(CommandText, TheCurrentCommandIsDescribedOnlyWhenTheSelectionsAreInRange) {
  GAME_DATA& g = *gd_;
  EVENT_CMD& cmd = g.scenes[kScene].boxes[3].commands[6];
  SetCommandCode(cmd, CMD_BLANK);
  g.curScene() = kScene;
  g.curBox() = 3;
  g.curCommand() = 6;
  COMMAND_DESCRIPTION d;
  ASSERT_TRUE(DescribeEventCommand(g, &d));
  EXPECT_EQ(qv::Big5ToUtf8(d.description), "說明: 空格");
  // Each selection is spoiled in turn while the other two stay valid, so every range check has to
  // refuse by itself. The old value is put back before the next one is tried.
  for (int* sel : {&g.curScene(), &g.curBox(), &g.curCommand()}) {
    const int keep = *sel;
    for (int bad : {-1, 300}) {
      *sel = bad;
      // Filled in beforehand so that a refused call that still writes the function line is
      // noticed.
      COMMAND_DESCRIPTION untouched{"f", "d", "c"};
      EXPECT_FALSE(DescribeEventCommand(g, &untouched));
      EXPECT_EQ(untouched.function, "f");
    }
    *sel = keep;
  }
}

}  // namespace
