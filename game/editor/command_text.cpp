/*
 * Turns one event command record into BIG5 lines for display: its number and name, a description
 * and, for some codes, a content line. DescribeEventCommand finds the command through the current
 * selections and hands it to DescribeCommand, which picks the parameters by code and resolves them
 * to record names through a Namer. The literals here are UTF-8 and are converted on the way out,
 * while names taken from the records are BIG5 already and pass through unconverted. The game data
 * is read and not changed. Numbers that fit no table come out as "?".
 */
#include "editor/command_text.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "data/command_blocks.h"
#include "data/party.h"
#include "editor/record_list.h"
#include "win32/text.h"

namespace {

// Names below are written in UTF-8 and handed out in BIG5.
constexpr const char* kCommandNames[45] = {
    " 1.結束", " 2.等待按鍵", " 3.設定主事件狀態", " 4.移除子事件命令", " 5.單句對話", " 6.切換人物對話",
    " 7.播放動畫檔(音效檔)", " 8.停止時間", " 9.切換場景", "10.道具增減", "11.金錢增減", "12.畫面變色",
    "13.夥伴增減", "14.我方角色屬性變化", "15.背景音樂切換", "16.商店", "17.戰鬥", "18.地點通行(阻礙)",
    "19.全畫面劇情模式", "20.移動事件座標", "21.隱藏主角", "22.畫面中央文字", "23.多重選擇式對話",
    "24.事件式多段對話", "25.雙條件事件(執行是-否)", "26.單條件事件", "27.指定角色動線", "28.指定鏡頭動線",
    "29.指定角色消失", "30.切換主角動作", "31.顯示主角", "32.多選擇式執行事件", "33.旋轉角色",
    "34.顯示單張圖", "35.空格", "36.我方角色(HP-MP)全補滿", "37.開啟劇情提示", "38.歷史劇情提示",
    "39.睡覺指令", "40.主角階級", "41.操作主角", "42.鏡頭震動", "43.場景角色全消失", "98.離開遊戲",
    "99.無事件(跳過指令)",
};

struct NameList {
  const char* const* names;
  int count;
  int first;  // the value of names[0]
};

// The tables from here to kShakeNames are indexed by the parameter value itself, so the order of
// the entries is part of the data format. Inserting an entry in the middle would rename the values
// after it.
constexpr const char* kStateNames[] = {"觸發前", "觸發中", "觸發後"};
constexpr const char* kRepeatNames[] = {"播放一次", "連續播放"};
constexpr const char* kEffectNames[] = {"無", "變色", "變亮", "變暗", "淡入", "淡出"};
constexpr const char* kAttributeNames[] = {"無", "HP", "MP", "SP"};
constexpr const char* kPoseNames[] = {" 0.平常", " 1.插腰", " 2.手插前", " 3.手插前後", " 4.摸頭", " 5.摸下巴",
                                      " 6.座椅子", " 7.座椅子-手在桌面", " 8.座地上", " 9.座地上揮手",
                                      "10.平坦地上", "11.走路", "12.跑步"};
constexpr const char* kHintNames[] = {"關閉", "開啟", "完成"};
constexpr const char* kHistoryNames[] = {"關閉", "開啟"};
constexpr const char* kShakeNames[] = {"關", "開"};

// Party member 1 to 4 of the hide, show and animation commands as the database names the member;
// member 0 is no one.
std::string MemberName(const GAME_DATA& gd, int member) {
  if (member == 0) return qv::Utf8ToBig5("無");
  if (member < 1 || member > 4) return "?";
  // Slots count from 0 and members from 1, so member 1 asks for slot 0. The slot's name comes back
  // in UTF-8, unlike the record names, and needs the conversion.
  return qv::Utf8ToBig5(PartySlotName(gd, member - 1));
}

// Takes the table by reference so that its length N comes from the array itself and the range
// check follows when entries are added. With the three state names, 2 gives the last one and 3
// gives "?".
template <size_t N>
std::string Listed(const char* const (&names)[N], int i) {
  if (i < 0 || i >= static_cast<int>(N)) return "?";
  return qv::Utf8ToBig5(names[i]);
}


// Resolves record numbers to names for one description. It keeps a reference to the game data,
// which must outlive it, and the scene whose BOXes and dialogue strings the command refers to. The
// scene number is not checked on construction; the lookups check it on use, so a bad one yields
// "?" rather than a bad access.
class Namer {
 public:
  Namer(const GAME_DATA& gd, int scene) : gd_(gd), scene_(scene) {}

