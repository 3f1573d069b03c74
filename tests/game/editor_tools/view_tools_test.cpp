// The event layer's tools in the 3-D view, run by the game view on the recording device over a
// flat ground scene: a pick aimed at a chosen ground point, then the new, move, resize, rotate,
// copy and clear edits as the mailbox requests them, and what the marker passes would draw.
#include <cmath>

#include "d3d8/recording.h"
#include "data/db_images.h"
#include "editor/view_tools.h"
#include "game/events/events_fixture.h"

namespace evtest {
namespace {

constexpr int kW = 640, kH = 480;

class ViewTools : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    view().m_SetGame.fullScreen = 0;  // the editor configuration
    view().m_ViewRect = RECT{0, 0, kW, kH};
    view().m_BoxPageHook = [](void* self, int what, int row) {
      static_cast<ViewTools*>(self)->notes_.push_back(what * 1000 + row);
    };
    view().m_BoxPageContext = this;
    for (int b = 0; b < kBoxesPerScene; ++b) Scene().boxes[b].boxType = BOX_EMPTY;
    Scene().boxCount = 0;
    gd().curScene() = kScene;
    view().m_Scene->children[0].drawn = 1;  // the collision layer was drawn this frame
  }
  void TearDown() override {
    view().m_BoxPageHook = nullptr;
    EventTest::TearDown();
  }
  // Looks straight down at ground point (x, z): the centre of the view picks it.
  void AimDownAt(float x, float z) {
    D3DXVECTOR3 eye(x, 300, z), at(x, 0, z), up(0, 0, 1);
    D3DXMATRIX viewM, proj;
    D3DXMatrixLookAtLH(&viewM, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 0.785398f, static_cast<float>(kW) / kH, 1.0f, 10000.0f);
    device()->SetTransform(D3DTS_VIEW, &viewM);
    device()->SetTransform(D3DTS_PROJECTION, &proj);
  }
  // Posts a view-tool request with the reference point at the view's centre and runs it.
  bool Request(int code, POINT current = POINT{kW / 2, kH / 2}) {
    gd().inputMode = MODE_EDIT;
    gd().inputCode = static_cast<uint32_t>(code);
    view().m_LeftDownPos = POINT{kW / 2, kH / 2};
    view().m_CursorPos = current;
    return view().RunViewToolRequest();
  }
  EVENT_BOX& Used(int i, int points = 1) {
    EVENT_BOX& b = MakeBox(i, BOX_CHARACTER, D3DXVECTOR3(1, 0, 1));
    b.pointCount = static_cast<uint8_t>(points);
    SetBoxPointStorage(b, points);
    for (int p = 0; p < points; ++p) b.points[p] = VEC3{10.0f * (p + 1), 0, 5};
    return b;
  }
  std::vector<int> notes_;
};

TEST_F(ViewTools, NewMakesAMagentaCharacterBoxAtThePickAndIsConsumed) {
  AimDownAt(120, -40);
  EVENT_BOX& b = Scene().boxes[4];
  SetRecordText(b.name, "keep");
  gd().curBox() = 4;
  ASSERT_TRUE(Request(10));
  EXPECT_EQ(b.boxType, BOX_CHARACTER);
  EXPECT_EQ(b.colour[0], 255);
  EXPECT_EQ(b.colour[1], 0);
  EXPECT_EQ(b.colour[2], 255);
  EXPECT_NEAR(b.centre.x, 120, 0.5f);
  EXPECT_NEAR(b.centre.y, 0, 0.01f);
  EXPECT_NEAR(b.centre.z, -40, 0.5f);
  EXPECT_EQ(b.size.x, 10);
  EXPECT_EQ(b.size.y, 10);
  EXPECT_EQ(b.pointCount, 1);
  ASSERT_GE(b.pointStorage, 1);
  EXPECT_EQ(b.points[0].x, b.centre.x);
  EXPECT_EQ(b.pathSpeed, 1);
  EXPECT_EQ(b.pathDirection, 1);
  EXPECT_STREQ(b.name, "keep");
  EXPECT_EQ(gd().inputMode, MODE_IDLE);
  EXPECT_EQ(gd().inputCode, 0u);
  EXPECT_EQ(Scene().boxCount, 5);
  EXPECT_EQ(notes_, std::vector<int>{0});
}

