// Static and animated model files (.qve, .qva): readers, writers and Close.
//
// A reader loads the file (or the archive entry) into memory, parses it into a fresh record while
// checking every count against the bytes that remain, and only then replaces what the caller's
// record held. A file that does not hold what its counts say is refused whole: the record is left
// closed and the reader returns -1.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorvex.h"
#include "resources/model_io.h"
#include "resources/resource_util.h"
#include "win32/clock.h"
#include "win32/le_io.h"
#include "win32/paths.h"

using namespace qvres;

// Turns little-endian model bytes into records and back. The readers load bytes, then pass them
// through ParseModelInto to one BodyParser, whose Style decides which arrays a child gets;
// animated files have an action table in front of the body, and ParseAniInto reads that first.
// WriteBody walks the same Visit functions in the same order and under the same conditions, so a
// change to the layout must be made on both sides. The asserts tie those functions to the image
// sizes that the byte checks count with.
static_assert(ImageSize<QUORVEXOBJ_V20, VisitHeader<SizeIo>>() == QVE_HEADER_SIZE, "header image");
static_assert(ImageSize<CHILD_V20, VisitChild<SizeIo>>() == QVE_CHILD_SIZE, "child image");
static_assert(ImageSize<LIGHT_V20, VisitLight<SizeIo>>() == QVE_LIGHT_SIZE, "light image");
static_assert(ImageSize<CAMERA_V20, VisitCamera<SizeIo>>() == QVE_CAMERA_SIZE, "camera image");
static_assert(ImageSize<TEXTURE_V20, VisitMaterial<SizeIo>>() == QVE_MATERIAL_SIZE, "material image");
static_assert(ImageSize<MODEL_VERTEX, VisitVertex<SizeIo>>() == QVE_VERTEX_SIZE, "vertex image");
static_assert(ImageSize<D3DMATRIX, VisitMatrix<SizeIo>>() == QVE_MATRIX_SIZE, "matrix image");

namespace {

// The model box starts inside out, so the first child within this range replaces both corners. A
// model without children keeps the inverted box.
constexpr float kBoxReset = 9999999.0f;

enum class Style {
  Static,      // .qve, loose or archive
  AniLoose,    // .qva loose: placeholders for missing arrays, per-key matrices
  AniArchive,  // .qva archive entry: static arrays, per-key matrices
  AniAction,   // .qva loose, starting on one action: only that action's morph frames
};

// The key window of the action the third ReadAct form starts on.
struct ActionWindow {
  int64_t start = 0;  // first key of the action in the model's key range
  int64_t keys = 0;   // the action's key count
  // Set once a child's morph block has been cut down to the action. ParseAniInto then counts the
  // action's keys from 0 instead of from start.
  bool morphLoaded = false;
};

bool IsAni(Style s) { return s != Style::Static; }
// Placeholders are one-element arrays allocated where the file has no data, so these pointers are
// not null in loose animated models. The counts beside them stay as the file gave them, and loops
// must go by the counts.
bool HasPlaceholders(Style s) { return s == Style::AniLoose || s == Style::AniAction; }

// Serves one body: the material count and the total of zero-filled bytes carry over from child to
// child. The reader moves strictly forward, except in ReadMorph, so the order of the reads is the
// file layout.
class BodyParser {
 public:
  // The action pointer is used in the AniAction style alone, which is why static readers can pass
  // null.
  BodyParser(qv::LeReader& r, Style style, ActionWindow* action)
      : r_(r), style_(style), action_(action) {}

