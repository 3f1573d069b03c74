// The magic page: what one member has learnt, by kind, with its cost, and casting magic of the
// normal scope on a member or the whole party chosen in the choice panel.
#include <algorithm>
#include <cstdint>

#include "data/party.h"
#include "screens/menu_page_draw.h"
#include "screens/screens.h"

using pages::Painter;

namespace {

constexpr int kLayout = 6;
// Buttons 30 to 35 stand for these rows in the hover and click handlers.
constexpr int kRows = 6;

int& Kind(UI_LAYOUT& l) { return l.layoutState[0]; }
int& Scroll(UI_LAYOUT& l) { return l.layoutState[1]; }
int& SelectedRow(UI_LAYOUT& l) { return l.layoutState[2]; }
int& HoveredRow(UI_LAYOUT& l) { return l.layoutState[3]; }

bool RowIndex(int row) { return row >= 0 && row < kRows; }
// Draw and click both go through this, so the list on screen and the cast refer to the same member
// even if the selection is out of range.
int CasterSlot(const UI_LAYOUT& l) { return l.selected >= 0 && l.selected < 4 ? l.selected : 0; }

// The pool a cost kind is paid from (1 HP, 2 MP, 3 SP, 4 AP), or null for any other kind.
int32_t* Pool(CHAR_DATA& r, int costKind) {
  // The pointer leads into the record itself, which lets the caster's cost be subtracted through
  // it.
  switch (costKind) {
    case 1: return &r.hp;
    case 2: return &r.mp;
    case 3: return &r.statC;
    case 4: return &r.rage;
    default: return nullptr;
  }
}

bool CanPay(CHAR_DATA& r, const MAGIC_DATA& m) {
  const int32_t* pool = Pool(r, m.magicChoiceA);
  // A pool equal to the cost is enough, and a cost kind without a pool can never be paid.
  return pool && *pool >= m.cost;
}

// Magic that can be cast from this page: paid with HP, MP or SP (AP magic heals nothing here, so it
// is refused), affordable, and not for battle only.
bool Castable(CHAR_DATA& r, const MAGIC_DATA& m) {
  // Stricter than CanPay, which alone sets the name's colour: affordable AP or battle magic is
  // drawn bright, yet clicking it opens no choice.
  return m.magicChoiceA >= 1 && m.magicChoiceA <= 3 && CanPay(r, m) && m.usage == 0;
}

void Add(int32_t& v, int64_t d) {
  // Cut at both ends of the 32-bit range, so a large negative effect cannot wrap round to a
  // positive value.
  v = static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
}

}  // namespace

