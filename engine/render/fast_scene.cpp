// Fast-scene render lists and their renderer: the markers that cull a scene's children and file
// one entry per visible material group into six fixed lists, the occluder hiding, the sort
// orders, and the drawing of one list per call (opaque by texture, blended far to near, hidden
// groups see-through), plus the simple one-pass object renderer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "quorvex.h"

namespace {

// One full turn in radians, the point at which the sky spin wraps.
constexpr float kTurn = 6.2831855f;

// Folds an index outside the pool onto entry 0, so -1 reads entry 0 instead of memory before the
// array. Mesh, vertex buffer, index buffer and texture slot lookups all go through it.
int PoolIndex(int index) { return index >= 0 && index < MESH_POOL_SIZE ? index : 0; }

using qv::alpha::KeyOf;

// Decides which of a pair of lists a group is filed in. A material without blending still counts
// as see-through while its fade is nonzero.
bool Opaque(const TEXTURE_V20& m) { return m.alphaType == ALPHA_NONE && m.fade == 0; }

// Corners sorted per axis.
void SortCorners(const D3DXVECTOR3& a, const D3DXVECTOR3& b, D3DXVECTOR3& hi, D3DXVECTOR3& lo) {
  D3DXVec3Maximize(&hi, &a, &b);
  D3DXVec3Minimize(&lo, &a, &b);
}

// The alpha-track value of a material at key k: one value per key when it is blended or fades.
float TrackValue(const TEXTURE_V20& m, int k, int keyCount) {
  // Without a track the value is 0, which FastBlendedModeState turns into full opacity as 1 - 0.
  if (!m.alphaTrack) return 0.0f;
  const bool perKey = m.alphaType > 0 || m.fade == 1;
  // A key at or past the key count, or a material that neither blends nor fades, reads element 0.
  return m.alphaTrack[perKey && k < keyCount ? k : 0];
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Lists
// ------------------------------------------------------------------------------------------------

bool QUORVEX::FastSceneUsable(QUORVEXOBJ_V20* scene) const {
  // The common guard of the markers and renderers. It covers the list storage as well as the
  // scene, so code behind it may index m_RenderLists directly.
  return scene && scene->materialCount >= 1 && scene->childCount >= 1 && scene->children && scene->materials &&
         m_RenderLists;
}

// Returns the mesh subset of a group that should show at this key, or null. The child's table maps
// the subset number to a material, and the mesh record holds the geometry under the same number.
// The material number is written only on success, and the caller must keep subset below the
// child's subsetCount.
const MESH_SUBSET* QUORVEX::FastGroupSubset(QUORVEXOBJ_V20* scene, int child, int subset, int key, int* material) {
  const CHILD_V20& c = scene->children[child];
  if (!c.subsets) return nullptr;
  const int m = c.subsets[subset];
  if (m < 0 || m >= scene->materialCount) return nullptr;
  const MESH_RECORD& rec = m_Meshes[PoolIndex(c.meshIndex)];
  if (!rec.meshSubsets || subset >= rec.meshSubsetCount) return nullptr;
  const MESH_SUBSET& s = rec.meshSubsets[subset];
  const TEXTURE_V20& mat = scene->materials[m];
  if (s.subsetFaces <= 0) return nullptr;
  // Both ends of the window are included: with 10 to 20 the group shows at keys 10 and 20 but not
  // at 21.
  if (key < mat.fadeFirst || key > mat.fadeLast) return nullptr;
  if (mat.untextured != 0 || s.textureRecord < 0) return nullptr;
  *material = m;
  return &s;
}

// Files one group in a list. The box corners and matrix are copied, so the entry outlives the
// marker's locals. A full list refuses the entry and returns false; the markers ignore that
// result, so such a group is not drawn that time.
bool QUORVEX::AddFastEntry(int list, int child, int subset, int material, int mesh, int texture,
                           const D3DXVECTOR3* boxMax, const D3DXVECTOR3* boxMin, const D3DXMATRIX& world) {
  RENDER_LIST& l = m_RenderLists[list];
  if (l.count >= g_RenderListCapacity[list] || l.count < 0) return false;
  RENDER_ITEM& e = l.items[l.count];
  e.subset = subset;
  e.child = child;
  e.material = material;
  e.mesh = mesh;
  e.texture = texture;
  // Clearing a list resets only its count, so a reused entry could still carry an old hidden mark.
  e.hidden = 0;
  e.boxMax = *boxMax;
  e.boxMin = *boxMin;
  e.world = world;
  ++l.count;
  // The stamp records the running face count at the latest entry; the sky lists keep 0.
  l.stamp = list < FAST_SKY_OPAQUE ? m_FaceCount : 0;
  return true;
}

// Empties the lists from first to last inclusive, so callers depend on the order of the list
// numbers. The old entries remain in memory until they are overwritten.
void QUORVEX::ClearFastLists(int first, int last) {
  for (int i = first; i <= last; ++i) {
    m_RenderLists[i].count = 0;
    m_RenderLists[i].stamp = 0;
  }
}

long QUORVEX::MarkFastScene(QUORVEXOBJ_V20* scene) { return MarkFastLists(scene, false); }

long QUORVEX::MarkDoF(QUORVEXOBJ_V20* scene) { return MarkFastLists(scene, true); }

// The shared body of MarkFastScene and MarkDoF. It empties the lists, then for each child builds
// the world matrix, culls it and files its visible groups. Returns 1 for an unusable scene and 0
// otherwise.
long QUORVEX::MarkFastLists(QUORVEXOBJ_V20* scene, bool dofMarker) {
  if (!FastSceneUsable(scene)) return 1;
  const int f = KeyOf(m_FrameKey, scene->keyCount);
  if (dofMarker) {
    // The depth-of-field marker does not empty the sky lists, because it does not refill them: it
    // treats '#' children like any other child.
    ClearFastLists(FAST_OPAQUE, FAST_DOF_ALPHA);
  } else {
    ClearFastLists(FAST_OPAQUE, FAST_SKY_ALPHA);
    // No texture has the number -1, so the next bind cannot be skipped as a repeat.
    m_LastTexture = -1;
  }
  for (int c = 0; c < scene->childCount; ++c) {
    CHILD_V20& child = scene->children[c];
    // The first character of the name selects the treatment in the normal marker: '#' goes to the
    // sky lists, and '%' and '$' are left out.
    const char role = child.name[0];
    const int mesh = PoolIndex(child.meshIndex);
    if (!dofMarker && role == '#') {
      D3DXMATRIX world = GetMatrix(scene, c);
      if (child.name[1] == '#') {
        // The spin grows by 0.001 per such child per call while the 33-ms tick is set.
        float& spin = m_MarkerState.skySpin;
        if (m_TimeFlag[3] == 1) {
          spin += 0.001f;
          // Subtracting a turn leaves the angle equivalent and keeps it small, so adding 0.001
          // does not lose precision. With one such child and one call per tick, a turn takes about
          // 6283 ticks, or roughly 207 seconds.
          if (spin >= kTurn) spin -= kTurn;
        }
        // With row vectors the left matrix acts first, so the child spins about its own Z axis
        // before it is placed in the world.
        world = RotateZ(spin) * world;
      }
      const D3DXVECTOR3 hi = MulMatrixByVector(world, child.boxMax);
      const D3DXVECTOR3 lo = MulMatrixByVector(world, child.boxMin);
      // Sky groups are filed without a camera test and add nothing to the face count.
      for (int s = 0; s < child.subsetCount; ++s) {
        int m = 0;
        const MESH_SUBSET* sub = FastGroupSubset(scene, c, s, f, &m);
        if (!sub) continue;
        const int list = Opaque(scene->materials[m]) ? FAST_SKY_OPAQUE : FAST_SKY_ALPHA;
        AddFastEntry(list, c, s, m, mesh, sub->textureRecord, &hi, &lo, world);
      }
      continue;
    }
    if (!dofMarker && (role == '%' || role == '$')) continue;
    if (child.faceCount <= 0 || child.renderVertexCount <= 0) continue;
    D3DXMATRIX world = GetMatrix(scene, c);
    // A child with a facing mode has its matrix replaced before the box is transformed, so culling
    // sees it as it will be drawn.
    if (child.facingMode > 0) world = GetInCameraMatrix(child.facingMode, world);
    const D3DXVECTOR3 hi = MulMatrixByVector(world, child.boxMax);
    const D3DXVECTOR3 lo = MulMatrixByVector(world, child.boxMin);
    // The camera test is bypassed for the whole scene by m_NoCull, or for one child by neverCulled
    // at 1.
    if (m_NoCull != 1 && child.neverCulled != 1 && !InCamera(hi, lo, child.radius, m_ViewRange)) continue;
    if (!dofMarker) m_FaceCount += child.faceCount;
    // The first word switches the near layer on and the other two give its key range, both ends
    // included: {1, 5, 9} puts the child there from key 5 to key 9, provided m_DepthOfField is 1.
    const bool nearLayer = m_DepthOfField == 1 && child.words208[0] == 1 && child.words208[1] <= f &&
                           f <= child.words208[2];
    for (int s = 0; s < child.subsetCount; ++s) {
      int m = 0;
      const MESH_SUBSET* sub = FastGroupSubset(scene, c, s, f, &m);
      if (!sub) continue;
      if (dofMarker) m_FaceCount += child.faceCount;
      const bool opaque = Opaque(scene->materials[m]);
      const int list = nearLayer ? (opaque ? FAST_DOF_OPAQUE : FAST_DOF_ALPHA) : (opaque ? FAST_OPAQUE : FAST_ALPHA);
      AddFastEntry(list, c, s, m, mesh, sub->textureRecord, &hi, &lo, world);
    }
  }
  return 0;
}

// Fills only the plain opaque and alpha lists, culling by the given range instead of the view
// range. It has no sky lists: a '#' child skips the range test and is filed with the rest.
long QUORVEX::MarkFastScene(QUORVEXOBJ_V20* scene, float range) {
  if (!FastSceneUsable(scene)) return 1;
  const int f = KeyOf(m_FrameKey, scene->keyCount);
  ClearFastLists(FAST_OPAQUE, FAST_ALPHA);
  for (int c = 0; c < scene->childCount; ++c) {
    CHILD_V20& child = scene->children[c];
    if (child.faceCount <= 0 || child.renderVertexCount <= 0) continue;
    D3DXMATRIX world = GetMatrix(scene, c);
    if (child.facingMode > 0) world = GetInCameraMatrix(child.facingMode, world);
    D3DXVECTOR3 hi, lo;
    // A rotation can exchange the corners on an axis: after half a turn about Y, x limits of 5 and
    // -3 become -5 and 3. Sorting restores the larger value to hi before the range test.
    SortCorners(MulMatrixByVector(world, child.boxMax), MulMatrixByVector(world, child.boxMin), hi, lo);
    if (child.name[0] != '#' && !InCameraRange(hi, lo, range)) continue;
    for (int s = 0; s < child.subsetCount; ++s) {
      int m = 0;
      const MESH_SUBSET* sub = FastGroupSubset(scene, c, s, f, &m);
      if (!sub) continue;
      const int list = Opaque(scene->materials[m]) ? FAST_OPAQUE : FAST_ALPHA;
      AddFastEntry(list, c, s, m, PoolIndex(child.meshIndex), sub->textureRecord, &child.boxMax, &child.boxMin,
                   world);
    }
  }
  return 0;
}

// Marks the opaque groups whose box meets the line through the look-at point towards the eye, and
// returns how many it marked. A marker must have filled the list first. Refilling it clears the
// marks, so they do not survive a call to RenderFast, which runs the marker itself.
int QUORVEX::MarkSceneAutoAlpha(QUORVEXOBJ_V20* scene, int mode) {
  if (!FastSceneUsable(scene) || mode != 0) return 0;
  const D3DXVECTOR3 dir = m_CameraEye - m_CameraAt;
  const D3DXVECTOR3 origin = m_CameraAt;
  RENDER_LIST& l = m_RenderLists[FAST_OPAQUE];
  int hidden = 0;
  for (int i = 0; i < l.count; ++i) {
    RENDER_ITEM& e = l.items[i];
    if (e.child < 0 || e.child >= scene->childCount) continue;
    // A neverCulled value of 2 or more also exempts a child from being hidden, while 1 affects
    // only the camera test.
    if (scene->children[e.child].neverCulled >= 2) continue;
    const D3DXVECTOR3 ext = e.boxMax - e.boxMin;
    // Only three box shapes may be hidden. A box 100 wide, 200 high and 100 deep passes as
    // upright; one of 180 x 350 x 180 is too wide for that but passes as tall; one of 400 x 5 x
    // 400 passes as flat. A box of 180 x 100 x 180 fits none and stays solid.
    const bool upright = ext.y > 20.0f && ext.x < 150.0f && ext.z < 150.0f;
    const bool flat = ext.y < 20.0f && (ext.x > 150.0f || ext.z > 150.0f);
    const bool tall = ext.y > 300.0f && ext.x < 200.0f && ext.z < 200.0f;
    if (!upright && !flat && !tall) continue;
    D3DXVECTOR3 hi, lo;
    SortCorners(e.boxMax, e.boxMin, hi, lo);
    if (LineTestBox(hi, lo, origin, dir)) {
      e.hidden = 1;
      ++hidden;
    }
  }
  return hidden;
}

// Orders a list by rising texture number with repeated exchanges. Each exchange leaves the inner
// loop early, so one pass may not finish the order and passes repeat until one makes no exchange:
// textures 3, 1, 2 become 1, 3, 2, then 1, 2, 3, and a second pass confirms it.
void QUORVEX::SortFastScene(int list) {
  if (!m_RenderLists || list < 0 || list >= RENDER_LIST_COUNT) return;
  RENDER_LIST& l = m_RenderLists[list];
  const int n = std::min(l.count, g_RenderListCapacity[list]);
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        if (l.items[j].texture < l.items[i].texture) {
          std::swap(l.items[i], l.items[j]);
          exchanged = true;
          break;
        }
      }
    }
  }
}

