// The mesh, vertex-buffer and index-buffer pools, the shared buffers, the vertex colour rewrites and
// the texture restore of kept models, on the recording device.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "d3dx8/image.h"
#include "fixtures/image_files.h"
#include "fixtures/media_builders.h"
#include "fixtures/model_bytes.h"

namespace {

// LogCount compares whole lines, so these texts must equal the engine's messages byte for byte,
// brackets and encoding included.
const char kVBFull[] = "[ Vertex Buffer 無法再使用 ]";
const char kIBFull[] = "[ Index Buffer 無法再使用 ]";

// A model whose children the tests build by hand, the way the mesh builders fill the pools.
struct HandModel {
  // The model points into the vector, so a HandModel must not be copied and its vector must not
  // grow after construction. The record number starts at -1 because 0, which the zero fill leaves,
  // is a valid pool entry.
  explicit HandModel(int childCount) : children(static_cast<size_t>(childCount)) {
    std::memset(&model, 0, sizeof model);
    for (CHILD_V20& c : children) {
      std::memset(&c, 0, sizeof c);
      c.meshIndex = -1;
    }
    model.childCount = childCount;
    model.children = children.data();
  }
  std::vector<CHILD_V20> children;
  QUORVEXOBJ_V20 model;
};

class MeshPool : public enginetest::EngineTest {
 protected:
  // The baselines are taken right after Init and before a test makes buffers, so that Live can
  // leave out those the device objects hold.
  void SetUp() override {
    ASSERT_TRUE(Init());
    baseVB_ = Count("VertexBuffer");
    baseIB_ = Count("IndexBuffer");
  }
  // ReleaseMesh has to come before Close, since it does nothing once there is no device and the
  // pool's buffers would then stay alive.
  void TearDown() override {
    engine_->ReleaseMesh();
    engine_->Close();
  }

