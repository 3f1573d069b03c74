// The sample's story at its two ends, played by a player's clicks: the opening's letterbox shows
// the hero who speaks in it; and after the guardian of the wilds, whose won branch sends the hero
// back to report, the elder hears the report (the story's end, said once) and then thanks him,
// never again asking what he asked at the start.
#include <set>

#include "play_fixture.h"

namespace {

using playtest::PlayTest;

// The talk that BOX `box` of `scene` says first (a branch goes on in the BOX it names).
int FirstTalk(const SCENE_DATA& scene, int box) {
  for (int hops = 0; hops < 8; ++hops) {
    const EVENT_BOX& b = scene.boxes[box];
    int next = -1;
    for (int c = 0; c < b.commandCount && next < 0; ++c) {
      if (b.commands[c].code == CMD_TALK) return CmdU16(b.commands[c], cmdblk::kTalk);
      if (b.commands[c].code == CMD_BATTLE_BRANCH) next = CmdU16(b.commands[c], cmdblk::kBranchOther);
    }
    if (next < 0) return -1;
    box = next;
  }
  return -1;
}

TEST_F(PlayTest, TheOpeningsLetterboxShowsTheHeroWhoSpeaks) {
  ASSERT_EQ(gd().screen, SCREEN_TITLE);
  Frames(2);
  ASSERT_TRUE(ClickTo(On(0, 0), SCREEN_WALK));
  // The first line, once the letterbox is in and the fade from black has passed.
  int talkFrames = 0;
  for (int f = 0; f < 600 && talkFrames < 30; ++f) {
    Frames(1);
    if (gd().talkKind == 18 && gd().cinematicCounter >= 80) ++talkFrames;
  }
  ASSERT_EQ(talkFrames, 30) << "the opening's first line did not come in the letterbox";
  const SCENE_DATA& village = gd().scenes[26];
  const TALK_DATA& line = village.talks[gd().talkRequest.talk];
  ASSERT_GE(line.speaker, 1);
  ASSERT_LE(line.speaker, 4) << "the opening's first line is the hero's";
  Shot("01-opening-letterbox");
  // The party is not drawn while the letterbox runs: the hero shows as a character of the scene
  // standing where he stands, drawn this frame, in the picture between the bars.
  int shown = -1;
  for (int b = 0; b < village.boxCount; ++b) {
    const EVENT_BOX& box = village.boxes[b];
    if (box.boxType == BOX_CHARACTER && box.target == 1 && gd().sceneNpcs[b].slot >= 0) shown = b;
  }
  ASSERT_GE(shown, 0) << "no character of the hero is drawn in the letterbox";
  const VEC3 at = village.boxes[shown].centre;
  EXPECT_LT(Distance2D(D3DXVECTOR3(at.x, at.y, at.z), Hero().pos), 2.0f);
  const float bar = 80.0f * view().m_Scale[1];
  for (float y : {6.0f, 13.0f, 20.0f}) {
    const POINT p = ScreenOf(D3DXVECTOR3(at.x, at.y + y, at.z), 3.0f);
    SCOPED_TRACE(y);
    EXPECT_TRUE(OnScreen(p));
    EXPECT_GT(p.y, view().m_ViewRect.top + bar);
    EXPECT_LT(p.y, view().m_ViewRect.bottom - bar);
  }
  PlayOpening();
  // With the opening over, the character is gone and the hero himself is drawn again; the view
  // shows the ground as it is, the hero standing where he stood: nothing of it is taken for a wall
  // between the camera and him and drawn see-through.
  EXPECT_LT(gd().sceneNpcs[shown].slot, 0);
  Frames(2);
  Shot("04-after-the-opening");
  const RENDER_LIST& opaque = engine().m_RenderLists[0];
  int hidden = 0;
  for (int i = 0; i < opaque.count; ++i) {
    const RENDER_ITEM& item = opaque.items[i];
    if (item.hidden && std::strcmp(view().m_Scene->children[item.child].name, "ground") == 0) ++hidden;
  }
  EXPECT_EQ(hidden, 0) << "the ground is drawn see-through after the opening";
}

TEST_F(PlayTest, TheElderHearsTheReportOnceTheGuardianIsBeatenAndThenThanksTheHero) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  SCENE_DATA& village = gd().scenes[26];
  const int request = FirstTalk(village, 2);
  ASSERT_GE(request, 0);

  // The guardian's won branch, as his battle won leaves it: the report to the elder is the hint.
  SetOff(29, 1);
  if (HasFatalFailure()) return;
  view().StartEvent(5);
  ASSERT_TRUE(PlayEvent());
  EXPECT_EQ(gd().mainEvents[4].state, 2);
  EXPECT_EQ(gd().mainEvents[4].hintFlag, 1) << "the report's hint is not open";
  const int openHints = CountOpenHintEvents(gd());

  // Back in the village from the north, to the elder.
  SetOff(26, 11);
  if (HasFatalFailure()) return;
  const EVENT_BOX& first = village.boxes[2];
  const D3DXVECTOR3 elder(first.centre.x, first.centre.y, first.centre.z);
  ASSERT_TRUE(WalkToward(D3DXVECTOR3(elder.x - 30.0f, 0.0f, elder.z), [&] { return Distance2D(Hero().pos, elder) < 40.0f; }))
      << "the hero did not come near the elder";
  auto clickElder = [&] {
    Frames(2);
    const POINT on = ScreenOf(D3DXVECTOR3(elder.x, elder.y + 13.0f, elder.z), 6.0f);
    EXPECT_TRUE(OnScreen(on));
    return Click(on, [&] { return gd().inputMode == MODE_EVENT; }, 8);
  };
  // The talks said while the event plays, each line answered with a click.
  auto playTalks = [&](const char* shot) {
    std::set<int> said;
    for (int f = 0; f < 1500 && !HasFatalFailure(); ++f) {
      Frames(1);
      if (gd().talkKind != 0) said.insert(gd().talkRequest.talk);
      if (f == 8) Shot(shot);
      if (gd().talkKind == 18 && f % 12 == 0) {
        input_.Post(WM_LBUTTONDOWN);
        Frames(1);
        input_.Post(WM_LBUTTONUP);
      }
      if (gd().inputMode != MODE_EVENT && gd().talkKind == 0) break;
    }
    return said;
  };
  ASSERT_TRUE(clickElder()) << "a click on the elder started nothing";
  const std::set<int> report = playTalks("41-the-report");
  EXPECT_EQ(report.count(request), 0u) << "the elder asked his first request again";
  EXPECT_GE(report.size(), 2u) << "the report is said in a few lines";
  EXPECT_EQ(gd().talkKind, 0);
  EXPECT_NE(gd().inputMode, static_cast<uint32_t>(MODE_EVENT));
  EXPECT_EQ(gd().mainEvents[4].hintFlag, 2) << "the report's hint stays open after the report";
  EXPECT_EQ(CountOpenHintEvents(gd()), openHints - 1);

  // Spoken to again: his thanks, neither the report nor the request.
  ASSERT_TRUE(clickElder());
  const std::set<int> again = playTalks("42-the-thanks");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.count(request), 0u);
  for (int t : again) EXPECT_EQ(report.count(t), 0u) << "the report was told again";
}

}  // namespace