// Brings groups with the same texture together so that FastBindTexture can skip repeated binds.
// Neither the list number nor the storage is checked here, and entries with equal textures may
// change places.
void QUORVEX::SortFastByTexture(int list) {
  RENDER_LIST& l = m_RenderLists[list];
  std::sort(l.items, l.items + l.count,
            [](const RENDER_ITEM& a, const RENDER_ITEM& b) { return a.texture < b.texture; });
}

// Puts the farthest group first, as blending needs what lies behind to be drawn already. Squared
// distances give the same order without a root: distances 3 and 5 compare as 9 and 25.
void QUORVEX::SortFastFarToNear(int list, D3DXVECTOR3 point) {
  RENDER_LIST& l = m_RenderLists[list];
  auto distance = [point](const RENDER_ITEM& e) {
    // The sum of the corners is the same whichever is larger, so the centre is right even where a
    // rotation exchanged them.
    const D3DXVECTOR3 centre = (e.boxMax + e.boxMin) * 0.5f;
    const D3DXVECTOR3 d = centre - point;
    return d.x * d.x + d.y * d.y + d.z * d.z;
  };
  std::sort(l.items, l.items + l.count,
            [&distance](const RENDER_ITEM& a, const RENDER_ITEM& b) { return distance(a) > distance(b); });
}