  // Fills `m` (zero-filled on entry). On false, `m` may hold some arrays: the caller closes it.
  bool Parse(QUORVEXOBJ_V20& m, int* sky) {
    ReadIo io{r_};
    VisitHeader(io, m);
    if (r_.Failed()) return false;
    // Cleared after VisitHeader so that closing a refused record can delete nothing but arrays
    // allocated here.
    m.children = nullptr;
    m.lights = nullptr;
    m.cameras = nullptr;
    m.materials = nullptr;
    m.attAvi = nullptr;
    const int32_t F = m.keyCount, C = m.childCount, L = m.lightCount, K = m.cameraCount,
                  M = m.materialCount;
    // Counts are taken over into the record only as their arrays exist, so that a refused file
    // can be closed from any point.
    m.childCount = m.lightCount = m.cameraCount = m.materialCount = 0;
    // Negative counts must go before the casts below, where -1 would become a huge unsigned
    // number.
    if (F < 0 || C < 0 || L < 0 || K < 0 || M < 0) return false;
    if ((L > 0 || K > 0) && F < 1) return false;  // lights and cameras hold one matrix per key
    // The sum is taken in 64 bits, where 31-bit counts times these record sizes cannot wrap. Each
    // record needs at least its fixed part, so this check bounds the record arrays by the file
    // size before anything is allocated.
    const uint64_t fixedBytes = uint64_t(C) * QVE_CHILD_SIZE + uint64_t(L) * QVE_LIGHT_SIZE +
                                uint64_t(K) * QVE_CAMERA_SIZE + uint64_t(M) * QVE_MATERIAL_SIZE;
    if (!r_.Has(fixedBytes)) return false;
    // Materials come last in the file, but children already refer to them by number, so the count
    // is kept for ParseChild.
    materialCount_ = M;

    m.boxMax = {-kBoxReset, -kBoxReset, -kBoxReset};
    m.boxMin = {kBoxReset, kBoxReset, kBoxReset};
    *sky = -1;

    if (C >= 1) {
      // The zero-filling parentheses matter: if child 3 of 10 is refused, CloseModel still walks
      // all ten and must find null arrays in those not yet read.
      m.children = new CHILD_V20[C]();
      m.childCount = C;
      for (int i = 0; i < C; ++i) {
        CHILD_V20& c = m.children[i];
        if (!ParseChild(m, c)) return false;
        // The last child whose name starts with '#' wins: with such names at 1 and 4, the reader
        // returns 4. With none it returns -1.
        if (c.name[0] == '#') *sky = i;
      }
      // The extent is the longest side of the finished model box, so it has to wait until the last
      // child has grown the box.
      m.extent = std::max({std::fabs(m.boxMax.x - m.boxMin.x), std::fabs(m.boxMax.y - m.boxMin.y),
                           std::fabs(m.boxMax.z - m.boxMin.z)});
    }
    if (L >= 1) {
      m.lights = new LIGHT_V20[L]();
      m.lightCount = L;
      for (int i = 0; i < L; ++i) {
        LIGHT_V20& l = m.lights[i];
        VisitLight(io, l);
        if (r_.Failed()) return false;
        if (!ReadMatrices(l.matrices, F, F)) return false;
        // Checked before the allocation, so the parameter reads below need no test of their own.
        if (!r_.Has(uint64_t(F), sizeof(float) * QVE_LIGHT_PARAMS)) return false;
        l.params = new float[F][QVE_LIGHT_PARAMS]();
        for (int k = 0; k < F; ++k)
          for (float& f : l.params[k]) r_.F32(f);
      }
    }
    if (K >= 1) {
      m.cameras = new CAMERA_V20[K]();
      m.cameraCount = K;
      for (int i = 0; i < K; ++i) {
        CAMERA_V20& k = m.cameras[i];
        VisitCamera(io, k);
        if (r_.Failed()) return false;
        if (!ReadMatrices(k.matrices, F, F)) return false;
      }
    }
    if (M >= 1) {
      m.materials = new TEXTURE_V20[M]();
      m.materialCount = M;
      for (int i = 0; i < M; ++i) {
        TEXTURE_V20& t = m.materials[i];
        VisitMaterial(io, t);
        if (r_.Failed()) return false;
        // A material with alphaType above 0 or fade equal to 1 has one alpha value per key; others
        // have a single value. With 120 keys that means 120 floats or 1. A keyed track in a model
        // with no keys gives n = 0 and is refused.
        const int32_t n = (t.alphaType > 0 || t.fade == 1) ? F : 1;
        if (n < 1 || !r_.Has(uint64_t(n), 4)) return false;
        t.alphaTrack = new float[n]();
        for (int k = 0; k < n; ++k) r_.F32(t.alphaTrack[k]);
      }
    }
    return r_.Ok();
  }

 private:
  // Zero-filled arrays that no file bytes stand behind (per-key matrices of one-matrix children,
  // an action's morph frames) are bounded in total.
  bool Budget(uint64_t bytes) {
    // The total runs over the whole body, so many small children cannot add up past the limit. A
    // one-matrix child in an animated model of 1000 keys adds 999 matrices here.
    unbacked_ += bytes;
    return unbacked_ <= kMaxUnbackedBytes;
  }

