// Scene, character, chest and title models, written with the engine's model writers.
//
// Scenes are laid out on the ground plane y = 0 in world units (a person stands about 26 units
// tall); the title models are made 200 times larger, as the title screen scales them by 0.005.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorvex.h"
#include "sample_data.h"

namespace sample {
namespace {

constexpr float kPi = 3.14159265f;

struct V3 {
  float x, y, z;
};

// Vertices and faces of one child.
struct Mesh {
  std::vector<MODEL_VERTEX> v;
  std::vector<std::array<WORD, 3>> f;

  void Quad(V3 a, V3 b, V3 c, V3 d, V3 n, DWORD colour, float us, float vs) {
    const WORD base = static_cast<WORD>(v.size());
    const V3 p[4] = {a, b, c, d};
    const float uv[4][2] = {{0, vs}, {us, vs}, {us, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      MODEL_VERTEX m{};
      m.pos = D3DXVECTOR3(p[i].x, p[i].y, p[i].z);
      m.normal = D3DXVECTOR3(n.x, n.y, n.z);
      m.u = uv[i][0];
      m.v = uv[i][1];
      m.color = colour;
      v.push_back(m);
    }
    f.push_back({base, WORD(base + 1), WORD(base + 2)});
    f.push_back({base, WORD(base + 2), WORD(base + 3)});
  }
  // An axis-aligned box; inside = faces turned inwards (sky).
  void Box(V3 lo, V3 hi, DWORD colour, float uvPerUnit, bool inside = false) {
    const float sx = (hi.x - lo.x) * uvPerUnit, sy = (hi.y - lo.y) * uvPerUnit,
                sz = (hi.z - lo.z) * uvPerUnit;
    const float s = inside ? -1.0f : 1.0f;
    auto q = [&](V3 a, V3 b, V3 c, V3 d, V3 n, float us, float vs) {
      if (inside)
        Quad(d, c, b, a, {n.x * s, n.y * s, n.z * s}, colour, us, vs);
      else
        Quad(a, b, c, d, n, colour, us, vs);
    };
    q({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0, -1}, sx, sy);
    q({hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {0, 0, 1}, sx, sy);
    q({lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {-1, 0, 0}, sz, sy);
    q({hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {1, 0, 0}, sz, sy);
    q({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0}, sx, sz);
    q({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {0, -1, 0}, sx, sz);
  }
  // A flat ground square at height y.
  void Ground(float half, float y, DWORD colour, float repeat) {
    Quad({-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}, {0, 1, 0}, colour,
         repeat, repeat);
  }
  // A closed box of eight shared corners, its faces turned outwards: the edges two faces share
  // are one edge of the mesh (what a shadow caster's silhouette needs).
  void ClosedBox(V3 lo, V3 hi, DWORD colour) {
    const WORD base = static_cast<WORD>(v.size());
    for (int i = 0; i < 8; ++i) {
      MODEL_VERTEX m{};
      m.pos = D3DXVECTOR3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
      m.color = colour;
      v.push_back(m);
    }
    // Corners as Box's quads take them: x + 2y + 4z.
    static const int kQuads[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6},
                                     {1, 5, 7, 3}, {2, 3, 7, 6}, {4, 5, 1, 0}};
    for (const auto& q : kQuads) {
      f.push_back({WORD(base + q[0]), WORD(base + q[1]), WORD(base + q[2])});
      f.push_back({WORD(base + q[0]), WORD(base + q[2]), WORD(base + q[3])});
    }
  }
  void SetSubset(int32_t subset, size_t from) {
    for (size_t i = from; i < v.size(); ++i) v[i].subset = subset;
  }
};

D3DXMATRIX Identity() {
  D3DXMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}
D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m = Identity();
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}
// Rotation about x by a, then the translation (row vectors: p' = p x M).
D3DXMATRIX RotX(float a, float tx, float ty, float tz) {
  D3DXMATRIX m = Identity();
  m._22 = std::cos(a);
  m._23 = std::sin(a);
  m._32 = -std::sin(a);
  m._33 = std::cos(a);
  m._41 = tx;
  m._42 = ty;
  m._43 = tz;
  return m;
}

// Owns the arrays of a model record until the engine closes it.
class ModelBuilder {
 public:
  explicit ModelBuilder(const char* name, int keys) {
    std::snprintf(m_.name, sizeof m_.name, "%s", name);
    m_.keyCount = keys;
    m_.keysPerSecond = 30;
    m_.curKey = 0;
  }
  // With `strength` (one value per key), the material shows that strongly at each key (its alpha
  // when blended, its light when added).
  int Material(const char* name, const char* file, int32_t alphaType = ALPHA_NONE, float alpha = 1.0f,
               const std::vector<float>& strength = {}) {
    TEXTURE_V20 t{};
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.alphaType = alphaType;
    t.untextured = file ? 0 : 1;
    // The material shows over the whole animation.
    t.fadeFirst = 0;
    t.fadeLast = std::max(m_.keyCount, 1);
    if (file) {
      std::snprintf(t.folder, sizeof t.folder, "texture\\");
      std::snprintf(t.file, sizeof t.file, "%s", file);
      t.texWidth = t.texHeight = 64;
      t.texBits = 32;
    }
    for (int i = 0; i < 3; ++i) {
      t.ambient[i] = 0.6f;
      t.diffuse[i] = 1.0f;
      t.specular[i] = 0.2f;
    }
    t.power = 8.0f;
    const int n = alphaType > 0 || !strength.empty() ? std::max(m_.keyCount, 1) : 1;
    t.alphaTrack = new float[n];
    for (int k = 0; k < n; ++k) t.alphaTrack[k] = alpha;
    if (!strength.empty()) {
      // A fading material takes its value at each key from its track: one less the track's entry.
      t.fade = 1;
      for (int k = 0; k < n; ++k) t.alphaTrack[k] = 1.0f - strength[std::min<size_t>(k, strength.size() - 1)];
    }
    materials_.push_back(t);
    return static_cast<int>(materials_.size()) - 1;
  }
  // A child; subsets = the materials of the subsets (empty: no subsets); one matrix, or one per
  // key when keyed has entries.
  void Child(const char* name, const Mesh& mesh, std::vector<int32_t> subsets,
             const std::vector<D3DXMATRIX>& matrices, float r = 1, float g = 1, float b = 1) {
    CHILD_V20 c{};
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.meshIndex = -1;
    c.faceCount = static_cast<int32_t>(mesh.f.size());
    const int32_t n = static_cast<int32_t>(mesh.v.size());
    c.vertexCount = n;
    c.renderVertexCount = n;
    c.subsetCount = static_cast<int32_t>(subsets.size());
    if (!subsets.empty()) {
      c.subsets = new int32_t[subsets.size()];
      std::copy(subsets.begin(), subsets.end(), c.subsets);
    }
    c.vertices = new MODEL_VERTEX[std::max(n, 1)]();
    std::copy(mesh.v.begin(), mesh.v.end(), c.vertices);
    c.faces = new WORD[std::max<size_t>(mesh.f.size(), 1)][3]();
    for (size_t i = 0; i < mesh.f.size(); ++i)
      for (int k = 0; k < 3; ++k) c.faces[i][k] = mesh.f[i][k];
    c.matrixMode = matrices.size() > 1 ? 1 : 0;
    c.matrices = new D3DXMATRIX[matrices.size()];
    std::copy(matrices.begin(), matrices.end(), c.matrices);
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MODEL_VERTEX& v : mesh.v) {
      lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
      hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
    }
    if (mesh.v.empty()) lo = hi = {0, 0, 0};
    c.boxMin = D3DXVECTOR3(lo.x, lo.y, lo.z);
    c.boxMax = D3DXVECTOR3(hi.x, hi.y, hi.z);
    c.radius = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    c.color[0] = r;
    c.color[1] = g;
    c.color[2] = b;
    c.color[3] = 1.0f;
    c.drawn = 1;
    // The child shows over all the model's keys: the renderers draw a blended or after-image child
    // only while the key lies in its window.
    c.afterImageFirst = 0;
    c.afterImageLast = std::max(m_.keyCount, 1) - 1;
    // Ordinary geometry takes part in the height queries and in picking; the layers, the sky and
    // the markers do not.
    c.mapFlag = std::strchr("#%$+-<!", name[0]) ? 0 : 1;
    children_.push_back(c);
    for (int k = 0; k < 3; ++k) {
      boxLo_[k] = std::min(boxLo_[k], (&lo.x)[k] + (&matrices[0]._41)[k]);
      boxHi_[k] = std::max(boxHi_[k], (&hi.x)[k] + (&matrices[0]._41)[k]);
    }
  }
  void Camera(const char* name, const char* target, const std::vector<D3DXMATRIX>& keys) {
    CAMERA_V20 k{};
    std::snprintf(k.name, sizeof k.name, "%s", name);
    std::snprintf(k.target, sizeof k.target, "%s", target);
    k.matrices = new D3DXMATRIX[keys.size()];
    std::copy(keys.begin(), keys.end(), k.matrices);
    cameras_.push_back(k);
  }
  void Light(const char* name, V3 at, float r, float g, float b) {
    LIGHT_V20 l{};
    std::snprintf(l.name, sizeof l.name, "%s", name);
    l.type = 2;
    l.keyCount = m_.keyCount;
    const int F = std::max(m_.keyCount, 1);
    l.matrices = new D3DXMATRIX[F];
    l.params = new float[F][QVE_LIGHT_PARAMS]();
    for (int k = 0; k < F; ++k) {
      l.matrices[k] = Translation(at.x, at.y, at.z);
      l.params[k][0] = r;
      l.params[k][1] = g;
      l.params[k][2] = b;
      l.params[k][3] = 1.0f;
    }
    lights_.push_back(l);
  }
  // Hands the arrays to the record (the engine's Close frees them).
  QUORVEXOBJ_V20* Finish() {
    m_.childCount = static_cast<int32_t>(children_.size());
    m_.materialCount = static_cast<int32_t>(materials_.size());
    m_.cameraCount = static_cast<int32_t>(cameras_.size());
    m_.lightCount = static_cast<int32_t>(lights_.size());
    m_.children = Take(children_);
    m_.materials = Take(materials_);
    m_.cameras = Take(cameras_);
    m_.lights = Take(lights_);
    m_.boxMin = D3DXVECTOR3(boxLo_[0], boxLo_[1], boxLo_[2]);
    m_.boxMax = D3DXVECTOR3(boxHi_[0], boxHi_[1], boxHi_[2]);
    m_.extent = std::max({boxHi_[0] - boxLo_[0], boxHi_[1] - boxLo_[1], boxHi_[2] - boxLo_[2]});
    if (children_.empty() && m_.childCount == 0) m_.extent = 0;
    return &m_;
  }
  QUORVEXOBJ_V20& Record() { return m_; }
  // The child added last.
  CHILD_V20& Last() { return children_.back(); }

 private:
  template <class T>
  static T* Take(std::vector<T>& v) {
    if (v.empty()) return nullptr;
    T* a = new T[v.size()];
    std::copy(v.begin(), v.end(), a);
    return a;
  }
  QUORVEXOBJ_V20 m_{};
  std::vector<CHILD_V20> children_;
  std::vector<TEXTURE_V20> materials_;
  std::vector<CAMERA_V20> cameras_;
  std::vector<LIGHT_V20> lights_;
  float boxLo_[3] = {1e9f, 1e9f, 1e9f};
  float boxHi_[3] = {-1e9f, -1e9f, -1e9f};
};

// ---- scenes ----

struct SceneLook {
  const char* ground;   // ground texture
  const char* wall;     // wall texture
  DWORD groundColour;
  bool indoor;
  bool trees = false;   // trees along both sides of the way north
};

// The sky: a box around the scene, one face per cube image; the sun marker `sunHeight` of the way
// up its side.
void AddSky(ModelBuilder& b, float half, float scale, float sunHeight) {
  static const char* faces[6] = {"sky-all_BK.dds", "sky-all_FR.dds", "sky-all_LF.dds",
                                 "sky-all_RT.dds", "sky-all_UP.dds", "sky-all_DN.dds"};
  std::vector<int32_t> subsets;
  for (const char* f : faces) subsets.push_back(b.Material(f, f));
  Mesh sky;
  sky.Box({-half, -half * 0.2f, -half}, {half, half, half}, 0xFFFFFFFF, 0.0f, true);
  // One quad per face and subset, with the whole picture on each.
  for (size_t i = 0; i < sky.v.size(); ++i) {
    sky.v[i].subset = static_cast<int32_t>(i / 4);
    const int corner = static_cast<int>(i % 4);
    sky.v[i].u = (corner == 1 || corner == 2) ? 1.0f : 0.0f;
    sky.v[i].v = (corner == 0 || corner == 1) ? 1.0f : 0.0f;
  }
  b.Child("#sky", sky, subsets, {Identity()});
  Mesh sun;
  const float s = 30.0f * scale;
  sun.Quad({-s, 0, -s}, {s, 0, -s}, {s, 0, s}, {-s, 0, s}, {0, -1, 0}, 0xFFFFFFFF, 1, 1);
  const int sunMat = b.Material("sun", "sun.dds", ALPHA_SCREEN);
  b.Child("###sun", sun, {sunMat}, {Translation(half * 0.5f, half * sunHeight, half * 0.6f)});
}

// The walkable ground of a square of `half` units each way at height 0, without the footprints
// (x0, z0, x1, z1) of what stands on it: rows of quads between the footprints' edges, each row's
// free cells joined. A point of a footprint has no ground under it, so nobody walks into a wall, a
// crate or a tree.
void AddGroundAround(Mesh& m, float half, const std::vector<std::array<float, 4>>& solid) {
  std::vector<float> xs{-half, half}, zs{-half, half};
  for (const auto& r : solid) {
    xs.push_back(std::clamp(r[0], -half, half));
    xs.push_back(std::clamp(r[2], -half, half));
    zs.push_back(std::clamp(r[1], -half, half));
    zs.push_back(std::clamp(r[3], -half, half));
  }
  for (auto* v : {&xs, &zs}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  auto free = [&](float x, float z) {
    for (const auto& r : solid)
      if (x > r[0] && x < r[2] && z > r[1] && z < r[3]) return false;
    return true;
  };
  for (size_t j = 0; j + 1 < zs.size(); ++j) {
    const float z0 = zs[j], z1 = zs[j + 1], zm = (z0 + z1) / 2;
    for (size_t i = 0; i + 1 < xs.size();) {
      if (!free((xs[i] + xs[i + 1]) / 2, zm)) {
        ++i;
        continue;
      }
      size_t k = i + 1;
      while (k + 1 < xs.size() && free((xs[k] + xs[k + 1]) / 2, zm)) ++k;
      m.Quad({xs[i], 0, z0}, {xs[k], 0, z0}, {xs[k], 0, z1}, {xs[i], 0, z1}, {0, 1, 0}, 0xFFFFFFFF, 0, 0);
      i = k;
    }
  }
}

// A scene of `half` units each way: ground, walls, steps up to a platform, a pond (blended), a
// few crates, the collision and shadow layers and the sky, whose box reaches `skyReach` x `half`
// each way.
void AddSceneParts(ModelBuilder& b, const SceneLook& look, float half, float scale,
                   uint32_t seed, float sunHeight = 0.8f, float skyReach = 3.0f) {
  const int mGround = b.Material("ground", look.ground);
  const int mWall = b.Material("wall", look.wall);
  const int mStone = b.Material("stone", "bump_stone.bmp");
  const int mWater = b.Material("water", "water.dds", ALPHA_BLEND, 0.6f);
  const int mCrate = b.Material("crate", "crate.bmp");

  // Outdoors the ground reaches past the walls, and the walls are low: the camera, which follows
  // the hero from behind, may stand outside them when he walks along one, and then looks over it.
  Mesh ground;
  const float reach = look.indoor ? half : half * 1.3f;
  ground.Ground(reach, 0, look.groundColour, reach / 40.0f);
  b.Child("ground", ground, {mGround}, {Identity()});

  // The collision layer: the steps (climbed one by one), then the ground around everything else
  // that stands (walls, crates, trunks), whose footprints are holes in it.
  Mesh walls, collision;
  std::vector<std::array<float, 4>> solid;
  auto stands = [&](V3 lo, V3 hi) { solid.push_back({lo.x, lo.z, hi.x, hi.z}); };
  const float h = (look.indoor ? 60 : 14) * scale, t = 10 * scale;
  const V3 wallBoxes[4][2] = {{{-half, 0, half - t}, {half, h, half}},
                              {{-half, 0, -half}, {half, h, -half + t}},
                              {{-half, 0, -half}, {-half + t, h, half}},
                              {{half - t, 0, -half}, {half, h, half}}};
  for (const auto& w : wallBoxes) stands(w[0], w[1]);
  if (look.indoor) {
    // A room's high walls stand in pieces of their own, each narrower than the engine's limit for
    // an upright occluder (150 units): a piece between the camera and the hero (the camera stays
    // behind him, so near a wall it stands outside the room) is hidden and he stays in sight.
    const int pieces = static_cast<int>(std::ceil(2 * half / (140 * scale)));
    for (const auto& w : wallBoxes) {
      const bool alongX = w[1].x - w[0].x > w[1].z - w[0].z;
      const float from = alongX ? w[0].x : w[0].z, to = alongX ? w[1].x : w[1].z;
      for (int i = 0; i < pieces; ++i) {
        const float a = from + (to - from) * i / pieces, e = from + (to - from) * (i + 1) / pieces;
        V3 lo = w[0], hi = w[1];
        (alongX ? lo.x : lo.z) = a;
        (alongX ? hi.x : hi.z) = e;
        Mesh piece;
        piece.Box(lo, hi, 0xFFFFFFFF, 1.0f / (40 * scale));
        b.Child("walls", piece, {mWall}, {Identity()});
      }
    }
  } else {
    for (const auto& w : wallBoxes) walls.Box(w[0], w[1], 0xFFFFFFFF, 1.0f / (40 * scale));
    b.Child("walls", walls, {mWall}, {Identity()});
  }

  // Steps up to a platform in one corner: blocks of stone, each reaching to the back of the
  // platform and one step higher than the one before it. The walkable ground of the steps is the
  // tread each block shows, no more: the tops of the lower blocks under the higher ones are not
  // ground (the ground queries take the first face within a step's reach of the walker's height,
  // so a hidden top there would carry him on into the stone), and the plain ground leaves the
  // steps' footprint out for the same reason.
  Mesh steps;
  const float sx = half * 0.55f, sz = half * 0.55f, step = 6 * scale, depth = 14 * scale;
  for (int i = 0; i < 4; ++i) {
    const V3 lo{sx - 40 * scale, 0, sz - 4 * depth + i * depth};
    const V3 hi{sx + 40 * scale, (i + 1) * step, sz + 40 * scale};
    steps.Box(lo, hi, 0xFFFFFFFF, 1.0f / (20 * scale));
    const float back = i < 3 ? lo.z + depth : hi.z;
    collision.Quad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, back}, {lo.x, hi.y, back}, {0, 1, 0},
                   0xFFFFFFFF, 0, 0);
  }
  stands({sx - 40 * scale, 0, sz - 4 * depth}, {sx + 40 * scale, 4 * step, sz + 40 * scale});
  b.Child("steps", steps, {mStone}, {Identity()});

  Mesh crates;
  for (int i = 0; i < 3; ++i) {
    // Along the south wall, clear of the paths and BOXes of the story.
    const float cx = half * 0.4f + i * 20 * scale + ((seed >> (i * 3)) & 3) * 2 * scale;
    const float cz = -half * 0.75f + ((seed >> (i * 5)) & 3) * 4 * scale;
    crates.Box({cx, 0, cz}, {cx + 12 * scale, 12 * scale, cz + 12 * scale}, 0xFFFFFFFF, 1.0f / (12 * scale));
    stands({cx, 0, cz}, {cx + 12 * scale, 12 * scale, cz + 12 * scale});
  }
  b.Child("crates", crates, {mCrate}, {Identity()});

  if (look.trees) {
    // Two rows of trees along the way north, clear of its middle: trunks (in the collision layer)
    // and their crowns.
    const int mBark = b.Material("bark", "plank.dds");
    const int mLeaves = b.Material("leaves", "forest.dds");
    Mesh trunks, crowns;
    // (Places for a scene of 200 units each way, clear of the steps, the crates and the pond.)
    static const float kTrees[][2] = {{-165, -140}, {-125, -140}, {-165, -60}, {-165, 20}, {-125, 20}, {-165, 100},
                                      {-125, 100},  {125, -60},   {165, -60},  {125, 20},  {165, 20}};
    for (const auto& t : kTrees) {
      const float cx = t[0] * scale, cz = t[1] * scale;
      const V3 lo{cx - 3 * scale, 0, cz - 3 * scale}, hi{cx + 3 * scale, 24 * scale, cz + 3 * scale};
      trunks.Box(lo, hi, 0xFFFFFFFF, 1.0f / (8 * scale));
      stands(lo, hi);
      crowns.Box({cx - 14 * scale, 18 * scale, cz - 14 * scale}, {cx + 14 * scale, 44 * scale, cz + 14 * scale},
                 0xFFFFFFFF, 1.0f / (20 * scale));
    }
    b.Child("trunks", trunks, {mBark}, {Identity()});
    b.Child("crowns", crowns, {mLeaves}, {Identity()});
  }

  if (!look.indoor) {
    Mesh pond;
    const float px = -half * 0.5f, pz = -half * 0.45f, r = 40 * scale;
    pond.Quad({px - r, 0.5f * scale, pz - r}, {px + r, 0.5f * scale, pz - r},
              {px + r, 0.5f * scale, pz + r}, {px - r, 0.5f * scale, pz + r}, {0, 1, 0},
              0xA0FFFFFF, 2, 2);
    b.Child("pond", pond, {mWater}, {Identity()});
  }

  // The game never shows the layers, but the editor's views and the minimap draw them untextured,
  // and that draw takes only subsets whose material has a texture (as an exported scene's layers
  // have): so the layers carry the ground's.
  const int mLayer = b.Material("layer", look.ground);
  AddGroundAround(collision, half, solid);
  b.Child("%collision", collision, {mLayer}, {Identity()});
  // The shade of the west wall: a strip along it where people stand in the shadow.
  Mesh shadow;
  const float sy = 0.2f * scale, sw = -half + 50 * scale;
  shadow.Quad({-half, sy, -half}, {sw, sy, -half}, {sw, sy, half}, {-half, sy, half}, {0, 1, 0}, 0xFF000000, 1, 1);
  b.Child("$shadow", shadow, {mLayer}, {Identity()});
  if (!look.indoor) AddSky(b, half * skyReach, scale, sunHeight);
  b.Light("sunlight", {half, half * 2, -half}, 1.0f, 0.95f, 0.85f);
}

// ---- the jointed figure ----

// Action table of the characters: 0 stand, 1 attack, 2 hit, 3 defend, 4 fall, 5 cast, 6 win,
// 7..10 skills, 11 walk, 12 run.
enum Pose { kStand, kAttack, kHit, kDefend, kFall, kCast, kWin, kWalk, kRun };
constexpr int kActions = 13;
constexpr int kKeysPerAction = 8;
const Pose kActionPose[kActions] = {kStand, kAttack, kHit, kDefend, kFall, kCast, kWin,
                                    kAttack, kCast, kAttack, kCast, kWalk, kRun};

struct Limb {
  const char* name;
  V3 lo, hi;     // box around the joint
  V3 joint;      // joint position in the body
  int swing;     // 0 none, 1 or -1 swings with the walk
  bool arm;
};

const Limb kLimbs[] = {
    {"body", {-4, 0, -2.5f}, {4, 9, 2.5f}, {0, 12, 0}, 0, false},
    {"head", {-3, 0, -3}, {3, 6, 3}, {0, 21, 0}, 0, false},
    {"arm_l", {-1.5f, -9, -1.5f}, {1.5f, 0, 1.5f}, {-5.5f, 20.5f, 0}, -1, true},
    {"arm_r", {-1.5f, -9, -1.5f}, {1.5f, 0, 1.5f}, {5.5f, 20.5f, 0}, 1, true},
    {"leg_l", {-1.8f, -12, -1.8f}, {1.8f, 0, 1.8f}, {-2.2f, 12, 0}, 1, false},
    {"leg_r", {-1.8f, -12, -1.8f}, {1.8f, 0, 1.8f}, {2.2f, 12, 0}, -1, false},
};

// The keys of action a of a figure posed by `poses`: a casting model's clip 0 (the cast) is three
// times as long as the others, so that the battle, which ends a cast 9 keys before the end of its
// clip, shows the caster and the skill's cast model for a while.
constexpr int kCastKeys = 3 * kKeysPerAction;
int ActionKeys(const Pose* poses, int a) { return a == 0 && poses[0] == kCast ? kCastKeys : kKeysPerAction; }
int FigureKeys(const Pose* poses) {
  int n = 0;
  for (int a = 0; a < kActions; ++a) n += ActionKeys(poses, a);
  return n;
}

// The matrix of one limb at one key of a pose; `key` counts in eighths of the pose's cycle (a longer
// clip passes fractions).
D3DXMATRIX LimbAt(const Limb& l, Pose pose, float key) {
  const float phase = 2 * kPi * key / kKeysPerAction;
  float swing = 0, lift = 0, lean = 0;
  switch (pose) {
    case kStand: swing = 0.05f * std::sin(phase); break;
    case kWalk: swing = 0.5f * std::sin(phase); lift = 0.4f * std::fabs(std::sin(phase)); break;
    case kRun: swing = 0.9f * std::sin(phase); lift = 0.8f * std::fabs(std::sin(phase)); lean = 0.2f; break;
    case kAttack: swing = l.arm && l.swing > 0 ? -2.0f * std::sin(phase / 2) : 0.1f; break;
    case kHit: lean = -0.4f * std::sin(phase / 2); break;
    case kDefend: swing = l.arm ? -1.2f : 0; break;
    case kFall: lean = -1.4f * key / (kKeysPerAction - 1); break;
    case kCast: swing = l.arm ? -2.6f * std::sin(phase / 2) : 0; break;
    case kWin: swing = l.arm ? -2.8f : 0; lift = 1.5f * std::fabs(std::sin(phase)); break;
  }
  const float a = l.swing != 0 ? swing * l.swing : (l.arm ? swing : 0.0f);
  D3DXMATRIX m = RotX(a + lean, l.joint.x, l.joint.y + lift, l.joint.z + lean * 4);
  return m;
}

// A figure of six limbs, coloured, with an attack marker in the right hand and a defence marker
// on the chest. `size` scales the whole figure. With `shadow`, a shadow proxy: a closed box from
// the feet to the top of the head that moves with the body, never drawn, from which the world frame
// casts the figure's stencil shadow.
QUORVEXOBJ_V20* BuildFigure(ModelBuilder& b, DWORD clothes, DWORD skin, float size, bool morph,
                            const Pose* poses = kActionPose, bool shadow = false) {
  const int keys = FigureKeys(poses);
  // The clothes and the face wear textures of their colours (the renderers light a figure by its
  // material and texture, not by its vertex colours).
  const int mCloth = b.Material("cloth", FigureTexture(clothes).c_str());
  const int mSkin = b.Material("skin", FigureTexture(skin).c_str());
  for (const Limb& l : kLimbs) {
    Mesh mesh;
    const bool bare = std::strcmp(l.name, "head") == 0;
    mesh.Box({l.lo.x * size, l.lo.y * size, l.lo.z * size}, {l.hi.x * size, l.hi.y * size, l.hi.z * size},
             0xFFFFFFFF, 0.25f);
    std::vector<D3DXMATRIX> m;
    for (int a = 0; a < kActions; ++a)
      for (int k = 0, n = ActionKeys(poses, a); k < n; ++k) {
        D3DXMATRIX x = LimbAt(l, poses[a], float(k) * kKeysPerAction / n);
        x._41 *= size;
        x._42 *= size;
        x._43 *= size;
        m.push_back(x);
      }
    b.Child(l.name, mesh, {bare ? mSkin : mCloth}, m);
  }
  // Markers: small subset-less children that move with the hand and the chest.
  Mesh dot;
  dot.Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0xFFFF0000, 0);
  std::vector<D3DXMATRIX> hand, chest;
  for (int a = 0; a < kActions; ++a)
    for (int k = 0, n = ActionKeys(poses, a); k < n; ++k) {
      D3DXMATRIX arm = LimbAt(kLimbs[3], poses[a], float(k) * kKeysPerAction / n);
      hand.push_back(Translation(arm._41 * size, (arm._42 - 9) * size, arm._43 * size));
      chest.push_back(Translation(0, 18 * size, 2.5f * size));
    }
  b.Child("+A1", dot, {}, hand);
  b.Child("-D1", dot, {}, chest);
  if (shadow) {
    // In the body's frame (its joint at the waist, 12 units up): from the soles (12 below) to the
    // top of the head (15 above), a little slimmer than the figure, so that the volume leaves the
    // figure's own front unshaded.
    Mesh proxy;
    proxy.ClosedBox({-3 * size, -11.8f * size, -1.6f * size}, {3 * size, 14.5f * size, 1.6f * size}, 0xFF000000);
    std::vector<D3DXMATRIX> body;
    for (int a = 0; a < kActions; ++a)
      for (int k = 0, n = ActionKeys(poses, a); k < n; ++k) {
        D3DXMATRIX x = LimbAt(kLimbs[0], poses[a], float(k) * kKeysPerAction / n);
        x._41 *= size;
        x._42 *= size;
        x._43 *= size;
        body.push_back(x);
      }
    b.Child("shadow", proxy, {mCloth}, body);
    b.Last().shadowProxy = 1;
    b.Last().mapFlag = 0;
  }
  // A cape whose vertices move with morph frames (one frame per key).
  if (morph) {
    Mesh cape;
    cape.Quad({-3.5f * size, 11 * size, -3 * size}, {3.5f * size, 11 * size, -3 * size},
              {3.5f * size, 20 * size, -3 * size}, {-3.5f * size, 20 * size, -3 * size}, {0, 0, -1},
              0xFFFFFFFF, 1, 1);
    b.Child("cape", cape, {mCloth}, {Identity()});
    CHILD_V20* last = nullptr;
    QUORVEXOBJ_V20* m = b.Finish();
    last = &m->children[m->childCount - 1];
    last->matrixMode = 2;
    last->morphFrames = keys;
    delete[] last->matrices;
    last->matrices = new D3DXMATRIX[keys];
    last->morph = new D3DXVECTOR3[size_t(keys) * last->renderVertexCount];
    for (int k = 0; k < keys; ++k) {
      last->matrices[k] = Identity();
      for (int i = 0; i < last->renderVertexCount; ++i) {
        D3DXVECTOR3 p = last->vertices[i].pos;
        if (p.y < 15 * size) p.z -= 1.5f * size * (1 + std::sin(2 * kPi * k / kKeysPerAction));
        last->morph[size_t(k) * last->renderVertexCount + i] = p;
      }
    }
    return m;
  }
  return b.Finish();
}

bool SaveAni(Output& out, QUORVEX& engine, QUORVEXOBJ_V20* body, const std::string& rel,
             ByteVec* bytes = nullptr, const Pose* poses = kActionPose) {
  QUORVEXANI_V20 ani{};
  std::vector<WORD> keys(kActions);
  for (int a = 0; a < kActions; ++a) keys[a] = static_cast<WORD>(ActionKeys(poses, a));
  std::vector<BYTE> rates(kActions, 12);
  rates[11] = 10;
  rates[12] = 16;
  ani.actionCount = kActions;
  ani.actionKeys = keys.data();
  ani.actionRates = rates.data();
  ani.model = body;
  const std::string scratch = out.ScratchPath("model");
  const bool saved = engine.SaveAct(&ani, scratch.c_str());
  engine.Close(body);
  ByteVec data;
  if (!saved || !out.TakeScratch("model", &data)) return out.Fail("cannot write " + rel);
  if (bytes) {
    *bytes = std::move(data);
    return true;
  }
  return out.Write(rel, data);
}

bool SaveObj(Output& out, QUORVEX& engine, QUORVEXOBJ_V20* model, const std::string& rel,
             ByteVec* bytes = nullptr) {
  const std::string scratch = out.ScratchPath("model");
  const bool saved = engine.Save(model, scratch.c_str());
  engine.Close(model);
  ByteVec data;
  if (!saved || !out.TakeScratch("model", &data)) return out.Fail("cannot write " + rel);
  if (bytes) {
    *bytes = std::move(data);
    return true;
  }
  return out.Write(rel, data);
}

std::string Numbered(const char* folder, const char* stem, int n, const char* ext) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/%s%03d.%s", folder, stem, n, ext);
  return name;
}

// A chest: a box with a lid, closed or open.
QUORVEXOBJ_V20* BuildChest(ModelBuilder& b, bool open) {
  const int mWood = b.Material("wood", "crate.bmp");
  Mesh body;
  body.Box({-7, 0, -5}, {7, 8, 5}, 0xFFFFFFFF, 0.1f);
  b.Child("chest", body, {mWood}, {Identity()});
  Mesh lid;
  lid.Box({-7, 0, 0}, {7, 2, 10}, 0xFFFFD080, 0.1f);
  b.Child("lid", lid, {mWood}, {open ? RotX(-1.9f, 0, 8, -5) : Translation(0, 8, -5)});
  return b.Finish();
}


// ---- battle ----

// The battle models' clips: 0 stand, 1 hit, 3 run, 6 fall, 7 strike, 8 victory; a casting model
// casts in clip 0.
const Pose kBattlePose[kActions] = {kStand, kHit, kStand, kRun, kDefend, kStand, kFall,
                                    kAttack, kWin, kAttack, kCast, kWalk, kRun};
const Pose kCastPose[kActions] = {kCast, kHit, kStand, kRun, kDefend, kStand, kFall,
                                  kAttack, kWin, kAttack, kCast, kWalk, kRun};

// What an effect shows: a glowing ring that grows, or one of the spells' own looks.
enum class EffectLook { kRing, kFireCast, kFireBurst, kLightning };

// A ball of three crossed squares of radius r, each facing both ways, so that it shows from every
// side.
Mesh CrossedBall(float r) {
  Mesh ball;
  const V3 squares[3][4] = {{{-r, -r, 0}, {r, -r, 0}, {r, r, 0}, {-r, r, 0}},
                            {{0, -r, -r}, {0, -r, r}, {0, r, r}, {0, r, -r}},
                            {{-r, 0, -r}, {r, 0, -r}, {r, 0, r}, {-r, 0, r}}};
  for (const auto& q : squares) {
    ball.Quad(q[0], q[1], q[2], q[3], {0, 0, -1}, 0xFFFFFFFF, 1, 1);
    ball.Quad(q[0], q[3], q[2], q[1], {0, 0, 1}, 0xFFFFFFFF, 1, 1);
  }
  return ball;
}

// A flat ring of `n` quads on the ground between radii r0 and r1, facing up and down.
Mesh GroundRing(float r0, float r1, int n, float y) {
  Mesh ring;
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
    const V3 p[4] = {{r1 * std::cos(a0), y, r1 * std::sin(a0)}, {r1 * std::cos(a1), y, r1 * std::sin(a1)},
                     {r0 * std::cos(a1), y, r0 * std::sin(a1)}, {r0 * std::cos(a0), y, r0 * std::sin(a0)}};
    ring.Quad(p[0], p[1], p[2], p[3], {0, 1, 0}, 0xFFFFFFFF, 1, 1);
    ring.Quad(p[3], p[2], p[1], p[0], {0, -1, 0}, 0xFFFFFFFF, 1, 1);
  }
  return ring;
}