// Refills the lists, then draws the plain opaque list followed by the plain alpha list. The
// depth-of-field and sky lists are filled too, but need their own calls to RenderFastScene.
void QUORVEX::RenderFast(QUORVEXOBJ_V20* scene, int unused) {
  (void)unused;
  if (!FastSceneUsable(scene)) return;
  MarkFastScene(scene);
  PushState(1);
  // RenderFastScene uses the one save area of preset 1 itself: keep this call's.
  DWORD saved[PRESET1_STATES];
  std::copy(m_StateSave1, m_StateSave1 + PRESET1_STATES, saved);
  SetTextureState(2);
  if (m_Device) m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  RenderFastScene(scene, FAST_OPAQUE);
  if (m_Device) m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  RenderFastScene(scene, FAST_ALPHA);
  SetTextureState(1);
  // Each RenderFastScene call overwrites the save area with the states it found on entry. Without
  // this copy, PopState would restore the states from the start of the alpha pass, not those of
  // this method's caller.
  std::copy(saved, saved + PRESET1_STATES, m_StateSave1);
  PopState(1);
}

// ------------------------------------------------------------------------------------------------
// Drawing
// ------------------------------------------------------------------------------------------------

bool QUORVEX::FastEntryBuffers(QUORVEXOBJ_V20* scene, const RENDER_ITEM& e, FastDraw* out) {
  // An entry holds only numbers and the scene is passed in separately, so each number is checked
  // again against this scene and the pools. The output is filled only when true is returned, and
  // its pointers are borrowed without adding references.
  if (e.child < 0 || e.child >= scene->childCount) return false;
  if (e.material < 0 || e.material >= scene->materialCount) return false;
  const MESH_RECORD& rec = m_Meshes[PoolIndex(e.mesh)];
  if (!rec.meshSubsets || e.subset < 0 || e.subset >= rec.meshSubsetCount) return false;
  const MESH_SUBSET& sub = rec.meshSubsets[e.subset];
  IDirect3DVertexBuffer8* vb = m_VertexBuffers[PoolIndex(rec.vbIndex)].mainVB;
  IDirect3DIndexBuffer8* ib = m_IndexBuffers[PoolIndex(sub.ibSlot)];
  if (!vb || !ib) return false;
  out->child = &scene->children[e.child];
  out->material = &scene->materials[e.material];
  out->vb = vb;
  out->ib = ib;
  out->faces = sub.subsetFaces;
  return true;
}

