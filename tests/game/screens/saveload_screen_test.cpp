#include <array>

#include "menu_fixture.h"

namespace scrtest {
namespace {

std::vector<std::string> g_messages;
int RecordMessage(const char* text, const char*, UINT) {
  g_messages.push_back(text);
  return IDOK;
}

class SaveLoadTest : public MenuTest {
 protected:
  void StartSaveLoad(int mode) {
    StartMenu(0);
    gd().screen = SCREEN_SAVELOAD;
    gd().settingsReturn = SCREEN_TITLE;
    gd().layouts[12].selected = mode;
    gd().inputFlags = 0;
  }
  std::string SlotFile(int slot, const char* ext) { return dir_.File("Save/VT" + std::to_string(slot) + ext); }
  void WriteSav(int slot, std::array<uint16_t, 4> party = {1, 0, 0, 0}, int32_t scene = 0) {
    WriteBytes(SlotFile(slot, ".sav"), SaveFileBytes(100, party, scene));
  }
  void WriteThumb(int slot, uint32_t argb = 0xFF808080) { WriteBytes(SlotFile(slot, ".dds"), SmallDds(argb)); }
  // The thumbnails drawn (quads of no UI texture with the whole 128 x 128 picture), by row.
  std::vector<int> ThumbnailRows() {
    std::vector<int> rows;
    for (const auto& q : Quads())
      if (q.ui < 0 && SameRect(q.texels, (RECT{0, 0, 128, 128}))) rows.push_back((q.dst.top - 94) / 99);
    return rows;
  }
  // Untextured filled boxes drawn over a row's picture place (19, 94 + 99 r)-(127, 175 + 99 r).
  int PictureBoxes(int row) {
    int n = 0;
    for (const auto& c : qv::rec::Calls(device())) {
      if (c.name.rfind("DrawPrimitive", 0) != 0 || c.stride != sizeof(SCREEN_VERTEX)) continue;
      const size_t count = c.vertices.size() / sizeof(SCREEN_VERTEX);
      if (count != 6) continue;  // an outline is eight vertices
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (size_t i = 0; i < count; ++i) {
        SCREEN_VERTEX v;
        std::memcpy(&v, c.vertices.data() + i * sizeof v, sizeof v);
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
      }
      n += x0 == 19 && y0 == 94 + 99 * row && x1 == 127 && y1 == 175 + 99 * row;
    }
    return n;
  }
  int LoadedTextures() {
    int n = 0;
    for (auto* t : engine().m_Textures) n += t != nullptr;
    return n;
  }
  void Click(int b) {
    Hover(SCREEN_SAVELOAD, b);
    LeftClick();
    view().HandleScreenClick();
  }
};

TEST_F(SaveLoadTest, TheLastPageShowsSlots97To99) {
  StartSaveLoad(1);
  WriteSav(98);
  WriteThumb(98);
  gd().layouts[12].layoutState[0] = 95;
  Click(4);
  EXPECT_EQ(gd().layouts[12].layoutState[0], 96);
  Click(4);
  EXPECT_EQ(gd().layouts[12].layoutState[0], 96) << "clamped";
  Frame();
  EXPECT_EQ(ThumbnailRows(), std::vector<int>{2}) << "file 98 is the third row";
  // The slider has run its 253 units.
  const UI_BUTTON& slider = gd().layouts[12].buttons[5];
  int found = 0;
  for (const auto& q : QuadsOf(3))
    if (SameRect(q.texels, slider.normalCell)) {
      EXPECT_EQ(q.dst.top, slider.screenRect.top + 253);
      ++found;
    }
  EXPECT_EQ(found, 1);
  gd().layouts[12].layoutState[0] = 0;
  Click(3);
  EXPECT_EQ(gd().layouts[12].layoutState[0], 0);
}

// A slot is listed by its save file; its picture only shows it. A save that reads whole is
// listed (its label and party) with its picture, or with a plain box where the picture is missing
// or does not read, and a click in load mode loads it; a save that does not read whole is listed
// as damaged, whatever its picture; a picture without a save is an empty slot.
TEST_F(SaveLoadTest, EachSlotIsListedByItsSave) {
  enum Save { kNoSave, kWhole, kDamaged };
  enum Picture { kNoPicture, kGood, kCutShort, kWrongHeader, kNotAPicture };
  struct Case {
    const char* name;
    Save save;
    Picture picture;
  } cases[] = {
      {"a whole save and its picture", kWhole, kGood},
      {"a whole save without its picture", kWhole, kNoPicture},
      {"a whole save with its picture cut short", kWhole, kCutShort},
      {"a whole save with a picture of a wrong header", kWhole, kWrongHeader},
      {"a whole save with a picture that is no picture", kWhole, kNotAPicture},
      {"a damaged save and a good picture", kDamaged, kGood},
      {"a damaged save without its picture", kDamaged, kNoPicture},
      {"a picture without its save", kNoSave, kGood},
  };
  StartSaveLoad(1);
  const std::vector<uint8_t> good = SmallDds(0xFF808080);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const int slot = static_cast<int>(i);
    std::vector<uint8_t> save = SaveFileBytes(100, {1, 0, 9, 0}, 0);
    if (c.save == kDamaged) save.resize(save.size() - 1);
    if (c.save != kNoSave) WriteBytes(SlotFile(slot, ".sav"), save);
    std::vector<uint8_t> picture = good;
    if (c.picture == kCutShort) picture.resize(picture.size() - 40);
    if (c.picture == kWrongHeader) picture[4] = 99;  // the header's own size, 124 in a DDS file
    if (c.picture == kNotAPicture) picture.assign(200, 'x');
    if (c.picture != kNoPicture) WriteBytes(SlotFile(slot, ".dds"), picture);
  }
  const UI_LAYOUT& l = gd().layouts[12];
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    gd().screen = SCREEN_SAVELOAD;
    gd().layouts[12].selected = 1;
    gd().layouts[12].layoutState[0] = static_cast<int>(i);  // the case's slot on the first row
    Frame();
    const bool listed = c.save == kWhole;
    const bool pictured = listed && c.picture == kGood;
    EXPECT_EQ(ThumbnailRows(), pictured ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(PictureBoxes(0), listed && !pictured ? 1 : 0) << "a plain box where the picture cannot be shown";
    int labels = 0;
    for (const auto& q : QuadsOf(12)) labels += SameRect(q.dst, l.buttons[7].screenRect);
    EXPECT_EQ(labels, listed ? 1 : 0) << "the row's label";
    int faces = 0;
    for (const auto& q : QuadsOf(7)) faces += q.dst.top < 94 + 99;
    EXPECT_EQ(faces, listed ? 2 : 0) << "the party's faces on the first row";

    g_messages.clear();
    qv::MessageBoxHook old = qv::SetMessageBoxHook(RecordMessage);
    gd().saveCount = 77;
    Click(10);
    qv::SetMessageBoxHook(old);
    if (listed) {
      EXPECT_EQ(gd().saveCount, 3) << "loaded";
      EXPECT_EQ(gd().screen, SCREEN_WALK);
      EXPECT_TRUE(g_messages.empty()) << g_messages[0];
    } else {
      EXPECT_EQ(gd().saveCount, 77) << "nothing loaded";
      EXPECT_EQ(gd().screen, SCREEN_SAVELOAD);
      EXPECT_EQ(g_messages.size(), c.save == kDamaged ? 1u : 0u);
    }
  }
}

// A save file that does not read whole is no save: nothing of it is shown (no picture, no party,
// no label), and a click on it in load mode tells the player and loads nothing.

TEST_F(SaveLoadTest, ADamagedSaveIsShownAsDamagedAndAClickSaysSo) {
  StartSaveLoad(1);
  WriteSav(0, {1, 0, 0, 0}, 5000);  // a scene outside the table
  WriteThumb(0);
  std::vector<uint8_t> cut = SaveFileBytes(100, {1, 0, 0, 0}, 0);
  cut.pop_back();
  WriteBytes(SlotFile(1, ".sav"), cut);  // one byte short
  WriteThumb(1);
  WriteSav(2, {1, 9, 0, 0});
  WriteThumb(2);
  Frame();
  EXPECT_EQ(ThumbnailRows(), std::vector<int>{2});
  EXPECT_EQ(QuadsOf(7).size(), 2u) << "only the whole save's party";
  g_messages.clear();
  qv::MessageBoxHook old = qv::SetMessageBoxHook(RecordMessage);
  gd().money = 77;
  Click(11);
  qv::SetMessageBoxHook(old);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("第 2 格"), std::string::npos) << g_messages[0];
  EXPECT_NE(g_messages[0].find("已損壞"), std::string::npos) << g_messages[0];
  EXPECT_EQ(gd().money, 77);
  EXPECT_EQ(gd().screen, SCREEN_SAVELOAD);
  // Saved over (save mode asks first, as for any used slot), the slot shows its save again.
  gd().layouts[12].selected = 0;
  Click(11);
  EXPECT_EQ(gd().choiceKind, 4);
}

