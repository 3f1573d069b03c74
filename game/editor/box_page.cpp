#include "editor/box_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "editor/box_names.h"
#include "editor/command_records.h"
#include "editor/event_page.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"

namespace {

// Control ids of the BOX page.
enum BOX_PAGE_ID : int {
  ID_OPTION1 = 1008,
  ID_OPTION2 = 1009,
  ID_OPTION3 = 1010,
  ID_OPTION4 = 1011,
  ID_OPTION5 = 1012,
  ID_ARRIVAL_CAMERA = 1013,
  ID_OPTION6 = 1015,
  ID_NAME = 1017,
  ID_CENTRE_X = 1018,
  ID_DELETE = 1019,
  ID_CENTRE_Y = 1020,
  ID_CENTRE_Z = 1021,
  ID_SIZE = 1022,
  ID_FACING = 1023,
  ID_POINT_COUNT = 1025,
  ID_TRIGGER_DISTANCE = 1026,
  ID_MAIN_EVENT = 1027,
  ID_VALUE1 = 1028,
  ID_VALUE2 = 1029,
  ID_VALUE3 = 1030,
  ID_POINTS = 1031,
  ID_VALUE4 = 1032,
  ID_INSERT = 1033,
  ID_COPY = 1035,
  ID_FIT_HEIGHT = 1036,
  ID_PASTE = 1037,
  ID_COLOUR = 1039,
  ID_CAMERA_TO_BOX = 1048,
  ID_TYPE = 1051,
  ID_AXIS = 1052,
  ID_SPEED = 1053,
  ID_STATE = 1054,
  ID_EXEC = 1055,
  ID_ITEM1 = 1056,
  ID_ITEM2 = 1057,
  ID_TARGET = 1058,
  ID_ITEM3 = 1059,
  ID_SWITCH = 1060,
  ID_LOOP = 1061,
  ID_DETAIL = 1062,
  ID_CAPTION = 1066,
  ID_START_COMMAND = 1069,
  ID_SHOW1 = 1070,
  ID_SHOW2 = 1071,
  ID_SHOW3 = 1072,
  ID_SWATCH = 2039,
};

constexpr int kRow = 22;
constexpr int kLabelWidth = 62;


std::string Format(const char* form, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, form, v);
  return buf;
}
std::string FormatInt(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  return buf;
}
std::string Numbered(int i, const std::string& name) { return FormatInt(i) + ":" + name; }

void Fill(CComboBox& c, std::initializer_list<const char*> entries) {
  c.ResetContent();
  for (const char* e : entries) c.AddString(e);
}

template <typename T>
void FillNamed(CComboBox& c, const T* table, int count) {
  c.ResetContent();
  for (int i = 0; i < count; ++i) c.AddString(Numbered(i, table ? FieldText(table[i].name) : std::string()));
}

float SizeOnAxis(const EVENT_BOX& b) {
  switch (b.editAxis) {
    case 2: return b.size.y;
    case 3: return b.size.z;
    default: return b.size.x;  // 0 shows x
  }
}

// The colour each type gives a BOX (red, green, blue); type 0 keeps its colour.
bool TypeColour(int type, uint8_t rgb[3]) {
  static const uint8_t colours[9][3] = {{0, 0, 0},     {255, 0, 255},   {0, 0, 255},     {0, 255, 0},   {0, 255, 255},
                                        {255, 255, 0}, {255, 160, 160}, {160, 160, 255}, {10, 10, 10}};
  if (type < 1 || type > 8) return false;
  std::memcpy(rgb, colours[type], 3);
  return true;
}

COLORREF BoxColour(const EVENT_BOX& b) { return RGB(b.colour[0], b.colour[1], b.colour[2]); }

}  // namespace

// ---- colour swatch -------------------------------------------------------------------------

void ColourSwatch::DrawItem(CPainter& painter, const DRAWITEM_MODEL&) {
  const RECT r = GetWindowRect();
  painter.FillRect(RECT{0, 0, r.right - r.left, r.bottom - r.top}, colour);
}

void ColourSwatch::OnLButtonUp(POINT) {
  if (button) button->UserClick();
}

// ---- BOX page ------------------------------------------------------------------------------

BoxPage::BoxPage() {
  for (int id : {ID_NAME, ID_CENTRE_X, ID_CENTRE_Y, ID_CENTRE_Z, ID_SIZE, ID_FACING, ID_POINT_COUNT, ID_TRIGGER_DISTANCE,
                 ID_MAIN_EVENT, ID_VALUE1, ID_VALUE2, ID_VALUE3, ID_VALUE4})
    m_Edits[id] = std::make_unique<CEdit>();
  // The numbers take the values their fields hold.
  for (int id : {ID_CENTRE_X, ID_CENTRE_Y, ID_CENTRE_Z, ID_SIZE, ID_FACING, ID_TRIGGER_DISTANCE})
    SetDecimalField(m_Edits[id].get());
  SetNumberField(m_Edits[ID_POINT_COUNT].get(), 0, UINT8_MAX);
  for (int id : {ID_MAIN_EVENT, ID_VALUE1, ID_VALUE2, ID_VALUE3, ID_VALUE4}) SetNumberField(m_Edits[id].get(), 0, UINT16_MAX);
  for (int id : {ID_TYPE, ID_AXIS, ID_SPEED, ID_STATE, ID_EXEC, ID_ITEM1, ID_ITEM2, ID_ITEM3, ID_TARGET, ID_SWITCH, ID_LOOP,
                 ID_DETAIL, ID_START_COMMAND, ID_SHOW1, ID_SHOW2, ID_SHOW3})
    m_Combos[id] = std::make_unique<CComboBox>();
  for (int id : {ID_OPTION1, ID_OPTION2, ID_OPTION3, ID_OPTION4, ID_OPTION5, ID_OPTION6, ID_ARRIVAL_CAMERA})
    m_Buttons[id] = std::make_unique<CButton>(CTL_CHECK);
  for (int id : {ID_DELETE, ID_INSERT, ID_COPY, ID_PASTE, ID_POINTS, ID_FIT_HEIGHT, ID_CAMERA_TO_BOX, ID_COLOUR})
    m_Buttons[id] = std::make_unique<CButton>();
}

