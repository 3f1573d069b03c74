// The framework every 2-D screen shares: the hover finder and its label box, pad navigation over
// the screens' buttons, the UI texture cache and the one item-icon slot.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/debug_log.h"
#include "data/party.h"
#include "runtime/game_view.h"
#include "runtime/main_dialog.h"
#include "screens/screens.h"
#include "win32/clock.h"
#include "win32/text.h"

const char* const kUiTextureFile[kUiTextureFiles] = {
    "main.dds", "talk.dds", "goto.dds", "UI-A.dds",  "UI-B.dds",   "UI-C.dds",   "UI-D.dds",  "UI-E.dds",
    "UI-F.dds", "UI-G.dds", "UI-H.dds", "UI-I.dds",  "UI-J.dds",   "UI-K.dds",   "UI-L.dds",  "UI-M.dds",
    "UI-N.dds", "UI-10.dds", "UI-9.dds", "UI-9-1.dds", "UI-E02.dds", "UI-ATT.dds", "AttLock1.dds"};

namespace {

struct LABEL {
  const char* utf8;  // null = the button has no label
  int width;
  int member = -1;   // a member tab's party slot: the label is the member's name
};

// Labels are held in BIG5, converted once.
const std::string& Big5(const char* utf8) {
  static std::vector<std::pair<const char*, std::string>> cache;
  for (auto& c : cache)
    if (c.first == utf8) return c.second;
  cache.emplace_back(utf8, qv::Utf8ToBig5(utf8));
  return cache.back().second;
}

const LABEL kTabs[5] = {{"狀態", 32}, {"道具", 32}, {"裝備", 32}, {"魔法", 32}, {"系統", 32}};
// The member tabs are labelled with their members' names; these stand where a record has none.
const LABEL kPartyLabels[4] = {{PartySlotFixedName(0), 32, 0},
                               {PartySlotFixedName(1), 48, 1},
                               {PartySlotFixedName(2), 32, 2},
                               {PartySlotFixedName(3), 32, 3}};
const LABEL kPrev{"上一個", 48}, kNext{"下一個", 48}, kSlider{"滑鈕", 32}, kLeave{"離開", 32};
const LABEL kEmpty{"", 0};
const LABEL kNone{nullptr, 0};

// The walking panel's hot spots in 800 x 600 units, and their labels.
struct SPOT {
  int l, t, r, b;
  LABEL label;
};
const SPOT kWalkSpots[5] = {{4, 103, 26, 128, {"主介面", 48}},
                            {105, 85, 127, 110, {"離開遊戲", 64}},
                            {69, 151, 91, 176, {"放大地圖", 64}},
                            {74, 202, 98, 226, {"拉遠", 32}},
                            {100, 192, 124, 216, {"拉近", 32}}};

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The list row columns of a layout, read safely.
bool RowFilled(const UI_LAYOUT& l, int row, bool both) {
  if (row < 0 || row >= 100) return false;
  return l.listA[row] > 0 && (!both || l.listB[row] > 0);
}

// Whether a button of a menu screen is examined, and its label. False = the button is never
// hovered (nor selected by pad).
bool MenuButton(const GAME_DATA& gd, int screen, int b, LABEL* label) {
  *label = kNone;
  auto layout = [&](int i) -> const UI_LAYOUT& { return gd.layouts[i]; };
  switch (screen) {
    case SCREEN_STATUS:
      if (b < 0 || b > 8) return false;
      *label = b < 5 ? kTabs[b] : kPartyLabels[b - 5];
      return true;
    case SCREEN_ITEMS: {
      const UI_LAYOUT& l = layout(5);
      if (b < 0 || b > 32) return false;
      if (b < 5) { *label = kTabs[b]; return true; }
      static const LABEL kinds[5] = {{"恢復", 32}, {"裝備", 32}, {"劇情", 32}, {"其它", 32}, {"整理", 32}};
      if (b < 10) { *label = kinds[b - 5]; return true; }
      if (b <= 12) {
        if (l.listLength <= 6) return false;
        *label = b == 10 ? kPrev : b == 11 ? kNext : kSlider;
        return true;
      }
      if (b <= 26) return false;
      return RowFilled(l, b - 27, true);
    }
    case SCREEN_MAGIC: {
      const UI_LAYOUT& l = layout(6);
      if (b < 0 || b > 35) return false;
      if (b < 5) { *label = kTabs[b]; return true; }
      if (b < 9) { *label = kPartyLabels[b - 5]; return true; }
      static const LABEL kinds[4] = {{"攻擊", 32}, {"恢復", 32}, {"輔助", 32}, {"特技", 32}};
      if (b < 13) { *label = kinds[b - 9]; return true; }
      if (b <= 15) {
        // The arrows and the slider are only there (drawn, hovered, selected) past six entries.
        if (l.listLength <= 6) return false;
        *label = b == 13 ? kPrev : b == 14 ? kNext : kSlider;
        return true;
      }
      if (b <= 29) return false;
      return RowFilled(l, b - 30, false);
    }
    case SCREEN_EQUIPMENT: {
      const UI_LAYOUT& l = layout(7);
      if (b < 0 || b > 29) return false;
      if (b < 5) { *label = kTabs[b]; return true; }
      if (b < 9) { *label = kPartyLabels[b - 5]; return true; }
      if (b <= 11) {
        if (l.listLength <= 3) return false;
        *label = b == 9 ? kPrev : b == 10 ? kNext : kSlider;
        return true;
      }
      if (b <= 20) return false;
      if (b <= 26) return true;
      return RowFilled(l, b - 27, true);
    }
    case SCREEN_SYSTEM: {
      if (b < 0 || b > 13) return false;
      if (b < 5) { *label = kTabs[b]; return true; }
      static const LABEL rest[9] = {{"劇情提示", 64}, {"歷史背景", 64}, {"設定", 32}, {"存檔", 64}, {"讀檔", 64},
                                    {"離開", 32},     {"上一個", 48},   {"下一個", 48}, {"滑鈕", 32}};
      *label = rest[b - 5];
      return true;
    }
    case SCREEN_SETTINGS:
      if (b < 0 || b > 31) return false;
      *label = b == 0 ? kLeave : kEmpty;
      return true;
    case SCREEN_SAVELOAD:
      if (b == 2) { *label = kLeave; return true; }
      if (b == 3) { *label = kPrev; return true; }
      if (b == 4) { *label = kNext; return true; }
      if (b == 5) { *label = kSlider; return true; }
      if (b >= 10 && b <= 12) { *label = kEmpty; return true; }
      return false;
    default: return false;
  }
}

// The layout a menu screen owns, or -1.
int LayoutOf(int screen) {
  switch (screen) {
    case SCREEN_STATUS: return 4;
    case SCREEN_ITEMS: return 5;
    case SCREEN_MAGIC: return 6;
    case SCREEN_EQUIPMENT: return 7;
    case SCREEN_SYSTEM: return 8;
    case SCREEN_SETTINGS: return 9;
    case SCREEN_SAVELOAD: return 12;
    default: return -1;
  }
}

// Buttons examined per screen (the finder tests 0 .. last).
int LastButton(int screen) {
  switch (screen) {
    case SCREEN_STATUS: return 8;
    case SCREEN_ITEMS: return 32;
    case SCREEN_MAGIC: return 35;
    case SCREEN_EQUIPMENT: return 29;
    case SCREEN_SYSTEM: return 13;
    case SCREEN_SETTINGS: return 31;
    case SCREEN_SAVELOAD: return 12;
    default: return -1;
  }
}

// `text` (BIG5) null: the button has no label.
void SetHover(GAME_DATA& gd, int button, int x, int y, const std::string* text, int width) {
  gd.hoverScreen = gd.screen;
  gd.hoverButton = button;
  gd.hoverLabel[0] = x;
  gd.hoverLabel[1] = y + 32;
  gd.hoverLabel[2] = text ? width : 0;
  gd.lastCursor[0] = x;
  gd.lastCursor[1] = y;
  if (text) {
    // A bounded copy: the label never runs past the field.
    const size_t n = qv::Big5CutLength(*text, sizeof gd.hoverLabelText - 1);
    std::memcpy(gd.hoverLabelText, text->data(), n);
    gd.hoverLabelText[n] = '\0';
  }
}

// The heading over a menu screen's list rows (its label picture), in display pixels; false on a
// screen without one.
bool ListHeading(const GAME_DATA& gd, int screen, RECT* r) {
  static const struct {
    int screen, layout, button;
  } kHeadings[] = {{SCREEN_ITEMS, 5, 22}, {SCREEN_MAGIC, 6, 27}};
  for (const auto& h : kHeadings) {
    const UI_LAYOUT& l = gd.layouts[h.layout];
    if (h.screen != screen || !l.buttons || h.button >= l.buttonCount) continue;
    *r = l.buttons[h.button].screenRect;
    return r->right > r->left && r->bottom > r->top;
  }
  return false;
}

}  // namespace

