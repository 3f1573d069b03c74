// The event layer's marks drawn by the engine on the OpenGL device: a character BOX's way points
// as spheres joined by lines, seen from in front, read back from a small target.
#include "editor/view_tools.h"
#include "fixtures/gl_model_fixture.h"

namespace enginetest {
namespace {

using glmodel::kSize;
using glmodel::Rgb;

class GlViewMarks : public glmodel::GlModelFixture {};

bool Reddish(Rgb p) { return p.r > 120 && p.g < 60 && p.b < 60; }
bool Dark(Rgb p) { return p.r < 20 && p.g < 20 && p.b < 20; }

TEST_F(GlViewMarks, WayPointsShowAsSpheresJoinedByALine) {
  OpenView(0);
  if (HasFatalFailure()) return;
  QUORVEX& e = q();
  ASSERT_EQ(e.m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
  // Two way points 4 below the view axis (the marks lift them onto it), 20 apart; the path
  // closes on itself, so one line joins them.
  EVENT_BOX box{};
  box.boxType = BOX_CHARACTER;
  box.colour[0] = 255;
  box.pointCount = 2;
  VEC3 points[2] = {{-12, -4, 0}, {12, -4, 0}};
  box.points = points;
  box.pointStorage = 2;
  SCENE_DATA scene{};
  scene.boxes = &box;
  const std::vector<VIEW_MARK> marks = EventBoxMarks(scene, 0);
  ASSERT_EQ(marks.size(), 4u);  // two spheres, the line between them, the closing line
  // The game view makes the unit sphere and box at start-up.
  ASSERT_TRUE(e.CreateSphere(1.0f, 24, 12));
  ASSERT_TRUE(e.CreateBox(1.0f, 1.0f, 1.0f));
  DrawViewMarks(e, marks);
  const std::vector<Rgb> px = Frame("view_marks_path");
  // At 50 units with a 60-degree view, one unit is about 1.1 pixels: the spheres stand near x 19
  // and 45 on the middle row, the line runs between them, and rows well above stay dark.
  EXPECT_TRUE(Reddish(At(px, 19, 32))) << At(px, 19, 32).r << "," << At(px, 19, 32).g;
  EXPECT_TRUE(Reddish(At(px, 45, 32)));
  EXPECT_TRUE(Reddish(At(px, 32, 32)) || Reddish(At(px, 32, 31)) || Reddish(At(px, 32, 33)));
  EXPECT_TRUE(Dark(At(px, 32, 10)));
  EXPECT_TRUE(Dark(At(px, 19, 50)));
  EXPECT_TRUE(Dark(At(px, 2, 32)));
  box.points = nullptr;
  scene.boxes = nullptr;
  e.CloseSphere();
  e.CloseBox();
}

}  // namespace
}  // namespace enginetest