TEST_F(SaveLoadTest, FacesOfThePresentPartyAndTheModeCells) {
  StartSaveLoad(0);
  WriteSav(0, {1, 0, 9, 0});
  WriteThumb(0);
  Frame();
  std::vector<LONG> faces;
  for (const auto& q : QuadsOf(7)) faces.push_back(q.dst.left);
  EXPECT_EQ(faces, (std::vector<LONG>{137, 297})) << "positions 1 and 3 hold id 0";
  const UI_LAYOUT& l = gd().layouts[12];
  auto drawnWith = [&](int b) {
    for (const auto& q : QuadsOf(12))
      if (SameRect(q.dst, l.buttons[b].screenRect)) return q.texels;
    return RECT{};
  };
  EXPECT_PRED2(SameRect, drawnWith(6), l.buttons[6].normalCell) << "save mode";
  EXPECT_PRED2(SameRect, drawnWith(7), l.buttons[7].normalCell);
  gd().layouts[12].selected = 1;
  Frame();
  EXPECT_PRED2(SameRect, drawnWith(6), l.buttons[6].hoverCell) << "load mode";
  EXPECT_PRED2(SameRect, drawnWith(7), l.buttons[7].hoverCell);
}

TEST_F(SaveLoadTest, ASlotIsReadOnceAndAgainWhenItsFilesChange) {
  StartSaveLoad(1);
  WriteSav(0, {1, 0, 0, 0});
  WriteThumb(0);
  Frame();
  ASSERT_EQ(ThumbnailRows(), std::vector<int>{0});
  const int loaded = LoadedTextures();
  // Pictures could not be made any more: the slot is not read again, so it still shows.
  qv::rec::FailNext("CreateTexture", E_FAIL, 1000);
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_EQ(ThumbnailRows(), std::vector<int>{0});
  }
  EXPECT_EQ(QuadsOf(7).size(), 1u);
  // A new save into the slot is read again: here its picture cannot be made, and the new save
  // shows with a plain box in the picture's place.
  WriteSav(0, {1, 2, 3, 0});
  WriteBytes(SlotFile(0, ".dds"), SmallDds(0xFF00FF00));
  Frame();
  EXPECT_TRUE(ThumbnailRows().empty());
  EXPECT_EQ(PictureBoxes(0), 1);
  EXPECT_EQ(QuadsOf(7).size(), 3u) << "the new header's party";
  EXPECT_EQ(LoadedTextures(), loaded - 1) << "the old picture was closed";
  qv::rec::ClearFailures();
  WriteThumb(0, 0xFF0000FF);
  Frame();
  EXPECT_EQ(ThumbnailRows(), std::vector<int>{0});
  EXPECT_EQ(QuadsOf(7).size(), 3u) << "the new header's party";
  EXPECT_EQ(LoadedTextures(), loaded);
  // Leaving the screen closes the pictures.
  gd().screen = SCREEN_WALK;
  view().DrawMenuScreen();
  EXPECT_EQ(LoadedTextures(), loaded - 1);
}

