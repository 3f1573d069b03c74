/*
 * Runs the editor page that shows one stored event command and changes it in place. Groups() is
 * the table behind it: CreateControls lays the controls out from it, and OnCommand uses it to find
 * which command code a changed control writes. FillEventPage must run after the controls exist,
 * since it loads the lists and then has ShowCommand select the stored values in them. Changes go
 * into the game data as they are made, mostly through EventPageWriter, so KeepCommands copies a
 * BOX's commands beforehand. OnCancel restores those copies, while OnOK only discards them.
 */
#include "editor/event_page.h"

#include <cstdio>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/debug_log.h"
#include "data/party.h"
#include "editor/box_page.h"
#include "editor/command_text.h"
#include "editor/event_page_write.h"
#include "editor/record_list.h"
#include "editor/scene_pages.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"
#include "win32/text.h"
#include "win32/window.h"

using namespace evpage;

namespace evpage {
// CloseData walks this table to empty the lists. An id with no combo behind it is passed over,
// because Combo() returns null for it; a combo missing from the table keeps its entries until
// FillCombo next replaces them.
const int kComboIds[58] = {
    1051, 1052, 1053, 1054, 1055, 1056, 1057, 1059, 1072, 1074, 1075, 1077, 1058, 1060, 1061,
    1064, 1066, 1067, 1068, 1069, 1070, 1071, 1073, 1063, 1078, 1079, 1080, 1081, 1082, 1085,
    1086, 1087, 1088, 1089, 1090, 1091, 1083, 1084, 1092, 1094, 1096, 1097, 1099, 1100, 1101,
    1093, 1098, 1102, 1103, 1105, 1107, 1108, 1110, 1112, 1113, 1114, 1115, 1116,
};
}  // namespace evpage