TEST_F(ViewTools, APickOutsideTheViewOrWithoutACollisionLayerDoesNothing) {
  AimDownAt(0, 0);
  gd().curBox() = 2;
  for (POINT p : {POINT{0, 240}, POINT{kW, 240}, POINT{320, 0}, POINT{320, kH}}) {
    view().NewEventBoxAtPick(2, p.x, p.y);
    EXPECT_EQ(Scene().boxes[2].boxType, BOX_EMPTY);
  }
  engine().m_CollisionChild = -1;
  view().NewEventBoxAtPick(2, 320, 240);
  EXPECT_EQ(Scene().boxes[2].boxType, BOX_EMPTY);
  engine().m_CollisionChild = 0;
  view().NewEventBoxAtPick(200, 320, 240);  // a BOX outside the table
  view().NewEventBoxAtPick(-1, 320, 240);
  EXPECT_TRUE(notes_.empty());
  view().NewEventBoxAtPick(2, 1, 1);  // the first point inside the view picks
  EXPECT_EQ(Scene().boxes[2].boxType, BOX_CHARACTER);
}

TEST_F(ViewTools, MoveTakesTheCentreAndPointZeroOnlyAndStaysInTheMailbox) {
  // A person's path the author laid stays where it is; a person as made goes with his BOX; the
  // point 0 of a BOX of another kind (an exit's destination marker) is put at the centre.
  struct Case {
    const char* name;
    uint8_t type;
    std::vector<VEC3> points;  // with the BOX's centre at (1, 0, 1)
    bool first;                // point 0 goes to the new centre
  } cases[] = {
      {"a person with a laid path", BOX_CHARACTER, {{10, 0, 5}, {20, 0, 5}, {30, 0, 5}}, false},
      {"a person as made", BOX_CHARACTER, {{1, 0, 1}}, true},
      {"a person whose one point was picked", BOX_CHARACTER, {{10, 0, 5}}, false},
      {"an exit", BOX_EXIT, {{10, 0, 5}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notes_.clear();
    EVENT_BOX& b = MakeBox(3, c.type, D3DXVECTOR3(1, 0, 1));
    b.pointCount = static_cast<uint8_t>(c.points.size());
    SetBoxPointStorage(b, static_cast<int>(c.points.size()));
    for (size_t i = 0; i < c.points.size(); ++i) b.points[i] = c.points[i];
    gd().curBox() = 3;
    AimDownAt(-60, 70);
    ASSERT_TRUE(Request(12));
    EXPECT_NEAR(b.centre.x, -60, 0.5f);
    EXPECT_NEAR(b.centre.z, 70, 0.5f);
    if (c.first) {
      EXPECT_EQ(b.points[0].x, b.centre.x);
      EXPECT_EQ(b.points[0].z, b.centre.z);
    } else {
      EXPECT_EQ(b.points[0].x, c.points[0].x);
      EXPECT_EQ(b.points[0].z, c.points[0].z);
    }
    for (size_t i = 1; i < c.points.size(); ++i) EXPECT_EQ(b.points[i].x, c.points[i].x) << i;
    EXPECT_EQ(gd().inputMode, MODE_EDIT);
    EXPECT_EQ(gd().inputCode, 12u);
    EXPECT_EQ(notes_, std::vector<int>{1000});
  }
  // An empty current BOX is not moved.
  gd().curBox() = 9;
  Request(12);
  EXPECT_EQ(Scene().boxes[9].boxType, BOX_EMPTY);
  EXPECT_EQ(Scene().boxes[9].centre.x, 0);
}

TEST_F(ViewTools, ResizeSetsTheExtentOfTheEditAxis) {
  struct Case {
    uint8_t axis;
    int dy;
    float x, y, z;
  } cases[] = {{0, -25, 25, 25, 25}, {1, 12, 12, 2, 3}, {2, 40, 1, 40, 3}, {3, -7, 1, 2, 7}, {4, 30, 1, 2, 3}};
  EVENT_BOX& b = Used(1);
  gd().curBox() = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.axis));
    b.size = VEC3{1, 2, 3};
    b.editAxis = c.axis;
    // The reference point sits at the centre; the mouse is dy above it.
    ASSERT_TRUE(Request(15, POINT{kW / 2, kH / 2 - c.dy}));
    EXPECT_EQ(b.size.x, c.x);
    EXPECT_EQ(b.size.y, c.y);
    EXPECT_EQ(b.size.z, c.z);
  }
}

