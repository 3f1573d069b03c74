// The sample story: four scenes joined by exits, people walking their paths, chests, a shop, an
// inn, a battle ground and an event battle, the nine party templates, magic, items, level tables,
// main events with their hints and history entries. Written with the program's database writer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/debug_log.h"
#include "data/game_data.h"
#include "data/records.h"
#include "sample_data.h"
#include "win32/settings.h"

namespace sample {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kEntryPitch = 5.64f;
constexpr float kEntryZoom = 7.0f;

// The first text that did not fit its field or the panel that shows it; the database is then
// not written.
std::string g_misfit;

void Misfit(const char* utf8, const char* why) {
  if (g_misfit.empty()) g_misfit = std::string("\"") + utf8 + "\" " + why;
}

// The screens show every text of the story in panels that hold so many bytes, and cut longer ones
// at an even byte count: a text fits when it is no longer than its panel holds and is made of
// double-byte characters only, so that no cut falls inside a character.
void CheckFits(const char* utf8, size_t limit, const char* panel) {
  const std::string big5 = Big5(utf8);
  if (big5.size() > limit) Misfit(utf8, panel);
  for (size_t i = 0; i < big5.size(); i += 2)
    if (static_cast<unsigned char>(big5[i]) < 0x81 || i + 1 >= big5.size()) {
      Misfit(utf8, "holds a single-byte character");
      break;
    }
}

// What the panels hold, in bytes: a speech bubble shows 80 (four lines of ten characters), the
// choice panel the first 22 of its question, the item and magic screens a description in two
// lines of 28, the system screen's list a hint or a history entry in one row of 74, the shop's
// list a name in 18.
constexpr size_t kBubbleBytes = 80;
constexpr size_t kQuestionBytes = 22;
constexpr size_t kDescriptionBytes = 56;
constexpr size_t kListRowBytes = 74;
constexpr size_t kNameBytes = 18;

template <size_t N>
void Text(char (&dst)[N], const char* utf8) {
  const std::string big5 = Big5(utf8);
  if (big5.size() >= N) Misfit(utf8, "is too long for its field");
  SetRecordText(dst, big5.c_str());
}

// ---- scenes ----

// A line's speaker, whom its speech bubble stands over: 0 the BOX whose event says it, 1-4 a
// member of the party, 5 and on a BOX of the scene (5 + its index). A hidden BOX lies under the
// ground, so the lines of hidden BOXes name the person who says them.
constexpr uint8_t SaidBy(int box) { return static_cast<uint8_t>(5 + box); }

class SceneWriter {
 public:
  SceneWriter(GAME_DATA& gd, int scene) : s_(gd.scenes[scene]) {}
  SCENE_DATA& Scene() { return s_; }

  int Talk(const char* title, const char* text, uint8_t speaker = 0, uint8_t pose = 0) {
    CheckFits(text, kBubbleBytes, "does not fit a speech bubble");
    TALK_DATA& t = s_.talks[s_.talkCount];
    std::memset(&t, 0, sizeof t);
    Text(t.title, title);
    Text(t.text, text);
    t.speaker = speaker;
    t.pose = pose;
    return s_.talkCount++;
  }

  EVENT_BOX& Box(int index, BOX_TYPE type, const char* name, VEC3 centre, VEC3 size) {
    EVENT_BOX& b = s_.boxes[index];
    Text(b.name, name);
    b.boxType = type;
    b.centre = centre;
    b.size = size;
    b.pathOrigin = centre;
    b.pathDirection = 1;
    b.colour[0] = 200;
    b.colour[1] = 160;
    b.colour[2] = 40;
    SetBoxPointStorage(b, 1);
    *BoxPoint(b, 0) = centre;
    b.pointCount = 0;
    return b;
  }

  // A person standing at `at` (model id, action) who can be clicked.
  EVENT_BOX& Person(int index, const char* name, int model, VEC3 at, float facing) {
    EVENT_BOX& b = Box(index, BOX_CHARACTER, name, at, {16, 26, 16});
    b.target = static_cast<uint16_t>(model);
    b.targetArg = 0;
    b.facing = facing;
    b.clickable = 1;
    // A person without a path stands on its one point (the file keeps only counted points).
    b.pointCount = 1;
    return b;
  }

  // Gives a person a walking path (pathMode 0 loop, 1 there and back).
  void Path(EVENT_BOX& b, std::initializer_list<VEC3> points, uint8_t mode, uint8_t speed) {
    SetBoxPointStorage(b, static_cast<int>(points.size()));
    int i = 0;
    for (const VEC3& p : points) *BoxPoint(b, i++) = p;
    b.pointCount = static_cast<uint8_t>(points.size());
    b.pathMode = mode;
    b.pathSpeed = speed;
    b.targetArg = 11;  // walking
  }

  // An exit that switches to `scene` at its BOX `entry` when walked into. Its glowing marker,
  // drawn at its centre, reaches 20 units each way: the exits are at least 48 across, so that a
  // hero who stops on any part of the marker (a few units short of where he was sent) stands in
  // the exit.
  EVENT_BOX& Exit(int index, const char* name, VEC3 at, VEC3 size, int scene, int entry) {
    EVENT_BOX& b = Box(index, BOX_EXIT, name, at, size);
    b.target = static_cast<uint16_t>(scene);
    b.targetArg = static_cast<uint16_t>(entry);
    b.walkTrigger = 1;
    return b;
  }

