// The members' pictures when the data lacks them: the interface pictures holding the portraits and
// faces (UI-D, UI-E and UI-F) left out of "menu.abs". Every screen that shows a member's picture
// draws nothing of another picture in its place (the engine draws its first texture for a texture
// that did not load); the status page draws a plain frame where the portrait stands.
#include <array>

#include "data/party.h"
#include "menu_fixture.h"

namespace scrtest {
namespace {

class MemberPictures : public MenuTest {
 protected:
  void SetUp() override {
    StartMenu(0, 1, 1, {6, 7, 8});
    for (int i : {6, 7, 8}) ASSERT_EQ(view().GetUiTexture(i), -1) << kUiTextureFile[i];
    for (int s = 0; s < 4; ++s) gd().partyIds[s] = static_cast<uint16_t>(PartySlotTemplate(s));
    // What the engine draws for a texture that did not load.
    first_ = engine().m_Textures[0];
    ASSERT_NE(first_, nullptr);
  }
  // Quads drawn from the engine's first texture, in place of a picture that did not load.
  int StandIns() {
    int n = 0;
    for (const Quad2D& q : Quads()) n += q.texture == first_;
    return n;
  }
  // Quads drawn from UI texture `ui`: the screen's own pictures, which did load (a screen that
  // drew nothing would show no stand-in either).
  int DrawnOf(int ui) { return static_cast<int>(QuadsOf(ui).size()); }
  // The choice panel's shade over the whole screen (untextured, as dark as the panel draws it).
  bool ShadeDrawn() {
    for (const auto& c : qv::rec::Calls(device())) {
      if (c.name.rfind("DrawPrimitive", 0) != 0 || c.stride != sizeof(SCREEN_VERTEX) || c.vertices.empty()) continue;
      float x1 = 0, y1 = 0;
      SCREEN_VERTEX v;
      for (size_t i = 0; i < c.vertices.size() / sizeof v; ++i) {
        std::memcpy(&v, c.vertices.data() + i * sizeof v, sizeof v);
        x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
      }
      if (x1 >= view().m_SetGame.width && y1 >= view().m_SetGame.height && v.color == D3DCOLOR_ARGB(100, 0, 0, 0))
        return true;
    }
    return false;
  }
  const void* first_ = nullptr;
};

TEST_F(MemberPictures, NoScreenDrawsAnotherPictureInTheirPlace) {
  // The stand-in is not a picture these screens draw of their own.
  ASSERT_LT(UiIndexOf(first_), 3) << "the engine's first texture is a picture of the walking world";
  const struct {
    const char* name;
    void (*show)(GAME_DATA&);
  } screens[] = {
      {"status, each member", [](GAME_DATA& g) { g.screen = SCREEN_STATUS; }},
      {"equipment", [](GAME_DATA& g) { g.screen = SCREEN_EQUIPMENT; }},
      {"member choice", [](GAME_DATA& g) {
         g.screen = SCREEN_MAGIC;
         g.choiceKind = 3;
         g.choiceAnswer = 0;
         g.choicePos[0] = 200;
         g.choicePos[1] = 150;
       }},
  };
  for (const auto& s : screens) {
    SCOPED_TRACE(s.name);
    s.show(gd());
    for (int slot = 0; slot < 4; ++slot) {
      SCOPED_TRACE(slot);
      gd().layouts[4].selected = slot;
      gd().layouts[7].selected = slot;
      qv::rec::ClearCalls(device());
      view().DrawMenuScreen();
      // The page was drawn: its background (UI-A) and its frames (UI-B).
      EXPECT_GT(DrawnOf(3), 0) << "the page's background was not drawn";
      EXPECT_GT(DrawnOf(4), 0) << "the page's frames were not drawn";
      EXPECT_EQ(StandIns(), 0);
      if (gd().choiceKind == 0) continue;
      UI_BUTTON* places = gd().layouts[13].buttons;
      for (int b = 3; b <= 6; ++b) places[b].screenRect = RECT{};
      qv::rec::ClearCalls(device());
      view().RunChoicePanel();
      // The panel was drawn: its shade, and a place for each member beside the last (whose faces
      // are left out).
      EXPECT_TRUE(ShadeDrawn()) << "the choice panel was not drawn";
      for (int b = 3; b <= 6; ++b)
        EXPECT_EQ(places[b].screenRect.left, gd().choicePos[0] + 41 * (b - 3)) << "no place for member " << b - 3;
      EXPECT_EQ(StandIns(), 0);
    }
    gd().choiceKind = 0;
  }
}

TEST_F(MemberPictures, TheSaveScreensFacesAreLeftOut) {
  WriteBytes(dir_.File("Save/VT0.sav"), SaveFileBytes(100, {1, 5, 9, 11}, 0));
  WriteBytes(dir_.File("Save/VT0.dds"), SmallDds(0xFF808080));
  gd().screen = SCREEN_SAVELOAD;
  gd().settingsReturn = SCREEN_TITLE;
  gd().layouts[12].selected = 1;
  Frame();
  // The screen was drawn: its pictures and the save's own picture in its slot.
  EXPECT_GT(DrawnOf(12), 0) << "the save screen's picture was not drawn";
  int thumbnails = 0;
  for (const Quad2D& q : Quads()) thumbnails += q.ui < 0 && q.texture != first_;
  EXPECT_EQ(thumbnails, 1) << "the save's picture was not drawn in its slot";
  EXPECT_EQ(StandIns(), 0);
}

// The status page of a member whose portrait does not load (the first, third and fourth members'
// are in UI-E and UI-F): a plain frame in the portrait's place, a light edge around one dark
// face, and nothing else there.
TEST_F(MemberPictures, TheStatusPageFramesTheMissingPortrait) {
  gd().screen = SCREEN_STATUS;
  for (int slot : {0, 2, 3}) {
    SCOPED_TRACE(slot);
    gd().layouts[4].selected = slot;
    Frame();
    const int width = 256;
    // Filled boxes (untextured, six vertices) over the portrait's place.
    std::vector<std::pair<RECT, DWORD>> boxes;
    for (const auto& c : qv::rec::Calls(device())) {
      if (c.name.rfind("DrawPrimitive", 0) != 0 || c.stride != sizeof(SCREEN_VERTEX)) continue;
      if (c.vertices.size() / sizeof(SCREEN_VERTEX) != 6) continue;
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      DWORD colour = 0;
      for (size_t i = 0; i < 6; ++i) {
        SCREEN_VERTEX v;
        std::memcpy(&v, c.vertices.data() + i * sizeof v, sizeof v);
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        colour = v.color;
      }
      boxes.push_back({RECT{LONG(x0), LONG(y0), LONG(x1), LONG(y1)}, colour});
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_PRED2(SameRect, boxes[0].first, (RECT{0, 100, width, 456}));
    EXPECT_PRED2(SameRect, boxes[1].first, (RECT{2, 102, width - 2, 454}));
    auto brightness = [](DWORD c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); };
    EXPECT_EQ(boxes[0].second >> 24, 255u);
    EXPECT_EQ(boxes[1].second >> 24, 255u);
    EXPECT_GT(brightness(boxes[0].second), brightness(boxes[1].second) + 150) << "no edge lighter than the face";
    // No picture drawn into the place but the page's own bar and decorations.
    for (const Quad2D& q : Quads())
      EXPECT_FALSE(q.dst.left < 200 && q.dst.right > 0 && q.dst.top < 320 && q.dst.bottom > 112 && q.ui != 10 &&
                   q.ui != 5 && q.ui != 4 && q.ui != 9)
          << "UI " << q.ui << " at " << q.dst;
  }
}

}  // namespace
}  // namespace scrtest