namespace {

// The page's controls, group by group (the code whose command the group writes, its caption
// taken from the command catalogue, its controls in placing order).
struct CONTROL_DEF {
  int id;
  // The kind picks the class CreateControls makes, and afterwards decides which of Combo(), Edit()
  // and Button() will hand the control out.
  CONTROL_KIND kind;
  const char* caption;  // buttons and check boxes
  // A field's label, left of it in its row (a group's only field is named by the group's caption).
  const char* label = nullptr;
};
// One framed box on the page. Every control in it maps to the same command code, so changing any
// of them normally rewrites that whole command.
struct GROUP_DEF {
  int code;
  std::vector<CONTROL_DEF> controls;
};

// Built on the first call and shared from then on. The order of the groups is the order in which
// CreateControls fills the columns, so moving a group shifts those after it. Control ids must stay
// unique: m_Controls is keyed by id, and CodeOfControl stops at the first match.
const std::vector<GROUP_DEF>& Groups() {
  static const std::vector<GROUP_DEF> groups = {
      {CMD_END, {{kEndButton, CTL_BUTTON, "結束"}}},
      {CMD_BLANK, {{kBlankKind, CTL_COMBO, nullptr}}},
      {CMD_SET_MAIN_EVENT,
       {{kMainEvent, CTL_EDIT, nullptr, "主事件"}, {kMainState, CTL_COMBO, nullptr, "狀態"},
        {kMainSub, CTL_COMBO, nullptr, "子狀態"}}},
      {CMD_REMOVE_COMMANDS, {{kRemoveFirst, CTL_EDIT, nullptr, "起始"}, {kRemoveCount, CTL_EDIT, nullptr, "數量"}}},
      {CMD_TALK, {{kTalk, CTL_COMBO, nullptr}}},
      {CMD_SWITCH_TALK,
       {{kSwitchBox, CTL_COMBO, nullptr, "角色"}, {kSwitchCamera, CTL_COMBO, nullptr, "鏡頭"},
        {kSwitchTalk, CTL_COMBO, nullptr, "對話"}, {kSwitchPose, CTL_COMBO, nullptr, "動作"}}},
      {CMD_PLAY_MEDIA,
       {{kMediaButton, CTL_BUTTON, "選擇檔案..."}, {kMediaName, CTL_EDIT, nullptr, "檔名"},
        {kMediaRepeat, CTL_COMBO, nullptr, "播放"}, {kMediaDelay, CTL_EDIT, nullptr, "間隔"}}},
      {CMD_WAIT_TIME, {{kWaitMs, CTL_EDIT, nullptr, "毫秒"}}},
      {CMD_CHANGE_SCENE, {{kSceneCombo, CTL_COMBO, nullptr, "場景"}, {kSceneBox, CTL_COMBO, nullptr, "入口"}}},
      {CMD_ITEM, {{kItemAdd, CTL_COMBO, nullptr, "增加"}, {kItemRemove, CTL_COMBO, nullptr, "減少"}}},
      {CMD_MONEY, {{kMoney, CTL_EDIT, nullptr}}},
      {CMD_SCREEN_EFFECT, {{kEffectKind, CTL_COMBO, nullptr, "效果"}, {kColourButton, CTL_BUTTON, "顏色..."}}},
      {CMD_PARTY, {{kPartyAdd, CTL_COMBO, nullptr, "加入"}, {kPartyRemove, CTL_COMBO, nullptr, "離開"}}},
      {CMD_ATTRIBUTE,
       {{kAttribChar, CTL_COMBO, nullptr, "角色"}, {kAttribValue, CTL_COMBO, nullptr, "屬性"},
        {kAttribAmount, CTL_EDIT, nullptr, "增減"}}},
      {CMD_MUSIC, {{kMusic, CTL_COMBO, nullptr}}},
      {CMD_SHOP, {{kShop, CTL_COMBO, nullptr}}},
      {CMD_BATTLE, {{kBattleScene, CTL_COMBO, nullptr, "戰場"}, {kBattleTeam, CTL_COMBO, nullptr, "隊伍"}}},
      {CMD_PASSAGE, {{kPassage, CTL_COMBO, nullptr}}},
      {CMD_CINEMATIC, {{kCinematic, CTL_CHECK, "全畫面劇情"}}},
      {CMD_MOVE,
       {{kMoveBox, CTL_COMBO, nullptr, "角色"}, {kMoveWait, CTL_COMBO, nullptr, "等待"},
        {kMovePoint, CTL_COMBO, nullptr, "座標"}, {kMovePause, CTL_BUTTON, "暫停點選"}}},
      {CMD_HIDE_HERO, {{kHideHero, CTL_COMBO, nullptr}}},
      {CMD_FULLSCREEN_TEXT, {{kFullText, CTL_EDIT, nullptr}}},
      {CMD_CHOICE,
       {{kChoiceTalk, CTL_COMBO, nullptr, "對話"}, {kChoiceText1, CTL_EDIT, nullptr, "選擇1"},
        {kChoiceBox1, CTL_COMBO, nullptr, "執行1"}, {kChoiceText2, CTL_EDIT, nullptr, "選擇2"},
        {kChoiceBox2, CTL_COMBO, nullptr, "執行2"}, {kChoiceText3, CTL_EDIT, nullptr, "選擇3"},
        {kChoiceBox3, CTL_COMBO, nullptr, "執行3"}, {kChoiceText4, CTL_EDIT, nullptr, "選擇4"},
        {kChoiceBox4, CTL_COMBO, nullptr, "執行4"}}},
      {CMD_STAGED_TALK,
       {{kStaged1, CTL_COMBO, nullptr, "觸發前"}, {kStaged2, CTL_COMBO, nullptr, "觸發中"},
        {kStaged3, CTL_COMBO, nullptr, "觸發後"}}},
      {CMD_BATTLE_BRANCH, {{kBranch1, CTL_COMBO, nullptr, "勝利"}, {kBranch2, CTL_COMBO, nullptr, "否則"}}},
      {CMD_CHAIN_EVENT, {{kChainBox, CTL_COMBO, nullptr}}},
      {CMD_ACTOR_ACTION,
       {{kActorBox, CTL_COMBO, nullptr, "角色"}, {kActorPose, CTL_COMBO, nullptr, "動作"},
        {kActorAngle, CTL_EDIT, nullptr, "角度"}}},
      {CMD_CAMERA_PATH, {{kCameraBox, CTL_COMBO, nullptr, "鏡頭"}, {kCameraWait, CTL_COMBO, nullptr, "等待"}}},
      {CMD_ACTOR_VANISH, {{kVanishBox, CTL_COMBO, nullptr}}},
      {CMD_HERO_ANIMATION,
       {{kAnimMember, CTL_COMBO, nullptr, "主角"}, {kAnimPose, CTL_COMBO, nullptr, "動作"},
        {kAnimName, CTL_EDIT, nullptr, "檔名"}, {kAnimButton, CTL_BUTTON, "選擇檔案..."}}},
      {CMD_SHOW_HERO, {{kShowHero, CTL_COMBO, nullptr}}},
      {CMD_STAGED_EVENT,
       {{kStagedEvent1, CTL_COMBO, nullptr, "觸發前"}, {kStagedEvent2, CTL_COMBO, nullptr, "觸發中"},
        {kStagedEvent3, CTL_COMBO, nullptr, "觸發後"}}},
      {CMD_ACTOR_TURN,
       {{kTurnBox, CTL_COMBO, nullptr, "角色"}, {kTurnMode, CTL_COMBO, nullptr, "方式"},
        {kTurnAngle, CTL_EDIT, nullptr, "角度"}}},
      {CMD_PICTURE,
       {{kPictureButton, CTL_BUTTON, "選擇檔案..."}, {kPictureName, CTL_EDIT, nullptr, "檔名"},
        {kPictureWait, CTL_COMBO, nullptr, "停留"}}},
      {CMD_STORY_HINT, {{kStoryHint, CTL_EDIT, nullptr, "主事件"}, {kStoryState, CTL_COMBO, nullptr, "狀態"}}},
      {CMD_HISTORY_HINT, {{kHistoryHint, CTL_EDIT, nullptr, "歷史"}, {kHistoryState, CTL_COMBO, nullptr, "狀態"}}},
      {CMD_INN, {{kInnCost, CTL_EDIT, nullptr, "價錢"}}},
      {CMD_HERO_FORM, {{kHeroForm, CTL_COMBO, nullptr}}},
      {CMD_CONTROL, {{kControlHero, CTL_COMBO, nullptr}}},
      {CMD_CAMERA_SHAKE, {{kShake, CTL_COMBO, nullptr}}},
      {CMD_CLEAR_ACTORS, {{kClearScene, CTL_COMBO, nullptr}}},
  };
  return groups;
}

// Which code a control's change writes (the controls that do something else are handled apart).
int CodeOfControl(int id) {
  // A linear search is enough here, as it runs once for a user's change. The blank group answers
  // CMD_BLANK whichever of its four entries is chosen, which is why OnCommand handles kBlankKind
  // before it gets this far.
  for (const GROUP_DEF& g : Groups()) {
    for (const CONTROL_DEF& c : g.controls) {
      if (c.id == id) return g.code;
    }
  }
  // Reached for ids outside the table, such as IDOK and IDCANCEL; OnCommand takes a negative code
  // as nothing to write.
  return -1;
}

// Template 152: 566 x 507 dialog units (1.5 pixels a unit with the page font).
constexpr int kPageWidth = EventPage::kWidth, kPageHeight = EventPage::kHeight;
// All in pixels. A group takes 18 + 20 per control + 6, so one with a single control is 44 high
// and the choice group with its nine controls is 204.
constexpr int kColumns = 4, kRowHeight = 20, kGroupHead = 18, kGroupGap = 6, kMargin = 6;
// A field's label: three characters of the page's font and a gap.
constexpr int kFieldLabel = 46;

// Fixed choice lists (UTF-8, as the window shows them).
const std::vector<std::string> kBlankKinds = {"空格", "等待按鍵", "HP/MP全補滿", "離開遊戲"};
// The main event states and sub-states are named as the main event page names them.
const std::vector<std::string> kStates = {"0:觸發前", "1:觸發中", "2:觸發後"};
// Each of the three main states has its own sub-state byte in the command, so this one list serves
// whichever state is selected; ShowCommand picks the byte.
const std::vector<std::string> kSubStates = {"0:未完成", "1:己完成"};
const std::vector<std::string> kCameraChoices = {"無", "單人鏡頭1", "單人鏡頭2", "單人鏡頭3",
                                                 "全景鏡頭1", "全景鏡頭2", "全景鏡頭3"};
// OnCommand stores this choice as a 32-bit value in a media command that already exists, without
// rewriting the file name beside it.
const std::vector<std::string> kRepeats = {"單次播放", "連續播放"};
const std::vector<std::string> kEffects = {"無", "變色", "變亮", "變暗", "淡入", "淡出"};
const std::vector<std::string> kValues = {"無", "HP", "MP", "SP"};
const std::vector<std::string> kPassages = {"無", "通行", "阻礙"};
const std::vector<std::string> kMoveWaits = {"0.不等待", "1.等待結束", "2.移動跟隨"};
// Every label carries its own position as its number. PosesB and PosesC are derived from this list
// and rely on that, so an entry inserted in the middle would put all three out of step.
const std::vector<std::string> kPosesA = {" 0.平常",   " 1.插腰一",  " 2.手插前",          " 3.手插前後", " 4.摸頭",
                                          " 5.摸下巴", " 6.座椅子",  " 7.座椅子-手在桌面", " 8.座地上",   " 9.座地上揮手",
                                          "10.平坦地上", "11.走路", "12.跑步"};
// Shared by the camera path and the picture command. The labels are durations but the position in
// the list is not: position 3 is two seconds and position 5 is six.
const std::vector<std::string> kWaits = {"不停留", "停0.5秒", "停1秒",  "停2秒",  "停3秒", "停6秒",
                                         "停10秒", "停15秒",  "停20秒", "停30秒", "停60秒"};
const std::vector<std::string> kTurnModes = {"左轉", "右轉", "指定"};
const std::vector<std::string> kHintStates = {"關閉", "開啟", "完成"};
const std::vector<std::string> kHistoryStates = {"關閉", "開啟"};
const std::vector<std::string> kShakes = {"關", "開"};

// No one, then the party's four slots named as the database names their members (as the dialogue
// page names its speakers 1 to 4).
std::vector<std::string> PartyList(const GAME_DATA& gd) {
  // The extra first entry shifts the slots by one: entry 3 of the list is party slot 2. HeroList
  // has no such entry, so its positions start at the first hero.
  std::vector<std::string> v = {"0:無"};
  for (int slot = 0; slot < 4; ++slot) v.push_back(std::to_string(slot + 1) + ":" + PartySlotName(gd, slot));
  return v;
}

// The hero forms and the members the control command hands over, named as the database names
// their characters.
std::vector<std::string> FormList(const GAME_DATA& gd) {
  std::vector<std::string> v;
  for (int entry = 0; entry < kHeroForms; ++entry) v.push_back(HeroFormName(gd, entry));
  return v;
}
std::vector<std::string> HeroList(const GAME_DATA& gd) {
  std::vector<std::string> v;
  for (int hero = 0; hero < 4; ++hero) v.push_back(ControlledHeroName(gd, hero));
  return v;
}

// Only the wording of entry 1 differs from kPosesA; the count and the numbering stay the same.
std::vector<std::string> PosesB() {
  std::vector<std::string> v = kPosesA;
  v[1] = " 1.插腰";
  return v;
}

// Replaces the first four poses and takes the rest from position 4 on, so labels 4 to 12 keep
// their numbers. With the added entry the list has 4 + 9 + 1 = 14 entries, numbered 0 to 13.
std::vector<std::string> PosesC() {
  std::vector<std::string> v = {" 0.平常", " 1.插腰一", " 2.插腰二", " 3.插腰說話"};
  v.insert(v.end(), kPosesA.begin() + 4, kPosesA.end());
  v.push_back("13.連續播放");
  return v;
}

// The music list: "無", then the 67 track titles, built into fixed 30-byte slots.
std::vector<std::string> MusicList(const GAME_DATA& gd) {
  // The title at index 0 becomes entry 1 of the list, because "無" takes entry 0.
  const std::vector<std::string> titles = SceneMusicTitles(gd);
  std::vector<std::string> v = {"無"};
  for (const std::string& title : titles) {
    char slot[30];
    // The cut is made on the Big5 bytes and the result turned back for display, so the list shows
    // a long title as the slot holds it and not in full.
    qv::Big5CopyTruncate(slot, sizeof slot, qv::Utf8ToBig5(title));
    v.push_back(FieldText(slot));
  }
  return v;
}

std::string Label(int index, const std::string& utf8Name) {
  // Sixteen bytes hold the longest int, "-2147483648", with the colon and the terminator.
  char head[16];
  std::snprintf(head, sizeof head, "%d:", index);
  return head + utf8Name;
}

// Works for any record type with a name field that FieldText accepts.
template <typename T>
std::vector<std::string> RecordLabels(const T* records, int count) {
  std::vector<std::string> v;
  v.reserve(static_cast<size_t>(count));
  // With no records loaded the list still gets its full count of entries, each only a number such
  // as "3:". Positions and list length therefore do not depend on whether the data is there.
  for (int i = 0; i < count; ++i) v.push_back(Label(i, records ? FieldText(records[i].name) : std::string()));
  return v;
}

// A dialogue as the lists offer it: its speaker's name and the first words of its line, so that an
// author tells apart the many lines one speaker says ("12:村長「塔維爾，北方荒野最近…」").
std::string TalkEntry(int index, const TALK_DATA* t) {
  // A scene without dialogues still yields numbered entries, so the list keeps its length and a
  // stored dialogue number keeps its place.
  if (!t) return Label(index, std::string());
  std::string entry = Label(index, FieldText(t->title));
  const std::string line = FieldText(t->text);
  if (line.empty()) return entry;
  constexpr int kWords = 10;  // characters of the line shown
  size_t end = 0;
  int characters = 0;
  // Counts characters, not bytes, so that a cut never splits one. Each turn takes a lead byte and
  // then its continuation bytes, those of the form 10xxxxxx. Ten Chinese characters of three bytes
  // each leave end at 30, and the ellipsis is added only if bytes remain after that.
  while (end < line.size() && characters < kWords) {
    ++end;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    ++characters;
  }
  return entry + "「" + line.substr(0, end) + (end < line.size() ? "…" : "") + "」";
}

// The enemy teams of a battle scene.
std::vector<std::string> TeamLabels(const GAME_DATA& gd, int battle) {
  // A battle number outside 0 to kBattleCount - 1, or a database with no battles, gives a null
  // pointer, which RecordLabels turns into kTeamsPerBattle entries without names.
  const BATTLE_DATA* b = gd.battles && battle >= 0 && battle < kBattleCount ? &gd.battles[battle] : nullptr;
  return RecordLabels(b ? b->teams : nullptr, kTeamsPerBattle);
}

// Always returns kBoxesPerScene entries, even for a scene SceneAt cannot find. RefillSceneBoxes
// depends on this when it puts the old selection back into a new list.
std::vector<std::string> BoxLabels(GAME_DATA& gd, int scene) {
  const SCENE_DATA* s = SceneAt(gd, scene);
  return RecordLabels(s ? s->boxes : nullptr, kBoxesPerScene);
}

}  // namespace