TEST_F(ViewTools, RotateStepsByATenthAndClampsToZeroAndTwoPi) {
  struct Case {
    float before;
    int dx;
    float after;
  } cases[] = {{1.0f, 5, 1.1f}, {1.0f, -5, 0.9f}, {1.0f, 0, 1.0f}, {6.25f, 3, 6.2831855f}, {0.05f, -3, 0.0f}};
  EVENT_BOX& b = Used(1);
  gd().curBox() = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    b.facing = c.before;
    // dx is the reference x less the current x: a move to the left turns up.
    ASSERT_TRUE(Request(13, POINT{kW / 2 - c.dx, kH / 2}));
    EXPECT_NEAR(b.facing, c.after, 1e-5f);
    EXPECT_EQ(view().m_LeftDownPos.x, kW / 2 - c.dx);  // the reference follows the mouse
  }
}

TEST_F(ViewTools, CopyGoesToTheFirstEmptySlotShiftedToThePick) {
  EVENT_BOX& s = Used(0, 3);
  SetRecordText(s.name, "Walker");
  s.facing = 1.5f;
  s.pathMode = 1;
  for (int i = 1; i < 10; ++i) Used(i);
  Scene().boxes[6].boxType = BOX_EMPTY;  // a gap: the copy must not overwrite BOX 10
  MakeBox(10, BOX_STORY);
  SetRecordText(Scene().boxes[10].name, "Story");
  gd().curBox() = 0;
  AimDownAt(200, 100);
  ASSERT_TRUE(Request(14));
  const EVENT_BOX& d = Scene().boxes[6];
  EXPECT_EQ(d.boxType, BOX_CHARACTER);
  EXPECT_STREQ(d.name, "Walker");
  EXPECT_EQ(d.facing, 1.5f);
  EXPECT_EQ(d.pointCount, 3);
  ASSERT_GE(d.pointStorage, 3);
  EXPECT_NEAR(d.points[0].x, 200, 0.5f);
  EXPECT_NEAR(d.points[0].z, 100, 0.5f);
  EXPECT_EQ(d.points[0].x, d.centre.x);
  EXPECT_NEAR(d.points[2].x - d.points[0].x, 20, 1e-3f);
  EXPECT_EQ(d.pathMode, 0);  // the loop mode is not copied
  EXPECT_EQ(gd().curBox(), 6);
  EXPECT_STREQ(Scene().boxes[10].name, "Story");
  EXPECT_EQ(Scene().boxes[0].points[0].x, 10);  // the source is untouched
  EXPECT_EQ(gd().inputMode, MODE_IDLE);          // one copy per click
  EXPECT_EQ(notes_, (std::vector<int>{2006, 0}));
}

TEST_F(ViewTools, CopyIsRefusedWhenEveryBoxIsUsed) {
  for (int i = 0; i < kBoxesPerScene; ++i) Used(i);
  gd().curBox() = 0;
  AimDownAt(50, 50);
  Request(14);
  EXPECT_EQ(gd().curBox(), 0);
  EXPECT_EQ(Scene().boxCount, 200);
  EXPECT_EQ(Scene().boxes[199].centre.x, 1);
  EXPECT_TRUE(notes_.empty());
}

TEST_F(ViewTools, ClearEmptiesTheBoxAndItsPointsButKeepsTheName) {
  EVENT_BOX& b = Used(5, 3);
  SetRecordText(b.name, "Gone");
  b.size = VEC3{4, 4, 4};
  gd().curBox() = 5;
  ASSERT_TRUE(Request(11));
  EXPECT_EQ(b.boxType, BOX_EMPTY);
  EXPECT_EQ(b.pointCount, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.points[i].x, 0) << i;
  EXPECT_EQ(b.size.x, 0);
  EXPECT_STREQ(b.name, "Gone");
}

TEST_F(ViewTools, NothingRunsInABattleACinematicOrOnTheTitleMenu) {
  AimDownAt(0, 0);
  gd().curBox() = 1;
  gd().battle.battleState = 2;
  EXPECT_FALSE(Request(10));
  gd().battle.battleState = 0;
  gd().cinematicCounter = 3;
  EXPECT_FALSE(Request(10));
  gd().cinematicCounter = 0;
  gd().screen = 1;
  EXPECT_FALSE(Request(10));
  gd().screen = 0;
  view().m_SetGame.fullScreen = 1;
  EXPECT_FALSE(Request(10));
  EXPECT_EQ(Scene().boxes[1].boxType, BOX_EMPTY);
  view().m_SetGame.fullScreen = 0;
  EXPECT_FALSE(Request(16));  // not a view tool
}

