// The event layer in the 3-D view: the marker, outline and copy-preview passes, and the BOX edits
// the mouse gestures request (new, move, resize, rotate, copy, clear).
#include <cmath>
#include <cstring>

#include "data/db_files.h"
#include "editor/box_names.h"
#include "editor/command_records.h"
#include "editor/editor_hosts.h"
#include "editor/view_tools.h"
#include "mfc/afxdlgs.h"
#include "runtime/game_view.h"

namespace {

EVENT_BOX* CurrentSceneBox(GAME_DATA& gd, int box) {
  const int s = gd.curScene();
  if (!gd.scenes || s < 0 || s >= kSceneCount || box < 0 || box >= kBoxesPerScene) return nullptr;
  SCENE_DATA& scene = gd.scenes[s];
  return scene.boxes ? &scene.boxes[box] : nullptr;
}

D3DXVECTOR3 V(const VEC3& p) { return D3DXVECTOR3(p.x, p.y, p.z); }
VEC3 W(const D3DXVECTOR3& p) { return VEC3{p.x, p.y, p.z}; }

constexpr float kTwoPi = 6.2831855f;

}  // namespace

bool GameView::PickGround(int x, int y, D3DXVECTOR3* at) {
  // The point is in the view's own coordinates (GetCursorPoint).
  const int rx = x;
  const int ry = y;
  const int width = m_ViewRect.right - m_ViewRect.left;
  const int height = m_ViewRect.bottom - m_ViewRect.top;
  if (rx < 1 || rx > width - 1 || ry < 1 || ry > height - 1) return false;
  if (!m_Scene || m_Engine.m_CollisionChild == -1) return false;
  m_Engine.InitPick(rx, ry);
  if (!m_Engine.PickPos(m_Scene, m_Engine.m_CollisionChild)) return false;
  if (at) *at = m_Engine.m_PickPos;
  return true;
}

void GameView::DrawEventBoxMarkers() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  const int s = gd.curScene();
  if (!gd.scenes || s < 0 || s >= kSceneCount) return;
  DrawViewMarks(m_Engine, EventBoxMarks(gd.scenes[s], gd.curBox()));
}

void GameView::DrawEventBoxOutlines() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  const int s = gd.curScene();
  if (!gd.scenes || s < 0 || s >= kSceneCount || !gd.scenes[s].boxes) return;
  const SCENE_DATA& scene = gd.scenes[s];
  QUORVEX& e = m_Engine;
  constexpr float k = 0.00392157f;
  // Looking writes nothing: every BOX is drawn where it stands (a character where its path has
  // taken it while the game runs, a camera where its rail stands).
  for (int i = 0; i < kBoxesPerScene; ++i) {
    const EVENT_BOX& box = scene.boxes[i];
    if (box.boxType == BOX_EMPTY || !OutlineFilterPasses(gd, box)) continue;
    const float r = box.colour[0] * k, g = box.colour[1] * k, b = box.colour[2] * k;
    switch (box.boxType) {
      case BOX_CHARACTER:
      case BOX_CHEST:
      case BOX_STORY:
      case BOX_SOUND:
      case BOX_BATTLE:
      case BOX_DELETED: {
        const D3DXVECTOR3 at(box.centre.x, box.centre.y + box.size.y * 0.5f, box.centre.z);
        e.RenderBox(at, V(box.size), box.facing, r, g, b, 0.5f);
        break;
      }
      case BOX_EXIT: {
        const VEC3* p0 = BoxPoint(box, 0);
        const D3DXVECTOR3 target = p0 ? V(*p0) : D3DXVECTOR3(0, 0, 0);
        e.RenderBox(V(box.centre), V(box.size), box.facing, r * 0.8f, g * 0.8f, b * 0.8f, 0.5f);
        e.RenderBox(target, D3DXVECTOR3(5, 5, 5), box.facing, r, g, b, 0.5f);
        e.ShowLine(target, V(box.centre), r, g, b, 0.5f);
        break;
      }
      case BOX_CAMERA: {
        D3DXVECTOR3 look = V(box.centre), eye = V(box.centre);
        CameraRailPosition(box, true, &look);
        CameraRailPosition(box, false, &eye);
        e.RenderBox(look, D3DXVECTOR3(7, 7, 7), 0.0f, r * 0.8f, g * 0.8f, b * 0.8f, 0.5f);
        e.RenderBox(eye, D3DXVECTOR3(5, 5, 5), 0.0f, r, g, b, 0.5f);
        e.ShowLine(look, eye, r, g, b, 0.5f);
        break;
      }
      default: break;
    }
  }
}