// A scale by s, then the translation (row vectors).
D3DXMATRIX ScaledAt(float s, float x, float y, float z) {
  D3DXMATRIX m = Translation(x, y, z);
  m._11 = m._22 = m._33 = s;
  return m;
}

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A material's strength over the keys: full until `from`, down to `least` from `to` on.
std::vector<float> FadeOut(int keys, int from, int to, float least = 0.0f) {
  std::vector<float> v(keys);
  for (int k = 0; k < keys; ++k)
    v[k] = 1.0f - (1.0f - least) * Smooth(float(k - from) / float(std::max(to - from, 1)));
  return v;
}

// The fire's pieces are blended over the scene (not added to it), so that they show the colours of
// fire over the bright sky and sand of the battle grounds.
//
// The hero's fire as he casts it. The battle lays this model along the way from the caster to the
// target (its -Z axis toward the target) and shows it at the caster's key while the cast lasts
// (until 9 keys before the end of his 24-key cast clip): a ring of embers about his feet, a ball
// of flame that gathers above his raised hands and, from key `kFireLaunch` on, flies off toward the
// target, fading copies of itself behind it (its after-image). Its camera (in the battle's own
// axes, the party to the south of the enemies) looks past the caster toward the enemies.
constexpr int kFireLaunch = 10;
constexpr float kFireBallRadius = 6.5f;
void AddFireCast(ModelBuilder& b, int keys) {
  const int embers = b.Material("embers", "fire.dds", ALPHA_BLEND, 1.0f);
  const int fire = b.Material("fireball", "fire.dds", ALPHA_BLEND, 1.0f);
  std::vector<D3DXMATRIX> grow, ball;
  for (int k = 0; k < keys; ++k) {
    grow.push_back(ScaledAt(0.4f + 0.6f * Smooth(k / 12.0f), 0, 0, 0));
    if (k < kFireLaunch) {
      // Gathering, flickering a little as it grows.
      const float s = (0.25f + 0.75f * Smooth(k / float(kFireLaunch - 1))) * (1.0f + 0.08f * ((k % 3) - 1));
      ball.push_back(ScaledAt(s, 0, 30, -4));
    } else {
      // Off toward the target, faster as it goes: 66 units in the 5 keys the cast still shows.
      const float t = (k - kFireLaunch) / 5.0f;
      const float height = 30 - 8 * std::min(t, 1.0f) - 2 * std::max(t - 1, 0.0f);
      ball.push_back(ScaledAt(1.0f, 0, height, -4 - 66 * t * (0.6f + 0.4f * t)));
    }
  }
  b.Child("core", GroundRing(6, 10, 12, 0.5f), {embers}, grow);
  b.Child("fireball", CrossedBall(kFireBallRadius), {fire}, ball);
  b.Last().afterImage = 1;
  std::vector<D3DXMATRIX> look, eye;
  for (int k = 0; k < keys; ++k) {
    const float t = k / float(std::max(keys - 1, 1));
    look.push_back(Translation(0, 20, 30 + 20 * t));
    eye.push_back(Translation(46 - 10 * t, 42, -74 + 8 * t));
  }
  Mesh none;
  b.Child("look", none, {}, look);
  b.Camera("Camera01", "look", eye);
}

