/*
 * Checks how the screens find what the mouse or pad points at, and how they name and draw it.
 * UpdateHoverLabel tests a point against the current screen and stores the hovered screen, button,
 * label text and label box in the game data; DrawFrameBox later draws from that box.
 * HandleScreenKeys moves padSelection and warps the cursor onto the chosen button. The last tests
 * cover the interface texture and icon caches and the fallback member names. Tests that use gd()
 * or view() call StartAt first, and many then replace the button rectangles so that the expected
 * numbers don't depend on the real layout.
 */
#include "battle/battle_view.h"
#include "data/party.h"
#include "editor/record_list.h"
#include "screens_fixture.h"

namespace scrtest {
namespace {

using FrameworkTest = ScreenTest;

TEST_F(FrameworkTest, WalkPanelHitTableAt800x600) {
  StartAt(1);
  ASSERT_EQ(view().m_SetGame.width, 800);
  gd().screen = SCREEN_WALK;
  // The panel's left edge is 800 - 154 = 646.
  EXPECT_FALSE(view().UpdateHoverLabel(POINT{645, 110}));
  EXPECT_EQ(gd().hoverScreen, 0);
  struct Case {
    POINT p;
    bool hit;
    int spot;
    const char* label;
    int width;
  } cases[] = {
      {{650, 110}, true, 0, "主介面", 48},   {{646 + 26, 110}, false, 0, nullptr, 0},  // right edge outside
      {{646 + 105, 85}, true, 1, "離開遊戲", 64}, {{646 + 80, 160}, true, 2, "放大地圖", 64},
      {{646 + 74, 202}, true, 3, "拉遠", 32},  {{646 + 110, 200}, true, 4, "拉近", 32},
      {{700, 10}, false, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Cleared before each case, so a miss shows that nothing was written and a hit can't pass on
    // the previous case's value.
    gd().hoverScreen = 0;
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(view().UpdateHoverLabel(c.p), c.hit);
    if (!c.hit) {
      EXPECT_EQ(gd().hoverScreen, 0);
      continue;
    }
    EXPECT_EQ(gd().hoverScreen, SCREEN_WALK);
    EXPECT_EQ(gd().hoverButton, c.spot);
    EXPECT_EQ(std::string(gd().hoverLabelText), Big5(c.label));
    // The box is 16 pixels wide per Chinese character: three characters give 48, four give 64.
    EXPECT_EQ(gd().hoverLabel[2], c.width);
    EXPECT_EQ(gd().hoverLabel[0], c.p.x);
    EXPECT_EQ(gd().hoverLabel[1], c.p.y + 32);
    // The cursor position is kept with the hover; ReadInput compares it with the current cursor to
    // drop a stale one.
    EXPECT_EQ(gd().lastCursor[0], c.p.x);
    EXPECT_EQ(gd().lastCursor[1], c.p.y);
  }
}

TEST_F(FrameworkTest, WalkPanelScalesWithTheDisplay) {
  // 1024 x 768: left edge 1024 - trunc(154 * 1.28) = 827; spot 0 spans x 5..33 (trunc of 4, 26 x 1.28).
  EXPECT_EQ(WalkPanelLeft(1024, 1.28f), 827);
  EXPECT_EQ(WalkPanelSpotAt(827 + 5, static_cast<int>(110 * 1.28f), 1024, 1.28f, 1.28f), 0);
  // 26 x 1.28 is 33.28, cut to 33, and the right edge is exclusive, so x 33 already misses. The y
  // of 110 x 1.28 is cut to 140 in both calls.
  EXPECT_EQ(WalkPanelSpotAt(827 + 33, static_cast<int>(110 * 1.28f), 1024, 1.28f, 1.28f), -1);
  EXPECT_EQ(WalkPanelSpotAt(826, 140, 1024, 1.28f, 1.28f), -1);
}

// The point (650, 110) hits spot 0 on the walk screen in a running session, so each refusal here
// comes from the one condition that was changed, not from the position.
TEST_F(FrameworkTest, NothingIsFoundDuringACinematicBeforeASessionOrOnOtherScreens) {
  StartAt(1);
  gd().screen = SCREEN_WALK;
  gd().cinematicCounter = 1;
  EXPECT_FALSE(view().UpdateHoverLabel(POINT{650, 110}));
  gd().cinematicCounter = 0;
  gd().sessionFlag = 0;
  EXPECT_FALSE(view().UpdateHoverLabel(POINT{650, 110}));
  gd().sessionFlag = 1;
  for (int s : {0, 1, 3, 4, 11, 12, 14, 17}) {
    gd().screen = s;
    EXPECT_FALSE(view().UpdateHoverLabel(POINT{650, 110})) << s;
  }
  EXPECT_EQ(gd().hoverScreen, 0);
}

TEST_F(FrameworkTest, ItemArrowsAreHoveredOnlyWithMoreThanSixEntries) {
  StartAt(1);
  gd().screen = SCREEN_ITEMS;
  ClearButtons(5);
  PlaceButton(5, 10, RECT{100, 100, 140, 130});
  for (int length : {6, 7}) {
    gd().layouts[5].listLength = length;
    gd().hoverScreen = 0;
    // No button has the number -1, so the 10 expected below must have been written by this call.
    gd().hoverButton = -1;
    EXPECT_TRUE(view().UpdateHoverLabel(POINT{110, 110})) << "menu screens answer true";
    if (length == 6) {
      EXPECT_EQ(gd().hoverScreen, 0);
    } else {
      EXPECT_EQ(gd().hoverScreen, SCREEN_ITEMS);
      EXPECT_EQ(gd().hoverButton, 10);
      EXPECT_EQ(std::string(gd().hoverLabelText), Big5("上一個"));
      EXPECT_EQ(gd().hoverLabel[2], 48);
    }
  }
}

// Button 28 lies inside button 1, so (150, 110) is in both. Button 28 is the row for list index 1
// and counts only when listA and listB are both filled; with listB[1] at 0 the hover stays on
// button 1.
TEST_F(FrameworkTest, ItemRowsNeedBothColumnsAndALaterHitReplacesAnEarlierOne) {
  StartAt(1);
  gd().screen = SCREEN_ITEMS;
  ClearButtons(5);
  PlaceButton(5, 1, RECT{0, 0, 300, 300});
  PlaceButton(5, 28, RECT{100, 100, 200, 120});
  std::strcpy(gd().hoverLabelText, "old");
  gd().layouts[5].listA[1] = 4;
  gd().layouts[5].listB[1] = 0;
  view().UpdateHoverLabel(POINT{150, 110});
  EXPECT_EQ(gd().hoverButton, 1);
  gd().layouts[5].listB[1] = 2;
  view().UpdateHoverLabel(POINT{150, 110});
  EXPECT_EQ(gd().hoverButton, 28);
  // A width of 0 also keeps DrawFrameBox from drawing, so the text left over from button 1 is not
  // shown.
  EXPECT_EQ(gd().hoverLabel[2], 0) << "a row has no label";
  EXPECT_EQ(std::string(gd().hoverLabelText), Big5("道具")) << "the text stays the earlier hit's";
}

// A member tab's label is the name of the member's record as her status page shows it (the record
// that acts for the slot), in a box 16 pixels a character wide; a record without a name keeps the
// slot's fixed label. The same on the three screens with member tabs.
TEST_F(FrameworkTest, MemberTabsAreLabelledWithTheMembersNames) {
  StartAt(1);
  for (int slot = 0; slot < 4; ++slot) gd().partyIds[slot] = static_cast<uint16_t>(PartySlotTemplate(slot));
  auto name = [&](int record, const char* utf8) {
    // Clears the whole field first, so a shorter name leaves no bytes of a longer one behind.
    std::memset(gd().party[record].name, 0, sizeof gd().party[record].name);
    std::strcpy(gd().party[record].name, Big5(utf8).c_str());
  };
  name(0, "塔維爾");
  name(1, "莉瑞莎");
  name(2, "");
  name(3, "米波的影子");  // the companion's own record; her form's record 6 acts for her
  name(6, "米波");
  const struct {
    int slot;
    const char* label;
    int width;  // 0: as wide as the engine draws the name at the label's size, with the box's 3
  } cases[] = {{0, "塔維爾", 48}, {1, "莉瑞莎", 48}, {2, "Obren", 0}, {3, "米波", 32}};
  for (int screen : {SCREEN_STATUS, SCREEN_MAGIC, SCREEN_EQUIPMENT}) {
    // The member tabs are buttons 5 to 8 in all three layouts; only the layout number differs by
    // screen.
    const int layout = screen == SCREEN_STATUS ? 4 : screen == SCREEN_MAGIC ? 6 : 7;
    gd().screen = screen;
    ClearButtons(layout);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "screen " << screen << " slot " << c.slot);
      PlaceButton(layout, 5 + c.slot, RECT{100, 100 + 30 * c.slot, 200, 126 + 30 * c.slot});
      gd().hoverScreen = 0;
      view().UpdateHoverLabel(POINT{150, 110 + 30 * c.slot});
      EXPECT_EQ(gd().hoverScreen, screen);
      EXPECT_EQ(gd().hoverButton, 5 + c.slot);
      EXPECT_EQ(std::string(gd().hoverLabelText), Big5(c.label));
      // (Letters are as wide as the font draws them; menu_gl_test holds a Latin name's box
      // against its ink.)
      std::string drawn = Big5(c.label);
      EXPECT_EQ(gd().hoverLabel[2], c.width ? c.width : engine().MeasureBig5(drawn.data(), 13) + 3);
    }
  }
  // A renamed member is labelled with her new name at the next hover.
  name(6, "小米波");
  gd().screen = SCREEN_STATUS;
  view().UpdateHoverLabel(POINT{150, 110 + 30 * 3});
  EXPECT_EQ(std::string(gd().hoverLabelText), Big5("小米波"));
  EXPECT_EQ(gd().hoverLabel[2], 48);
}

TEST_F(FrameworkTest, LabelBoxIsPushedInsideAtTheRightAndBottomEdges) {
  StartAt(1);
  gd().screen = SCREEN_WALK;
  struct Case {
    int x, y, w;
    float ex, ey;
  } cases[] = {
      {100, 100, 48, 100, 100},
      {760, 100, 48, 800 - 48 - 16, 100},  // 760 + 48 > 784
      {736, 100, 48, 736, 100},            // 736 + 48 = 784: stays
      {100, 580, 32, 100, 600 - 25},       // 580 + 15 > 590
      {100, 575, 32, 100, 575},
  };
  // The box must end 16 pixels before the right edge: at width 48 the last free x is 800 - 16 - 48
  // = 736. At the bottom, y + 15 may reach 590, so 575 stays and 580 is set back to 600 - 25 =
  // 575.
  for (const Case& c : cases) {
    gd().hoverLabel[0] = c.x;
    gd().hoverLabel[1] = c.y;
    gd().hoverLabel[2] = c.w;
    std::strcpy(gd().hoverLabelText, Big5("拉遠").c_str());
    qv::rec::ClearCalls(device());
    view().DrawFrameBox();
    const auto draws = Draws();
    ASSERT_GE(draws.size(), 2u);
    EXPECT_FLOAT_EQ(draws[0].x, c.ex) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(draws[0].y, c.ey) << c.x << "," << c.y;
    EXPECT_EQ(draws[0].color, D3DCOLOR_ARGB(180, 190, 250, 250));
    // The second rectangle belongs to the dark border and starts one pixel left of the fill.
    EXPECT_FLOAT_EQ(draws[1].x, c.ex - 1);
    EXPECT_EQ(draws[1].color, D3DCOLOR_ARGB(180, 0, 10, 10));
  }
  // No box: width 0, the title, a cinematic.
  gd().hoverLabel[2] = 0;
  // The calls are cleared once for all three cases, so the single check at the end fails if any of
  // them draws. The width goes back to 32 before the title and cinematic cases, so that it can't
  // be what stops them.
  qv::rec::ClearCalls(device());
  view().DrawFrameBox();
  gd().hoverLabel[2] = 32;
  gd().screen = SCREEN_TITLE;
  view().DrawFrameBox();
  gd().screen = SCREEN_WALK;
  gd().cinematicCounter = 2;
  view().DrawFrameBox();
  EXPECT_TRUE(Draws().empty());
}

// One pad step on the 100-ms tick.
class PadTest : public ScreenTest {
 protected:
  // Positive x and positive y both step forward, and the two are added. The tick flag is set here
  // because the pad moves only on that tick. The axes keep their values afterwards, as a held
  // stick would.
  void Step(int x, int y) {
    engine().m_JoyAxis[0] = x;
    engine().m_JoyAxis[1] = y;
    gd().tickFlags[1] = 1;
    view().HandleScreenKeys();
  }
  // Buttons of layout `l` in a column, 40 x 30 each.
  void Column(int l, int count) {
    ClearButtons(l);
    // The second bound keeps the loop inside the layout when a test asks for more buttons than it
    // has.
    for (int b = 0; b < count && b < gd().layouts[l].buttonCount; ++b) PlaceButton(l, b, RECT{10, 40 * b, 50, 40 * b + 30});
  }
};

TEST_F(PadTest, SystemScreenMovesClampsAndWarpsTheCursor) {
  StartAt(1);
  gd().screen = SCREEN_SYSTEM;
  Column(8, 14);
  gd().padSelection = 0;
  Step(-1, 0);
  EXPECT_EQ(gd().padSelection, 0) << "clamped at the first";
  Step(1, 0);
  EXPECT_EQ(gd().padSelection, 1);
  // Cursor at (left + w/2, bottom - h/3) = (30, 40 + 30 - 10).
  EXPECT_EQ(input_.cursor.x, 30);
  EXPECT_EQ(input_.cursor.y, 60);
  EXPECT_EQ(gd().hoverButton, 1);
  Step(-1, 1);
  EXPECT_EQ(gd().padSelection, 1) << "left and down cancel";
  // Button 12 is the last stop, although the column is asked for 14 buttons.
  gd().padSelection = 12;
  Step(0, 1);
  EXPECT_EQ(gd().padSelection, 12) << "clamped at the last";
  // Without the tick nothing moves.
  engine().m_JoyAxis[0] = -1;
  // The axis still says back, which would give 11, so an unchanged 12 shows that the missing tick
  // stopped it.
  gd().tickFlags[1] = 0;
  view().HandleScreenKeys();
  EXPECT_EQ(gd().padSelection, 12);
}

TEST_F(PadTest, TinyButtonsAreNeverSelected) {
  StartAt(1);
  gd().screen = SCREEN_SYSTEM;
  Column(8, 14);
  PlaceButton(8, 3, RECT{10, 10, 14, 40});  // w / 2 = 2 but keep h: selectable
  PlaceButton(8, 4, RECT{10, 10, 13, 40});  // w / 2 = 1: refused
  gd().padSelection = 3;
  // The step is refused outright: the selection stays on 3 and does not skip over the narrow
  // button to 5.
  Step(1, 0);
  EXPECT_EQ(gd().padSelection, 3);
}

TEST_F(PadTest, ItemsScreenRefusesArrowsForShortListsAndEmptyRows) {
  StartAt(1);
  gd().screen = SCREEN_ITEMS;
  Column(5, 33);
  gd().layouts[5].listLength = 6;
  gd().padSelection = 9;
  Step(1, 0);
  EXPECT_EQ(gd().padSelection, 9);
  // A seventh entry makes the list scroll, so the same step from 9 now reaches arrow button 10.
  gd().layouts[5].listLength = 7;
  Step(1, 0);
  EXPECT_EQ(gd().padSelection, 10);
  gd().padSelection = 12;
  Step(1, 0);
  EXPECT_EQ(gd().padSelection, 12) << "13-26 are never selected";
}

// On this screen padSelection is a position in an order built from the party and the list, not a
// button number, so the test checks hoverButton. With slots 0 and 2 filled, the tabs are buttons 5
// and 7, and position 6 is button 7. The eleventh step finds no further position and stays on 12.
TEST_F(PadTest, MagicOrderSkipsEmptyPartySlotsAndGrowsWithTheList) {
  StartAt(1);
  gd().screen = SCREEN_MAGIC;
  Column(6, 36);
  for (int i = 0; i < 4; ++i) gd().partyIds[i] = 0;
  gd().partyIds[0] = 1;
  gd().partyIds[2] = 3;
  gd().layouts[6].listLength = 3;
  // Order: 0-4, 5, 7, 9-12 (no rows, no arrows).
  const int expected[] = {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 12};
  gd().padSelection = 0;
  for (int i = 1; i < 12; ++i) {
    Step(1, 0);
    EXPECT_EQ(gd().hoverButton, expected[i]) << i;
  }
  // List index 0 is row button 30. A filled row is added to the order after button 12, though the
  // selection was already at the end.
  gd().layouts[6].listA[0] = 5;
  gd().layouts[6].listLength = 6;
  Step(1, 0);
  EXPECT_EQ(gd().hoverButton, 30);
  Step(1, 0);
  EXPECT_EQ(gd().hoverButton, 30) << "no arrows with six entries";
  gd().layouts[6].listLength = 7;
  // The arrows come after the rows in the order, so the step goes from button 30 to the lower
  // number 13.
  Step(1, 0);
  EXPECT_EQ(gd().hoverButton, 13);
}

TEST_F(PadTest, SaveLoadReachesOnlyButtonsTwoToFiveAndLeavesHoverToTheFinder) {
  StartAt(1);
  gd().screen = SCREEN_SAVELOAD;
  Column(12, 13);
  gd().padSelection = 0;
  // No layout button has this number. If it is still there at the end, the pad step moved the
  // selection without touching the hover.
  gd().hoverButton = 77;
  Step(0, -1);
  // One step back from 0 would leave the range, and the result is raised to the first allowed
  // button, 2.
  EXPECT_EQ(gd().padSelection, 2);
  gd().padSelection = 5;
  Step(0, 1);
  EXPECT_EQ(gd().padSelection, 5);
  EXPECT_EQ(gd().hoverButton, 77);
}

TEST_F(PadTest, WalkPanelCancelOpensTheMenuOnceAndButtonElevenQuits) {
  StartAt(1);
  gd().screen = SCREEN_WALK;
  gd().partyIds[0] = 0;
  gd().padSelection = 9;
  gd().layouts[5].listA[3] = 8;
  gd().layouts[5].selected = 2;
  engine().m_JoyButton[1] = 1;
  // Opening the menu holds the frame for at least 350 ms, measured on the same tick count the game
  // reads.
  const DWORD before = GetTickCount();
  Step(0, 0);
  EXPECT_GE(GetTickCount() - before, 350u);
  EXPECT_EQ(gd().screen, SCREEN_STATUS);
  // Leftovers of an earlier visit to the item screen are wiped when the menu opens: both the list
  // entry and the selected row planted above go back to 0.
  EXPECT_EQ(gd().padSelection, 0);
  EXPECT_EQ(gd().layouts[5].listA[3], 0);
  EXPECT_EQ(gd().layouts[5].selected, 0);
  EXPECT_EQ(gd().layouts[4].selected, 3) << "party slot 0 empty";
  // The press is used up, so the next frame doesn't open the menu a second time.
  EXPECT_EQ(engine().m_JoyButton[1], 0);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));

  // The cancel above left the status screen showing, and button 11 is tested from the walk screen,
  // where it posts a tool request with code 9.
  gd().screen = SCREEN_WALK;
  engine().m_JoyButton[11] = 1;
  Step(0, 0);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_TOOL));
  EXPECT_EQ(gd().inputCode, 9u);
}

