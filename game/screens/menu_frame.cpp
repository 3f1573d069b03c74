// The menu screens' frame: which screen draws this frame, the click dispatch by the screen on
// which the hovered button was found, the frame the five menu screens share (party buttons,
// background, money and place lines, tabs, party cards) and the cancel that leaves a screen.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/party.h"
#include "runtime/game_view.h"
#include "screens/menu_screens.h"
#include "screens/screens.h"
#include "screens/text_fit.h"
#include "win32/clock.h"
#include "win32/text.h"

namespace {

// Mouse bits of gd.inputFlags: the left one makes ClickMenuScreen act, the right one makes
// RunMenuCancel leave. The pad's buttons come separately, in m_JoyButton.
constexpr uint32_t kLeftBit = 0x100;
constexpr uint32_t kRightBit = 0x200;

// A cell without width or height stands for a button that has no picture in that state;
// DrawButtonCell then draws nothing.
bool EmptyCell(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Where the party's buttons of a menu screen go: the first button, the first place (design
// units), the step between places and the size of each.
struct PARTY_ROW {
  int layout;
  int firstButton;
  int x, y;
  int stepX, stepY;
  int width, height;
};

// Returns how many entries of `rows` it filled. The rest stay uninitialised, so a caller may read
// no further than that count. The magic screen has two sets for the same four slots: a column
// going down by 30 and a row going right by 160.
int PartyRows(int screen, PARTY_ROW rows[2]) {
  switch (screen) {
    case SCREEN_STATUS: rows[0] = {4, 5, 0, 58, 105, 0, 103, 26}; return 1;
    case SCREEN_ITEMS: rows[0] = {5, 17, 2, 293, 160, 0, 156, 78}; return 1;
    case SCREEN_MAGIC:
      rows[0] = {6, 5, 0, 64, 0, 30, 103, 26};
      rows[1] = {6, 20, 2, 293, 160, 0, 156, 78};
      return 2;
    case SCREEN_EQUIPMENT: rows[0] = {7, 5, 0, 58, 105, 0, 103, 26}; return 1;
    case SCREEN_SYSTEM: rows[0] = {8, 18, 2, 293, 160, 0, 156, 78}; return 1;
    default: return 0;
  }
}

}  // namespace

// DrawMenuButtons, ClickMenuScreen and DrawHeldButton index gd.layouts with the result unchecked,
// so a screen sent to them needs a case here.
int MenuLayoutOf(int screen) {
  switch (screen) {
    case SCREEN_TITLE: return 0;
    case SCREEN_STATUS: return 4;
    case SCREEN_ITEMS: return 5;
    case SCREEN_MAGIC: return 6;
    case SCREEN_EQUIPMENT: return 7;
    case SCREEN_SYSTEM: return 8;
    case SCREEN_SETTINGS: return 9;
    case SCREEN_SAVELOAD: return 12;
    case SCREEN_PICTURES: return 16;
    default: return -1;
  }
}

// The tab order differs from the layout order: equipment is tab 2 with layout 7, magic is tab 3
// with layout 6.
int MenuTabScreen(int tab) {
  static const int kTabs[5] = {SCREEN_STATUS, SCREEN_ITEMS, SCREEN_EQUIPMENT, SCREEN_MAGIC, SCREEN_SYSTEM};
  return tab >= 0 && tab < 5 ? kTabs[tab] : -1;
}

// Searches MenuTabScreen's table, so the two directions cannot drift apart. Settings and save/load
// have no tab and give -1.
int MenuOwnTab(int screen) {
  for (int t = 0; t < 5; ++t)
    if (MenuTabScreen(t) == screen) return t;
  return -1;
}

// The cache compares pointers, not characters, so pass string literals: a buffer refilled with
// other text would get its first conversion back. The returned reference holds until a call with a
// new pointer grows the vector.
const std::string& MenuBig5(const char* utf8) {
  static std::vector<std::pair<const char*, std::string>> cache;
  for (auto& c : cache)
    if (c.first == utf8) return c.second;
  cache.emplace_back(utf8, qv::Utf8ToBig5(utf8));
  return cache.back().second;
}

// The cast drops the fraction: at a scale of 1.25, design x 53 becomes 66.25 and then pixel 66.
int GameView::DesignX(int x) const { return static_cast<int>(static_cast<float>(x) * m_Scale[2]); }
int GameView::DesignY(int y) const { return static_cast<int>(static_cast<float>(y) * m_Scale[3]); }

// Scales the four edges rather than a corner and a size, so rectangles that share a design edge
// also share the pixel edge. The two background halves meet at 512 this way, without a gap.
RECT GameView::DesignRect(int left, int top, int right, int bottom) const {
  return RECT{DesignX(left), DesignY(top), DesignX(right), DesignY(bottom)};
}

// screenRect is already in display pixels, and so is `dy`; it moves both edges, which keeps the
// button's height.
void GameView::DrawButtonCell(const UI_BUTTON& button, const RECT& cell, uint8_t level, int dy) {
  if (EmptyCell(cell)) return;
  RECT dst = button.screenRect;
  dst.top += dy;
  dst.bottom += dy;
  m_Engine.Render2D(GetUiTexture(button.texture), dst, cell, 0.9f, level, true);
}

// Passing the text through "%s" keeps a percent sign in it from being read as a format. Text
// beyond 255 bytes is cut.
void GameView::DrawMenuText(int x, int y, const char* text, int size, DWORD color, DWORD color2, BYTE style) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  m_Engine.RenderBig5(DesignX(x), DesignY(y), buffer, size, color, color2, style);
}

