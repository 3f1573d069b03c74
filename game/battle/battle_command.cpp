// The player's side of a party member's turn: the bar of eight commands, the skill and item
// lists, the choice of a target with its marker and information box, and cancelling.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle_view.h"
#include "data/party.h"
#include "screens/text_fit.h"
#include "win32/clock.h"
#include "win32/text.h"

namespace battle_view {
namespace {

// Faces are decided anew on each pass of RunCommandInput: kHidden is neither drawn nor clickable,
// kShown uses the cells from the button layout, and kAlternate uses the kAlt cells below.
enum Face { kHidden, kShown, kAlternate };

const RECT kAltNormal{259, 326, 326, 348};
const RECT kAltHover{259, 347, 326, 369};
const RECT kAltPressed{259, 368, 326, 390};

// Each channel keeps just its low 8 bits, so a value out of range wraps instead of saturating: 256
// becomes 0 and 300 becomes 44. Clamp computed values first, as ChooseTarget does.
DWORD Argb(int a, int r, int g, int b) { return D3DCOLOR_ARGB(a & 255, r & 255, g & 255, b & 255); }

// The seven command words go back to 0 (the command, the target, the list state).
void ClearCommandBlock(GAME_DATA& gd) {
  BattleCommand(gd) = 0;
  for (int i = 0; i < 6; ++i) BattleLayout(gd).layoutState[i] = 0;
}

// The member's turn ends here: no one is active, the member is idle with an empty gauge.
void EndTurnHere(GAME_DATA& gd, int m) {
  gd.inputFlags = 0;
  ClearCommandBlock(gd);
  // activeCombatant counts from 1 with 0 for nobody, while m counts from 0, so member m is
  // combatant m + 1.
  gd.battle.activeCombatant = 0;
  gd.battle.actionState[m] = ACT_IDLE;
  gd.battle.turnGauge[m] = 0;
}

// Replaces an actor's model with another file and builds it as an actor mesh.
void SwapModel(GameView& v, QUORVEXANI_V20* actor, const char* file, bool scaled) {
  if (!actor || !actor->model) return;
  QUORVEX& e = v.m_Engine;
  // Both release calls work on the model that Close then takes down, so they have to come first.
  // ReadAct afterwards loads the new file into the same actor, so pointers to the actor stay good.
  e.ReleaseSceneTexture(actor->model);
  e.ReleaseSceneVB(actor->model);
  e.Close(actor->model);
  e.ReadAct(actor, file);
  e.SetTextureFormat(0);
  e.SetRender(v.m_RenderMode, v.m_UseDot3, v.m_Dot3Amplitude, v.m_Dot3Channel);
  e.CreateMesh(actor->model, 1);
  // Scaling acts on the mesh just built, so it comes after CreateMesh. A model loaded with scaled
  // false keeps the size from its file.
  if (scaled) e.ScaleMesh(actor->model, 0.4f, 0.4f, 0.4f);
}

// Which face each command button shows this frame.
void DecideFaces(GAME_DATA& gd, int m, Face faces[9]) {
  const BATTLE_BLOCK& b = gd.battle;
  // Entry 0 is left unset because button 0 is the bar itself. Readers must start at 1.
  for (int i = 1; i <= 8; ++i) faces[i] = kShown;
  // This holds for whichever member is active, since no branch below touches BC_ESCAPE again.
  if (gd.eventBattle.flag) faces[BC_ESCAPE] = kHidden;
  const int32_t companion = CompanionOut(gd), heroForm = HeroFormActive(gd);
  const bool companionReady = gd.partyIds[3] != 0 && b.hp[3] > 0;
  if (m == 0) {
    faces[BC_ATTACK] = faces[BC_COMPANION] = faces[BC_HERO_FORM] = kHidden;
    if (gd.mainEvents[14].state == 2 && companionReady) faces[BC_COMPANION] = kShown;
    if (gd.mainEvents[85].state == 2 && companionReady) faces[BC_HERO_FORM] = kShown;
    if (b.battleCounter >= 280) faces[BC_ATTACK] = kShown;
    // A form already taken shows the alternate face whatever the tests above decided, so the hero
    // can change back, and the companion can't be called meanwhile.
    if (heroForm != 0) {
      faces[BC_HERO_FORM] = kAlternate;
      faces[BC_COMPANION] = kHidden;
    }
    // This test comes last on purpose of precedence: with the companion out it overrides the
    // attack and hero form faces set above, leaving the companion button as the way to call it
    // back.
    if (companion == 1 || companion == 2) {
      faces[BC_ATTACK] = kHidden;
      faces[BC_COMPANION] = kAlternate;
      faces[BC_HERO_FORM] = kHidden;
    }
  } else if (m == 1 || m == 2) {
    if (b.battleCounter <= 280) faces[BC_ATTACK] = kHidden;
    faces[BC_COMPANION] = faces[BC_HERO_FORM] = kHidden;
  } else {
    // On the companion's own turn the button shows its alternate face, because choosing it then
    // sends the companion back.
    faces[BC_ATTACK] = faces[BC_HERO_FORM] = kHidden;
    faces[BC_COMPANION] = kAlternate;
  }
}

// The pad walks the two-column grid of the bar.
void PadOnBar(HudPass& p) {
  GAME_DATA& gd = p.gd;
  const int* axis = p.e.m_JoyAxis;
  int column = gd.padSelection % 2, row = gd.padSelection / 2;
  // A negative selection would give a negative remainder and so a wrong column, so it starts from
  // the top left instead.
  if (gd.padSelection < 0) column = row = 0;
  if (axis[0] < 0) column -= 1;
  if (axis[0] > 0) column += 1;
  column = std::clamp(column, 0, 1);
  if (axis[1] < 0) row -= 1;
  if (axis[1] > 0) row += 1;
  row = std::clamp(row, 0, 3);
  // Selections 0 to 7 stand for buttons 1 to 8. From 5 (column 1, row 2) a push left gives 4,
  // which is button 5. Hidden buttons aren't skipped; the cursor can rest on one, but
  // RunCommandInput ignores it there.
  gd.padSelection = column + 2 * row;
  if (const UI_BUTTON* b = p.ButtonAt(kBattleLayout, gd.padSelection + 1)) {
    // The cursor goes to the middle of the button, a third of its height up from the bottom, so
    // the ordinary hover and click tests serve the pad too.
    const RECT& r = b->screenRect;
    p.v.SetCursorPoint(POINT{r.left + (r.right - r.left) / 2, r.bottom - (r.bottom - r.top) / 3});
  }
  gd.hoverButton = gd.padSelection;
}

// The width an information box needs for a line drawn 2 pixels in from its left edge, as the
// engine lays the line out (letters and digits may take more than the byte count allows for),
// with 2 pixels to spare on the right.
int HeldWidth(HudPass& p, const std::string& line, int size) {
  // MeasureBig5 is handed a writable buffer, so it gets a copy and the caller's line stays
  // untouched.
  std::string text = line;
  return p.e.MeasureBig5(text.data(), size) + 4;
}

// The information box beside the cursor for the hovered target.
void TargetInfo(HudPass& p, int command, int target, bool enemy) {
  GAME_DATA& gd = p.gd;
  const BATTLE_BLOCK& b = gd.battle;
  std::string l1, l2;
  char number[32];
  // Both lambdas format into the one number buffer. Each copies the digits into its own string
  // before returning, so the calls don't disturb each other.
  auto line1 = [&](const CHAR_DATA& c, const char* gap) {
    std::snprintf(number, sizeof number, "%d", c.level);
    l1 = std::string(RecordText(c.name)) + gap + Big5("Ｌｖ.") + number;
  };
  auto line2 = [&](int32_t hp) {
    std::snprintf(number, sizeof number, "%d", hp);
    l2 = Big5("ＨＰ：") + number;
  };
  if (enemy) {
    if (target < 1 || target > 3) return;
    const int id = b.enemyIds[target - 1];
    if (id >= kCharacterCount) return;
    line1(gd.characters[id], "  ");
    // Hit points of the enemies follow the four party entries: target 1 reads hp[4] and target 3
    // reads hp[6], while its id comes from enemyIds[target - 1].
    line2(b.hp[3 + target]);
  } else {
    if (target < 1 || target > 4) return;
    // For an item the name and level come from the party record of that slot; for other commands
    // the slot's id is looked up in the character table. The hit points come from the battle block
    // either way.
    if (command == BC_ITEM) {
      line1(gd.party[target - 1], " ");
    } else {
      const int id = gd.partyIds[target - 1];
      if (id >= kCharacterCount) return;
      line1(gd.characters[id], "  ");
    }
    line2(b.hp[target - 1]);
  }
  const POINT c = p.v.GetCursorPoint();
  // This length is in bytes, and a full-width BIG5 character takes two of them.
  const int n = static_cast<int>(std::max(l1.size(), l2.size()));
  // With 14 bytes in the longer line the box is at least 14 * 8 + 30 = 142 pixels wide, and wider
  // if either measured line needs it.
  const int w = std::max({n * 8 + 30, HeldWidth(p, l1, 13), HeldWidth(p, l2, 12)});
  int x = c.x + 32, y = c.y;
  // The box is pushed back to leave 16 pixels on the right and 10 below. In a view 640 wide, a box
  // of 142 at x = 520 would end at 662, past 624, so x becomes 482.
  if (x + w > p.width - 16) x = p.width - w - 16;
  if (y + 32 > p.height - 10) y = p.height - 42;
  p.Fill(x, y, w, 32, 0.1f, Argb(220, 170, 230, 250));
  p.Outline(x - 1, y - 1, w + 1, 33, 0.09f, Argb(200, 10, 10, 10));
  p.Text(x + 2, y + 2, l1, 13, Argb(230, 10, 10, 10), 0, 0);
  p.Text(x + 2, y + 18, l2, 12, Argb(230, 70, 130, 150), 0, 0);
}

// The tooltip of a list row under the cursor.
void RowTooltip(HudPass& p, int command, int row) {
  GAME_DATA& gd = p.gd;
  // The row counts from 0 here. For an item the cost array holds the quantity left, as BuildList
  // stores it, which is why the item text below shows it as the remaining number.
  const int id = BattleListIds(gd)[row], cost = BattleListCosts(gd)[row];
  std::string l1, l2;
  char number[32];
  std::snprintf(number, sizeof number, "%d", cost);
  if (command == BC_ITEM) {
    if (id >= kItemCount) return;
    const ITEM_DATA& item = gd.items[id];
    l1 = std::string(RecordText(item.description));
    l2 = std::string(RecordText(item.name)) + Big5("：剩餘 ") + number + Big5(" 個");
  } else {
    if (id >= kMagicCount) return;
    const MAGIC_DATA& magic = gd.magics[id];
    l1 = std::string(RecordText(magic.description));
    const char* pool = magic.magicChoiceA == 1   ? "ＨＰ"
                       : magic.magicChoiceA == 2 ? "ＭＰ"
                       : magic.magicChoiceA == 3 ? "ＳＰ"
                                                 : "ＡＰ";
    l2 = std::string(RecordText(magic.name)) + Big5("：消耗 ") + number + " " + Big5(pool);
  }
  const POINT c = p.v.GetCursorPoint();
  const int n = static_cast<int>(std::max(l1.size(), l2.size()));
  int x = c.x + 32, y = c.y, w = 0, h = 0;
  std::vector<std::string> described;
  // Three layouts follow: the name line alone, two short lines, or the name over a wrapped
  // description. The drawing code at the end repeats these same tests, so a change to a condition
  // here must be made there too.
  if (l1.empty()) {
    w = std::max(n * 8 + 20, HeldWidth(p, l2, 12));
    h = 17;
    if (y + 17 > p.height - 10) y = p.height - 27;
  } else if (n <= 30) {
    w = std::max({n * 8 + 20, HeldWidth(p, l1, 13), HeldWidth(p, l2, 12)});
    h = 32;
    if (y + 32 > p.height - 10) y = p.height - 42;
  } else {
    // The description in two lines as wide as 15 BIG5 characters (the 30 bytes of them the box
    // is made for), broken where the engine breaks lines; one that two such lines do not hold
    // takes wider lines, as wide as it needs up to the view's width, and beyond that ends in the
    // mark "…".
    int lineWidth = 15 * 15 - 3;
    const int widest = p.width - 16 - 4;
    described = textfit::WrapLines(p.e, l1, 12, lineWidth, 0);
    while (described.size() > 2 && lineWidth < widest) {
      lineWidth = std::min(lineWidth + 8, widest);
      described = textfit::WrapLines(p.e, l1, 12, lineWidth, 0);
    }
    // The loop needs the full line count and so passes 0; just the description that still doesn't
    // fit is wrapped again with a limit of 2.
    if (described.size() > 2) described = textfit::WrapLines(p.e, l1, 12, lineWidth, 2);
    w = 242;
    for (const std::string& line : described) w = std::max(w, HeldWidth(p, line, 12));
    w = std::max(w, HeldWidth(p, l2, 13));
    h = 47;
    if (y + 47 > p.height - 10) y = p.height - 57;
  }
  if (x + w > p.width - 16) x = p.width - w - 16;
  p.Fill(x, y, w, h, 0.1f, Argb(220, 170, 230, 250));
  p.Outline(x - 1, y - 1, w + 1, h + 1, 0.09f, Argb(200, 10, 10, 10));
  const DWORD dark = Argb(230, 10, 10, 10), light = Argb(230, 70, 130, 150);
  if (l1.empty()) {
    p.Text(x + 2, y + 2, l2, 12, dark, 0, 0);
  } else if (n <= 30) {
    p.Text(x + 2, y + 2, l1, 13, dark, 0, 0);
    p.Text(x + 2, y + 18, l2, 12, light, 0, 0);
  } else {
    p.Text(x + 2, y + 2, l2, 13, dark, 0, 0);
    // The description lines start at y + 16 and y + 31, which is why the box is 47 high and why
    // two lines are the limit.
    for (size_t i = 0; i < described.size(); ++i) p.Text(x + 2, y + 16 + 15 * static_cast<int>(i), described[i], 12, light, 0, 0);
  }
}

// The party record whose magic list a member uses in battle.
int BattleMagicRecord(GAME_DATA& gd, int m) {
  // A record of a special form counts only while that form is active. Index 4 or 5 falls back to
  // the hero's record 0, and 6 or 7 to the companion's record 3, so the plain magic list is used
  // until the change is made.
  int r = PartyFormIndex(gd, static_cast<uint32_t>(m));
  const int32_t heroForm = HeroFormActive(gd), companion = CompanionOut(gd);
  if (r == 4 && heroForm != 1) r = 0;
  if (r == 5 && heroForm != 2) r = 0;
  if (r == 6 && companion != 1) r = 3;
  if (r == 7 && companion != 2) r = 3;
  if (r == 8 && gd.characters[1].form == 0) r = 1;
  return std::clamp(r, 0, kPartyRecords - 1);
}

// Rebuilds the visible list of the command: the matching entries counted, rows from the top.
void BuildList(GAME_DATA& gd, int command, int m) {
  int32_t& count = BattleListCount(gd);
  int32_t* ids = BattleListIds(gd);
  int32_t* costs = BattleListCosts(gd);
  int32_t* sources = BattleListSources(gd);
  count = 0;
  // Unfilled rows stay at id 0, which RunList and RunChosenCommand treat as empty.
  for (int i = 0; i < 6; ++i) ids[i] = costs[i] = sources[i] = 0;
  const int top = BattleListTop(gd), tab = BattleListTab(gd);
  int row = 0;
  auto add = [&](int id, int cost, int source) {
    // Matches outside the window are counted but not stored. With top = 2 and 10 matches, entries
    // 2 to 7 fill the six rows and count ends at 10, which the scroll limits rely on.
    if (count >= top && count <= top + 5 && row < 6) {
      ids[row] = id;
      costs[row] = cost;
      sources[row] = source;
      ++row;
    }
    ++count;
  };
  if (command == BC_ITEM) {
    // A tab other than 0 or 1 gives -1 as the category to match.
    const int category = tab == 1 ? 3 : (tab == 0 ? 0 : -1);
    for (int s = 0; s < kInventorySlots; ++s) {
      const int id = gd.inventoryIds[s], qty = gd.inventoryQty[s];
      if (id <= 0 || id >= kItemCount || qty <= 0) continue;
      // The inventory slot is kept as the source, since the row on screen says nothing of where
      // the item lies; ChooseTarget takes the used item from that slot.
      if (gd.items[id].category == category) add(id, qty, s);
    }
    return;
  }
  const CHAR_DATA& record = gd.party[BattleMagicRecord(gd, m)];
  // The tabs don't follow the order of the kinds: tab 1 lists kind 2 and tab 2 lists kind 1.
  // BC_SPECIAL ignores the tab and filters by kind and usage.
  static const int kTabKinds[3] = {0, 2, 1};
  for (int i = 0; i < kMagicListSize; ++i) {
    const int id = record.magicList[i];
    if (id <= 0 || id >= kMagicCount) continue;
    const MAGIC_DATA& magic = gd.magics[id];
    const bool match = command == BC_SPECIAL ? (magic.kind == 3 && magic.usage == 1)
                                              : (tab >= 0 && tab <= 2 && magic.kind == kTabKinds[tab]);
    if (match) add(id, magic.cost, i);
  }
}

// The list of a magic, special or item command while no row is chosen.
void RunList(HudPass& p, int command, int m) {
  GAME_DATA& gd = p.gd;
  const bool magicLike = command != BC_ITEM;
  if (const UI_BUTTON* back = p.ButtonAt(kBattleLayout, 15)) p.Button(*back, back->normalCell, 0.9f, 250, true);
  if (command == BC_SPECIAL) BattleListTab(gd) = 1;
  BuildList(gd, command, m);
  const int32_t count = BattleListCount(gd);
  int32_t* ids = BattleListIds(gd);
  int32_t* costs = BattleListCosts(gd);
  // Besides hiding arrows and thumb for a list that fits, this test keeps the divisor count - 6
  // below from being zero.
  if (count > 6) {
    for (int b : {16, 17}) {
      if (const UI_BUTTON* arrow = p.ButtonAt(kBattleLayout, b)) p.Button(*arrow, arrow->normalCell, 0.9f, 250, true);
    }
    if (UI_BUTTON* thumb = p.ButtonAt(kBattleLayout, 18)) {
      // The thumb is moved in a copy, so the shift isn't added to the layout again on the next
      // frame.
      UI_BUTTON moved = *thumb;
      // The thumb travels 31 pixels over the whole scroll range. With 10 entries and top = 2 the
      // shift is 2 * 31 / 4 = 15; at the last top, 4, it is 31.
      const int shift = BattleListTop(gd) * 31 / (count - 6);
      moved.screenRect.top += shift;
      moved.screenRect.bottom += shift;
      p.Button(moved, moved.normalCell, 0.9f, 250, true);
    }
  }
  // The hover was stored by the row loop at the end of an earlier pass, so the id is checked again
  // against the list just rebuilt. Rows 1 to 6 are buttons 25 to 30.
  const int hover = BattleListHover(gd);
  if (hover >= 1 && hover <= 6 && ids[hover - 1] > 0) {
    if (const UI_BUTTON* row = p.ButtonAt(kBattleLayout, 24 + hover)) {
      p.Fill(row->screenRect.left, row->screenRect.top, static_cast<int>(111 * p.sx), static_cast<int>(16 * p.sy), 0.2f,
             Argb(100, 200, 200, 150));
    }
  }
  int tooltipRow = -1;
  for (int r = 0; r < 6; ++r) {
    if (ids[r] <= 0 || costs[r] <= 0) continue;
    const UI_BUTTON* row = p.ButtonAt(kBattleLayout, 25 + r);
    if (!row) continue;
    const bool item = command == BC_ITEM;
    const char* name = item ? (ids[r] < kItemCount ? gd.items[ids[r]].name : "")
                            : (ids[r] < kMagicCount ? gd.magics[ids[r]].name : "");
    DWORD colour = Argb(235, 245, 245, 245);
    // A magic the member can't choose is greyed but still drawn with its tooltip. The click loop
    // below makes the same CanChooseMagic test, so colour and behaviour agree.
    if (!item && ids[r] < kMagicCount && !CanChooseMagic(gd, m, gd.magics[ids[r]].magicChoiceA, costs[r])) {
      colour = Argb(235, 190, 190, 190);
    }
    // The name stays inside its row; a longer one ends in the mark "…".
    p.TextIn(row->screenRect.left + 1, row->screenRect.right, row->screenRect.top, std::string(RecordText(name, 32)),
             p.v.m_FontSize[1], colour, Argb(220, 5, 5, 5), 1);
    if (HudPass::Inside(row->screenRect, p.cursor)) tooltipRow = r;
  }
  if (tooltipRow >= 0) RowTooltip(p, command, tooltipRow);

  // Arrows, only while drawn: a click moves the list one entry, a held button one more at each
  // 100-ms tick (the pad's button one entry per frame).
  int32_t& top = BattleListTop(gd);
  if (count > 6 && p.Click()) {
    const UI_BUTTON* up = p.ButtonAt(kBattleLayout, 16);
    const UI_BUTTON* down = p.ButtonAt(kBattleLayout, 17);
    const bool onUp = up && HudPass::Inside(up->screenRect, p.cursor);
    const bool onDown = down && HudPass::Inside(down->screenRect, p.cursor);
    const bool mouse = (gd.inputFlags & 0x100) != 0;
    // TakeLeftClick is asked only when the cursor is on an arrow and the input came from the
    // mouse; a pad press passes straight through.
    if ((onUp || onDown) && (!mouse || p.v.TakeLeftClick(true))) {
      if (onUp) top -= 1;
      if (onDown) top += 1;
    }
  }
  // The order of min and max matters. With 4 entries count - 6 is -2, and the outer max brings it
  // back to 0. The new top shows on the next pass, as the rows were built before it changed.
  top = std::max(std::min(top, count - 6), 0);

  // Tabs.
  std::vector<std::pair<int, int>> tabs;
  if (command == BC_MAGIC) tabs = {{21, 0}, {22, 1}, {23, 2}};
  if (command == BC_ITEM) tabs = {{19, 0}, {20, 1}};
  if (command == BC_SPECIAL) {
    if (const UI_BUTTON* special = p.ButtonAt(kBattleLayout, 24))
      p.Button(*special, special->pressedCell, 0.9f, 250, true);
  }
  for (const auto& [button, tab] : tabs) {
    const UI_BUTTON* t = p.ButtonAt(kBattleLayout, button);
    if (!t) continue;
    RECT src = t->normalCell;
    if (HudPass::Inside(t->screenRect, p.cursor)) {
      src = t->hoverCell;
      if (p.Click()) {
        gd.padSelection = 0;
        gd.inputFlags = 0;
        BattleListTab(gd) = tab;
      }
    }
    // The chosen tab's pressed cell wins over the hover cell, also right after the click above.
    if (BattleListTab(gd) == tab) src = t->pressedCell;
    p.Button(*t, src, 0.9f, 250, true);
  }

  // The pad steps over the tabs and the filled rows.
  if (gd.inputArg == 1024 && gd.tickFlags[1]) {
    static const int kMagicOrder[9] = {21, 22, 23, 25, 26, 27, 28, 29, 30};
    static const int kItemOrder[9] = {19, 20, 25, 26, 27, 28, 29, 30, 31};
    const int* order = command == BC_MAGIC ? kMagicOrder : kItemOrder;
    const int old = std::clamp(gd.padSelection, 0, 8);
    int sel = old;
    const int* axis = p.e.m_JoyAxis;
    if (axis[0] < 0 || axis[1] < 0) sel = old - 1;
    if (axis[0] > 0 || axis[1] > 0) sel += 1;
    sel = std::clamp(sel, 0, 8);
    const int button = order[sel];
    // Button 31 at the end of the item order lies past the six rows. The range test stands first
    // so that ids and costs aren't read beyond their last row; empty rows are refused as well.
    const bool refused = button >= 25 && (button - 25 >= 6 || ids[button - 25] <= 0 || costs[button - 25] <= 0);
    if (refused) {
      gd.padSelection = old;
    } else {
      const UI_BUTTON* b = p.ButtonAt(kBattleLayout, button);
      RECT r = b ? b->screenRect : RECT{0, 0, 0, 0};
      int w = r.right - r.left, h = r.bottom - r.top;
      // A button counts as a place to go only if it is at least 4 pixels wide and 6 high. A
      // missing one has a zero rectangle and fails this too, and the cursor returns to the old
      // button.
      if (w / 2 > 1 && h / 3 > 1) {
        gd.padSelection = sel;
      } else {
        gd.padSelection = old;
        const UI_BUTTON* back = p.ButtonAt(kBattleLayout, order[old]);
        r = back ? back->screenRect : RECT{0, 0, 0, 0};
        w = r.right - r.left;
        h = r.bottom - r.top;
      }
      p.v.SetCursorPoint(POINT{r.left + w / 2, r.bottom - h / 3});
    }
    gd.hoverButton = gd.padSelection;
  }

  // The rows take the choice.
  for (int n = 1; n <= 6; ++n) {
    const UI_BUTTON* row = p.ButtonAt(kBattleLayout, 24 + n);
    if (!row || !HudPass::Inside(row->screenRect, p.cursor)) continue;
    if (ids[n - 1] <= 0 || costs[n - 1] <= 0) continue;
    if (magicLike) {
      if (ids[n - 1] >= kMagicCount) continue;
      if (!CanChooseMagic(gd, m, gd.magics[ids[n - 1]].magicChoiceA, costs[n - 1])) continue;
    }
    BattleListHover(gd) = n;
    if (p.Click()) {
      gd.padSelection = 0;
      gd.inputFlags = 0;
      // Once a row is set, RunChosenCommand stops calling RunList, so the list is no longer
      // rebuilt and ids, costs and sources stay as they were at the click. ChooseTarget depends on
      // that.
      BattleListRow(gd) = n;
    }
  }
}

// The marker over the hovered target, its information box, and the click that confirms it.
void ChooseTarget(HudPass& p, int command, int m, int target) {
  GAME_DATA& gd = p.gd;
  BATTLE_BLOCK& b = gd.battle;
  // The hover is stored even when it is 0, so moving off a target clears the former one.
  BattleHoverTarget(gd) = target;
  if (target <= 0) return;
  // Kinds 0 and 3 are aimed at enemies. RunChosenCommand uses the same rule to decide which picker
  // supplies the target, so both must change together, or a party number would be read as an enemy
  // number.
  const bool enemy = command == BC_ATTACK || ((command == BC_MAGIC || command == BC_SPECIAL) && [&] {
                       const int row = BattleListRow(gd);
                       const int id = row >= 1 && row <= 6 ? BattleListIds(gd)[row - 1] : 0;
                       const int kind = id > 0 && id < kMagicCount ? gd.magics[id].kind : -1;
                       return kind == 0 || kind == 3;
                     }());
  // Pulse.
  const int pulse = command == BC_ATTACK ? 0 : (command == BC_ITEM ? 1 : 2);
  // The brightness moves one step per tick and turns round at 160 and 240. Attack, item and magic
  // each keep their own value and step.
  if (gd.tickFlags[3]) {
    int& value = p.v.m_TargetPulse[pulse];
    int& step = p.v.m_TargetPulseStep[pulse];
    value += step;
    if (value >= 240) step = -step;
    else if (value <= 160) step = -step;
  }
  // Marker on the target's standing spot.
  const int key = SceneKey(gd, p.v.m_Scene);
  int spot = 0;
  QUORVEXANI_V20* actor = nullptr;
  if (enemy && target <= 3) {
    // The party's spots are entries 0 to 3 and the enemies' start at 5, so enemy target 1 reads
    // spotChild[5].
    spot = b.spotChild[4 + target];
    actor = p.v.m_NpcSlot[target - 1];
  } else if (!enemy && target <= 4) {
    spot = b.spotChild[target - 1];
    actor = p.v.m_Party[target - 1];
  }
  const D3DXVECTOR3 base = SpotPosition(p.e, p.v.m_Scene, spot, key);
  float s = 0.0f;
  if (actor && actor->model) {
    const D3DXVECTOR3& mx = actor->model->boxMax;
    // The marker follows the model's largest box extent within 15 to 20. An enemy of 60 gives 18;
    // a member of 12 gives 10.8 and is raised to 15, as is a target without a model.
    s = std::max(mx.x, std::max(mx.y, mx.z)) * (enemy ? 0.3f : 0.9f);
  }
  s = std::clamp(s, 15.0f, 20.0f);
  const int pv = std::clamp(p.v.m_TargetPulse[pulse], 0, 255);
  p.Face(23, D3DXVECTOR3(base.x, base.y + s / 2, base.z), s, Argb(pv, pv, pv, pv));
  TargetInfo(p, command, target, enemy);
  if (!p.Click()) return;
  gd.padSelection = 0;
  // A nonzero target closes the choice: RunChosenCommand no longer calls this method for the
  // command, and RunCancel refuses to take it back.
  BattleTarget(gd) = target;
  const int row = BattleListRow(gd);
  const int id = row >= 1 && row <= 6 ? BattleListIds(gd)[row - 1] : 0;
  switch (command) {
    case BC_ATTACK:
      b.actionState[m] = ACT_ORDERED;
      break;
    case BC_MAGIC:
    case BC_SPECIAL:
      b.actionState[m] = ACT_ORDERED;
      b.actionMagic = static_cast<uint8_t>(id);
      // The cost is paid here at confirmation and not when the row is picked, so cancelling during
      // target choice has nothing to give back.
      if (id > 0 && id < kMagicCount) CostPool(gd, m, gd.magics[id].magicChoiceA) -= BattleListCosts(gd)[row - 1];
      b.effectStarted = 0;
      break;
    case BC_ITEM: {
      b.actionState[m] = ACT_ITEM;
      b.actionItem = static_cast<uint8_t>(id);
      // The last magic's id is cleared so that the item action doesn't carry it along.
      b.actionMagic = 0;
      // The index needs no check of its own, because RunChosenCommand lets an item through only
      // with a row from 1 to 6.
      const int slot = BattleListSources(gd)[row - 1];
      if (slot >= 0 && slot < kInventorySlots) {
        // Using the last one clears the id together with the quantity, so the slot becomes empty.
        // The recount has to follow either change.
        if (gd.inventoryQty[slot] <= 1) {
          gd.inventoryIds[slot] = 0;
          gd.inventoryQty[slot] = 0;
        } else {
          gd.inventoryQty[slot] -= 1;
        }
        RecountInventory(gd);
      }
      b.effectStarted = 0;
      break;
    }
    default:
      break;
  }
}

// Called on each pass while a command is set. Companion, pass, hero form and escape finish in one
// call; attack, magic, special and item stay set over many frames while list and target are
// chosen. Their progress lives in the command words, not in this method.
void RunChosenCommand(HudPass& p, int m, int key) {
  GAME_DATA& gd = p.gd;
  BATTLE_BLOCK& b = gd.battle;
  const int command = BattleCommand(gd);
  switch (command) {
    case BC_ATTACK:
      // Before key 290 an attack is dropped at once and the command bar is free again.
      if (key < 290) {
        gd.inputFlags = 0;
        ClearCommandBlock(gd);
        return;
      }
      if (BattleTarget(gd) == 0) ChooseTarget(p, command, m, p.v.PickEnemy(key));
      return;
    case BC_COMPANION: {
      const bool secondForm = gd.party[3].form != 0;
      int32_t& out = CompanionOut(gd);
      const char* file;
      if (out == 0) {
        out = secondForm ? 2 : 1;
        file = secondForm ? "att\\att014.qva" : "att\\att012.qva";
      } else {
        out = 0;
        file = secondForm ? "man\\man013.qva" : "man\\man011.qva";
      }
      // The flag is read after out has changed, so the model is scaled when the companion comes
      // out and keeps its file's size when it goes back.
      SwapModel(p.v, p.v.m_Party[3], file, out != 0);
      EndTurnHere(gd, m);
      return;
    }
    case BC_PASS:
      EndTurnHere(gd, m);
      return;
    case BC_HERO_FORM: {
      int32_t& form = HeroFormActive(gd);
      const char* file = nullptr;
      if (form == 0) {
        // Just forms 1 and 2 name a file. Another value leaves file null and form at 0, and the
        // command ends without costing the turn.
        const int byte = gd.party[0].form;
        if (byte == 1) {
          form = 1;
          file = "att\\att002.qva";
        } else if (byte == 2) {
          form = 2;
          file = "att\\att003.qva";
        }
      } else {
        form = 0;
        file = "att\\att001.qva";
      }
      if (!file) {
        // The hero has no other form to take: the command is dropped.
        gd.inputFlags = 0;
        ClearCommandBlock(gd);
        return;
      }
      SwapModel(p.v, p.v.m_Party[0], file, false);
      EndTurnHere(gd, m);
      return;
    }
    case BC_ESCAPE:
      gd.inputFlags = 0;
      ClearBattleCommandWords(gd);
      b.activeCombatant = 0;
      b.battlePhase = PHASE_ESCAPED;
      b.phaseDone = 1;
      b.actionState[m] = ACT_IDLE;
      b.turnGauge[m] = 0;
      gd.encounterDistance = 0.0f;
      gd.encounterStart = VEC3{0, 0, 0};
      return;
    case BC_MAGIC:
    case BC_SPECIAL:
    case BC_ITEM: {
      // Row 0 means the list is still open. The row chosen in RunList leads to target choice on a
      // later pass, since this call returns at once.
      if (BattleListRow(gd) == 0) {
        RunList(p, command, m);
        return;
      }
      const int row = BattleListRow(gd);
      if (row < 1 || row > 6) return;
      const int id = BattleListIds(gd)[row - 1];
      if (id <= 0 || BattleListCosts(gd)[row - 1] <= 0 || BattleTarget(gd) != 0) return;
      bool enemy = false;
      if (command != BC_ITEM && id < kMagicCount) enemy = gd.magics[id].kind == 0 || gd.magics[id].kind == 3;
      ChooseTarget(p, command, m, enemy ? p.v.PickEnemy(key) : p.v.PickPartyMember(key));
      return;
    }
    default:
      return;
  }
}

}  // namespace

// Runs the bar for the active party member, from scene key 150 until the member's state reaches
// ACT_RUN_IN. The pad moves the cursor first, then the buttons are tested against it, and a chosen
// command is run last, so a click takes effect in the same pass.
void RunCommandInput(HudPass& p) {
  GAME_DATA& gd = p.gd;
  BATTLE_BLOCK& b = gd.battle;
  const int key = SceneKey(gd, p.v.m_Scene);
  if (key < 150 || b.activeCombatant < 1 || b.activeCombatant > 4) return;
  const int m = b.activeCombatant - 1;
  if (b.actionState[m] >= ACT_RUN_IN) return;
  if (const UI_BUTTON* bar = p.ButtonAt(kBattleLayout, 0)) p.Button(*bar, bar->normalCell, 0.9f, 250, true);
  if (BattleCommand(gd) == 0 && p.PadMode()) PadOnBar(p);
  Face faces[9];
  DecideFaces(gd, m, faces);
  for (int i = 1; i <= 8; ++i) {
    if (faces[i] == kHidden) continue;
    const UI_BUTTON* button = p.ButtonAt(kBattleLayout, i);
    if (!button) continue;
    const bool alt = faces[i] == kAlternate;
    RECT src = alt ? kAltNormal : button->normalCell;
    // Hover and click work only while no command is set. As the click sets it, the buttons after
    // it in the loop can't react to the same click.
    if (BattleCommand(gd) == 0 && HudPass::Inside(button->screenRect, p.cursor)) {
      src = alt ? kAltHover : button->hoverCell;
      if (p.Click()) {
        gd.padSelection = 0;
        gd.inputFlags = 0;
        // The button's number is the command's value, so layout, faces array and BC_ constants
        // must keep the same numbering.
        BattleCommand(gd) = i;
        b.actionState[m] = ACT_CHOOSE;
        src = alt ? kAltPressed : button->pressedCell;
      }
    }
    p.Button(*button, src, 0.9f, 250, true);
  }
  if (BattleCommand(gd) > 0) RunChosenCommand(p, m, key);
}

// Drops the command, list and target words together, so cancelling from a list or from target
// choice leads back to the bar rather than one step up. The member stays active and keeps its
// state.
void RunCancel(HudPass& p) {
  GAME_DATA& gd = p.gd;
  BATTLE_BLOCK& b = gd.battle;
  if (!p.Cancel()) return;
  // A cancel takes back a choice still being made: once the target is confirmed, or while any
  // combatant acts, the command words belong to the action and stay.
  if (b.activeCombatant < 1 || b.activeCombatant > 4) return;
  if (b.actionState[b.activeCombatant - 1] != ACT_CHOOSE || BattleTarget(gd) != 0) return;
  // The pressed state is cleared by hand so that this press isn't taken for a second cancel before
  // the engine sets the button again.
  if (p.e.m_JoyButton[1] != 0) {
    p.e.m_JoyButton[1] = 0;
    qv::BusyWait(100);
  }
  gd.padSelection = 0;
  gd.inputFlags = 0;
  ClearCommandBlock(gd);
}

}  // namespace battle_view

