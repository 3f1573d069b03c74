// Mesh creation on the recording device: buffers are locked and read back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/meshes/mesh_fixture.h"

namespace {

using meshtest::ChildSpec;
using meshtest::Model;
using meshtest::Vtx;

// Builds meshes from hand-made models and compares what lands in the vertex and index buffers, the
// mesh records, the materials and the log with worked-out values. SetUp starts the device; each
// test then sets any render or texture state, calls a creation method and reads back through the
// helpers here, which follow a child's meshIndex to its record and on to the buffer slot. Refused
// children and full pools are covered too: CreateMesh still returns true there, so the tests look
// at meshIndex and the log instead. TearDown releases the meshes before closing the engine.
class MeshCreate : public enginetest::EngineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Init()); }
  void TearDown() override {
    engine_->ReleaseMesh();
    engine_->Close();
  }
  // Copies the whole buffer out as vertices of type V. The element count comes from the buffer's
  // byte size, so V has to be the layout the buffer was created with; the lock is dropped before
  // the copy is returned.
  template <typename V>
  std::vector<V> Read(IDirect3DVertexBuffer8* vb) {
    D3DVERTEXBUFFER_DESC d{};
    EXPECT_EQ(vb->GetDesc(&d), D3D_OK);
    std::vector<V> out(d.Size / sizeof(V));
    BYTE* bytes = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(out.data(), bytes, out.size() * sizeof(V));
    vb->Unlock();
    return out;
  }
  std::vector<WORD> ReadIB(int slot) {
    IDirect3DIndexBuffer8* ib = engine_->m_IndexBuffers[slot];
    D3DINDEXBUFFER_DESC d{};
    EXPECT_EQ(ib->GetDesc(&d), D3D_OK);
    // Indices are 16 bits wide, so the count is half the byte size.
    std::vector<WORD> out(d.Size / 2);
    BYTE* bytes = nullptr;
    EXPECT_EQ(ib->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(out.data(), bytes, d.Size);
    ib->Unlock();
    return out;
  }
  // The child needs a mesh already: a meshIndex of -1 would index before the record array. Tests
  // where creation may fail check it first.
  std::vector<RENDER_VERTEX> MainVertices(const CHILD_V20& c) {
    const MESH_RECORD& m = engine_->m_Meshes[c.meshIndex];
    return Read<RENDER_VERTEX>(engine_->m_VertexBuffers[m.vbIndex].mainVB);
  }
  std::vector<DWORD> Colours(const CHILD_V20& c) {
    std::vector<DWORD> out;
    for (const RENDER_VERTEX& v : MainVertices(c)) out.push_back(v.color);
    return out;
  }
  // Compares whole lines, so a message with another child's name or number does not count.
  int LogCount(const std::string& line) {
    int n = 0;
    for (const std::string& l : LogLines()) n += l == line;
    return n;
  }
  // One vertex is made for each colour, at (0, 0, 0), (1, 0, 1), (2, 0, 0) and so on. The single
  // face uses corners 0, 1 and 2, so a valid child needs at least three colours.
  ChildSpec Tri(const std::string& name, std::vector<DWORD> colours, int subset = 0) {
    ChildSpec s;
    s.name = name;
    for (size_t i = 0; i < colours.size(); ++i) s.vertices.push_back(Vtx(float(i), 0, float(i % 2), subset, colours[i]));
    s.faces = {{0, 1, 2}};
    return s;
  }
};

TEST_F(MeshCreate, SceneModeKeepsColourAndLiftsOpaqueAndClearAlpha) {
  Model m;
  m.AddMaterial("", "", 1, ALPHA_NONE);
  m.AddMaterial("", "", 1, ALPHA_BLEND);
  m.AddChild(Tri("plain", {0xFF102030, 0x00405060, 0x80708090}));
  ChildSpec blend = Tri("blend", {0xFF102030, 0x00405060, 0x80708090});
  blend.subsets = {1};
  m.AddChild(blend);
  m.AddChild(Tri("$shadow", {0xFF102030, 0x00405060, 0x80708090}));
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_SCENE));
  // Without blending, alpha FF and alpha 00 both become A0, while a value in between, 80, is kept.
  EXPECT_EQ(Colours(m.child(0)), (std::vector<DWORD>{0xA0102030, 0xA0405060, 0x80708090}));
  // Under a blending material the alpha is forced to FF whatever it was; the colour part stays.
  EXPECT_EQ(Colours(m.child(1)), (std::vector<DWORD>{0xFF102030, 0xFF405060, 0xFF708090}));
  // A name starting with '$' overrides the vertex colours altogether, so the three corners come
  // out equal.
  EXPECT_EQ(Colours(m.child(2)), (std::vector<DWORD>(3, 0xC8DCDCDC)));
  // A scene buffer is static and managed.
  D3DVERTEXBUFFER_DESC d{};
  engine_->m_VertexBuffers[engine_->m_Meshes[m.child(0).meshIndex].vbIndex].mainVB->GetDesc(&d);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  // The pool and usage are tested because a scene mesh is filled once and then left alone by these
  // tests, unlike the effect and actor buffers below, which are expected to be dynamic.
  EXPECT_EQ(d.Usage & D3DUSAGE_DYNAMIC, 0u);
}