int WalkPanelLeft(int width, float sx) { return width - static_cast<int>(154.0f * sx); }

int WalkPanelSpotAt(int x, int y, int width, float sx, float sy) {
  const int x0 = WalkPanelLeft(width, sx);
  if (x < x0) return -1;
  const int px = x - x0;
  for (int i = 0; i < 5; ++i) {
    const SPOT& s = kWalkSpots[i];
    const RECT r{static_cast<LONG>(s.l * sx), static_cast<LONG>(s.t * sy), static_cast<LONG>(s.r * sx),
                 static_cast<LONG>(s.b * sy)};
    if (Inside(r, px, y)) return i;
  }
  return -1;
}

void ItemIconName(int id, char* out, int size) { std::snprintf(out, size, "tool%03d.dds", id); }

bool GameView::UpdateHoverLabel(POINT p) {
  if (!m_GameData) return false;
  GAME_DATA& gd = *m_GameData;
  if (gd.cinematicCounter > 0 || gd.sessionFlag < 1 || gd.screen < 2 || gd.screen > 13) return false;
  const int x = p.x, y = p.y;
  if (gd.screen == SCREEN_WALK) {
    const int spot = WalkPanelSpotAt(x, y, m_SetGame.width, m_Scale[0], m_Scale[1]);
    if (spot < 0) return false;
    const LABEL& label = kWalkSpots[spot].label;
    SetHover(gd, spot, x, y, &Big5(label.utf8), label.width);
    return true;
  }
  const int layoutIndex = LayoutOf(gd.screen);
  if (layoutIndex < 0) return false;
  const UI_LAYOUT& l = gd.layouts[layoutIndex];
  const int last = std::min(LastButton(gd.screen), static_cast<int>(l.buttonCount) - 1);
  for (int b = 0; l.buttons && b <= last; ++b) {
    LABEL label;
    if (!MenuButton(gd, gd.screen, b, &label)) continue;
    if (!Inside(l.buttons[b].screenRect, x, y)) continue;
    if (label.member >= 0) {
      // A member tab: the name of the member's record as the status page shows it, in a box as
      // wide as the name is drawn.
      std::string name = MemberLabel(label.member);
      SetHover(gd, b, x, y, &name, HoverLabelWidth(name));
    } else {
      SetHover(gd, b, x, y, label.utf8 ? &Big5(label.utf8) : nullptr, label.width);
    }
    if (gd.screen == SCREEN_SETTINGS) break;
  }
  return true;
}

