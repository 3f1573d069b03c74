// The test-play set-up as the editor opens it: the main window's test-play command through the game
// view's mailbox, the dialog's removal tidied by the view's next frame, and OK's party.
#include <gtest/gtest.h>

#include "data/party.h"
#include "editor/editor_hosts.h"
#include "game/editor/editor_program_fixture.h"
#include "game/runtime/runtime_fixture.h"
#include "mfc/afxdlgs.h"

namespace {

class TestPlayView : public edtest::EditorProgramTest {
 protected:
  GameAttribDialog& dlg() { return view().Editor()->m_GameView.m_GameAttrib; }
};

TEST_F(TestPlayView, TheCommandOpensTheFilledDialogAndTheViewTidiesARemoval) {
  StartEditor();
  GAME_DATA& g = gd();
  for (int i = 0; i < kInventorySlots; ++i) g.inventoryIds[i] = 0, g.inventoryQty[i] = 0;
  AddItem(g, 7, 60);
  AddItem(g, 8, 1);
  AddItem(g, 7, 50);
  std::memset(g.partyIds, 0, sizeof g.partyIds);
  g.money = 42;
  // The menu command posts the tool request; the view's next frame shows and fills the dialog.
  main_->OnCommand(kMenuTestPlay);
  view().UpdateFrame();
  ASSERT_TRUE(dlg().IsWindowVisible());
  EXPECT_EQ(dlg().Edit(IDC_MONEY)->GetWindowText(), "42");
  ASSERT_EQ(dlg().Inventory().GetCount(), 3);
  // Remove item 8: the view merges the two stacks of item 7 and closes the gap on its next frame.
  dlg().Inventory().SetCurSel(1);
  dlg().Button(IDC_REMOVE_ITEM)->UserClick();
  EXPECT_EQ(g.inputCode, 201u);
  view().UpdateFrame();
  EXPECT_EQ(g.inventoryIds[0], 7);
  EXPECT_EQ(g.inventoryQty[0], 99);
  EXPECT_EQ(g.inventoryIds[1], 7);
  EXPECT_EQ(g.inventoryQty[1], 11);
  EXPECT_EQ(g.inventoryCount, 2);
  // The hero alone, then OK: the dialog hides and the hero's records come from their templates.
  dlg().Button(1008)->UserClick();
  dlg().Button(IDC_ATTRIB_OK)->UserClick();
  EXPECT_FALSE(dlg().IsWindowVisible());
  EXPECT_EQ(g.partyIds[0], 1);
  EXPECT_EQ(std::memcmp(g.party[0].name, g.characters[1].name, sizeof g.party[0].name), 0);
  EXPECT_EQ(std::memcmp(g.party[4].name, g.characters[2].name, sizeof g.party[4].name), 0);
  // The next command refills it from the data as it now is.
  main_->OnCommand(kMenuTestPlay);
  view().UpdateFrame();
  EXPECT_TRUE(dlg().IsWindowVisible());
  EXPECT_EQ(dlg().Button(1008)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(dlg().Inventory().GetCount(), 2);
}

}  // namespace