TEST_F(MeshCreate, FixedColourAndEffectModes) {
  struct Case {
    int mode;
    // True when the child uses the second material, which is flagged as untextured.
    bool lone;
    DWORD colour;
  };
  const Case cases[] = {
      {MESH_FIXED_COLOR, false, 0xDCDCDCDC}, {MESH_LIGHTMAP, false, 0xDCDCDCDC},
      {MESH_FIXED_COLOR, true, 0xC8C8C8C8},  {MESH_LIGHTMAP, true, 0xC8C8C8C8},
      {MESH_EFFECT, false, 0x11223344},      {MESH_EFFECT, true, 0x7FFF3F00},
      {MESH_ACTOR, true, 0x7FFF3F00},
  };
  for (const Case& c : cases) {
    Model m;
    dir_.Write("t.bmp", meshtest::Bmp(0xFF0000FF));
    m.AddMaterial("", "t.bmp", 0);
    m.AddMaterial("", "", 1);
    ChildSpec s = Tri("c", {0x11223344, 0x11223344, 0x11223344});
    if (c.lone) s.subsets = {1};
    const int i = m.AddChild(s);
    // The child colour 1, 0.25, 0, 0.5 becomes 7FFF3F00 in alpha, red, green, blue order.
    // Fractions are cut, not rounded: 0.5 * 255 = 127.5 gives 7F and 0.25 * 255 = 63.75 gives 3F.
    m.child(i).color[0] = 1.0f;
    m.child(i).color[1] = 0.25f;
    m.child(i).color[2] = 0.0f;
    m.child(i).color[3] = 0.5f;
    ASSERT_TRUE(engine_->CreateMesh(&m.model, c.mode));
    ASSERT_GE(m.child(i).meshIndex, 0);
    EXPECT_EQ(Colours(m.child(i)), std::vector<DWORD>(3, c.colour)) << "mode " << c.mode << " lone " << c.lone;
    D3DVERTEXBUFFER_DESC d{};
    engine_->m_VertexBuffers[engine_->m_Meshes[m.child(i).meshIndex].vbIndex].mainVB->GetDesc(&d);
    const bool dynamic = c.mode == MESH_EFFECT || c.mode == MESH_ACTOR;
    EXPECT_EQ(d.Pool, dynamic ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED);
    EXPECT_EQ((d.Usage & D3DUSAGE_DYNAMIC) != 0, dynamic);
    // Gives the buffers back in each round, while the model that refers to them still exists.
    engine_->ReleaseSceneVB(&m.model);
  }
}

