// The village elder's request played by a player's clicks after a new game: answered 再想想, the
// elder spoken to again begins with his request's first line; answered 我願意, the companion Mibo
// joins the party, follows the hero where he walks, and a click on her shows the story-hint panel
// with the open hints. And a save from a game in which the request was accepted without her (as
// the sample of before had it) loads, and the elder's request brings her still.
#include <string>
#include <utility>
#include <vector>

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
  // The back buffer drawn again with no button held, as 0xRRGGBB values at 640 x 480.
  std::vector<DWORD> Screen() {
    const uint32_t flags = gd().inputFlags;
    gd().inputFlags = 0;
    view().RenderScene();
    gd().inputFlags = flags;
    std::vector<DWORD> out;
    IDirect3DSurface8* back = nullptr;
    if (device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != S_OK) return out;
    D3DLOCKED_RECT locked;
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == S_OK) {
      for (int y = 0; y < 480; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (int x = 0; x < 640; ++x) out.push_back(DWORD(row[x * 4 + 2]) << 16 | DWORD(row[x * 4 + 1]) << 8 | row[x * 4]);
      }
      back->UnlockRect();
    }
    back->Release();
    return out;
  }
  // Pixels of a face's skin in the status page's portrait place (clear of its bar and
  // decorations): each of the sample's portraits shows its member's face.
  int FaceInThePortrait() {
    const std::vector<DWORD> px = Screen();
    if (px.size() < 640u * 480u) return 0;
    int n = 0;
    for (int y = 112; y < 320; ++y)
      for (int x = 0; x < 200; ++x) {
        const DWORD c = px[y * 640 + x];
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        n += r > 190 && g > 140 && g < 225 && b > 110 && b < 195 && r > g && g > b;
      }
    return n;
  }
  // The magic a member's shown record knows of one kind.
  int MagicOfKind(int slot, int kind) {
    const CHAR_DATA& r = gd().party[PartyFormIndex(gd(), static_cast<uint32_t>(slot))];
    int n = 0;
    for (uint16_t m : r.magicList) n += m > 0 && m < kMagicCount && gd().magics[m].kind == kind;
    return n;
  }
  // In the menu, each member of the party: her tab labelled with her name, her status page with
  // her portrait, and her magic in the magic screen's lists; then the companion heals the hurt
  // hero from the magic screen, and the menu closes.
  void EveryMemberInTheMenu() {
    const float sx = view().m_Scale[0], sy = view().m_Scale[1];
    const POINT menuSpot{view().m_SetGame.width - static_cast<int>(138.0f * sx), static_cast<int>(114.0f * sy)};
    ASSERT_TRUE(ClickTo(menuSpot, SCREEN_STATUS));
    std::vector<int> members;
    for (int slot = 0; slot < 4; ++slot)
      if (gd().partyIds[slot] != 0) members.push_back(slot);
    ASSERT_EQ(members, (std::vector<int>{0, 3}));
    for (int slot : members) {
      SCOPED_TRACE("slot " + std::to_string(slot));
      const char* name = gd().characters[PartySlotTemplate(slot)].name;
      MoveTo(On(4, 5 + slot));
      EXPECT_EQ(gd().hoverButton, 5 + slot);
      EXPECT_EQ(std::string(gd().hoverLabelText), std::string(name)) << "the tab's label is not the member's name";
      EXPECT_GE(gd().hoverLabel[2], 16 * static_cast<int>(strnlen(name, 32) / 2)) << "the label's box is narrower than her name";
      ASSERT_TRUE(Click(On(4, 5 + slot), [&] { return gd().layouts[4].selected == slot; }));
      Frames(1);
      EXPECT_GT(FaceInThePortrait(), 400) << "no face where her portrait should be";
      Shot(slot == 0 ? "33a-status-hero" : "33b-status-mibo");
    }
    ASSERT_TRUE(ClickTo(On(4, 3), SCREEN_MAGIC));
    for (int slot : members) {
      SCOPED_TRACE("slot " + std::to_string(slot));
      ASSERT_TRUE(Click(On(6, 5 + slot), [&] { return gd().layouts[6].selected == slot; }));
      int shown = 0;
      for (int kind = 0; kind < 4; ++kind) {
        Click(On(6, 9 + kind), [&] { return gd().layouts[6].layoutState[0] == kind; });
        Frames(1);
        EXPECT_EQ(gd().layouts[6].listLength, MagicOfKind(slot, kind)) << "kind " << kind;
        shown += gd().layouts[6].listLength;
      }
      EXPECT_GT(shown, 0) << "her magic screen is empty";
    }
    // The hero hurt; the companion casts her healing on him.
    CHAR_DATA& hero = gd().party[PartyFormIndex(gd(), 0)];
    CHAR_DATA& mibo = gd().party[PartyFormIndex(gd(), 3)];
    hero.hp = hero.maxHp - 80;
    const int32_t hp = hero.hp, mp = mibo.mp;
    ASSERT_TRUE(Click(On(6, 8), [&] { return gd().layouts[6].selected == 3; }));
    ASSERT_TRUE(Click(On(6, 10), [&] { return gd().layouts[6].layoutState[0] == 1; }));
    Frames(1);
    ASSERT_GE(gd().layouts[6].listLength, 1);
    const MAGIC_DATA& heal = gd().magics[gd().layouts[6].listA[0]];
    EXPECT_EQ(qv::Big5ToUtf8(std::string(heal.name, strnlen(heal.name, sizeof heal.name))), "治癒");
    Shot("33c-magic-mibo");
    for (int click = 0; click < 2 && gd().choiceKind != 3; ++click) Click(On(6, 30), [&] { return gd().choiceKind == 3; });
    ASSERT_EQ(gd().choiceKind, 3) << "the healing asks for no member";
    Frames(1);
    Click(On(13, 3), [&] { return gd().choiceSelection == 0; });
    EXPECT_EQ(gd().choiceSelection, 0);
    Shot("33d-whom-to-heal");
    ASSERT_TRUE(Click(On(13, 1), [&] { return gd().choiceKind == 0; }));
    EXPECT_EQ(hero.hp, hp + 60) << "healed by the sixty points its description says";
    EXPECT_EQ(mibo.mp, mp - 5) << "paid with the 5 MP its row shows";
    Shot("33e-healed");
    RightClick(POINT{4, 4});
    ASSERT_EQ(gd().screen, SCREEN_WALK);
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

  // Both in the menu: named, pictured and with their magic; Mibo heals the hurt hero.
  EveryMemberInTheMenu();
  if (HasFatalFailure()) return;
  Frames(2);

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