// Skips the bind when the previous group used the same texture. Code that binds stage 0 by another
// route must therefore set m_LastTexture to -1, or the next group may be drawn with the wrong
// texture.
void QUORVEX::FastBindTexture(const RENDER_ITEM& e, const TEXTURE_V20& material, int key) {
  if (e.texture == m_LastTexture) return;
  m_LastTexture = e.texture;
  SetTexture(e.texture, key - material.fadeFirst);
}

// Draws with the stream, shader and texture already set by the caller. Each draw opens its own
// scene bracket and closes it only if it was opened.
void QUORVEX::FastDrawIndexed(const FastDraw& d) {
  m_Device->SetIndices(d.ib, 0);
  if (SUCCEEDED(BeginScene())) {
    const UINT vertices = d.child->renderVertexCount > 0 ? static_cast<UINT>(d.child->renderVertexCount) : 0;
    m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, 0, static_cast<UINT>(d.faces));
    EndScene();
  }
}

void QUORVEX::FastSetStream(const FastDraw& d) {
  // In Direct3D 8 this call also accepts a vertex format code, which selects fixed-function
  // processing and replaces a shader set earlier.
  m_Device->SetVertexShader(D3DFVF_RENDER_VERTEX);
  m_Device->SetStreamSource(0, d.vb, sizeof(RENDER_VERTEX));
}

