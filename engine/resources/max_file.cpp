// The older geometry-only export: a 93-byte header, then per child a 72-byte block, its matrices,
// vertices and faces. No lights, cameras, materials, subsets or level-of-detail data.
#include <cmath>
#include <cstring>
#include <vector>

#include "quorvex.h"
#include "resources/model_io.h"
#include "resources/resource_util.h"
#include "win32/le_io.h"
#include "win32/paths.h"

using namespace qvres;

static_assert(ImageSize<QUORVEXOBJ_V20, VisitMaxHeader<SizeIo>>() == MAX_HEADER_SIZE, "header image");
// ParseMax checks the remaining bytes with MAX_CHILD_SIZE but reads through VisitMaxChild, so the
// two must describe the same layout.
static_assert(ImageSize<CHILD_V20, VisitMaxChild<SizeIo>>() == MAX_CHILD_SIZE, "child image");

namespace {

// The two bounds are tested independently, because the first point of an inverted box has to set
// both.
void Grow(D3DVECTOR& mx, D3DVECTOR& mn, const D3DVECTOR& p) {
  if (p.x > mx.x) mx.x = p.x;
  if (p.y > mx.y) mx.y = p.y;
  if (p.z > mx.z) mx.z = p.z;
  if (p.x < mn.x) mn.x = p.x;
  if (p.y < mn.y) mn.y = p.y;
  if (p.z < mn.z) mn.z = p.z;
}

// Parses the whole file into `m` (zero-filled on entry). On false the caller frees the children.
bool ParseMax(qv::LeReader& r, QUORVEXOBJ_V20& m, int normalMode) {
  ReadIo io{r};
  VisitMaxHeader(io, m);
  if (r.Failed()) return false;
  const int32_t F = m.keyCount, C = m.childCount;
  // Cleared until the array exists, so a failure before the allocation leaves no count without
  // children.
  m.childCount = 0;
  if (F < 0 || C < 0) return false;
  // Checked before allocating, so a count the file cannot hold fails here and not in new.
  if (!r.Has(uint64_t(C), MAX_CHILD_SIZE)) return false;
  const bool perKey = m.word186 == 1;
  if (perKey && C > 0 && F < 1) return false;
  const int64_t matrixCount = perKey ? F : 1;
  m.boxMin = {1000.0f, 1000.0f, 1000.0f};
  m.boxMax = {0.0f, 0.0f, 0.0f};
  m.curKey = 0;
  m.word234 = 0;
  if (C < 1) return true;
  m.children = new CHILD_V20[C]();
  // Set as soon as the zeroed array exists: after a later failure the cleanup can walk all the
  // children, the unread ones holding null pointers.
  m.childCount = C;
  for (int32_t i = 0; i < C; ++i) {
    CHILD_V20& c = m.children[i];
    VisitMaxChild(io, c);
    if (r.Failed() || c.faceCount < 0 || c.vertexCount < 0) return false;
    if (!r.Has(uint64_t(matrixCount), QVE_MATRIX_SIZE)) return false;
    c.matrices = new D3DXMATRIX[matrixCount]();
    for (int64_t k = 0; k < matrixCount; ++k) VisitMatrix(io, c.matrices[k]);
    if (!r.Has(uint64_t(c.vertexCount), QVE_VERTEX_SIZE)) return false;
    if (c.vertexCount > 0) {
      c.vertices = new MODEL_VERTEX[c.vertexCount]();
      for (int32_t v = 0; v < c.vertexCount; ++v) VisitVertex(io, c.vertices[v]);
    }
    if (!r.Has(uint64_t(c.faceCount), 6)) return false;
    if (c.faceCount > 0) {
      c.faces = new WORD[c.faceCount][3]();
      for (int32_t f = 0; f < c.faceCount; ++f)
        for (WORD& corner : c.faces[f]) {
          r.U16(corner);
          // A child without vertices therefore fails on its first face.
          if (corner >= c.vertexCount) return false;
        }
    }
    if (r.Failed()) return false;
    c.boxMax = {-1000.0f, -1000.0f, -1000.0f};
    c.boxMin = {1000.0f, 1000.0f, 1000.0f};
    for (int32_t v = 0; v < c.vertexCount; ++v) {
      MODEL_VERTEX& vx = c.vertices[v];
      // Mode 2 replaces the stored normal by the direction from the child's origin: (3, 0, 4) has
      // length 5 and gives (0.6, 0, 0.8). A vertex at the origin gets a zero normal, with no
      // division.
      if (normalMode == 2) {
        const float len = std::sqrt(vx.pos.x * vx.pos.x + vx.pos.y * vx.pos.y + vx.pos.z * vx.pos.z);
        vx.normal = len != 0.0f ? D3DXVECTOR3(vx.pos.x / len, vx.pos.y / len, vx.pos.z / len) : vx.pos;
      }
      Grow(c.boxMax, c.boxMin, vx.pos);
      // Done inside the vertex loop, so a child without vertices does not bring its inverted box
      // into the model's.
      Grow(m.boxMax, m.boxMin, c.boxMax);
      Grow(m.boxMax, m.boxMin, c.boxMin);
    }
  }
  return true;
}

}  // namespace

void QUORVEX::ReadMax(QUORVEXOBJ_V20* model, const char* path, int normalMode, float unused) {
  (void)unused;
  if (!model || !path || !*path) return;
  // Whatever the record held is released before it is zero-filled.
  CloseModel(model);
  *model = QUORVEXOBJ_V20{};
  std::vector<uint8_t> bytes;
  if (!qv::ReadWholeFile(path, &bytes)) return;
  qv::LeReader r(bytes);
  // Parsed into a separate record, so after a failed parse the caller's model stays zero-filled
  // and never holds freed children.
  QUORVEXOBJ_V20 fresh{};
  if (!ParseMax(r, fresh, normalMode)) {
    CloseChildren(&fresh);
    WriteEngineLog((std::string("File: ") + path + " - 失敗!").c_str());
    return;
  }
  *model = fresh;
}

void QUORVEX::CloseMax(QUORVEXOBJ_V20* model) { CloseChildren(model); }