// The hero's fire where it strikes. The battle shows this model at the target's spot in the
// battle's own axes (the party to the south): the ball of flame flies in from the caster's side
// with its fading copies and strikes the target at key `kFireHit`, where it bursts: a flash of fire
// that swells and fades, a ring of embers running out over the ground (still glowing a little at
// the end), and tongues of flame that rise about the target and die down. Its camera looks from the
// side at the way the ball comes and at the target.
constexpr int kFireHit = 8;
void AddFireBurst(ModelBuilder& b, int keys) {
  const int fire = b.Material("fireball", "fire.dds", ALPHA_BLEND, 1.0f);
  const int flash = b.Material("flash", "fire.dds", ALPHA_BLEND, 1.0f, FadeOut(keys, kFireHit + 4, kFireHit + 14));
  const int embers = b.Material("embers", "fire.dds", ALPHA_BLEND, 1.0f, FadeOut(keys, kFireHit + 8, keys - 4, 0.25f));
  const int flames = b.Material("flames", "flame.dds", ALPHA_BLEND, 1.0f, FadeOut(keys, kFireHit + 10, keys - 2));
  std::vector<D3DXMATRIX> ball, swell, ring, rise;
  for (int k = 0; k < keys; ++k) {
    const float t = std::min(k / float(kFireHit), 1.0f);
    ball.push_back(k <= kFireHit ? ScaledAt(1.0f, 0, 24 - 13 * t, -85 * (1 - t)) : ScaledAt(0.0f, 0, 11, 0));
    const float after = float(k - kFireHit);
    swell.push_back(after < 0 ? ScaledAt(0.0f, 0, 11, 0) : ScaledAt(1.2f + 4.8f * Smooth(after / 10.0f), 0, 12, 0));
    ring.push_back(after < 0 ? ScaledAt(0.0f, 0, 0, 0) : ScaledAt(0.5f + 3.0f * Smooth(after / 14.0f), 0, 0, 0));
    D3DXMATRIX m = Identity();
    const float h = after < 0 ? 0.0f : 0.4f + 1.4f * Smooth(after / 7.0f);
    m._22 = h;
    m._11 = m._33 = after < 0 ? 0.0f : 1.0f + 0.8f * Smooth(after / 14.0f);
    rise.push_back(m);
  }
  b.Child("fireball", CrossedBall(kFireBallRadius), {fire}, ball);
  b.Last().afterImage = 1;
  b.Child("burst", CrossedBall(5.0f), {flash}, swell);
  b.Child("embers", GroundRing(3, 8, 12, 0.5f), {embers}, ring);
  // Eight tongues of flame in a circle about the target, each a square standing on the ground
  // and facing out, both ways.
  Mesh tongues;
  for (int i = 0; i < 8; ++i) {
    const float a = 2 * kPi * i / 8 + 0.3f, r = 8.0f + 3.0f * (i % 2), w = 5.0f, hgt = 20.0f - 5.0f * (i % 2);
    const float cx = r * std::cos(a), cz = r * std::sin(a), tx = -std::sin(a) * w, tz = std::cos(a) * w;
    const V3 p[4] = {{cx - tx, 0, cz - tz}, {cx + tx, 0, cz + tz}, {cx + tx, hgt, cz + tz}, {cx - tx, hgt, cz - tz}};
    tongues.Quad(p[0], p[1], p[2], p[3], {std::cos(a), 0, std::sin(a)}, 0xFFFFFFFF, 1, 1);
    tongues.Quad(p[1], p[0], p[3], p[2], {-std::cos(a), 0, -std::sin(a)}, 0xFFFFFFFF, 1, 1);
  }
  b.Child("flames", tongues, {flames}, rise);
  std::vector<D3DXMATRIX> look, eye;
  for (int k = 0; k < keys; ++k) {
    const float t = k / float(std::max(keys - 1, 1));
    look.push_back(Translation(0, 12, -32 + 26 * Smooth(t * 2)));
    eye.push_back(Translation(95 - 20 * t, 45 - 8 * t, -105 + 30 * t));
  }
  Mesh none;
  b.Child("look", none, {}, look);
  b.Camera("Camera01", "look", eye);
}