  // Asks the recording device which resources are still alive, so a buffer whose pointer was
  // dropped without a Release is still counted.
  size_t Count(const std::string& kind) {
    size_t n = 0;
    for (const auto& o : qv::rec::LiveResources(engine_->m_Device)) n += o.kind == kind;
    return n;
  }
  // Buffers alive beyond those the device objects of Init hold (the text fonts').
  size_t Live(const std::string& kind) { return Count(kind) - (kind == "VertexBuffer" ? baseVB_ : baseIB_); }
  size_t baseVB_ = 0;
  size_t baseIB_ = 0;
  // Counts exact matches only; a line with anything added before or after the text is not found.
  int LogCount(const std::string& line) {
    int n = 0;
    for (const std::string& l : LogLines()) n += l == line;
    return n;
  }
  // The caller owns the one reference returned and normally hands it to a pool entry, which then
  // has to release it.
  IDirect3DVertexBuffer8* NewVB(UINT vertices) {
    IDirect3DVertexBuffer8* vb = nullptr;
    EXPECT_EQ(engine_->m_Device->CreateVertexBuffer(vertices * sizeof(RENDER_VERTEX), 0, D3DFVF_RENDER_VERTEX,
                                                    D3DPOOL_MANAGED, &vb),
              D3D_OK);
    return vb;
  }
  // Six bytes hold three 16-bit indices, enough for one triangle.
  IDirect3DIndexBuffer8* NewIB() {
    IDirect3DIndexBuffer8* ib = nullptr;
    EXPECT_EQ(engine_->m_Device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    return ib;
  }
  // Takes the lowest free entries for a child of `subsets` subsets, as a mesh builder does, with
  // every buffer and array a built child can own.
  void Build(CHILD_V20& child, int subsets, int vertices = 3) {
    QUORVEX& q = *engine_;
    // The searches reserve nothing: a mesh record counts as taken once it has a subset array, and
    // a vertex-buffer record once it has a main buffer. Two searches in a row without filling the
    // entry would return the same number.
    const int m = q.GetFreeMesh();
    const int v = q.GetFreeVB();
    ASSERT_GE(m, 0);
    ASSERT_GE(v, 0);
    VB_RECORD& vb = q.m_VertexBuffers[v];
    // Each built child owns three vertex buffers, and the live counts in the tests below are
    // multiples of this.
    vb.mainVB = NewVB(vertices);
    vb.keyVB = NewVB(vertices);
    vb.dot3VB = NewVB(vertices);
    vb.waterData = new float[2 * vertices]();
    MESH_RECORD& rec = q.m_Meshes[m];
    rec.vbIndex = v;
    rec.meshSubsets = new MESH_SUBSET[subsets];
    rec.meshSubsetCount = subsets;
    for (int s = 0; s < subsets; ++s) {
      // The slot has to be filled before the next round, or the next search would hand out the
      // same slot for two subsets.
      const int slot = q.GetFreeIndex();
      ASSERT_GE(slot, 0);
      q.m_IndexBuffers[slot] = NewIB();
      // The values are the index-buffer slot, the texture record, the light map record and the
      // face count. Here -1 means no light map, and the texture number is a mere filler.
      rec.meshSubsets[s] = MESH_SUBSET{slot, s, -1, 1};
    }
    rec.shadowVolume = new D3DXVECTOR3[3]();
    rec.shadowVolumeCount = 3;
    // The number is stored last, so a child whose build stopped at a failed check keeps its -1.
    // Such a check only leaves Build; the calling test goes on.
    child.meshIndex = m;
  }
};

TEST_F(MeshPool, SearchesTakeTheLowestFreeEntry) {
  QUORVEX& q = *engine_;
  EXPECT_EQ(q.GetFreeMesh(), 0);
  EXPECT_EQ(q.GetFreeVB(), 0);
  EXPECT_EQ(q.GetFreeIndex(), 0);
  HandModel a(3);
  for (CHILD_V20& c : a.children) Build(c, 1);
  EXPECT_EQ(a.children[2].meshIndex, 2);
  EXPECT_EQ(q.GetFreeMesh(), 3);
  EXPECT_EQ(q.GetFreeVB(), 3);
  EXPECT_EQ(q.GetFreeIndex(), 3);
  // A record without a subset array (as the skin builder leaves it) counts as free, and so does a
  // vertex-buffer record whose main buffer is missing.
  delete[] q.m_Meshes[1].meshSubsets;
  // The pointer is cleared because a freed array left in the record would look taken and be freed
  // again at shutdown.
  q.m_Meshes[1].meshSubsets = nullptr;
  EXPECT_EQ(q.GetFreeMesh(), 1);
  VB_RECORD& vb1 = q.m_VertexBuffers[1];
  // The buffer is moved, not released, so the record still owns something and is nevertheless
  // offered as free. Only the main buffer decides.
  vb1.lightMapVB = vb1.mainVB;
  vb1.mainVB = nullptr;
  EXPECT_EQ(q.GetFreeVB(), 1);
  q.m_IndexBuffers[0]->Release();
  q.m_IndexBuffers[0] = nullptr;
  EXPECT_EQ(q.GetFreeIndex(), 0);
  q.FreeMesh(2);
  // FreeMesh leaves the subset array of the record in place, so the entry is not made free for
  // GetFreeMesh by this call.
  EXPECT_NE(q.m_Meshes[2].meshSubsets, nullptr);
  EXPECT_EQ(LogCount(kVBFull) + LogCount(kIBFull), 0);
}

TEST_F(MeshPool, FullPoolsAnswerMinusOneAndTheBufferPoolsLogEveryCall) {
  QUORVEX& q = *engine_;
  // The three pools are filled side by side by one loop, which works because they have the same
  // number of entries. Each entry gets just the one member its search looks at.
  for (int i = 0; i < MESH_POOL_SIZE; ++i) {
    q.m_Meshes[i].meshSubsets = new MESH_SUBSET[1];
    q.m_Meshes[i].meshSubsetCount = 1;
    q.m_VertexBuffers[i].mainVB = NewVB(1);
    q.m_IndexBuffers[i] = NewIB();
  }
  EXPECT_EQ(q.GetFreeMesh(), -1);
  EXPECT_EQ(q.GetFreeVB(), -1);
  EXPECT_EQ(q.GetFreeVB(), -1);
  EXPECT_EQ(q.GetFreeIndex(), -1);
  // The two failed searches log two lines, so the message is not limited to the first time.
  // GetFreeMesh returns -1 without either message.
  EXPECT_EQ(LogCount(kVBFull), 2);
  EXPECT_EQ(LogCount(kIBFull), 1);
  // The last entry given back is found again.
  q.m_VertexBuffers[1999].mainVB->Release();
  q.m_VertexBuffers[1999].mainVB = nullptr;
  EXPECT_EQ(q.GetFreeVB(), 1999);
  // A successful search adds no line, so the count stays at the two from the failures.
  EXPECT_EQ(LogCount(kVBFull), 2);
  // Records that name no vertex buffer (vbIndex -1) still have their buffers given back at shutdown.
  q.ReleaseMesh();
  EXPECT_EQ(Live("VertexBuffer"), 0u);
  EXPECT_EQ(Live("IndexBuffer"), 0u);
  EXPECT_EQ(q.GetFreeMesh(), 0);
}

TEST_F(MeshPool, ReleaseSceneVBGivesBackExactlyTheModelsEntries) {
  QUORVEX& q = *engine_;
  HandModel a(2), b(1);
  // The build order interleaves the models. Model a gets meshes 0 and 2 with index slots 0, 1 and
  // 3, and model b gets mesh 1 with slot 2, so releasing a range of entries would hit the wrong
  // model.
  Build(a.children[0], 2);
  Build(b.children[0], 1);
  Build(a.children[1], 1);
  const size_t vbs = Live("VertexBuffer"), ibs = Live("IndexBuffer");
  // Three children with three vertex buffers each make 9, and the subsets 2 + 1 + 1 make 4 index
  // buffers.
  ASSERT_EQ(vbs, 9u);
  ASSERT_EQ(ibs, 4u);
  const int bMesh = b.children[0].meshIndex;
  IDirect3DVertexBuffer8* bMain = q.m_VertexBuffers[q.m_Meshes[bMesh].vbIndex].mainVB;
  IDirect3DIndexBuffer8* bFaces = q.m_IndexBuffers[q.m_Meshes[bMesh].meshSubsets[0].ibSlot];

  q.ReleaseSceneVB(&a.model);
  // Model a gives back 2 * 3 vertex buffers and 2 + 1 index buffers, which leaves 3 and 1 for
  // model b.
  EXPECT_EQ(Live("VertexBuffer"), vbs - 6);
  EXPECT_EQ(Live("IndexBuffer"), ibs - 3);
  // A released record is reset to -1 in its numbers and null in its pointers, so a later pass
  // finds nothing to release twice.
  for (int i : {0, 2}) {
    const MESH_RECORD& m = q.m_Meshes[i];
    EXPECT_EQ(m.vbIndex, -1);
    EXPECT_EQ(m.meshSubsetCount, -1);
    EXPECT_EQ(m.shadowVolumeCount, -1);
    EXPECT_EQ(m.meshSubsets, nullptr);
    EXPECT_EQ(m.shadowVolume, nullptr);
    const VB_RECORD& vb = q.m_VertexBuffers[i];
    EXPECT_EQ(vb.mainVB, nullptr);
    EXPECT_EQ(vb.keyVB, nullptr);
    EXPECT_EQ(vb.dot3VB, nullptr);
    EXPECT_EQ(vb.waterData, nullptr);
  }
  // These numbers are stale from here on. After the rebuild below, entries 0 and 2 belong to
  // another model, so the old model must not be released again.
  EXPECT_EQ(a.children[0].meshIndex, 0) << "children keep their numbers";
  // The other model is untouched.
  EXPECT_EQ(q.m_Meshes[bMesh].vbIndex, 1);
  EXPECT_EQ(q.m_VertexBuffers[1].mainVB, bMain);
  EXPECT_EQ(q.m_IndexBuffers[q.m_Meshes[bMesh].meshSubsets[0].ibSlot], bFaces);

  // Built again, the model takes the same lowest entries.
  HandModel again(2);
  Build(again.children[0], 2);
  Build(again.children[1], 1);
  EXPECT_EQ(again.children[0].meshIndex, 0);
  EXPECT_EQ(again.children[1].meshIndex, 2);
  // The second subset gets slot 1 again, since slot 2 still belongs to the other model and the
  // search starts from the bottom.
  EXPECT_EQ(q.m_Meshes[0].meshSubsets[1].ibSlot, 1);
}

TEST_F(MeshPool, ReleaseSceneVBSkipsWhatTheModelDoesNotOwn) {
  QUORVEX& q = *engine_;
  HandModel other(1), odd(4);
  Build(other.children[0], 1);  // mesh 0, vertex buffer 0, index slot 0
  const size_t vbs = Live("VertexBuffer"), ibs = Live("IndexBuffer");
  // A null model and a model without children are both accepted and release nothing.
  q.ReleaseSceneVB(nullptr);
  HandModel empty(0);
  q.ReleaseSceneVB(&empty.model);
  // Children without a record, with a record number beyond the pool, and a record whose numbers
  // lie outside the pools: nothing of the other model goes.
  odd.children[0].meshIndex = -1;
  odd.children[1].meshIndex = 5000;
  Build(odd.children[2], 1);
  MESH_RECORD& bad = q.m_Meshes[odd.children[2].meshIndex];
  // The buffer is released by hand before its slot number is spoiled; otherwise it would stay
  // alive and blur the index-buffer count at the end.
  q.m_IndexBuffers[bad.meshSubsets[0].ibSlot]->Release();
  q.m_IndexBuffers[bad.meshSubsets[0].ibSlot] = nullptr;
  bad.meshSubsets[0].ibSlot = 5000;
  Build(odd.children[3], 1);
  // Only the main buffer goes here. The key and dot3 buffers of this record stay, and they are the
  // two extra ones counted at the end.
  q.m_VertexBuffers[q.m_Meshes[odd.children[3].meshIndex].vbIndex].mainVB->Release();
  q.m_VertexBuffers[q.m_Meshes[odd.children[3].meshIndex].vbIndex].mainVB = nullptr;
  q.m_Meshes[odd.children[3].meshIndex].vbIndex = 7000;
  q.ReleaseSceneVB(&odd.model);
  EXPECT_NE(q.m_VertexBuffers[0].mainVB, nullptr);
  EXPECT_NE(q.m_IndexBuffers[0], nullptr);
  EXPECT_EQ(q.m_Meshes[0].vbIndex, 0);
  // An unusable slot number does not stop the release: the record is still reset and its subset
  // array freed.
  EXPECT_EQ(bad.vbIndex, -1);
  EXPECT_EQ(bad.meshSubsets, nullptr);
  // The odd model's own vertex buffers of the record numbered 7000 stay until shutdown.
  EXPECT_EQ(Live("VertexBuffer"), vbs + 2);
  EXPECT_EQ(Live("IndexBuffer"), ibs);
}

TEST_F(MeshPool, CompactionMovesTheHighestLiveRecordDown) {
  QUORVEX& q = *engine_;
  MESH_RECORD& r0 = q.m_Meshes[0];
  MESH_RECORD& r5 = q.m_Meshes[5];
  // The record and slot numbers are plain values with no buffers behind them, since compaction
  // moves records and does not touch the buffer pools.
  r0.vbIndex = 0;
  r0.meshSubsets = new MESH_SUBSET[1];
  r0.meshSubsetCount = 1;
  r5.vbIndex = 9;
  r5.meshSubsets = new MESH_SUBSET[2]{{3, 4, -1, 7}, {8, -1, 2, 1}};
  r5.meshSubsetCount = 2;
  r5.shadowVolume = new D3DXVECTOR3[2]{D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6)};
  r5.shadowVolumeCount = 2;
  // The old address is kept to prove that the moved record gets its own array. A shared pointer
  // would dangle once record 5 frees its arrays.
  const MESH_SUBSET* old = r5.meshSubsets;
  // Called without a model, ReleaseSceneVB closes gaps instead of releasing. Record 1 is the
  // lowest hole and record 5 the highest live one, so 5 moves to 1 while 0 stays.
  q.ReleaseSceneVB();
  const MESH_RECORD& r1 = q.m_Meshes[1];
  EXPECT_EQ(r1.vbIndex, 9);
  EXPECT_EQ(r1.meshSubsetCount, 2);
  ASSERT_NE(r1.meshSubsets, nullptr);
  EXPECT_NE(r1.meshSubsets, old) << "a copy of its own";
  EXPECT_EQ(r1.meshSubsets[1].ibSlot, 8);
  EXPECT_EQ(r1.meshSubsets[1].lightMapRecord, 2);
  EXPECT_EQ(r1.meshSubsets[0].subsetFaces, 7);
  ASSERT_EQ(r1.shadowVolumeCount, 2);
  EXPECT_EQ(r1.shadowVolume[1].z, 6.0f);
  EXPECT_EQ(r5.vbIndex, -1);
  EXPECT_EQ(r5.meshSubsets, nullptr);
  EXPECT_EQ(r5.shadowVolume, nullptr);
  // The count of a vacated record still says 2 although the array is gone, so code that walks
  // subsets must test the pointer and not trust the count.
  EXPECT_EQ(r5.meshSubsetCount, 2) << "counts stay";
  EXPECT_EQ(r0.vbIndex, 0);
  for (int i = 2; i < MESH_POOL_SIZE; ++i) ASSERT_EQ(q.m_Meshes[i].vbIndex, -1) << i;
}

TEST_F(MeshPool, InitMeshMakesTheSharedBuffersAndReleaseMeshGivesThemBack) {
  QUORVEX& q = *engine_;
  q.InitMesh();
  // Sizes are written as vertices times bytes per vertex. For SCREEN_VERTEX the four floats and
  // one colour make 20 bytes, so the shadow quad's four corners take 80.
  struct Case {
    IDirect3DVertexBuffer8* vb;
    UINT size;
    DWORD usage;
    DWORD fvf;
  } cases[] = {
      {q.m_ScreenColorVB, 32 * 20, D3DUSAGE_WRITEONLY, 0x44},
      {q.m_LandVB, 4 * 32, D3DUSAGE_DONOTCLIP, 0x112},
      {q.m_LineVB, 24 * 24, D3DUSAGE_DONOTCLIP, 0x142},
      {q.m_FaceVB, 3000 * 24, D3DUSAGE_DONOTCLIP, 0x142},
      {q.m_ScreenTexVB, 6 * 28, 0, 0x144},
      {q.m_ShadowQuadVB, 4 * 20, D3DUSAGE_DONOTCLIP, 0x44},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.vb, nullptr) << c.size;
    D3DVERTEXBUFFER_DESC d;
    ASSERT_EQ(c.vb->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Size, c.size);
    EXPECT_EQ(d.Usage, c.usage) << c.size;
    EXPECT_EQ(d.FVF, c.fvf) << c.size;
    EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  }
  ASSERT_NE(q.m_LODIndexBuffer, nullptr);
  D3DINDEXBUFFER_DESC id;
  ASSERT_EQ(q.m_LODIndexBuffer->GetDesc(&id), D3D_OK);
  // 20000 bytes are room for 10000 indices of 16 bits. Unlike the vertex buffers above, this one
  // lies in system memory.
  EXPECT_EQ(id.Size, 20000u);
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);
  EXPECT_EQ(id.Pool, D3DPOOL_SYSTEMMEM);
  EXPECT_NE(q.m_WaterTable, nullptr);
  EXPECT_EQ(Live("VertexBuffer"), 6u);
  EXPECT_EQ(Live("IndexBuffer"), 1u);

  // A second call (a new device) gives back the first call's buffers.
  q.InitMesh();
  // The live counts are unchanged, so the six vertex buffers and the index buffer of the first
  // call were released and not just overwritten.
  EXPECT_EQ(Live("VertexBuffer"), 6u);
  EXPECT_EQ(Live("IndexBuffer"), 1u);

  HandModel model(2);
  Build(model.children[0], 2);
  Build(model.children[1], 1);
  q.m_Meshes[0].meshSubsets[1].textureRecord = -1;  // an untextured subset's faces
  // Slot 2 is now named by no record. Its buffer must still go, so ReleaseMesh cannot rely only on
  // the slots its records mention.
  q.m_Meshes[1].meshSubsets[0].ibSlot = 5000;       // names slot 0
  q.ReleaseMesh();
  EXPECT_EQ(Live("VertexBuffer"), 0u);
  EXPECT_EQ(Live("IndexBuffer"), 0u);
  EXPECT_EQ(q.m_ShadowQuadVB, nullptr);
  EXPECT_EQ(q.m_LODIndexBuffer, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(q.m_Meshes[i].vbIndex, -1);
    EXPECT_EQ(q.m_Meshes[i].meshSubsets, nullptr);
    EXPECT_EQ(q.m_IndexBuffers[i], nullptr);
  }
  EXPECT_EQ(q.GetFreeMesh(), 0);
}