  // Null for a missing scene table or a number outside it. The other lookups go through here and
  // test the result before they touch a scene's BOXes or talks.
  const SCENE_DATA* Scene(int s) const {
    if (!gd_.scenes || s < 0 || s >= kSceneCount) return nullptr;
    return &gd_.scenes[s];
  }
  std::string SceneName(int s) const {
    const SCENE_DATA* sc = Scene(s);
    return sc ? std::string(RecordText(sc->name)) : "?";
  }
  std::string BoxName(int box) const { return BoxNameIn(scene_, box); }
  // Takes the scene as a parameter because a scene change names a BOX of the scene it leads to.
  // BoxName is the short form for the described scene.
  std::string BoxNameIn(int s, int box) const {
    const SCENE_DATA* sc = Scene(s);
    if (!sc || !sc->boxes || box < 0 || box >= kBoxesPerScene) return "?";
    return std::string(RecordText(sc->boxes[box].name));
  }
  const TALK_DATA* Talk(int t) const {
    const SCENE_DATA* sc = Scene(scene_);
    if (!sc || !sc->talks || t < 0 || t >= kTalksPerScene) return nullptr;
    return &sc->talks[t];
  }
  std::string TalkName(int t) const {
    const TALK_DATA* d = Talk(t);
    return d ? std::string(RecordText(d->title)) : "?";
  }
  std::string TalkLine(int t) const {
    const TALK_DATA* d = Talk(t);
    return d ? std::string(RecordText(d->text)) : "?";
  }
  // Serves any record type with a `name` field. `count` must be the real length of `table`, since
  // it is the sole upper bound before the access.
  template <typename T>
  static std::string NameIn(const T* table, int count, int i) {
    if (!table || i < 0 || i >= count) return "?";
    return std::string(RecordText(table[i].name));
  }
  std::string ItemName(int i) const { return NameIn(gd_.items, kItemCount, i); }
  std::string ShopName(int i) const { return NameIn(gd_.shops, kShopCount, i); }
  std::string BattleName(int i) const { return NameIn(gd_.battles, kBattleCount, i); }
  std::string CharName(int i) const { return NameIn(gd_.characters, kCharacterCount, i); }
  // A team number has meaning just inside its battle, so both numbers are checked before the
  // nested access.
  std::string TeamName(int battle, int team) const {
    if (!gd_.battles || battle < 0 || battle >= kBattleCount || team < 0 || team >= kTeamsPerBattle) return "?";
    return std::string(RecordText(gd_.battles[battle].teams[team].name));
  }
  // The BOX of the o-th camera BOX of the scene (ordinal 0 = the first); the last one found when
  // there are fewer, BOX 0 when there is none.
  int CameraBox(int ordinal) const {
    const SCENE_DATA* sc = Scene(scene_);
    if (!sc || !sc->boxes) return 0;
    int found = 0, seen = 0;
    // The count stored in the record is capped at the table's capacity, so the loop stays inside
    // the BOX storage whatever the record says.
    const int count = sc->boxCount < kBoxesPerScene ? sc->boxCount : kBoxesPerScene;
    for (int b = 0; b < count; ++b) {
      if (sc->boxes[b].boxType != BOX_CAMERA) continue;
      // Remembers the latest camera BOX as the fallback. With cameras at BOX 4 and BOX 9, ordinal
      // 0 returns 4, ordinal 1 returns 9, and ordinal 5 runs through the loop and returns 9 as
      // well.
      found = b;
      if (seen++ == ordinal) return b;
    }
    return found;
  }