// The lightning strike where it falls: a bolt from high above down to the point (drawn between
// the lightning anchors "<A1" and "<A2", which the battle draws with the effect) and a flash where
// it strikes, over the growing ring.
void AddLightning(ModelBuilder& b, int keys, float size) {
  const int spark = b.Material("spark", "aura.dds", ALPHA_SCREEN, 1.0f);
  std::vector<D3DXMATRIX> flash;
  for (int k = 0; k < keys; ++k) flash.push_back(ScaledAt(0.6f + 0.5f * ((k * 7) % 5) / 4.0f, 0, 0.2f * size, 0));
  b.Child("flash", CrossedBall(0.3f * size), {spark}, flash);
  const int levin = b.Material("levin", "levin.dds", ALPHA_SCREEN, 1.0f);
  Mesh dot;
  const float s = 0.3f;
  dot.Quad({-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}, {0, 0, -1}, 0xFFFFFFFF, 1, 1);
  b.Child("<A1", dot, {levin}, {Translation(0, 5 * size, 0)});
  b.Child("<A2", dot, {levin}, {Translation(0, 0.3f * size, 0)});
}

// An effect of `keys` keys, one action: a ring of glowing quads that grows, with a camera circling
// it (the effect's own camera) when `camera` is set; or one of the spells' own looks, each with its
// own camera.
bool SaveEffect(Output& out, QUORVEX& engine, const std::string& rel, int keys, float size, bool camera,
                EffectLook look = EffectLook::kRing) {
  ModelBuilder b("effect", keys);
  if (look == EffectLook::kFireCast) {
    AddFireCast(b, keys);
  } else if (look == EffectLook::kFireBurst) {
    AddFireBurst(b, keys);
  } else {
    const int glow = b.Material("glow", "aura.dds", ALPHA_SCREEN, 1.0f);
    Mesh ring;
    for (int i = 0; i < 8; ++i) {
      const float a0 = 2 * kPi * i / 8, a1 = 2 * kPi * (i + 1) / 8;
      ring.Quad({size * std::cos(a0), 0, size * std::sin(a0)}, {size * std::cos(a1), 0, size * std::sin(a1)},
                {size * std::cos(a1), size, size * std::sin(a1)}, {size * std::cos(a0), size, size * std::sin(a0)},
                {0, 0, -1}, 0xFFFFFFFF, 1, 1);
    }
    std::vector<D3DXMATRIX> grow, lookAt, eye;
    for (int k = 0; k < keys; ++k) {
      const float f = 0.3f + 0.7f * k / std::max(keys - 1, 1);
      D3DXMATRIX m = Identity();
      m._11 = m._22 = m._33 = f;
      grow.push_back(m);
      lookAt.push_back(Translation(0, size * 0.5f, 0));
      const float a = kPi * k / std::max(keys - 1, 1);
      eye.push_back(Translation(80 * std::cos(a), 40, -80 * std::sin(a) - 40));
    }
    b.Child("core", ring, {glow}, grow);
    if (look == EffectLook::kLightning) AddLightning(b, keys, size);
    if (camera) {
      Mesh none;
      b.Child("look", none, {}, lookAt);
      b.Camera("Camera01", "look", eye);
    }
  }
  QUORVEXANI_V20 ani{};
  WORD keyCount = static_cast<WORD>(keys);
  BYTE rate = 20;
  ani.actionCount = 1;
  ani.actionKeys = &keyCount;
  ani.actionRates = &rate;
  ani.model = b.Finish();
  const std::string scratch = out.ScratchPath("model");
  const bool saved = engine.SaveAct(&ani, scratch.c_str());
  engine.Close(ani.model);
  ByteVec data;
  if (!saved || !out.TakeScratch("model", &data)) return out.Fail("cannot write " + rel);
  return out.Write(rel, data);
}