  // Reads n records whose file image is their memory image on a little-endian machine (vertices,
  // matrices, positions, corners) in one copy; field by field elsewhere.
  template <class T, class Visit>
  bool ReadImages(T* out, uint64_t n, size_t imageSize, Visit visit) {
    if constexpr (std::endian::native == std::endian::little) {
      // A type whose memory size differs from its file image, for example through padding, falls
      // through to the field loop.
      if (sizeof(T) == imageSize) return n == 0 || r_.Bytes(out, n * imageSize);
    }
    ReadIo io{r_};
    for (uint64_t i = 0; i < n; ++i) visit(io, out[i]);
    return r_.Ok();
  }

  // Allocates `alloc` matrices and reads `read` of them; the rest are zero.
  bool ReadMatrices(D3DXMATRIX*& out, int64_t read, int64_t alloc) {
    // Bytes for the matrices to be read are checked against the file, and the zero-filled
    // remainder against the budget, both before memory is taken.
    if (read < 0 || alloc < read || !r_.Has(uint64_t(read), QVE_MATRIX_SIZE)) return false;
    if (!Budget(uint64_t(alloc - read) * QVE_MATRIX_SIZE)) return false;
    if (alloc == 0) return true;
    // Zero-filling is needed just for the tail that is not read. The array belongs to the record
    // from here on, so a failed read leaves it for the caller's close.
    out = read == alloc ? new D3DXMATRIX[alloc] : new D3DXMATRIX[alloc]();
    return ReadImages(out, uint64_t(read), QVE_MATRIX_SIZE, [](ReadIo& io, D3DXMATRIX& x) { VisitMatrix(io, x); });
  }

  bool ReadVertices(MODEL_VERTEX*& out, int32_t n) {
    // No vertices is valid and leaves the pointer null.
    if (n < 1) return true;
    if (!r_.Has(uint64_t(n), QVE_VERTEX_SIZE)) return false;
    out = new MODEL_VERTEX[n];  // every byte is read below
    return ReadImages(out, uint64_t(n), QVE_VERTEX_SIZE, [](ReadIo& io, MODEL_VERTEX& v) { VisitVertex(io, v); });
  }

  bool ReadPositions(D3DXVECTOR3* out, uint64_t n) {
    return ReadImages(out, n, 12, [](ReadIo& io, D3DXVECTOR3& v) { io.Vec(v); });
  }