 private:
  const GAME_DATA& gd_;
  int scene_;
};

// Gives the name and, through `templ`, the character number behind a party member; the caller
// prints both. `templ` must not be null. Outside 0 to 4 the number is -1 and the name "?".
std::string MemberTemplateName(const Namer& n, int member, int* templ) {
  if (member < 0 || member > 4) {
    *templ = -1;
    return "?";
  }
  // Member 0 is no one (character 0); members 1 to 4 are the party's slots.
  *templ = member == 0 ? 0 : PartySlotTemplate(member - 1);
  return n.CharName(*templ);
}

}  // namespace

// Maps a code to its place in kCommandNames. The table has no entry for code 39 or for 44 to 97,
// so the codes after the gaps shift down: 43 reads entry 42, 98 reads entry 43 and 99 reads entry
// 44. Up to 38 the code is the index, and the number printed in the name is one above it: code 0
// shows " 1.". A new code needs both a table entry and a branch here.
std::string CommandCatalogueName(int code) {
  int entry = -1;
  if (code >= 0 && code <= 38) entry = code;
  else if (code >= 40 && code <= 43) entry = code - 1;
  else if (code == 98) entry = 43;
  else if (code == 99) entry = 44;
  return entry < 0 ? std::string() : qv::Utf8ToBig5(kCommandNames[entry]);
}