EventPage::EventPage() = default;

EventPage::~EventPage() {
  // The controls go before the page's own window state.
  if (IsWindow()) DestroyWindow();
  // Covers a page that has no window, where OnDestroy does not come into play; after OnDestroy the
  // list is already empty and this does nothing.
  DropKept();
}

// Takes a copy of all the commands of one BOX, at most once for each scene and BOX until the
// copies are dropped. If a second copy replaced the first, it would already contain the user's
// changes and a cancel would restore those. With opening set, copies left from an earlier session
// are discarded first.
void EventPage::KeepCommands(int scene, int box, bool opening) {
  if (opening) DropKept();
  if (!m_Data) return;
  for (const KEPT_BOX& k : m_Kept)
    if (k.scene == scene && k.box == box) return;
  const EVENT_BOX* b = BoxAt(*m_Data, scene, box);
  // A BOX without a command array has nothing to copy, and PutKeptBack skips such a BOX in the
  // same way.
  if (!b || !b->commands) return;
  KEPT_BOX k;
  k.scene = scene;
  k.box = box;
  // The targets are value-initialised before CopyCommand writes into them, so it never meets
  // leftover contents.
  k.commands.assign(kCommandsPerBox, EVENT_CMD{});
  for (int i = 0; i < kCommandsPerBox; ++i) CopyCommand(k.commands[size_t(i)], b->commands[i]);
  m_Kept.push_back(std::move(k));
}

// Passes each copied command to ClearCommand, the counterpart of CopyCommand, before the list
// goes; emptying m_Kept alone would skip that step.
void EventPage::DropKept() {
  for (KEPT_BOX& k : m_Kept)
    for (EVENT_CMD& c : k.commands) ClearCommand(c);
  m_Kept.clear();
}