TEST_F(ViewTools, ThePassesDrawWithBadFiltersAndOddBoxes) {
  EVENT_BOX& c = Used(0, 3);
  c.boxType = BOX_CAMERA;
  c.pointCount = 40;  // more than the storage holds
  MakeBox(1, BOX_EXIT);
  MakeBox(2, BOX_STORY, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_MOVE, {{0, U16(150)}, {65, U8(9)}}}});
  gd().curBox() = 2;
  AimDownAt(0, 0);
  for (int filter : {0, 1, 301, -5}) {
    gd().boxFilter = filter;
    view().DrawEventBoxOutlines();
  }
  for (int box : {0, 1, 2, 199, 200, -1}) {
    gd().curBox() = box;
    view().DrawEventBoxMarkers();
    view().DrawCopyPreview(320, 240);
  }
  gd().curScene() = 400;
  view().DrawEventBoxMarkers();
  view().DrawEventBoxOutlines();
}

// The x positions of the boxes drawn by one outline pass (from the world transforms of its draws).
std::vector<float> OutlinedX(GameView& v, IDirect3DDevice8* d) {
  qv::rec::ClearCalls(d);
  v.DrawEventBoxOutlines();
  std::vector<float> xs;
  D3DMATRIX world{};
  for (const qv::rec::Call& c : qv::rec::Calls(d)) {
    if (c.name == "SetTransform" && !c.args.empty() && c.args[0] == D3DTS_WORLD) world = c.matrix;
    if (c.name == "DrawIndexedPrimitive") xs.push_back(world._41);
  }
  return xs;
}

// The stored bytes of every BOX of the scene.
std::vector<std::vector<uint8_t>> BoxImages(const SCENE_DATA& scene) {
  std::vector<std::vector<uint8_t>> out;
  for (int i = 0; i < kBoxesPerScene; ++i) {
    qv::LeWriter w;
    WriteBoxImage(w, scene.boxes[i]);
    for (int p = 0; p < BoxPointVectors(scene.boxes[i]); ++p) {
      const VEC3* q = BoxPoint(scene.boxes[i], p);
      w.F32(q ? q->x : 0.0f);
      w.F32(q ? q->y : 0.0f);
      w.F32(q ? q->z : 0.0f);
    }
    out.push_back(w.Data());
  }
  return out;
}

TEST_F(ViewTools, DrawingTheEventLayerWritesNoBox) {
  MakeBox(0, BOX_CHEST, D3DXVECTOR3(5, 0, 7));  // no points at all
  EVENT_BOX& walker = Used(1, 2);
  walker.pathSpeed = 9;
  walker.centre = VEC3{12, 0, 5};
  MakeBox(2, BOX_STORY, D3DXVECTOR3(-30, 0, 2));
  EVENT_BOX& camera = MakeBox(3, BOX_CAMERA, D3DXVECTOR3(1, 2, 3));
  camera.pointCount = 2;
  SetBoxPointStorage(camera, 4);
  camera.points[0] = VEC3{40, 50, 0};  // eye 0
  camera.points[1] = VEC3{40, 0, 0};   // look-at 0
  camera.points[2] = VEC3{80, 50, 0};
  camera.points[3] = VEC3{80, 0, 0};
  camera.pathSpeed = 10;
  MakeBox(4, BOX_EXIT, D3DXVECTOR3(60, 0, 60));
  const auto before = BoxImages(Scene());
  for (int f = 0; f < 30; ++f) {
    gd().tickFlags[3] = 1;
    gd().curBox() = f % 5;
    view().DrawEventBoxMarkers();
    view().DrawEventBoxOutlines();
  }
  const auto after = BoxImages(Scene());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << "BOX " << i;
  // The camera is drawn where its rail stands (eye and look-at of its first pair), the chest
  // where it was placed.
  const std::vector<float> xs = OutlinedX(view(), device());
  ASSERT_GE(xs.size(), 5u);
  EXPECT_EQ(xs[0], 5.0f);
  EXPECT_EQ(xs[3], 40.0f);
  EXPECT_EQ(xs[4], 40.0f);
}

