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
  // The chosen point shows at once.
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "1.25");
  EXPECT_EQ(walk.Coordinate(1).GetWindowText(), "2.00");
  EXPECT_EQ(walk.Coordinate(2).GetWindowText(), "-1.00");
  // A pick in the view moves it; the dialog is told and shows where it now stands.
  Box().points[1] = VEC3{-12.5f, 0.5f, 40.0f};
  walk.ShowChosenPoints();
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "-12.50");
  EXPECT_EQ(walk.Coordinate(1).GetWindowText(), "0.50");
  EXPECT_EQ(walk.Coordinate(2).GetWindowText(), "40.00");
  walk.Fill();
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "-12.50");
}

// The coordinate fields only show values: typing into them changes neither the field nor the
// point, and the three fields of a row stand apart.
TEST_F(PointDialogs, CoordinateFieldsAreReadOnlyAndApart) {
  MakeBox(BOX_CHARACTER, 2);
  Open(walk);
  walk.PointCombo().UserSelect(0);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_TRUE(walk.Coordinate(axis).IsReadOnly());
    walk.Coordinate(axis).UserType("99");
  }
  EXPECT_EQ(walk.Coordinate(0).GetWindowText(), "0.25");
  EXPECT_EQ(Box().points[0].x, 0.25f);
  EXPECT_EQ(gd.inputCode, uint32_t(EDIT_PICK_WALK_POINT));  // still armed
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(camera.Coordinate(i).IsReadOnly()) << i;
  // Rows of three: the walk dialog's, the camera's eye and look-at.
  CEdit* rows[3][3] = {{&walk.Coordinate(0), &walk.Coordinate(1), &walk.Coordinate(2)},
                       {&camera.Coordinate(0), &camera.Coordinate(1), &camera.Coordinate(2)},
                       {&camera.Coordinate(3), &camera.Coordinate(4), &camera.Coordinate(5)}};
  for (auto& row : rows)
    for (int i = 0; i < 2; ++i) EXPECT_GE(row[i + 1]->GetWindowRect().left - row[i]->GetWindowRect().right, 3) << i;
}

// The caption's close button and Esc close the dialog as its Cancel: the pick is disarmed with it.
TEST_F(PointDialogs, ClosingCancelsThePick) {
  MakeBox(BOX_CAMERA, 2);
  for (PointDialogBase* d : {static_cast<PointDialogBase*>(&walk), static_cast<PointDialogBase*>(&camera)}) {
    Open(*d);
    gd.inputCode = 2;
    gd.inputArg = 1;
    d->UserClose();
    EXPECT_FALSE(d->IsWindowVisible());
    EXPECT_FALSE(d->Filled());
    EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE));
    EXPECT_EQ(gd.inputCode, 0u);
    EXPECT_EQ(gd.inputArg, 0u);
  }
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