TEST_F(MeshPool, ShadowQuadCoversTheBackBuffer) {
  // The engine from SetUp has another screen size, so it is shut down and replaced. The baselines
  // still describe the old engine, which is why this test does not use Live.
  engine_->ReleaseMesh();
  engine_->Close();
  engine_ = std::make_unique<QUORVEX>();
  ASSERT_TRUE(Init(enginetest::Settings(1024, 768, 32, 1)));
  ASSERT_EQ(engine_->m_BackBufferDesc.Width, 1024u);
  engine_->InitMesh();
  ASSERT_NE(engine_->m_ShadowQuadVB, nullptr);
  BYTE* bytes = nullptr;
  ASSERT_EQ(engine_->m_ShadowQuadVB->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
  const SCREEN_VERTEX* v = reinterpret_cast<const SCREEN_VERTEX*>(bytes);
  // The corners run bottom left, top left, bottom right, top right, the order in which a triangle
  // strip of two triangles covers the whole screen.
  const float expected[4][2] = {{0, 768}, {0, 0}, {1024, 768}, {1024, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    // The colour is black with alpha 0x7F, which is 127 of 255 and so about half transparent.
    EXPECT_EQ(v[i].color, 0x7F000000u);
  }
  engine_->m_ShadowQuadVB->Unlock();
}

TEST_F(MeshPool, InitMeshStopsAtTheFirstFailure) {
  QUORVEX& q = *engine_;
  // The third of the first four buffers cannot be made: it and all later ones stay unmade.
  qv::rec::FailNext("CreateVertexBuffer", E_OUTOFMEMORY, 1, 2);
  // One failure after two successes hits the line buffer. The buffers made before it are kept for
  // ReleaseMesh, and the pointers behind it stay null, so users of them have to check.
  q.InitMesh();
  EXPECT_NE(q.m_ScreenColorVB, nullptr);
  EXPECT_NE(q.m_LandVB, nullptr);
  EXPECT_EQ(q.m_LineVB, nullptr);
  EXPECT_EQ(q.m_FaceVB, nullptr);
  EXPECT_EQ(q.m_ScreenTexVB, nullptr);
  EXPECT_EQ(q.m_LODIndexBuffer, nullptr);
  EXPECT_EQ(q.m_ShadowQuadVB, nullptr);
  EXPECT_EQ(q.m_WaterTable, nullptr);
}

TEST_F(MeshPool, ShadowQuadThatCannotBeLockedIsKeptAndGivenBack) {
  QUORVEX& q = *engine_;
  qv::rec::FailNext("Lock", D3DERR_INVALIDCALL);
  // Setup goes on past the failed Lock: the quad keeps its buffer and the water table, made later,
  // still exists.
  q.InitMesh();
  ASSERT_NE(q.m_ShadowQuadVB, nullptr);
  EXPECT_NE(q.m_WaterTable, nullptr);
  q.ReleaseMesh();
  EXPECT_EQ(Live("VertexBuffer"), 0u);
}

using MeshPoolWithoutDevice = enginetest::EngineTest;

TEST_F(MeshPoolWithoutDevice, InitMeshAndReleaseMeshDoNothing) {
  QUORVEX& q = *engine_;
  q.InitMesh();
  // InitMesh returns without making anything when Init was never called.
  EXPECT_EQ(q.m_ScreenColorVB, nullptr);
  q.m_Meshes[3].vbIndex = 0;
  q.m_Meshes[3].meshSubsets = new MESH_SUBSET[1];
  q.m_Meshes[3].meshSubsetCount = 1;
  q.ReleaseMesh();
  // ReleaseMesh leaves even the plain arrays alone without a device, so the record survives for
  // ReleaseMeshTexture to drop.
  EXPECT_NE(q.m_Meshes[3].meshSubsets, nullptr);
  EXPECT_EQ(q.GetFreeMesh(), 0);
  // Dropping all meshes needs no device; the engine object frees whatever is left when it goes.
  q.ReleaseMeshTexture();
  EXPECT_EQ(q.m_Meshes[3].meshSubsets, nullptr);
  EXPECT_EQ(q.m_Meshes[3].vbIndex, -1);
  q.m_Meshes[4].shadowVolume = new D3DXVECTOR3[2];
}

// One child of three model vertices over a main buffer of three render vertices.
class VertexRewrite : public MeshPool {
 protected:
  // The base SetUp comes first because Build needs the device and the pools. The model colours
  // differ in each vertex and have alphas 0x80, 0xFF and 0, so a mixed-up vertex or a lost alpha
  // shows.
  void SetUp() override {
    MeshPool::SetUp();
    std::memset(&child_, 0, sizeof child_);
    std::snprintf(child_.name, sizeof child_.name, "body");
    model_[0].color = 0x80FF8040;
    model_[1].color = 0xFF102030;
    model_[2].color = 0x00FFFFFF;
    // The child borrows the fixture's array, and vb_ is borrowed from the pool in the same way, so
    // neither may be freed through the child or the test.
    child_.vertices = model_;
    child_.subsetCount = 1;
    child_.renderVertexCount = 3;
    Build(child_, 1, 3);
    vb_ = engine_->m_VertexBuffers[engine_->m_Meshes[child_.meshIndex].vbIndex].mainVB;
  }
  std::vector<DWORD> Colours() {
    BYTE* bytes = nullptr;
    EXPECT_EQ(vb_->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    const RENDER_VERTEX* v = reinterpret_cast<const RENDER_VERTEX*>(bytes);
    std::vector<DWORD> out{v[0].color, v[1].color, v[2].color};
    vb_->Unlock();
    return out;
  }
  // Writes to the buffer behind the engine's back. A test can then see whether a later call
  // rewrote the vertex.
  void Poke(int i, DWORD colour) {
    BYTE* bytes = nullptr;
    ASSERT_EQ(vb_->Lock(0, 0, &bytes, 0), D3D_OK);
    reinterpret_cast<RENDER_VERTEX*>(bytes)[i].color = colour;
    vb_->Unlock();
  }
  MODEL_VERTEX model_[3] = {};
  CHILD_V20 child_;
  IDirect3DVertexBuffer8* vb_ = nullptr;
};

TEST_F(VertexRewrite, ColoursWrittenByEachForm) {
  QUORVEX& q = *engine_;
  // The cases share one buffer, so their order matters: a call is skipped when vertex 0 already
  // has its value. Fractions are cut off, so 0.5 * 255 = 127.5 becomes 0x7F. The alpha forms take
  // the other channels from the model, which is why they bring colours back after the black case.
  // With factor 2 the channel 0x80 would be 256 and is held at 0xFF, while 0x40 becomes 0x80.
  struct Case {
    const char* form;
    void (*call)(QUORVEX&, CHILD_V20*);
    std::vector<DWORD> expected;
  } cases[] = {
      {"colour 1, 0.5, 0.2, alpha 0.2", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexColor(c, 1.0f, 0.5f, 0.2f, 0.2f); },
       {0x33FF7F33, 0x33FF7F33, 0x33FF7F33}},
      {"factor 1.0 copies", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexColor(c, 1.0f); },
       {0x80FF8040, 0xFF102030, 0x00FFFFFF}},
      {"factor 0.5 scales and is opaque", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexColor(c, 0.5f); },
       {0xFF7F4020, 0xFF081018, 0xFF7F7F7F}},
      {"factor 0 is black", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexColor(c, 0.0f); },
       {0xFF000000, 0xFF000000, 0xFF000000}},
      {"alpha 0.5", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexAlpha(c, 0.5f); },
       {0x40FF8040, 0x7F102030, 0x00FFFFFF}},
      {"water 0.25", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexWater(c, 0.25f); },
       {0x20FF8040, 0x3F102030, 0x00FFFFFF}},
      {"alpha 1.0 restores", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexAlpha(c, 1.0f); },
       {0x80FF8040, 0xFF102030, 0x00FFFFFF}},
      {"colour above 1 stays within a byte", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexColor(c, 2.0f); },
       {0xFFFFFF80, 0xFF204060, 0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    c.call(q, &child_);
    EXPECT_EQ(Colours(), c.expected) << c.form;
  }
}

