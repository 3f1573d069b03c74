// A battle frame on the OpenGL device, on the sample game's battle ground (QV_SAMPLE_DIR): after
// the intro the fight camera looks over the ground from behind the party. Set QV_SCENE_DUMP to a
// folder to keep the frame as a PPM picture to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>

#include "battle/battle_state.h"
#include "data/party.h"
#include "game/runtime/sample_gl_fixture.h"

namespace {

class BattleLookTest : public rttest::SampleGlTest {};

TEST_F(BattleLookTest, TheFightCameraShowsTheBattleGround) {
  GameView& view = main_->View();
  GAME_DATA& gd = *main_->m_GameData;
  gd.sessionFlag = 1;
  gd.screen = 0;
  gd.inputMode = MODE_IDLE;
  gd.playFlag = 1;
  const int templates[9] = {1, 5, 9, 11, 2, 3, 11, 14, 6};
  for (int r = 0; r < 9; ++r) CopyCharacterToParty(gd, r, templates[r]);
  const uint16_t ids[4] = {1, 5, 9, 11};
  for (int s = 0; s < 4; ++s) gd.partyIds[s] = ids[s];
  gd.triggerLock = 0;
  view.SwitchScene(29, 1, 0, 1);
  gd.triggerLock = 0;
  gd.battleIntro = 1;
  gd.eventBattle.flag = 1;  // keeps the requested team
  gd.battle.battleState = BATTLE_REQUESTED;
  gd.battle.battleScene = 0;
  gd.battle.battleTeam = 0;

  clock_.SetAutoStep(0);
  for (int i = 0; i < 320 && gd.battle.battleState != BATTLE_FIGHT; ++i) {
    clock_.Advance(40);
    main_->RenderFrame();
  }
  ASSERT_EQ(gd.battle.battleState, BATTLE_FIGHT);
  // Without a presentation in between, the back buffer holds the battle frame just drawn.
  view.m_Engine.Clear(7, 0);
  view.RunBattleFrame();
  const Frame f = ReadBack("sample-battle");
  ASSERT_GT(f.width, 0);
  EXPECT_GT(f.Colours(), 100u);
  EXPECT_LT(f.LargestColour(), f.width * f.height / 2);
  // The lower half is the sand in front of the camera, not the clear colour.
  EXPECT_LT(f.DarkInLowerHalf(), f.width * f.height / 8);

  // The combatants where the battle placed them, drawn over the same frame: the party near the
  // camera in the lower half, the wolves further off, nearer the middle of the view.
  QUORVEX& e = view.m_Engine;
  e.Clear(7, 0);
  for (int s = 0; s < 3; ++s) e.RenderMan(view.m_Party[s], 0, 0);
  const Frame party = ReadBack("sample-battle-party");
  e.Clear(7, 0);
  for (int k = 0; k < 2; ++k) e.RenderMan(view.m_NpcSlot[k], 0, 0);
  const Frame wolves = ReadBack("sample-battle-wolves");
  auto lowest = [](const Frame& g) {
    int bottom = -1, lit = 0;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.At(x, y) != 0) {
          ++lit;
          bottom = std::max(bottom, y);
        }
    return std::make_pair(bottom, lit);
  };
  const auto [partyBottom, partyLit] = lowest(party);
  const auto [wolfBottom, wolfLit] = lowest(wolves);
  EXPECT_GT(partyLit, 500);
  EXPECT_GT(wolfLit, 50);
  EXPECT_GT(partyBottom, wolfBottom);
}

}  // namespace