// Draws the group once with the sky cube as a reflection, before its own texture goes on top. The
// caller must have set the stream. The states it reads at the start are written back at the end,
// but the vertex alpha is deliberately left at a new value.
void QUORVEX::FastReflectiveLayer(const FastDraw& d) {
  IDirect3DDevice8* dev = m_Device;
  DWORD fog = 0, lighting = 0, colorVertex = 0, blend = 0, src = 0, dest = 0;
  dev->GetRenderState(D3DRS_FOGENABLE, &fog);
  dev->GetRenderState(D3DRS_LIGHTING, &lighting);
  dev->GetRenderState(D3DRS_COLORVERTEX, &colorVertex);
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  dev->GetRenderState(D3DRS_SRCBLEND, &src);
  dev->GetRenderState(D3DRS_DESTBLEND, &dest);
  dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetVertexAlpha(d.child, 0.4f);
  SetLightColor(0, 1.0f, 1.0f, 1.0f, true);
  DWORD texCoord = 0, transform = 0;
  dev->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &texCoord);
  dev->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &transform);
  // The device generates a reflection vector for each vertex instead of reading stored
  // coordinates. A cube lookup needs all three components, hence COUNT3 on the next line.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  // The cube replaces the group's texture on stage 0, so the following FastBindTexture must bind
  // again.
  m_LastTexture = -1;
  dev->SetTexture(0, m_SkyCube);
  FastDrawIndexed(d);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, texCoord);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, transform);
  dev->SetRenderState(D3DRS_FOGENABLE, fog);
  dev->SetRenderState(D3DRS_LIGHTING, lighting);
  dev->SetRenderState(D3DRS_COLORVERTEX, colorVertex);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
  dev->SetRenderState(D3DRS_SRCBLEND, src);
  dev->SetRenderState(D3DRS_DESTBLEND, dest);
  SetLightColor(0, 1.0f, 1.0f, 1.0f, false);
  // The group's own texture is drawn next over the reflection, and this alpha of 0.2 replaces the
  // one FastBlendedModeState chose.
  SetVertexAlpha(d.child, 0.2f);
}

