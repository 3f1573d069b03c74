// Path finder: one step of a walker towards its target over the walkable ground, steering along
// obstacles through the eight compass directions.
#include <cmath>

#include "quorvex.h"

namespace {

// The double modulo keeps negative turns in range: -1 % 8 is -1 in C++, and adding 8 gives
// direction 7.
int Wrap(int d) { return ((d % 8) + 8) % 8; }

}  // namespace

// y goes in as the current height and comes back through GetSceneMaxY, so callers pass a copy and
// keep it only when the step is accepted.
bool QUORVEX::IS_Walk(QUORVEXOBJ_V20* scene, FINDMAN*, float& x, float& y, float& z) {
  if (m_CollisionChild != -1) return GetSceneMaxY(scene, m_CollisionChild, x, y, z);
  return GetSceneMaxY(scene, x, y, z);
}

// Tries the direct step towards the target. The step components are scaled by the distance on each
// axis, so together they point straight at it. dir is set even when the step is blocked, because
// FastDir and GetFastDir turn away from it.
bool QUORVEX::Walk_Line(QUORVEXOBJ_V20* scene, FINDMAN* man, FINDWALK* w, float) {
  if (w->failCount > 0) return false;
  float p[3] = {w->pos[0], w->pos[1], w->pos[2]};
  const float ox = p[0] <= w->target[0] ? w->stepX : -w->stepX;
  const float oz = p[2] <= w->target[2] ? w->stepZ : -w->stepZ;
  p[0] += ox;
  p[2] += oz;
  for (int d = 0; d < 8; ++d) {
    // Exact float comparison works because the probes are built from the same stepX and stepZ. For
    // example, +stepX with -stepZ matches direction 1.
    if (w->probe[d][0] == ox && w->probe[d][1] == oz) {
      w->dir = static_cast<int8_t>(d);
      break;
    }
  }
  if (IS_Walk(scene, man, p[0], p[1], p[2])) {
    w->pos[0] = p[0];
    w->pos[1] = p[1];
    w->pos[2] = p[2];
    w->moved = 1;
    return true;
  }
  w->moved = 0;
  return false;
}

// Traces both ways round the obstacle on a local copy of the position and returns the sense with
// fewer walkable moves; a tie gives 1.
int QUORVEX::FastDir(QUORVEXOBJ_V20* scene, FINDMAN* man, FINDWALK* w) {
  int moves[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    const int sense = pass == 0 ? 1 : -1;
    float p[3] = {w->pos[0], w->pos[1], w->pos[2]};
    float k = 0.0f;
    int d = Wrap(w->dir + sense);
    for (int i = 0; i < 50; ++i) {
      float q[3] = {p[0] + 8.0f * w->probe[d][0], p[1], p[2] + 8.0f * w->probe[d][1]};
      if (IS_Walk(scene, man, q[0], q[1], q[2])) {
        k += 5.0f;
        ++moves[pass];
        p[1] = q[1];
        p[0] += k * w->probe[d][0];
        p[2] += k * w->probe[d][1];
        // After a move, turn back towards the obstacle to keep following its edge, and undo the
        // turn if that side is blocked.
        d = Wrap(d - sense);
        float r[3] = {p[0] + 8.0f * w->probe[d][0], p[1], p[2] + 8.0f * w->probe[d][1]};
        if (!IS_Walk(scene, man, r[0], r[1], r[2])) d = Wrap(d + sense);
      } else {
        d = Wrap(d + sense);
      }
      // Coming round to the blocked starting direction ends the pass; with nothing walkable that
      // takes seven probes.
      if ((p[0] == w->target[0] && p[2] == w->target[2]) || d == w->dir) break;
    }
  }
  return moves[0] > moves[1] ? -1 : 1;
}