void GameView::DrawCopyPreview(int x, int y) {
  if (!m_GameData) return;
  EVENT_BOX* box = CurrentSceneBox(*m_GameData, m_GameData->curBox());
  D3DXVECTOR3 p;
  if (!box || box->boxType == BOX_EMPTY || !PickGround(x, y, &p)) return;
  DrawViewMarks(m_Engine, CopyPreviewMarks(*box, p));
}

void GameView::NewEventBoxAtPick(int index, int x, int y) {
  if (!m_GameData) return;
  EVENT_BOX* box = CurrentSceneBox(*m_GameData, index);
  D3DXVECTOR3 p;
  if (!box || !PickGround(x, y, &p)) return;
  box->boxType = BOX_CHARACTER;
  box->colour[0] = 255;
  box->colour[1] = 0;
  box->colour[2] = 255;
  box->facing = 0.0f;
  box->size = VEC3{10.0f, 10.0f, 10.0f};
  box->centre = W(p);
  box->talking = 0;
  box->scriptMoving = 0;
  EnsureBoxPoints(*box, 1);
  box->points[0] = box->centre;
  box->pointCount = 1;
  box->curPoint = 0;
  box->pathProgress = 0;
  box->pathSpeed = 1;
  box->pathDirection = 1;
  NotifyBoxPage(BOX_PAGE_REFRESH);
  // The counts the database stores; a running game's state of the scene's BOXes stays.
  RecountSceneCounts(m_GameData->scenes[m_GameData->curScene()]);
}

void GameView::MoveEventBoxToPick(int index, int x, int y) {
  if (!m_GameData) return;
  EVENT_BOX* box = CurrentSceneBox(*m_GameData, index);
  D3DXVECTOR3 p;
  if (!box || box->boxType == BOX_EMPTY || !PickGround(x, y, &p)) return;
  if (box->boxType == BOX_CHARACTER) {
    // A person's path the author laid stays where it is.
    PlaceBoxCentre(*box, W(p));
  } else {
    box->centre = W(p);
    EnsureBoxPoints(*box, 1);
    box->points[0] = box->centre;
  }
  NotifyBoxPage(BOX_PAGE_POSITION);
}

void GameView::ResizeEventBox(int index, int dy) {
  if (!m_GameData) return;
  EVENT_BOX* box = CurrentSceneBox(*m_GameData, index);
  if (!box || box->boxType == BOX_EMPTY) return;
  const float v = std::fabs(static_cast<float>(dy)) * 0.1f * 10.0f;
  switch (box->editAxis) {
    case 0: box->size = VEC3{v, v, v}; break;
    case 1: box->size.x = v; break;
    case 2: box->size.y = v; break;
    case 3: box->size.z = v; break;
    default: break;
  }
  NotifyBoxPage(BOX_PAGE_POSITION);
}

void GameView::RotateEventBox(int index, int dx) {
  if (!m_GameData) return;
  EVENT_BOX* box = CurrentSceneBox(*m_GameData, index);
  if (!box || box->boxType == BOX_EMPTY) return;
  if (dx > 0) box->facing += 0.1f;
  else if (dx < 0) box->facing -= 0.1f;
  if (box->facing < 0.0f) box->facing = 0.0f;
  if (box->facing > kTwoPi) box->facing = kTwoPi;
  NotifyBoxPage(BOX_PAGE_POSITION);
}

bool GameView::CopyEventBoxToPick(int index, int x, int y) {
  if (!m_GameData) return false;
  GAME_DATA& gd = *m_GameData;
  EVENT_BOX* src = CurrentSceneBox(gd, index);
  if (!src || src->boxType == BOX_EMPTY) return false;
  SCENE_DATA& scene = gd.scenes[gd.curScene()];
  // The copy goes into the first empty slot, so no used BOX is ever overwritten.
  int slot = -1;
  for (int i = 0; i < kBoxesPerScene && slot < 0; ++i) {
    if (scene.boxes[i].boxType == BOX_EMPTY) slot = i;
  }
  D3DXVECTOR3 p;
  if (slot < 0 || !PickGround(x, y, &p)) return false;
  EVENT_BOX& d = scene.boxes[slot];
  std::memcpy(d.name, src->name, sizeof d.name);
  d.name[sizeof d.name - 1] = 0;
  d.boxType = src->boxType;
  std::memcpy(d.colour, src->colour, sizeof d.colour);
  d.facing = src->facing;
  d.size = src->size;
  d.centre = W(p);
  d.pointCount = src->pointCount;
  d.curPoint = src->curPoint;
  d.pathProgress = src->pathProgress;
  d.pathSpeed = src->pathSpeed;
  d.pathDirection = src->pathDirection;
  EnsureBoxPoints(d, BoxPointVectors(d) > 1 ? BoxPointVectors(d) : 1);
  const VEC3* first = BoxPoint(*src, 0);
  const D3DXVECTOR3 origin = first ? V(*first) : D3DXVECTOR3(0, 0, 0);
  for (int i = 0; i < src->pointCount; ++i) {
    const VEC3* q = BoxPoint(*src, i);
    d.points[i] = W(p + (q ? V(*q) : origin) - origin);
  }
  RecountSceneCounts(scene);
  gd.curBox() = slot;
  NotifyBoxPage(BOX_PAGE_SELECT, slot);
  NotifyBoxPage(BOX_PAGE_REFRESH);
  return true;
}