BoxPage::~BoxPage() {
  FreeCommandParams(&m_Clipboard);
  // The rows go before the list object that shows them.
  if (m_Commands.IsWindow()) m_Commands.Reset();
  m_CommandRows.clear();
}

CEdit* BoxPage::Edit(int id) const {
  auto it = m_Edits.find(id);
  return it == m_Edits.end() ? nullptr : it->second.get();
}
CComboBox* BoxPage::Combo(int id) const {
  auto it = m_Combos.find(id);
  return it == m_Combos.end() ? nullptr : it->second.get();
}
CButton* BoxPage::Button(int id) const {
  auto it = m_Buttons.find(id);
  return it == m_Buttons.end() ? nullptr : it->second.get();
}

EVENT_BOX* BoxPage::CurrentBox() const { return m_Data ? BoxAt(*m_Data, m_Data->curScene(), m_Data->curBox()) : nullptr; }

EVENT_CMD* BoxPage::CurrentCommand() const {
  EVENT_BOX* box = CurrentBox();
  if (!box || !box->commands) return nullptr;
  const int k = m_Data->curCommand();
  return k >= 0 && k < kCommandsPerBox ? &box->commands[k] : nullptr;
}

bool BoxPage::OnInitDialog() {
  m_ContentOffset = 0;
  const RECT r = GetWindowRect();
  const int w = r.right - r.left;
  const int x0 = 2, x1 = x0 + kLabelWidth, right = w - 4;
  const int full = right - x1;
  int y = 4;
  auto label = [&](const char* text, int x, int width) {
    m_Labels.push_back(std::make_unique<CStatic>());
    m_Labels.back()->Create(this, -1, RECT{x, y + 3, x + width, y + kRow - 2}, text);
  };
  auto edit = [&](int id, int x, int width) { m_Edits[id]->Create(this, id, RECT{x, y, x + width, y + kRow - 3}); };
  auto combo = [&](int id, int x, int width) { m_Combos[id]->Create(this, id, RECT{x, y, x + width, y + kRow - 3}); };
  auto button = [&](int id, const char* text, int x, int width) {
    m_Buttons[id]->Create(this, id, RECT{x, y, x + width, y + kRow - 3}, text);
  };
  auto row = [&](const char* text) {
    y += kRow;
    label(text, x0, kLabelWidth - 2);
  };
  // Fields.
  label("名稱", x0, kLabelWidth - 2);
  edit(ID_NAME, x1, full);
  SetTextField(m_Edits[ID_NAME].get(), sizeof(EVENT_BOX::name));
  row("種類");
  combo(ID_TYPE, x1, full);
  y += kRow;
  m_Caption.Create(this, ID_CAPTION, RECT{x1, y + 3, right, y + kRow - 2});
  row("中心");
  const int third = (full - 4) / 3;
  edit(ID_CENTRE_X, x1, third);
  edit(ID_CENTRE_Y, x1 + third + 2, third);
  edit(ID_CENTRE_Z, x1 + 2 * (third + 2), third);
  row("大小");
  edit(ID_SIZE, x1, full / 2 - 2);
  combo(ID_AXIS, x1 + full / 2, full - full / 2);
  // The three sizes the BOX stores: the field above shows one axis (x for XYZ軸), and a number
  // typed with XYZ軸 sets all three, the height included.
  row("各軸");
  m_Sizes.Create(this, 0, RECT{x1, y + 3, right, y + kRow - 2}, "");
  row("方向");
  edit(ID_FACING, x1, full / 2 - 2);
  button(ID_COLOUR, "顏色", x1 + full / 2, full - full / 2);
  row("對象");
  combo(ID_TARGET, x1, full);
  row("細項");
  combo(ID_DETAIL, x1, full);
  row("點數");
  edit(ID_POINT_COUNT, x1, full / 2 - 2);
  button(ID_POINTS, "座標設定", x1 + full / 2, full - full / 2);
  row("距離");
  edit(ID_TRIGGER_DISTANCE, x1, full / 2 - 2);
  combo(ID_SWITCH, x1 + full / 2, full - full / 2);
  // The battle set a battle BOX stores: the battle never reads it.
  m_Combos[ID_SWITCH]->SetTip("切換畫面: 遊戲未使用 (戰鬥不讀取此值)");
  row("速度");
  combo(ID_SPEED, x1, full);
  // What a camera rail or a person's path needs to move (ShowNotes).
  y += kRow;
  m_RailNote.Create(this, 0, RECT{x0, y + 3, right, y + kRow - 2}, "");
  row("路徑");
  combo(ID_LOOP, x1, full);
  row("顯示狀態");
  combo(ID_STATE, x1, full);
  row("執行方式");
  combo(ID_EXEC, x1, full);
  row("主事件");
  edit(ID_MAIN_EVENT, x1, full);
  row("道具1");
  combo(ID_ITEM1, x1, full);
  row("道具2");
  combo(ID_ITEM2, x1, full);
  row("道具3");
  combo(ID_ITEM3, x1, full);
  const int checks[4] = {ID_OPTION1, ID_OPTION2, ID_OPTION3, ID_OPTION4};
  const int values[4] = {ID_VALUE1, ID_VALUE2, ID_VALUE3, ID_VALUE4};
  // What each option stores, as the game reads it: 1 a character or chest is picked with the
  // mouse (or approached with the pad), 2 walking into an exit switches the scene, 5 opening a
  // chest starts its event (and hides its marker), 6 a talking character neither turns to the hero
  // nor gestures. The game reads neither 3 nor 4, nor the four numbers beside 1 to 4.
  const char* checkText[4] = {"滑鼠點選", "走入換場景", "選項3(未用)", "選項4(未用)"};
  for (int i = 0; i < 4; ++i) {
    y += kRow;
    button(checks[i], checkText[i], x0, kLabelWidth + full / 2 - 2);
    edit(values[i], x1 + full / 2, full - full / 2);
    if (i == 0) {
      // What 滑鼠點選 means for the BOX shown (ShowNotes).
      y += kRow;
      m_ClickNote.Create(this, 0, RECT{x0, y + 3, right, y + kRow - 2}, "");
    }
  }
  y += kRow;
  button(ID_OPTION5, "開箱執行事件", x0, (right - x0) / 2 - 2);
  button(ID_OPTION6, "說話不轉身", x0 + (right - x0) / 2, (right - x0) / 2);
  y += kRow;
  button(ID_ARRIVAL_CAMERA, "到達鏡頭", x0, right - x0);
  row("顯示條件1");
  combo(ID_SHOW1, x1, full);
  row("顯示條件2");
  combo(ID_SHOW2, x1, full);
  row("顯示條件3");
  combo(ID_SHOW3, x1, full);
  row("起始指令");
  combo(ID_START_COMMAND, x1, full);
  y += kRow;
  button(ID_FIT_HEIGHT, "符合高度", x0, (right - x0) / 2 - 2);
  button(ID_CAMERA_TO_BOX, "鏡頭座標", x0 + (right - x0) / 2, (right - x0) / 2);
  // The command list (ten rows shown) and its buttons.
  y += kRow + 2;
  m_Commands.Bind(this, IDC_LIST, RECT{x0, y, right, y + 10 * kPropertyRowHeight});
  m_Commands.SetOwner(0, true);
  y += 10 * kPropertyRowHeight + 4;
  const int quarter = (right - x0) / 4;
  button(ID_DELETE, "刪除", x0, quarter - 2);
  button(ID_INSERT, "插入", x0 + quarter, quarter - 2);
  button(ID_COPY, "複製", x0 + 2 * quarter, quarter - 2);
  button(ID_PASTE, "貼上", x0 + 3 * quarter, quarter - 2);
  // The swatch lies over the colour button.
  m_Swatch.button = m_Buttons[ID_COLOUR].get();
  m_Swatch.Create(this, ID_SWATCH, RECT{0, 0, 1, 1});
  // Window start: an empty clipboard, the command editor and the point dialogs hidden.
  FreeCommandParams(&m_Clipboard);
  std::memset(m_Clipboard.text, 0, sizeof m_Clipboard.text);
  // The three pop-ups belong to the page but stand in the top window, centred over it, so that
  // the small scrolled page does not clip them.
  CWnd* top = this;
  while (top->GetParent()) top = top->GetParent();
  const RECT area = top->GetWindowRect();
  auto centred = [&](int width, int height) {
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    const int pw = std::min(width, aw), ph = std::min(height, ah);
    return RECT{(aw - pw) / 2, (ah - ph) / 2, (aw - pw) / 2 + pw, (ah - ph) / 2 + ph};
  };
  // The command editor's body stands centred; its caption goes above it, as far as the window has room.
  RECT events = centred(EventPage::kWidth, EventPage::kHeight);
  events.top = std::max<LONG>(0, events.top - kCaptionHeight);
  events.bottom = std::min<LONG>(area.bottom - area.top, events.top + EventPage::kHeight + kCaptionHeight);
  m_EventPage.Create(top, 152, events, " 子事件設定種類", false);
  m_WalkSet.Create(top, 155, centred(237 * 3 / 2, 61 * 13 / 8 + kCaptionHeight), "行走設定", false);
  m_CameraSet.Create(top, 159, centred(229 * 3 / 2, 73 * 13 / 8 + kCaptionHeight), "鏡頭設定", false);
  // Pop-ups: the drawing layer paints their background over what lies under them. Each has its
  // caption, whose close button cancels it.
  m_EventPage.m_Style |= WS_POPUP | WS_CAPTION;
  m_WalkSet.m_Style |= WS_POPUP | WS_CAPTION;
  m_CameraSet.m_Style |= WS_POPUP | WS_CAPTION;
  m_EventPage.SetData(m_Data);
  m_WalkSet.SetData(m_Data);
  m_CameraSet.SetData(m_Data);
  m_Filled = false;
  PaintCurrentColour();
  return true;
}

