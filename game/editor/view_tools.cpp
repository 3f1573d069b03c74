/*
 * Turns BOXes into lists of marks and, as a separate step, draws such lists. EventBoxMarks and
 * CopyPreviewMarks only read the BOX data and return spheres and lines; DrawViewMarks hands them
 * to the engine in list order. Beside them stand two rules of the event layer: which BOXes the
 * outline filter lets through, and which edit request a combination of modifier bits stands for.
 */
#include "editor/view_tools.h"

#include "data/command_blocks.h"

namespace {

// A point at exactly (0, 0, 0) counts as not laid, like a missing one, so it gets no sphere and
// breaks the line through its neighbours.
bool Unset(const VEC3* p) { return !p || (p->x == 0.0f && p->y == 0.0f && p->z == 0.0f); }
D3DXVECTOR3 V(const VEC3& p) { return D3DXVECTOR3(p.x, p.y, p.z); }
D3DXVECTOR3 Lift(const D3DXVECTOR3& p) { return D3DXVECTOR3(p.x, p.y + kMarkLift, p.z); }

struct Colour {
  float r, g, b;
};

Colour Of(const EVENT_BOX& box) {
  // About 1/255, bringing a colour byte to the engine's range: 255 gives 1.0 and 128 about 0.5.
  constexpr float k = 0.00392157f;
  return Colour{box.colour[0] * k, box.colour[1] * k, box.colour[2] * k};
}

void Sphere(std::vector<VIEW_MARK>& out, D3DXVECTOR3 at, float sx, float sy, float sz, Colour c, float a) {
  out.push_back(VIEW_MARK{VIEW_MARK::SPHERE, at, D3DXVECTOR3(sx, sy, sz), 0.0f, c.r, c.g, c.b, a});
}
// A line keeps its far end in the field where a sphere keeps its size; DrawViewMarks passes that
// field on according to the kind.
void Line(std::vector<VIEW_MARK>& out, D3DXVECTOR3 from, D3DXVECTOR3 to, Colour c, float a) {
  out.push_back(VIEW_MARK{VIEW_MARK::LINE, from, to, 0.0f, c.r, c.g, c.b, a});
}

// One chain of points: spheres at the set ones, a line between neighbours that are both set, and
// the closing line from the first to the last when asked.
void Chain(std::vector<VIEW_MARK>& out, const std::vector<const VEC3*>& pts, float scale, Colour c, bool close) {
  for (size_t i = 0; i < pts.size(); ++i) {
    if (Unset(pts[i])) continue;
    Sphere(out, Lift(V(*pts[i])), scale, scale, scale, c, 1.0f);
    // Only direct neighbours are joined: with points A, unset, C both spheres appear but no line
    // bridges the gap.
    if (i >= 1 && !Unset(pts[i - 1])) Line(out, Lift(V(*pts[i - 1])), Lift(V(*pts[i])), c, 1.0f);
  }
  if (close && pts.size() > 1 && !Unset(pts.back()) && !Unset(pts.front())) {
    Line(out, Lift(V(*pts.front())), Lift(V(*pts.back())), c, 1.0f);
  }
}

void MoveCommandMarks(std::vector<VIEW_MARK>& out, const SCENE_DATA& scene, const EVENT_BOX& box) {
  if (!box.commands) return;
  const Colour red{1.0f, 0.0f, 0.0f};
  // Every slot is looked at, so a command after an empty slot still shows.
  for (int c = 0; c < kCommandsPerBox; ++c) {
    const EVENT_CMD& cmd = box.commands[c];
    if (cmd.code != CMD_MOVE) continue;
    const int n = CmdMovePointCount(cmd);
    VEC3 prev{};
    for (int i = 0; i < n; ++i) {
      // Each point takes 12 bytes, three floats, so point 2 starts 24 bytes after kMovePoints.
      const VEC3 p = CmdVec3(cmd, cmdblk::kMovePoints + 12 * i);
      if (!Unset(&p)) {
        Sphere(out, V(p), 2.0f, 10.0f, 2.0f, red, 0.9f);
        if (i >= 1 && !Unset(&prev)) Line(out, Lift(V(prev)), V(p), red, 0.9f);
      }
      // Kept for unset points too, so that the next point is not joined across the gap.
      prev = p;
    }
    // The command may move another BOX than the one holding it, so the line starts at that BOX's
    // centre. The number is unsigned and needs only the upper bound before it indexes the scene's
    // BOXes.
    const int moved = CmdU16(cmd, cmdblk::kMoveBox);
    if (moved < kBoxesPerScene) {
      const VEC3 p0 = CmdVec3(cmd, cmdblk::kMovePoints);
      Line(out, Lift(V(scene.boxes[moved].centre)), Lift(V(p0)), red, 0.9f);
    }
  }
}

}  // namespace

