// Per-frame vertex updates: morph positions, scrolling and sphere-mapped coordinates.
#include <cstring>
#include <vector>

#include "engine/meshes/mesh_fixture.h"

namespace {

using meshtest::ChildSpec;
using meshtest::Model;
using meshtest::Vtx;

// Checks the per-frame updates by reading the vertex buffer back after each call. The fixture
// starts the engine for every test; a test builds a model, has CreateMesh make its buffers, runs
// an update and compares what Main copies out. CreateMesh has to come before any update or read,
// since Main finds the buffer through the child's mesh index. AddMorph gives positions that encode
// frame and vertex, so a blended x shows which two frames were mixed and by how much.
class VertexUpdates : public enginetest::EngineTest {
 protected:
  // A failed ASSERT here makes the test framework skip the test body, but TearDown still runs.
  void SetUp() override { ASSERT_TRUE(Init()); }
  void TearDown() override {
    engine_->ReleaseMesh();
    engine_->Close();
  }
  std::vector<RENDER_VERTEX> Main(const CHILD_V20& c) {
    IDirect3DVertexBuffer8* vb = engine_->m_VertexBuffers[engine_->m_Meshes[c.meshIndex].vbIndex].mainVB;
    D3DVERTEXBUFFER_DESC d{};
    vb->GetDesc(&d);
    std::vector<RENDER_VERTEX> out(d.Size / sizeof(RENDER_VERTEX));
    BYTE* bytes = nullptr;
    // Offset 0 and size 0 lock the whole buffer. The pointer holds only until Unlock, so the bytes
    // are copied out before it.
    EXPECT_EQ(vb->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(out.data(), bytes, d.Size);
    vb->Unlock();
    return out;
  }
  // A morph child of 3 vertices whose frame f puts vertex j at (10 f + j, 0, 0).
  int AddMorph(Model& m, int frames, int own) {
    ChildSpec s;
    // Vertex 2 rests at z 1 while the morph frames all have z 0, so a z of 0 in the buffer proves
    // that the position was replaced.
    s.vertices = {Vtx(0, 0, 0), Vtx(1, 0, 0), Vtx(2, 0, 1)};
    s.faces = {{0, 1, 2}};
    s.matrixMode = 2;
    s.matrices.assign(static_cast<size_t>(m.model.keyCount), meshtest::Ident());
    s.morphFrames = frames;
    s.ownKeyCount = own;
    for (int f = 0; f < frames; ++f) {
      for (int j = 0; j < 3; ++j) s.morph.push_back(D3DXVECTOR3(float(10 * f + j), 0, 0));
    }
    return m.AddChild(s);
  }
};

TEST_F(VertexUpdates, KeysMapToBlendedFrames) {
  Model m(30);
  m.AddMaterial("", "", 1);
  const int i = AddMorph(m, 10, 30);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_ACTOR));
  struct Case {
    int key;
    float x0;  // vertex 0's x
  };
  // 30 keys over 10 frames give 3 keys a frame. Key 14 is frame 4 plus 2/3 towards frame 5; key 29
  // is frame 9 plus 2/3 towards frame 0, as the cycle closes; key 44 wraps to 14.
  const Case cases[] = {{14, 40 + 10 * 2.0f / 3}, {29, 90 - 90 * 2.0f / 3}, {0, 0}, {3, 10}, {44, 40 + 10 * 2.0f / 3}};
  for (const Case& c : cases) {
    // The return is false even though the positions are written, so the buffer is what shows the
    // update.
    EXPECT_FALSE(engine_->MarkAniVertex(&m.model, i, c.key));
    const std::vector<RENDER_VERTEX> v = Main(m.child(i));
    EXPECT_NEAR(v[0].pos.x, c.x0, 1e-4) << "key " << c.key;
    EXPECT_NEAR(v[2].pos.x, c.x0 + 2, 1e-4) << "key " << c.key;
    EXPECT_FLOAT_EQ(v[2].pos.z, 0.0f);
    EXPECT_FLOAT_EQ(v[2].u, 2.0f) << "texture coordinates stay";
  }
  // Every key its own frame when frames and keys agree; an own key count of 0 does not divide.
  Model exact(10);
  exact.AddMaterial("", "", 1);
  const int e = AddMorph(exact, 10, 0);
  ASSERT_TRUE(engine_->CreateMesh(&exact.model, MESH_ACTOR));
  engine_->MarkAniVertex(&exact.model, e, 7);
  EXPECT_FLOAT_EQ(Main(exact.child(e))[0].pos.x, 70.0f);
}