void QUORVEX::GetFastDir(QUORVEXOBJ_V20* scene, FINDMAN* man, FINDWALK* w) {
  const int s = FastDir(scene, man, w);
  w->turnSign = static_cast<int8_t>(s);
  w->dir = static_cast<int8_t>(Wrap(w->dir + s));
  // Counts the blocked straight step as the first failure.
  w->failCount = 1;
}

void QUORVEX::Find_Walk(QUORVEXOBJ_V20* scene, FINDMAN* man, FINDWALK* w) {
  for (;;) {
    if (w->failCount >= 4) w->turnSign = static_cast<int8_t>(-w->turnSign);
    float q[3] = {w->pos[0] + 4.0f * w->probe[w->dir][0], w->pos[1], w->pos[2] + 4.0f * w->probe[w->dir][1]};
    if (IS_Walk(scene, man, q[0], q[1], q[2])) {
      w->pos[0] = q[0];
      w->pos[1] = q[1];
      w->pos[2] = q[2];
      w->moved = 1;
      w->failCount = 0;
      return;
    }
    ++w->failCount;
    // Entered with failCount 1, this gives up after seven blocked probes and leaves pos unchanged.
    if (w->failCount > 7) {
      w->moved = 0;
      return;
    }
    w->dir = static_cast<int8_t>(Wrap(w->dir + w->turnSign));
  }
}

FINDWALK QUORVEX::FindWalk(QUORVEXOBJ_V20* scene, FINDMAN* man, D3DXVECTOR3 from, D3DXVECTOR3 to, float step) {
  FINDWALK w{};
  w.dir = 3;
  w.pos[0] = from.x;
  w.pos[1] = from.y;
  w.pos[2] = from.z;
  w.target[0] = to.x;
  w.target[1] = to.y;
  w.target[2] = to.z;
  w.failCount = 0;
  w.turnSign = 1;
  w.moved = 0;
  w.deltaX = std::fabs(from.x - to.x);
  w.deltaZ = std::fabs(from.z - to.z);
  w.mainAxis = w.deltaX > w.deltaZ ? 1 : (w.deltaX < w.deltaZ ? 2 : 3);
  w.spanX = w.deltaX;
  w.spanZ = w.deltaZ;
  // With step 0.01 and 10 units to go on X, stepX is 0.3.
  w.stepX = 3.0f * step * w.deltaX;
  w.stepZ = 3.0f * step * w.deltaZ;
  const float sx = w.stepX, sz = w.stepZ;
  // Index 0 is -Z, 2 is +X, 4 is +Z and 6 is -X, so adding 1 turns by one neighbour.
  const float probe[8][2] = {{0, -sz}, {sx, -sz}, {sx, 0}, {sx, sz}, {0, sz}, {-sx, sz}, {-sx, 0}, {-sx, -sz}};
  for (int d = 0; d < 8; ++d) {
    w.probe[d][0] = probe[d][0];
    w.probe[d][1] = probe[d][1];
  }

  if (Walk_Line(scene, man, &w, step)) {
    ClearFind();
    return w;
  }
  GetFastDir(scene, man, &w);
  Find_Walk(scene, man, &w);

  const D3DXVECTOR3 pos(w.pos[0], w.pos[1], w.pos[2]);
  const int c = m_FindCount < 0 ? 0 : m_FindCount;
  if (c < 3) {
    m_FindHistory[c] = pos;
    m_FindCount = c + 1;
  } else if (c < 8) {
    m_FindHistory[c] = pos;
    m_FindCount = c + 1;
    int near = 0;
    for (int i = c; i >= 0; --i) {
      const D3DXVECTOR3 d = m_FindHistory[i] - pos;
      // The scan starts at the entry just stored, so four hits mean this position and three
      // earlier ones lie within 5 units: the walker is circling. pos still holds the step, so
      // moved must be checked.
      if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 5.0f && ++near > 3) {
        w.moved = 0;
        break;
      }
    }
  } else {
    m_FindCount = 8;
    w.moved = 0;
  }
  return w;
}