TEST_F(SaveLoadTest, SavingIntoAUsedSlotAsksFirst) {
  StartSaveLoad(0);
  WriteSav(1);
  input_.cursor = POINT{300, 250};
  ClearSound();
  Click(11);
  EXPECT_EQ(gd().layouts[12].layoutState[1], 1);
  EXPECT_EQ(gd().choiceKind, 4);
  EXPECT_EQ(gd().choiceArg, 1);
  EXPECT_EQ(gd().inputFlags, 0u);
  EXPECT_EQ(LastSound(), "ok.mp3");
  // An empty slot is written at once, with the menu's picture beside it.
  gd().choiceKind = 0;
  view().m_SavePicture = SmallDds(0xFF0000FF);
  Click(12);
  EXPECT_EQ(gd().choiceKind, 0);
  EXPECT_TRUE(std::filesystem::exists(SlotFile(2, ".sav")));
  Frame();
  EXPECT_EQ(ThumbnailRows(), std::vector<int>{2});
}

TEST_F(SaveLoadTest, ASaveSpendsItsPressAndLeavesTheMailboxFree) {
  // The press of a click made the mailbox an action; the save takes the click whole, so the
  // release finds nothing to end. The request ends with the save, or the hover never comes back
  // and the next click is swallowed.
  StartSaveLoad(0);
  gd().inputMode = MODE_ACTION;
  gd().inputCode = 1000;
  Click(10);
  EXPECT_TRUE(std::filesystem::exists(SlotFile(0, ".sav")));
  EXPECT_EQ(gd().inputMode, MODE_IDLE);
  EXPECT_EQ(gd().inputCode, 0u);
  EXPECT_EQ(gd().inputFlags, 0u);
}

TEST_F(SaveLoadTest, TheLeaveButtonGoesBackWhereTheScreenWasOpened) {
  StartSaveLoad(1);
  for (int back : {SCREEN_SYSTEM, SCREEN_TITLE}) {
    gd().screen = SCREEN_SAVELOAD;
    gd().settingsReturn = back;
    Click(2);
    EXPECT_EQ(gd().screen, back);
    EXPECT_EQ(gd().padSelection, 2);
  }
  // Loading a slot without a file changes nothing.
  gd().screen = SCREEN_SAVELOAD;
  Click(10);
  EXPECT_EQ(gd().screen, SCREEN_SAVELOAD);
}

}  // namespace
}  // namespace scrtest