void GameView::ClearMenuLayouts() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  static const int kMenuLayouts[8] = {4, 5, 6, 7, 8, 9, 10, 12};
  for (int i : kMenuLayouts) {
    UI_LAYOUT& l = gd.layouts[i];
    l.selected = 0;
    std::memset(l.layoutState, 0, sizeof l.layoutState);
    std::memset(l.listA, 0, sizeof l.listA);
    std::memset(l.listB, 0, sizeof l.listB);
    // Layouts 4, 9 and 12 are left out here and keep their listC.
    if (i == 5 || i == 6 || i == 7 || i == 8 || i == 10) std::memset(l.listC, 0, sizeof l.listC);
  }
  // Has to follow the loop, which has just set this selection to 0: with the first party slot
  // empty it starts at 3 instead.
  gd.layouts[4].selected = gd.partyIds[0] == 0 ? 3 : 0;
}

// --- Drawing -------------------------------------------------------------------------------------

void GameView::DrawMenuScreen() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  // Stands before the cinematic check, so the slot views are released on leaving save/load even
  // while no menu is drawn.
  if (gd.screen != SCREEN_SAVELOAD) ReleaseSaveSlotViews();
  // RunMenuCancel is reached through the pages drawn below, so while the counter runs DrawMenuPage
  // can neither draw nor cancel.
  if (gd.cinematicCounter > 0) return;
  switch (gd.screen) {
    case SCREEN_TITLE: DrawTitleMenu(); break;
    case SCREEN_WALK: DrawWalkPanel(); break;
    case SCREEN_STATUS:
    case SCREEN_ITEMS:
    case SCREEN_MAGIC:
    case SCREEN_EQUIPMENT: DrawMenuPage(gd.screen); break;
    case SCREEN_SYSTEM: DrawSystemScreen(); break;
    case SCREEN_SETTINGS: DrawSettingsScreen(); break;
    case SCREEN_SAVELOAD: DrawSaveLoadScreen(); break;
    case SCREEN_PICTURES: DrawPictureScreen(); break;
    default: break;  // the shop draws itself; the other values show nothing
  }
}