// Sets the blend, material and vertex colour for one see-through group. It changes fog and blend
// states without restoring them, so the caller wraps it in PushState(0) and PopState(0).
void QUORVEX::FastBlendedModeState(QUORVEXOBJ_V20* scene, const RENDER_ITEM& e, const FastDraw& d, int key) {
  IDirect3DDevice8* dev = m_Device;
  const TEXTURE_V20& m = *d.material;
  const int keys = scene->keyCount > 0 ? scene->keyCount : 1;
  const float f = 1.0f - TrackValue(m, key, keys);
  // A window that starts after key 0 and ends within the animation uses the in/out functions;
  // otherwise the track decides. With 100 keys, 10 to 50 qualifies and 0 to 50 does not.
  const bool window = m.fadeFirst > 0 && m.fadeLast <= keys;
  auto blend = [&](DWORD dest) {
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, dest);
  };
  switch (m.alphaType) {
    // Groups of this type reach the alpha lists only because their fade is nonzero.
    case ALPHA_NONE:
      blend(D3DBLEND_INVSRCALPHA);
      SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      SetVertexAlpha(d.child, window ? SetTextureInOutAlpha(scene, e.child, e.subset) : f);
      break;
    case ALPHA_BLEND:
    case ALPHA_BLEND_LIT:
      blend(D3DBLEND_INVSRCALPHA);
      SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      SetMaterial(d.material, key);
      break;
    case ALPHA_SCREEN:
    case ALPHA_SCREEN_LIT: {
      blend(D3DBLEND_INVSRCCOLOR);
      // Fog would colour the black parts of the texture, and this blend would then add that colour
      // to the picture.
      dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
      SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      float c = 1.0f;
      if (m.fade == 1) c = window ? SetTextureInOutColor(scene, e.child, e.subset) : f;
      SetVertexColor(d.child, c);
      break;
    }
    case ALPHA_HALF:
    case ALPHA_HALF_LIT: {
      blend(D3DBLEND_INVSRCALPHA);
      SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      float a;
      if (m.fade == 1) {
        // Without a window a fading material is held to half opacity at most: 0.8 becomes 0.5 and
        // 0.2 stays.
        a = window ? SetTextureInOutAlpha2(scene, e.child, e.subset) : std::min(f, 0.5f);
      } else {
        // Fully opaque or fully clear values become one half, so a track value of 0 gives 0.5
        // while 0.3 gives 0.7.
        a = (f > 0.0f && f < 1.0f) ? f : 0.5f;
      }
      SetVertexAlpha(d.child, a);
      break;
    }
    case ALPHA_SCREEN_ENV:
    case ALPHA_SCREEN_ENV_LIT:
      blend(D3DBLEND_INVSRCCOLOR);
      dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
      SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
      MarkEyeUV(d.child, e.subset, e.world);
      break;
    default:
      break;
  }
}

