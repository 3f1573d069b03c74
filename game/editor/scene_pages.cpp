/*
 * Creates the scene and battle record pages, fills them, stores their edits, and handles choosing
 * a row in the lists that hold them. Constant tables tie a control id to a label and to a function
 * returning the address of the record's field, so the same entry serves both showing and storing.
 * Refresh copies the record into the controls, and OnCommand copies a changed control back into
 * the record. Work that the 3-D view has to do is left as a request in GAME_DATA. The scene page
 * remembers which scene it shows because the current scene changes later, while the battle page
 * asks for the current battle on each call.
 */
#include "editor/scene_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/battle_files.h"
#include "mfc/afxdlgs.h"
#include "runtime/file_faults.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {


// The format must take exactly one double. The largest float has 39 digits before the point, so
// with "%.3f" a value needs at most 44 characters including the sign and fits the buffer.
std::string Format(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

template <typename T>
std::string NameIn(const T* table, int count, int index) {
  // A missing table or an index outside it gives an empty name, so callers may pass a number
  // straight from a record, such as a team member, without checking it first.
  if (!table || index < 0 || index >= count) return std::string();
  return FieldText(table[index].name);
}

// Posts a request to the 3-D view (it replaces whatever request waits).
void PostEdit(GAME_DATA& gd, uint32_t code, uint32_t arg) {
  // There is one request slot, so a second post before the first is taken overwrites it. inputArg2
  // is not touched here and keeps its earlier value.
  gd.inputMode = MODE_EDIT;
  gd.inputCode = code;
  gd.inputArg = arg;
}
// Posted when a fog colour is picked or the view distance is edited; m_FogByColour remembers which
// of the two it was.
constexpr uint32_t kEditFog = 110;
constexpr uint32_t kEditStoreCamera = 160;

// ---- page layout: a column of rows, each a label and up to three controls ----------------

constexpr int kRowHeight = 24;
constexpr int kLabelWidth = 84;

// A cursor for placing controls from top to bottom: y is the top of the next row. The controls
// belong to the page's vector and not to the layout, so the layout can be a local of OnInitDialog
// while the controls live on.
struct PageLayout {
  CWnd* page;
  std::vector<std::unique_ptr<CWnd>>* controls;
  int width;
  int labelWidth = kLabelWidth;
  int y = 4;

  template <typename T>
  T* Add(int id, const RECT& r, const std::string& caption = std::string()) {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    // Ownership goes to the vector before Create. The raw pointer stays good when the vector
    // grows, because only the unique_ptr moves and not the control.
    controls->push_back(std::move(c));
    raw->Create(page, id, r, caption);
    return raw;
  }
  // One row: the label, then `ids` sharing the rest of the width.
  template <typename T>
  std::vector<T*> Row(const std::string& label, std::initializer_list<int> ids, int height = kRowHeight - 2) {
    Add<CStatic>(0, RECT{4, y + 3, 4 + labelWidth, y + 3 + 16}, label);
    std::vector<T*> made;
    // With a width of 300 and a label of 84, left is 92 and right 294. Three controls then get 202
    // / 3 = 67 pixels each, of which 4 are the gap, and start at 92, 159 and 226. On a very narrow
    // page the max still leaves 40 pixels to share, so no control gets a negative width.
    const int left = 8 + labelWidth, right = std::max(left + 40, width - 6);
    const int n = int(ids.size()), w = (right - left) / std::max(1, n);
    int i = 0;
    for (int id : ids) {
      made.push_back(Add<T>(id, RECT{left + i * w, y, left + (i + 1) * w - 4, y + height}));
      ++i;
    }
    // A row of the default height 22 moves y by 24; a taller one moves it by its own height plus
    // 2.
    y += std::max(kRowHeight, height + 2);
    return made;
  }
};

// Add builds its controls with no arguments, so the check style has to be given by a default
// constructor.
class CheckBox : public CButton {
 public:
  CheckBox() : CButton(CTL_CHECK) {}
};

// The old entries are dropped first, because Refresh runs again for each record and would
// otherwise append the texts a second time.
void FillCombo(CComboBox* combo, const std::vector<std::string>& texts, int selection) {
  if (!combo) return;
  combo->ResetContent();
  for (const std::string& t : texts) combo->AddString(t);
  combo->SetCurSel(selection);  // a value outside the entries selects nothing
}

// The kind is tested before the cast, so a missing control or one that is not an edit is passed
// over.
void ShowText(CWnd* w, const std::string& text) {
  if (w && w->Kind() == CTL_EDIT) static_cast<CEdit*>(w)->SetTextQuiet(text);
}

// ---- choice texts ----------------------------------------------------------------------------

std::vector<std::string> SceneTypes(const GAME_DATA&) {
  // In this and the following choice lists the position of a text is the byte the record stores:
  // "室內場景" stands third and is stored as 2. Inserting or reordering texts would change what
  // existing records mean; new ones belong at the end.
  return {"無", "室外場景", "室內場景", "戰鬥場景", "劇情場景", "特別場景", "大地圖景"};
}
std::vector<std::string> CameraModes(const GAME_DATA&) { return {"0: 自由視角", "1: 固定視角"}; }
std::vector<std::string> SpeedModes(const GAME_DATA&) { return {"自動", "慢", "中", "快", "加快"}; }
std::vector<std::string> LayoutModes(const GAME_DATA&) { return {"標準右下", "場景中間"}; }
std::vector<std::string> RaceModes(const GAME_DATA&) { return {"自動判斷", "林民族", "岩民族", "人族", "雲民族"}; }
std::vector<std::string> MusicTitles(const GAME_DATA& gd) { return SceneMusicTitles(gd); }

// The labels count from 1 but the positions, like curTeam, count from 0: "敵方隊伍 1" is team 0.
std::vector<std::string> TeamTexts() {
  std::vector<std::string> t;
  for (int i = 1; i <= kTeamsPerBattle; ++i) t.push_back("敵方隊伍 " + std::to_string(i));
  return t;
}
// The stored byte is the position and not the percentage, so "30 ％" is stored as 3.
std::vector<std::string> Percents() {
  std::vector<std::string> t;
  for (int i = 0; i < 10; ++i) t.push_back(std::to_string(i * 10) + " ％");
  return t;
}
std::vector<std::string> IntroModes() { return {"0有攻擊前劇情", "1我方無劇情", "2雙方無劇情"}; }

// ---- the tables ------------------------------------------------------------------------------

const SCENE_FLOAT_CONTROL kSceneFloats[] = {
    {1018, "場景點 X", [](SCENE_DATA& s) { return &s.scenePoint[0]; }, "%.3f", true},
    {1020, "場景點 Y", [](SCENE_DATA& s) { return &s.scenePoint[1]; }, "%.3f", true},
    {1021, "場景點 Z", [](SCENE_DATA& s) { return &s.scenePoint[2]; }, "%.3f", true},
    {1025, "霧 近", [](SCENE_DATA& s) { return &s.fogStart; }, "%.3f", true},
    {1026, "霧 遠", [](SCENE_DATA& s) { return &s.fogEnd; }, "%.3f", true},
    {1034, "入場視角 X", [](SCENE_DATA& s) { return &s.entryAngles[0]; }, "%.3f", false},
    {1035, "入場視角 Y", [](SCENE_DATA& s) { return &s.entryAngles[1]; }, "%.3f", false},
    {1036, "入場視角 Z", [](SCENE_DATA& s) { return &s.entryAngles[2]; }, "%.3f", false},
    {1030, "入場目標 X", [](SCENE_DATA& s) { return &s.entryLookAt.x; }, "%.3f", false},
    {1031, "入場目標 Y", [](SCENE_DATA& s) { return &s.entryLookAt.y; }, "%.3f", false},
    {1032, "入場目標 Z", [](SCENE_DATA& s) { return &s.entryLookAt.z; }, "%.3f", false},
    {1033, "入場縮放", [](SCENE_DATA& s) { return &s.entryZoom; }, "%.3f", false},
    {1027, "視距", [](SCENE_DATA& s) { return &s.viewDistance; }, "%.1f", true},
    {1039, "場景向量 X", [](SCENE_DATA& s) { return &s.sceneExtra[0]; }, "%.2f", true},
    {1041, "場景向量 Y", [](SCENE_DATA& s) { return &s.sceneExtra[1]; }, "%.2f", true},
    {1040, "場景向量 Z", [](SCENE_DATA& s) { return &s.sceneExtra[2]; }, "%.2f", true},
};

// The order here is also the order of the rows on the page, since OnInitDialog creates one combo
// box per entry. The choices are functions of the game data because the music titles contain names
// from the database.
const SCENE_BYTE_CONTROL kSceneCombos[] = {
    {1051, "場景類型", [](SCENE_DATA& s) { return &s.sceneType; }, SceneTypes},
    {1052, "音樂", [](SCENE_DATA& s) { return &s.music; }, MusicTitles},
    {1053, "視角", [](SCENE_DATA& s) { return &s.cameraView; }, CameraModes},
    {1054, "速度", [](SCENE_DATA& s) { return &s.sceneSpeed; }, SpeedModes},
    {1055, "排列", [](SCENE_DATA& s) { return &s.npcShadowLight; }, LayoutModes},
    {1056, "民族", [](SCENE_DATA& s) { return &s.scenePeople; }, RaceModes},
};

const SCENE_BYTE_CONTROL kSceneChecks[] = {
    {1013, "開關 3", [](SCENE_DATA& s) { return &s.sceneSwitchC; }, nullptr},
    {1014, "開關 2", [](SCENE_DATA& s) { return &s.sceneSwitchB; }, nullptr},
    {1015, "開關 1", [](SCENE_DATA& s) { return &s.sceneSwitchA; }, nullptr},
};

// The field function takes the team number as well, because some of these bytes lie in arrays of
// the battle and others inside the team's own record. Ids 1052 to 1054 also occur in kSceneCombos;
// each page searches its own table.
const BATTLE_BYTE_CONTROL kBattleCombos[] = {
    {1052, "隊伍比例(遊戲未用)", [](BATTLE_DATA& b, int t) { return &b.teamChoice[t]; }, Percents},
    {1053, "比例A(遊戲未用)", [](BATTLE_DATA& b, int t) { return &b.teams[t].teamChoiceA; }, Percents},
    {1054, "比例B(遊戲未用)", [](BATTLE_DATA& b, int t) { return &b.teams[t].teamRate; }, Percents},
    {1057, "開場", [](BATTLE_DATA& b, int t) { return &b.intro[t]; }, IntroModes},
};

// The position of a button id is the member slot it stands for, so the order must match
// team.members.
constexpr int kMemberButtons[6] = {1019, 1031, 1033, 1035, 1037, 1039};

// Gives null for an id without an entry, which lets OnCommand ignore edits that belong to no float
// field.
const SCENE_FLOAT_CONTROL* SceneFloatOf(int id) {
  for (const SCENE_FLOAT_CONTROL& c : kSceneFloats)
    if (c.id == id) return &c;
  return nullptr;
}
const SCENE_BYTE_CONTROL* ByteOf(std::span<const SCENE_BYTE_CONTROL> table, int id) {
  for (const SCENE_BYTE_CONTROL& c : table)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

std::span<const SCENE_FLOAT_CONTROL> SceneFloatControls() { return kSceneFloats; }
std::span<const SCENE_BYTE_CONTROL> SceneComboControls() { return kSceneCombos; }
std::span<const SCENE_BYTE_CONTROL> SceneCheckControls() { return kSceneChecks; }
std::span<const BATTLE_BYTE_CONTROL> BattleComboControls() { return kBattleCombos; }
std::span<const int> BattleMemberButtons() { return kMemberButtons; }

std::vector<std::string> SceneMusicTitles(const GAME_DATA& gd) {
  // Entry i is track i + 1, so a scene that stores 0 plays the title numbered 01. The null entries
  // at 23 to 25 are filled in below from party slots 0 to 2: i = 24 gives the prefix "25." and the
  // name of slot 1.
  static const char* const kTitles[67] = {
      "01.主選單", "02.大地圖", "03.蒼岩城", "04.蘭溪村", "05.石橋城", "06.松風村", "07.赤陽城競技場",
      "08.赤陽城2F", "09.楓林村", "10.霧谷村", "11.銀角城", "12.巨龍遺跡", "13.格魯恩巢穴", "14.幽魂沼澤",
      "15.無光之淵", "16.聖光神殿", "17.赤牢", "18.戰鬥一般", "19.戰鬥-魔一", "20.戰鬥-魔二", "21.戰鬥-米",
      "22.戰鬥勝利", "23.戰鬥失敗", nullptr, nullptr, nullptr, "27.藍龍主題",
      "28.乘坐藍龍", "29.乘坐飛空艇", "30.觸發戰鬥", "31.大事發生", "32.意外發生", "33.魔王登場",
      "34.小組基地音樂", "35.蒼岩-普通1", "36.蒼岩-普通2", "37.蒼岩-神秘", "38.蒼岩-浪漫", "39.蒼岩-輕鬆",
      "40.蒼岩-緊張", "41.石橋-普通", "42.石橋-悲傷", "43.石橋-輕鬆", "44.石橋-緊張", "45.赤陽-普通",
      "46.赤陽-悲傷", "47.赤陽-輕鬆", "48.赤陽-緊張", "49.銀角-普通", "50.銀角-浪漫", "51.銀角-悲傷",
      "52.銀角-緊張", "53.動畫00-羅德爾", "54.動畫01-龍棲台", "55.動畫02-開頭", "56.動畫-歷史",
      "57.動畫03-格魯恩", "58.動畫04-雅蘭", "59.動畫05-魔將軍", "60.動畫06-守護天使", "61.動畫07",
      "62.動畫08-1", "63.動畫08-2", "64.動畫09", "65.動畫10-飛翔", "66.動畫-封印", "67.動畫-結界"};
  std::vector<std::string> titles;
  for (int i = 0; i < 67; ++i) {
    // Tracks 24 to 26 are the themes of the first three party members, named as the database
    // names them.
    if (!kTitles[i]) titles.push_back(std::to_string(i + 1) + "." + PartySlotName(gd, i - 23) + "主題");
    else titles.push_back(kTitles[i]);
  }
  return titles;
}

uint8_t SceneMaxCharacters(const std::string& text) {
  long v = EditNumber(text);
  if (v > 199) v = 199;  // capped before the byte is taken, so 300 stays 199
  const uint8_t b = uint8_t(uint32_t(v) & 0xFF);
  // After the first cap this one can act only on a negative number: -1 becomes the byte 255 and
  // comes out as 199.
  return b > 199 ? 199 : b;
}

// Keeps the low 16 bits, so 65535 stays as it is and 65536 would become 0. The page's number field
// is limited to 0..65535 and never needs the cut.
uint16_t BattleTeamNumber(const std::string& text) { return uint16_t(uint32_t(EditNumber(text)) & 0xFFFF); }

// The fog colour has red in bits 16 to 23 and blue in the lowest byte, while a COLORREF has them
// the other way round: fog 0x00FF8040 becomes 0x004080FF.
COLORREF FogToColorRef(uint32_t fog) { return RGB((fog >> 16) & 0xFF, (fog >> 8) & 0xFF, fog & 0xFF); }
// The inverse for the three colour bytes; the top byte of the result is 0 whatever the fog colour
// had there before.
uint32_t ColorRefToFog(COLORREF c) {
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
}

// ---- colour swatch ---------------------------------------------------------------------------

void ColorSwatch::UserClick() {
  // Reports a click the way a button does, which is how ScenePage::OnCommand comes to open the
  // colour dialog.
  if (IsWindow()) NotifyParent(BN_CLICKED);
}

void ColorSwatch::DrawItem(CPainter& painter, const DRAWITEM_MODEL&) {
  const RECT r = GetWindowRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Only the size is taken from the window rectangle; painting uses coordinates that start at the
  // swatch's own corner. A border of 3 pixels is left free, so the page's 60 by 22 swatch gets a
  // fill of 54 by 16, and one too small for the border gets none.
  if (w > 6 && h > 6) painter.FillRect(RECT{3, 3, w - 3, h - 3}, m_Colour);
}

// ---- scene page ------------------------------------------------------------------------------

// The page edits the scene it shows. That is the current scene, except for the moment between
// choosing another scene in the list and the view's switch to it (or when the view refuses the
// switch): the edits then still go to the scene on screen, never to one the user does not see.
SCENE_DATA* ScenePage::Scene() const { return m_Data ? SceneAt(*m_Data, m_Shown) : nullptr; }

// Only the swatch takes its colour here; the other controls wait for Refresh. Without a valid
// current scene the swatch keeps the colour it had.
void ScenePage::SetData(GAME_DATA* gd) {
  RecordPage::SetData(gd);
  const SCENE_DATA* s = gd ? SceneAt(*gd, gd->curScene()) : nullptr;
  if (s && gd->dataLoaded == 0) m_Swatch.SetColor(FogToColorRef(s->fogColour));
}

// Shows the float fields whose `written` is false; OnCommand does not store what is typed into
// them. No field of the record backs the check box: it is ticked when at least one of the seven
// numbers (zoom, three angles, three target coordinates) is not zero, so an all-zero camera counts
// as none.
void ScenePage::ShowEntryCamera(SCENE_DATA& s) {
  for (const SCENE_FLOAT_CONTROL& c : kSceneFloats)
    if (!c.written) ShowText(GetDlgItem(c.id), Format(c.format, double(*c.field(s))));
  bool camera = s.entryZoom != 0.0f;
  for (int i = 0; i < 3; ++i) camera = camera || s.entryAngles[i] != 0.0f;
  camera = camera || s.entryLookAt.x != 0.0f || s.entryLookAt.y != 0.0f || s.entryLookAt.z != 0.0f;
  if (CWnd* w = GetDlgItem(IDC_SCENE_ENTRY_CAMERA))
    static_cast<CButton*>(w)->SetCheck(camera ? BST_CHECKED : BST_UNCHECKED);
}

bool ScenePage::OnInitDialog() {
  m_Filled = false;
  // Drops the controls of an earlier creation, so that opening the page again does not add a
  // second set to the first.
  m_Controls.clear();
  const RECT r = GetWindowRect();
  PageLayout l{this, &m_Controls, r.right - r.left};
  SetTextField(l.Row<CEdit>("名稱", {IDC_SCENE_NAME})[0], sizeof(SCENE_DATA::name));
  auto floatRow = [&](const char* label, std::initializer_list<int> ids) {
    for (CEdit* e : l.Row<CEdit>(label, ids)) SetDecimalField(e);
  };
  floatRow("場景點", {1018, 1020, 1021});
  for (const SCENE_BYTE_CONTROL& c : kSceneCombos) l.Row<CComboBox>(c.label, {c.id});
  floatRow("視距", {IDC_SCENE_VIEW_DISTANCE});
  floatRow("霧 近/遠", {1025, 1026});
  // This row is laid out by hand because the swatch is a member of the page and not a control that
  // Add creates; y therefore has to be moved on explicitly.
  l.Add<CStatic>(0, RECT{4, l.y + 3, 4 + kLabelWidth, l.y + 19}, "霧顏色");
  m_Swatch.Create(this, IDC_SCENE_FOG_COLOUR, RECT{8 + kLabelWidth, l.y, 8 + kLabelWidth + 60, l.y + 22});
  l.y += kRowHeight;
  SetNumberField(l.Row<CEdit>("人物上限", {IDC_SCENE_MAX_CHARACTERS})[0], 0, 199);
  {
    auto checks = l.Row<CheckBox>("開關", {1013, 1014, 1015});
    // Captions are assigned by position, so the id list above and kSceneChecks must keep the same
    // order.
    for (size_t i = 0; i < checks.size(); ++i) checks[i]->SetWindowText(kSceneChecks[i].label);
  }
  // The ids are out of numeric order on purpose of showing X, Y, Z: 1041 is bound to the second
  // component and 1040 to the third.
  floatRow("場景向量", {1039, 1041, 1040});
  floatRow("入場視角", {1034, 1035, 1036});
  floatRow("入場目標", {1030, 1031, 1032});
  floatRow("入場縮放", {1033});
  l.Row<CheckBox>("入場攝影機", {IDC_SCENE_ENTRY_CAMERA})[0]->SetWindowText("記錄目前攝影機");
  return true;
}

void ScenePage::OnDestroy() {
  m_Swatch.DestroyWindow();
  RecordPage::OnDestroy();
}

void ScenePage::Refresh() {
  // Leaves m_Shown alone when there is nothing to show. Past this test the current scene is known
  // to exist, so Scene() below cannot return null.
  if (!IsWindow() || !m_Data || !SceneAt(*m_Data, m_Data->curScene())) return;
  // Scene() goes through m_Shown, so this must come first; otherwise the previous scene would be
  // shown again. From here on edits go to the new scene.
  m_Shown = m_Data->curScene();
  SCENE_DATA* s = Scene();
  // The edits are filled without a change notification: showing a scene writes nothing back.
  ShowText(GetDlgItem(IDC_SCENE_NAME), FieldText(s->name));
  for (const SCENE_FLOAT_CONTROL& c : kSceneFloats) ShowText(GetDlgItem(c.id), Format(c.format, double(*c.field(*s))));
  // A stored byte beyond the texts leaves the box without a selection, and the record keeps that
  // byte until the user chooses an entry.
  for (const SCENE_BYTE_CONTROL& c : kSceneCombos)
    FillCombo(static_cast<CComboBox*>(GetDlgItem(c.id)), c.choices(*m_Data), *c.field(*s));
  // Only the value 1 shows as ticked. A stored 2 appears unticked and stays 2 until the box is
  // clicked.
  for (const SCENE_BYTE_CONTROL& c : kSceneChecks)
    if (CWnd* w = GetDlgItem(c.id)) static_cast<CButton*>(w)->SetCheck(*c.field(*s) == 1 ? BST_CHECKED : BST_UNCHECKED);
  ShowText(GetDlgItem(IDC_SCENE_MAX_CHARACTERS), std::to_string(int(s->maxCharacters)));
  m_Swatch.SetColor(FogToColorRef(s->fogColour));
  ShowEntryCamera(*s);
  RecordPage::Refresh();
}

// Returns a line of text with the scene's fog distances and what caused the change, or an empty
// text if there is no such scene. The two edits are updated only if that scene is the one on the
// page; the text is built either way.
std::string ScenePage::ShowRecomputedFog(int scene) {
  SCENE_DATA* s = m_Data ? SceneAt(*m_Data, scene) : nullptr;
  if (!s) return std::string();
  // Shown quietly: the page shows what the record now holds and writes nothing back.
  if (IsWindow() && scene == m_Shown)
    for (const SCENE_FLOAT_CONTROL& c : kSceneFloats)
      if (c.id == 1025 || c.id == 1026) ShowText(GetDlgItem(c.id), Format(c.format, double(*c.field(*s))));
  // The flag is used up by one message, so the next one names the view distance unless another
  // colour has been picked by then.
  const bool byColour = m_FogByColour;
  m_FogByColour = false;
  char text[160];
  std::snprintf(text, sizeof text, " 霧 近/遠 已依%s重算: 近 %.3f 遠 %.3f", byColour ? "色彩" : "視距",
                double(s->fogStart), double(s->fogEnd));
  return text;
}

// `colour` is both the dialog's starting value and its result. The record, the flag and the
// request change only if the dialog reports a choice. The swatch is set from the record at the
// end, so it is right after a cancel too.
void ScenePage::ChooseFogColour() {
  SCENE_DATA* s = Scene();
  if (!s || !m_Data) return;
  COLORREF colour = FogToColorRef(s->fogColour);
  m_Swatch.SetColor(colour);
  if (Modal().ChooseColor(&colour)) {
    s->fogColour = ColorRefToFog(colour);
    m_FogByColour = true;
    PostEdit(*m_Data, kEditFog, 1);
  }
  m_Swatch.SetColor(FogToColorRef(s->fogColour));
}

void ScenePage::OnCommand(int id, int code, CWnd* control) {
  SCENE_DATA* s = Scene();
  if (!s || !m_Data || !control) return;
  if (code == EN_CHANGE && control->Kind() == CTL_EDIT) {
    const std::string& text = control->GetWindowText();
    if (id == IDC_SCENE_NAME) {
      // The name must be in the record before the parent is told, because the list answers
      // WM_NAME_CHANGED by reading it from there.
      StoreFieldText(s->name, sizeof s->name, text);
      if (GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, 0, 0);
    } else if (id == IDC_SCENE_MAX_CHARACTERS) {
      s->maxCharacters = SceneMaxCharacters(text);
    } else if (const SCENE_FLOAT_CONTROL* c = SceneFloatOf(id); c && c->written) {
      *c->field(*s) = EditFloat(text);
      // Each change of the text posts again, and a newer request replaces one still waiting. The
      // flag is cleared because the distance is now the latest cause of the new fog.
      if (id == IDC_SCENE_VIEW_DISTANCE) {
        m_FogByColour = false;
        PostEdit(*m_Data, kEditFog, 1);
      }
    }
    return;
  }
  if (code == CBN_SELCHANGE && control->Kind() == CTL_COMBO) {
    const int sel = static_cast<CComboBox*>(control)->GetCurSel();
    if (const SCENE_BYTE_CONTROL* c = ByteOf(kSceneCombos, id); c && sel >= 0) *c->field(*s) = uint8_t(sel);
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == IDC_SCENE_FOG_COLOUR) {
    ChooseFogColour();
  } else if (id == IDC_SCENE_ENTRY_CAMERA) {
    if (static_cast<CButton*>(control)->GetCheck() == BST_CHECKED) {
      // The view stores its current camera as the scene's entry camera (argument 0).
      PostEdit(*m_Data, kEditStoreCamera, 0);
    } else {
      // Unticking needs nothing from the view: zeroing all seven numbers is exactly the state that
      // ShowEntryCamera shows as no entry camera.
      for (float& f : s->entryAngles) f = 0.0f;
      s->entryLookAt = VEC3{0.0f, 0.0f, 0.0f};
      s->entryZoom = 0.0f;
      ShowEntryCamera(*s);
    }
  } else if (const SCENE_BYTE_CONTROL* c = ByteOf(kSceneChecks, id)) {
    *c->field(*s) = static_cast<CButton*>(control)->GetCheck() == BST_CHECKED ? 1 : 0;
  }
}

// ---- battle page -----------------------------------------------------------------------------

BATTLE_DATA* BattlePage::Battle() const {
  // Looked up anew on each call, so the page follows the current battle at once. Null means no
  // data, no table or a number outside it, and the callers then do nothing.
  if (!m_Data || !m_Data->battles) return nullptr;
  const int b = m_Data->curBattle();
  return b >= 0 && b < kBattleCount ? &m_Data->battles[b] : nullptr;
}

// A stored team number past the last team is shown as team 0; the record itself is not corrected
// by this.
int BattlePage::ShownTeam() const {
  const BATTLE_DATA* b = Battle();
  return b && b->curTeam < kTeamsPerBattle ? b->curTeam : 0;
}

TEAM_DATA* BattlePage::Team() const {
  BATTLE_DATA* b = Battle();
  return b ? &b->teams[ShownTeam()] : nullptr;
}

bool BattlePage::OnInitDialog() {
  m_Filled = false;
  memberSlot = 0;
  m_Controls.clear();
  const RECT r = GetWindowRect();
  // The label width has to be set before the first Row, since each row reads it while being
  // placed.
  PageLayout l{this, &m_Controls, r.right - r.left};
  // The captions say which of the team's settings the battle reads (it reads the opening only).
  l.labelWidth = 130;
  SetTextField(l.Row<CEdit>("名稱", {IDC_BATTLE_NAME})[0], sizeof(BATTLE_DATA::name));
  // The ground file the game reads for the battle scene, under its name.
  m_GroundLine.Create(this, -1, RECT{4, l.y + 1, l.width - 6, l.y + 17}, "");
  // The ground line is placed by hand and is only 16 pixels high, so it takes 20 pixels instead of
  // a full row of 24.
  l.y += kRowHeight - 4;
  l.Row<CComboBox>("敵方隊伍", {IDC_BATTLE_TEAM});
  SetNumberField(l.Row<CEdit>("隊伍編號(遊戲未用)", {IDC_BATTLE_TEAM_NUMBER})[0], 0, UINT16_MAX);
  for (const BATTLE_BYTE_CONTROL& c : kBattleCombos) l.Row<CComboBox>(c.label, {c.id});
  l.Row<CComboBox>("道具(遊戲未用)", {IDC_BATTLE_ITEM});
  l.Row<CButton>("成員 1-3", {kMemberButtons[0], kMemberButtons[1], kMemberButtons[2]});
  l.Row<CButton>("成員 4-6", {kMemberButtons[3], kMemberButtons[4], kMemberButtons[5]});
  l.Row<CComboBox>("成員人物", {IDC_BATTLE_MEMBER});
  return true;
}

void BattlePage::OnDestroy() { RecordPage::OnDestroy(); }

std::string BattleGroundText(const GAME_DATA& gd, int battle, bool* missing) {
  // Set first so that the early return for a battle without a ground also counts as missing. The
  // caller may pass null if it needs only the text.
  if (missing) *missing = true;
  if (battle < 0 || battle >= kBattleGrounds) return "戰鬥場景: 無 (只有 00 至 24 能用)";
  const std::string file = BattleSceneFile(battle);
  std::string path;
  // The file counts as there only if its name can be joined to the data folder and the result
  // exists. strnlen keeps the read inside dataPath even when the text fills the whole array.
  const bool there =
      qv::JoinDataName(std::string(gd.dataPath, strnlen(gd.dataPath, sizeof gd.dataPath)), file, &path) &&
      qv::FileExists(path);
  if (missing) *missing = !there;
  return "戰鬥場景: " + ShownName(file) + (there ? "" : " (不存在)");
}

void BattlePage::ShowGround() {
  if (!m_GroundLine.IsWindow() || !m_Data) return;
  bool missing = false;
  const std::string text = BattleGroundText(*m_Data, m_Data->curBattle(), &missing);
  // This runs again and again through RecheckGround, so the text is set only when it differs.
  if (m_GroundLine.GetWindowText() != text) m_GroundLine.SetWindowText(text);
  m_GroundLine.SetTextColour(missing ? 0xFFC00000u : 0xFF000000u);
  // Starts the waiting time anew, also when the call came from Refresh.
  m_GroundCheck.Looked();
}

// Meant to be called often. A line that is not on screen costs no disk access, and a visible one
// is looked up at most once per kFileRecheckMs: after a look at 10000 ms, calls up to 10499 return
// here and the one at 10500 looks again.
void BattlePage::RecheckGround() {
  if (!m_GroundLine.IsShownOnScreen() || !m_Data) return;
  if (!m_GroundCheck.Due()) return;
  ShowGround();
}

void BattlePage::ShowMemberCaptions() {
  const TEAM_DATA* team = Team();
  if (!team || !m_Data) return;
  for (int k = 0; k < 6; ++k)
    if (CWnd* w = GetDlgItem(kMemberButtons[k]))
      w->SetWindowText(NameIn(m_Data->characters, kCharacterCount, team->members[k]));
}

void BattlePage::Refresh() {
  BATTLE_DATA* b = Battle();
  if (!IsWindow() || !b) return;
  const int t = ShownTeam();
  TEAM_DATA& team = b->teams[t];
  // memberSlot can be set from outside the page, as BattleList does, so it is brought into 0..5
  // before it indexes team.members.
  if (memberSlot < 0 || memberSlot > 5) memberSlot = 0;
  ShowText(GetDlgItem(IDC_BATTLE_NAME), FieldText(b->name));
  ShowText(GetDlgItem(IDC_BATTLE_TEAM_NUMBER), std::to_string(int(team.teamNumber)));
  FillCombo(static_cast<CComboBox*>(GetDlgItem(IDC_BATTLE_TEAM)), TeamTexts(), t);
  for (const BATTLE_BYTE_CONTROL& c : kBattleCombos)
    FillCombo(static_cast<CComboBox*>(GetDlgItem(c.id)), c.choices(), *c.field(*b, t));
  // Every record gets an entry, even one without a name, so the position in the box equals the
  // record number that is stored. A nameless record 12 shows as "12:".
  auto numbered = [](const auto* table, int count) {
    std::vector<std::string> texts;
    texts.reserve(size_t(count));
    for (int i = 0; i < count; ++i) texts.push_back(std::to_string(i) + ":" + NameIn(table, count, i));
    return texts;
  };
  FillCombo(static_cast<CComboBox*>(GetDlgItem(IDC_BATTLE_ITEM)), numbered(m_Data->items, kItemCount), team.teamChoiceB);
  FillCombo(static_cast<CComboBox*>(GetDlgItem(IDC_BATTLE_MEMBER)), numbered(m_Data->characters, kCharacterCount),
            team.members[memberSlot]);
  ShowMemberCaptions();
  ShowGround();
  RecordPage::Refresh();
}

void BattlePage::OnCommand(int id, int code, CWnd* control) {
  BATTLE_DATA* b = Battle();
  if (!b || !control) return;
  const int t = ShownTeam();
  TEAM_DATA& team = b->teams[t];
  if (code == EN_CHANGE && control->Kind() == CTL_EDIT) {
    if (id == IDC_BATTLE_NAME) {
      StoreFieldText(b->name, sizeof b->name, control->GetWindowText());
      if (GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, 0, 0);
    } else if (id == IDC_BATTLE_TEAM_NUMBER) {
      team.teamNumber = BattleTeamNumber(control->GetWindowText());
    }
    return;
  }
  if (code == CBN_SELCHANGE && control->Kind() == CTL_COMBO) {
    const int sel = static_cast<CComboBox*>(control)->GetCurSel();
    if (sel < 0) return;
    if (id == IDC_BATTLE_TEAM) {
      // The chosen team is itself part of the battle record. `t` and `team` still mean the former
      // team after this line, so the new one is shown by a full Refresh, starting at its first
      // member.
      b->curTeam = uint8_t(sel);
      memberSlot = 0;
      Refresh();
    } else if (id == IDC_BATTLE_ITEM) {
      team.teamChoiceB = uint16_t(sel);
    } else if (id == IDC_BATTLE_MEMBER) {
      // The character goes to the slot picked last with a member button, and the captions are read
      // again to show its name.
      team.members[memberSlot] = uint16_t(sel);
      ShowMemberCaptions();
    } else {
      for (const BATTLE_BYTE_CONTROL& c : kBattleCombos)
        if (c.id == id) *c.field(*b, t) = uint8_t(sel);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  for (int k = 0; k < 6; ++k) {
    if (kMemberButtons[k] != id) continue;
    // Decides which slot the member box edits from now on. A click on button 1033 picks slot 2,
    // shows that member's character in the box, and the next choice there is stored in members[2].
    memberSlot = k;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_BATTLE_MEMBER))) combo->SetCurSel(team.members[k]);
  }
}

// ---- the lists -------------------------------------------------------------------------------

std::string SceneList::RecordName(int i) const { return m_Data ? NameIn(m_Data->scenes, kSceneCount, i) : ""; }

void SceneList::SelectRow(int n) {
  m_List.SetCurSel(n);
  m_List.hotRow = n;
  // Setting hotRow is a plain assignment, so the list has to be told to redraw.
  m_List.Invalidate();
}

void SceneList::OnListSelect(int row) {
  if (!m_Data || row < 0 || row >= RowCount()) return;
  GAME_DATA& gd = *m_Data;
  if (row == gd.curScene()) return;
  // The page shows the chosen scene; the current scene changes when the view has switched.
  const int32_t keep = gd.curScene();
  // Refresh takes its scene from curScene(), so the chosen row is lent to it for this one call and
  // the old value is put back. With scene 2 current and row 5 chosen, the page shows and edits 5,
  // curScene() is 2 again, and the request carries 5.
  gd.curScene() = row;
  if (m_ScenePage.IsWindow()) m_ScenePage.Refresh();
  gd.curScene() = keep;
  gd.inputMode = MODE_EDIT;
  gd.inputCode = 30;  // select the scene
  gd.inputArg = uint32_t(row);
  gd.inputArg2 = -1;
  TellHost(row);
}

LRESULT SceneList::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // A renamed scene: the row of the scene the page shows (the current one once the view switched).
  if (message == WM_NAME_CHANGED) {
    const int shown = m_ScenePage.ShownScene();
    if (shown >= 0 && shown < RowCount()) {
      // The row's text is read back from the record, so it shows the name as it was stored, not as
      // it was typed.
      m_List.SetRowValue(shown, RecordName(shown));
      TellHost(shown);
    }
    return 0;
  }
  return RecordList::OnUserMessage(message, wParam, lParam);
}

std::string BattleList::RecordName(int i) const { return m_Data ? NameIn(m_Data->battles, kBattleCount, i) : ""; }

void BattleList::OnListSelect(int row) {
  if (!m_Data || row < 0 || row >= RowCount()) return;
  // Unlike a scene, a battle becomes current immediately and no request goes to the view. The
  // member slot is reset before Refresh, which uses it to fill the member box, and the host is
  // told last, when the new battle is already current.
  m_Data->curBattle() = row;
  m_BattlePage.memberSlot = 0;
  if (m_BattlePage.IsWindow()) m_BattlePage.Refresh();
  TellHost(row);
}