void DescribeCommand(const GAME_DATA& gd, int scene, const EVENT_CMD& cmd, COMMAND_DESCRIPTION* out) {
  if (!out) return;
  const Namer n(gd, scene);
  const int code = cmd.code;
  // The skip command gets its line whole. Other codes get the raw code followed by the catalogue
  // name, which brings its own number; a code without a name, such as 39, reads "39 - ?".
  if (code == CMD_SKIP) {
    out->function = Big5Printf("功能: 99.無事件(跳過指令)");
  } else {
    std::string name = CommandCatalogueName(code);
    out->function = Big5Printf("功能: %d - %s", code, name.empty() ? "?" : name.c_str());
  }
  // Emptied before the switch, so a content line of the command described before cannot stand
  // beside this one. The description is not emptied here.
  out->content.clear();
  // Both readers take a byte offset into the command's parameters and widen to int, the type that
  // %d and the name lookups expect. The offsets in the cases below must agree with the layout of
  // each command.
  auto u8 = [&](int off) { return static_cast<int>(CmdU8(cmd, off)); };
  auto u16 = [&](int off) { return static_cast<int>(CmdU16(cmd, off)); };
  std::string& d = out->description;
  switch (code) {
    case CMD_END: d = Big5Printf("說明: 結束"); break;
    case CMD_WAIT_CLICK: d = Big5Printf("說明: 等待玩家按鍵中"); break;
    case CMD_SET_MAIN_EVENT:
      d = Big5Printf("說明: 設定 主事件(編號:%d) - 狀態: ", u16(0)) + Listed(kStateNames, u8(2));
      break;
    case CMD_REMOVE_COMMANDS:
      // The second parameter is a distance from the first, not an end number: a start of 10 and a
      // distance of 3 shows 10 to 13.
      d = Big5Printf("說明: 移除掉子事件 - 從編號:%d 到編號:%d 為止 ", u16(0), u16(0) + u8(2));
      break;
    case CMD_TALK:
      d = Big5Printf("說明: %s", n.TalkName(u16(0)).c_str());
      out->content = Big5Printf("內容: %s", n.TalkLine(u16(0)).c_str());
      break;
    case CMD_SWITCH_TALK:
      // The text does not follow the order of the record: the camera number is at offset 2, the
      // dialogue string at 4 and the pose at 6.
      d = Big5Printf("說明: 切到角色(編號:%d-%s) - 改變動作:%s - 使用鏡頭:%d", u16(0), n.BoxName(u16(0)).c_str(),
              Listed(kPoseNames, u8(6)).c_str(), u16(2));
      out->content = Big5Printf("使用對話內容: %s", n.TalkName(u16(4)).c_str());
      break;
    case CMD_PLAY_MEDIA: {
      const std::string file = CmdText(cmd, cmdblk::kMediaFile, cmdblk::kMediaFileLen);
      const std::string repeat = Listed(kRepeatNames, u8(cmdblk::kMediaRepeat));
      const int kind = u8(cmdblk::kMediaKind);
      // Kind 1 is shown as an animation file and kind 2 as a sound file. With another kind neither
      // branch writes, and the description keeps its earlier text.
      if (kind == 1) {
        d = Big5Printf("說明: 播放動畫檔 %s - %s", file.c_str(), repeat.c_str());
      } else if (kind == 2) {
        // The delay is stored in milliseconds: 1500 shows as 1.5 seconds.
        d = Big5Printf("說明: 播放音效檔 %s - 每 %.1f 秒 - %s ", file.c_str(),
                CmdU32(cmd, cmdblk::kMediaDelay) * 0.001, repeat.c_str());
      }
      break;
    }
    case CMD_WAIT_TIME: d = Big5Printf("說明: 暫停時間 %.1f 秒", CmdU32(cmd, 0) * 0.001); break;
    case CMD_CHANGE_SCENE:
      // The BOX is looked up in the target scene, not in the scene that holds the command.
      d = Big5Printf("說明: 切換場景(編號:%d)%s - 事件(編號:%d)%s", u16(0), n.SceneName(u16(0)).c_str(), u16(2),
              n.BoxNameIn(u16(0), u16(2)).c_str());
      break;
    case CMD_ITEM:
      d = Big5Printf("說明: 增加道具(編號:%d)%s - 減少道具(編號:%d)%s", u8(0), n.ItemName(u8(0)).c_str(), u8(1),
              n.ItemName(u8(1)).c_str());
      break;
    case CMD_MONEY: d = Big5Printf("說明: 增加隊伍金錢 %d ", CmdI32(cmd, 0)); break;
    case CMD_SCREEN_EFFECT:
      // The colour bytes lie blue first, at offsets 4, 5 and 6, so they are read backwards to
      // print R, G, B.
      d = Big5Printf("說明: %s - R:%d - G:%d - B:%d", Listed(kEffectNames, u8(0)).c_str(), u8(6), u8(5), u8(4));
      break;
    case CMD_PARTY: {
      int added = -1, removed = -1;
      // The line prints the character number that comes back in `added` and `removed`, not the
      // member number stored in the command.
      const std::string a = MemberTemplateName(n, u16(0), &added);
      const std::string r = MemberTemplateName(n, u16(2), &removed);
      d = Big5Printf("說明: 增加夥伴(編號%d):%s - 減少夥伴(編號%d):%s", added, a.c_str(), removed, r.c_str());
      break;
    }
    case CMD_ATTRIBUTE:
      d = Big5Printf("說明:  改變屬性 %s - %s - %d 點", n.CharName(u8(0)).c_str(), Listed(kAttributeNames, u8(1)).c_str(),
              u16(2));
      break;
    case CMD_MUSIC: d = Big5Printf("說明:  背景音樂切換 第 %d 曲", u8(0)); break;
    case CMD_SHOP: d = Big5Printf("說明:  呼叫商店(編號%d) %s ", u8(0), n.ShopName(u8(0)).c_str()); break;
    case CMD_BATTLE:
      d = Big5Printf("說明:  進入戰鬥(編號%d) %s - 敵方隊伍(編號%d) %s", u8(0), n.BattleName(u8(0)).c_str(), u8(1),
              n.TeamName(u8(0), u8(1)).c_str());
      break;
    // Only the value 2 means blocked; any other value reads as passable.
    case CMD_PASSAGE: d = u8(0) == 2 ? Big5Printf("說明: 不可以通行的地點") : Big5Printf("說明: 可以通行的地點"); break;
    case CMD_CINEMATIC: d = Big5Printf("說明: 進入全畫面劇情模式(上下有電影式的黑邊)"); break;
    case CMD_MOVE:
      d = Big5Printf("說明: 移動角色(編號%d)%s - 移動 %d 個座標", u16(0), n.BoxName(u16(0)).c_str(), u8(cmdblk::kMoveCount));
      break;
    case CMD_HIDE_HERO: d = Big5Printf("說明: 隱藏操作主角-%s", MemberName(gd, u8(0)).c_str()); break;
    case CMD_FULLSCREEN_TEXT:
      d = Big5Printf("說明: 全畫面式的訊息 - %s", CmdText(cmd, cmdblk::kFullText, cmdblk::kFullTextLen).c_str());
      break;
    case CMD_CHOICE: {
      std::string t[4];
      int box[4];
      for (int i = 0; i < 4; ++i) {
        // The four texts lie one after another, kChoiceTextLen bytes apart, and the BOX numbers
        // are two bytes each. The third choice (i = 2) therefore has its BOX at kChoiceBox + 4.
        t[i] = CmdText(cmd, cmdblk::kChoiceText + i * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen);
        box[i] = u16(cmdblk::kChoiceBox + 2 * i);
      }
      // A choice needs all three lines for its parameters, so the function line set above is
      // replaced. The staged talk below does the same.
      out->function = Big5Printf("玩家可以四項選擇式對話(編號%d): %s", u16(0), n.TalkName(u16(0)).c_str());
      d = Big5Printf("文字內容: 選擇1:%s - 選擇2:%s - 選擇3:%s - 選擇4:%s", t[0].c_str(), t[1].c_str(), t[2].c_str(),
              t[3].c_str());
      out->content = Big5Printf("選中後,呼叫事件: 執行1:%d(%s) - 執行2:%d(%s) - 執行3:%d(%s) - 執行4:%d(%s)", box[0],
                         n.BoxName(box[0]).c_str(), box[1], n.BoxName(box[1]).c_str(), box[2],
                         n.BoxName(box[2]).c_str(), box[3], n.BoxName(box[3]).c_str());
      break;
    }
    case CMD_STAGED_TALK:
      out->function = Big5Printf("事件式多段對話1(編號%d): %s", u16(0), n.TalkName(u16(0)).c_str());
      d = Big5Printf("事件式多段對話2(編號%d): %s", u16(2), n.TalkName(u16(2)).c_str());
      out->content = Big5Printf("事件式多段對話3(編號%d): %s", u16(4), n.TalkName(u16(4)).c_str());
      break;
    case CMD_BATTLE_BRANCH:
      d = Big5Printf("說明: 呼叫雙條件事件 - (Yes編號%d)%s - (No編號%d)%s", u16(0), n.BoxName(u16(0)).c_str(), u16(2),
              n.BoxName(u16(2)).c_str());
      break;
    case CMD_CHAIN_EVENT: d = Big5Printf("說明: 呼叫單一事件(編號%d)%s ", u16(0), n.BoxName(u16(0)).c_str()); break;
    case CMD_ACTOR_ACTION:
      d = Big5Printf("說明: 角色(編號%d)%s - 改變動作:%s - 旋轉角度:%d", u16(0), n.BoxName(u16(0)).c_str(),
              Listed(kPoseNames, u8(2)).c_str(), u16(4));
      break;
    case CMD_CAMERA_PATH: {
      // The parameter counts camera BOXes, not BOXes, so it is turned into a BOX number first. The
      // line shows both numbers.
      const int box = n.CameraBox(u8(0));
      d = Big5Printf("說明: 指定第%d支鏡頭動線(編號%d) - %s", u8(0), box, n.BoxName(box).c_str());
      break;
    }
    case CMD_ACTOR_VANISH: d = Big5Printf("說明: 指定角色(編號%d)%s 消失", u16(0), n.BoxName(u16(0)).c_str()); break;
    case CMD_HERO_ANIMATION:
      d = Big5Printf("說明: 切換劇情主角動作 - %s 檔案: %s", MemberName(gd, u8(0)).c_str(),
              CmdText(cmd, cmdblk::kAnimFile, cmdblk::kAnimFileLen).c_str());
      break;
    case CMD_SHOW_HERO: d = Big5Printf("說明: 顯示操作主角-%s", MemberName(gd, u8(0)).c_str()); break;
    case CMD_STAGED_EVENT: d = Big5Printf("32.多選擇式執行事件(%d-%d-%d)", u16(0), u16(2), u16(4)); break;
    case CMD_ACTOR_TURN: {
      const int mode = u8(cmdblk::kTurnMode);
      // Mode 0 turns left, 1 turns right, and any other mode turns to the given angle. The three
      // formats must keep the same arguments in the same order (%d, %s, %d), because one call
      // serves them all.
      const char* f = mode == 0 ? "33.角色(%d)%s-左旋轉(%d)"
                                : (mode == 1 ? "33.角色(%d)%s-右旋轉(%d)" : "33.角色(%d)%s-指定旋轉(%d)");
      d = Big5Printf(f, u16(0), n.BoxName(u16(0)).c_str(), u16(cmdblk::kTurnAngle));
      break;
    }
    case CMD_PICTURE:
      d = Big5Printf("34.顯示單張圖: %s", CmdText(cmd, cmdblk::kPictureName, cmdblk::kPictureNameLen).c_str());
      break;
    case CMD_BLANK: d = Big5Printf("說明: 空格"); break;
    case CMD_RESTORE_ALL: d = Big5Printf("說明: 36.我方角色HP/MP全補滿"); break;
    case CMD_STORY_HINT:
      d = Big5Printf("37.開啟劇情提示: 編號 %d - %s", u16(0), Listed(kHintNames, u8(2)).c_str());
      break;
    case CMD_HISTORY_HINT:
      d = Big5Printf("38.歷史劇情提示: 編號 %d - %s", u16(0), Listed(kHistoryNames, u8(2)).c_str());
      break;
    case CMD_INN: d = Big5Printf("39.睡覺: %d 元", u16(0)); break;
    // This command and the next take their parameter from the command's own byte `a`. Their names
    // come in UTF-8 and must be converted before they are used as arguments.
    case CMD_HERO_FORM: d = Big5Printf("40.設定主角階級: %s", qv::Utf8ToBig5(HeroFormName(gd, cmd.a)).c_str()); break;
    case CMD_CONTROL: d = Big5Printf("41.設定操作主角: %s", qv::Utf8ToBig5(ControlledHeroName(gd, cmd.a)).c_str()); break;
    case CMD_CAMERA_SHAKE: d = Big5Printf("42.鏡頭震動: %s", Listed(kShakeNames, cmd.a).c_str()); break;
    case CMD_CLEAR_ACTORS: d = Big5Printf("43.場景全消失: %s", n.SceneName(u16(0)).c_str()); break;
    case CMD_SKIP: d = Big5Printf("說明: 無事件"); break;
    default: break;  // no description: the old one stays
  }
}