// Closes up the gaps that empty party slots leave while each button keeps its slot number. With
// slots 0 and 2 filled on the items screen, button 17 spans x 2 to 158 and button 19 takes the
// second place, 162 to 318.
void GameView::LayOutPartyButtons(int screen) {
  GAME_DATA& gd = *m_GameData;
  PARTY_ROW rows[2];
  const int n = PartyRows(screen, rows);
  for (int k = 0; k < n; ++k) {
    const PARTY_ROW& row = rows[k];
    UI_LAYOUT& l = gd.layouts[row.layout];
    int place = 0;
    for (int slot = 0; slot < 4; ++slot) {
      const int b = row.firstButton + slot;
      if (!l.buttons || b >= l.buttonCount) continue;
      RECT& r = l.buttons[b].screenRect;
      if (gd.partyIds[slot] == 0) {
        // Puts an empty slot's button just outside the screen's top left corner; `place` does not
        // advance, so the next member takes the free place.
        r = RECT{-1, -1, 0, 0};
        continue;
      }
      const int x = row.x + row.stepX * place, y = row.y + row.stepY * place;
      r = DesignRect(x, y, x + row.width, y + row.height);
      ++place;
    }
  }
}

// Texture 10 fills the left 512 design units and texture 5 the other 128. Without `wholeTexels`
// the source stops one texel short on both axes, 511 x 479 and 127 x 479; DrawMenuPage asks for
// whole texels on the status screen only.
void GameView::DrawMenuBackground(bool wholeTexels) {
  const int e = wholeTexels ? 0 : 1;
  m_Engine.Render2D(GetUiTexture(10), DesignRect(0, 0, 512, 480), RECT{0, 0, 512 - e, 480 - e}, 0.9f, 255, false);
  m_Engine.Render2D(GetUiTexture(5), DesignRect(512, 0, 640, 480), RECT{0, 0, 128 - e, 480 - e}, 0.9f, 255, false);
}

void GameView::DrawMoneyAndPlace() {
  GAME_DATA& gd = *m_GameData;
  const DWORD colour = D3DCOLOR_ARGB(230, 255, 255, 255);
  char text[160];
  std::snprintf(text, sizeof text, "G: %d", gd.money);
  DrawMenuText(10, 462, text, m_FontSize[0], colour, 0, 0);
  std::string name;
  // The record's name may fill its array without a terminator, so strnlen bounds the copy. Without
  // a scene the name stays empty and the line shows just the position.
  if (const SCENE_DATA* s = SceneAt(gd, gd.curScene())) name.assign(s->name, strnlen(s->name, sizeof s->name));
  float x = 0.0f, z = 0.0f;
  if (m_Party[0]) {
    // The value printed after "Y:" is the world's z; without a first member both numbers stay 0.0.
    x = m_Party[0]->pos.x;
    z = m_Party[0]->pos.z;
  }
  // A long place name is cut with the mark so that the line ends inside the screen, whole.
  std::snprintf(text, sizeof text, "  X: %.1f  Y: %.1f", x, z);
  const std::string line = textfit::NameAndRest(m_Engine, name, text, m_FontSize[0], DesignX(638) - DesignX(300));
  DrawMenuText(300, 461, line.c_str(), m_FontSize[0], colour, 0, 0);
}

void GameView::DrawMenuButtons(int screen) {
  UI_LAYOUT& l = m_GameData->layouts[MenuLayoutOf(screen)];
  if (!l.buttons || l.buttonCount < 5) return;
  // The five tabs; each screen's own buttons come with its content.
  for (int b = 0; b < 5; ++b) DrawButtonCell(l.buttons[b], l.buttons[b].normalCell, 250);
  // The own tab is drawn again, pressed, over its normal cell; on the magic screen that is button
  // 3. A screen without a tab gives -1, which must not be used as an index.
  const int own = MenuOwnTab(screen);
  if (own >= 0) DrawButtonCell(l.buttons[own], l.buttons[own].pressedCell, 255);
}

