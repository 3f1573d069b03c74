// The BOX page's point dialogs: the point combos follow the BOX's point count, a choice posts the
// pick request of that point, OK and Cancel leave the mailbox as the view expects.
#include <gtest/gtest.h>

#include "win32/msgbox.h"
#include "editor/point_dialogs.h"
#include "fixtures/game_data_fixture.h"

namespace {

class PointDialogs : public ::testing::Test {
 protected:
  PointDialogs() : gd(*data) {
    gd.curScene() = 4;
    gd.curBox() = 7;
    parent.Create(nullptr, 0, RECT{0, 0, 800, 600});
    walk.Create(&parent, 155, RECT{10, 10, 370, 110}, "行走設定", false);
    camera.Create(&parent, 159, RECT{10, 10, 360, 130}, "鏡頭設定", false);
    walk.SetData(&gd);
    camera.SetData(&gd);
  }
  EVENT_BOX& Box() { return gd.scenes[4].boxes[7]; }
  void MakeBox(uint8_t type, int points) {
    EVENT_BOX& b = Box();
    b.boxType = type;
    b.pointCount = uint8_t(points);
    ASSERT_TRUE(SetBoxPointStorage(b, BoxPointVectors(b)));
    for (int i = 0; i < BoxPointVectors(b); ++i) b.points[i] = VEC3{float(i) + 0.25f, float(i) * 2, -float(i)};
  }
  // The BOX page opens a dialog with the mailbox in MODE_EDIT.
  void Open(PointDialogBase& d) {
    gd.inputMode = MODE_EDIT;
    gd.inputCode = 0;
    d.Fill();
    d.ShowWindow(SW_SHOW);
  }

  fixture::ScopedGameData data;
  GAME_DATA& gd;
  CDialog parent;
  WalkSetDialog walk;
  CameraSetDialog camera;
};

TEST_F(PointDialogs, WayPointEntriesFollowThePointCountAndPostTheWalkPick) {
  MakeBox(BOX_CHARACTER, 3);
  Open(walk);
  CComboBox& c = walk.PointCombo();
  ASSERT_EQ(c.GetCount(), 3);
  EXPECT_EQ(c.GetLBText(0), "1 座標");
  EXPECT_EQ(c.GetLBText(2), "3 座標");
  EXPECT_EQ(c.GetCurSel(), -1);
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "");  // nothing chosen yet
  c.UserSelect(1);
  EXPECT_EQ(gd.inputCode, uint32_t(EDIT_PICK_WALK_POINT));
  EXPECT_EQ(gd.inputArg, 1u);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_EDIT));  // the page's mode stays
  // The edits show stored values when the dialog is filled again, not after a pick.
  walk.Fill();
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "1.25");
  EXPECT_EQ(walk.Coordinate(1).GetWindowText(), "2.00");
  EXPECT_EQ(walk.Coordinate(2).GetWindowText(), "-1.00");
}

TEST_F(PointDialogs, CameraCombosPostEyeAndTargetPicksOfTheirPair) {
  MakeBox(BOX_CAMERA, 3);
  Open(camera);
  ASSERT_EQ(camera.EyeCombo().GetCount(), 3);
  ASSERT_EQ(camera.TargetCombo().GetCount(), 3);
  camera.EyeCombo().UserSelect(2);
  EXPECT_EQ(gd.inputCode, uint32_t(EDIT_PICK_CAMERA_EYE));
  EXPECT_EQ(gd.inputArg, 2u);
  camera.TargetCombo().UserSelect(0);
  EXPECT_EQ(gd.inputCode, uint32_t(EDIT_PICK_CAMERA_TARGET));
  EXPECT_EQ(gd.inputArg, 0u);
  camera.Fill();
  // Pair 2: eye = point 4, look-at of pair 0 = point 1.
  EXPECT_EQ(camera.Coordinate(0).GetWindowText(), "4.25");
  EXPECT_EQ(camera.Coordinate(1).GetWindowText(), "8.00");
  EXPECT_EQ(camera.Coordinate(3).GetWindowText(), "1.25");
  EXPECT_EQ(camera.Coordinate(5).GetWindowText(), "-1.00");
}

TEST_F(PointDialogs, CameraOkPostsTheCameraRefreshEvenWithoutAPick) {
  MakeBox(BOX_CAMERA, 2);
  Open(camera);
  gd.inputFlags = 5;
  camera.OnOK();
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(gd.inputCode, 150u);
  EXPECT_EQ(gd.inputArg, 1u);
  EXPECT_FALSE(camera.IsWindowVisible());
  EXPECT_FALSE(camera.Filled());
  EXPECT_EQ(camera.EyeCombo().GetCount(), 0);
}

TEST_F(PointDialogs, OkOfTheWalkDialogAndCancelOfBothLeaveTheMailboxIdle) {
  MakeBox(BOX_CHARACTER, 2);
  struct Case {
    PointDialogBase* dialog;
    bool ok;
  } cases[] = {{&walk, true}, {&walk, false}, {&camera, false}};
  for (const Case& k : cases) {
    Open(*k.dialog);
    gd.inputCode = 1;
    gd.inputArg = 1;
    gd.inputFlags = 3;
    if (k.ok) {
      static_cast<CButton*>(walk.GetDlgItem(IDOK))->UserClick();
    } else {
      k.dialog->OnCancel();
    }
    EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE));
    EXPECT_EQ(gd.inputCode, 0u);
    EXPECT_EQ(gd.inputArg, 0u);
    EXPECT_EQ(gd.inputFlags, 0u);
    EXPECT_FALSE(k.dialog->IsWindowVisible());
  }
}

TEST_F(PointDialogs, AShrinkBelowTheSelectionShowsNothingChosen) {
  MakeBox(BOX_CHARACTER, 5);
  Open(walk);
  walk.PointCombo().UserSelect(3);
  walk.Fill();
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "3.25");
  MakeBox(BOX_CHARACTER, 2);
  walk.Fill();
  EXPECT_EQ(walk.PointCombo().GetCount(), 2);
  EXPECT_EQ(walk.PointCombo().GetCurSel(), -1);
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "");
  // A point count above the stored points (a damaged BOX) shows blanks rather than reading past.
  Box().pointCount = 9;
  walk.PointCombo().SetCurSel(-1);
  walk.Fill();
  walk.PointCombo().UserSelect(8);
  walk.Fill();
  EXPECT_EQ(walk.PointCombo().GetCurSel(), 8);
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "");
}

}  // namespace