TEST_F(MeshCreate, FacesGoToTheSubsetAllTheirCornersCarry) {
  dir_.Write("tex/a.bmp", meshtest::Bmp(0xFF112233));
  dir_.Write("tex/b.TGA.bmp", meshtest::Bmp(0xFF112233));
  Model m;
  m.AddMaterial("tex\\", "a.bmp");
  m.AddMaterial("tex\\", "b.bmp");  // not found: no index buffer
  ChildSpec s;
  // The last argument is the vertex's subset: corners 0 to 2 carry 0 and corners 3 to 5 carry 1. A
  // face is sorted by these numbers, not by the child's subset list.
  s.vertices = {Vtx(0, 0, 0, 0), Vtx(1, 0, 0, 0), Vtx(0, 0, 1, 0), Vtx(1, 0, 1, 1), Vtx(2, 0, 1, 1), Vtx(2, 0, 2, 1)};
  s.faces = {{0, 1, 2}, {0, 1, 3}, {3, 4, 5}, {2, 1, 0}};
  s.subsets = {0, 1};
  m.AddChild(s);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_SCENE));
  const MESH_RECORD& rec = engine_->m_Meshes[m.child(0).meshIndex];
  ASSERT_EQ(rec.meshSubsetCount, 2);
  EXPECT_EQ(rec.meshSubsets[0].subsetFaces, 2);
  ASSERT_GE(rec.meshSubsets[0].ibSlot, 0);
  // The first and last faces are packed one after the other, in their original order, with the
  // corner order of each kept.
  EXPECT_EQ(ReadIB(rec.meshSubsets[0].ibSlot), (std::vector<WORD>{0, 1, 2, 2, 1, 0}));
  EXPECT_GE(rec.meshSubsets[0].textureRecord, 0);
  EXPECT_EQ(m.model.materials[0].texWidth, 2);
  EXPECT_EQ(m.model.materials[0].texHeight, 2);
  // Face {0, 1, 3} carries subsets 0, 0, 1 and is in neither subset.
  EXPECT_EQ(rec.meshSubsets[1].subsetFaces, 1);
  EXPECT_EQ(rec.meshSubsets[1].textureRecord, -1);
  EXPECT_EQ(rec.meshSubsets[1].ibSlot, -1);
}

TEST_F(MeshCreate, TgaTexturesBecomeBlendLitAndDescribeTheirFormat) {
  const qvtest::ImgBytes tga = qvtest::TgaFile(2, 32, 1, 1, 8, qvtest::ImgBytes{1, 2, 3, 4});
  dir_.Write("skin.TgA", std::string(tga.begin(), tga.end()));
  Model m;
  m.AddMaterial("", "skin.TgA");
  m.AddChild(Tri("c", {0xFF000000, 0xFF000000, 0xFF000000}));
  engine_->SetTextureFormat(4);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_SCENE));
  ASSERT_GE(engine_->m_Meshes[m.child(0).meshIndex].meshSubsets[0].textureRecord, 0);
  // The material was added with alpha type 0; loading a file with this extension changes it, and
  // the mixed case of "TgA" does not prevent that.
  EXPECT_EQ(m.model.materials[0].alphaType, ALPHA_BLEND_LIT);
  // Texture format 4 gives four bits to each of the four channels, hence the 16 bits expected
  // below.
  EXPECT_EQ(m.model.materials[0].texFormat, D3DFMT_A4R4G4B4);
  EXPECT_EQ(m.model.materials[0].texBits, 16);
}

TEST_F(MeshCreate, SkyChildrenLoadFullColourAndTheFormatIsPutBack) {
  dir_.Write("g.bmp", meshtest::Bmp(0xFF112233));
  dir_.Write("s.bmp", meshtest::Bmp(0xFF445566));
  Model m;
  m.AddMaterial("", "g.bmp");
  m.AddMaterial("", "s.bmp");
  m.AddChild(Tri("ground", {0xFF000000, 0xFF000000, 0xFF000000}));
  ChildSpec sky = Tri("#sky", {0xFF000000, 0xFF000000, 0xFF000000});
  // Each child has a material of its own, so the two texture formats can be told apart afterwards.
  sky.subsets = {1};
  m.AddChild(sky);
  engine_->SetTextureFormat(4);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_SCENE));
  EXPECT_EQ(m.model.materials[0].texFormat, D3DFMT_A4R4G4B4);
  // The '#' child's texture gets eight bits per channel although format 4 was asked for.
  EXPECT_EQ(m.model.materials[1].texFormat, D3DFMT_A8R8G8B8);
  // The switch to full colour must not outlast the call, or textures loaded later would use it as
  // well.
  EXPECT_EQ(engine_->m_TextureFormat, 4);
}