// Returns the enemy's number from 1 to 3, or 0 for none; the scene key passed in is not used. In
// pad mode a living enemy at the selection is returned directly, otherwise the cursor decides as
// with the mouse.
int GameView::PickEnemy(int) {
  if (!m_GameData) return 0;
  GAME_DATA& gd = *m_GameData;
  const BATTLE_BLOCK& b = gd.battle;
  if (battle_view::HudPass(*this).PadMode()) {
    int sel = gd.padSelection;
    if (m_Engine.m_JoyAxis[0] < 0 || m_Engine.m_JoyAxis[1] < 0) sel -= 1;
    if (m_Engine.m_JoyAxis[0] > 0 || m_Engine.m_JoyAxis[1] > 0) sel += 1;
    sel = std::clamp(sel, 0, 2);
    gd.padSelection = sel;
    if (b.enemyIds[sel] != 0 && b.hp[kFirstEnemy + sel] >= 1) return sel + 1;
  }
  const POINT c = GetCursorPoint();
  if (c.x < 1 || c.x > m_ViewRect.right - 1 || c.y < 1 || c.y > m_ViewRect.bottom - 1) return 0;
  // InitPick sets up the ray for the cursor's point, so it has to run before the Pick tests below.
  m_Engine.InitPick(c.x, c.y);
  for (int i = 0; i < 3; ++i) {
    const QUORVEXANI_V20* actor = m_NpcSlot[i];
    if (b.enemyIds[i] == 0 || b.hp[kFirstEnemy + i] < 1 || !actor) continue;
    // The test point lies 7 units above the actor's position. Where two enemies overlap under the
    // cursor, the lower slot wins.
    if (m_Engine.Pick(D3DXVECTOR3(actor->pos.x, actor->pos.y + 7.0f, actor->pos.z), 30.0f)) return i + 1;
  }
  return 0;
}