// The battle ground: the wilds' look, 300 keys, the standing spots (the party's "ME1".."ME5" to the
// south, the enemies' "TI1".."TI4" to the north; both run in along them during the intro and stand
// still from key 150 and key 290 on, but for the last key's half step) and the intro and fight
// camera paths.
bool WriteBattleScene(Output& out, QUORVEX& engine, const SceneLook& look, int scene) {
  constexpr int kKeys = 300;
  char name[32];
  std::snprintf(name, sizeof name, "attscene%02d", scene);
  ModelBuilder b(name, kKeys);
  AddSceneParts(b, look, 240.0f, 1.0f, 0x1234u + 77u * scene);
  Mesh none;
  struct Spot {
    const char* name;
    float x, z, fromZ;
    int arrive;
  };
  const Spot spots[9] = {{"ME1-SBOX", -35, -60, -200, 148}, {"ME2-SBOX", 0, -70, -210, 148},
                         {"ME3-SBOX", 35, -60, -200, 148},  {"ME4-SBOX", 60, -85, -85, 0},
                         {"ME5-SBOX", 60, -85, -85, 0},     {"TI1-SBOX", -40, 60, 200, 289},
                         {"TI2-SBOX", 0, 75, 210, 289},     {"TI3-SBOX", 40, 60, 200, 289},
                         {"TI4-SBOX", 0, 110, 230, 289}};
  for (const Spot& s : spots) {
    std::vector<D3DXMATRIX> keys;
    for (int k = 0; k < kKeys; ++k) {
      const float f = s.arrive > 0 ? std::min(1.0f, static_cast<float>(k) / s.arrive) : 1.0f;
      keys.push_back(Translation(s.x, 0, s.fromZ + (s.z - s.fromZ) * f));
    }
    // A fighter at rest faces the way of the last step (key 298 to key 299): half a unit on along
    // the run-in, so that the enemies face the party, not sideways.
    if (s.fromZ != s.z) keys[kKeys - 1] = Translation(s.x, 0, s.z + (s.z > s.fromZ ? 0.5f : -0.5f));
    b.Child(s.name, none, {}, keys);
  }
  std::vector<D3DXMATRIX> target(kKeys), cam1(kKeys), cam2(kKeys);
  for (int k = 0; k < kKeys; ++k) {
    const float a = 2 * kPi * k / kKeys;
    target[k] = Translation(0, 12, 0);
    cam1[k] = Translation(170 * std::sin(a), 70 - 20 * std::cos(a), -170 * std::cos(a));
    cam2[k] = Translation(-60 + 40 * std::sin(a), 60, -190);
  }
  b.Child("camtarget", none, {}, target);
  b.Camera("CAM01", "camtarget", cam1);
  b.Camera("CAM02", "camtarget", cam2);
  return SaveObj(out, engine, b.Finish(), std::string("att/") + name + ".qve");
}