TEST_F(VertexRewrite, AnUnchangedFirstVertexMeansNothingIsWritten) {
  QUORVEX& q = *engine_;
  struct Case {
    const char* form;
    void (*call)(QUORVEX&, CHILD_V20*);
  } cases[] = {
      {"factor 1.0", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexColor(c, 1.0f); }},
      // The model alpha of vertex 0 is not 255: compared with what is written, not with it.
      {"factor 0.5", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexColor(c, 0.5f); }},
      {"alpha 0.5", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexAlpha(c, 0.5f); }},
      {"colour", [](QUORVEX& e, CHILD_V20* c) { e.SetVertexColor(c, 0.1f, 0.2f, 0.3f, 0.4f); }},
  };
  for (const Case& c : cases) {
    c.call(q, &child_);
    // Vertex 0 keeps the value of the first call, so the second call stops after comparing it, and
    // the foreign colour in vertex 1 survives.
    Poke(1, 0x12345678);
    c.call(q, &child_);
    EXPECT_EQ(Colours()[1], 0x12345678u) << c.form << ": written a second time";
  }
  // Only the alpha byte of vertex 0 decides for the alpha form.
  q.SetVertexAlpha(&child_, 0.5f);
  Poke(0, 0x40000000);
  // Model alpha 0x80 times 0.5 is 0x40, which vertex 0 already has although its other channels are
  // now 0. The alpha form therefore skips the child even when its colours are out of date.
  Poke(1, 0x12345678);
  q.SetVertexAlpha(&child_, 0.5f);
  EXPECT_EQ(Colours()[1], 0x12345678u);
  // A changed value is written.
  q.SetVertexAlpha(&child_, 1.0f);
  // Factor 1.0 wants alpha 0x80 in vertex 0 and finds 0x40, so the whole child is rewritten.
  EXPECT_EQ(Colours()[1], 0xFF102030u);
}