TEST_F(MeshCreate, LayersAreBakedByTheirFirstMatrixUnlessMarkedWorldSpace) {
  Model m;
  m.AddMaterial("", "", 1);
  ChildSpec a = Tri("$ground", {0, 0, 0});
  a.matrices = {meshtest::Move(10, 20, 30)};
  ChildSpec b = Tri("$1world", {0, 0, 0});
  b.matrices = {meshtest::Move(10, 20, 30)};
  ChildSpec c = Tri("%walk", {0, 0, 0});
  c.matrices = {meshtest::Move(0, 5, 0)};
  ChildSpec marker = Tri("+hand", {0, 0, 0});
  m.AddChild(a);
  m.AddChild(b);
  m.AddChild(c);
  m.AddChild(marker);
  // Both are set to -1 so that the values checked below must come from this build.
  engine_->m_ShadowChild = -1;
  engine_->m_CollisionChild = -1;
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_SCENE));
  // Vertex 1 starts at (1, 0, 1), and adding the translation (10, 20, 30) gives (11, 20, 31). The
  // model's own array is changed here, not a copy.
  EXPECT_EQ(m.child(0).vertices[1].pos, D3DXVECTOR3(11, 20, 31));
  // The '1' after the '$' marks the layer as already in world space, so its matrix is not applied.
  EXPECT_EQ(m.child(1).vertices[1].pos, D3DXVECTOR3(1, 0, 1));
  EXPECT_EQ(m.child(2).vertices[2].pos, D3DXVECTOR3(2, 5, 0));
  // The buffer keeps the positions as stored.
  EXPECT_EQ(MainVertices(m.child(0))[1].pos, D3DXVECTOR3(1, 0, 1));
  // Children 0 and 1 are both '$' layers, and the later one is remembered.
  EXPECT_EQ(engine_->m_ShadowChild, 1);
  EXPECT_EQ(engine_->m_CollisionChild, 2);
  EXPECT_EQ(LogCount("[ $ground 影子層:0 ]"), 1);
  EXPECT_EQ(LogCount("[ $1world 影子層:1 ]"), 1);
  EXPECT_EQ(LogCount("[ %walk 碰撞層:2 ]"), 1);
  EXPECT_EQ(m.child(3).meshIndex, -1) << "markers get no mesh";
  // Only the scene mode bakes.
  Model actor;
  actor.AddMaterial("", "", 1);
  ChildSpec d = Tri("$x", {0, 0, 0});
  d.matrices = {meshtest::Move(10, 20, 30)};
  actor.AddChild(d);
  ASSERT_TRUE(engine_->CreateMesh(&actor.model, MESH_EFFECT));
  // A '$' name alone is not enough: in effect mode the stored vertices stay where they were.
  EXPECT_EQ(actor.child(0).vertices[1].pos, D3DXVECTOR3(1, 0, 1));
}

TEST_F(MeshCreate, ExtraFileVerticesAreZeroAndBadChildrenAreSkippedWhole) {
  Model m;
  m.AddMaterial("", "", 1);
  ChildSpec wide = Tri("wide", {0xFF010203, 0xFF010203, 0xFF010203});
  wide.vertexCount = 40;  // V beyond the three stored render vertices
  m.AddChild(wide);
  ChildSpec badCorner = Tri("badcorner", {0, 0, 0});
  // Three vertices have the numbers 0 to 2, so corner 3 is the first one out of range.
  badCorner.faces = {{0, 1, 3}};
  m.AddChild(badCorner);
  ChildSpec badMaterial = Tri("badmaterial", {0, 0, 0});
  badMaterial.subsets = {7};
  m.AddChild(badMaterial);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_ACTOR));
  const std::vector<RENDER_VERTEX> v = MainVertices(m.child(0));
  // The buffer is sized by the child's vertexCount, 40, and not by the three vertices that are
  // stored. The other 37 have no source data and must read as zero.
  ASSERT_EQ(v.size(), 40u);
  EXPECT_EQ(v[2].pos, D3DXVECTOR3(2, 0, 0));
  for (size_t j = 3; j < v.size(); ++j) EXPECT_EQ(v[j].pos, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(m.child(1).meshIndex, -1);
  EXPECT_EQ(m.child(2).meshIndex, -1);
  EXPECT_EQ(LogCount("[ badcorner 模型資料錯誤:1 ]"), 1);
  EXPECT_EQ(LogCount("[ badmaterial 模型資料錯誤:2 ]"), 1);
  // The one good child took record 0, so 1 is the next free record if the two refused children
  // took none.
  EXPECT_EQ(engine_->GetFreeMesh(), 1) << "nothing of a skipped child is taken";
}