TEST_F(ViewTools, OutlinesFollowTheMainEventFilter) {
  struct BoxCase {
    float x;
    uint16_t mainEvent;
    uint8_t state;
  } boxes[] = {{10, 5, 0}, {20, 5, 1}, {30, 2, 0}};
  for (int i = 0; i < 3; ++i) {
    EVENT_BOX& b = MakeBox(i, BOX_STORY, D3DXVECTOR3(boxes[i].x, 0, 0));
    b.mainEvent = boxes[i].mainEvent;
    b.requiredState = boxes[i].state;
    // The pass steps each path first, which puts the BOX on its point 0.
    b.pointCount = 1;
    SetBoxPointStorage(b, 1);
    b.points[0] = b.centre;
  }
  gd().boxFilterList[0] = 5;
  gd().boxFilterList[1] = 2;
  gd().boxFilterCount = 2;
  gd().boxViewSwitches[0] = 1;
  gd().boxViewSwitches[1] = 0;
  gd().boxViewSwitches[2] = 0;
  struct Case {
    int filter;
    std::vector<float> drawn;
  } cases[] = {{0, {10, 20, 30}}, {1, {10}}, {2, {30}}, {3, {}}, {-1, {}}};
  for (const Case& c : cases) {
    gd().boxFilter = c.filter;
    EXPECT_EQ(OutlinedX(view(), device()), c.drawn) << c.filter;
  }
}

// --- The marks themselves ----------------------------------------------------------------------

int Count(const std::vector<VIEW_MARK>& m, VIEW_MARK::Kind k) {
  int n = 0;
  for (const VIEW_MARK& x : m) n += x.kind == k ? 1 : 0;
  return n;
}

class ViewMarks : public ::testing::Test {
 protected:
  ViewMarks() {
    boxes_ = new EVENT_BOX[kBoxesPerScene]();
    commands_ = new EVENT_CMD[kCommandsPerBox]();
    scene_.boxes = boxes_;
    boxes_[0].commands = commands_;
  }
  ~ViewMarks() override {
    for (int i = 0; i < kCommandsPerBox; ++i) ClearCommand(commands_[i]);
    for (int i = 0; i < kBoxesPerScene; ++i) SetBoxPointStorage(boxes_[i], 0);
    delete[] commands_;
    delete[] boxes_;
  }
  EVENT_BOX& Path(uint8_t type, std::vector<VEC3> pts, uint8_t loop) {
    EVENT_BOX& b = boxes_[0];
    b.boxType = type;
    b.colour[0] = 255;
    b.pathMode = loop;
    b.pointCount = static_cast<uint8_t>(type == BOX_CAMERA ? pts.size() / 2 : pts.size());
    SetBoxPointStorage(b, static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) b.points[i] = pts[i];
    return b;
  }
  SCENE_DATA scene_{};
  EVENT_BOX* boxes_;
  EVENT_CMD* commands_;
};

TEST_F(ViewMarks, CharacterPathsSkipUnsetPointsAndCloseOnlyWhenLooping) {
  struct Case {
    const char* name;
    std::vector<VEC3> pts;
    uint8_t loop;
    int spheres, lines;
  } cases[] = {
      {"three looping", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 3, 3},
      {"three there and back", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 1, 3, 2},
      {"one looping", {{1, 0, 0}}, 0, 1, 0},
      {"middle unset", {{1, 0, 0}, {0, 0, 0}, {3, 0, 0}}, 2, 2, 0},
      {"last unset", {{1, 0, 0}, {2, 0, 0}, {0, 0, 0}}, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path(BOX_CHARACTER, c.pts, c.loop);
    const std::vector<VIEW_MARK> m = EventBoxMarks(scene_, 0);
    EXPECT_EQ(Count(m, VIEW_MARK::SPHERE), c.spheres);
    EXPECT_EQ(Count(m, VIEW_MARK::LINE), c.lines);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].at.y, 4.0f);  // lifted
    EXPECT_EQ(m[0].other.x, 3.0f);
    EXPECT_NEAR(m[0].r, 1.0f, 1e-5f);
    EXPECT_EQ(m[0].a, 1.0f);
  }
}

