// The village elder's request played by a player's clicks after a new game: answered 再想想, the
// elder spoken to again begins with his request's first line; answered 我願意, the companion Mibo
// joins the party, follows the hero where he walks, and a click on her shows the story-hint panel
// with the open hints. And a save from a game in which the request was accepted without her (as
// the sample of before had it) loads, and the elder's request brings her still.
#include <utility>

#include "play_fixture.h"
#include "win32/text.h"

namespace {

using playtest::PlayTest;

class CompanionPlay : public PlayTest {
 protected:
  const EVENT_BOX& Elder() { return gd().scenes[26].boxes[2]; }
  D3DXVECTOR3 ElderAt() {
    const VEC3 c = Elder().centre;
    return D3DXVECTOR3(c.x, c.y, c.z);
  }
  QUORVEXANI_V20& Mibo() { return *view().m_Party[3]; }
  // The hero walks up to the elder (clicks on the ground on the way).
  void ToTheElder() {
    const D3DXVECTOR3 elder = ElderAt();
    ASSERT_TRUE(WalkToward(D3DXVECTOR3(elder.x, 0.0f, elder.z - 40.0f), [&] { return Distance2D(Hero().pos, elder) < 60.0f; }))
        << "the hero did not come near the elder";
    Frames(2);
  }
  // A click on the elder; what his event shows first: the kind of talk (18 a line, 19 a question)
  // and its dialogue string, or (0, -1) when nothing was shown.
  std::pair<int, int> TalkToTheElder() {
    const D3DXVECTOR3 elder = ElderAt();
    const POINT on = ScreenOf(D3DXVECTOR3(elder.x, elder.y + Elder().size.y * 0.5f, elder.z), 6.0f);
    EXPECT_TRUE(OnScreen(on));
    if (!Click(on, [&] { return gd().inputMode == MODE_EVENT; }, 8)) {
      ADD_FAILURE() << "a click on the elder started nothing";
      return {0, -1};
    }
    for (int f = 0; f < 300; ++f) {
      if (gd().talkKind != 0) return {static_cast<int>(gd().talkKind), gd().talkRequest.talk};
      Frames(1);
    }
    return {0, -1};
  }
  // Where the companion stands beside the hero: 14 above him, about 4.5 to his side.
  void ExpectBesideTheHero(const char* when) {
    SCOPED_TRACE(when);
    EXPECT_NEAR(Distance2D(Mibo().pos, Hero().pos), std::hypot(4.0f, 2.0f), 0.05f);
    EXPECT_NEAR(Mibo().pos.y - Hero().pos.y, 14.0f, 0.01f);
  }
  // A click on the companion: the story-hint panel shows the open hints, and stays after the press.
  void ClickMibo(const char* shot) {
    const POINT on = ScreenOf(Mibo().pos, 2.0f);
    ASSERT_TRUE(OnScreen(on)) << "Mibo is out of view";
    ASSERT_TRUE(Click(on, [&] { return gd().hintListShown == 1; })) << "a click on Mibo showed no hints";
    Frames(3);
    EXPECT_EQ(gd().hintListShown, 1) << "the hint panel closed after the click that showed it";
    EXPECT_EQ(gd().hintList[2], CountOpenHintEvents(gd()));
    EXPECT_GE(gd().hintList[2], 1);
    EXPECT_EQ(FindHintEventFromEnd(gd(), 1), 2) << "the elder's request is not the latest hint";
    Shot(shot);
    EXPECT_TRUE(PanelDrawn()) << "the hint panel is not drawn";
  }
  // The hint panel's face, as the overlay draws it, at the corner of the panel away from its text:
  // a light blue.
  bool PanelDrawn() {
    // The panel's place and size, as the overlay computes them.
    size_t widest = qv::Utf8ToBig5("劇情提示：").size();
    const int n = std::min(gd().hintList[2], 5);
    for (int i = 1; i <= n; ++i) {
      const int m = FindHintEventFromEnd(gd(), i);
      if (m >= 0) widest = std::max(widest, 3 + strnlen(gd().mainEvents[m].hintText, sizeof gd().mainEvents[m].hintText));
    }
    const int w = static_cast<int>(widest);
    int left = gd().hintList[0] + 32, top = gd().hintList[1] + 30;
    const int width = 8 * w + 12, height = 15 * n + 20;
    if (left + width > view().m_SetGame.width - 16) left = view().m_SetGame.width - (8 * w + 16);
    if (top + height > view().m_SetGame.height - 10) top = view().m_SetGame.height - height - 10;
    // The frame drawn again with no button held (the presented one is not kept), read back.
    const uint32_t flags = gd().inputFlags;
    gd().inputFlags = 0;
    view().RenderScene();
    view().DrawOverlay();
    gd().inputFlags = flags;
    IDirect3DSurface8* back = nullptr;
    if (device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != S_OK) return false;
    D3DLOCKED_RECT locked;
    bool blue = false;
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == S_OK) {
      const int x = left + width - 5, y = top + height - 4;
      const BYTE* p = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 4;
      const int r = p[2], g = p[1], b = p[0];
      blue = r > 130 && r < 210 && g > 190 && b > 210;
      if (!blue) ADD_FAILURE() << "the panel's corner at " << x << "," << y << " is " << r << "," << g << "," << b;
      back->UnlockRect();
    }
    back->Release();
    return blue;
  }
};