  // An arrival point: a story BOX that is never active, so arriving starts nothing (it waits for
  // main event 0, "共通", to be done, which the story never makes it). One at the north edge of its
  // scene turns the camera to look south, the way the party came to go on.
  EVENT_BOX& Arrival(int index, VEC3 at, float facing) {
    EVENT_BOX& b = Box(index, BOX_STORY, "入口", at, {20, 20, 20});
    b.facing = facing;
    b.mainEvent = 0;
    b.requiredState = 2;
    if (at.z > 0) {
      b.arrivalAngles[0] = 0.01f;
      b.arrivalAngles[1] = kPi * 0.5f;
      b.arrivalAngles[2] = kEntryPitch;
      b.arrivalZoom = kEntryZoom;
    }
    return b;
  }

  // A story BOX out of reach (below the ground), started by a choice or a branch. One that holds
  // a person's lines lies under him (`under`): the party turns to a talking BOX, so it turns to
  // him.
  EVENT_BOX& Hidden(int index, const char* name, VEC3 under = {0, 0, 0}) {
    return Box(index, BOX_STORY, name, {under.x, -1000, under.z}, {4, 4, 4});
  }

  EVENT_CMD& Cmd(EVENT_BOX& b, uint8_t code, const char* label) {
    EVENT_CMD& c = b.commands[b.commandCount++];
    std::memset(c.text, 0, sizeof c.text);
    SetRecordText(c.text, Big5(label).c_str());
    SetCommandCode(c, code);
    return c;
  }
  void TalkCmd(EVENT_BOX& b, int talk) { SetCmdU16(Cmd(b, CMD_TALK, "對話"), cmdblk::kTalk, talk); }
  void Money(EVENT_BOX& b, int amount) { SetCmdI32(Cmd(b, CMD_MONEY, "金錢"), cmdblk::kMoney, amount); }
  void Item(EVENT_BOX& b, int add, int remove = 0) {
    EVENT_CMD& c = Cmd(b, CMD_ITEM, "物品");
    SetCmdU8(c, cmdblk::kItemAdd, static_cast<uint8_t>(add));
    SetCmdU8(c, cmdblk::kItemRemove, static_cast<uint8_t>(remove));
  }
  void Music(EVENT_BOX& b, int track) { SetCmdU8(Cmd(b, CMD_MUSIC, "音樂"), 0, static_cast<uint8_t>(track)); }
  void Wait(EVENT_BOX& b, uint32_t ms) { SetCmdU32(Cmd(b, CMD_WAIT_TIME, "等待"), cmdblk::kWaitMs, ms); }
  void MainEvent(EVENT_BOX& b, int event, int state) {
    EVENT_CMD& c = Cmd(b, CMD_SET_MAIN_EVENT, "主事件");
    SetCmdU16(c, cmdblk::kMainEvent, static_cast<uint16_t>(event));
    SetCmdU8(c, cmdblk::kMainEventState, static_cast<uint8_t>(state));
  }
  void Effect(EVENT_BOX& b, int kind, uint8_t r, uint8_t g, uint8_t bl, uint8_t alpha) {
    EVENT_CMD& c = Cmd(b, CMD_SCREEN_EFFECT, "畫面效果");
    SetCmdU8(c, cmdblk::kEffectKind, static_cast<uint8_t>(kind));
    SetCmdU8(c, cmdblk::kEffectRed, r);
    SetCmdU8(c, cmdblk::kEffectGreen, g);
    SetCmdU8(c, cmdblk::kEffectBlue, bl);
    SetCmdU8(c, cmdblk::kEffectTintAlpha, alpha);
    SetCmdU8(c, cmdblk::kEffectAlpha, alpha);
  }
  void CameraPath(EVENT_BOX& b, int rail, int waitIndex) {
    EVENT_CMD& c = Cmd(b, CMD_CAMERA_PATH, "鏡頭路徑");
    SetCmdU8(c, cmdblk::kCameraRail, static_cast<uint8_t>(rail));
    SetCmdU8(c, cmdblk::kCameraWait, static_cast<uint8_t>(waitIndex));
  }
  void StoryHint(EVENT_BOX& b, int event, int value) {
    EVENT_CMD& c = Cmd(b, CMD_STORY_HINT, "提示");
    SetCmdU16(c, cmdblk::kHintIndex, static_cast<uint16_t>(event));
    SetCmdU8(c, cmdblk::kHintValue, static_cast<uint8_t>(value));
  }
  void HistoryHint(EVENT_BOX& b, int entry, int value) {
    EVENT_CMD& c = Cmd(b, CMD_HISTORY_HINT, "回憶");
    SetCmdU16(c, cmdblk::kHintIndex, static_cast<uint16_t>(entry));
    SetCmdU8(c, cmdblk::kHintValue, static_cast<uint8_t>(value));
  }
  // A question (a talk that fits the choice panel's question line) and its answers.
  void Choice(EVENT_BOX& b, int talk, std::initializer_list<std::pair<const char*, int>> answers) {
    if (std::strlen(s_.talks[talk].text) > kQuestionBytes) Misfit(s_.talks[talk].text, "is cut in the choice panel");
    EVENT_CMD& c = Cmd(b, CMD_CHOICE, "選擇");
    SetCmdU16(c, cmdblk::kChoiceTalk, static_cast<uint16_t>(talk));
    int i = 0;
    for (const auto& a : answers) {
      if (Big5(a.first).size() >= size_t(cmdblk::kChoiceTextLen)) Misfit(a.first, "is too long for an answer");
      SetCmdText(c, cmdblk::kChoiceText + i * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen,
                 Big5(a.first).c_str());
      SetCmdU16(c, cmdblk::kChoiceBox + 2 * i, static_cast<uint16_t>(a.second));
      ++i;
    }
  }
  void StagedTalk(EVENT_BOX& b, int t0, int t1, int t2) {
    EVENT_CMD& c = Cmd(b, CMD_STAGED_TALK, "分段對話");
    SetCmdU16(c, 0, static_cast<uint16_t>(t0));
    SetCmdU16(c, 2, static_cast<uint16_t>(t1));
    SetCmdU16(c, 4, static_cast<uint16_t>(t2));
  }
  void Move(EVENT_BOX& b, int who, std::initializer_list<VEC3> points, float facing, bool wait) {
    EVENT_CMD& c = Cmd(b, CMD_MOVE, "移動");
    SetCmdU16(c, cmdblk::kMoveBox, static_cast<uint16_t>(who));
    int i = 0;
    for (const VEC3& p : points) SetCmdVec3(c, cmdblk::kMovePoints + 12 * i++, p);
    SetCmdU8(c, cmdblk::kMoveCount, static_cast<uint8_t>(i));
    SetCmdF32(c, cmdblk::kMoveFacing, facing);
    SetCmdU8(c, cmdblk::kMoveWait, wait ? 1 : 0);
  }
  void Shop(EVENT_BOX& b, int shop) { SetCmdU8(Cmd(b, CMD_SHOP, "商店"), 0, static_cast<uint8_t>(shop)); }
  void Inn(EVENT_BOX& b, int price) { SetCmdU16(Cmd(b, CMD_INN, "旅店"), cmdblk::kInnPrice, static_cast<uint16_t>(price)); }
  void Battle(EVENT_BOX& b, int battle, int team) {
    EVENT_CMD& c = Cmd(b, CMD_BATTLE, "戰鬥");
    SetCmdU8(c, cmdblk::kBattleScene, static_cast<uint8_t>(battle));
    SetCmdU8(c, cmdblk::kBattleTeam, static_cast<uint8_t>(team));
  }
  void Branch(EVENT_BOX& b, int won, int other, const char* label = "戰鬥分歧") {
    EVENT_CMD& c = Cmd(b, CMD_BATTLE_BRANCH, label);
    SetCmdU16(c, cmdblk::kBranchWon, static_cast<uint16_t>(won));
    SetCmdU16(c, cmdblk::kBranchOther, static_cast<uint16_t>(other));
  }
  // Goes on in BOX `box` from its first command, whatever came before: a branch whose two ways
  // are the same BOX. (The BOX that went there stays at this command, so its event begins here
  // again next time.)
  void GoTo(EVENT_BOX& b, int box) { Branch(b, box, box, "轉至事件"); }
  // Party slot `fill` (1..4) joins the party, `empty` (1..4) leaves it; 0 none.
  void Party(EVENT_BOX& b, int fill, int empty = 0) {
    EVENT_CMD& c = Cmd(b, CMD_PARTY, "夥伴");
    SetCmdU16(c, cmdblk::kPartyFill, static_cast<uint16_t>(fill));
    SetCmdU16(c, cmdblk::kPartyEmpty, static_cast<uint16_t>(empty));
  }
  void ChangeScene(EVENT_BOX& b, int scene, int entry) {
    EVENT_CMD& c = Cmd(b, CMD_CHANGE_SCENE, "切換場景");
    SetCmdU16(c, cmdblk::kChangeScene, static_cast<uint16_t>(scene));
    SetCmdU16(c, cmdblk::kChangeBox, static_cast<uint16_t>(entry));
  }
  void Cinematic(EVENT_BOX& b, bool on) { SetCmdU8(Cmd(b, CMD_CINEMATIC, "劇情模式"), cmdblk::kCinematicOn, on ? 1 : 2); }