void GameView::ClearEventBox(int index) {
  if (!m_GameData) return;
  EVENT_BOX* box = CurrentSceneBox(*m_GameData, index);
  if (!box) return;
  SCENE_DATA& scene = m_GameData->scenes[m_GameData->curScene()];
  // A camera BOX's number among the scene's camera BOXes names its rail: the camera paths follow it.
  const int ordinal = CameraOrdinal(scene, index);
  const int former = BoxPointVectors(*box);
  for (int i = 0; i < former; ++i) {
    if (VEC3* q = BoxPoint(*box, i)) *q = VEC3{0, 0, 0};
  }
  box->boxType = BOX_EMPTY;
  box->colour[0] = box->colour[1] = box->colour[2] = 0;
  box->facing = 0.0f;
  box->size = VEC3{0, 0, 0};
  box->centre = VEC3{0, 0, 0};
  box->pointCount = 0;
  box->curPoint = 0;
  box->pathProgress = 0;
  box->pathSpeed = 0;
  box->pathDirection = 0;
  FollowDeletedCamera(scene, ordinal);
  NotifyBoxPage(BOX_PAGE_REFRESH);
}

bool GameView::AskToClearEventBox(int index) {
  if (!m_GameData) return false;
  GAME_DATA& gd = *m_GameData;
  const EVENT_BOX* box = CurrentSceneBox(gd, index);
  if (!box) return false;
  if (m_AskingToClear) {
    // A request posted while the question is up (a click held on) goes with the question.
    gd.inputMode = MODE_IDLE;
    gd.inputCode = 0;
    return false;
  }
  const int scene = gd.curScene();
  // A BOX that is gone already leaves the commands as they were; one nothing names is cleared at once.
  const std::vector<BOX_USER> users = BoxGone(box->boxType) ? std::vector<BOX_USER>() : CommandsNaming(gd, scene, index);
  if (users.empty()) return true;
  // The request is taken before the question: the program's loop runs behind it, and neither its
  // frames nor a click held on may ask again.
  gd.inputMode = MODE_IDLE;
  gd.inputCode = 0;
  const int ordinal = CameraOrdinal(gd.scenes[scene], index);
  const int later = ordinal >= 0 ? PathsNamingLaterCameras(gd.scenes[scene], ordinal) : 0;
  m_AskingToClear = true;
  const bool yes =
      Modal().YesNo(GoneBoxQuestion(gd, scene, index, BOX_EMPTY, true, users, later), "清除事件BOX", ModalService::kEnterNo);
  m_AskingToClear = false;
  // What the game did in the frames behind the question is not the author's edit.
  if (m_Editor) m_Editor->authored.Rebase(gd);
  if (gd.inputMode == MODE_EDIT && gd.inputCode == 11) {
    gd.inputMode = MODE_IDLE;
    gd.inputCode = 0;
  }
  return yes && gd.curScene() == scene && gd.curBox() == index;
}

bool GameView::RunViewToolRequest() {
  if (!m_GameData) return false;
  GAME_DATA& gd = *m_GameData;
  if (gd.inputMode != MODE_EDIT || gd.inputCode < 10 || gd.inputCode > 15) return false;
  if (m_SetGame.fullScreen == 1 || gd.cinematicCounter != 0 || gd.battle.battleState != 0 || gd.screen == 1)
    return false;
  const int box = gd.curBox();
  const POINT ref = m_LeftDownPos;
  switch (gd.inputCode) {
    case 10:
      NewEventBoxAtPick(box, ref.x, ref.y);
      gd.inputMode = MODE_IDLE;
      gd.inputCode = 0;
      break;
    case 11:
      if (AskToClearEventBox(box)) ClearEventBox(box);
      break;
    case 12: MoveEventBoxToPick(box, ref.x, ref.y); break;
    case 13:
      RotateEventBox(box, ref.x - m_CursorPos.x);
      m_LeftDownPos = m_CursorPos;
      break;
    case 14:
      // One copy per click: a held gesture would otherwise copy the new BOX again every frame.
      if (CopyEventBoxToPick(box, ref.x, ref.y)) {
        gd.inputMode = MODE_IDLE;
        gd.inputCode = 0;
      }
      break;
    case 15: ResizeEventBox(box, ref.y - m_CursorPos.y); break;
    default: break;
  }
  return true;
}