TEST_F(CompanionPlay, AskedAgainTheElderBeginsWithHisRequestAndAnsweredYesMiboJoinsFollowsAndListsTheHints) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  ASSERT_EQ(gd().partyIds[3], 0) << "Mibo is in the party before the elder's request";
  ToTheElder();
  if (HasFatalFailure()) return;

  // His request begins with a line; 再想想 gives nothing and leaves the party as it was.
  const std::pair<int, int> first = TalkToTheElder();
  ASSERT_EQ(first.first, 18) << "the elder's request began with a question";
  Shot("31-the-request");
  ASSERT_TRUE(PlayEvent(1));
  EXPECT_EQ(gd().partyIds[3], 0) << "Mibo joined when the hero said 再想想";
  EXPECT_EQ(gd().mainEvents[2].state, 1);

  // Spoken to again, he begins with the same line, not with his question.
  const std::pair<int, int> again = TalkToTheElder();
  EXPECT_EQ(again, first) << "the elder asked again without his first line";
  Shot("32-the-request-again");
  ASSERT_TRUE(PlayEvent(0));
  EXPECT_EQ(gd().mainEvents[2].state, 2);

  // 我願意: Mibo is the party's companion, drawn at the hero's side.
  ASSERT_EQ(gd().partyIds[3], 11) << "Mibo did not join the party";
  ASSERT_NE(view().m_Party[3], nullptr);
  ASSERT_NE(Mibo().model, nullptr);
  EXPECT_GT(Mibo().model->childCount, 0) << "Mibo's model is not loaded";
  Frames(2);
  ExpectBesideTheHero("after joining");
  Shot("33-mibo-joined");

  // She follows the hero where he walks (toward the chests, west of the square).
  const D3DXVECTOR3 heroFrom = Hero().pos, miboFrom = Mibo().pos;
  const D3DXVECTOR3 away(-20.0f, 0.0f, -10.0f);
  ASSERT_TRUE(WalkToward(away, [&] { return Distance2D(Hero().pos, away) < 12.0f; })) << "the hero did not walk";
  Frames(2);
  EXPECT_GT(Distance2D(Hero().pos, heroFrom), 40.0f);
  EXPECT_GT(Distance2D(Mibo().pos, miboFrom), 40.0f) << "Mibo stayed where she joined";
  ExpectBesideTheHero("after a walk");
  Shot("34-mibo-follows");

  // A click on her lists the open hints: the elder's request.
  ClickMibo("35-mibo-hints");
  // A click elsewhere closes the panel.
  Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 3 / 4}, [&] { return gd().hintListShown == 0; });
  EXPECT_EQ(gd().hintListShown, 0);
}

TEST_F(CompanionPlay, ASaveWithTheRequestAcceptedWithoutMiboLoadsAndTheElderStillBringsHer) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  ToTheElder();
  if (HasFatalFailure()) return;
  ASSERT_EQ(TalkToTheElder().first, 18);
  ASSERT_TRUE(PlayEvent(0));
  ASSERT_EQ(gd().partyIds[3], 11);
  // The game as the sample of before left it after 我願意: the request accepted, the hero alone.
  gd().partyIds[3] = 0;
  ASSERT_EQ(SaveGame(gd(), 2, &view()), SAVE_WRITTEN);
  gd().money = 5;
  ASSERT_TRUE(LoadGame(gd(), 2, &view()));
  Frames(4);
  EXPECT_EQ(gd().money, 200) << "the save did not load";
  EXPECT_EQ(gd().curScene(), 26);
  EXPECT_EQ(gd().partyIds[3], 0);
  EXPECT_EQ(gd().mainEvents[2].state, 2);
  Shot("36-old-save-loaded");
  // The elder is there and asks as before; 我願意 brings Mibo.
  const std::pair<int, int> asked = TalkToTheElder();
  EXPECT_EQ(asked.first, 18);
  ASSERT_TRUE(PlayEvent(0));
  EXPECT_EQ(gd().partyIds[3], 11) << "Mibo did not join after the load";
  Frames(2);
  ExpectBesideTheHero("after the load");
  Shot("37-old-save-mibo-joined");
}

}  // namespace