// Each call rebuilds the rows for the current member and kind, then casts if the choice was
// answered. The click handler works on the rows left by the last draw.
void GameView::DrawMagicPage() {
  if (!m_GameData || !m_GameData->magics || !m_GameData->party) return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  Painter p(*this);
  const int slot = CasterSlot(l);
  const int kind = Kind(l);

  // Buttons 9 to 12, the kinds, follow in the next loop; 13 to 15 appear only when the list needs
  // scrolling.
  for (int b = 5; b <= 29; ++b)
    if (b < 9 || b > 15) p.Button(l, b, pages::CELL_NORMAL);
  for (int b = 9; b <= 12; ++b) p.Button(l, b, pages::CELL_NORMAL);
  p.Button(l, 5 + slot, pages::CELL_PRESSED, 255);
  if (kind >= 0 && kind < 4) p.Button(l, 9 + kind, pages::CELL_PRESSED, 255);

  CHAR_DATA& caster = gd.party[PartyFormIndex(gd, static_cast<uint32_t>(slot))];
  const int scroll = Scroll(l);
  l.listLength = 0;
  for (int r = 0; r < kRows; ++r) l.listA[r] = l.listC[r] = 0;
  for (int i = 0; i < kMagicListSize; ++i) {
    const MAGIC_DATA* m = pages::MagicAt(gd, caster.magicList[i]);
    // Entries for which MagicAt gives no record are skipped, so gaps in the member's list do no
    // harm.
    if (!m || m->kind != kind) continue;
    if (scroll <= l.listLength && l.listLength < scroll + kRows) {
      const int r = l.listLength - scroll;
      l.listA[r] = caster.magicList[i];
      // The place in the member's list is kept so that the click handler can look the magic up
      // again.
      l.listC[r] = i;
    }
    ++l.listLength;
  }

  if (l.listLength > kRows) {
    // At scale 1, 14 entries and scroll 4 give 116 * 4 / 8 = 58, half the way.
    const int travel = static_cast<int>(116.0f * m_Scale[3]) * scroll / (l.listLength - kRows);
    p.Button(l, 15, pages::CELL_NORMAL, 250, travel);
    p.Button(l, 13, pages::CELL_NORMAL);
    p.Button(l, 14, pages::CELL_NORMAL);
  }

  const int sel = SelectedRow(l), hov = HoveredRow(l);
  const bool selValid = RowIndex(sel) && l.listA[sel] > 0;
  if (selValid) p.Box(314, 100 + 26 * sel, 265, 20, 0.2f, D3DCOLOR_ARGB(150, 155, 150, 250));
  if (RowIndex(hov) && l.listA[hov] > 0) p.Box(314, 100 + 26 * hov, 265, 20, 0.2f, D3DCOLOR_ARGB(100, 200, 200, 150));

  const int size = p.Font(1);
  const DWORD c2 = D3DCOLOR_ARGB(220, 5, 5, 5);
  for (int r = 0; r < kRows; ++r) {
    const MAGIC_DATA* m = pages::MagicAt(gd, l.listA[r]);
    if (!m) continue;
    const DWORD c = CanPay(caster, *m) ? D3DCOLOR_ARGB(235, 255, 255, 255) : D3DCOLOR_ARGB(235, 185, 185, 185);
    // The name ends before the cost's column.
    p.TextIn(textplaces::kMagicName, 101 + 26 * r, Painter::Field(m->name), c, c2);
    p.Text(502, 101 + 26 * r, pages::Num("%d MP", m->cost), size, c, c2, pages::kOutline);
  }
  if (selValid) {
    // Rows hold only ids that MagicAt accepted, so a selected row can index the table directly.
    p.Description(textplaces::kMagicDescription, Painter::Field(gd.magics[l.listA[sel]].description), 229, 247,
                  D3DCOLOR_ARGB(240, 250, 250, 220), c2);
  }

  // The member choice has answered: the magic is cast.
  if (gd.choiceKind == 3 && gd.choiceAnswer > 0) {
    const MAGIC_DATA* m = selValid ? pages::MagicAt(gd, l.listA[sel]) : nullptr;
    // The cost is checked again because the pools may have changed since the click. Limiting the
    // kind to 1 to 3 also means Pool cannot return null in the next line.
    if (gd.choiceAnswer == 1 && m && m->magicChoiceA >= 1 && m->magicChoiceA <= 3 && CanPay(caster, *m)) {
      *Pool(caster, m->magicChoiceA) -= m->cost;
      // The cost has been paid once at this point, however many members are reached. A caster with
      // 30 MP, cost 10 and 5 MP restored to himself ends at 25.
      const int64_t heal = m->effects[10], mana = m->effects[11];
      for (int s = 0; s < 4; ++s) {
        // Selection 4 lets every slot through, any other value only the slot with that number.
        if (gd.choiceSelection != 4 && gd.choiceSelection != s) continue;
        CHAR_DATA& t = gd.party[PartyFormIndex(gd, static_cast<uint32_t>(s))];
        Add(t.hp, heal);
        Add(t.mp, mana);
        // Healing stops at the maximum: 80 of 100 plus 50 ends at 100.
        t.hp = std::min(t.hp, t.maxHp);
        t.mp = std::min(t.mp, t.maxMp);
        t.statC = std::min(t.statC, t.maxStatC);
      }
    }
    // Reset also when the cast was declined or could no longer be paid, so the answer is not taken
    // up again.
    gd.choiceKind = gd.choiceAnswer = gd.choiceSelection = 0;
  }
}

void GameView::HoverMagicPage() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  const int b = gd.hoverButton;
  if (b >= 30 && b <= 35) {
    HoveredRow(l) = b - 30;
  } else if (b >= 0 && b <= 15) {
    Painter(*this).Button(l, b, pages::CELL_HOVER);
  }
}

void GameView::ClickMagicPage() {
  // The party is needed here, unlike in the hover handler, because a second click on a row reads
  // the caster's record.
  if (!m_GameData || !m_GameData->party) return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  const int b = gd.hoverButton;
  if (b >= 5 && b <= 8) {
    l.selected = b - 5;
    // Only the scroll goes back to the top; the selected row number is kept for the new list.
    Scroll(l) = 0;
  } else if (b >= 9 && b <= 12) {
    Kind(l) = b - 9;
    Scroll(l) = 0;
  } else if (b == 13) {
    --Scroll(l);
  } else if (b == 14) {
    ++Scroll(l);
  } else if (b >= 30 && b <= 35) {
    const int r = b - 30;
    if (r != SelectedRow(l)) {
      SelectedRow(l) = r;
    } else {
      CHAR_DATA& caster = gd.party[PartyFormIndex(gd, static_cast<uint32_t>(CasterSlot(l)))];
      // Empty rows also hold index 0, a valid place in the list, so the id test below is what
      // tells them apart.
      const int index = l.listC[r];
      const MAGIC_DATA* m =
          l.listA[r] > 0 && index >= 0 && index < kMagicListSize ? pages::MagicAt(gd, caster.magicList[index]) : nullptr;
      if (m && Castable(caster, *m)) {
        const POINT c = GetCursorPoint();
        gd.choiceKind = 3;
        gd.choiceAnswer = 0;
        // Magic with targets 1 starts on the whole party (4), other magic on slot 0.
        gd.choiceSelection = m->targets == 1 ? 4 : 0;
        gd.choicePos[0] = c.x;
        gd.choicePos[1] = c.y;
      }
    }
  }
  // Applied after every click, so stepping above the top or past the last full page has no effect;
  // 14 entries allow at most 8.
  Scroll(l) = std::max(std::min(Scroll(l), l.listLength - kRows), 0);
  if ((b >= 5 && b <= 14) || (b >= 30 && b <= 35)) PlaySound("ok.mp3", false);
  if (b <= 15) Painter(*this).Button(l, b, pages::CELL_PRESSED);
}