// Writes every kept BOX back over the live data and then drops the copies, so a second call does
// nothing. The kept BOXes may lie in several scenes, if the selection moved while the page was
// open.
void EventPage::PutKeptBack() {
  if (!m_Data || m_Kept.empty()) return;
  const int current = m_Data->curScene();
  bool others = false;
  for (const KEPT_BOX& k : m_Kept) others = others || k.scene != current;
  // Called once, and before the first command is written, so that the handler still sees the other
  // scenes as they were edited.
  if (others && beforeOtherScenes) beforeOtherScenes();
  for (const KEPT_BOX& k : m_Kept) {
    EVENT_BOX* b = BoxAt(*m_Data, k.scene, k.box);
    if (!b || !b->commands) continue;
    for (int i = 0; i < kCommandsPerBox; ++i) CopyCommand(b->commands[i], k.commands[size_t(i)]);
    // The counts the database stores follow the commands (the current scene's with the page's).
    if (k.scene != current)
      if (SCENE_DATA* s = SceneAt(*m_Data, k.scene)) RecountSceneCounts(*s);
  }
  DropKept();
}

// The reverse of CodeOfControl: the ids of the group that shows a command, in placing order. A
// code that no group has gives an empty list.
std::vector<int> EventPage::ControlsOfCode(int code) {
  // The blank group writes four codes.
  if (code == CMD_WAIT_CLICK || code == CMD_RESTORE_ALL || code == CMD_QUIT_TO_TITLE) code = CMD_BLANK;
  std::vector<int> ids;
  for (const GROUP_DEF& g : Groups()) {
    if (g.code != code) continue;
    for (const CONTROL_DEF& c : g.controls) ids.push_back(c.id);
  }
  return ids;
}

CComboBox* EventPage::Combo(int id) const {
  auto it = m_Controls.find(id);
  // The cast is valid only because the kind is checked first. An unknown id and an id of another
  // kind both give null, so callers can try an id without knowing what it is.
  return it != m_Controls.end() && it->second->Kind() == CTL_COMBO ? static_cast<CComboBox*>(it->second.get())
                                                                    : nullptr;
}

CEdit* EventPage::Edit(int id) const {
  auto it = m_Controls.find(id);
  return it != m_Controls.end() && it->second->Kind() == CTL_EDIT ? static_cast<CEdit*>(it->second.get()) : nullptr;
}

CButton* EventPage::Button(int id) const {
  auto it = m_Controls.find(id);
  if (it == m_Controls.end()) return nullptr;
  const CONTROL_KIND k = it->second->Kind();
  // Push buttons and check boxes are both made as CButton in CreateControls, so both kinds pass.
  return k == CTL_BUTTON || k == CTL_CHECK ? static_cast<CButton*>(it->second.get()) : nullptr;
}

// Looked up anew on each call from the selection in the game data, so the page follows a change of
// scene, BOX or command without being told. The result can be null and should not be held across a
// change of selection.
EVENT_CMD* EventPage::Current() const {
  if (!m_Data) return nullptr;
  return CommandAt(*m_Data, m_Data->curScene(), m_Data->curBox(), m_Data->curCommand());
}