TEST_F(VertexRewrite, ChildrenLeftAloneAndBuffersNeverOverrun) {
  QUORVEX& q = *engine_;
  const std::vector<DWORD> before = Colours();
  // Runs three setters that would each change the buffer if they got through, then compares it
  // with the state before the first call.
  auto untouched = [&](const char* what) {
    q.SetVertexColor(&child_, 0.5f);
    q.SetVertexColor(&child_, 0.1f, 0.1f, 0.1f, 0.1f);
    q.SetVertexAlpha(&child_, 0.5f);
    EXPECT_EQ(Colours(), before) << what;
  };
  child_.shadowProxy = 1;
  untouched("shadow proxy");
  child_.shadowProxy = 0;
  // A name that starts with an exclamation mark excludes the child in the same way as the
  // shadowProxy flag.
  child_.name[0] = '!';
  untouched("shadow caster");
  child_.name[0] = 'b';
  const int mesh = child_.meshIndex;
  // 2000 is the first number past the pool, and the very large one would reach far outside the
  // array if it were used as an index.
  for (int index : {-1, 2000, 1 << 30}) {
    child_.meshIndex = index;
    untouched("mesh record out of range");
  }
  child_.meshIndex = mesh;
  MESH_RECORD& rec = q.m_Meshes[mesh];
  const int vb = rec.vbIndex;
  rec.vbIndex = 2000;
  untouched("vertex-buffer record out of range");
  rec.vbIndex = vb;
  IDirect3DVertexBuffer8* main = q.m_VertexBuffers[vb].mainVB;
  // The buffer itself stays alive in the local pointer, and vb_ still reads it. The record gets it
  // back before the next case, so it is released normally at the end.
  q.m_VertexBuffers[vb].mainVB = nullptr;
  untouched("no main buffer");
  q.m_VertexBuffers[vb].mainVB = main;
  // Three failures match the three setter calls, one Lock each. A different number of locks would
  // leave a failure over or make the comparison's own Lock the failing one.
  qv::rec::FailNext("Lock", D3DERR_INVALIDCALL, 3);
  untouched("buffer cannot be locked");
  q.SetVertexColor(nullptr, 0.5f);
  q.SetVertexAlpha(nullptr, 0.5f);

  // More render vertices than the buffer holds: only those that exist are written.
  child_.renderVertexCount = 100;
  // The child claims 100 vertices where the buffer holds 3, so the loop must be limited by the
  // buffer size and not by the child's count.
  q.SetVertexColor(&child_, 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(Colours(), (std::vector<DWORD>{0xFF000000, 0xFF000000, 0xFF000000}));
  // A child without subsets feeds from its vertexCount model vertices.
  child_.renderVertexCount = 3;
  child_.subsetCount = 0;
  child_.vertexCount = 1;
  q.SetVertexColor(&child_, 1.0f);
  // Only vertex 0 is copied from the model; the other two keep the black of the step before.
  EXPECT_EQ(Colours(), (std::vector<DWORD>{0x80FF8040, 0xFF000000, 0xFF000000}));
}

TEST_F(VertexRewrite, DistanceFadeWritesTheChildsVertexAlpha) {
  QUORVEX& q = *engine_;
  const ABCD planes[6] = {{0, 0, 1, 1000}, {0, 0, -1, 1000}, {1, 0, 0, 1000},
                          {-1, 0, 0, 1000}, {0, -1, 0, 1000}, {0, 1, 0, 1000}};
  // Each plane lies 1000 units from the origin, so the boxes below are well inside and only the
  // distance decides.
  for (int i = 0; i < 6; ++i) q.m_FrustumPlanes[i] = planes[i];
  q.m_CameraAt = D3DXVECTOR3(0, 0, 0);
  // The eye is placed away from the look-at point to show which one counts. The box centre is
  // about 90.3 from the look-at point but only about 9.7 from the eye, which would give no fade at
  // all.
  q.m_CameraEye = D3DXVECTOR3(100, 0, 0);
  child_.radius = 1.0f;
  HandModel m(0);
  m.model.children = &child_;
  m.model.childCount = 1;
  m.model.keyCount = 1;
  // Box side 2, range 100: q = d^2 / 101^2. q = 0.8 fades to 0.8; q = 0.5 is fully visible.
  const float d = 101.0f * std::sqrt(0.8f);
  ASSERT_TRUE(q.InCamera(D3DXVECTOR3(d - 1, -1, -1), D3DXVECTOR3(d + 1, 1, 1), 100.0f, &m.model, 0));
  // Vertex 1 has model alpha 255, and 255 * 0.8 = 204. The tolerance of 1 allows for the fraction
  // being cut off.
  EXPECT_NEAR(static_cast<double>(Colours()[1] >> 24), 204.0, 1.0);
  const float near = 101.0f * std::sqrt(0.5f);
  ASSERT_TRUE(q.InCamera(D3DXVECTOR3(near - 1, -1, -1), D3DXVECTOR3(near + 1, 1, 1), 100.0f, &m.model, 0));
  // The centre is now about 71.4 away. The fade ends and the full model alpha is written back, so
  // nothing of the earlier 0.8 remains.
  EXPECT_EQ(Colours(), (std::vector<DWORD>{0x80FF8040, 0xFF102030, 0x00FFFFFF}));
}

// Makes a picture of four equal pixels, returned as a string because the scratch folder's Write is
// given text here.
std::string Bmp(uint32_t colour) {
  const qvtest::ImgBytes b = qvtest::BmpFile24(2, 2, std::vector<uint32_t>(4, colour));
  return std::string(b.begin(), b.end());
}

TEST_F(MeshPool, RestoreTextureStoresTheRecordsOfAKeptModel) {
  QUORVEX& q = *engine_;
  dir_.Write("tex/kept.bmp", Bmp(0xFF112233));
  dir_.Write("tex/later.bmp", Bmp(0xFF445566));
  dir_.Write("dropped.bmp", Bmp(0xFF778899));
  // One child, four subsets: kept texture, a texture the sweep closed, a missing file, no texture.
  TEXTURE_V20 materials[4] = {};
  std::snprintf(materials[0].folder, sizeof materials[0].folder, "tex\\");
  std::snprintf(materials[0].file, sizeof materials[0].file, "kept.bmp");
  std::snprintf(materials[1].folder, sizeof materials[1].folder, "tex\\");
  std::snprintf(materials[1].file, sizeof materials[1].file, "later.bmp");
  std::snprintf(materials[2].file, sizeof materials[2].file, "missing.bmp");
  materials[3].untextured = 1;
  // Entry s names the material of subset s, so the four subsets use the four materials in order.
  int32_t subsets[4] = {0, 1, 2, 3};
  HandModel kept(2);
  kept.model.materials = materials;
  kept.model.materialCount = 4;
  CHILD_V20& child = kept.children[0];
  child.subsets = subsets;
  child.subsetCount = 4;
  child.renderVertexCount = 3;
  child.faceCount = 1;
  Build(child, 4);
  // A second child without faces is skipped.
  CHILD_V20& flat = kept.children[1];
  flat.subsets = subsets;
  flat.subsetCount = 1;
  flat.renderVertexCount = 3;
  Build(flat, 1);

  // The texture to be dropped is created first, so the kept one is not at the start of the record
  // list when the sweep runs.
  const int dropped = q.CreateTexture("dropped.bmp");
  const int keptRecord = q.CreateTexture("tex\\kept.bmp");
  ASSERT_GE(dropped, 0);
  ASSERT_GE(keptRecord, 0);
  // The texture's address is remembered because record numbers may change in the sweep. The same
  // address afterwards proves that it was reused.
  IDirect3DTexture8* keptTexture = q.m_Textures[q.m_TextureRecords[keptRecord].slot];
  // The scene switch: only the kept texture is marked, the sweep closes the others.
  q.CheckSceneTexture(&kept.model);
  // The sweep must follow the marking, since it closes whatever the check did not mark.
  q.ReleaseSceneTexture();
  ASSERT_EQ(q.IsTexture("dropped.bmp"), -1);
  MESH_SUBSET* sub = q.m_Meshes[child.meshIndex].meshSubsets;
  // The numbers are recognisable fillers: a subset still holding one was skipped, while -1 means
  // that a texture was wanted and could not be made.
  for (int s = 0; s < 4; ++s) sub[s].textureRecord = 1500 + s;  // numbers from before the sweep
  q.m_Meshes[flat.meshIndex].meshSubsets[0].textureRecord = 77;

  q.RestoreTexture(&kept.model);
  // The lookup uses the bare file name although the record was created with its folder, so the
  // folder does not take part in the match.
  EXPECT_EQ(sub[0].textureRecord, q.IsTexture("kept.bmp"));
  EXPECT_EQ(q.m_Textures[q.m_TextureRecords[sub[0].textureRecord].slot], keptTexture) << "not loaded again";
  EXPECT_GE(sub[1].textureRecord, 0);
  EXPECT_EQ(sub[1].textureRecord, q.IsTexture("later.bmp"));
  EXPECT_EQ(sub[2].textureRecord, -1) << "a texture that cannot be made";
  EXPECT_EQ(sub[3].textureRecord, 1503) << "untextured material";
  EXPECT_EQ(q.m_Meshes[flat.meshIndex].meshSubsets[0].textureRecord, 77);
  // A child whose record number lies beyond the pool is skipped.
  child.meshIndex = 2000;
  q.RestoreTexture(&kept.model);
  // Null is accepted too. Both of these calls only have to return without touching a record.
  q.RestoreTexture(nullptr);
}

TEST_F(MeshPool, RestoreTextureInReleaseModeReadsTheTextureArchive) {
  QUORVEX& q = *engine_;
  const qvtest::ImgBytes bmp = qvtest::BmpFile24(2, 2, std::vector<uint32_t>(4, 0xFF102030));
  const std::vector<uint8_t> abs = qvtest::BuildAbs({{"stone.bmp", std::vector<uint8_t>(bmp.begin(), bmp.end())}});
  dir_.Write("data/texture.abs", std::string(abs.begin(), abs.end()));
  dir_.Write("stone.bmp", Bmp(0xFFFFFFFF));  // a loose file of the same name is not taken
  // The path and the release flag must be set before RestoreTexture, because they decide that
  // textures come from the archive in that folder.
  q.SetTexturePath("data\\");
  q.SetReleaseVer(true);
  TEXTURE_V20 material = {};
  std::snprintf(material.file, sizeof material.file, "stone.bmp");
  int32_t subset = 0;
  HandModel model(1);
  model.model.materials = &material;
  model.model.materialCount = 1;
  CHILD_V20& child = model.children[0];
  child.subsets = &subset;
  child.subsetCount = 1;
  child.renderVertexCount = 3;
  child.faceCount = 1;
  Build(child, 1);
  q.RestoreTexture(&model.model);
  const int record = q.m_Meshes[child.meshIndex].meshSubsets[0].textureRecord;
  ASSERT_GE(record, 0);
  IDirect3DTexture8* texture = q.m_Textures[q.m_TextureRecords[record].slot];
  ASSERT_NE(texture, nullptr);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  D3DSURFACE_DESC d;
  texture->GetLevelDesc(0, &d);
  // The loose file is white and the archived one is 0xFF102030, so the first pixel tells which of
  // the two was loaded.
  EXPECT_EQ(qv::img::PixelToArgb(d.Format, static_cast<const uint8_t*>(lr.pBits)), 0xFF102030u);
  texture->UnlockRect(0);
}

TEST_F(MeshPool, RestoreTextureInReleaseModeOpensMoviesAsLooseFiles) {
  // Model textures come from the archive, but a material's movie is a file of its own in the
  // texture folder: it becomes a video record that shows the key's frame.
  QUORVEX& q = *engine_;
  qvtest::AviContent movie;
  movie.width = 4;
  movie.height = 2;
  movie.rate = 15;
  for (int f = 0; f < 3; ++f) movie.frames.push_back(qvtest::PatternFrame(4, 2, f));
  // The archive exists but has no movie in it, so the movie can only come from the loose file.
  const std::vector<uint8_t> abs = qvtest::BuildAbs({{"other.bmp", std::vector<uint8_t>(16, 0)}});
  dir_.Write("data/texture.abs", std::string(abs.begin(), abs.end()));
  qvtest::WriteBytes(dir_.Sub("data/screen.avi"), qvtest::BuildAvi(movie));
  q.SetTexturePath("data\\");
  q.SetReleaseVer(true);
  TEXTURE_V20 material = {};
  std::snprintf(material.folder, sizeof material.folder, "maps\\");
  // The material says maps\Screen.avi while the file is data/screen.avi. The material's folder is
  // thus left out of the path, and the difference in case must not matter.
  std::snprintf(material.file, sizeof material.file, "Screen.avi");
  int32_t subset = 0;
  HandModel model(1);
  model.model.materials = &material;
  model.model.materialCount = 1;
  CHILD_V20& child = model.children[0];
  child.subsets = &subset;
  child.subsetCount = 1;
  child.renderVertexCount = 3;
  child.faceCount = 1;
  Build(child, 1);
  q.RestoreTexture(&model.model);
  const int record = q.m_Meshes[child.meshIndex].meshSubsets[0].textureRecord;
  ASSERT_GE(record, 0);
  const QUORVEXMESH_TEXTURE& r = q.m_TextureRecords[record];
  EXPECT_EQ(r.kind, 2);
  EXPECT_STREQ(r.fileName, "Screen.avi");
  ASSERT_NE(r.video, nullptr);
  ASSERT_GE(r.video->slot, 0);
  // The frame number wraps around the three frames: 4 modulo 3 is 1, so the second picture has to
  // be in the texture.
  q.SetTexture(record, 4);  // frame 4 of 3: picture 1
  IDirect3DTexture8* frames = q.m_Textures[r.video->slot];
  IDirect3DBaseTexture8* bound = nullptr;
  q.m_Device->GetTexture(0, &bound);
  EXPECT_EQ(bound, frames);
  // GetTexture adds a reference to the texture it returns, which has to be given back or the
  // texture would outlive its record.
  if (bound) bound->Release();
  D3DLOCKED_RECT lr;
  ASSERT_EQ(frames->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  const BYTE* p = static_cast<const BYTE*>(lr.pBits);
  EXPECT_EQ((qvtest::Bgr{p[0], p[1], p[2]}), qvtest::PixelOf(1, 0, 0));
  frames->UnlockRect(0);
  // The device holds a reference to a bound texture, so it is unbound before TearDown closes the
  // engine.
  q.m_Device->SetTexture(0, nullptr);
}

}  // namespace