  // Reads one child in file order: fixed part, material numbers, vertices, morph rows, matrices,
  // corners, level-of-detail map. Each array is stored in the child as soon as it is allocated, so
  // returning false at any step leaks nothing once the caller closes the model.
  bool ParseChild(QUORVEXOBJ_V20& m, CHILD_V20& c) {
    ReadIo io{r_};
    VisitChild(io, c);
    if (r_.Failed()) return false;
    // The mesh record in the file belongs to the exporter's run; this record has no mesh yet.
    c.meshIndex = -1;
    c.keyMeshes = nullptr;
    const int32_t F = m.keyCount;
    // These counts are later cast to unsigned or used as sizes, so a negative one is refused here.
    if (c.faceCount < 0 || c.vertexCount < 0 || c.renderVertexCount < 0) return false;

    // Number of vertices really stored, taken from renderVertexCount or vertexCount depending on
    // whether the child has subsets. The corner check below depends on it.
    int32_t vertexTotal = 0;
    if (c.subsetCount > 0) {
      const int32_t S = c.subsetCount;
      if (!r_.Has(uint64_t(S), 4)) return false;
      c.subsets = new int32_t[S]();
      for (int32_t j = 0; j < S; ++j) {
        r_.I32(c.subsets[j]);
        if (c.subsets[j] < 0 || c.subsets[j] >= materialCount_) return false;  // material index
      }
      const int32_t V = c.renderVertexCount;
      if (!ReadVertices(c.vertices, V)) return false;
      vertexTotal = V;
      // Morph rows are in the file under exactly this condition, which WriteBody repeats. Reading
      // them in another mode would take matrix bytes for positions.
      if (c.matrixMode == 2 && c.morphFrames >= 1) {
        if (!ReadMorph(m, c)) return false;
      } else if (HasPlaceholders(style_)) {
        c.morph = new D3DXVECTOR3[1]();
      }
    } else {
      if (HasPlaceholders(style_)) {
        // The single entry of -1 names no material.
        c.subsets = new int32_t[1]{-1};
        c.subsetAux = new int32_t[1]{-1};
        c.morph = new D3DXVECTOR3[1]();
      }
      const int32_t V = c.vertexCount;
      if (!ReadVertices(c.vertices, V)) return false;
      // Here the pointer is null because ReadVertices allocated nothing, so the placeholder
      // overwrites no array.
      if (V < 1 && HasPlaceholders(style_)) c.vertices = new MODEL_VERTEX[1]();
      vertexTotal = V;
    }

    // Matrices: one, or one per key. The animated readers always keep one per key.
    if (c.matrixMode != 0 && F < 1) return false;
    const int64_t read = c.matrixMode != 0 ? F : 1;
    // With 10 keys and matrixMode 0, one matrix is read; a static child keeps 1, an animated child
    // gets 10 with nine left zero. With another mode all 10 are read. The minimum is 1 even
    // without keys, so matrices[0] exists for the box step below.
    const int64_t alloc = IsAni(style_) ? std::max<int64_t>(F, 1) : read;
    if (!ReadMatrices(c.matrices, read, alloc)) return false;

    if (c.faceCount > 0) {
      if (!r_.Has(uint64_t(c.faceCount), 6)) return false;
      c.faces = new WORD[c.faceCount][3];
      // The rows of three corners lie next to each other in memory, so all of them can be read and
      // scanned as one flat run.
      WORD* corners = c.faces[0];
      const uint64_t cornerCount = uint64_t(c.faceCount) * 3;
      if (!ReadImages(corners, cornerCount, 2, [](ReadIo& io, WORD& v) {
            uint16_t u = 0;
            io.r.U16(u);
            v = u;
          }))
        return false;
      // A corner names a stored vertex.
      WORD highest = 0;
      for (uint64_t k = 0; k < cornerCount; ++k) highest = std::max(highest, corners[k]);
      // With 8 stored vertices a highest corner of 7 passes and 8 is refused. A child with faces
      // but no vertices fails too, since 0 >= 0.
      if (highest >= vertexTotal) return false;
    } else if (HasPlaceholders(style_)) {
      c.faces = new WORD[1][3]();
    }
    if (c.lodCount > 0) {
      if (!r_.Has(uint64_t(c.lodCount), 2)) return false;
      c.lodMap = new WORD[c.lodCount];
      if (!ReadImages(c.lodMap, uint64_t(c.lodCount), 2, [](ReadIo& io, WORD& v) {
            uint16_t u = 0;
            io.r.U16(u);
            v = u;
          }))
        return false;
    } else if (HasPlaceholders(style_)) {
      c.lodMap = new WORD[1]();
    }
    if (r_.Failed()) return false;

    // The child box, moved by the child's first matrix, grows the model box.
    const D3DVECTOR a = TransformPoint(c.matrices[0], c.boxMax);
    const D3DVECTOR b = TransformPoint(c.matrices[0], c.boxMin);
    if (IsAni(style_)) {
      m.boxMax = {std::max(m.boxMax.x, a.x), std::max(m.boxMax.y, a.y), std::max(m.boxMax.z, a.z)};
      m.boxMin = {std::min(m.boxMin.x, b.x), std::min(m.boxMin.y, b.y), std::min(m.boxMin.z, b.z)};
      // For animated children the radius is the longest side of the child's own box, before its
      // matrix is applied.
      c.radius = std::max({std::fabs(c.boxMax.x - c.boxMin.x), std::fabs(c.boxMax.y - c.boxMin.y),
                           std::fabs(c.boxMax.z - c.boxMin.z)});
    } else {
      // Both moved corners feed both limits, because a matrix can swap them. If x is mirrored, 3
      // and 1 become -3 and -1, and the child still covers -3 to -1.
      for (const D3DVECTOR& p : {a, b}) {
        m.boxMax = {std::max(m.boxMax.x, p.x), std::max(m.boxMax.y, p.y), std::max(m.boxMax.z, p.z)};
        m.boxMin = {std::min(m.boxMin.x, p.x), std::min(m.boxMin.y, p.y), std::min(m.boxMin.z, p.z)};
      }
      // The static radius is measured between the moved corners, so scaling in the first matrix
      // counts.
      c.radius = std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
    }
    return true;
  }

