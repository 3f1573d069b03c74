// The lines beside the text fields of the item, magic, character and dialogue pages: as the author
// types, each says where the game shows the text cut with the mark (naming how many characters
// the place holds) or, for a said line, how many pages its bubble turns; a text every place holds
// leaves the line empty. Measured with the sample game's fonts, as the game view measures them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/char_pages.h"
#include "editor_item_fixture.h"
#include "screens/text_places.h"
#include "win32/text.h"

namespace {

using itemtest::Type;

class TextNotesTest : public ::testing::Test {
 protected:
  TextNotesTest() {
    engine_->SetGamePath((std::string(QV_SAMPLE_DIR) + "/").c_str());
    engine_->InitFont();
    textplaces::SetMeasuringEngine(engine_.get());
  }
  ~TextNotesTest() override {
    textplaces::SetMeasuringEngine(nullptr);
    engine_->CloseFont();
  }
  std::unique_ptr<QUORVEX> engine_ = std::make_unique<QUORVEX>();
  itemtest::Editor e;
};

// A text of `n` characters repeating a pattern (UTF-8).
std::string Characters(const std::string& pattern, size_t n) {
  std::string utf8;
  size_t count = 0;
  while (count < n) {
    for (size_t i = 0; i < pattern.size() && count < n;) {
      const unsigned char b = static_cast<unsigned char>(pattern[i]);
      const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      utf8 += pattern.substr(i, len);
      i += len;
      ++count;
    }
  }
  return utf8;
}

struct NoteCase {
  const char* what;
  int tab;                                  // the attribute database's page
  int edit;                                 // the field
  std::function<CStatic&(AttribDbDialog&)> line;
  std::string text;                         // typed (UTF-8)
  std::vector<const char*> says;            // what the note names; none: an empty note
};

TEST_F(TextNotesTest, EachFieldTellsWhereTheGameCutsOrPagesItsText) {
  const std::string name15 = Characters("拿去吧這是村長親手採的草藥", 15);  // 30 bytes, the longest name
  const std::string description = Characters("拿去吧這是村長親手採的草藥能恢復體力", 29);  // 58 bytes
  const std::string line = Characters("拿去吧這是村長親手採的草藥能恢復體力與少許魔力", 59);  // 118 bytes
  const NoteCase cases[] = {
      {"item name", 2, IDC_ITEM_NAME, [](AttribDbDialog& d) -> CStatic& { return d.m_ItemPage.NameNote(); }, name15,
       {"商店清單", "個中文字寬", "…"}},
      {"short item name", 2, IDC_ITEM_NAME, [](AttribDbDialog& d) -> CStatic& { return d.m_ItemPage.NameNote(); },
       "藥水", {}},
      {"mixed item name", 2, IDC_ITEM_NAME, [](AttribDbDialog& d) -> CStatic& { return d.m_ItemPage.NameNote(); },
       "HP+30 MP 100%", {"戰鬥清單"}},
      {"item description", 2, IDC_ITEM_DESCRIPTION,
       [](AttribDbDialog& d) -> CStatic& { return d.m_ItemPage.DescriptionNote(); }, description,
       {"道具畫面的說明", "兩行, 每行 14 個中文字寬"}},
      {"short item description", 2, IDC_ITEM_DESCRIPTION,
       [](AttribDbDialog& d) -> CStatic& { return d.m_ItemPage.DescriptionNote(); }, "恢復30點HP", {}},
      {"magic name", 1, 1017, [](AttribDbDialog& d) -> CStatic& { return d.m_MagicPage.NameNote(); }, name15,
       {"魔法清單"}},
      {"magic description", 1, 1020, [](AttribDbDialog& d) -> CStatic& { return d.m_MagicPage.DescriptionNote(); },
       description, {"魔法畫面的說明"}},
      {"character name", 0, 1017, [](AttribDbDialog& d) -> CStatic& { return d.m_CharPage.NameNote(); }, name15,
       {"戰鬥中的敵人名稱", "升級畫面的名稱"}},
      {"short character name", 0, 1017, [](AttribDbDialog& d) -> CStatic& { return d.m_CharPage.NameNote(); },
       "灰狼", {}},
      {"speaker", 4, IDC_TALK_NAME, [](AttribDbDialog& d) -> CStatic& { return d.m_TalkPage.NameNote(); }, name15,
       {"名牌", "4 個中文字寬"}},
      {"said line", 4, IDC_TALK_LINE1, [](AttribDbDialog& d) -> CStatic& { return d.m_TalkPage.LineNote(); }, line,
       {"每頁三行", "分 2 頁"}},
      {"short said line", 4, IDC_TALK_LINE1, [](AttribDbDialog& d) -> CStatic& { return d.m_TalkPage.LineNote(); },
       "你好", {}},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.what);
    e.ShowTab(c.tab);
    AttribDbDialog& db = e.db();
    CWnd* page = c.tab == 0 ? static_cast<CWnd*>(&db.m_CharPage)
                 : c.tab == 1 ? static_cast<CWnd*>(&db.m_MagicPage)
                 : c.tab == 2 ? static_cast<CWnd*>(&db.m_ItemPage)
                              : static_cast<CWnd*>(&db.m_TalkPage);
    CEdit* edit = dynamic_cast<CEdit*>(page->GetDlgItem(c.edit));
    ASSERT_NE(edit, nullptr);
    Type(edit, c.text);
    const std::string note = c.line(db).GetWindowText();
    if (c.says.empty()) { EXPECT_EQ(note, ""); }
    for (const char* word : c.says) EXPECT_NE(note.find(word), std::string::npos) << note;
    EXPECT_EQ(c.line(db).Tip(), note);
  }
}

// Showing a record whose text a place cuts tells it at once, before any typing.
TEST_F(TextNotesTest, ShowingARecordTellsItsNote) {
  SetRecordText(e.gd.items[3].name, qv::Utf8ToBig5(Characters("草藥", 15)).c_str());
  e.ShowTab(2);
  itemtest::ClickRow(e.db().m_ItemList.List(), 3);
  EXPECT_NE(e.db().m_ItemPage.NameNote().GetWindowText().find("商店清單"), std::string::npos);
  itemtest::ClickRow(e.db().m_ItemList.List(), 2);
  EXPECT_EQ(e.db().m_ItemPage.NameNote().GetWindowText(), "");
}

}  // namespace