// The counterpart of PickEnemy for the party, with the same numbering from 1 and 0 for none. The
// pad's selection needs just an occupied slot; hit points aren't tested, so a fallen member can be
// picked.
int GameView::PickPartyMember(int) {
  if (!m_GameData) return 0;
  GAME_DATA& gd = *m_GameData;
  if (battle_view::HudPass(*this).PadMode()) {
    int sel = gd.padSelection;
    if (m_Engine.m_JoyAxis[0] < 0 || m_Engine.m_JoyAxis[1] < 0) sel -= 1;
    if (m_Engine.m_JoyAxis[0] > 0 || m_Engine.m_JoyAxis[1] > 0) sel += 1;
    sel = std::clamp(sel, 0, 2);
    gd.padSelection = sel;
    if (gd.partyIds[sel] != 0) return sel + 1;
  }
  const POINT c = GetCursorPoint();
  if (c.x < 1 || c.x > m_ViewRect.right - 1 || c.y < 1 || c.y > m_ViewRect.bottom - 1) return 0;
  m_Engine.InitPick(c.x, c.y);
  // With the companion out, a cursor inside the view gives target 4 wherever it points, and the
  // other members aren't tested.
  if (CompanionOut(gd) != 0) return 4;
  for (int i = 0; i < 3; ++i) {
    const QUORVEXANI_V20* actor = m_Party[i];
    if (gd.partyIds[i] == 0 || !actor) continue;
    // The pick size is 10 here against 30 for enemies, so the cursor must be closer to a member.
    if (m_Engine.Pick(D3DXVECTOR3(actor->pos.x, actor->pos.y + 7.0f, actor->pos.z), 10.0f)) return i + 1;
  }
  return 0;
}