  // The morph block: morphFrames frames of V' positions.
  bool ReadMorph(QUORVEXOBJ_V20& m, CHILD_V20& c) {
    // Widened first: two 31-bit counts multiply to less than 2^62, so the product cannot wrap.
    const uint64_t row = uint64_t(c.renderVertexCount);
    const uint64_t frames = uint64_t(c.morphFrames);
    if (!r_.Has(frames * row, 12)) return false;
    if (style_ != Style::AniAction) {
      // An empty block is accepted and leaves morph null.
      if (frames * row > 0) {
        c.morph = new D3DXVECTOR3[frames * row];  // every position is read below
        return ReadPositions(c.morph, frames * row);
      }
      return true;
    }
    // Only the frames of the starting action: the action's keys map onto frames at r keys per
    // frame. Frames past the end of the block stay zero.
    const uint64_t blockStart = r_.Tell();
    const int32_t F = m.keyCount;
    // Integer division gives the keys per frame: 100 keys over 50 frames make 2, so an action
    // starting at key 20 begins at frame 10. With no more keys than frames it is 1.
    const int32_t perFrame = F > c.morphFrames ? std::max(F / c.morphFrames, 1) : 1;
    const uint64_t first = uint64_t(action_->start) / uint64_t(perFrame);
    const uint64_t want = uint64_t(action_->keys);
    // Frames the file can supply from first on. With 40 keys, 40 frames and an action of 15 keys
    // starting at 30, have is 10 and the last 5 rows stay zero. An action starting past the block
    // gets 0.
    const uint64_t have = first < frames ? std::min(want, frames - first) : 0;
    // Only the missing rows count against the budget; the others have file bytes behind them.
    if (!Budget((want - have) * row * 12)) return false;
    c.morph = want * row > 0 ? new D3DXVECTOR3[want * row]() : nullptr;
    // Overwrites the count from the file, so the block size used below must come from frames,
    // taken before this line.
    c.morphFrames = static_cast<int32_t>(want);  // frames held in morph
    if (have * row > 0) {
      if (!r_.Seek(blockStart + first * row * 12) || !ReadPositions(c.morph, have * row)) return false;
    }
    // Moves past the whole block, read or not, since the child's matrices follow directly after
    // it.
    if (!r_.Seek(blockStart + frames * row * 12)) return false;
    action_->morphLoaded = true;
    return true;
  }