// Draws one list per call: opaque lists by texture, alpha lists from far to near, and for any
// other number the hidden groups of FAST_OPAQUE. Returns 1 without a usable scene or device,
// otherwise 0.
long QUORVEX::RenderFastScene(QUORVEXOBJ_V20* scene, int list) {
  if (!FastSceneUsable(scene)) return 1;
  if (!m_Device) return 1;
  IDirect3DDevice8* dev = m_Device;
  const int k = KeyOf(m_FrameKey, scene->keyCount);
  // Other renderers bind their textures between the passes (the characters between the opaque and
  // the see-through groups, directly or through their records): each pass binds its first texture.
  m_LastTexture = -1;
  PushState(1);
  if (list == FAST_OPAQUE || list == FAST_DOF_OPAQUE || list == FAST_SKY_OPAQUE) {
    RENDER_LIST& l = m_RenderLists[list];
    // Hidden marks live in the entries and move with them, so sorting does not disturb the later
    // see-through pass.
    if (l.count > 0) SortFastByTexture(list);
    for (int i = 0; i < l.count; ++i) {
      const RENDER_ITEM& e = l.items[i];
      FastDraw d;
      // Hidden groups wait for the see-through call. Entries whose buffers are missing are passed
      // over without ending the pass.
      if (e.hidden != 0 || !FastEntryBuffers(scene, e, &d)) continue;
      dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      dev->SetTransform(D3DTS_WORLD, &e.world);
      SetMaterial(d.material, k);
      FastSetStream(d);
      if (d.material->uvMode > 0) MarkUV(scene, e.child, e.material, e.subset);
      FastBindTexture(e, *d.material, k);
      FastDrawIndexed(d);
    }
  } else if (list == FAST_ALPHA || list == FAST_DOF_ALPHA || list == FAST_SKY_ALPHA) {
    RENDER_LIST& l = m_RenderLists[list];
    if (l.count > 0) SortFastFarToNear(list, m_PickNear);
    for (int i = 0; i < l.count; ++i) {
      const RENDER_ITEM& e = l.items[i];
      FastDraw d;
      if (e.hidden != 0 || !FastEntryBuffers(scene, e, &d)) continue;
      // Each group gets its own state bracket, so the fog and blend settings of one mode do not
      // carry over to the next group.
      PushState(0);
      dev->SetTransform(D3DTS_WORLD, &e.world);
      SetMaterial(d.material, k);
      // Must follow SetMaterial, since most modes replace that material with plain white.
      FastBlendedModeState(scene, e, d, k);
      FastSetStream(d);
      if (d.material->uvMode > 0) {
        // The reflection goes down first, so that the group's own texture blends over it.
        if (m_Env && m_HasCubeMap) FastReflectiveLayer(d);
        MarkUV(scene, e.child, e.material, e.subset);
      }
      FastBindTexture(e, *d.material, k);
      // With depth writing on, a see-through group could block parts of later ones, as sorting by
      // box centre only approximates the true order.
      dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      FastDrawIndexed(d);
      PopState(0);
    }
  } else {
    // The groups of list 0 that the occluder test hid, drawn see-through in their present order.
    RENDER_LIST& l = m_RenderLists[FAST_OPAQUE];
    // Relies on the marks left by MarkSceneAutoAlpha, so the list must not be refilled between the
    // opaque pass and this one.
    for (int i = 0; i < l.count; ++i) {
      const RENDER_ITEM& e = l.items[i];
      FastDraw d;
      if (e.hidden != 1 || !FastEntryBuffers(scene, e, &d)) continue;
      dev->SetTransform(D3DTS_WORLD, &e.world);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      SetMaterial(d.material, k);
      FastSetStream(d);
      if (d.material->uvMode > 0) MarkUV(scene, e.child, e.material, e.subset);
      FastBindTexture(e, *d.material, k);
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      FastDrawIndexed(d);
    }
  }
  PopState(1);
  return 0;
}

// ------------------------------------------------------------------------------------------------
// Simple object renderer
// ------------------------------------------------------------------------------------------------

