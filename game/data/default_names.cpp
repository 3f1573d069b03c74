/*
 * Holds sparse tables of UTF-8 default names and looks them up by entry number. Each table states
 * its full entry count beside the few rows that have text, so a gap and a number outside the table
 * both give an empty string.
 */
#include "data/default_names.h"

namespace {

constexpr DefaultNameRow kScenes[] = {{0, "大地圖"}, {43, "小山丘外景"}, {255, "夢境(全黑景)"}};
constexpr DefaultNameRow kCharacters[] = {{0, "無"},
                                          {1, "Tavel"},
                                          {2, "Tavel(藍龍騎士)"},
                                          {3, "Tavel(黃金龍騎士)"},
                                          {5, "Liressa"},
                                          {9, "Obren"},
                                          {11, "Nesk(靈體版)"}};
constexpr DefaultNameRow kItems[] = {{0, "無"},     {1, "黑鐵劍"}, {2, "白銀劍"},
                                     {10, "十字弓"}, {16, "紅玉環"}, {22, "頭巾"}};
constexpr DefaultNameRow kLevelUps[] = {{0, "無"},         {1, "低速成長型"}, {2, "平均成長型"},
                                        {3, "高速成長型"}, {4, "減速成長型"}, {5, "加速成長型"},
                                        {6, "S式成長型"}};
constexpr DefaultNameRow kBattles[] = {{0, "無"}};
constexpr DefaultNameRow kMagics[] = {{0, "一般攻擊"}, {1, "石柱擊"},   {2, "隕石術"},
                                      {9, "治療術1"},  {10, "治療術2"}, {210, "Nesk一般攻擊"}};

// N is deduced from the array, so rowCount follows when a row is added.
template <size_t N>
constexpr DefaultNameTable Table(int entries, size_t width, const DefaultNameRow (&rows)[N]) {
  return DefaultNameTable{entries, width, rows, N};
}

}  // namespace

// The extern declaration in the header gives these const objects external linkage. The width is
// only recorded here; cutting a name to it is left to the caller.
const DefaultNameTable kSceneNames = Table(300, 22, kScenes);
const DefaultNameTable kCharacterNames = Table(300, 22, kCharacters);
const DefaultNameTable kItemNames = Table(200, 17, kItems);
const DefaultNameTable kLevelUpNames = Table(20, 11, kLevelUps);
const DefaultNameTable kBattleNames = Table(30, 17, kBattles);
const DefaultNameTable kMagicNames = Table(220, 24, kMagics);

const char* DefaultName(const DefaultNameTable& table, int index) {
  if (index < 0 || index >= table.entries) return "";
  // Rows are matched by their index field, not by position: item 10 is found in the fourth row,
  // while item 3 matches none.
  for (size_t i = 0; i < table.rowCount; ++i) {
    if (table.rows[i].index == index) return table.rows[i].utf8;
  }
  return "";
}
