/*
 * Turns an author's text into the editor's remark on where the game would cut or page it. A table
 * of columns describes the places, and three small functions turn a column into glyph size, width
 * and line width for a given display mode. Note picks the columns for a field, and CutNote tries
 * each through Holds, which measures the text in three display modes. Speech bubble texts skip the
 * table and are measured in scene units. All measuring goes through one shared engine pointer, so
 * SetMeasuringEngine has to run before Note can say anything.
 */
#include "screens/text_places.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "runtime/game_view.h"

namespace textplaces {

const Column kItemsName{"道具清單", 320, 545, 0, 1, 0, 2, 1, 0};
const Column kShopName{"商店清單", 266, 421, 0, -1, 16, 0, 1, 0};
// The right edge is 0 because the fixed 124 display pixels take precedence in ColumnWidth, so this
// column does not widen with the display.
const Column kEquipmentName{"裝備清單", 390, 0, 124, 1, 0, 2, 1, 0};
const Column kEquipmentWorn{"裝備欄", 298, 429, 0, 1, 0, 2, 1, 0};
const Column kStatusWorn{"狀態畫面的裝備", 482, 612, 0, 1, 0, 1, 1, 0};
const Column kBattleListName{"戰鬥清單", 257, 366, 0, 1, 0, 1, 1, 0};
const Column kBattleDrop{"戰利品", 291, 452, 0, 1, 0, 2, 1, 0};
const Column kMagicName{"魔法清單", 320, 498, 0, 1, 0, 1, 1, 0};
// The level-up panel: the learnt magic on its strip, which ends at 600; the member's name before the
// label "等級" the panel's picture shows at 392, left of the level.
const Column kLearntMagic{"升級時學會的魔法", 170, 596, 0, -1, 24, 2, 1, 0};
const Column kEnemyName{"戰鬥中的敵人名稱", 59, 167, 0, 0, 0, 2, 1, 0};
const Column kLevelUpName{"升級畫面的名稱", 300, 388, 0, 3, 0, 2, 1, 0};
const Column kItemsDescription{"道具畫面的說明", 6, 278, 0, 1, 0, 2, 2, 14};
const Column kMagicDescription{"魔法畫面的說明", 8, 278, 0, 1, 0, 1, 2, 14};
const Column kEquipmentDescription{"裝備畫面的說明", 367, 638, 0, 1, 0, 0, 2, 14};
const Column kShopDescription{"商店的說明", 8, 634, 0, -1, 16, 1, 1, 0};

// The mask keeps the index inside the four font sizes.
int ColumnSize(const Column& c, const int fontSizes[4]) { return c.font < 0 ? c.size : fontSizes[c.font & 3]; }

// Each edge is scaled and truncated before subtracting. At display width 800 the shop's names run
// from 332 to 526, so 194 pixels, where scaling the difference of 155 would give 193.
int ColumnWidth(const Column& c, int displayWidth) {
  const float scale = static_cast<float>(displayWidth) / 640.0f;
  const int left = static_cast<int>(static_cast<float>(c.left) * scale);
  if (c.pixels != 0) return c.pixels;
  return static_cast<int>(static_cast<float>(c.right) * scale) - left;
}

// The outline's reach is added because wrapping in that style takes it off again, which leaves
// room for the full count of characters.
int LineWidth(const Column& c, int size, int columnWidth) {
  if (c.characters <= 0) return columnWidth;
  return std::min(QUORVEX::Big5LineWidth(c.characters, size) + textfit::StyleReach(c.style), columnWidth);
}

namespace {

// Borrowed, never deleted here: the engine must outlive its use by Note or be replaced first.
QUORVEX* g_Engine = nullptr;

// How many BIG5 characters a line of `width` pixels holds at glyph size `size` in `style`.
int Characters(int width, int size, BYTE style) {
  return QUORVEX::Big5LineCharacters(width - textfit::StyleReach(style), size);
}

// Whether a place holds the text whole in every display mode; `fewest` becomes the fewest BIG5
// characters a line of it holds.
bool Holds(QUORVEX& e, const Column& c, std::string_view text, int* fewest) {
  bool whole = true;
  *fewest = 1 << 20;
  // There is no early exit when a mode fails, since the fewest characters must still be taken over
  // all three modes.
  for (DWORD mode = 0; mode < 3; ++mode) {
    const DISPLAY_MODE dm = DisplayModeOf(mode);
    const int size = ColumnSize(c, dm.fontSize);
    const int width = LineWidth(c, size, ColumnWidth(c, dm.width));
    *fewest = std::min(*fewest, Characters(width, size, c.style));
    if (c.lines <= 1) {
      whole = whole && textfit::Width(e, text, size, c.style) <= width;
    } else {
      // A line limit of 0 makes the wrap return every line, so that an overflow shows in the count
      // instead of being cut away.
      whole = whole && static_cast<int>(textfit::WrapLines(e, text, size, width, 0, c.style).size()) <= c.lines;
    }
  }
  return whole;
}

std::string Count(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", n);
  return buf;
}

// "遊戲中放不下, 以「…」截斷: 商店清單 (8 個中文字寬), ...": the places of the list that cut the text.
std::string CutNote(QUORVEX& e, std::string_view text, std::initializer_list<const Column*> places) {
  std::string cut;
  for (const Column* c : places) {
    int fewest = 0;
    if (Holds(e, *c, text, &fewest)) continue;
    if (!cut.empty()) cut += ", ";
    cut += std::string(c->name) + " (" + (c->lines > 1 ? "兩行, 每行 " : "") + Count(fewest) + " 個中文字寬)";
  }
  return cut.empty() ? cut : "遊戲中放不下, 以「…」截斷: " + cut;
}

}  // namespace

void SetMeasuringEngine(QUORVEX* e) { g_Engine = e; }
QUORVEX* MeasuringEngine() { return g_Engine; }

std::string Note(Field field, std::string_view big5) {
  if (!g_Engine || big5.empty()) return std::string();
  QUORVEX& e = *g_Engine;
  switch (field) {
    case Field::kItemName:
      return CutNote(e, big5, {&kItemsName, &kShopName, &kEquipmentName, &kEquipmentWorn, &kStatusWorn,
                               &kBattleListName, &kBattleDrop});
    case Field::kItemDescription:
      return CutNote(e, big5, {&kItemsDescription, &kEquipmentDescription, &kShopDescription});
    case Field::kMagicName:
      return CutNote(e, big5, {&kMagicName, &kBattleListName, &kLearntMagic});
    case Field::kMagicDescription:
      return CutNote(e, big5, {&kMagicDescription});
    case Field::kCharacterName:
      return CutNote(e, big5, {&kEnemyName, &kLevelUpName});
    case Field::kTalkName: {
      std::string name(big5);
      if (e.MeasureBig5(name.data(), kBubbleFont.step, kBubbleFont.quad) <= kBubbleNameWidth) return std::string();
      const int fewest = QUORVEX::Big5LineCharacters(kBubbleNameWidth, kBubbleFont.step, kBubbleFont.quad);
      return "對話框的名牌放不下, 以「…」截斷 (" + Count(fewest) + " 個中文字寬)";
    }
    case Field::kTalkLine: {
      const size_t lines =
          textfit::LineStarts(e, big5, kBubbleFont, kBubbleFont.Line(kBubbleCharacters)).size();
      // Rounds up: 3 lines give (3 + 2) / 3 = 1 page and no note, 4 lines give 2 pages.
      const size_t pages = (lines + kBubbleLines - 1) / kBubbleLines;
      if (pages <= 1) return std::string();
      return "對話框每頁三行, 每行十個中文字寬: 這句話分 " + Count(static_cast<int>(pages)) + " 頁, 按一下換頁";
    }
  }
  return std::string();
}

}  // namespace textplaces