// A hand-held weapon: a blade between its two '+' markers.
bool WriteWeapon(Output& out, QUORVEX& engine, int item) {
  ModelBuilder b("tool", 1);
  const int steel = b.Material("steel", nullptr);
  Mesh blade;
  blade.Box({-0.4f, -1, -0.4f}, {0.4f, 11, 0.4f}, 0xFFD0D8E0, 0);
  b.Child("blade", blade, {steel}, {Identity()});
  Mesh dot;
  dot.Box({-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f}, 0xFFFFFFFF, 0);
  b.Child("+W1", dot, {}, {Translation(0, 0, 0)});
  b.Child("+W2", dot, {}, {Translation(0, 11, 0)});
  return SaveObj(out, engine, b.Finish(), Numbered("att", "tool", item, "qve"));
}

bool WriteBattleModels(Output& out, QUORVEX& engine, const SceneLook& look) {
  // The wolves' ground has the wilds' look; the guardian's, its old stone.
  const SceneLook stone{"sand.dds", "bump_stone.bmp", 0xFFB8A890, false};
  if (!WriteBattleScene(out, engine, look, kBattleScene) || !WriteBattleScene(out, engine, stone, kGuardianBattle))
    return false;
  struct Fighter {
    const char* file;
    DWORD clothes, skin;
    float size;
    const Pose* poses;
  };
  const Fighter fighters[] = {
      {"att/att001.qva", 0xFF3050C0, 0xFFF0C8A0, 1.0f, kBattlePose},
      {"att/att001-m.qva", 0xFF3050C0, 0xFFF0C8A0, 1.0f, kCastPose},
      {"att/att005.qva", 0xFFC03060, 0xFFF4D0B0, 0.95f, kBattlePose},
      {"att/att005-m.qva", 0xFFC03060, 0xFFF4D0B0, 0.95f, kCastPose},
      {"att/att006.qva", 0xFFE05090, 0xFFF4D0B0, 0.95f, kBattlePose},
      {"att/att006-m.qva", 0xFFE05090, 0xFFF4D0B0, 0.95f, kCastPose},
      {"att/att009.qva", 0xFF606060, 0xFFD0A080, 1.15f, kBattlePose},
      {"att/att009-m.qva", 0xFF606060, 0xFFD0A080, 1.15f, kCastPose},
      // The companion called into a battle (her casting model is "-m1" for her magic): the battle
      // draws her at 0.4 of her model's size, so it is made 2.5 times her size on the map.
      {"att/att012.qva", 0xFF40A040, 0xFFF0D0B0, 0.7f / 0.4f, kBattlePose},
      {"att/att012-m1.qva", 0xFF40A040, 0xFFF0D0B0, 0.7f / 0.4f, kCastPose},
      {"att/att020.qva", 0xFF707070, 0xFF909090, 0.9f, kBattlePose},
      {"att/att021.qva", 0xFFA09080, 0xFFA09080, 1.6f, kBattlePose},
  };
  for (const Fighter& f : fighters) {
    ModelBuilder b("fighter", FigureKeys(f.poses));
    if (!SaveAni(out, engine, BuildFigure(b, f.clothes, f.skin, f.size, false, f.poses), f.file, nullptr, f.poses))
      return false;
  }
  for (int item : kSampleWeapons)
    if (!WriteWeapon(out, engine, item)) return false;
  // The strike flash, the fall, the choosing marker and the soul's arrival.
  const struct {
    const char* file;
    int keys;
    float size;
  } effects[] = {{"att/blast1.qva", 12, 6},  {"att/blast2.qva", 12, 8}, {"att/die01.qva", 16, 10},
                 {"att/die02.qva", 16, 10},  {"att/die03.qva", 16, 10}, {"att/die04.qva", 16, 10},
                 {"att/useing.qva", 16, 3},  {"att/getdie.qva", 16, 5}};
  for (const auto& fx : effects)
    if (!SaveEffect(out, engine, fx.file, fx.keys, fx.size, false)) return false;
  // Skill models: run-in skills have one model; cast skills a cast ("-1") and an impact ("-3"),
  // each with its own camera.
  for (int skill : kRunInSkills)
    if (!SaveEffect(out, engine, Numbered("magic", "magic", skill, "qva"), 24, 6, false)) return false;
  for (int skill : kCastSkills) {
    const std::string base = Numbered("magic", "magic", skill, "qva");
    const std::string stem = base.substr(0, base.size() - 4);
    const EffectLook cast = skill == kFireSkill ? EffectLook::kFireCast : EffectLook::kRing;
    const EffectLook impact = skill == kFireSkill        ? EffectLook::kFireBurst
                              : skill == kLightningSkill ? EffectLook::kLightning
                                                         : EffectLook::kRing;
    if (!SaveEffect(out, engine, stem + "-1.qva", 30, 6, true, cast) ||
        !SaveEffect(out, engine, stem + "-3.qva", 30, 12, true, impact))
      return false;
  }
  return true;
}
}  // namespace