  qv::LeReader& r_;
  Style style_;
  ActionWindow* action_;
  int32_t materialCount_ = 0;
  uint64_t unbacked_ = 0;
};

// Writes `count` elements of an array that may be missing (zeros in its place).
template <class T, class F>
void WriteArray(qv::LeWriter& w, T* data, int64_t count, size_t elemSize, F write) {
  // Zeros keep the byte count right when an array is null; without them everything after it would
  // be read from the wrong place.
  for (int64_t i = 0; i < count; ++i) {
    if (data)
      write(data[i]);
    else
      w.Zeros(elemSize);
  }
}

void WriteBody(qv::LeWriter& w, QUORVEXOBJ_V20& m) {
  WriteIo io{w};
  VisitHeader(io, m);
  // A negative key count writes no keyed elements.
  const int64_t F = std::max(m.keyCount, 0);
  auto matrix = [&](D3DMATRIX& x) { VisitMatrix(io, x); };
  auto vertex = [&](MODEL_VERTEX& v) { VisitVertex(io, v); };
  auto vec = [&](D3DVECTOR& v) { io.Vec(v); };
  for (int32_t i = 0; i < m.childCount; ++i) {
    // Written when the children array is missing. Its counts are zero, so it adds a fixed part and
    // one zero matrix, which is still a complete child to the parser.
    CHILD_V20 blank{};
    CHILD_V20& c = m.children ? m.children[i] : blank;
    VisitChild(io, c);
    if (c.subsetCount > 0) {
      WriteArray(w, c.subsets, c.subsetCount, 4, [&](int32_t& s) { w.I32(s); });
      WriteArray(w, c.vertices, std::max(c.renderVertexCount, 0), QVE_VERTEX_SIZE, vertex);
      // Must match the test in ParseChild, or the reader would look for the matrices at the wrong
      // offset.
      if (c.matrixMode == 2 && c.morphFrames >= 1)
        WriteArray(w, c.morph, int64_t(c.morphFrames) * std::max(c.renderVertexCount, 0), 12, vec);
    } else {
      WriteArray(w, c.vertices, std::max(c.vertexCount, 0), QVE_VERTEX_SIZE, vertex);
    }
    // One matrix is written for matrixMode 0 even if the record holds one per key, so the zero
    // tail added by the animated readers does not reach the file.
    WriteArray(w, c.matrices, c.matrixMode != 0 ? F : 1, QVE_MATRIX_SIZE, matrix);
    WriteArray(w, c.faces, std::max(c.faceCount, 0), 6, [&](WORD(&f)[3]) {
      for (WORD v : f) w.U16(v);
    });
    if (c.lodCount > 0) WriteArray(w, c.lodMap, c.lodCount, 2, [&](WORD& v) { w.U16(v); });
  }
  for (int32_t i = 0; i < m.lightCount; ++i) {
    LIGHT_V20 blank{};
    LIGHT_V20& l = m.lights ? m.lights[i] : blank;
    VisitLight(io, l);
    WriteArray(w, l.matrices, F, QVE_MATRIX_SIZE, matrix);
    WriteArray(w, l.params, F, 4 * QVE_LIGHT_PARAMS, [&](float(&p)[QVE_LIGHT_PARAMS]) {
      for (float f : p) w.F32(f);
    });
  }
  for (int32_t i = 0; i < m.cameraCount; ++i) {
    CAMERA_V20 blank{};
    CAMERA_V20& k = m.cameras ? m.cameras[i] : blank;
    VisitCamera(io, k);
    WriteArray(w, k.matrices, F, QVE_MATRIX_SIZE, matrix);
  }
  for (int32_t i = 0; i < m.materialCount; ++i) {
    TEXTURE_V20 blank{};
    TEXTURE_V20& t = m.materials ? m.materials[i] : blank;
    VisitMaterial(io, t);
    // The same rule as in the parser: one alpha value per key for keyed materials, else one.
    const int64_t n = (t.alphaType > 0 || t.fade == 1) ? F : 1;
    WriteArray(w, t.alphaTrack, n, 4, [&](float& f) { w.F32(f); });
  }
}

// The engine's application time for the animated readers' step stamp.
float ApplicationTime() { return ControlTimer(TIMER_GETAPPTIME); }

// Works on partly filled children, since deleting null does nothing. Setting the pointers to null
// lets it run twice on the same child.
void CloseChildArrays(CHILD_V20& c) {
  delete[] c.morph;
  delete[] c.subsets;
  delete[] c.subsetAux;
  delete[] c.vertices;
  delete[] c.matrices;
  delete[] c.faces;
  delete[] c.lodMap;
  c.morph = nullptr;
  c.subsets = nullptr;
  c.subsetAux = nullptr;
  c.vertices = nullptr;
  c.matrices = nullptr;
  c.faces = nullptr;
  c.lodMap = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Shared by the model readers.

namespace qvres {

// Frees nested arrays before the array that holds them, then zeroes each count, so closing a
// closed model has no effect. It trusts the counts to match the allocated arrays, which is why
// Parse raises a count only after its allocation. Other header fields keep their values.
void CloseModel(QUORVEXOBJ_V20* model) {
  if (!model) return;
  if (model->children) {
    for (int32_t i = 0; i < model->childCount; ++i) CloseChildArrays(model->children[i]);
    delete[] model->children;
    model->children = nullptr;
  }
  model->childCount = 0;
  if (model->lights) {
    for (int32_t i = 0; i < model->lightCount; ++i) {
      delete[] model->lights[i].matrices;
      delete[] model->lights[i].params;
    }
    delete[] model->lights;
    model->lights = nullptr;
  }
  model->lightCount = 0;
  if (model->cameras) {
    for (int32_t i = 0; i < model->cameraCount; ++i) delete[] model->cameras[i].matrices;
    delete[] model->cameras;
    model->cameras = nullptr;
  }
  model->cameraCount = 0;
  if (model->materials) {
    for (int32_t i = 0; i < model->materialCount; ++i) delete[] model->materials[i].alphaTrack;
    delete[] model->materials;
    model->materials = nullptr;
  }
  model->materialCount = 0;
}

// Drops the children alone; lights, cameras and materials stay usable.
void CloseChildren(QUORVEXOBJ_V20* model) {
  if (!model) return;
  if (model->children) {
    for (int32_t i = 0; i < model->childCount; ++i) CloseChildArrays(model->children[i]);
    delete[] model->children;
    model->children = nullptr;
  }
  model->childCount = 0;
}

}  // namespace qvres

namespace {

// Parses a model body; on success replaces what `model` held.
bool ParseModelInto(QUORVEXOBJ_V20* model, qv::LeReader& r, Style style, ActionWindow* action,
                    int* sky) {
  // Starts zero-filled, because Parse counts on null pointers and a failed parse is closed
  // straight away.
  QUORVEXOBJ_V20 fresh{};
  BodyParser parser(r, style, action);
  if (!parser.Parse(fresh, sky)) {
    CloseModel(&fresh);
    return false;
  }
  // The old arrays go first, then the plain copy hands the new ones over. fresh is not closed
  // after that, as both records would name the same memory.
  CloseModel(model);
  *model = fresh;
  return true;
}

// The action table of an animated file.
struct ActionTable {
  int32_t count = 0;
  std::vector<WORD> keys;
  std::vector<BYTE> rates;
};

bool ParseActionTable(qv::LeReader& r, ActionTable* t) {
  // Each action takes 3 bytes, a 2-byte key count and a 1-byte rate, so two actions need 6 more
  // bytes. The check comes before the resizes, which keeps a large count from asking for memory
  // the file cannot fill.
  if (!r.I32(t->count) || t->count < 0 || !r.Has(uint64_t(t->count), 3)) return false;
  t->keys.resize(t->count);
  t->rates.resize(t->count);
  // All key counts are stored first and all rates after them, not in pairs.
  for (WORD& k : t->keys) r.U16(k);
  for (BYTE& b : t->rates) r.U8(b);
  return r.Ok();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Static model files

void QUORVEX::Close(QUORVEXOBJ_V20* model) { CloseModel(model); }

// Returns the index of the '#' child. The result -1 means either failure or a model without such a
// child; the log line tells them apart. If the file cannot be loaded the record stays as it was,
// while a parse failure closes it.
int QUORVEX::Read(QUORVEXOBJ_V20* model, const char* file) {
  std::vector<uint8_t> bytes;
  if (!model || !LoadGameFile(m_GamePath, file, &bytes)) {
    LogFileLine(this, file, false);
    return -1;
  }
  qv::LeReader r(bytes);
  int sky = -1;
  if (!ParseModelInto(model, r, Style::Static, nullptr, &sky)) {
    CloseModel(model);
    LogFileLine(this, file, false);
    return -1;
  }
  LogFileLine(this, file, true);
  return sky;
}

// An empty entry name returns before anything is logged or touched. Otherwise this follows the
// loose reader, with the bytes taken from the archive.
int QUORVEX::Read(QUORVEXOBJ_V20* model, const char* archive, const char* entry, const char* folder) {
  if (!entry || !*entry) return -1;
  std::vector<uint8_t> bytes;
  if (!model || !LoadArchiveEntry(this, archive, entry, folder, &bytes)) {
    LogFileLine(this, entry, false);
    return -1;
  }
  qv::LeReader r(bytes);
  int sky = -1;
  if (!ParseModelInto(model, r, Style::Static, nullptr, &sky)) {
    CloseModel(model);
    LogFileLine(this, entry, false);
    return -1;
  }
  LogFileLine(this, entry, true);
  return sky;
}

// Stamps the magic into the caller's record as well as the file. The whole image is built in
// memory before the path is opened for writing.
bool QUORVEX::Save(QUORVEXOBJ_V20* model, const char* path) {
  if (!model || !path || !*path) return false;
  std::memcpy(model->magic, QUORVEX_MAGIC, sizeof QUORVEX_MAGIC);
  qv::LeWriter w;
  WriteBody(w, *model);
  return w.WriteFile(path);
}

// ---------------------------------------------------------------------------------------------------
// Animated model files

namespace {

enum class AniForm { Loose, Archive, Action };

// Parses an animated file held in memory and, on success, fills the record.
bool ParseAniInto(QUORVEXANI_V20* ani, const std::vector<uint8_t>& bytes, AniForm form, int action,
                  int* sky) {
  qv::LeReader r(bytes);
  ActionTable table;
  // The table precedes the body in the file, and the action's key window must be known before the
  // first morph block is met.
  if (!ParseActionTable(r, &table)) return false;
  ActionWindow window;
  if (form == AniForm::Action) {
    if (action < 0 || action >= table.count) return false;
    // An action starts after the keys of all earlier ones: with key counts 10, 20 and 15, action 2
    // has start 30 and keys 15.
    for (int a = 0; a < action; ++a) window.start += table.keys[a];
    window.keys = table.keys[action];
  }
  const Style style = form == AniForm::Loose    ? Style::AniLoose
                      : form == AniForm::Archive ? Style::AniArchive
                                                 : Style::AniAction;
  // Nothing in the animation record itself has changed up to here; its old table is replaced below
  // once the body has parsed.
  if (!ParseModelInto(ani->model, r, style, &window, sky)) return false;

  delete[] ani->actionKeys;
  delete[] ani->actionRates;
  ani->actionCount = table.count;
  ani->actionKeys = nullptr;
  ani->actionRates = nullptr;
  // With no actions both table pointers stay null.
  if (table.count > 0) {
    ani->actionKeys = new WORD[table.count];
    ani->actionRates = new BYTE[table.count];
    std::copy(table.keys.begin(), table.keys.end(), ani->actionKeys);
    std::copy(table.rates.begin(), table.rates.end(), ani->actionRates);
  }
  ani->switchDelay = 0;
  ani->blendFromKey = 0;
  ani->blendToKey = 0;
  if (form == AniForm::Action) {
    ani->curAction = ani->playAction = ani->nextAction = static_cast<BYTE>(action);
    ani->actionFlag = 1;
    // When the morph rows were cut to the action, keys count from 0, so 15 keys starting at 30
    // give 0 to 15. Without a cut block the model's own numbering stays and the range is 30 to 45.
    if (window.morphLoaded) {
      ani->actionStart = 0;
      ani->actionEnd = static_cast<WORD>(window.keys);
    } else {
      ani->actionStart = static_cast<WORD>(window.start);
      ani->actionEnd = static_cast<WORD>(window.start + window.keys);
    }
  }
  // Stamped after parsing, so the time spent loading does not count towards the first animation
  // step.
  ani->stepTime = ApplicationTime();
  ani->curAction = 0;
  ani->aniState[0] = ani->aniState[1] = 0;
  std::memset(ani->gameState, 0, 5);
  // The loose forms leave these two values as the caller had them.
  if (form == AniForm::Archive) {
    ani->shownHeading = 0.0f;
    ani->turnProgress = 0.0f;
  }
  return true;
}

// A refused animated file leaves the record closed.
void CloseAni(QUORVEXANI_V20* ani) {
  CloseModel(ani->model);
  delete[] ani->actionKeys;
  delete[] ani->actionRates;
  ani->actionKeys = nullptr;
  ani->actionRates = nullptr;
  ani->actionCount = 0;
}

}  // namespace

// The caller must supply ani->model; it is filled here but not allocated. Return values follow
// Read.
int QUORVEX::ReadAct(QUORVEXANI_V20* ani, const char* file) {
  std::vector<uint8_t> bytes;
  if (!ani || !ani->model || !LoadGameFile(m_GamePath, file, &bytes)) {
    LogFileLine(this, file, false);
    return -1;
  }
  int sky = -1;
  if (!ParseAniInto(ani, bytes, AniForm::Loose, 0, &sky)) {
    CloseAni(ani);
    LogFileLine(this, file, false);
    return -1;
  }
  LogFileLine(this, file, true);
  return sky;
}

int QUORVEX::ReadAct(QUORVEXANI_V20* ani, const char* archive, const char* entry,
                     const char* folder) {
  if (!entry || !*entry) return -1;
  std::vector<uint8_t> bytes;
  if (!ani || !ani->model || !LoadArchiveEntry(this, archive, entry, folder, &bytes)) {
    LogFileLine(this, entry, false);
    return -1;
  }
  int sky = -1;
  if (!ParseAniInto(ani, bytes, AniForm::Archive, 0, &sky)) {
    CloseAni(ani);
    LogFileLine(this, entry, false);
    return -1;
  }
  LogFileLine(this, entry, true);
  return sky;
}

// An action number outside the file's table counts as a refused file, so the record is closed and
// not left with its earlier content.
int QUORVEX::ReadAct(QUORVEXANI_V20* ani, const char* file, int action) {
  std::vector<uint8_t> bytes;
  if (!ani || !ani->model || !LoadGameFile(m_GamePath, file, &bytes)) {
    LogFileLine(this, file, false);
    return -1;
  }
  int sky = -1;
  if (!ParseAniInto(ani, bytes, AniForm::Action, action, &sky)) {
    CloseAni(ani);
    LogFileLine(this, file, false);
    return -1;
  }
  LogFileLine(this, file, true);
  return sky;
}

// Writes the table in the order ParseActionTable expects, then the body. Missing key or rate
// arrays are written as zeros, so the action count still matches the bytes.
bool QUORVEX::SaveAct(QUORVEXANI_V20* ani, const char* path) {
  if (!ani || !ani->model || !path || !*path) return false;
  qv::LeWriter w;
  const int32_t A = std::max(ani->actionCount, 0);
  w.I32(A);
  for (int32_t a = 0; a < A; ++a) w.U16(ani->actionKeys ? ani->actionKeys[a] : 0);
  for (int32_t a = 0; a < A; ++a) w.U8(ani->actionRates ? ani->actionRates[a] : 0);
  std::memcpy(ani->model->magic, QUORVEX_MAGIC, sizeof QUORVEX_MAGIC);
  WriteBody(w, *ani->model);
  return w.WriteFile(path);
}