TEST_F(MeshCreate, AFullPoolFailsTheChildCleanly) {
  Model m;
  m.AddMaterial("", "", 1);
  m.AddChild(Tri("a", {0, 0, 0}));
  IDirect3DVertexBuffer8* held[MESH_POOL_SIZE] = {};
  for (int i = 0; i < MESH_POOL_SIZE; ++i) {
    // Each slot gets a real device buffer, so the pool is full in the same way as after ordinary
    // use and a release finds an actual object in every slot.
    ASSERT_EQ(engine_->m_Device->CreateVertexBuffer(36, 0, 0, D3DPOOL_MANAGED, &held[i]), D3D_OK);
    engine_->m_VertexBuffers[i].mainVB = held[i];
  }
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_SCENE));
  // The call as a whole still succeeds; the child without a buffer is marked by -1.
  EXPECT_EQ(m.child(0).meshIndex, -1);
  EXPECT_EQ(LogCount("[ Vertex Buffer 無法再使用 ]"), 1);
}

TEST_F(MeshCreate, ScaleMeshScalesAboutTheModelOrigin) {
  Model m(2);
  m.AddMaterial("", "", 1);
  m.AddChild(Tri("a", {0, 0, 0}));
  m.child(0).matrices[0] = meshtest::Move(1, 0, 0);
  ChildSpec keyed = Tri("b", {0, 0, 0});
  keyed.matrixMode = 1;
  keyed.matrices = {meshtest::Move(1, 0, 0), meshtest::Move(0, 3, 0)};
  m.AddChild(keyed);
  // Factors of 1 must leave the matrix exactly equal, which is why it is compared without a
  // tolerance.
  engine_->ScaleMesh(&m.model, 1, 1, 1);
  EXPECT_EQ(m.child(0).matrices[0], meshtest::Move(1, 0, 0));
  engine_->ScaleMesh(&m.model, 2, 2, 2);
  // The scale is applied after the child's own matrix, so the translation doubles along with the
  // axes. Scaling about the child's origin would have left x at 1.
  D3DXMATRIX want = meshtest::Move(2, 0, 0);
  want._11 = want._22 = want._33 = 2;
  EXPECT_EQ(m.child(0).matrices[0], want);
  // The second key of an animated child is scaled too: 3 * 2 = 6. The child above stores a single
  // matrix although the model has two keys, so the loop has to go by matrixMode.
  EXPECT_FLOAT_EQ(m.child(1).matrices[1]._42, 6.0f);
  EXPECT_FLOAT_EQ(m.child(1).matrices[1]._22, 2.0f);
}

TEST_F(MeshCreate, LargeSubsetsKeepEveryFace) {
  dir_.Write("t.bmp", meshtest::Bmp(0xFF112233));
  Model m;
  m.AddMaterial("", "t.bmp");
  ChildSpec s;
  s.vertices = {Vtx(0, 0, 0), Vtx(1, 0, 0), Vtx(0, 0, 1)};
  // 30000 faces need 90000 indices, more than a 16-bit counter can hold. The index values
  // themselves stay at 0 to 2, so 16-bit indices still fit.
  s.faces.assign(30000, {0, 1, 2});
  m.AddChild(s);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_SCENE));
  const MESH_SUBSET& sub = engine_->m_Meshes[m.child(0).meshIndex].meshSubsets[0];
  EXPECT_EQ(sub.subsetFaces, 30000);
  EXPECT_EQ(ReadIB(sub.ibSlot).size(), 90000u);
}

TEST_F(MeshCreate, ActorModeBuildsTheDot3BufferWithTheTangent) {
  // The second argument switches bump mapping on, and it has to be set before CreateMesh for the
  // extra buffer to be built.
  engine_->SetRender(0, 1, 50.0f, 0);
  Model m;
  m.AddMaterial("", "", 1);
  m.AddChild(Tri("a", {0, 0, 0}));
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_ACTOR));
  // The bump-map buffer sits in the same pool slot as the main one, reached by the same vbIndex.
  IDirect3DVertexBuffer8* dot3 = engine_->m_VertexBuffers[engine_->m_Meshes[m.child(0).meshIndex].vbIndex].dot3VB;
  ASSERT_NE(dot3, nullptr);
  const std::vector<DOT3_VERTEX> v = Read<DOT3_VERTEX>(dot3);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].pos, D3DXVECTOR3(1, 0, 1));
  EXPECT_FLOAT_EQ(v[1].tangent.x, 0.5f);
}

}  // namespace