void BoxPage::OnDestroy() {
  FreeCommandParams(&m_Clipboard);
  std::memset(m_Clipboard.text, 0, sizeof m_Clipboard.text);
  m_EventPage.CloseData();
  m_EventPage.DestroyWindow();
  m_WalkSet.DestroyWindow();
  m_CameraSet.DestroyWindow();
  ClearCombos();
  ClearCommandList();
  m_Labels.clear();
  RecordPage::OnDestroy();
}

void BoxPage::SetData(GAME_DATA* gd) {
  m_Data = gd;
  m_EventPage.SetData(gd);
  m_WalkSet.SetData(gd);
  m_CameraSet.SetData(gd);
  PaintCurrentColour();
}

LRESULT BoxPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The swatch always shows the current BOX's colour.
  if (message != WM_QUIT && m_Data && m_Data->running != 0) PaintCurrentColour();
  return RecordPage::WindowProc(message, wParam, lParam);
}

void BoxPage::PaintCurrentColour() {
  if (const EVENT_BOX* box = CurrentBox()) PaintSwatch(ID_COLOUR, BoxColour(*box));
}

void BoxPage::PaintSwatch(int id, COLORREF colour) {
  if (!IsWindow()) return;
  CWnd* control = GetDlgItem(id);
  if (!control) return;
  const RECT r = control->GetWindowRect();  // the page's client coordinates already
  m_Swatch.MoveWindow(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
  m_Swatch.colour = colour;
  m_Swatch.Invalidate();
}


// ---- showing the BOX -----------------------------------------------------------------------

void BoxPage::FillSceneBoxes(CComboBox& c, int scene) {
  c.ResetContent();
  const SCENE_DATA* s = m_Data ? SceneAt(*m_Data, scene) : nullptr;
  for (int i = 0; i < kBoxesPerScene; ++i)
    c.AddString(Numbered(i, s && s->boxes ? FieldText(s->boxes[i].name) : std::string()));
}

void BoxPage::FillTargetLists(const EVENT_BOX& box, int type, bool storedTarget, bool storedDetail) {
  if (!m_Data) return;
  const GAME_DATA& gd = *m_Data;
  CComboBox& t = *m_Combos[ID_TARGET];
  CComboBox& d = *m_Combos[ID_DETAIL];
  t.ResetContent();
  // The caption belongs to the type shown: a type without one shows none.
  m_Caption.SetWindowText(std::string());
  switch (type) {
    case BOX_CHARACTER:
      FillNamed(t, gd.characters, kCharacterCount);
      Fill(d, {" 0.平常", " 1.插腰一", " 2.插腰二", " 3.插腰說話", " 4.摸頭", " 5.摸下巴", " 6.座椅子", " 7.座椅子-手在桌面",
               " 8.座地上", " 9.座地上揮手", "10.平坦地上", "11.走路", "12.跑步"});
      m_Caption.SetWindowText("人物物件(行走方式)");
      break;
    case BOX_EXIT:
      FillNamed(t, gd.scenes, kSceneCount);
      FillSceneBoxes(d, storedTarget ? box.target : 0);
      break;
    case BOX_CHEST:
      FillNamed(t, gd.items, kItemCount);
      Fill(d, {"0.關閉", "1.開啟"});
      break;
    case BOX_STORY:
      for (int i = 0; i < 10; ++i) t.AddString(FormatInt(i) + ":劇情");
      d.ResetContent();
      break;
    case BOX_BATTLE:
      FillNamed(t, gd.battles, kBattleCount);
      d.ResetContent();
      for (int i = 1; i <= 10; ++i) d.AddString("戰鬥隊形" + FormatInt(i));
      break;
    case BOX_CAMERA:
      d.ResetContent();
      m_Caption.SetWindowText("鏡頭物件(眼睛和看到座標)");
      break;
    case BOX_DELETED:
      d.ResetContent();
      m_Caption.SetWindowText("刪除物件");
      break;
    default: d.ResetContent(); break;  // empty and sound BOXes have no target
  }
  t.SetCurSel(storedTarget ? box.target : 0);
  d.SetCurSel(storedDetail ? box.targetArg : 0);
}

void BoxPage::Refresh() {
  RecordPage::Refresh();
  if (!IsWindow() || !m_Data) return;
  EVENT_BOX* pbox = CurrentBox();
  if (!pbox) return;
  const EVENT_BOX& box = *pbox;
  Fill(*m_Combos[ID_TYPE], {"無", "人物物件(放置人物)", "場景物件(切換場景地點)", "道具物件(放置寶箱)", "劇情物件(呼叫劇情)",
                            "音效物件(呼叫音效檔)", "戰鬥物件(發生戰鬥地點)", "鏡頭物件(眼睛和看到座標)", "刪除物件"});
  Fill(*m_Combos[ID_AXIS], {"XYZ軸", "X軸", "Y軸", "Z軸"});
  Fill(*m_Combos[ID_SPEED], {"無", "第一級", "第二級", "第三級", "第四級", "第五級", "第六級", "第七級", "第八級"});
  Fill(*m_Combos[ID_STATE], {"觸發前-顯示", "觸發中-顯示", "觸發後-顯示"});
  Fill(*m_Combos[ID_EXEC], {"無", "單次指令,等待式執行", "單次指令,連續式執行", "全部指令,連續式執行"});
  CComboBox& start = *m_Combos[ID_START_COMMAND];
  start.ResetContent();
  for (int i = 0; i <= box.commandCount; ++i) start.AddString(FormatInt(i));
  Fill(*m_Combos[ID_LOOP], {"循環", "往返", "單次"});
  // The arrival camera check shows whether this BOX has one.
  const bool arrival = box.arrivalAngles[0] != 0.0f || box.arrivalAngles[1] != 0.0f || box.arrivalAngles[2] != 0.0f ||
                       box.arrivalZoom != 0.0f;
  m_Buttons[ID_ARRIVAL_CAMERA]->SetCheck(arrival ? BST_CHECKED : BST_UNCHECKED);
  // The edits are set without their change notification: showing a BOX writes nothing back.
  m_Edits[ID_NAME]->SetTextQuiet(FieldText(box.name));
  RefreshPosition();
  m_Edits[ID_MAIN_EVENT]->SetTextQuiet(FormatInt(box.mainEvent));
  m_Edits[ID_VALUE1]->SetTextQuiet(FormatInt(box.clickValue));
  m_Edits[ID_VALUE2]->SetTextQuiet(FormatInt(box.walkValue));
  m_Edits[ID_VALUE3]->SetTextQuiet(FormatInt(box.boxValueC));
  m_Edits[ID_VALUE4]->SetTextQuiet(FormatInt(box.boxValueD));
  m_Combos[ID_TYPE]->SetCurSel(box.boxType);
  m_Combos[ID_AXIS]->SetCurSel(box.editAxis);
  m_Combos[ID_SPEED]->SetCurSel(box.pathSpeed);
  m_Combos[ID_STATE]->SetCurSel(box.requiredState);
  m_Combos[ID_EXEC]->SetCurSel(box.runMode);
  const int items[3] = {ID_ITEM1, ID_ITEM2, ID_ITEM3};
  for (int i = 0; i < 3; ++i) {
    FillNamed(*m_Combos[items[i]], m_Data->items, kItemCount);
    m_Combos[items[i]]->SetCurSel(box.boxLinks[i]);
  }
  m_Edits[ID_POINT_COUNT]->SetTextQuiet(FormatInt(box.pointCount));
  m_Combos[ID_LOOP]->SetCurSel(box.pathMode);
  const uint8_t options[6] = {box.clickable, box.walkTrigger, box.boxSwitchC, box.boxSwitchD, box.chestEvent, box.idleOff};
  const int optionIds[6] = {ID_OPTION1, ID_OPTION2, ID_OPTION3, ID_OPTION4, ID_OPTION5, ID_OPTION6};
  for (int i = 0; i < 6; ++i) m_Buttons[optionIds[i]]->SetCheck(options[i] ? BST_CHECKED : BST_UNCHECKED);
  const int shows[3] = {ID_SHOW1, ID_SHOW2, ID_SHOW3};
  for (int i = 0; i < 3; ++i) {
    Fill(*m_Combos[shows[i]], {"無", "全顯示", "未觸發顯示", "有觸發顯示"});
    m_Combos[shows[i]]->SetCurSel(box.conditions[i]);
  }
  PaintSwatch(ID_COLOUR, BoxColour(box));
  Fill(*m_Combos[ID_SWITCH], {"切換畫面1", "切換畫面2"});
  m_Combos[ID_SWITCH]->SetCurSel(box.battleSet);
  m_Edits[ID_TRIGGER_DISTANCE]->SetTextQuiet(Format("%.2f", box.triggerDistance));
  FillTargetLists(box, box.boxType, true, true);
  if (int(m_CommandRows.size()) >= kCommandsPerBox && box.commands) {
    for (int i = 0; i < kCommandsPerBox; ++i) m_Commands.SetRowValue(i, FieldText(box.commands[i].text));
  }
  RecountEventBoxes();
  ShowNotes();
  m_Filled = true;
}

void BoxPage::ShowNotes() {
  const EVENT_BOX* box = CurrentBox();
  if (!box || !IsWindow()) return;
  constexpr uint32_t kWarning = 0xFFC00000u, kPlain = 0xFF505050u;
  // A camera rail moves only with two pairs or more and a speed; a person walks his path only
  // with a speed.
  std::string rail;
  uint32_t railColour = kWarning;
  char text[96];
  if (box->boxType == BOX_CAMERA) {
    if (box->pointCount < 2) {
      std::snprintf(text, sizeof text, "鏡頭不會移動: 要 2 組以上座標 (點數 %d)", int(box->pointCount));
      rail = text;
    } else if (box->pathSpeed == 0) {
      rail = "鏡頭不會移動: 速度請選第一級以上";
    } else {
      std::snprintf(text, sizeof text, "鏡頭沿 %d 組座標移動", int(box->pointCount));
      rail = text;
      railColour = kPlain;
    }
  } else if (box->boxType == BOX_CHARACTER && box->pointCount >= 2 && box->pathSpeed == 0) {
    rail = "人物不會走動: 速度請選第一級以上";
  }
  m_RailNote.SetTextColour(railColour);
  m_RailNote.SetWindowText(rail);
  // A person is spoken to, and a chest opened, only when the player may click it.
  std::string click;
  if (!box->clickable && box->boxType == BOX_CHARACTER) click = "未勾選: 玩家不能和這個人物說話";
  else if (!box->clickable && box->boxType == BOX_CHEST) click = "未勾選: 玩家不能開啟這個寶箱";
  m_ClickNote.SetTextColour(kWarning);
  m_ClickNote.SetWindowText(click);
}

void BoxPage::RefreshPosition() {
  const EVENT_BOX* box = CurrentBox();
  if (!box || !IsWindow()) return;
  m_Edits[ID_CENTRE_X]->SetTextQuiet(Format("%.3f", box->centre.x));
  m_Edits[ID_CENTRE_Y]->SetTextQuiet(Format("%.3f", box->centre.y));
  m_Edits[ID_CENTRE_Z]->SetTextQuiet(Format("%.3f", box->centre.z));
  m_Edits[ID_SIZE]->SetTextQuiet(Format("%.3f", SizeOnAxis(*box)));
  m_Edits[ID_FACING]->SetTextQuiet(Format("%.3f", box->facing));
  ShowSizes();
}

void BoxPage::ShowSizes() {
  const EVENT_BOX* box = CurrentBox();
  if (!box || !IsWindow()) return;
  char text[96];
  std::snprintf(text, sizeof text, "X %.2f  Y %.2f  Z %.2f", double(box->size.x), double(box->size.y),
                double(box->size.z));
  m_Sizes.SetWindowText(text);
}

void BoxPage::ClearCombos() {
  if (!m_Filled) return;
  for (auto& c : m_Combos) c.second->ResetContent();
  m_Filled = false;
}

void BoxPage::FillCommandList(int n) {
  ClearCommandList();
  if (!IsWindow() || !m_Data) return;
  const EVENT_BOX* box = CurrentBox();
  for (int i = 0; i < n; ++i) {
    std::string text;
    if (box && box->commands && i < kCommandsPerBox) text = FieldText(box->commands[i].text);
    m_CommandRows.push_back(std::make_unique<ListEntry>(RowLabel(i, 2), text, ROW_LABEL, std::string()));
    m_Commands.AddRow(m_CommandRows.back().get());
  }
  m_Commands.SetOwner(0, true);
}

void BoxPage::ClearCommandList() {
  if (m_Commands.IsWindow()) {
    m_Commands.SetCurSel(0);
    m_Commands.Reset();
  }
  m_CommandRows.clear();
}

void BoxPage::SelectCommandRow(int n) { m_Commands.SetCurSel(n); }

void BoxPage::RecountEventBoxes() {
  if (!m_Data) return;
  GAME_DATA& gd = *m_Data;
  const int k = gd.curCommand();
  if (!m_CommandRows.empty() && k >= 0 && k < int(m_CommandRows.size())) {
    if (const EVENT_CMD* cmd = CurrentCommand()) m_Commands.SetRowValue(k, FieldText(cmd->text));
  }
  // The counts the page shows and the database stores, as the database writer counts them: the
  // scene's BOXes up to the last used one (deleted ones included), each used BOX's commands up to
  // its last one (an empty slot between commands is kept). The state of a running game (the
  // command an event stands at, talking, text, scripted moves) is not the page's to touch.
  if (SCENE_DATA* s = SceneAt(gd, gd.curScene())) RecountSceneCounts(*s);
  MarkBrokenCommands();
}

void BoxPage::MarkBrokenCommands() {
  const EVENT_BOX* box = CurrentBox();
  if (!m_Data || !box || !box->commands) return;
  const BoxTypeOf types = LiveBoxTypes(*m_Data);
  const int rows = std::min<int>(int(m_CommandRows.size()), kCommandsPerBox);
  for (int i = 0; i < rows; ++i) {
    NAMED_BOX n;
    if (!NamesGoneBox(box->commands[i], m_Data->curScene(), types, &n)) {
      m_Commands.SetRowBroken(i, false);
      continue;
    }
    char note[64];
    const int rail = CmdU8(box->commands[i], cmdblk::kCameraRail);
    if (n.box < 0 && rail == kNoCameraRail) {
      std::snprintf(note, sizeof note, "(鏡頭BOX已刪除)");
    } else if (n.box < 0) {
      std::snprintf(note, sizeof note, "(沒有第 %d 支鏡頭)", rail + 1);
    } else {
      const char* gone = types(n.scene, n.box) == BOX_EMPTY ? "是空的" : "已刪除";
      if (n.scene != m_Data->curScene()) std::snprintf(note, sizeof note, "(場景 %03d BOX %03d %s)", n.scene, n.box, gone);
      else std::snprintf(note, sizeof note, "(BOX %03d %s)", n.box, gone);
    }
    m_Commands.SetRowBroken(i, true, note);
  }
}

// ---- editing the BOX -----------------------------------------------------------------------

void BoxPage::ChangeType() {
  EVENT_BOX* box = CurrentBox();
  const int type = m_Combos[ID_TYPE]->GetCurSel();
  if (!box || type < 0) return;
  // Deleting or emptying a BOX that commands name is asked first; no keeps the type it had. A BOX
  // that is deleted already is no more there for the game when it is emptied.
  const bool deleting = type == BOX_DELETED && box->boxType != BOX_DELETED;
  const bool emptying = type == BOX_EMPTY && !BoxGone(box->boxType);
  if (deleting || emptying) {
    if (!(deleting ? DeleteBox(false) : EmptyBox())) {
      if (const EVENT_BOX* now = CurrentBox()) m_Combos[ID_TYPE]->SetCurSel(now->boxType);
    }
    return;
  }
  ApplyType(*box, type);
}

void BoxPage::ApplyType(EVENT_BOX& box, int type) {
  ChangeBoxType(box, type);
  const bool stored = type == BOX_EXIT || type == BOX_CHEST;
  FillTargetLists(box, type, stored, stored);
  uint8_t rgb[3];
  if (TypeColour(type, rgb)) {
    std::memcpy(box.colour, rgb, 3);
    PaintSwatch(ID_COLOUR, BoxColour(box));
  }
  // A BOX made or emptied counts at once: the game in the view and the test panel's camera list
  // go over the scene's counted BOXes.
  RecountEventBoxes();
  ShowNotes();
}

bool BoxPage::DeleteBox(bool always) {
  const EVENT_BOX* box = CurrentBox();
  if (!box) return false;
  if (BoxGone(box->boxType)) {
    // Nothing to delete: said, so that the button is never seen doing nothing.
    const std::string label = BoxLabel(*m_Data, m_Data->curScene(), m_Data->curBox());
    const std::string why = box->boxType == BOX_EMPTY ? " 是空的 (種類「無」), 沒有物件可以刪除。" : " 已是刪除物件。";
    qv::MessageBoxUtf8(nullptr, (label + why).c_str(), "刪除事件BOX", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return RemoveBox(BOX_DELETED, always);
}

bool BoxPage::EmptyBox() {
  const EVENT_BOX* box = CurrentBox();
  if (!box || BoxGone(box->boxType)) return false;
  return RemoveBox(BOX_EMPTY, false);
}

bool BoxPage::RemoveBox(int type, bool always) {
  EVENT_BOX* box = CurrentBox();
  if (!box) return false;
  const int scene = m_Data->curScene(), index = m_Data->curBox();
  const std::vector<BOX_USER> users = CommandsNaming(*m_Data, scene, index);
  SCENE_DATA* s = SceneAt(*m_Data, scene);
  // A camera BOX's number among the scene's camera BOXes names its rail: the rails after it are
  // numbered anew.
  const int ordinal = s ? CameraOrdinal(*s, index) : -1;
  const int later = ordinal >= 0 ? PathsNamingLaterCameras(*s, ordinal) : 0;
  if (always || !users.empty()) {
    const std::string title = type == BOX_DELETED ? "刪除事件BOX" : "清除事件BOX";
    if (!Modal().YesNo(GoneBoxQuestion(*m_Data, scene, index, type, false, users, later), title, ModalService::kEnterNo))
      return false;
    // The question held the program's loop: the BOX is looked up again.
    if (m_Data->curScene() != scene || m_Data->curBox() != index) return false;
    box = CurrentBox();
    if (!box) return false;
  }
  ApplyType(*box, type);
  if (s && ordinal >= 0 && FollowDeletedCamera(*s, ordinal) > 0) {
    // The command rows show the new numbers.
    if (int(m_CommandRows.size()) >= kCommandsPerBox && box->commands)
      for (int i = 0; i < kCommandsPerBox; ++i) m_Commands.SetRowValue(i, FieldText(box->commands[i].text));
    MarkBrokenCommands();
  }
  if (m_Combos[ID_TYPE]->GetCount() > type) m_Combos[ID_TYPE]->SetCurSel(type);
  return true;
}

void BoxPage::ChangeTarget() {
  EVENT_BOX* box = CurrentBox();
  const int target = m_Combos[ID_TARGET]->GetCurSel();
  if (!box || target < 0) return;
  // Stores the target; a character BOX's model gets an NPC slot and is loaded by the view.
  ChangeBoxTarget(*m_Data, m_Data->curScene(), m_Data->curBox(), target);
  CComboBox& d = *m_Combos[ID_DETAIL];
  switch (box->boxType) {
    case BOX_EXIT:
      FillSceneBoxes(d, box->target);
      d.SetCurSel(box->targetArg);
      break;
    case BOX_CHEST:
      Fill(d, {"0.關閉", "1.開啟"});
      d.SetCurSel(0);
      break;
    case BOX_DELETED: d.ResetContent(); break;
    default: break;
  }
}

void BoxPage::ApplyPointCount() {
  EVENT_BOX* box = CurrentBox();
  if (!box) return;
  ::ApplyPointCount(*box, EditNumber(m_Edits[ID_POINT_COUNT]->GetWindowText()));
  ShowNotes();
}

void BoxPage::OpenPointDialog() {
  EVENT_BOX* box = CurrentBox();
  if (!box) return;
  m_Data->inputMode = MODE_EDIT;
  m_Data->inputFlags = 0;
  m_EventPage.ShowWindow(SW_HIDE);
  if (box->boxType == BOX_CHARACTER) {
    ApplyPointCount();
    m_WalkSet.ShowWindow(SW_SHOW);
    m_WalkSet.Fill();
  } else if (box->boxType == BOX_CAMERA) {
    ApplyPointCount();
    m_CameraSet.ShowWindow(SW_SHOW);
    m_CameraSet.Fill();
  }
}

void BoxPage::ShowCommandEditor(bool kept) {
  // The commands as they are when the editor opens are what its 取消 puts back.
  if (!kept) m_EventPage.KeepCommands(m_Data->curScene(), m_Data->curBox(), !m_EventPage.IsWindowVisible());
  m_Data->inputMode = MODE_EDIT;
  m_Data->inputFlags = 0;
  m_CameraSet.ShowWindow(SW_HIDE);
  m_WalkSet.ShowWindow(SW_HIDE);
  m_EventPage.ShowWindow(SW_SHOW);
  m_EventPage.FillEventPage(this);
}

void BoxPage::DeleteCommand() {
  EVENT_BOX* box = CurrentBox();
  if (!box || !box->commands) return;
  DeleteCommandAt(box->commands, m_Data->curCommand());
  Refresh();
}

void BoxPage::InsertCommand() {
  EVENT_BOX* box = CurrentBox();
  if (!box || !box->commands) return;
  // Refused when the slot is empty or the list is full; the command editor opens all the same, on
  // the copy, and its 取消 takes the copy away again.
  m_EventPage.KeepCommands(m_Data->curScene(), m_Data->curBox(), !m_EventPage.IsWindowVisible());
  InsertCommandAt(box->commands, m_Data->curCommand());
  ShowCommandEditor(true);
  Refresh();
}

void BoxPage::CopyToClipboard() {
  if (const EVENT_CMD* cmd = CurrentCommand()) ::CopyToClipboard(*cmd, &m_Clipboard);
}

void BoxPage::PasteFromClipboard() {
  EVENT_CMD* cmd = CurrentCommand();
  if (!cmd) return;
  ::PasteFromClipboard(m_Clipboard, cmd);
  Refresh();
}

// ---- notifications -------------------------------------------------------------------------

void BoxPage::OnCommand(int id, int code, CWnd*) {
  if (!m_Data) return;
  if (m_Edits.count(id)) {
    if (code == EN_CHANGE) EditChanged(id);
  } else if (m_Combos.count(id)) {
    if (code == CBN_SELCHANGE) ComboChanged(id);
  } else if (m_Buttons.count(id) && code == BN_CLICKED) {
    if (m_Buttons[id]->Kind() == CTL_CHECK) CheckClicked(id);
    else ButtonClicked(id);
  }
}

void BoxPage::EditChanged(int id) {
  EVENT_BOX* box = CurrentBox();
  if (!box) return;
  const std::string text = m_Edits[id]->GetWindowText();
  switch (id) {
    case ID_NAME:
      StoreFieldText(box->name, sizeof box->name, text);
      if (GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, 0, 0);
      break;
    case ID_CENTRE_X:
    case ID_CENTRE_Y:
    case ID_CENTRE_Z: {
      VEC3 c = box->centre;
      (id == ID_CENTRE_X ? c.x : id == ID_CENTRE_Y ? c.y : c.z) = EditFloat(text);
      PlaceBoxCentre(*box, c);
      break;
    }
    case ID_SIZE: {
      const float v = EditFloat(text);
      switch (box->editAxis) {
        case 0: box->size = VEC3{v, v, v}; break;
        case 1: box->size.x = v; break;
        case 2: box->size.y = v; break;
        case 3: box->size.z = v; break;
        default: break;
      }
      ShowSizes();
      break;
    }
    case ID_FACING: box->facing = EditFloat(text); break;
    case ID_POINT_COUNT: ApplyPointCount(); break;
    case ID_TRIGGER_DISTANCE: {
      box->triggerDistance = EditFloat(text);
      const int sel = m_Combos[ID_SWITCH]->GetCurSel();
      if (sel >= 0) box->battleSet = static_cast<uint8_t>(sel);
      break;
    }
    case ID_MAIN_EVENT: box->mainEvent = static_cast<uint16_t>(EditNumber(text)); break;
    case ID_VALUE1: box->clickValue = static_cast<uint16_t>(EditNumber(text)); break;
    case ID_VALUE2: box->walkValue = static_cast<uint16_t>(EditNumber(text)); break;
    case ID_VALUE3: box->boxValueC = static_cast<uint16_t>(EditNumber(text)); break;
    case ID_VALUE4: box->boxValueD = static_cast<uint16_t>(EditNumber(text)); break;
    default: break;
  }
}

void BoxPage::ComboChanged(int id) {
  EVENT_BOX* box = CurrentBox();
  if (!box) return;
  const int sel = m_Combos[id]->GetCurSel();
  if (sel < 0) return;
  const uint8_t b = static_cast<uint8_t>(sel);
  switch (id) {
    case ID_TYPE: ChangeType(); break;
    case ID_AXIS:
      box->editAxis = b;
      RefreshPosition();  // the size edit shows the new axis
      break;
    case ID_SPEED:
      box->pathSpeed = b;
      ShowNotes();
      break;
    case ID_STATE: box->requiredState = b; break;
    case ID_EXEC: box->runMode = b; break;
    case ID_ITEM1: box->boxLinks[0] = static_cast<uint16_t>(sel); break;
    case ID_ITEM2: box->boxLinks[1] = static_cast<uint16_t>(sel); break;
    case ID_ITEM3: box->boxLinks[2] = static_cast<uint16_t>(sel); break;
    case ID_TARGET: ChangeTarget(); break;
    case ID_SWITCH:
      box->battleSet = b;
      box->triggerDistance = EditFloat(m_Edits[ID_TRIGGER_DISTANCE]->GetWindowText());
      break;
    case ID_LOOP: box->pathMode = b; break;
    case ID_DETAIL: box->targetArg = static_cast<uint16_t>(sel); break;
    case ID_START_COMMAND: box->curCommand = b; break;
    case ID_SHOW1: box->conditions[0] = b; break;
    case ID_SHOW2: box->conditions[1] = b; break;
    case ID_SHOW3: box->conditions[2] = b; break;
    default: break;
  }
}

void BoxPage::CheckClicked(int id) {
  EVENT_BOX* box = CurrentBox();
  if (!box) return;
  const uint8_t on = m_Buttons[id]->GetCheck() == BST_CHECKED ? 1 : 0;
  switch (id) {
    case ID_OPTION1:
      box->clickable = on;
      ShowNotes();
      break;
    case ID_OPTION2: box->walkTrigger = on; break;
    case ID_OPTION3: box->boxSwitchC = on; break;
    case ID_OPTION4: box->boxSwitchD = on; break;
    case ID_OPTION5: box->chestEvent = on; break;
    case ID_OPTION6: box->idleOff = on; break;
    case ID_ARRIVAL_CAMERA:
      if (on) {
        // The view stores its camera into the BOX.
        m_Data->inputMode = MODE_EDIT;
        m_Data->inputCode = 160;
        m_Data->inputArg = 1;
      } else {
        box->arrivalAngles[0] = box->arrivalAngles[1] = box->arrivalAngles[2] = 0.0f;
        box->arrivalZoom = 0.0f;
      }
      break;
    default: break;
  }
}

void BoxPage::ButtonClicked(int id) {
  switch (id) {
    case ID_DELETE: DeleteCommand(); break;
    case ID_INSERT: InsertCommand(); break;
    case ID_COPY: CopyToClipboard(); break;
    case ID_PASTE: PasteFromClipboard(); break;
    case ID_POINTS: OpenPointDialog(); break;
    case ID_FIT_HEIGHT:
      m_Data->inputMode = MODE_EDIT;
      m_Data->inputCode = 180;
      break;
    case ID_CAMERA_TO_BOX:
      m_Data->inputMode = MODE_EDIT;
      m_Data->inputArg = 0;
      m_Data->inputCode = 4;
      break;
    case ID_COLOUR: {
      EVENT_BOX* box = CurrentBox();
      if (!box) break;
      COLORREF c = BoxColour(*box);
      if (Modal().ChooseColor(&c)) {
        box->colour[0] = GetRValue(c);
        box->colour[1] = GetGValue(c);
        box->colour[2] = GetBValue(c);
        PaintSwatch(ID_COLOUR, BoxColour(*box));
      }
      break;
    }
    default: break;
  }
}

LRESULT BoxPage::OnUserMessage(UINT message, WPARAM, LPARAM lParam) {
  if (!m_Data) return 0;
  const int row = static_cast<int>(lParam);
  if (message != WM_LIST_CLICK && message != WM_LIST_SELECT && message != WM_LIST_RCLICK && message != WM_LIST_PICK)
    return 0;
  if (row < 0 || row >= kCommandsPerBox) return 0;
  m_Data->curCommand() = row;
  if (message == WM_LIST_CLICK) {
    if (!m_CommandRows.empty()) {
      m_Data->inputMode = MODE_EDIT;
      m_Data->inputCode = 170;  // describe the command
    }
  } else if (message == WM_LIST_SELECT) {
    ShowCommandEditor();
  } else if (message == WM_LIST_RCLICK) {
    InsertCommand();
  }
  return 0;
}

// ---- BOX list ------------------------------------------------------------------------------

bool BoxList::OnInitDialog() {
  RecordList::OnInitDialog();
  // Two buttons above the list.
  const RECT r = GetWindowRect();
  const int w = r.right - r.left;
  m_Add.Create(this, 1019, RECT{4, 2, w / 2 - 1, 18}, "新增");
  m_Remove.Create(this, 1031, RECT{w / 2 + 1, 2, w - 4, 18}, "刪除");
  RECT list = m_List.GetWindowRect();
  list.top += 18;
  // Whole rows down to where the page's group box begins.
  list.bottom = WholeRowsBottom(list.top, m_Group.GetWindowRect().top - 4);
  m_List.MoveWindow(list);
  return true;
}


void BoxList::OnCommand(int id, int code, CWnd*) {
  if (code != BN_CLICKED) return;
  if (id == 1019) AddBox();
  else if (id == 1031) DeleteBox();
}

bool BoxList::AddBox() {
  if (!m_Data) return false;
  const SCENE_DATA* scene = SceneAt(*m_Data, m_Data->curScene());
  if (!scene || !scene->boxes) return false;
  // The first free BOX keeps the scene's BOXes packed from the first, as the database stores them.
  int slot = -1;
  for (int i = 0; i < kBoxesPerScene && slot < 0; ++i) {
    if (scene->boxes[i].boxType == BOX_EMPTY) slot = i;
  }
  if (slot < 0) {
    qv::MessageBoxUtf8(nullptr, "這個場景的 200 個事件BOX都已使用, 沒有空的BOX可以新增。", "新增事件BOX",
                       MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (slot >= RowCount()) return false;
  SelectRow(slot);
  OnListSelect(slot);
  return true;
}

bool BoxList::DeleteBox() {
  if (!m_Data || RowCount() == 0) return false;
  const int row = m_Data->curBox();
  if (!m_BoxPage.DeleteBox(true)) return false;
  // The row shows its BOX as the page now does.
  if (row >= 0 && row < RowCount()) m_List.SetRowValue(row, RecordName(row));
  return true;
}

std::string BoxList::RecordName(int i) const {
  if (!m_Data) return std::string();
  const EVENT_BOX* box = BoxAt(*m_Data, m_Data->curScene(), i);
  return box ? FieldText(box->name) : std::string();
}

void BoxList::SelectRow(int n) {
  m_List.SetCurSel(n);
  m_List.hotRow = n;
  m_List.Invalidate();
}