TEST_F(FrameworkTest, UiTextureCacheIsRangeCheckedAndReleaseKeepsTheStartupEntries) {
  StartAt(1);
  GameView& v = view();
  EXPECT_EQ(v.GetUiTexture(-1), -1);
  EXPECT_EQ(v.GetUiTexture(25), -1);
  EXPECT_EQ(v.GetUiTexture(1000), -1);
  // A cached slot is answered without loading.
  v.m_UiTexture[7] = 4000;
  EXPECT_EQ(v.GetUiTexture(7), 4000);
  // A missing file leaves the entry at -1 (and is asked for again next time).
  v.m_UiTexture[8] = -1;
  EXPECT_EQ(v.GetUiTexture(8), -1);
  EXPECT_EQ(v.m_UiTexture[8], -1);
  // Each slot gets its own number, so the check after the release can tell a kept entry from one
  // that was overwritten. Entries 3 to 21 are dropped; those below and above stay.
  for (int i = 0; i < kUiTextures; ++i) v.m_UiTexture[i] = 4000 + i;
  v.ReleaseUiTextures();
  for (int i = 0; i < kUiTextures; ++i) {
    if (i >= 3 && i <= 21)
      EXPECT_EQ(v.m_UiTexture[i], -1) << i;
    else
      EXPECT_EQ(v.m_UiTexture[i], 4000 + i) << i;
  }
  // The planted numbers are not textures the engine handed out, so the slots are emptied before
  // the fixture ends.
  for (int i = 0; i < kUiTextures; ++i) v.m_UiTexture[i] = -1;
}