namespace {

TEST_F(MeshCreate, AFullIndexPoolGivesBackWhatTheChildHadTaken) {
  Model m;
  m.AddMaterial("", "", 1);
  m.AddMaterial("", "", 1);
  ChildSpec s = Tri("a", {0, 0, 0});
  s.subsets = {0, 1};
  m.AddChild(s);
  IDirect3DIndexBuffer8* held[MESH_POOL_SIZE] = {};
  // One slot stays free: the first subset takes it, and the second then finds the pool full when
  // the child is half built.
  for (int i = 0; i < MESH_POOL_SIZE - 1; ++i) {
    ASSERT_EQ(engine_->m_Device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &held[i]), D3D_OK);
    engine_->m_IndexBuffers[i] = held[i];
  }
  // Counted after the pool is filled, so the held buffers are part of the baseline and any
  // difference later belongs to the failed child.
  const size_t before = qv::rec::LiveResources(engine_->m_Device).size();
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_SCENE));
  EXPECT_EQ(m.child(0).meshIndex, -1);
  EXPECT_EQ(LogCount("[ Index Buffer 無法再使用 ]"), 1);
  EXPECT_EQ(qv::rec::LiveResources(engine_->m_Device).size(), before) << "the first subset's buffer went back";
  // The last slot, the mesh record and the vertex buffer slot all have to be empty again. A
  // leftover in any of them would use up the pool a little more with each failure.
  EXPECT_EQ(engine_->m_IndexBuffers[MESH_POOL_SIZE - 1], nullptr);
  EXPECT_EQ(engine_->GetFreeMesh(), 0);
  EXPECT_EQ(engine_->m_VertexBuffers[0].mainVB, nullptr);
}

TEST_F(MeshCreate, ToolFormSwitchesTheRenderModeAndBuildsWhatItNames) {
  Model m;
  m.AddMaterial("", "", 1);
  ChildSpec s;
  s.vertices = {Vtx(0, 0, 0), Vtx(1, 0, 0), Vtx(0, 0, 1), Vtx(-1, 0, 0)};
  s.faces = {{0, 1, 2}, {0, 2, 3}};
  s.name = "$lay";
  s.matrices = {meshtest::Move(0, 7, 0)};
  m.AddChild(s);
  // The settings come first and the vertex mode last, so one call does the work of SetRender and
  // CreateMesh. Here render mode 2 asks for level of detail, and the 1 after it for bump mapping.
  ASSERT_TRUE(engine_->CreateMesh(&m.model, 2, 1, 20.0f, 3, nullptr, 0, MESH_ACTOR));
  EXPECT_GE(m.child(0).meshIndex, 0);
  EXPECT_EQ(m.child(0).lodCount, 4);
  EXPECT_EQ(engine_->m_RenderMode, 2);
  EXPECT_EQ(engine_->m_Dot3, 1);
  EXPECT_EQ(engine_->m_NoLOD, 0);
  // All four vertices start at y = 0, so the check holds whichever one the level-of-detail build
  // has moved to the front.
  EXPECT_FLOAT_EQ(m.child(0).vertices[0].pos.y, 7.0f) << "layers are baked whatever the vertex mode";
  EXPECT_EQ(LogCount("[ Use DOT3 BumpMap ]"), 1);
  EXPECT_EQ(LogCount("[ Use LOD Render ]"), 1);
  // The meshes of the previous round are given back before the same model is built again.
  engine_->ReleaseSceneVB(&m.model);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, 1, 0, 0.0f, 0, nullptr, 0, MESH_SCENE));
  EXPECT_EQ(LogCount("[ Use BSP Render ]"), 1);
  EXPECT_EQ(engine_->m_RenderMode, 1);
  EXPECT_EQ(engine_->m_NoLOD, 1);
  // With a dialog item the progress line is logged for every child (the text goes to the item).
  engine_->ReleaseSceneVB(&m.model);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, 0, 0, 0.0f, 0, nullptr, 1001, MESH_SCENE));
  // The line shows the child's index, the child count and its name.
  EXPECT_EQ(LogCount("Create D3D Mesh(0/1):$lay"), 1);
  EXPECT_EQ(LogCount("[ Use Normal Render ]"), 1);
}