TEST_F(ViewMarks, CameraBoxesDrawTwoChainsAndExitsTheirTarget) {
  Path(BOX_CAMERA, {{1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}, {3, 0, 0}, {3, 0, 1}}, 0);
  std::vector<VIEW_MARK> m = EventBoxMarks(scene_, 0);
  EXPECT_EQ(Count(m, VIEW_MARK::SPHERE), 6);
  EXPECT_EQ(Count(m, VIEW_MARK::LINE), 6);  // two per chain and a closing line each
  EXPECT_EQ(m[0].other.x, 1.5f);
  EVENT_BOX& e = Path(BOX_EXIT, {{7, 0, 7}}, 0);
  e.centre = VEC3{1, 1, 1};
  m = EventBoxMarks(scene_, 0);
  EXPECT_EQ(Count(m, VIEW_MARK::SPHERE), 2);
  ASSERT_EQ(Count(m, VIEW_MARK::LINE), 1);
  EXPECT_EQ(m[2].at.x, 7);
  EXPECT_EQ(m[2].other.y, 5);
  Path(BOX_SOUND, {{1, 0, 0}}, 0);
  EXPECT_TRUE(EventBoxMarks(scene_, 0).empty());
  EXPECT_TRUE(EventBoxMarks(scene_, 200).empty());
}

TEST_F(ViewMarks, MoveCommandsShowTheirPointsInRed) {
  Path(BOX_STORY, {}, 0);
  boxes_[5].centre = VEC3{50, 0, 50};
  SetCommandCode(commands_[3], CMD_MOVE);  // after an empty slot
  SetCmdU16(commands_[3], cmdblk::kMoveBox, 5);
  SetCmdVec3(commands_[3], cmdblk::kMovePoints, VEC3{1, 0, 1});
  SetCmdVec3(commands_[3], cmdblk::kMovePoints + 12, VEC3{2, 0, 2});
  SetCmdU8(commands_[3], cmdblk::kMoveCount, 2);
  SetCommandCode(commands_[4], CMD_MOVE);  // no point set, moving a BOX outside the table
  SetCmdU16(commands_[4], cmdblk::kMoveBox, 900);
  SetCommandCode(commands_[5], CMD_MOVE);  // no point set
  SetCmdU16(commands_[5], cmdblk::kMoveBox, 5);
  SetCmdU8(commands_[5], cmdblk::kMoveCount, 200);  // more than the five the block holds
  const std::vector<VIEW_MARK> m = EventBoxMarks(scene_, 0);
  EXPECT_EQ(Count(m, VIEW_MARK::SPHERE), 2);
  EXPECT_EQ(Count(m, VIEW_MARK::LINE), 3);  // point to point, and a centre line per command
  EXPECT_EQ(m[0].other.y, 10.0f);
  EXPECT_EQ(m[0].at.y, 0.0f);  // not lifted
  EXPECT_EQ(m[0].g, 0.0f);
  EXPECT_NEAR(m[0].a, 0.9f, 1e-6f);
  EXPECT_EQ(m.back().at.x, 50);
}

TEST_F(ViewMarks, TheCopyPreviewShiftsThePathToThePick) {
  Path(BOX_CHARACTER, {{10, 0, 10}, {20, 0, 10}, {20, 0, 30}}, 0);
  const std::vector<VIEW_MARK> m = CopyPreviewMarks(boxes_[0], D3DXVECTOR3(100, 0, 100));
  ASSERT_EQ(Count(m, VIEW_MARK::SPHERE), 3);
  EXPECT_EQ(Count(m, VIEW_MARK::LINE), 3);
  EXPECT_EQ(m[0].at.x, 100);
  EXPECT_EQ(m[0].at.y, 4);
  bool found = false;
  for (const VIEW_MARK& x : m) found |= x.kind == VIEW_MARK::SPHERE && x.at.x == 110 && x.at.z == 120;
  EXPECT_TRUE(found);
  boxes_[0].boxType = BOX_EMPTY;
  EXPECT_TRUE(CopyPreviewMarks(boxes_[0], D3DXVECTOR3(0, 0, 0)).empty());
}

// Ctrl + Shift turns a BOX as Alt does (window managers take Alt with a drag for their own).
TEST(ViewToolGestures, ModifiersChooseTheRequest) {
  struct Case {
    uint32_t mods;
    bool used;
    int code;
  } cases[] = {{3, true, 14}, {3, false, 0}, {2, false, 10}, {2, true, 12}, {4, true, 15},
               {1, true, 13}, {0, true, 0},  {6, true, 13},  {6, false, 13}};
  for (const Case& c : cases) EXPECT_EQ(ViewToolRequest(c.mods, c.used), c.code) << c.mods << c.used;
}

}  // namespace
}  // namespace evtest