 private:
  SCENE_DATA& s_;
};

void SceneHead(SCENE_DATA& s, const char* name, uint8_t type, int track, uint32_t fog) {
  Text(s.name, name);
  s.sceneType = type;
  s.music = static_cast<uint8_t>(track - 1);
  s.viewDistance = 1600.0f;
  s.maxCharacters = 20;
  s.fogColour = fog;
  s.fogStart = 600.0f;
  s.fogEnd = 1700.0f;
  // Stencil shadows are cast from high over the scene's middle: a figure's shadow lies at his feet
  // as a person's does at noon. (From the standard light, low beside him, the village elder's slim
  // shadow proxy cast a long pole's shadow across the grass that nobody read as his.)
  s.npcShadowLight = 1;
  // The entry camera: behind the party looking north and well down on it, near enough that the
  // ground the view shows lies mostly within the reach of a click (130 units of the hero).
  s.entryAngles[0] = 0.01f;
  s.entryAngles[1] = kPi * 1.5f;
  s.entryAngles[2] = kEntryPitch;
  s.entryZoom = kEntryZoom;
}

// Scene 26: the village the story starts in.
void Village(GAME_DATA& gd) {
  SceneWriter w(gd, 26);
  SceneHead(w.Scene(), "晨風村", 1, 2, 0xFF8090B0);
  const int tIntro1 = w.Talk("塔維爾", "又是一個安靜的早晨。村長好像有事要找我？", 1);
  const int tIntro2 = w.Talk("米波", "快去吧！村長在廣場的大樹下等你。", 4, 1);
  // The elder's request is said by a hidden BOX (see below): its lines stand over the elder.
  const int tElder = w.Talk("村長", "塔維爾，北方荒野最近不太平靜。你願意替村子去看看嗎？", SaidBy(2), 5);
  const int tAsk = w.Talk("村長", "你願意去看看嗎？", SaidBy(2), 5);
  const int tYes = w.Talk("村長", "太好了！這封信和這瓶藥給你，路上小心。", SaidBy(2), 1);
  const int tNo = w.Talk("村長", "也罷，等你準備好了再來找我吧。", SaidBy(2), 4);
  const int tWalker = w.Talk("村民", "今天的風真舒服，適合散步。");
  const int tChild = w.Talk("小孩", "大哥哥，來追我呀！", 0, 12);
  const int tBack = w.Talk("村長", "塔維爾，你平安回來了！石像守衛真的倒下了？", 0, 5);
  const int tBackHero = w.Talk("塔維爾", "是的。荒野的野獸也少了，村子可以放心了。", 1, 1);
  const int tThanks = w.Talk("村長", "你救了整個村子！今晚大家要好好謝謝你。", 0, 1);
  const int tAfter = w.Talk("村長", "多虧了你，村子又恢復了平靜。", 0, 1);
  const int tJoin = w.Talk("米波", "我跟你一起去！不知道該做什麼時，就點點我吧。", 4, 1);

  // BOX 1: where a new game starts; the opening plays once (main event 1 at state 0).
  const VEC3 home{0, 0, -100};
  // Rail 0: the opening's look at the hero and Mibo where they stand (the camera comes slowly
  // round in front of them, on the side away from Mibo at his shoulder, and stays there), near
  // enough for the letterbox's picture to hold them.
  EVENT_BOX& rail = w.Box(0, BOX_CAMERA, "開場鏡頭", {0, 0, 0}, {10, 10, 10});
  SetBoxPointStorage(rail, 4);
  *BoxPoint(rail, 0) = {home.x + 52, 32, home.z + 30};
  *BoxPoint(rail, 1) = {home.x, 16, home.z};
  *BoxPoint(rail, 2) = {home.x + 22, 26, home.z + 50};
  *BoxPoint(rail, 3) = {home.x - 2, 16, home.z};
  rail.pointCount = 2;
  rail.pathMode = 2;  // once
  rail.pathSpeed = 1;

  EVENT_BOX& start = w.Box(1, BOX_STORY, "開場", home, {40, 30, 40});
  start.facing = 0.0f;
  start.mainEvent = 1;
  start.requiredState = 0;
  w.Music(start, 2);
  w.Effect(start, 5, 0, 0, 0, 255);  // fades in from black
  w.Cinematic(start, true);
  w.CameraPath(start, 0, 2);
  w.TalkCmd(start, tIntro1);
  w.Wait(start, 500);
  w.TalkCmd(start, tIntro2);
  w.MainEvent(start, 1, 1);
  w.StoryHint(start, 1, 1);
  // The letterbox stays to the end: an event that ends in a cinematic puts the camera back behind
  // the hero as the scene's entry camera stands.
  // While the letterbox runs the party is not drawn: the hero and Mibo show in it as characters
  // of the opening, standing where the party stands (Mibo at the hero's shoulder, as she follows
  // him), gone with the opening's end. The arrival stands the hero 1 unit over the ground (the
  // camera's look-at, 16 over it, less 15), and the event's start puts him at his character: so
  // it stands there too. (On the ground itself, the camera would look at his feet on it until he
  // walks, and the view would take the ground between them for a wall to see through.)
  const VEC3 heroAt{home.x, 1, home.z};
  EVENT_BOX& hero = w.Person(13, "塔維爾", kPartyModels[0], heroAt, start.facing);
  EVENT_BOX& mibo = w.Person(14, "米波", kPartyModels[4], {heroAt.x - 4, heroAt.y + 14, heroAt.z + 2}, start.facing);
  for (EVENT_BOX* b : {&hero, &mibo}) {
    b->mainEvent = start.mainEvent;
    b->requiredState = start.requiredState;
    b->clickable = 0;
  }

  // The elder: his request until the guardian of the wilds is beaten (main event 5 at state 0),
  // then the story's end when the hero comes back to report (state 1, which the guardian's won
  // branch sets), then his thanks (state 2).
  const VEC3 elderAt{60, 0, 40};
  EVENT_BOX& elder = w.Person(2, "村長", kNpcModels[0], elderAt, kPi);
  elder.mainEvent = 5;
  elder.requiredState = 0;
  // His request is BOX 17's event, begun from its start each time he is spoken to: an event that
  // a question's answer takes on leaves the BOX that asked at its question, so a request asked in
  // his own list would be asked again without its first line once the hero said 再想想.
  w.GoTo(elder, 17);
  EVENT_BOX& report = w.Person(15, "村長", kNpcModels[0], elderAt, kPi);
  report.mainEvent = 5;
  report.requiredState = 1;
  w.TalkCmd(report, tBack);
  w.TalkCmd(report, tBackHero);
  w.TalkCmd(report, tThanks);
  // Reported (state 2): the report's hint is done and the elder's story is told.
  w.MainEvent(report, 5, 2);
  w.StoryHint(report, 4, 2);
  EVENT_BOX& thanks = w.Person(16, "村長", kNpcModels[0], elderAt, kPi);
  thanks.mainEvent = 5;
  thanks.requiredState = 2;
  w.TalkCmd(thanks, tAfter);

  EVENT_BOX& walker = w.Person(3, "村民", kNpcModels[1], {-80, 0, 60}, 0);
  w.Path(walker, {{-80, 0, 60}, {-80, 0, 140}, {-160, 0, 140}, {-160, 0, 60}}, 0, 2);
  w.TalkCmd(walker, tWalker);

  EVENT_BOX& child = w.Person(4, "小孩", kNpcModels[2], {100, 0, -40}, 0);
  w.Path(child, {{100, 0, -40}, {160, 0, -40}, {160, 0, 40}}, 1, 3);
  w.TalkCmd(child, tChild);

  EVENT_BOX& chest = w.Box(5, BOX_CHEST, "木箱", {-40, 0, 20}, {14, 12, 14});
  chest.target = 3;  // an item
  chest.clickable = 1;

  // A chest of money: no item, its first command gives the money (and marks it open); the screen
  // says how much. It is drawn like every chest that holds no hidden event.
  EVENT_BOX& purse = w.Box(6, BOX_CHEST, "舊箱子", {-20, 0, -30}, {14, 12, 14});
  purse.target = 0;
  purse.clickable = 1;
  w.Money(purse, 120);

  w.Exit(7, "往林間小徑", {0, 0, 150}, {120, 40, 70}, 27, 1);
  // The store's door stands west of the square, in view ahead and left of a new game's hero.
  w.Exit(8, "雜貨舖", {-90, 0, -15}, {50, 40, 50}, 28, 1);

  // Yes: the elder's letter for the guardian of the wilds, and a potion for the way.
  EVENT_BOX& yes = w.Hidden(9, "答應", elderAt);
  w.TalkCmd(yes, tYes);
  w.Item(yes, 6);
  w.Item(yes, 1);
  // Accepted (state 2): the village's history entry opens; the opening's hint (go and see the
  // elder) is done, and the elder's request is the open hint.
  w.MainEvent(yes, 2, 2);
  w.StoryHint(yes, 1, 2);
  w.StoryHint(yes, 2, 1);
  // Mibo joins the party (slot 4, the companion): she follows the hero from here on, and a click on
  // her lists the open hints, as she tells him. In battle the hero can call her in (main event 14
  // done): she fights in place of the party, and heals and hastens with her magic.
  w.Party(yes, 4);
  w.MainEvent(yes, 14, 2);
  w.TalkCmd(yes, tJoin);
  EVENT_BOX& no = w.Hidden(10, "拒絕", elderAt);
  w.TalkCmd(no, tNo);

  w.Arrival(11, {0, 0, 80}, kPi);
  w.Arrival(12, {-45, 0, -15}, kPi / 2);

  // The elder's request: his words and his question, asked from the start whenever he is spoken
  // to until the guardian is beaten (his BOX 2 goes on here).
  EVENT_BOX& request = w.Hidden(17, "請託", elderAt);
  w.TalkCmd(request, tElder);
  w.Choice(request, tAsk, {{"我願意", 9}, {"再想想", 10}});
}

// Scene 27: the forest path between the village and the wilds.
void Forest(GAME_DATA& gd) {
  SceneWriter w(gd, 27);
  SceneHead(w.Scene(), "林間小徑", 1, 3, 0xFF406040);
  const int t0 = w.Talk("獵人", "前面的路不好走，野獸很多。", SaidBy(4), 5);
  const int t1 = w.Talk("獵人", "村長拜託你了嗎？那我帶你走一段。", SaidBy(4), 1);
  const int t2 = w.Talk("獵人", "荒野就在前面，保重。", SaidBy(4));
  const int tHunter = w.Talk("獵人", "我在這打獵二十年了。");

  w.Arrival(1, {0, 0, -100}, 0);
  w.Exit(2, "往晨風村", {0, 0, -155}, {120, 40, 70}, 26, 11);
  w.Exit(3, "往北方荒野", {0, 0, 145}, {120, 40, 80}, 29, 1);
  EVENT_BOX& hunter = w.Person(4, "獵人", kNpcModels[3], {60, 0, 0}, -kPi / 2);
  w.Path(hunter, {{60, 0, 0}, {60, 0, 100}, {-60, 0, 100}, {-60, 0, 0}}, 0, 1);
  w.TalkCmd(hunter, tHunter);
  EVENT_BOX& chest = w.Box(5, BOX_CHEST, "樹下的箱子", {-90, 0, 130}, {14, 12, 14});
  chest.target = 5;
  chest.clickable = 1;
  EVENT_BOX& meet = w.Box(6, BOX_STORY, "獵人指路", {0, 0, 40}, {120, 30, 30});
  meet.mainEvent = 3;
  meet.requiredState = 0;
  meet.conditions[0] = 0;
  w.StagedTalk(meet, t0, t1, t2);
  w.Move(meet, 4, {{30, 0, 60}, {0, 0, 100}}, 0.0f, true);
  w.TalkCmd(meet, t2);
  // Met (state 2): the wilds' history entry opens, and the hunter's advice is a hint.
  w.MainEvent(meet, 3, 2);
  w.StoryHint(meet, 3, 1);
  w.Arrival(7, {0, 0, 70}, kPi);
}

// Scene 28: the general store with the shop and the inn.
void Store(GAME_DATA& gd) {
  SceneWriter w(gd, 28);
  SceneHead(w.Scene(), "雜貨舖", 2, 4, 0xFF302018);
  w.Scene().viewDistance = 800.0f;
  // A room: the camera stays near, to be inside its walls; the door mat lies well inside the south
  // wall, so that the camera behind the hero on his way out stays inside too.
  w.Scene().entryZoom = 4.0f;
  const int tShop = w.Talk("老闆", "歡迎光臨！看看有什麼需要的。", 0, 1);
  const int tInn = w.Talk("老闆娘", "住一晚二十兩，好嗎？", 0, 3);
  const int tRest = w.Talk("老闆娘", "好好休息吧。", SaidBy(4));
  const int tBye = w.Talk("老闆娘", "歡迎再來。", SaidBy(4));
  w.Arrival(1, {0, 0, -75}, 0);
  w.Exit(2, "往晨風村", {0, 0, -125}, {60, 40, 50}, 26, 12);
  EVENT_BOX& shop = w.Person(3, "老闆", kNpcModels[1], {-45, 0, 10}, kPi);
  w.TalkCmd(shop, tShop);
  w.Shop(shop, 0);
  const VEC3 innkeeper{45, 0, 10};
  EVENT_BOX& inn = w.Person(4, "老闆娘", kNpcModels[2], innkeeper, kPi);
  w.Choice(inn, tInn, {{"休息", 5}, {"不用了", 6}});
  // The rest is paid first: without the money the inn says so and the event ends there, so she
  // wishes a good rest only to those who get one.
  EVENT_BOX& rest = w.Hidden(5, "住宿", innkeeper);
  w.Inn(rest, 20);
  w.TalkCmd(rest, tRest);
  EVENT_BOX& bye = w.Hidden(6, "離開", innkeeper);
  w.TalkCmd(bye, tBye);
}

// Scene 29: the wilds with a battle ground and the guardian's event battle.
void Wilds(GAME_DATA& gd) {
  SceneWriter w(gd, 29);
  SceneHead(w.Scene(), "北方荒野", 1, 5, 0xFF706050);
  // Said by the statue (BOX 7), not by the ground of the event the hero stands in.
  const int tGuard = w.Talk("石像守衛", "入侵者……退下！", SaidBy(7), 0);
  const int tWon = w.Talk("塔維爾", "守衛倒下了。得回村子報告才行。", 1, 1);
  const int tLost = w.Talk("塔維爾", "好強……先撤退吧。", 1, 10);
  const int tStatue = w.Talk("塔維爾", "好大的石像……它好像在看著我。", 1);
  w.Arrival(1, {0, 0, -120}, 0);
  w.Exit(2, "往林間小徑", {0, 0, -162}, {120, 40, 56}, 27, 7);
  EVENT_BOX& field = w.Box(3, BOX_BATTLE, "野獸出沒", {-110, 0, 20}, {100, 40, 100});
  field.target = kBattleScene;
  field.targetArg = 0;
  field.battleSet = 1;
  field.triggerDistance = 60.0f;
  EVENT_BOX& guard = w.Box(4, BOX_STORY, "守衛", {10, 0, 110}, {60, 30, 40});
  guard.mainEvent = 4;
  guard.requiredState = 0;
  w.TalkCmd(guard, tGuard);
  w.Battle(guard, kGuardianBattle, kGuardianTeam);
  w.Branch(guard, 5, 6);
  EVENT_BOX& won = w.Hidden(5, "勝利");
  w.TalkCmd(won, tWon);
  w.Money(won, 300);
  // Done (state 2): the guardian stands no more and his history entry opens; the elder's request
  // and the hunter's warning are done, the report to the elder is the open hint.
  w.MainEvent(won, 4, 2);
  w.HistoryHint(won, 1, 1);
  w.StoryHint(won, 2, 2);
  w.StoryHint(won, 3, 2);
  w.StoryHint(won, 4, 1);
  // The elder hears the report when the hero comes back to him.
  w.MainEvent(won, 5, 1);
  // Lost (the battle goes on with the event, the party standing with at least 1 HP): the hero
  // falls back to where he came into the wilds, out of the ground of the guardian's event, which
  // would start again at his first step in it.
  EVENT_BOX& lost = w.Hidden(6, "撤退");
  w.TalkCmd(lost, tLost);
  w.ChangeScene(lost, 29, 1);
  // The guardian himself, a stone figure behind the ground of his event while it is to come.
  EVENT_BOX& statue = w.Person(7, "石像守衛", kEnemyModels[1], {10, 0, 148}, kPi);
  statue.mainEvent = 4;
  statue.requiredState = 0;
  w.TalkCmd(statue, tStatue);
}

// ---- tables ----

struct CharSpec {
  int index;
  const char* name;
  int level, hp, mp, strength, speed, attack, defence;
  uint8_t growth;
};

void Character(GAME_DATA& gd, const CharSpec& s) {
  CHAR_DATA& c = gd.characters[s.index];
  Text(c.name, s.name);
  c.growth = s.growth;
  c.level = static_cast<uint8_t>(s.level);
  c.hp = c.maxHp = s.hp;
  c.mp = c.maxMp = s.mp;
  c.statC = c.maxStatC = 10;
  c.strength = c.maxStrength = s.strength;
  c.statE = c.maxStatE = 10;
  c.speed = c.maxSpeed = s.speed;
  c.statG = c.maxStatG = 10;
  c.rage = 0;
  c.maxRage = 100;
  c.attack = c.maxAttack = s.attack;
  c.defence = c.maxDefence = s.defence;
  c.statJ = c.maxStatJ = 10;
  c.exp = 0;
  c.nextExp = 100;
  for (uint8_t& r : c.rates) r = 5;  // in tenths: 50 ％
}

void Tables(GAME_DATA& gd) {
  // The templates the new game copies (1, 2, 3, 5, 6, 9, 11, 12, 14) and two enemies. A member's
  // other forms carry the form in their names, so that the editor's lists tell them apart.
  const CharSpec chars[] = {
      {1, "塔維爾", 1, 120, 30, 14, 12, 16, 10, 2},  {2, "塔維爾(藍龍騎士)", 1, 120, 30, 14, 12, 16, 10, 2},
      {3, "塔維爾(黃金龍騎士)", 1, 120, 30, 14, 12, 16, 10, 2},  {5, "莉瑞莎", 1, 90, 60, 9, 14, 10, 8, 2},
      {6, "莉瑞莎(聖靈天使)", 1, 95, 70, 10, 15, 11, 9, 2},    {9, "歐布倫", 1, 150, 10, 18, 8, 18, 14, 1},
      {11, "米波", 1, 70, 80, 6, 18, 8, 6, 3},       {12, "米波", 1, 70, 80, 6, 18, 8, 6, 3},
      {14, "米波(金)", 1, 75, 90, 7, 19, 9, 7, 3},   {20, "灰狼", 2, 60, 0, 10, 13, 12, 6, 0},
      {21, "石像守衛", 4, 90, 20, 20, 6, 20, 16, 0},
  };
  for (const CharSpec& s : chars) Character(gd, s);
  // The hero's one spell, so that a first battle can be won with it.
  for (int hero : {1, 2, 3}) gd.characters[hero].magicList[0] = 6;
  gd.characters[5].magicList[0] = 1;
  gd.characters[6].magicList[0] = 1;
  // The companion heals and hastens. Her three templates agree: the slot's own (11) and the forms
  // the screens and battles take her values from (12, and 14 in her second form).
  for (int mibo : {11, 12, 14}) {
    gd.characters[mibo].magicList[0] = 1;
    gd.characters[mibo].magicList[1] = 2;
  }
  // The enemies' skills: the wolf bites (a run-in skill); the guardian drops rocks (cast) and also
  // strikes with his stone fist (run-in). His stone shrugs off strikes (defence 16) but not the
  // hero's fire: two spells fell him, and the hero stands three of his rocks.
  gd.characters[20].magicList[0] = 4;
  gd.characters[21].magicList[0] = 5;
  gd.characters[21].magicList[1] = 7;
  // Wolves fall to two strikes or one spell of the hero at level 1; two of them give the hero
  // his first level (500 EXP for a growth of 2).
  gd.characters[20].hp = gd.characters[20].maxHp = 16;
  gd.characters[20].exp = 260;
  gd.characters[21].exp = 400;
  gd.characters[20].dropMoney = 15;
  gd.characters[21].dropMoney = 200;
  gd.characters[1].weapon = 7;
  gd.characters[9].armour = 9;

  struct MagicSpec {
    int index;
    const char* name;
    const char* description;
    uint16_t cost;
    uint8_t kind, usage, targets;
    int32_t power;
  };
  const MagicSpec magics[] = {
      {0, "火球", "放出火球攻擊一名敵人。", 6, 0, 1, 0, 40},
      {1, "治癒", "恢復一名同伴六十點體力。", 5, 1, 0, 0, 60},
      {2, "疾風", "提高全體同伴的速度。", 8, 2, 1, 1, 10},
      {3, "雷擊", "召喚雷電攻擊全體敵人。", 14, 3, 1, 1, 70},
      {4, "撕咬", "撲上去撕咬。", 0, 0, 1, 0, 14},
      {5, "落石", "召來落石砸向敵人。", 0, 0, 1, 0, 30},
      {6, "火焰", "放出火焰燒向一名敵人。", 6, 0, 1, 0, 40},
      {7, "石拳", "揮起石拳重重一擊。", 0, 0, 1, 0, 14},
  };
  for (const MagicSpec& s : magics) {
    CheckFits(s.description, kDescriptionBytes, "does not fit the magic screen's two lines");
    MAGIC_DATA& m = gd.magics[s.index];
    Text(m.name, s.name);
    Text(m.description, s.description);
    m.cost = s.cost;
    m.kind = s.kind;
    m.usage = s.usage;
    m.targets = s.targets;
    m.magicNumber = static_cast<uint8_t>(s.index + 1);
    m.magicChoiceA = 2;  // paid with MP
    m.effects[0] = s.power;
  }
  gd.magics[1].effects[0] = 0;
  gd.magics[1].effects[10] = 60;  // the heal amount
  gd.magics[2].effects[0] = 0;
  gd.magics[2].effects[15] = 10;  // the speed gain
  gd.magics[5].cast = 1;          // cast from the spot
  // The fire and the lightning strike play their impact where the target stands, and the battle's
  // camera watches them there (the fire's ball comes in on the target and bursts on it).
  gd.magics[kFireSkill - 1].delivery = 1;
  gd.magics[kLightningSkill - 1].delivery = 1;

  struct ItemSpec {
    int index;
    const char* name;
    const char* description;
    uint8_t category, equipSlot, usage;
    uint16_t price;
    int32_t value;
  };
  const ItemSpec items[kSampleItems] = {
      {1, "藥水", "恢復五十點體力。", 0, 6, 1, 20, 50},
      {2, "高級藥水", "恢復一百五十點體力。", 0, 6, 1, 60, 150},
      {3, "魔力水", "恢復三十點法力。", 0, 6, 1, 40, 30},
      {4, "解毒草", "解除中毒。", 0, 6, 1, 15, 0},
      {5, "煙霧彈", "戰鬥中使用，可以逃跑。", 3, 6, 2, 30, 0},
      {6, "村長的信", "要交給北方守衛的信。", 2, 6, 3, 0, 0},
      {7, "短劍", "輕巧的短劍。攻擊加五。", 1, 0, 0, 100, 5},
      {8, "長劍", "鋒利的長劍。攻擊加十二。", 1, 0, 0, 280, 12},
      {9, "皮甲", "堅固的皮甲。防禦加四。", 1, 2, 0, 90, 4},
      {10, "布帽", "普通的布帽。防禦加一。", 1, 1, 0, 25, 1},
      {11, "皮靴", "走得更快的皮靴。", 1, 4, 0, 60, 2},
      {12, "護身符", "據說能帶來好運。", 1, 5, 0, 150, 3},
  };
  for (const ItemSpec& s : items) {
    CheckFits(s.name, kNameBytes, "does not fit the shop's list");
    CheckFits(s.description, kDescriptionBytes, "does not fit the item screen's two lines");
    ITEM_DATA& it = gd.items[s.index];
    Text(it.name, s.name);
    Text(it.description, s.description);
    it.category = s.category;
    it.equipSlot = s.equipSlot;
    it.usage = s.usage;
    it.price = s.price;
    it.itemNumber = static_cast<uint16_t>(s.index);
    if (s.category != 1) {
      it.values[0] = s.value;  // the HP a potion gives
      continue;
    }
    // Equipment: every member may wear it; a weapon adds attack (value 10), boots speed (value
    // 23), other gear defence (value 21).
    for (int m = 0; m < 4; ++m) it.itemSwitches[m] = 1;
    it.values[s.equipSlot == 0 ? 10 : s.equipSlot == 4 ? 23 : 21] = s.value;
  }
  // The MP potion gives MP (value 1), the herb cures (value 2).
  gd.items[3].values[0] = 0;
  gd.items[3].values[1] = 30;
  gd.items[4].values[2] = 1;

  SHOP_DATA& shop = gd.shops[0];
  Text(shop.name, "晨風雜貨舖");
  shop.sellRate = 5;  // in tenths: sold at half the price
  for (int i = 0; i < 8; ++i) shop.stock[i] = static_cast<uint16_t>(i + 1 == 6 ? 12 : i + 1);

  // Level tables of the nine party records.
  const char* levelNames[9] = {"塔維爾", "莉瑞莎", "歐布倫", "米波", "塔維爾",
                               "塔維爾", "米波", "米波", "莉瑞莎"};
  for (int t = 0; t < 9; ++t) {
    LEVEL_DATA& l = gd.levelUps[t];
    Text(l.name, levelNames[t]);
    for (int lv = 0; lv < kLevels; ++lv) {
      l.expTable[lv] = static_cast<uint32_t>(100 * lv * lv + 100);
      for (int g = 0; g < 6; ++g) l.gains[g][lv] = static_cast<uint8_t>(2 + (g + t + lv) % 4);
    }
    l.magicAt[5] = static_cast<uint8_t>(1 + t % 4);
  }

  // The battle ground of the wilds meets the wolves only (a battle there takes one of its filled
  // teams at random); the guardian has a battle of his own, which only his event starts.
  BATTLE_DATA& battle = gd.battles[kBattleScene];
  Text(battle.name, "北方荒野");
  Text(battle.teams[0].name, "灰狼群");
  battle.teams[0].members[0] = 20;
  battle.teams[0].members[1] = 20;
  battle.teams[0].teamNumber = 2;
  battle.teams[0].teamRate = 9;  // in tenths: 90 ％, the highest the list offers
  BATTLE_DATA& guardian = gd.battles[kGuardianBattle];
  Text(guardian.name, "荒野的守衛");
  TEAM_DATA& stone = guardian.teams[kGuardianTeam];
  Text(stone.name, "石像守衛");
  stone.members[0] = 21;
  stone.teamNumber = 1;
  stone.teamRate = 9;

  struct EventSpec {
    int index;
    const char* name;
    const char* hint;
  };
  const EventSpec events[] = {
      {0, "共通", ""},
      {1, "晨風村的早晨", "村長在廣場的大樹下等著。去跟他說說話吧。"},
      {2, "村長的請託", "村長拜託去北方荒野看看。穿過村子北邊的林間小徑就到了。"},
      {3, "林中的獵人", "獵人說荒野裡野獸很多，出發前先到雜貨舖買些藥水吧。"},
      {4, "荒野的守衛", "打倒了石像守衛。回村子向村長報告吧。"},
      {5, "向村長報告", ""},
      // Done when Mibo joins: the hero's command bar in battle offers to call her in.
      {14, "米波同行", ""},
  };
  for (const EventSpec& s : events) {
    if (*s.hint) CheckFits(s.hint, kListRowBytes, "does not fit a row of the hint list");
    MAIN_EVENT& e = gd.mainEvents[s.index];
    Text(e.name, s.name);
    Text(e.hintText, s.hint);
    e.eventNumber = static_cast<uint8_t>(s.index);
  }

  // History entries, each listed once its main event is done (state 2).
  struct HistorySpec {
    int index;
    const char* name;
    const char* text;
    int event;
  };
  const HistorySpec histories[] = {
      {0, "晨風村", "塔維爾從小生長的村子，四面環山，村民都很和善。", 2},
      {1, "石像守衛", "守護北方荒野的古老石像。沒有人知道它是誰造的。", 4},
      {2, "北方荒野", "村子北邊的荒地，最近常有野獸出沒。", 3},
  };
  for (const HistorySpec& s : histories) {
    CheckFits(s.text, kListRowBytes, "does not fit a row of the history list");
    HISTORY_DATA& h = gd.histories[s.index];
    Text(h.title, s.name);
    Text(h.text, s.text);
    h.historyNumber = static_cast<uint16_t>(s.event);
    h.open = s.index == 0 ? 1 : 0;
  }
}

}  // namespace

