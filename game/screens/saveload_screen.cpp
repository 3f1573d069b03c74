// The save and load screen: three of the 99 save slots at a time, each with its thumbnail, place,
// money, save count, play and save times and party; a click saves into or loads from the slot.
// What a slot shows is read once and kept while the screen is up; it is read again only when
// the slot's files change (a save through this screen or the overwrite question). A slot is
// listed by its save file: a save that reads whole shows its place, money, times and party, with a
// plain box where its picture is missing or cannot be read; a save that does not read whole shows
// as damaged; a slot without a save file is empty.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/save_game.h"
#include "runtime/game_view.h"
#include "screens/menu_screens.h"
#include "screens/screens.h"
#include "screens/text_fit.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {

constexpr int kLayout = 12;
constexpr int kRows = 3;
constexpr int kLastScroll = GameView::kSaveSlots - kRows;  // 96: slots 97-99 on the last page

// A file's identity, change time and size; false when it is not there.
bool Stamp(const std::string& windowsPath, int64_t out[3]) {
  struct stat st {};
  if (stat(qv::ResolvePath(windowsPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out[0] = static_cast<int64_t>(st.st_ino);
  out[1] = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out[2] = static_cast<int64_t>(st.st_size);
  return true;
}

bool SameStamp(const int64_t a[3], const int64_t b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The slot's figures stand in boxes of the row's picture (design units): the money from 488, the
// save count from 556 and the two times from 520, all to the row's right edge; one that does not
// fit grows to the left, no further than the end of the labels before it.
constexpr int kFigureRight = 602;  // the row's frame stands at 603
constexpr int kMoneyLeftmost = 420;
constexpr int kCountLeftmost = 510;

// The play time as the game goes on with it (minutes and seconds carried into hours, as the next
// save does), and no more than the box holds: 999:59:59 at most.
void PlayTimeText(const int32_t t[3], char* out, size_t size) {
  int64_t total = static_cast<int64_t>(t[0]) * 3600 + static_cast<int64_t>(t[1]) * 60 + t[2];
  if (total < 0) total = 0;
  const int64_t cap = 999LL * 3600 + 59 * 60 + 59;
  if (total > cap) total = cap;
  std::snprintf(out, size, "%d:%d:%d", static_cast<int>(total / 3600), static_cast<int>(total / 60 % 60),
                static_cast<int>(total % 60));
}

// A time of day: hours 0-23, minutes and seconds 0-59.
void TimeOfDayText(const int32_t t[3], char* out, size_t size) {
  auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  std::snprintf(out, size, "%d:%d:%d", clamp(t[0], 23), clamp(t[1], 59), clamp(t[2], 59));
}

}  // namespace

int GameView::DrawSlotFigure(const char* text, int x, int leftmost, int y, int size, DWORD colour, DWORD colour2,
                              BYTE style) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  const int right = DesignX(kFigureRight);
  // As the screen places it, when it fits; else ending at the box's right edge, in the size asked
  // for or, when that is still too wide, in the mode's smaller sizes. The width is the text's as
  // the engine lays it out, and its outline (one pixel) or outline and shadow (three) past it.
  const int outline = style == 0 ? 0 : style == 1 ? 1 : 3;
  auto width = [&](int s) { return m_Engine.MeasureBig5(buffer, s) + outline; };
  if (DesignX(x) + width(size) <= right) {
    m_Engine.RenderBig5(DesignX(x), DesignY(y), buffer, size, colour, colour2, style);
    return DesignX(x);
  }
  int fitting = size;
  for (int s = size; s > 0; --s) {
    bool modeSize = s == size;
    for (int f : m_FontSize) modeSize |= f == s;
    if (!modeSize) continue;
    fitting = s;
    if (right - width(s) >= DesignX(leftmost)) break;
  }
  const int left = std::max(DesignX(leftmost), right - width(fitting));
  m_Engine.RenderBig5(left, DesignY(y), buffer, fitting, colour, colour2, style);
  return left;
}

void GameView::ReleaseSaveSlotViews() {
  for (SAVE_SLOT_VIEW& v : m_SaveSlotViews) {
    if (v.known && v.thumbnail >= 0) m_Engine.CloseTextureMenu(v.thumbnail);
    v.known = false;
    v.thumbnail = -1;
  }
}

void GameView::DrawSaveLoadScreen() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  UI_LAYOUT& l = gd.layouts[kLayout];
  e.Render2D(GetUiTexture(13), DesignRect(0, 0, 512, 480), RECT{0, 0, 511, 479}, 0.9f, 255, false);
  e.Render2D(GetUiTexture(12), DesignRect(512, 0, 640, 480), RECT{134, 0, 262, 479}, 0.9f, 255, false);
  if (l.buttons && l.buttonCount >= 10) {
    UI_BUTTON* btn = l.buttons;
    const bool load = l.selected == 1;
    int scroll = l.layoutState[0];
    if (scroll < 0) scroll = 0;
    if (scroll > kLastScroll) scroll = kLastScroll;
    DrawButtonCell(btn[2], btn[2].normalCell, 250);
    // The slider runs 253 design units from the first page to the last.
    DrawButtonCell(btn[5], btn[5].normalCell, 250, static_cast<int>(253.0f * m_Scale[3]) * scroll / kLastScroll);
    DrawButtonCell(btn[3], btn[3].normalCell, 250);
    DrawButtonCell(btn[4], btn[4].normalCell, 250);
    DrawButtonCell(btn[6], load ? btn[6].hoverCell : btn[6].normalCell, 255);
    for (int r = 0; r < kRows; ++r) DrawSaveSlotRow(r, scroll + r);
  }
  RunMenuCancel(SCREEN_SAVELOAD);
}

void GameView::DrawSaveSlotRow(int row, int slot) {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  UI_LAYOUT& l = gd.layouts[kLayout];
  if (slot < 0 || slot >= kSaveSlots) return;
  SAVE_SLOT_VIEW& v = m_SaveSlotViews[slot];
  const int y0 = 94 + 99 * row;
  const DWORD title = D3DCOLOR_ARGB(240, 255, 255, 200);
  const DWORD dark = D3DCOLOR_ARGB(220, 10, 10, 10);
  char text[96];
  std::snprintf(text, sizeof text, "%d", slot + 1);

  int64_t sav[3], dds[3] = {};
  const std::string thumbnail = SaveThumbnailPath(gd, slot);
  const bool haveSave = Stamp(SavePath(gd, slot), sav);
  const bool haveThumbnail = haveSave && Stamp(thumbnail, dds);
  if (haveSave && (!v.known || !SameStamp(v.savStamp, sav) || !SameStamp(v.ddsStamp, dds))) {
    // The save is read whole once (and again when it changes): a file that does not read whole
    // is no save, and nothing of it (place, money, party, picture) is shown.
    if (v.known && v.thumbnail >= 0) e.CloseTextureMenu(v.thumbnail);
    SAVE_HEADER h{};
    v.known = true;
    v.damaged = ReadSaveSlot(gd, slot, &h) != SLOT_SAVED;
    std::memcpy(v.savStamp, sav, sizeof sav);
    std::memcpy(v.ddsStamp, dds, sizeof dds);
    const int texture = haveThumbnail && !v.damaged ? e.CreateTextureMenu(thumbnail.c_str()) : -1;
    v.thumbnail = texture >= 0 ? texture : -1;
    v.saveCount = h.saveCount;
    std::memcpy(v.playTime, h.playTime, sizeof v.playTime);
    std::memcpy(v.saveTime, h.saveTime, sizeof v.saveTime);
    v.money = h.money;
    v.scene = h.curScene;
    std::memcpy(v.partyIds, h.partyIds, sizeof v.partyIds);
    std::memcpy(v.levels, h.levels, sizeof v.levels);
  }
  if (haveSave && v.damaged) {
    DrawMenuText(220, y0 + 4, text, m_FontSize[2], title, dark, 2);
    DrawMenuText(269, y0 + 2, MenuBig5("存檔已損壞,無法讀取").c_str(), m_FontSize[1], D3DCOLOR_ARGB(240, 255, 120, 100),
                 dark, 2);
    return;
  }
  if (!haveSave) {
    // No save file: an empty slot, whatever picture stands beside it.
    if (v.known && v.thumbnail >= 0) e.CloseTextureMenu(v.thumbnail);
    v.known = false;
    v.thumbnail = -1;
    DrawMenuText(220, y0 + 4, text, m_FontSize[2], title, dark, 2);
    DrawMenuText(269, y0 + 2, MenuBig5("無存檔記錄").c_str(), m_FontSize[1], title, dark, 2);
    return;
  }
  // The save is what the slot holds; its picture only shows it. A picture that is missing or
  // cannot be read (cut short, not a picture) leaves a plain box in its place, and the row shows
  // the save all the same, so a player never saves over a game he cannot see. (A picture that
  // comes later changes the stamp, and the slot is read again.)
  const RECT picture = DesignRect(19, y0, 127, y0 + 81);
  if (v.thumbnail >= 0) {
    e.Render2D(v.thumbnail, picture, RECT{0, 0, 128, 128}, 0.9f, 255, true);
  } else {
    const int w = picture.right - picture.left, h = picture.bottom - picture.top;
    e.RenderFullColor(picture.left, picture.top, w, h, 0.9f, D3DCOLOR_ARGB(255, 36, 40, 48));
    e.RenderLine(picture.left, picture.top, w - 1, h - 1, 0.9f, D3DCOLOR_ARGB(255, 120, 128, 140));
  }

  DrawMenuText(220, y0 + 4, text, m_FontSize[2], title, dark, 2);
  // The money as the game holds it, whole; the count as the game counts saves (0 to 9999999);
  // the times as the next save carries them.
  std::snprintf(text, sizeof text, "G: %d", v.money);
  const int moneyLeft =
      DrawSlotFigure(text, 488, kMoneyLeftmost, y0 + 2, m_FontSize[1], D3DCOLOR_ARGB(240, 255, 255, 255), dark, 2);
  // The place, up to the money: a longer name ends in the mark "…". A scene outside the table (a
  // damaged file) names no place.
  std::string place;
  if (const SCENE_DATA* s = SceneAt(gd, v.scene)) place.assign(s->name, strnlen(s->name, sizeof s->name));
  place = textfit::FitLine(e, place, m_FontSize[1], moneyLeft - DesignX(6) - DesignX(269), 2);
  DrawMenuText(269, y0 + 2, place.c_str(), m_FontSize[1], title, dark, 2);
  const DWORD plain = D3DCOLOR_ARGB(200, 255, 255, 255);
  std::snprintf(text, sizeof text, "%d", v.saveCount < 0 ? 0 : v.saveCount > 9999999 ? 9999999 : v.saveCount);
  DrawSlotFigure(text, 556, kCountLeftmost, y0 + 34, m_FontSize[0], plain, 0, 0);
  PlayTimeText(v.playTime, text, sizeof text);
  DrawSlotFigure(text, 520, kCountLeftmost, y0 + 50, m_FontSize[0], plain, 0, 0);
  TimeOfDayText(v.saveTime, text, sizeof text);
  DrawSlotFigure(text, 520, kCountLeftmost, y0 + 66, m_FontSize[0], plain, 0, 0);

  if (l.buttons && 7 + row < l.buttonCount) {
    const UI_BUTTON& label = l.buttons[7 + row];
    DrawButtonCell(label, l.selected == 1 ? label.hoverCell : label.normalCell, 255);
  }

  static const RECT kFaces[4] = {{6, 372, 82, 410}, {86, 372, 162, 410}, {166, 372, 242, 410}, {245, 372, 321, 410}};
  static const int kFaceLeft[4] = {137, 217, 297, 376};
  static const int kFaceRight[4] = {213, 293, 373, 452};
  static const int kLevelX[4] = {138, 218, 298, 377};
  for (int k = 0; k < 4; ++k) {
    if (v.partyIds[k] == 0) continue;
    // A picture that does not load is left out (the engine would draw another in its place).
    if (const int faces = GetUiTexture(7); faces >= 0)
      e.Render2D(faces, DesignRect(kFaceLeft[k], y0 + 29, kFaceRight[k], y0 + 67), kFaces[k], 0.9f, 255, true);
    std::snprintf(text, sizeof text, "LV %d", v.levels[k]);
    DrawMenuText(kLevelX[k], y0 + 69, text, m_FontSize[0], D3DCOLOR_ARGB(240, 255, 255, 255),
                 D3DCOLOR_ARGB(10, 10, 10, 10), 1);
  }
}

void GameView::ClickSaveLoadScreen(int button) {
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  int& scroll = l.layoutState[0];
  switch (button) {
    case 0:
    case 1:
    case 2:
      gd.padSelection = button;
      gd.screen = gd.settingsReturn;
      break;
    case 3: --scroll; break;
    case 4: ++scroll; break;
    case 10:
    case 11:
    case 12: {
      const int row = button - 10;
      l.layoutState[1] = row;
      int slot = scroll + row;
      if (slot < 0) slot = 0;
      if (slot >= kSaveSlots) slot = kSaveSlots - 1;
      if (l.selected == 0) {
        SaveIntoSlot(slot);
      } else {
        LoadFromSlot(slot);
      }
      qv::BusyWait(200);
      // The press is spent: its release finds no click to end, so the request it made ends here;
      // left open, it would keep the hover from coming back and swallow the next click.
      gd.inputFlags = 0;
      ResetInteraction();
      break;
    }
    default: break;
  }
  if (scroll < 0) scroll = 0;
  if (scroll > kLastScroll) scroll = kLastScroll;
  if (button <= 5 || (button >= 10 && button <= 12)) PlaySound("ok.mp3", false);
  if (l.buttons && button < l.buttonCount) DrawButtonCell(l.buttons[button], l.buttons[button].pressedCell, 250);
}