// Gives an empty list for a missing BOX array, an index out of range or a type without marks, so
// the result can go straight to DrawViewMarks.
std::vector<VIEW_MARK> EventBoxMarks(const SCENE_DATA& scene, int index) {
  std::vector<VIEW_MARK> out;
  if (!scene.boxes || index < 0 || index >= kBoxesPerScene) return out;
  const EVENT_BOX& box = scene.boxes[index];
  const Colour c = Of(box);
  switch (box.boxType) {
    case BOX_CHARACTER: {
      std::vector<const VEC3*> pts;
      for (int i = 0; i < box.pointCount; ++i) pts.push_back(BoxPoint(box, i));
      for (size_t i = 0; i < pts.size(); ++i) {
        if (Unset(pts[i])) continue;
        Sphere(out, Lift(V(*pts[i])), 3.0f, 3.0f, 3.0f, c, 1.0f);
        if (i >= 1 && !Unset(pts[i - 1])) Line(out, Lift(V(*pts[i - 1])), Lift(V(*pts[i])), c, 1.0f);
      }
      // Path mode 0 closes the route with a line between first and last point; other modes leave
      // it open.
      if (box.pathMode == 0 && pts.size() > 1 && !Unset(pts.back()) && !Unset(pts.front())) {
        Line(out, Lift(V(*pts.front())), Lift(V(*pts.back())), c, 1.0f);
      }
      MoveCommandMarks(out, scene, box);
      break;
    }
    case BOX_EXIT: {
      const VEC3* p0 = BoxPoint(box, 0);
      const D3DXVECTOR3 target = p0 ? V(*p0) : D3DXVECTOR3(0, 0, 0);
      Sphere(out, Lift(target), 1.5f, 1.5f, 1.5f, c, 1.0f);
      Sphere(out, Lift(V(box.centre)), 1.5f, 1.5f, 1.5f, c, 1.0f);
      Line(out, Lift(target), Lift(V(box.centre)), c, 1.0f);
      break;
    }
    case BOX_CHEST:
    case BOX_STORY: MoveCommandMarks(out, scene, box); break;
    case BOX_CAMERA: {
      std::vector<const VEC3*> eyes, targets;
      for (int k = 0; k < box.pointCount; ++k) {
        // A camera's pointCount counts pairs, eye then target: with a count of 3 the eyes are
        // vectors 0, 2, 4 and the targets 1, 3, 5.
        eyes.push_back(BoxPoint(box, 2 * k));
        targets.push_back(BoxPoint(box, 2 * k + 1));
      }
      const bool close = box.pathMode == 0 && box.pointCount >= 2;
      Chain(out, eyes, 1.5f, c, close);
      Chain(out, targets, 1.5f, c, close);
      break;
    }
    default: break;
  }
  return out;
}

std::vector<VIEW_MARK> CopyPreviewMarks(const EVENT_BOX& box, D3DXVECTOR3 p) {
  std::vector<VIEW_MARK> out;
  if (box.boxType == BOX_EMPTY) return out;
  const Colour c = Of(box);
  const VEC3* first = BoxPoint(box, 0);
  const D3DXVECTOR3 origin = first ? V(*first) : D3DXVECTOR3(0, 0, 0);
  std::vector<D3DXVECTOR3> shown;
  std::vector<bool> set;
  for (int i = 0; i < box.pointCount; ++i) {
    const VEC3* q = BoxPoint(box, i);
    // The whole path shifts by p minus the first point: for points (10, 0, 10) and (15, 0, 10)
    // with p at (100, 0, 50), the second is shown at (105, 0, 50).
    shown.push_back(i == 0 ? p : p + (q ? V(*q) : origin) - origin);
    // Taken from the source point, because an unset point no longer reads as zero once it is
    // shifted.
    set.push_back(!Unset(q));
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!set[i]) continue;
    Sphere(out, Lift(shown[i]), 3.0f, 3.0f, 3.0f, c, 1.0f);
    if (i >= 1 && set[i - 1]) Line(out, Lift(shown[i - 1]), Lift(shown[i]), c, 1.0f);
  }
  if (box.pathMode == 0 && shown.size() > 1 && set.back()) Line(out, Lift(p), Lift(shown.back()), c, 1.0f);
  return out;
}

bool OutlineFilterPasses(const GAME_DATA& gd, const EVENT_BOX& box) {
  if (gd.boxFilter == 0) return true;
  const int k = gd.boxFilter - 1;
  // A filter number left over from a longer list matches nothing and hides all outlines, and the
  // array is not read past its count.
  if (!gd.boxFilterList || k < 0 || k >= gd.boxFilterCount || k >= kMainEventCount) return false;
  if (box.mainEvent != gd.boxFilterList[k]) return false;
  // The state indexes three view switches, so it is bounded first. With list 4, 7 and filter 2, a
  // BOX passes if its main event is 7 and the switch of its state is on.
  return box.requiredState < 3 && gd.boxViewSwitches[box.requiredState] != 0;
}

// Returns the codes RunViewToolRequest carries out; `used` tells copying and moving from the
// empty-slot cases. Pairs of bits must be tested before single ones: m = 3 on a used BOX means
// copy (14), but would come out as move (12) if bit 2 were tested first. With all three bits set,
// copy wins over turn.
int ViewToolRequest(uint32_t m, bool used) {
  if ((m & 1) && (m & 2)) return used ? 14 : 0;
  // Ctrl + Shift turns the BOX as Alt does: window managers take a drag with Alt for moving and
  // sizing windows, and leave this one alone.
  if ((m & 2) && (m & 4)) return 13;
  if (m & 2) return used ? 12 : 10;
  if (m & 4) return 15;
  if (m & 1) return 13;
  return 0;
}

void DrawViewMarks(QUORVEX& e, const std::vector<VIEW_MARK>& marks) {
  for (const VIEW_MARK& m : marks) {
    switch (m.kind) {
      case VIEW_MARK::SPHERE: e.RenderSphere(m.at, m.other, m.r, m.g, m.b, m.a); break;
      case VIEW_MARK::BOX: e.RenderBox(m.at, m.other, m.angle, m.r, m.g, m.b, m.a); break;
      case VIEW_MARK::LINE: e.ShowLine(m.at, m.other, m.r, m.g, m.b, m.a); break;
    }
  }
}