bool WriteSampleDatabase(Output& out) {
  // The defaults read the user's settings and the writers may log: both go to scratch files in the
  // folder, so the user's own files are left alone.
  const std::string oldLog = DebugLogPath();
  const std::string oldSettings = qv::UserSettings().FilePath();
  SetDebugLogPath(out.ScratchPath("debug.txt"));
  qv::SetUserSettingsPath(out.ScratchPath("settings.ini"));
  struct Restore {
    Output& out;
    std::string log, settings;
    ~Restore() {
      SetDebugLogPath(log);
      qv::SetUserSettingsPath(settings);
      std::remove(out.ScratchPath("debug.txt").c_str());
      std::remove(out.ScratchPath("settings.ini").c_str());
    }
  } restore{out, oldLog, oldSettings};
  g_misfit.clear();
  GAME_DATA* gd = AllocGameData();
  InitGameData(gd);
  const std::string prefix = out.Dir() + "/";
  SetRecordText(gd->dataPath, prefix.c_str());
  if (prefix.size() >= sizeof gd->dataPath) {
    FreeGameData(gd);
    return out.Fail("the folder name is too long");
  }
  Village(*gd);
  Forest(*gd);
  Store(*gd);
  Wilds(*gd);
  Tables(*gd);
  // Options: the sky, lights, shadows and DOT3 on.
  gd->testSwitch = 0;
  gd->skyOn = gd->lightsOn = gd->stencilShadows = gd->dot3Wanted = 1;
  gd->curScene() = kStartScene;
  if (!g_misfit.empty()) {
    FreeGameData(gd);
    return out.Fail("a text of the story does not fit: " + g_misfit);
  }
  const bool ok = WriteDatabase(*gd, DatabasePath(*gd).c_str());
  FreeGameData(gd);
  return ok ? true : out.Fail("the database could not be written");
}

}  // namespace sample