TEST_F(MeshCreate, LightMapSkinAndKeyMeshes) {
  dir_.Write("c.bmp", meshtest::Bmp(0xFF112233));
  dir_.Write("l.bmp", meshtest::Bmp(0xFF445566));
  Model m, light;
  m.AddMaterial("", "c.bmp");
  light.AddMaterial("", "l.bmp");
  ChildSpec s = Tri("a", {0xFF010203, 0xFF010203, 0xFF010203});
  m.AddChild(s);
  // The light model differs from the colour model in u alone, so a texture coordinate in the
  // buffer shows which model it came from.
  for (MODEL_VERTEX& v : s.vertices) v.u = 0.75f;
  light.AddChild(s);
  ASSERT_TRUE(engine_->CreateShadowMesh(&m.model, &light.model, 0, 0, 0.0f, nullptr, 0));
  EXPECT_EQ(engine_->m_RenderMode, 4);
  const MESH_RECORD& rec = engine_->m_Meshes[m.child(0).meshIndex];
  EXPECT_GE(rec.meshSubsets[0].textureRecord, 0);
  EXPECT_GE(rec.meshSubsets[0].lightMapRecord, 0);
  EXPECT_EQ(light.model.materials[0].texWidth, 2);
  const std::vector<LIGHTMAP_VERTEX> lv = Read<LIGHTMAP_VERTEX>(engine_->m_VertexBuffers[rec.vbIndex].lightMapVB);
  // The first coordinate set is the colour model's, where u equals x and vertex 1 has x = 1. The
  // second set is the light model's.
  EXPECT_FLOAT_EQ(lv[1].u, 1.0f);
  EXPECT_FLOAT_EQ(lv[1].u2, 0.75f);

  // The map runs backwards, so skin vertex 0 must take its position from child vertex 2, at x = 2.
  // An unmapped copy would give x = 0.
  WORD map[3] = {2, 1, 0};
  float weights[3] = {0.25f, 0.5f, 1.0f};
  QuorvexSkin skins[2];
  skins[0].vertexMap = map;
  skins[0].weights = weights;
  skins[0].skinVertexCount = 3;
  // The child has three vertices, so 9 is out of range. One bad skin must not stop the valid one
  // in the same call.
  WORD bad[1] = {9};
  skins[1].vertexMap = bad;
  skins[1].weights = weights;
  skins[1].skinVertexCount = 1;
  EXPECT_EQ(engine_->CreateSkinMesh(&m.model, 0, skins, 2), 0);
  ASSERT_GE(skins[0].skinMesh, 0);
  EXPECT_EQ(skins[1].skinMesh, -1) << "a skin vertex beyond the child is refused";
  const std::vector<SKIN_VERTEX> sv =
      Read<SKIN_VERTEX>(engine_->m_VertexBuffers[engine_->m_Meshes[skins[0].skinMesh].vbIndex].skinVB);
  EXPECT_EQ(sv[0].pos, D3DXVECTOR3(2, 0, 0));
  EXPECT_FLOAT_EQ(sv[0].weight, 0.25f);
  EXPECT_EQ(engine_->m_RenderMode, MESH_SKIN);

  ChildSpec k = Tri("k", {0, 0, 0});
  k.matrixMode = 2;
  // Morph positions are stored frame by frame with three to a frame, so vertex 2 of frame 1 is
  // entry 1 * 3 + 2 = 5, the (7, 0, 0) expected below.
  k.morphFrames = 2;
  k.morph = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0),
             D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(6, 0, 0), D3DXVECTOR3(7, 0, 0)};
  Model km;
  km.AddMaterial("", "", 1);
  km.AddChild(k);
  // The filler 9 is neither a failure mark nor the first free record, so a slot that was not
  // written stands out.
  int32_t keyMeshes[3] = {9, 9, 9};
  // The array is borrowed from this test; Model does not free it, and the pointer is cleared at
  // the end before the array goes out of scope.
  km.child(0).keyMeshes = keyMeshes;
  engine_->SetAniMesh(&km.child(0), 1);
  ASSERT_GE(keyMeshes[1], 0);
  const std::vector<MORPH_VERTEX> mv =
      Read<MORPH_VERTEX>(engine_->m_VertexBuffers[engine_->m_Meshes[keyMeshes[1]].vbIndex].keyVB);
  EXPECT_EQ(mv[2].pos, D3DXVECTOR3(7, 0, 0));
  engine_->SetAniMesh(&km.child(0), 2);
  EXPECT_EQ(keyMeshes[2], -1) << "no third frame";
  km.child(0).keyMeshes = nullptr;
}

}  // namespace