std::string GameView::MemberLabel(int slot) const {
  const GAME_DATA& gd = *m_GameData;
  if (slot < 0 || slot >= 4) return std::string();
  if (gd.party) {
    const CHAR_DATA& r = gd.party[PartyFormIndex(gd, static_cast<uint32_t>(slot))];
    const std::string name(r.name, strnlen(r.name, sizeof r.name));
    if (!name.empty()) return name;
  }
  return Big5(kPartyLabels[slot].utf8);
}

int GameView::HoverLabelWidth(const std::string& big5) {
  // The box's text stands one pixel in; 16 pixels a double-byte character at the label's size.
  std::string text = big5;
  return m_Engine.MeasureBig5(text.data(), kHoverLabelSize) + 3;
}

void GameView::DrawFrameBox() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.cinematicCounter != 0 || gd.screen == SCREEN_TITLE || gd.hoverLabel[2] <= 0) return;
  char text[sizeof gd.hoverLabelText];
  std::memcpy(text, gd.hoverLabelText, sizeof text);
  text[sizeof text - 1] = '\0';
  // The box is the label's width, and never narrower than the label as it is drawn.
  const int w = std::max(gd.hoverLabel[2], m_Engine.MeasureBig5(text, kHoverLabelSize) + 2);
  int x = gd.hoverLabel[0], y = gd.hoverLabel[1];
  if (x + w > m_SetGame.width - 16) x = m_SetGame.width - w - 16;
  if (y + 15 > m_SetGame.height - 10) y = m_SetGame.height - 25;
  // A box that would cover the heading of the screen's list (the magic tab's label stands right
  // under the pointer on the tab, where the magic list's heading is) stands beside the heading
  // instead, at the same height (below the pointer's picture), on the side nearer to it. The box
  // with its outline takes the columns x - 1 .. x + w and the rows y - 1 .. y + 15.
  RECT head;
  if (ListHeading(gd, gd.hoverScreen, &head) && x - 1 < head.right && x + w + 1 > head.left && y - 1 < head.bottom &&
      y + 16 > head.top) {
    const int before = head.left - w - 2, after = head.right + 2;
    const bool fitsBefore = before >= 1, fitsAfter = after + w <= m_SetGame.width - 16;
    x = fitsBefore && (!fitsAfter || x - before <= after - x) ? before : after;
  }
  m_Engine.RenderFullColor(x, y, w, 15, 0.1f, D3DCOLOR_ARGB(180, 190, 250, 250));
  m_Engine.RenderLine(x - 1, y - 1, w + 1, 16, 0.09f, D3DCOLOR_ARGB(180, 0, 10, 10));
  m_Engine.RenderBig5(x + 1, y + 1, text, kHoverLabelSize, D3DCOLOR_ARGB(250, 10, 50, 50), 0, 0);
}

