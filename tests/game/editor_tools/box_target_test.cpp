// The BOX page's target choice for a character BOX: a model without an NPC slot gets the next one
// and a load request, within the scene's allowance and the view's 50 slots.
#include <gtest/gtest.h>

#include <string>

#include "editor/command_records.h"
#include "fixtures/game_data_fixture.h"

namespace {

// Each test starts from scene 2 with no model slotted, box 4 a character BOX and an allowance of
// 50, so any slot number seen later was set by the test or by ChangeBoxTarget.
class BoxTarget : public ::testing::Test {
 protected:
  BoxTarget() : env_(dir_) {
    SCENE_DATA& s = gd_->scenes[2];
    for (uint8_t& slot : s.npcSlotOfModel) slot = 0;
    s.boxes[4].boxType = BOX_CHARACTER;
    s.maxCharacters = 50;
  }
  // Declaration order matters: env_ is built from dir_, and destruction runs in reverse, so the
  // folder outlives both members below it.
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData gd_;
};

TEST_F(BoxTarget, ANewModelGetsTheNextSlotAndALoadRequest) {
  GAME_DATA& g = *gd_;
  SCENE_DATA& s = g.scenes[2];
  s.npcSlotOfModel[7] = 1;
  s.npcSlotOfModel[9] = 2;
  // The cases share one scene and run in order: model 12 takes slot 3 after 1 and 2, so with an
  // allowance of 3 model 13 is refused and keeps slot 0.
  struct Case {
    const char* name;
    int target;
    int maxCharacters;
    bool posted;
    int slot;
  } cases[] = {
      {"already slotted", 9, 50, false, 2},
      {"new model", 12, 50, true, 3},
      {"at the scene's allowance", 13, 3, false, 0},
      {"model beyond the table", 300, 50, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.maxCharacters = static_cast<uint8_t>(c.maxCharacters);
    // Cleared per case, so a request left by the previous case cannot pass for a new one.
    g.inputMode = MODE_IDLE;
    g.inputCode = 0;
    EXPECT_EQ(ChangeBoxTarget(g, 2, 4, c.target), c.posted);
    // The target is stored even when no slot is given.
    EXPECT_EQ(s.boxes[4].target, c.target);
    // A slot of -1 marks a model number that must not index the table.
    if (c.slot >= 0) { EXPECT_EQ(s.npcSlotOfModel[c.target], c.slot); }
    if (c.posted) {
      EXPECT_EQ(g.inputMode, MODE_REQUEST);
      EXPECT_EQ(g.inputCode, 600u);
      EXPECT_EQ(g.inputArg, 2u);
      EXPECT_EQ(g.inputArg2, c.target);
      EXPECT_EQ(g.inputArg3, c.slot);
    } else {
      EXPECT_EQ(g.inputCode, 0u);
    }
  }
  EXPECT_NE(fixture::ReadText(env_.LogPath()).find("[ 己經超出此場景最大使用角色人數! ]"), std::string::npos);
}

TEST_F(BoxTarget, TheViewsFiftySlotsBoundTheAllowance) {
  GAME_DATA& g = *gd_;
  SCENE_DATA& s = g.scenes[2];
  s.maxCharacters = 199;
  // Models 0 to 48 hold slots 1 to 49, and 0 means none, so model 100 is refused although the
  // scene would allow 199.
  for (int m = 0; m < 49; ++m) s.npcSlotOfModel[m] = static_cast<uint8_t>(m + 1);
  EXPECT_FALSE(ChangeBoxTarget(g, 2, 4, 100));
  EXPECT_EQ(s.npcSlotOfModel[100], 0);
  // Freeing slot 49 lets model 100 take it.
  s.npcSlotOfModel[48] = 0;
  EXPECT_TRUE(ChangeBoxTarget(g, 2, 4, 100));
  EXPECT_EQ(g.inputArg3, 49);
  // Other types only store the target.
  s.boxes[5].boxType = BOX_EXIT;
  EXPECT_FALSE(ChangeBoxTarget(g, 2, 5, 101));
  EXPECT_EQ(s.boxes[5].target, 101);
  EXPECT_FALSE(ChangeBoxTarget(g, 2, 200, 1));
  EXPECT_FALSE(ChangeBoxTarget(g, 300, 4, 1));
}

}  // namespace