// `k` counts the cards drawn, not the slots, so the lines close up as the buttons of
// LayOutPartyButtons do. The second card has x0 = 53 + 160 = 213 and its level at 260.
void GameView::DrawPartyCardLines(int screen) {
  GAME_DATA& gd = *m_GameData;
  const DWORD colour = D3DCOLOR_ARGB(240, 255, 255, 255);
  const DWORD outline = D3DCOLOR_ARGB(220, 5, 5, 5);
  const DWORD levelOutline = screen == SCREEN_ITEMS ? D3DCOLOR_ARGB(230, 5, 5, 5) : outline;
  const std::string& pair = MenuBig5("%d／%d");
  const int size = m_FontSize[0];
  int k = 0;
  for (int slot = 0; slot < 4; ++slot) {
    if (gd.partyIds[slot] == 0) continue;
    const int record = PartyFormIndex(gd, static_cast<uint32_t>(slot));
    // The record number is checked before it indexes gd.party; a slot without a usable record
    // draws no lines and leaves its place to the next.
    if (record < 0 || record >= kPartyRecords) continue;
    const CHAR_DATA& c = gd.party[record];
    const int x0 = 53 + 160 * k;
    char text[64];
    std::snprintf(text, sizeof text, "LV %d", c.level);
    DrawMenuText(x0 + 47, 351, text, size, colour, levelOutline, 1);
    std::snprintf(text, sizeof text, pair.c_str(), c.hp, c.maxHp);
    DrawMenuText(x0, 376, text, size, colour, outline, 1);
    std::snprintf(text, sizeof text, pair.c_str(), c.mp, c.maxMp);
    DrawMenuText(x0, 391, text, size, colour, outline, 1);
    std::snprintf(text, sizeof text, pair.c_str(), c.statC, c.maxStatC);
    DrawMenuText(x0, 407, text, size, colour, outline, 1);
    std::snprintf(text, sizeof text, "%d", c.exp);
    DrawMenuText(x0 + 15, 424, text, size, colour, levelOutline, 1);
    ++k;
  }
}

// The order matters. The party buttons get their rectangles before anything uses them, the
// background is drawn without blending and would cover whatever came earlier, and the card lines
// go over the page's content. The cancel comes last because it may release the UI textures and
// change gd.screen.
void GameView::DrawMenuPage(int screen) {
  LayOutPartyButtons(screen);
  DrawMenuBackground(screen == SCREEN_STATUS);
  DrawMoneyAndPlace();
  DrawMenuButtons(screen);
  switch (screen) {
    case SCREEN_STATUS: DrawStatusPage(); break;
    case SCREEN_ITEMS: DrawItemsPage(); break;
    case SCREEN_MAGIC: DrawMagicPage(); break;
    case SCREEN_EQUIPMENT: DrawEquipmentPage(); break;
    default: break;
  }
  if (screen == SCREEN_ITEMS || screen == SCREEN_MAGIC) DrawPartyCardLines(screen);
  RunMenuCancel(screen);
}

void GameView::RunMenuCancel(int screen) {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  const bool pad = e.m_JoyButton[1] != 0;
  // The right button cancels only while hoverButton is 0; the pad's button cancels whatever is
  // hovered.
  const bool right = (gd.inputFlags & kRightBit) != 0 && gd.hoverButton == 0;
  if (!pad && !right) return;
  PlaySound("cancel.mp3", false);
  if (screen == SCREEN_ITEMS || screen == SCREEN_EQUIPMENT) {
    if (m_IconCache[1] >= 0) e.CloseTextureMenu(m_IconCache[1]);
    // With both entries at -1, the check above keeps a later cancel from closing the same texture
    // twice.
    m_IconCache[0] = m_IconCache[1] = -1;
  }
  if (screen != SCREEN_SETTINGS && screen != SCREEN_PICTURES) ReleaseUiTextures();
  // A range test: a screen value added between these two would also go back to the walk screen.
  if (screen >= SCREEN_STATUS && screen <= SCREEN_SYSTEM) {
    gd.screen = SCREEN_WALK;
  } else if (screen == SCREEN_SETTINGS || screen == SCREEN_SAVELOAD) {
    // A visit from the system screen goes back there; any other goes to the title.
    gd.screen = gd.settingsReturn == SCREEN_SYSTEM ? SCREEN_SYSTEM : SCREEN_TITLE;
  } else {
    gd.screen = SCREEN_TITLE;
  }
  ResetInteraction();
  if (pad) {
    SetCursorPoint(POINT{m_SetGame.width, m_SetGame.height});
    // Cleared so that this press is not taken for a second cancel, by the screen just returned to,
    // before the pad is read again.
    e.m_JoyButton[1] = 0;
    qv::BusyWait(100);
  }
}

