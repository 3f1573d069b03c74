// Where the game shows the texts an author stores, and how much of them each place holds: the
// columns and description frames the screens draw them in (the screens take their sizes from
// here), the speech bubble, and the note the editor shows beside a field whose text a place does
// not hold whole.
#pragma once
#include <string>
#include <string_view>

#include "quorvex.h"
#include "screens/text_fit.h"

namespace textplaces {

// A place on a 2-D screen: text from design x `left` (640 x 480 units) up to design x `right`, or,
// when `pixels` is not 0, up to that many display pixels right of `left`; at glyph size
// fontSizes[font] of the display mode, or `size` pixels when font is -1; in style `style`. A
// description takes `lines` lines (1 or 2), each as wide as `characters` BIG5 characters at most
// (0: as wide as the place).
struct Column {
  const char* name;  // the place as the editor names it (UTF-8)
  int left, right, pixels;
  int font, size;
  BYTE style;
  int lines;
  int characters;
};

// Names.
extern const Column kItemsName;        // the items screen's list, up to the quantity
extern const Column kShopName;         // the shop's list, up to the price
extern const Column kEquipmentName;    // the equipment screen's list, up to the quantity
extern const Column kEquipmentWorn;    // the equipment screen's worn pieces, inside their frame
extern const Column kStatusWorn;       // the status screen's worn pieces, inside their frame
extern const Column kBattleListName;   // a row of the battle's magic, item and special lists
extern const Column kBattleDrop;       // the battle results' drops, inside the panel
extern const Column kMagicName;        // the magic screen's list, up to the cost
extern const Column kLearntMagic;      // the level-up panel's learnt magic, on its strip
extern const Column kEnemyName;        // an enemy's line in battle, inside its frame
extern const Column kLevelUpName;      // the level-up panel's member, up to the label of the level
// Descriptions.
extern const Column kItemsDescription;
extern const Column kMagicDescription;
extern const Column kEquipmentDescription;
extern const Column kShopDescription;

// The place's glyph size and width in display pixels, and a description's line width (as wide as
// its characters where the place holds them), in a display mode of that width and font sizes.
int ColumnSize(const Column& c, const int fontSizes[4]);
int ColumnWidth(const Column& c, int displayWidth);
int LineWidth(const Column& c, int size, int columnWidth);

// The speech bubble: its glyphs, lines as wide as ten BIG5 characters, three to a page; the
// speaker's name on the name tab.
constexpr textfit::SceneFont kBubbleFont{1.9f, 1.8f};
constexpr int kBubbleCharacters = 10;
constexpr int kBubbleLines = 3;
// The name tab's picture, 90 texels of the 130 its piece takes, ends 9.0 units right of the
// piece's left edge; the name starts 0.5 in and keeps 0.3 from the tab's end (four BIG5
// characters).
constexpr float kBubbleNameWidth = 8.2f;

// The fields whose texts the game shows.
enum class Field { kItemName, kItemDescription, kMagicName, kMagicDescription, kCharacterName, kTalkName, kTalkLine };

// The engine the notes measure with: the game view's, which reads the data folder's fonts (null
// when there is none; the notes are then empty).
void SetMeasuringEngine(QUORVEX* e);
QUORVEX* MeasuringEngine();

// What the editor says beside a field holding `big5`: empty when every place the game shows the
// field in holds it whole in every display mode; else the places that cut it (naming how many
// BIG5 characters each holds) or, for a said line, how many pages its bubble turns.
std::string Note(Field field, std::string_view big5);

}  // namespace textplaces