TEST_F(VertexUpdates, AnimatedModelsWrapInsideTheActionAndBlendSwitches) {
  Model m(90);
  m.AddMaterial("", "", 1);
  const int i = AddMorph(m, 30, 90);  // step 3
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_ACTOR));
  QUORVEXANI_V20 ani{};
  ani.model = &m.model;
  ani.actionStart = 30;
  ani.actionEnd = 60;
  // The next frame would be 20, at key 60, where the action ends, so the blend goes back to frame
  // 10 at the action's start: 190 - 60 = 130.
  engine_->MarkAniVertex(&ani, i, 59);  // frame 19, 2/3 towards frame 10
  EXPECT_NEAR(Main(m.child(i))[0].pos.x, 190 + (100 - 190) * 2.0f / 3, 1e-3);
  ani.curAction = 1;
  ani.playAction = 2;
  ani.blendFromKey = 30;  // frame 10
  ani.blendToKey = 60;    // frame 20
  ani.switchDelay = 3;
  // While the two actions differ, the blend keys alone set the pose; key 7 has no part in it.
  // Frames 10 and 20 at weight 0.6 give x 160.
  engine_->MarkAniVertex(&ani, i, 7);
  EXPECT_NEAR(Main(m.child(i))[0].pos.x, 100 + 100 * 0.6f, 1e-3);
  ani.blendToKey = 60000;  // beyond the frames: held to the last
  // The last frame is 29, with x 290, so the result is 100 + 190 * 0.6 = 214.
  engine_->MarkAniVertex(&ani, i, 7);
  EXPECT_NEAR(Main(m.child(i))[0].pos.x, 100 + 190 * 0.6f, 1e-3);
}

TEST_F(VertexUpdates, Dot3MorphNeedsTheBuffer) {
  Model m(10);
  m.AddMaterial("", "", 1);
  const int i = AddMorph(m, 10, 10);
  engine_->SetRender(0, 0, 1.0f, 0);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_ACTOR));
  EXPECT_FALSE(engine_->MarkAniDOT3Vertex(&m.model, i, 3));
  engine_->ReleaseSceneVB(&m.model);
  // The setting takes effect when CreateMesh builds the buffers, so the old ones are released and
  // the mesh is made again.
  engine_->SetRender(0, 1, 1.0f, 0);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_ACTOR));
  EXPECT_TRUE(engine_->MarkAniDOT3Vertex(&m.model, i, 3));
}

TEST_F(VertexUpdates, PingPongAndSwingScrolling) {
  Model m;
  m.AddMaterial("", "", 1);
  ChildSpec s;
  s.vertices = {Vtx(0, 0, 0), Vtx(1, 0, 0), Vtx(0, 0, 1)};
  s.faces = {{0, 1, 2}};
  m.AddChild(s);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_EFFECT));
  TEXTURE_V20& t = m.model.materials[0];
  t.uvMode = 2;
  t.uSpeed = 0.25f;
  for (int n = 0; n < 4; ++n) engine_->MarkUV(&m.model, 0, 0, 0);
  // Vertex 1 starts at u 1. Three steps go forward and the fourth, which completes a travel of 1,
  // already goes back: 1 + 0.75 - 0.25 = 1.5.
  EXPECT_FLOAT_EQ(Main(m.child(0))[1].u, 1.5f);
  EXPECT_FLOAT_EQ(t.uSpeed, -0.25f);
  EXPECT_FLOAT_EQ(t.uTravel, 0.0f);

  t.uvMode = 3;
  t.uSpeed = 0.01f;
  t.uTravel = 0.5f;
  t.uvPhase = 0.0f;
  engine_->MarkUV(&m.model, 0, 0, 0);
  // The travel grows first, from 0.5 to 0.51, and its 0.042 part is added on top of the speed.
  EXPECT_NEAR(Main(m.child(0))[1].u, 1.5f + 0.01f + 0.51f * 0.042f, 1e-5);
  EXPECT_FLOAT_EQ(t.uSpeed, 0.01f);
  // Past the limit the phase flips and the direction turns.
  t.uTravel = 1.3f;
  engine_->MarkUV(&m.model, 0, 0, 0);
  EXPECT_FLOAT_EQ(t.uvPhase, 1.0f);
  EXPECT_FLOAT_EQ(t.uSpeed, -0.01f);
  // A material or child beyond the model is left alone.
  engine_->MarkUV(&m.model, 0, 5, 0);
  engine_->MarkUV(&m.model, 3, 0, 0);
}

TEST_F(VertexUpdates, SphereMapWritesEachVertexOfTheSubsetOnce) {
  Model m;
  m.AddMaterial("", "", 1);
  ChildSpec s;
  s.vertices = {Vtx(0, 0, 0), Vtx(1, 0, 0), Vtx(0, 0, 1), Vtx(1, 0, 1)};
  for (MODEL_VERTEX& v : s.vertices) v.normal = D3DXVECTOR3(2, 0, 0);
  s.faces = {{0, 1, 2}, {2, 1, 0}};
  m.AddChild(s);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_EFFECT));
  const D3DXMATRIX id = meshtest::Ident();
  engine_->m_Device->SetTransform(D3DTS_WORLD, &id);
  engine_->m_Device->SetTransform(D3DTS_VIEW, &id);
  engine_->MarkEyeUV(&m.child(0), 0, id);
  const std::vector<RENDER_VERTEX> v = Main(m.child(0));
  // The normal (2, 0, 0) counts as (1, 0, 0), and x / 2 + 0.5 gives u 1, v 0.5. Without scaling to
  // unit length u would be 1.5.
  EXPECT_FLOAT_EQ(v[1].u, 1.0f);
  EXPECT_FLOAT_EQ(v[1].v, 0.5f);
  EXPECT_FLOAT_EQ(v[3].u, 1.0f) << "vertex 3 is in no face of the subset";
  EXPECT_FLOAT_EQ(v[3].v, 1.0f);
}

}  // namespace