// The pad's navigation order on the magic and equipment screens.
std::vector<int> GameView::PadOrder(int screen) const {
  const GAME_DATA& gd = *m_GameData;
  std::vector<int> order = {0, 1, 2, 3, 4};
  for (int i = 0; i < 4; ++i)
    if (gd.partyIds[i] != 0) order.push_back(5 + i);
  if (screen == SCREEN_MAGIC) {
    const UI_LAYOUT& l = gd.layouts[6];
    for (int b = 9; b <= 12; ++b) order.push_back(b);
    for (int r = 0; r < 6; ++r)
      if (RowFilled(l, r, false)) order.push_back(30 + r);
    if (l.listLength > 6) { order.push_back(13); order.push_back(14); }
  } else {
    const UI_LAYOUT& l = gd.layouts[7];
    for (int b = 21; b <= 26; ++b) order.push_back(b);
    for (int r = 0; r < 3; ++r)
      if (RowFilled(l, r, true)) order.push_back(27 + r);
    if (l.listLength > 3) { order.push_back(9); order.push_back(10); }
  }
  return order;
}

void GameView::OpenMenuByPad() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  TakeSavePicture();
  gd.padSelection = 0;
  gd.screen = SCREEN_STATUS;
  gd.inputFlags = 0;
  ResetInteraction();
  ClearMenuLayouts();
  e.m_JoyButton[1] = 0;
  qv::BusyWait(350);
  e.m_JoyButton[1] = 0;
}

