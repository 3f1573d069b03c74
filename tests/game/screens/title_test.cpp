// The title scene on the recording device: entering it only outside events and battles, the
// camera on its path, the hero on a path of its own length, the sun and the title music.
#include <cmath>
#include <cstring>

#include "screens_fixture.h"

namespace scrtest {
namespace {

D3DXMATRIX At(float x, float y, float z) {
  D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

// One child of `keys` key matrices at place(key).
template <typename F>
void FillChild(CHILD_V20& c, const char* name, int keys, F place) {
  std::memset(&c, 0, sizeof c);
  std::snprintf(c.name, sizeof c.name, "%s", name);
  c.meshIndex = -1;
  c.matrixMode = 1;
  c.matrices = new D3DXMATRIX[keys];
  for (int k = 0; k < keys; ++k) c.matrices[k] = place(k);
}

class TitleTest : public ScreenTest {
 protected:
  void SetUp() override {
    StartAt(1);
    gd().sessionFlag = 1;
    gd().screen = SCREEN_TITLE;
  }

  // The title scene: `keys` keys, a "look" child moving along x, a sun marker at `sun`, and three
  // cameras of which camera 2 looks at "look" and rises along y.
  void MakeScene(int keys, D3DXVECTOR3 sun) {
    QUORVEXOBJ_V20* m = view().m_Scene;
    engine().Close(m);
    m->keyCount = keys;
    m->childCount = 2;
    m->children = new CHILD_V20[2];
    FillChild(m->children[0], "###sun", keys, [&](int) { return At(sun.x, sun.y, sun.z); });
    FillChild(m->children[1], "look", keys, [](int k) { return At(10.0f * k, 0, 0); });
    m->cameraCount = 3;
    m->cameras = new CAMERA_V20[3]();
    for (int i = 0; i < 3; ++i) {
      std::snprintf(m->cameras[i].target, sizeof m->cameras[i].target, "%s", i == 2 ? "look" : "none");
      m->cameras[i].matrices = new D3DXMATRIX[keys];
      for (int k = 0; k < keys; ++k) m->cameras[i].matrices[k] = At(0, 100.0f * k, -50.0f);
    }
  }
  // The hero's path: `keys` keys along z.
  void MakePath(int keys) {
    QUORVEXOBJ_V20* m = view().m_TitlePath;
    engine().Close(m);
    m->keyCount = keys;
    m->childCount = keys > 0 ? 1 : 0;
    if (keys > 0) {
      m->children = new CHILD_V20[1];
      FillChild(m->children[0], "path", keys, [](int k) { return At(0, 0, 7.0f * k); });
    }
  }
};

TEST_F(TitleTest, EnteringTheTitleDuringAnEventOrABattleDoesNothing) {
  struct Case {
    uint8_t eventControl;
    uint32_t mode;
    int battle;
  } cases[] = {{1, MODE_IDLE, 0}, {0, MODE_EVENT, 0}, {0, MODE_IDLE, 2}};
  for (const Case& c : cases) {
    gd().eventControl = c.eventControl;
    gd().inputMode = c.mode;
    gd().battle.battleState = c.battle;
    qv::rec::ClearCalls(device());
    view().EnterTitleScreen();
    EXPECT_TRUE(qv::rec::Calls(device()).empty());
  }
}

TEST_F(TitleTest, EnteringTheTitleSwitchesToLevelOfDetailAndDecidesBumpMapping) {
  gd().dot3Wanted = 1;
  view().m_RenderMode = 0;
  view().EnterTitleScreen();
  EXPECT_EQ(view().m_RenderMode, 2);
  // The recording device offers no DOT3 operation: the wish is dropped.
  EXPECT_EQ(gd().dot3Wanted, engine().IsDot3() ? 1 : 0);
  EXPECT_EQ(engine().m_Dot3, engine().IsDot3() ? 1 : 0);
}

TEST_F(TitleTest, CounterWrapsOverTheSceneKeys) {
  EXPECT_EQ(TitleCounter(15, 4), 15);
  EXPECT_EQ(TitleCounter(45, 4), 5);
  EXPECT_EQ(TitleCounter(-1, 4), 39);
  EXPECT_EQ(TitleCounter(45, 0), -1);
}

TEST_F(TitleTest, CameraPathBlendsTwoKeysAndFindsItsTarget) {
  MakeScene(4, D3DXVECTOR3(0, 0, 0));
  struct Case {
    int c;
    float eyeY, atX;
  } cases[] = {{15, 150.0f, 15.0f}, {0, 0.0f, 0.0f}, {39, 30.0f, 3.0f}, {45, 50.0f, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(view().PlayCameraPath(view().m_Scene, 2, c.c), 1);
    EXPECT_NEAR(engine().m_CameraEye.y, c.eyeY, 1e-3);
    EXPECT_NEAR(engine().m_CameraAt.x, c.atX, 1e-3);
    EXPECT_FLOAT_EQ(engine().m_CameraUp.y, 1.0f);
  }
  // A camera that is not there, or whose target is missing, leaves the camera where it was.
  engine().m_CameraEye = D3DXVECTOR3(1, 2, 3);
  EXPECT_EQ(view().PlayCameraPath(view().m_Scene, 3, 15), 0);
  EXPECT_EQ(view().PlayCameraPath(view().m_Scene, 0, 15), 0);
  EXPECT_FLOAT_EQ(engine().m_CameraEye.y, 2.0f);
}

TEST_F(TitleTest, CameraShakeAlternatesOnTheSlowTick) {
  MakeScene(4, D3DXVECTOR3(0, 0, 0));
  gd().quakePhase = 1;
  gd().tickFlags[0] = 0;
  view().PlayCameraPath(view().m_Scene, 2, 5);
  EXPECT_EQ(gd().quakePhase, 1);
  gd().tickFlags[0] = 1;
  view().PlayCameraPath(view().m_Scene, 2, 5);
  EXPECT_EQ(gd().quakePhase, 2);
  view().PlayCameraPath(view().m_Scene, 2, 5);
  EXPECT_EQ(gd().quakePhase, 1);
}

TEST_F(TitleTest, HeroWalksAPathShorterThanTheCameraCycle) {
  MakeScene(4, D3DXVECTOR3(0, 0, 0));
  MakePath(5);
  engine().m_FrameKey = 37;  // counter 37 of 40; the path's own key 37 mod 5 = 2
  view().RenderTitleFrame();
  const QUORVEXANI_V20& hero = *view().m_Party[0];
  EXPECT_FLOAT_EQ(hero.pos.z, 14.0f);
  EXPECT_FLOAT_EQ(hero.heading, engine().AtanY(D3DXVECTOR3(0, 0, 21), D3DXVECTOR3(0, 0, 14)));
  EXPECT_EQ(hero.curAction, 0);
}

TEST_F(TitleTest, EmptyTitleModelsDrawNothingAndDoNotDivideByZero) {
  MakeScene(0, D3DXVECTOR3(0, 0, 0));
  MakePath(0);
  engine().m_FrameKey = 12345;
  engine().m_CameraEye = D3DXVECTOR3(1, 2, 3);
  view().RenderTitleFrame();
  EXPECT_FLOAT_EQ(engine().m_CameraEye.y, 2.0f);
  // A scene with keys but no path: the camera moves, the hero stays.
  MakeScene(3, D3DXVECTOR3(0, 0, 0));
  view().m_Party[0]->pos = D3DXVECTOR3(4, 5, 6);
  view().RenderTitleFrame();
  EXPECT_NE(engine().m_CameraEye.y, 2.0f);
  EXPECT_FLOAT_EQ(view().m_Party[0]->pos.y, 5.0f);
}

TEST_F(TitleTest, SunAndFlaresOnlyWhenTheSunIsInView) {
  // With one key camera 2 stands at (0, 0, -50) looking along +z at the "look" child.
  struct Case {
    D3DXVECTOR3 sun;
    bool seen;
  } cases[] = {{D3DXVECTOR3(0, 0, 500), true}, {D3DXVECTOR3(0, 0, -5000), false}};
  for (const Case& c : cases) {
    MakeScene(1, c.sun);
    engine().m_FrameKey = 0;
    view().RenderTitleFrame();
    engine().GetCameraPlane(20000.0f);
    view().RenderTitleFrame();
    EXPECT_EQ(view().m_SunVisible, c.seen ? 1 : 0) << c.sun.z;
  }
}

TEST_F(TitleTest, TitleMusicStartsAgainWhenItsChannelStopped) {
  MakeScene(2, D3DXVECTOR3(0, 0, 0));
  std::strcpy(gd().musicChannel.file, "other.ma");
  gd().musicChannel.state = 0;
  view().RenderTitleFrame();
  EXPECT_NE(std::strstr(gd().musicChannel.file, "01.ma"), nullptr) << gd().musicChannel.file;
  EXPECT_EQ(gd().musicChannel.state, 1);
}

}  // namespace
}  // namespace scrtest