bool DescribeEventCommand(const GAME_DATA& gd, COMMAND_DESCRIPTION* out) {
  const int s = gd.selection[SEL_SCENE], b = gd.selection[SEL_BOX], c = gd.selection[SEL_COMMAND];
  // Tests the pointers and the three selections before anything is indexed or written, which is
  // what keeps *out unchanged on failure.
  if (!out || !gd.scenes || s < 0 || s >= kSceneCount || b < 0 || b >= kBoxesPerScene || c < 0 ||
      c >= kCommandsPerBox)
    return false;
  const SCENE_DATA& scene = gd.scenes[s];
  if (!scene.boxes || !scene.boxes[b].commands) return false;
  DescribeCommand(gd, s, scene.boxes[b].commands[c], out);
  return true;
}

// printf with a UTF-8 format whose arguments are BIG5 texts (no BIG5 byte is a '%').
std::string Big5Printf(const char* utf8, ...) {
  // Only the format is converted. An argument passed in UTF-8 would end up unconverted inside the
  // BIG5 result.
  const std::string format = qv::Utf8ToBig5(utf8);
  va_list args;
  va_start(args, utf8);
  char buffer[1024];
  // Bounded by the buffer and terminated in any case, so a long dialogue string is cut instead of
  // overrunning it.
  std::vsnprintf(buffer, sizeof buffer, format.c_str(), args);
  va_end(args);
  return buffer;
}