// --- Clicks --------------------------------------------------------------------------------------

void GameView::HandleScreenClick() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.inputMode == MODE_EVENT || gd.cinematicCounter != 0 || gd.screen == SCREEN_TITLE || gd.talkKind != 0) return;
  // hoverButton is an index into the layout of hoverScreen, so the two are used together;
  // gd.screen serves only for the title check above.
  switch (gd.hoverScreen) {
    case SCREEN_WALK: ClickWalkPanel(); break;
    case SCREEN_STATUS:
    case SCREEN_ITEMS:
    case SCREEN_MAGIC:
    case SCREEN_EQUIPMENT:
    case SCREEN_SYSTEM:
    case SCREEN_SETTINGS:
    case SCREEN_SAVELOAD: ClickMenuScreen(gd.hoverScreen); break;
    default: break;
  }
}

// Ends in one of three ways: nothing pressed draws the hover look, a press that may not act now
// draws the held look, and a press that may act goes on to the screen's own handler.
void GameView::ClickMenuScreen(int screen) {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  DrawFrameBox();
  UI_LAYOUT& l = gd.layouts[MenuLayoutOf(screen)];
  const int b = gd.hoverButton;
  if (!l.buttons || b < 0 || b >= l.buttonCount) return;
  const UI_BUTTON& button = l.buttons[b];
  const bool click = (gd.inputFlags & kLeftBit) != 0 || e.m_JoyButton[0] != 0;

  if (!click) {
    switch (screen) {
      case SCREEN_STATUS:
      case SCREEN_ITEMS:
      case SCREEN_MAGIC:
      case SCREEN_EQUIPMENT:
        if (b < 5) {
          DrawButtonCell(button, button.hoverCell, 250);
        } else if (screen == SCREEN_STATUS) {
          HoverStatusPage();
        } else if (screen == SCREEN_ITEMS) {
          HoverItemsPage();
        } else if (screen == SCREEN_MAGIC) {
          HoverMagicPage();
        } else {
          HoverEquipmentPage();
        }
        break;
      case SCREEN_SETTINGS:
        if (b == 0) DrawButtonCell(button, button.hoverCell, 250);
        break;
      default: DrawButtonCell(button, button.hoverCell, 250); break;
    }
    return;
  }

  // The common rules: the items, system and save/load screens act on the 100-ms tick only; the
  // others clear the input and the mailbox first. A mouse press acts once; a list's arrows go on
  // while the button is held (the pad's confirm button acts on every tick it is held).
  const bool ticked = screen == SCREEN_ITEMS || screen == SCREEN_SYSTEM || screen == SCREEN_SAVELOAD;
  const bool pad = e.m_JoyButton[0] != 0;
  // Returns before TakeLeftClick, so a mouse press is not used up between ticks; the pressed look
  // is drawn meanwhile to keep the button from flickering.
  if (ticked && !gd.tickFlags[1]) {
    if (!pad) DrawHeldButton(screen, b);
    return;
  }
  // For the pad the test stops at `!pad`, so TakeLeftClick is not called and no press is taken
  // from the mouse.
  if (!pad && !TakeLeftClick(RepeatsWhileHeld(screen, b))) {
    DrawHeldButton(screen, b);
    return;
  }
  // `b` and `pad` were copied above, so the dispatch below does not depend on the input cleared
  // here.
  if (!ticked) {
    gd.inputFlags = 0;
    ResetInteraction();
  }
  // padSelection follows a click on settings button 0, on save/load buttons 0 to 2 and on the tabs
  // elsewhere; other buttons leave it as it was.
  if (screen == SCREEN_SETTINGS) {
    if (b == 0) gd.padSelection = b;
  } else if (screen == SCREEN_SAVELOAD) {
    if (b < 3) gd.padSelection = b;
  } else if (b < 5) {
    gd.padSelection = b;
  }

  switch (screen) {
    case SCREEN_STATUS:
    case SCREEN_ITEMS:
    case SCREEN_MAGIC:
    case SCREEN_EQUIPMENT:
      if (b < 5) {
        // Changes gd.screen, while `screen` still names the screen clicked on; the sound test and
        // the pressed cell below rely on that.
        ClickMenuTab(screen, b);
        // The status screen clicks silently; the others sound for every tab but their own.
        if (screen != SCREEN_STATUS && MenuTabScreen(b) != screen) PlaySound("ok.mp3", false);
        DrawButtonCell(button, button.pressedCell, 250);
      } else if (screen == SCREEN_STATUS) {
        ClickStatusPage();
      } else if (screen == SCREEN_ITEMS) {
        ClickItemsPage();
      } else if (screen == SCREEN_MAGIC) {
        ClickMagicPage();
      } else {
        ClickEquipmentPage();
      }
      break;
    case SCREEN_SYSTEM: ClickSystemScreen(b); break;
    case SCREEN_SETTINGS: ClickSettingsScreen(b); break;
    case SCREEN_SAVELOAD: ClickSaveLoadScreen(b); break;
    default: break;
  }
}