void GameView::HandleScreenKeys() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  if (gd.sessionFlag < 1 || gd.screen < 2 || gd.screen > 13 || !gd.tickFlags[1]) return;
  if (gd.screen == SCREEN_WALK) {
    if (e.m_JoyButton[1]) {
      OpenMenuByPad();
    } else if (e.m_JoyButton[11]) {
      gd.inputMode = MODE_TOOL;
      gd.inputCode = 9;  // quit: the loop ends
    }
    return;
  }
  const int layoutIndex = LayoutOf(gd.screen);
  if (layoutIndex < 0) return;
  if (gd.screen == SCREEN_STATUS && gd.inputArg != 1024) return;
  UI_LAYOUT& l = gd.layouts[layoutIndex];
  const bool ordered = gd.screen == SCREEN_MAGIC || gd.screen == SCREEN_EQUIPMENT;
  std::vector<int> order;
  int first = 0, last = LastButton(gd.screen);
  if (ordered) {
    order = PadOrder(gd.screen);
    last = static_cast<int>(order.size()) - 1;
  } else if (gd.screen == SCREEN_SYSTEM) {
    last = 12;
  } else if (gd.screen == SCREEN_SAVELOAD) {
    first = 2;
    last = 5;
  }
  const int old = gd.padSelection;
  int sel = old;
  if (e.m_JoyAxis[0] < 0 || e.m_JoyAxis[1] < 0) sel = old - 1;
  if (e.m_JoyAxis[0] > 0 || e.m_JoyAxis[1] > 0) sel += 1;
  if (sel <= first) sel = first;
  if (sel >= last) sel = last;
  if (gd.screen == SCREEN_ITEMS) {
    LABEL unused;
    if (!MenuButton(gd, gd.screen, sel, &unused)) sel = old;
  }
  auto buttonAt = [&](int s) { return ordered ? (s >= 0 && s < static_cast<int>(order.size()) ? order[s] : -1) : s; };
  auto rectOf = [&](int b, RECT* r) {
    if (b < 0 || !l.buttons || b >= l.buttonCount) return false;
    *r = l.buttons[b].screenRect;
    return true;
  };
  RECT r{};
  const bool known = rectOf(buttonAt(sel), &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (known && w / 2 > 1 && h / 3 > 1) {
    SetCursorPoint(POINT{r.left + w / 2, r.bottom - h / 3});
    gd.padSelection = sel;
  } else {
    gd.padSelection = sel = old;
    RECT back{};
    if (gd.screen == SCREEN_STATUS && rectOf(buttonAt(old), &back)) {
      const int bw = back.right - back.left, bh = back.bottom - back.top;
      SetCursorPoint(POINT{back.left + bw / 2, back.bottom - bh / 3});
    }
  }
  if (gd.screen != SCREEN_SETTINGS && gd.screen != SCREEN_SAVELOAD) {
    const int b = buttonAt(gd.padSelection);
    if (b >= 0) gd.hoverButton = b;
  }
}

int GameView::GetUiTexture(int index) {
  // Only the table's entries can be loaded; anything else answers "not loaded".
  if (index < 0 || index >= kUiTextures) return -1;
  if (m_UiTexture[index] >= 0) return m_UiTexture[index];
  if (index >= kUiTextureFiles) return -1;
  const int slot = m_Engine.CreateTextureMenu(ABS_CHANNEL_MENU, "menu.abs", kUiTextureFile[index], m_DataFolder.c_str());
  m_UiTexture[index] = slot >= 0 ? slot : -1;
  // Tried again each time it is asked for; written to the log the first time only.
  if (slot < 0 && !m_UiTextureMissingLogged[index]) {
    m_UiTextureMissingLogged[index] = true;
    DebugLog(std::string("menu.abs: ") + kUiTextureFile[index] + " does not load; the screens draw without it");
  }
  return m_UiTexture[index];
}

void GameView::ReleaseUiTextures() {
  for (int i = kUiReleaseFirst; i <= kUiReleaseLast; ++i) {
    if (m_UiTexture[i] >= 0) {
      m_Engine.CloseTextureMenu(m_UiTexture[i]);
      m_UiTexture[i] = -1;
    }
  }
}

void GameView::LoadItemIcon(int id) {
  if (id == m_IconCache[0]) return;
  m_IconCache[0] = id;
  if (m_IconCache[1] >= 0) {
    m_Engine.CloseTextureMenu(m_IconCache[1]);
    m_IconCache[1] = -1;
  }
  char name[32];
  ItemIconName(id, name, sizeof name);
  const int slot = m_Engine.CreateTextureMenu(ABS_CHANNEL_ICON, "icon.abs", name, m_DataFolder.c_str());
  m_IconCache[1] = slot >= 0 ? slot : -1;
}