long QUORVEX::RenderObj(QUORVEXOBJ_V20* model, D3DXVECTOR3 position, float angle) {
  // Draws a model directly in child and subset order, without the render lists, so it does not
  // need their storage. Returns 1 when the model has nothing to draw from, otherwise 0.
  if (!model || model->materialCount < 1 || model->childCount < 1 || !model->children || !model->materials) return 1;
  PushState(1);
  IDirect3DDevice8* dev = m_Device;
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, angle);
  const int keys = model->keyCount > 0 ? model->keyCount : 1;
  // The key comes from the model itself, not from m_FrameKey, so objects can stand at different
  // keys in one frame.
  const int k = model->curKey;
  for (int c = 0; c < model->childCount; ++c) {
    CHILD_V20& child = model->children[c];
    // Reset before the first test, so a child skipped for any reason below reads as not drawn.
    child.drawn = 0;
    if (child.faceCount <= 0 || child.renderVertexCount <= 0 || child.subsetCount <= 0) continue;
    D3DXMATRIX world = GetMatrix(model, c);
    if (child.facingMode > 0) {
      world = GetInCameraMatrix(child.facingMode, world);
    } else {
      // The turn acts after the child's own matrix, so all parts swing together about the model's
      // origin, and the position is added last. A part at (10,0,0) turned by a quarter goes to
      // (0,0,-10), and with position (100,0,0) it ends at (100,0,-10). Children that face the
      // camera are not turned.
      world = world * turn;
    }
    world._41 += position.x;
    world._42 += position.y;
    world._43 += position.z;
    if (dev) dev->SetTransform(D3DTS_WORLD, &world);
    const D3DXVECTOR3 hi = MulMatrixByVector(world, child.boxMax);
    const D3DXVECTOR3 lo = MulMatrixByVector(world, child.boxMin);
    bool visible = m_NoCull == 1 || child.neverCulled == 1;
    if (!visible) {
      // A shadow proxy is left out unless its name starts with '!'. The test sits inside the
      // culling branch, so m_NoCull or neverCulled at 1 lets the proxy through.
      if (child.shadowProxy != 0 && child.name[0] != '!') continue;
      visible = InCamera(hi, lo, child.radius, m_ViewRange);
    }
    if (!visible) continue;
    child.drawn = 1;
    m_FaceCount += child.faceCount;
    // Done after the visibility test, so culled children cost no vertex work.
    if (child.morphFrames > 0 && child.matrixMode == 2) MarkAniVertex(model, c, k);
    // Without a device the drawn mark and the face count have still been updated.
    if (!dev || !child.subsets) continue;
    const MESH_RECORD& rec = m_Meshes[PoolIndex(child.meshIndex)];
    IDirect3DVertexBuffer8* vb = m_VertexBuffers[PoolIndex(rec.vbIndex)].mainVB;
    if (!rec.meshSubsets || !vb) continue;
    // The same number indexes the child's material table and the mesh's subset table, so the loop
    // stops at the shorter one.
    const int subsets = std::min(child.subsetCount, rec.meshSubsetCount);
    for (int s = 0; s < subsets; ++s) {
      const MESH_SUBSET& sub = rec.meshSubsets[s];
      const int m = child.subsets[s];
      if (sub.subsetFaces <= 0 || m < 0 || m >= model->materialCount) continue;
      TEXTURE_V20& material = model->materials[m];
      if (material.untextured != 0 || sub.textureRecord < 0) continue;
      IDirect3DIndexBuffer8* ib = m_IndexBuffers[PoolIndex(sub.ibSlot)];
      if (!ib) continue;
      dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      SetMaterial(&material, KeyOf(k, keys));
      dev->SetVertexShader(D3DFVF_RENDER_VERTEX);
      dev->SetStreamSource(0, vb, sizeof(RENDER_VERTEX));
      if (material.uvMode > 0) MarkUV(model, c, m, s);
      const int record = sub.textureRecord < TEXTURE_POOL_SIZE ? sub.textureRecord : 0;
      // Bound around the texture statistics: the fast-scene renderer must bind its next texture.
      dev->SetTexture(0, m_Textures[PoolIndex(m_TextureRecords[record].slot)]);
      m_LastTexture = -1;
      // The values are matched to the FastDraw fields by position, so reordering that struct would
      // break this line.
      FastDraw d{&child, &material, vb, ib, sub.subsetFaces};
      FastDrawIndexed(d);
    }
  }
  SetTextureState(1);
  PopState(1);
  return 0;
}