// Turns a COLORREF, which has red in its low byte, into alpha, red, green, blue from the top byte
// down. Pure black and pure white become opaque and any other colour gets alpha 128: RGB(255, 0,
// 0) gives 0x80FF0000, while white gives 0xFFFFFFFF.
uint32_t EventPage::ColourFromChoice(COLORREF c) {
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  const bool pure = (r == 0 && g == 0 && b == 0) || (r == 255 && g == 255 && b == 255);
  const uint32_t a = pure ? 255u : 128u;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

bool EventPage::OnInitDialog() {
  m_Style |= WS_POPUP;
  pageColour = 0;
  // Nothing is in the lists yet; CloseData returns at once until FillEventPage sets this.
  m_Filled = false;
  CreateControls();
  return true;
}

void EventPage::CreateControls() {
  // The maps own their windows, so clearing them first destroys any controls from an earlier call
  // before new ones with the same ids are made.
  m_Controls.clear();
  m_Frames.clear();
  m_Labels.clear();
  const int columnWidth = (kPageWidth - kMargin * (kColumns + 1)) / kColumns;
  // Keeps the lowest 40 pixels free for OK and Cancel, which are placed from kPageHeight - 30 to
  // kPageHeight - 8.
  const int bottom = kPageHeight - 40;
  int column = 0, y = kMargin;
  for (const GROUP_DEF& g : Groups()) {
    const int height = kGroupHead + kRowHeight * static_cast<int>(g.controls.size()) + kGroupGap;
    // A group is never split between columns: if it would pass the bottom it starts the next one
    // at the top. The last column has no successor and takes all the groups that remain.
    if (y + height > bottom && column < kColumns - 1) {
      ++column;
      y = kMargin;
    }
    const int x = kMargin + column * (columnWidth + kMargin);
    auto frame = std::make_unique<CStatic>(CTL_GROUP);
    // The frame stops kGroupGap short of the height counted for the group, which leaves the space
    // to the next frame.
    frame->Create(this, 0, RECT{x, y, x + columnWidth, y + height - kGroupGap},
                  qv::Big5ToUtf8(CommandCatalogueName(g.code)));
    m_Frames.push_back(std::move(frame));
    int cy = y + kGroupHead;
    for (const CONTROL_DEF& c : g.controls) {
      std::unique_ptr<CWnd> w;
      switch (c.kind) {
        case CTL_COMBO: w = std::make_unique<CComboBox>(); break;
        case CTL_EDIT: w = std::make_unique<CEdit>(); break;
        case CTL_CHECK: w = std::make_unique<CButton>(CTL_CHECK); break;
        default: w = std::make_unique<CButton>(CTL_BUTTON); break;
      }
      // A control with a label gives up kFieldLabel pixels on its left but ends at the same right
      // edge, so labelled and unlabelled fields line up there.
      int left = x + 6;
      if (c.label) {
        auto label = std::make_unique<CStatic>();
        label->Create(this, 0, RECT{left, cy + 2, left + kFieldLabel - 2, cy + kRowHeight - 2}, c.label);
        m_Labels.push_back(std::move(label));
        left += kFieldLabel;
      }
      w->Create(this, c.id, RECT{left, cy, x + columnWidth - 6, cy + kRowHeight - 2}, c.caption ? c.caption : "");
      m_Controls[c.id] = std::move(w);
      cy += kRowHeight;
    }
    y += height;
  }
  // Number edits take as many characters as their fields were given, and the values the command's
  // bytes hold as typed (money is a signed change).
  for (int id : {kMainEvent, kRemoveFirst, kRemoveCount, kMediaDelay, kWaitMs, kMoney, kActorAngle, kTurnAngle,
                 kStoryHint, kHistoryHint, kInnCost}) {
    // Edit() is used without a null check in this and the following loops, so every id listed must
    // be a CTL_EDIT in Groups(). Nine characters reach 999999999, or -99999999 with a sign, and
    // both fit in 32 bits.
    Edit(id)->SetLimitText(9);
  }
  // The media and picture names show the file chosen with their buttons; typing changes nothing.
  for (int id : {kMediaName, kPictureName}) Edit(id)->SetReadOnly(true);
  // Text edits keep what the command keeps of them.
  for (int id : {kFullText, kChoiceText1, kChoiceText2, kChoiceText3, kChoiceText4, kAnimName})
    Edit(id)->SetLimitText(EventPageWriter::TextLimit(id));
  // The bounds match how ShowCommand reads the fields: 16-bit values go up to 65535, and the
  // remove count is a single byte, so up to 255.
  for (int id : {kMainEvent, kRemoveFirst, kAttribAmount, kActorAngle, kTurnAngle, kStoryHint, kHistoryHint, kInnCost})
    SetNumberField(Edit(id), 0, UINT16_MAX);
  SetNumberField(Edit(kRemoveCount), 0, UINT8_MAX);
  for (int id : {kMediaDelay, kWaitMs}) SetNumberField(Edit(id), 0, 999999999);
  SetNumberField(Edit(kMoney), INT32_MIN, INT32_MAX);
  const int x = kPageWidth - 2 * (80 + kMargin);
  auto ok = std::make_unique<CButton>();
  ok->m_Style |= BS_DEFPUSHBUTTON;  // Enter is OK
  ok->Create(this, IDOK, RECT{x, kPageHeight - 30, x + 80, kPageHeight - 8}, "確定");
  // OK and Cancel go into the same map, so they live and die with the other controls, but they are
  // not in Groups() and have no command code.
  m_Controls[IDOK] = std::move(ok);
  auto cancel = std::make_unique<CButton>();
  cancel->Create(this, IDCANCEL, RECT{x + 80 + kMargin, kPageHeight - 30, x + 160 + kMargin, kPageHeight - 8}, "取消");
  m_Controls[IDCANCEL] = std::move(cancel);
}

// The window can also go without OK or Cancel. The copies are then dropped and not put back, so
// the changes made so far stay in the data.
void EventPage::OnDestroy() {
  CloseData();
  DropKept();
}

// Replaces the whole list and selects its first entry. An id that is not a combo is ignored.
void EventPage::FillCombo(int id, const std::vector<std::string>& entries) {
  CComboBox* c = Combo(id);
  if (!c) return;
  while (c->GetCount() > 0) c->ResetContent();
  for (const std::string& e : entries) c->AddString(e);
  c->SetCurSel(0);
}

void EventPage::FillEventPage(BoxPage* owner) {
  // Stored before the early return, so OnOK and OnCancel can reach the owner even if the lists
  // were never filled.
  m_Owner = owner;
  if (!IsWindow() || !m_Data) return;
  GAME_DATA& gd = *m_Data;
  const int scene = gd.curScene();
  const SCENE_DATA* s = SceneAt(gd, scene);

  // Each record list is built once here and handed to every combo that shows it.
  const std::vector<std::string> boxes = BoxLabels(gd, scene);
  std::vector<std::string> talks;
  talks.reserve(kTalksPerScene);
  // The scene and its dialogue array may each be missing; the null passed on in that case still
  // makes a numbered entry.
  for (int i = 0; i < kTalksPerScene; ++i) talks.push_back(TalkEntry(i, s && s->talks ? &s->talks[i] : nullptr));
  const std::vector<std::string> scenes = RecordLabels(gd.scenes, kSceneCount);
  const std::vector<std::string> items = RecordLabels(gd.items, kItemCount);
  const std::vector<std::string> characters = RecordLabels(gd.characters, kCharacterCount);
  const std::vector<std::string> shops = RecordLabels(gd.shops, kShopCount);
  const std::vector<std::string> battles = RecordLabels(gd.battles, kBattleCount);
  // The teams of the battle scene chosen (the first, until a stored battle command says another).
  const std::vector<std::string> teams = TeamLabels(gd, 0);
  std::vector<std::string> cameraBoxes;
  if (s && s->boxes) {
    for (int i = 0; i < kBoxesPerScene; ++i) {
      // Only camera BOXes are listed, so here a position is not a BOX number: if BOXes 3 and 7 are
      // cameras, they stand at positions 0 and 1 and only their labels say 3 and 7.
      if (s->boxes[i].boxType == BOX_CAMERA) cameraBoxes.push_back(Label(i, FieldText(s->boxes[i].name)));
    }
  }
  std::vector<std::string> points;
  for (int i = 0; i < 5; ++i) points.push_back(std::to_string(i) + " Pos");
  const std::vector<std::string> party = PartyList(gd);

  // From here on every group is reset to a neutral state, not just the one in use. ShowCommand
  // sets only the group of the stored command, so the other groups would otherwise keep what an
  // earlier command showed.
  FillCombo(kBlankKind, kBlankKinds);
  Edit(kMainEvent)->SetTextQuiet("0");
  FillCombo(kMainState, kStates);
  FillCombo(kMainSub, kSubStates);
  Edit(kRemoveFirst)->SetTextQuiet("0");
  Edit(kRemoveCount)->SetTextQuiet("0");
  FillCombo(kTalk, talks);
  FillCombo(kSwitchBox, boxes);
  FillCombo(kSwitchCamera, kCameraChoices);
  FillCombo(kSwitchTalk, talks);
  FillCombo(kSwitchPose, kPosesA);
  Edit(kMediaName)->SetTextQuiet("");
  FillCombo(kMediaRepeat, kRepeats);
  Edit(kMediaDelay)->SetTextQuiet("0");
  Edit(kWaitMs)->SetTextQuiet("");
  FillCombo(kSceneCombo, scenes);
  FillCombo(kSceneBox, boxes);
  FillCombo(kItemAdd, items);
  FillCombo(kItemRemove, items);
  Edit(kMoney)->SetTextQuiet("");
  FillCombo(kEffectKind, kEffects);
  PaintSwatch(RGB(pageColour >> 16 & 0xFF, pageColour >> 8 & 0xFF, pageColour & 0xFF));
  FillCombo(kPartyAdd, party);
  FillCombo(kPartyRemove, party);
  FillCombo(kAttribChar, characters);
  FillCombo(kAttribValue, kValues);
  Edit(kAttribAmount)->SetTextQuiet("");
  FillCombo(kMusic, MusicList(gd));
  FillCombo(kShop, shops);
  FillCombo(kBattleScene, battles);
  FillCombo(kBattleTeam, teams);
  FillCombo(kPassage, kPassages);
  FillCombo(kMoveBox, boxes);
  FillCombo(kMoveWait, kMoveWaits);
  FillCombo(kChoiceTalk, talks);
  for (int id : {kChoiceBox1, kChoiceBox2, kChoiceBox3, kChoiceBox4}) FillCombo(id, boxes);
  FillCombo(kMovePoint, points);
  for (int id : {kStaged1, kStaged2, kStaged3}) FillCombo(id, talks);
  FillCombo(kBranch1, boxes);
  FillCombo(kBranch2, boxes);
  FillCombo(kChainBox, boxes);
  FillCombo(kActorBox, boxes);
  FillCombo(kActorPose, PosesB());
  FillCombo(kCameraBox, cameraBoxes);
  FillCombo(kCameraWait, kWaits);
  FillCombo(kVanishBox, boxes);
  FillCombo(kAnimMember, party);
  FillCombo(kAnimPose, PosesC());
  FillCombo(kHideHero, party);
  FillCombo(kShowHero, party);
  for (int id : {kStagedEvent1, kStagedEvent2, kStagedEvent3}) FillCombo(id, boxes);
  FillCombo(kTurnBox, boxes);
  FillCombo(kTurnMode, kTurnModes);
  FillCombo(kPictureWait, kWaits);
  FillCombo(kStoryState, kHintStates);
  FillCombo(kHistoryState, kHistoryStates);
  FillCombo(kHeroForm, FormList(gd));
  FillCombo(kControlHero, HeroList(gd));
  FillCombo(kShake, kShakes);
  // The clear-actors command stores a scene index, so its list offers the scenes.
  FillCombo(kClearScene, scenes);
  if (CButton* check = Button(kCinematic)) check->SetCheck(BST_UNCHECKED);

  m_Filled = true;
  pageColour = 0;
  // Must come last, because a stored value can only be selected once its list has entries.
  ShowCommand();
}

void EventPage::ShowStored(int id, int64_t value) {
  if (CComboBox* c = Combo(id)) c->SelectStored(value);
}

void EventPage::ShowNumber(int id, int64_t value) {
  if (CEdit* e = Edit(id)) e->SetTextQuiet(std::to_string(value));
}

// Command texts are stored in Big5 and the window takes UTF-8, so they are converted on the way
// out.
void EventPage::ShowText(int id, const std::string& big5) {
  if (CEdit* e = Edit(id)) e->SetTextQuiet(qv::Big5ToUtf8(big5));
}

// Reads the selected command's bytes into the controls of its group. The byte offsets come from
// cmdblk and the width of each read must match the one used for writing. It does nothing when no
// command is selected.
void EventPage::ShowCommand() {
  const EVENT_CMD* cmd = Current();
  if (!cmd) return;
  const EVENT_CMD& c = *cmd;
  namespace b = cmdblk;
  switch (c.code) {
    case CMD_BLANK: ShowStored(kBlankKind, 0); break;
    case CMD_WAIT_CLICK: ShowStored(kBlankKind, 1); break;
    case CMD_RESTORE_ALL: ShowStored(kBlankKind, 2); break;
    case CMD_QUIT_TO_TITLE: ShowStored(kBlankKind, 3); break;
    case CMD_SET_MAIN_EVENT: {
      const int state = CmdU8(c, b::kMainEventState);
      ShowNumber(kMainEvent, CmdU16(c, b::kMainEvent));
      ShowStored(kMainState, state);
      // The sub-state of the state the command sets (each state keeps its own).
      ShowStored(kMainSub, state <= 2 ? CmdU8(c, b::kMainEventSub0 + state) : 0);
      break;
    }
    case CMD_REMOVE_COMMANDS:
      ShowNumber(kRemoveFirst, CmdU16(c, b::kRemoveFirst));
      ShowNumber(kRemoveCount, CmdU8(c, b::kRemoveCount));
      break;
    case CMD_TALK: ShowStored(kTalk, CmdU16(c, b::kTalk)); break;
    case CMD_SWITCH_TALK:
      ShowStored(kSwitchBox, CmdU16(c, b::kSwitchBox));
      ShowStored(kSwitchCamera, CmdU16(c, b::kSwitchBox2));
      ShowStored(kSwitchTalk, CmdU16(c, b::kSwitchTalk));
      ShowStored(kSwitchPose, CmdU8(c, b::kSwitchAction));
      break;
    case CMD_PLAY_MEDIA:
      ShowText(kMediaName, CmdText(c, b::kMediaFile, b::kMediaFileLen));
      ShowStored(kMediaRepeat, CmdU32(c, b::kMediaRepeat));
      ShowNumber(kMediaDelay, CmdU32(c, b::kMediaDelay));
      break;
    case CMD_WAIT_TIME: ShowNumber(kWaitMs, CmdU32(c, b::kWaitMs)); break;
    case CMD_CHANGE_SCENE:
      // The order matters: the entrance list is rebuilt from the scene now selected in the combo,
      // and only then is the stored entrance chosen from it.
      ShowStored(kSceneCombo, CmdU16(c, b::kChangeScene));
      RefillSceneBoxes();
      ShowStored(kSceneBox, CmdU16(c, b::kChangeBox));
      break;
    case CMD_ITEM:
      ShowStored(kItemAdd, CmdU8(c, b::kItemAdd));
      ShowStored(kItemRemove, CmdU8(c, b::kItemRemove));
      break;
    // Read as unsigned and cast back to signed, so a stored 0xFFFFFF9C shows as -100 and not as
    // 4294967196.
    case CMD_MONEY: ShowNumber(kMoney, static_cast<int32_t>(CmdU32(c, b::kMoney))); break;
    case CMD_SCREEN_EFFECT: {
      const int kind = CmdU8(c, b::kEffectKind);
      ShowStored(kEffectKind, kind);
      // A tint keeps its colour when the kind is chosen again.
      if (kind <= 1) {
        pageColour = CmdU32(c, b::kEffectBlue);
        // pageColour has red in bits 16 to 23, while RGB() expects red first, hence the shifts:
        // 0x80FF0000 is painted as RGB(255, 0, 0). The alpha byte plays no part in the swatch.
        PaintSwatch(RGB(pageColour >> 16 & 0xFF, pageColour >> 8 & 0xFF, pageColour & 0xFF));
      }
      break;
    }
    case CMD_PARTY:
      ShowStored(kPartyAdd, CmdU16(c, b::kPartyFill));
      ShowStored(kPartyRemove, CmdU16(c, b::kPartyEmpty));
      break;
    case CMD_ATTRIBUTE:
      ShowStored(kAttribChar, CmdU8(c, b::kAttribSlot));
      ShowStored(kAttribValue, CmdU8(c, b::kAttribValue));
      ShowNumber(kAttribAmount, CmdU16(c, b::kAttribAmount));
      break;
    case CMD_MUSIC: ShowStored(kMusic, CmdU8(c, 0)); break;
    case CMD_SHOP: ShowStored(kShop, CmdU8(c, 0)); break;
    case CMD_BATTLE:
      ShowStored(kBattleScene, CmdU8(c, b::kBattleScene));
      // As with the scene change, the team list must name the teams of the stored battle before
      // the stored team is selected.
      RefillBattleTeams();
      ShowStored(kBattleTeam, CmdU8(c, b::kBattleTeam));
      break;
    case CMD_PASSAGE: ShowStored(kPassage, CmdU8(c, 0)); break;
    case CMD_CINEMATIC:
      if (CButton* check = Button(kCinematic))
        check->SetCheck(CmdU8(c, b::kCinematicOn) ? BST_CHECKED : BST_UNCHECKED);
      break;
    // The point combo is left alone, since it does not show a stored value: it selects which point
    // the next click in the 3-D view will place.
    case CMD_MOVE:
      ShowStored(kMoveBox, CmdU16(c, b::kMoveBox));
      ShowStored(kMoveWait, CmdU8(c, b::kMoveWait));
      break;
    case CMD_HIDE_HERO: ShowStored(kHideHero, CmdU8(c, 0)); break;
    case CMD_FULLSCREEN_TEXT: ShowText(kFullText, CmdText(c, b::kFullText, b::kFullTextLen)); break;
    case CMD_CHOICE: {
      static const int texts[4] = {kChoiceText1, kChoiceText2, kChoiceText3, kChoiceText4};
      static const int boxes[4] = {kChoiceBox1, kChoiceBox2, kChoiceBox3, kChoiceBox4};
      ShowStored(kChoiceTalk, CmdU16(c, b::kChoiceTalk));
      for (int i = 0; i < 4; ++i) {
        // The four texts lie one after another in slots of kChoiceTextLen bytes, and the BOX
        // numbers in steps of two bytes. The third choice, i = 2, reads its text at kChoiceText +
        // 2 * kChoiceTextLen and its BOX at kChoiceBox + 4.
        ShowText(texts[i], CmdText(c, b::kChoiceText + b::kChoiceTextLen * i, b::kChoiceTextLen));
        ShowStored(boxes[i], CmdU16(c, b::kChoiceBox + 2 * i));
      }
      break;
    }
    case CMD_STAGED_TALK:
      // Three 16-bit dialogue numbers in a row at bytes 0, 2 and 4, for before, during and after
      // the trigger. CMD_STAGED_EVENT below uses the same layout for BOX numbers.
      ShowStored(kStaged1, CmdU16(c, 0));
      ShowStored(kStaged2, CmdU16(c, 2));
      ShowStored(kStaged3, CmdU16(c, 4));
      break;
    case CMD_BATTLE_BRANCH:
      ShowStored(kBranch1, CmdU16(c, b::kBranchWon));
      ShowStored(kBranch2, CmdU16(c, b::kBranchOther));
      break;
    case CMD_CHAIN_EVENT: ShowStored(kChainBox, CmdU16(c, b::kChainBox)); break;
    case CMD_ACTOR_ACTION:
      ShowStored(kActorBox, CmdU16(c, b::kActorBox));
      ShowStored(kActorPose, CmdU8(c, b::kActorAction));
      ShowNumber(kActorAngle, CmdU16(c, b::kActorFacing));
      break;
    case CMD_CAMERA_PATH:
      ShowStored(kCameraBox, CmdU8(c, b::kCameraRail));
      ShowStored(kCameraWait, CmdU8(c, b::kCameraWait));
      break;
    case CMD_ACTOR_VANISH: ShowStored(kVanishBox, CmdU16(c, b::kVanishBox)); break;
    case CMD_HERO_ANIMATION:
      ShowStored(kAnimMember, CmdU8(c, b::kAnimSlot));
      ShowText(kAnimName, CmdText(c, b::kAnimFile, b::kAnimFileLen));
      ShowStored(kAnimPose, CmdU8(c, b::kAnimLoop));
      break;
    case CMD_SHOW_HERO: ShowStored(kShowHero, CmdU8(c, 0)); break;
    case CMD_STAGED_EVENT:
      ShowStored(kStagedEvent1, CmdU16(c, 0));
      ShowStored(kStagedEvent2, CmdU16(c, 2));
      ShowStored(kStagedEvent3, CmdU16(c, 4));
      break;
    case CMD_ACTOR_TURN:
      ShowStored(kTurnBox, CmdU16(c, b::kTurnBox));
      ShowStored(kTurnMode, CmdU8(c, b::kTurnMode));
      ShowNumber(kTurnAngle, CmdU16(c, b::kTurnAngle));
      break;
    case CMD_PICTURE:
      ShowText(kPictureName, CmdText(c, b::kPictureName, b::kPictureNameLen));
      ShowStored(kPictureWait, CmdU8(c, b::kPictureWait));
      break;
    case CMD_STORY_HINT:
      ShowNumber(kStoryHint, CmdU16(c, b::kHintIndex));
      ShowStored(kStoryState, CmdU8(c, b::kHintValue));
      break;
    case CMD_HISTORY_HINT:
      ShowNumber(kHistoryHint, CmdU16(c, b::kHintIndex));
      ShowStored(kHistoryState, CmdU8(c, b::kHintValue));
      break;
    case CMD_INN: ShowNumber(kInnCost, CmdU16(c, b::kInnPrice)); break;
    case CMD_HERO_FORM: ShowStored(kHeroForm, c.a); break;
    case CMD_CONTROL: ShowStored(kControlHero, c.a); break;
    case CMD_CAMERA_SHAKE: ShowStored(kShake, c.a); break;
    case CMD_CLEAR_ACTORS: ShowStored(kClearScene, CmdU16(c, b::kClearScene)); break;
    default: break;
  }
}

void EventPage::CloseData() {
  // OK and Cancel close the data and OnDestroy does so again later; the flag makes the second call
  // return without touching the controls.
  if (!m_Filled) return;
  DebugLog("* EventPage - CloseData() *");
  for (int id : kComboIds) {
    if (CComboBox* c = Combo(id)) {
      while (c->GetCount() > 0) c->ResetContent();
    }
  }
  DebugLog("* EventPage - CloseData() - ok *");
  m_Filled = false;
}

// Clears the input request the page may have left in the game data, such as the code set by the
// point combo or the pause button. Without this, a click in the 3-D view after closing could still
// be taken for the move command.
void EventPage::ResetMailbox() {
  if (!m_Data) return;
  m_Data->inputMode = 0;
  m_Data->inputFlags = 0;
  m_Data->inputCode = 0;
  m_Data->inputArg = 0;
}

void EventPage::OnOK() {
  // The data already holds the changes, so accepting them means only giving up the copies that
  // could undo them.
  DropKept();
  if (m_Owner) m_Owner->RecountEventBoxes();
  CloseData();
  ResetMailbox();
  ShowWindow(SW_HIDE);
}

void EventPage::OnCancel() {
  // Nothing the page did stays: the commands are as they were when it opened, and the owner's
  // list, its counts and its marks of commands naming a BOX that is gone show them so.
  const bool putBack = !m_Kept.empty();
  PutKeptBack();
  if (m_Owner) {
    if (putBack) m_Owner->Refresh();
    else m_Owner->RecountEventBoxes();
  }
  CloseData();
  ResetMailbox();
  ShowWindow(SW_HIDE);
}

// Rebuilds the entrance list for the scene chosen in kSceneCombo. The selection is kept by
// position, so entrance 4 of the old scene becomes entrance 4 of the new one; every list has
// kBoxesPerScene entries, so that position still exists.
void EventPage::RefillSceneBoxes() {
  CComboBox* c = Combo(kSceneBox);
  if (!c || !m_Data) return;
  const int keep = c->GetCurSel();
  const std::vector<std::string> labels = BoxLabels(*m_Data, EventPageWriter::Sel(*this, kSceneCombo));
  while (c->GetCount() > 0) c->ResetContent();
  for (const std::string& e : labels) c->AddString(e);
  c->SetCurSel(keep);
}

void EventPage::RefillBattleTeams() {
  CComboBox* c = Combo(kBattleTeam);
  if (!c || !m_Data) return;
  // Kept by position as well; TeamLabels returns kTeamsPerBattle entries for any battle, so the
  // number carries over.
  const int keep = c->GetCurSel();
  const std::vector<std::string> labels = TeamLabels(*m_Data, EventPageWriter::Sel(*this, kBattleScene));
  while (c->GetCount() > 0) c->ResetContent();
  for (const std::string& e : labels) c->AddString(e);
  c->SetCurSel(keep);
}

// The dialog starts from black. A choice is painted as picked but stored through ColourFromChoice,
// which adds the alpha; a cancelled dialog leaves pageColour as it was.
void EventPage::ChooseColour() {
  COLORREF c = RGB(0, 0, 0);
  if (Modal().ChooseColor(&c)) {
    pageColour = ColourFromChoice(c);
    PaintSwatch(c);
  }
  EventPageWriter::Write(*this, CMD_SCREEN_EFFECT);
}

// Serves all three file buttons: the switch picks the filter, the name field and the command, with
// the picture button as the default case. A cancelled dialog returns before anything is written.
void EventPage::ChooseFile(int button) {
  const char* filter = nullptr;
  int nameEdit = 0, code = 0;
  switch (button) {
    case kMediaButton:
      filter = "AVI File(*.avi)|*.avi|MP3 File(*.mp3)|*.mp3|所有檔案(*.*)|*.*||";
      nameEdit = kMediaName;
      code = CMD_PLAY_MEDIA;
      break;
    case kAnimButton:
      filter = "Quorvex Ani File(*.qva)|*.qva|所有檔案(*.*)|*.*||";
      nameEdit = kAnimName;
      code = CMD_HERO_ANIMATION;
      break;
    default:
      filter = "DDS File(*.dds)|*.dds|所有檔案(*.*)|*.*||";
      nameEdit = kPictureName;
      code = CMD_PICTURE;
      break;
  }
  std::string path;
  if (!Modal().OpenFile(std::string(), filter, &path)) return;
  // Drive and folder go; the title and the extension stay.
  const size_t slash = path.find_last_of("/\\");
  // Cuts after the last slash of either kind: "D:\film\intro.avi" becomes "intro.avi", and a path
  // without a slash is used whole.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The name is kept to what the command holds, as a typed text is, and the field shows what is
  // stored; a name cut so is said in the status bar.
  const size_t most = size_t(code == CMD_HERO_ANIMATION ? cmdblk::kAnimFileLen
                             : code == CMD_PLAY_MEDIA   ? cmdblk::kMediaFileLen
                                                        : cmdblk::kPictureNameLen) - 1;
  const TEXT_KEEPING kept = KeepTextWithin(std::string(), name, most);
  CEdit* e = Edit(nameEdit);
  if (e) e->SetTextQuiet(kept.kept);
  // The writer keeps the same bytes of it (and tells the media kind by the whole name).
  EventPageWriter::Write(*this, code, qv::Utf8ToBig5(name), true);
  if (kept.Changed()) ReportRefusal(e, TextKeepingNote(kept, most) + " (檔名 " + name + ")");
}

// Receives every notification from the controls, filters out those that are not a change, and
// routes the rest. Ids with special handling return inside the switch; all others fall through to
// the general write at the end.
void EventPage::OnCommand(int id, int code, CWnd* control) {
  if (!control) return;
  const CONTROL_KIND kind = control->Kind();
  // A combo reports a choice, an edit a change of text, a button or check box a click.
  const bool changed = (kind == CTL_COMBO && code == CBN_SELCHANGE) || (kind == CTL_EDIT && code == EN_CHANGE) ||
                       ((kind == CTL_BUTTON || kind == CTL_CHECK) && code == BN_CLICKED);
  if (!changed) return;
  // Whatever the control writes, the BOX's commands as they were are kept for a cancel.
  if (m_Data && id != IDOK && id != IDCANCEL) KeepCommands(m_Data->curScene(), m_Data->curBox());
  EVENT_CMD* cmd = Current();
  switch (id) {
    case IDOK: OnOK(); return;
    case IDCANCEL: OnCancel(); return;
    case kMediaName:
    case kPictureName:
      return;  // the shown file names change nothing
    case kMediaButton:
    case kAnimButton:
    case kPictureButton:
      ChooseFile(id);
      return;
    case kColourButton:
      ChooseColour();
      return;
    case kMediaRepeat:
      // Patches the repeat mode in a media command that is already there. With any other command
      // selected nothing is written: a media command is created by choosing a file, not by this
      // combo. The delay and the picture wait below follow the same rule.
      if (cmd && cmd->code == CMD_PLAY_MEDIA) {
        SetCmdU32(*cmd, cmdblk::kMediaRepeat, static_cast<uint32_t>(EventPageWriter::Sel(*this, kMediaRepeat)));
      }
      return;
    case kMediaDelay:
      if (cmd && cmd->code == CMD_PLAY_MEDIA) {
        SetCmdU32(*cmd, cmdblk::kMediaDelay, static_cast<uint32_t>(EventPageWriter::Num(*this, kMediaDelay, 9)));
      }
      return;
    case kPictureWait:
      if (cmd && cmd->code == CMD_PICTURE) {
        SetCmdU8(*cmd, cmdblk::kPictureWait, static_cast<uint8_t>(EventPageWriter::Sel(*this, kPictureWait)));
      }
      return;
    case kMovePoint:
      if (m_Data) {
        m_Data->inputCode = 6;  // the next click in the 3-D view places this point
        // Tells the 3-D view which of the five points the click is for. ResetMailbox clears both
        // values when the page closes.
        m_Data->inputArg = static_cast<uint32_t>(EventPageWriter::Sel(*this, kMovePoint));
      }
      return;
    case kMovePause:
      if (m_Data) m_Data->inputCode = 7;  // picking stays on, a click stores nothing
      return;
    case kBlankKind: {
      // The order must match kBlankKinds and the numbers 0 to 3 in ShowCommand. A selection past
      // the fourth entry is written as CMD_BLANK.
      static const int kCodes[4] = {CMD_BLANK, CMD_WAIT_CLICK, CMD_RESTORE_ALL, CMD_QUIT_TO_TITLE};
      const int sel = EventPageWriter::Sel(*this, kBlankKind);
      EventPageWriter::Write(*this, kCodes[sel < 4 ? sel : 0]);
      return;
    }
    case kSceneCombo:
    case kSceneBox:
      // Runs before the write, so the command is written with the entrance list already showing
      // the chosen scene.
      RefillSceneBoxes();
      EventPageWriter::Write(*this, CMD_CHANGE_SCENE);
      return;
    case kBattleScene:
      // The team list names the chosen battle scene's teams; the team chosen stays by its number.
      RefillBattleTeams();
      EventPageWriter::Write(*this, CMD_BATTLE);
      return;
    default:
      break;
  }
  const int cmdCode = CodeOfControl(id);
  if (cmdCode < 0) return;
  // Writes the whole group of the changed control as one command. A move command also has the
  // owner recount its event BOXes, but only when Write reports success.
  if (EventPageWriter::Write(*this, cmdCode) && cmdCode == CMD_MOVE && m_Owner) m_Owner->RecountEventBoxes();
}