bool WriteSampleModels(Output& out) {
  QUORVEX engine;
  const SceneLook looks[4] = {{"grass.dds", "wall.bmp", 0xFFFFFFFF, false},
                              {"forest.dds", "wall.bmp", 0xFFB0D0B0, false, true},
                              {"floor.bmp", "plank.dds", 0xFFFFFFFF, true},
                              {"sand.dds", "wall.bmp", 0xFFFFE0C0, false}};
  for (int i = 0; i < 4; ++i) {
    const int n = kSampleScenes[i];
    char name[32];
    std::snprintf(name, sizeof name, "scene%03d", n);
    ModelBuilder b(name, 1);
    // Small scenes, so that their people, chests and exits lie a short walk apart.
    const float half = looks[i].indoor ? 160.0f : 200.0f;
    // The sky stands far off, so that the sun the map frame draws (2200 units across) is a disc
    // in it rather than a glare over the whole sky.
    AddSceneParts(b, looks[i], half, 1.0f, 0x5A3C + n * 77u, 0.8f, 25.0f);
    if (!SaveObj(out, engine, b.Finish(),
                 Numbered("scene", "scene", n, "qve")))
      return false;
  }
  if (!WriteBattleModels(out, engine, looks[3])) return false;
  // Party members, people and enemies.
  struct FigureSpec {
    int model;
    DWORD clothes, skin;
    float size;
  };
  const FigureSpec figures[] = {
      {1, 0xFF3050C0, 0xFFF0C8A0, 1.0f},   {5, 0xFFC03060, 0xFFF4D0B0, 0.95f},
      {6, 0xFFE05090, 0xFFF4D0B0, 0.95f},  {9, 0xFF606060, 0xFFD0A080, 1.15f},
      {11, 0xFF40A040, 0xFFF0D0B0, 0.7f},  {13, 0xFF80E080, 0xFFF0D0B0, 0.75f},
      {40, 0xFF806040, 0xFFE0C0A0, 1.0f},  {41, 0xFF4080A0, 0xFFE8C8A8, 1.0f},
      {42, 0xFFD0A020, 0xFFF0D0B0, 0.7f},  {43, 0xFF507030, 0xFFD8B090, 1.05f},
      {70, 0xFF707070, 0xFF909090, 0.9f},  {71, 0xFFA09080, 0xFFA09080, 1.6f},
  };
  for (const FigureSpec& f : figures) {
    char name[32];
    std::snprintf(name, sizeof name, "man%03d", f.model);
    ModelBuilder b(name, kActions * kKeysPerAction);
    const bool shadow = f.model == kShadowCaster;
    if (!SaveAni(out, engine, BuildFigure(b, f.clothes, f.skin, f.size, f.model == 1, kActionPose, shadow),
                 Numbered("man", "man", f.model, "qva")))
      return false;
  }

  // The four aura effects of the party: a glowing ring turning about the feet.
  for (int n = 1; n <= 4; ++n) {
    constexpr int kAuraKeys = 16;
    ModelBuilder b("Nesk", kAuraKeys);
    const int glow = b.Material("aura", "aura.dds", ALPHA_SCREEN, 1.0f);
    Mesh ring;
    const float r = 10.0f + 2.0f * n;
    for (int i = 0; i < 12; ++i) {
      const float a0 = 2 * kPi * i / 12, a1 = 2 * kPi * (i + 1) / 12;
      ring.Quad({r * std::cos(a0), 0.3f, r * std::sin(a0)}, {r * std::cos(a1), 0.3f, r * std::sin(a1)},
                {(r - 3) * std::cos(a1), 0.3f, (r - 3) * std::sin(a1)},
                {(r - 3) * std::cos(a0), 0.3f, (r - 3) * std::sin(a0)}, {0, 1, 0}, 0xFFFFFFFF, 1, 1);
    }
    std::vector<D3DXMATRIX> turn;
    for (int k = 0; k < kAuraKeys; ++k) {
      const float a = 2 * kPi * k / kAuraKeys;
      D3DXMATRIX m = Identity();
      m._11 = std::cos(a);
      m._13 = -std::sin(a);
      m._31 = std::sin(a);
      m._33 = std::cos(a);
      turn.push_back(m);
    }
    b.Child("ring", ring, {glow}, turn);
    QUORVEXANI_V20 ani{};
    WORD keys = kAuraKeys;
    BYTE rate = 15;
    ani.actionCount = 1;
    ani.actionKeys = &keys;
    ani.actionRates = &rate;
    ani.model = b.Finish();
    const std::string scratch = out.ScratchPath("model");
    const bool saved = engine.SaveAct(&ani, scratch.c_str());
    engine.Close(ani.model);
    ByteVec data;
    if (!saved || !out.TakeScratch("model", &data) ||
        !out.Write("magic/Nesk-" + std::to_string(n) + ".qva", data))
      return out.Fail("cannot write the aura models");
  }

  // Chests in "tools.abs".
  ArchiveEntries tools;
  for (bool open : {false, true}) {
    ModelBuilder b(open ? "tools_open" : "tools_close", 1);
    ByteVec bytes;
    if (!SaveObj(out, engine, BuildChest(b, open), "tools", &bytes)) return false;
    tools.push_back({open ? "tools_open.qve" : "tools_close.qve", std::move(bytes)});
  }
  // Title assets in "start.abs", 200 times the world's size.
  ArchiveEntries start;
  {
    const float S = 200.0f;
    constexpr int kTitleKeys = 36;
    ModelBuilder b("start_scene", kTitleKeys);
    // A low sun, so that the title camera's circle passes it.
    AddSceneParts(b, looks[0], 320.0f * S, S, 0x77, 0.1f);
    std::vector<D3DXMATRIX> target(kTitleKeys), cams[3];
    for (int k = 0; k < kTitleKeys; ++k) {
      const float a = 2 * kPi * k / kTitleKeys;
      target[k] = Translation(60 * S * std::cos(a), 14 * S, 60 * S * std::sin(a));
      cams[0].push_back(Translation(0, 120 * S, -250 * S));
      cams[1].push_back(Translation(250 * S, 120 * S, 0));
      cams[2].push_back(Translation(150 * S * std::cos(a + 0.6f), 40 * S, 150 * S * std::sin(a + 0.6f)));
    }
    Mesh none;
    b.Child("camlook", none, {}, target);
    b.Camera("Camera01", "camlook", cams[0]);
    b.Camera("Camera02", "camlook", cams[1]);
    b.Camera("Camera03", "camlook", cams[2]);
    ByteVec bytes;
    if (!SaveObj(out, engine, b.Finish(), "start", &bytes)) return false;
    start.push_back({"start_scene.qve", std::move(bytes)});

    // The hero's walk: a circle, ten path keys per scene key.
    ModelBuilder p("start_path", kTitleKeys * 10);
    std::vector<D3DXMATRIX> walk;
    for (int k = 0; k < kTitleKeys * 10; ++k) {
      const float a = 2 * kPi * k / (kTitleKeys * 10);
      walk.push_back(Translation(60 * S * std::cos(a), 0, 60 * S * std::sin(a)));
    }
    p.Child("path", none, {}, walk);
    if (!SaveObj(out, engine, p.Finish(), "start", &bytes)) return false;
    start.push_back({"start_path.qve", std::move(bytes)});

    ModelBuilder h("start_man", kActions * kKeysPerAction);
    if (!SaveAni(out, engine, BuildFigure(h, 0xFF3050C0, 0xFFF0C8A0, S, false), "start", &bytes))
      return false;
    start.push_back({"start_man.qva", std::move(bytes)});
  }
  return out.Write("tools.abs", BuildArchive(tools)) && out.Write("start.abs", BuildArchive(start));
}

}  // namespace sample