// The numbers are button positions in each screen's layout, the arrows of its list, and must
// change with the layout. ClickMenuScreen hands the answer to TakeLeftClick.
bool GameView::RepeatsWhileHeld(int screen, int button) {
  switch (screen) {
    case SCREEN_ITEMS: return button == 10 || button == 11;
    case SCREEN_SYSTEM: return button == 11 || button == 12;
    case SCREEN_SAVELOAD: return button == 3 || button == 4;
    default: return false;
  }
}

void GameView::DrawHeldButton(int screen, int button) {
  // A button held down after it acted keeps its pressed look.
  GAME_DATA& gd = *m_GameData;
  const UI_LAYOUT& l = gd.layouts[MenuLayoutOf(screen)];
  if (!l.buttons || button < 0 || button >= l.buttonCount) return;
  // On the items screen buttons above 12, such as the party's from 17 on, get no pressed look;
  // status, magic, equipment and settings get none at all.
  const bool shown = screen == SCREEN_SYSTEM || screen == SCREEN_SAVELOAD || (screen == SCREEN_ITEMS && button <= 12);
  if (shown) DrawButtonCell(l.buttons[button], l.buttons[button].pressedCell, 250);
}

// Only switches gd.screen; the new page appears when DrawMenuScreen next runs. A click on the own
// tab, or a number outside 0 to 4, changes nothing.
void GameView::ClickMenuTab(int screen, int tab) {
  GAME_DATA& gd = *m_GameData;
  const int target = MenuTabScreen(tab);
  if (target < 0 || target == screen) return;
  gd.screen = target;
  if (target == SCREEN_SYSTEM) {
    // The story hints open at the end of their list.
    const int hints = CountHintEvents(gd);
    // With 10 hints the list starts at entry 4, so the last six show. With six or fewer the stored
    // position is left alone.
    if (hints > 6) gd.layouts[8].layoutState[1] = hints - 6;
  }
}