TEST_F(FrameworkTest, ItemIconNamesAndTheOneIconSlot) {
  char name[32];
  for (auto c : {std::pair<int, const char*>{7, "tool007.dds"}, {42, "tool042.dds"}, {123, "tool123.dds"}}) {
    ItemIconName(c.first, name, sizeof name);
    EXPECT_STREQ(name, c.second);
  }
  StartAt(1);
  GameView& v = view();
  // Entry 0 holds the item id and entry 1 the texture of its icon. There is room for one icon, so
  // loading another id replaces it.
  v.m_IconCache[0] = 42;
  v.m_IconCache[1] = 4100;
  v.LoadItemIcon(42);
  EXPECT_EQ(v.m_IconCache[1], 4100) << "same id: nothing loaded or closed";
  v.LoadItemIcon(7);
  // The new id is stored even though its file is missing.
  EXPECT_EQ(v.m_IconCache[0], 7);
  EXPECT_EQ(v.m_IconCache[1], -1) << "the old icon was closed; the missing file leaves none";
}

// A party slot whose member has no name of his own is named by one fixed name wherever the game
// and the editor name him: the fourth member is Nesk in the member tabs' labels, the level-up
// panel, the editor's party lists and its list of heroes to control.
TEST_F(FrameworkTest, AMemberWithoutANameHasOneFixedNameEverywhere) {
  StartAt(0);
  GAME_DATA& g = gd();
  const char* names[4] = {"Tavel", "Liressa", "Obren", "Nesk"};
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    g.characters[PartySlotTemplate(slot)].name[0] = '\0';
    // The name is blanked both in the slot's character record and in the party record that acts
    // for the slot, so neither can supply one and the fixed name has to appear.
    g.party[PartyFormIndex(g, static_cast<uint32_t>(slot))].name[0] = '\0';
    EXPECT_EQ(std::string(PartySlotFixedName(slot)), names[slot]);
    EXPECT_EQ(view().MemberLabel(slot), Big5(names[slot])) << "member tab";
    EXPECT_EQ(battle_view::SlotName(slot), names[slot]) << "level-up panel";
    EXPECT_EQ(PartySlotName(g, slot), names[slot]) << "editor's party lists";
    EXPECT_EQ(ControlledHeroName(g, slot), names[slot]) << "editor's heroes";
  }
}

}  // namespace
}  // namespace scrtest
