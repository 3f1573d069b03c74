// Fast-scene render lists and their renderer on the recording device: what the markers file and
// drop, the occluder hiding, the sky spin, the sort orders, texture binds per change, the blended
// modes' vertex values, the reflective layer and the hidden list; and the simple object renderer.
#include <cmath>
#include <cstddef>

#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_fixture.h"

namespace enginetest {
namespace {

// Drives the engine's scene markers, sorting and renderers on a recording device, then checks the
// lists and the device calls that come out. The usual path is to build a scene into scene_ with
// SceneBuilder, mark it so that m_RenderLists fills, render one list, and read the recorded calls
// back. Much of the input is engine state rather than arguments: m_FrameKey, m_ViewRange and the
// camera must be set before marking, while m_PickNear and m_Env matter when drawing. Marking again
// refills the lists, so hidden flags set on the entries last only until the next marking.
static_assert(offsetof(RENDER_LIST, stamp) == 0, "RENDER_LIST layout");
static_assert(offsetof(RENDER_LIST, count) == 4, "RENDER_LIST layout");
// With stamp at 0 and count at 4, items at 8 leaves no room for padding or another field. A change
// ahead of the array stops the build here instead of shifting entries at run time.
static_assert(offsetof(RENDER_LIST, items) == 8, "RENDER_LIST layout");

// Shared ground for the tests: one scene, three textures and readers for the recorded calls.
// Engine settings changed by a test are put back by hand in several places, because the fixture
// resets just the view range, the camera and the texture records.
class FastSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    StartEngine();
    // The range is wide enough that small scenes near the origin pass the distance test. Tests
    // about culling lower it themselves.
    engine_->m_ViewRange = 100000.0f;
    engine_->m_CameraEye = D3DXVECTOR3(0, 0, -100);
    engine_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
    // Texture records 1 to 3 on slots 1 to 3.
    for (int i = 1; i <= 3; ++i) {
      // Slot, record and array index are the same number, so a recorded bind of textures_[2] can
      // be read directly as texture record 2.
      textures_[i] = MakeTexture(2, 2, [i](UINT, UINT) { return 0xFF000000u | static_cast<DWORD>(i); });
      PutSlot(i, textures_[i]);
      engine_->m_TextureRecords[i].kind = 1;
      engine_->m_TextureRecords[i].slot = i;
    }
  }
  void TearDown() override {
    // Close goes through engine_, so it has to run before the base class tears down. It covers
    // scene_ alone; a test that builds another scene closes that one itself.
    engine_->Close(&scene_);
    for (int i = 1; i <= 3; ++i) {
      engine_->m_TextureRecords[i] = QUORVEXMESH_TEXTURE{};
    }
    SceneTest::TearDown();
  }

  RENDER_LIST& List(int n) { return engine_->m_RenderLists[n]; }
  // Returns the textures bound to stage 0, in call order. Repeats are kept, which is what lets a
  // test count redundant binds.
  std::vector<const void*> Binds() {
    std::vector<const void*> out;
    for (const qv::rec::Call& c : qv::rec::CallsNamed(device_, "SetTexture"))
      if (!c.args.empty() && c.args[0] == 0) out.push_back(c.object);
    return out;
  }
  // Collects each world matrix set since the log was last cleared, in call order. Clear the log
  // first, or matrices of an earlier draw take the front places.
  std::vector<D3DMATRIX> Worlds() {
    std::vector<D3DMATRIX> out;
    for (const qv::rec::Call& c : qv::rec::CallsNamed(device_, "SetTransform"))
      if (!c.args.empty() && c.args[0] == D3DTS_WORLD) out.push_back(c.matrix);
    return out;
  }
  std::vector<qv::rec::Call> IndexedDraws() { return qv::rec::CallsNamed(device_, "DrawIndexedPrimitive"); }
  // Follows child to mesh to vertex buffer record and reads the colour of vertex 0 in the main
  // buffer. The blended modes write their fade into the buffer, so the value is meaningful after
  // the draw, not before.
  DWORD VertexColor(int child) {
    const CHILD_V20& c = scene_.children[child];
    IDirect3DVertexBuffer8* vb = engine_->m_VertexBuffers[engine_->m_Meshes[c.meshIndex].vbIndex].mainVB;
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, D3DLOCK_READONLY);
    const DWORD color = reinterpret_cast<RENDER_VERTEX*>(bytes)[0].color;
    vb->Unlock();
    return color;
  }

  QUORVEXOBJ_V20 scene_{};
  IDirect3DTexture8* textures_[4] = {};
};

// The scene has 130 children with 10 opaque groups each, 1300 in all, against a list that takes
// 1200. The groups of children 120 to 129 are therefore dropped, while the blended child after
// them must still be filed.
TEST_F(FastSceneTest, FullOpaqueListKeepsTheFirstGroupsInChildAndSubsetOrder) {
  SceneBuilder b(*engine_);
  const int opaque = b.Material({});
  MaterialPlan blended;
  blended.alphaType = ALPHA_BLEND;
  const int alpha = b.Material(blended);
  ChildPlan c;
  c.materials = std::vector<int>(10, opaque);
  c.textures = {1};
  b.Child(c);
  c.sharedMesh = 0;
  for (int i = 1; i < 130; ++i) b.Child(c);  // 1300 opaque groups
  ChildPlan last;
  last.materials = {alpha, alpha};
  last.textures = {2};
  b.Child(last);
  b.Build(&scene_);
  engine_->m_FaceCount = 0;
  EXPECT_EQ(engine_->MarkFastScene(&scene_), 0);
  ASSERT_EQ(List(FAST_OPAQUE).count, 1200);
  for (int i = 0; i < 1200; ++i) {
    // Ten groups per child make the index split evenly: entry 1199 is child 119, subset 9.
    ASSERT_EQ(List(FAST_OPAQUE).items[i].child, i / 10) << i;
    ASSERT_EQ(List(FAST_OPAQUE).items[i].subset, i % 10) << i;
  }
  EXPECT_EQ(List(FAST_ALPHA).count, 2);
  EXPECT_EQ(List(FAST_ALPHA).items[0].child, 130);
  EXPECT_EQ(List(FAST_ALPHA).items[1].material, alpha);
  // The child names one texture for two materials, and the second subset gets it too.
  EXPECT_EQ(List(FAST_ALPHA).items[1].texture, 2);
  // Faces are counted once per accepted child, including the ten children whose groups no longer
  // fitted.
  EXPECT_EQ(engine_->m_FaceCount, 131 * 2);
  // Children 0 to 119 had been counted when child 119 filed the last entry, so the stamp is 240
  // and not the final 262.
  EXPECT_EQ(List(FAST_OPAQUE).stamp, 120 * 2);  // m_FaceCount when the last entry went in
  EXPECT_EQ(List(FAST_DOF_OPAQUE).count, 0);     // no depth of field
  EXPECT_EQ(List(FAST_DOF_ALPHA).count, 0);
  // With no texture remembered after marking, the first draw that follows has to bind.
  EXPECT_EQ(engine_->m_LastTexture, -1);
}

TEST_F(FastSceneTest, GroupTestAndListChoice) {
  SceneBuilder b(*engine_, 10);
  const int opaque = b.Material({});
  MaterialPlan fading;
  fading.fade = 1;
  const int fades = b.Material(fading);
  MaterialPlan untextured;
  untextured.untextured = 1;
  const int plain = b.Material(untextured);
  MaterialPlan late;
  late.fadeFirst = 5;
  const int window = b.Material(late);
  ChildPlan c;
  // One subset per outcome: 0 is listed as opaque, 1 as blended, 2 is dropped for its untextured
  // material, 3 depends on the key, and 4 is dropped because its texture is -1.
  c.materials = {opaque, fades, plain, window, opaque};
  c.textures = {1, 1, 1, 1, -1};
  b.Child(c);
  ChildPlan sky;
  sky.name = "#sky";
  sky.materials = {opaque, fades};
  sky.faceCount = 0;  // sky children are listed without faces
  sky.boxMax = D3DXVECTOR3(1, 1, -5000);
  sky.boxMin = D3DXVECTOR3(-1, -1, -5002);  // far behind the camera
  b.Child(sky);
  ChildPlan layer;
  // Children whose names begin with '%' or '$' are expected in none of the lists counted below.
  layer.name = "%collide";
  b.Child(layer);
  layer.name = "$shadow";
  b.Child(layer);
  b.Build(&scene_);
  engine_->m_ViewRange = 100.0f;
  // The scene is built with 10 keys, so 13 wraps to 3, which lies before the window's first key 5.
  engine_->m_FrameKey = 13;  // key 3: the late window is shut
  ASSERT_EQ(engine_->MarkFastScene(&scene_), 0);
  ASSERT_EQ(List(FAST_OPAQUE).count, 1);
  EXPECT_EQ(List(FAST_OPAQUE).items[0].subset, 0);
  ASSERT_EQ(List(FAST_ALPHA).count, 1);  // alphaType 0 with fade 1 is blended
  EXPECT_EQ(List(FAST_ALPHA).items[0].subset, 1);
  EXPECT_EQ(List(FAST_SKY_OPAQUE).count, 1);
  EXPECT_EQ(List(FAST_SKY_ALPHA).count, 1);
  // The sky list's stamp is expected to be 0, unlike the opaque list, where it follows the face
  // count.
  EXPECT_EQ(List(FAST_SKY_OPAQUE).stamp, 0);
  EXPECT_EQ(List(FAST_SKY_OPAQUE).items[0].child, 1);
  // Key 6 is past 5, so subset 3 joins subset 0 and the count rises to 2.
  engine_->m_FrameKey = 6;
  engine_->MarkFastScene(&scene_);
  EXPECT_EQ(List(FAST_OPAQUE).count, 2);

  // A null scene, or one without children, changes nothing.
  QUORVEXOBJ_V20 empty{};
  EXPECT_EQ(engine_->MarkFastScene(nullptr), 1);
  EXPECT_EQ(engine_->MarkFastScene(&empty), 1);
  EXPECT_EQ(engine_->MarkDoF(&empty), 1);
  EXPECT_EQ(engine_->MarkFastScene(&empty, 10.0f), 1);
  // The two entries from the last good marking are still there: the refused calls return 1 before
  // any list is emptied.
  EXPECT_EQ(List(FAST_OPAQUE).count, 2);
}

// Three copies of one box stand at z = 5000 and differ only in neverCulled. With a range of 500
// just the copy with value 1 survives, which shows that the exemption tests for exactly 1 and not
// for any nonzero value.
TEST_F(FastSceneTest, CullingKeepsNeverCulledChildrenAndCountsAcceptedFaces) {
  SceneBuilder b(*engine_);
  const int m = b.Material({});
  ChildPlan near;
  near.textures = {1};
  b.Child(near);
  ChildPlan far = near;
  far.matrix = Translation(0, 0, 5000);
  b.Child(far);
  far.neverCulled = 1;
  b.Child(far);
  far.neverCulled = 2;  // culled as usual
  b.Child(far);
  (void)m;
  b.Build(&scene_);
  engine_->m_ViewRange = 500.0f;
  engine_->m_FaceCount = 0;
  engine_->MarkFastScene(&scene_);
  ASSERT_EQ(List(FAST_OPAQUE).count, 2);
  EXPECT_EQ(List(FAST_OPAQUE).items[0].child, 0);
  EXPECT_EQ(List(FAST_OPAQUE).items[1].child, 2);
  // The local corner (1, 1, 1) moved by the translation of 5000 along z gives 5001.
  EXPECT_EQ(List(FAST_OPAQUE).items[1].boxMax, D3DXVECTOR3(1, 1, 5001));  // corners carried by the world
  // Two accepted children with two faces each; the culled ones add nothing.
  EXPECT_EQ(engine_->m_FaceCount, 4);
  engine_->m_NoCull = 1;
  engine_->MarkFastScene(&scene_);
  EXPECT_EQ(List(FAST_OPAQUE).count, 4);
  engine_->m_NoCull = 0;

  // The range form: distance only, stored corners, '#' at any distance, lists 0 and 1 only.
  List(FAST_SKY_OPAQUE).count = 7;
  // Here neverCulled gives no exemption: child 2 is dropped with the other distant copies, leaving
  // child 0.
  engine_->MarkFastScene(&scene_, 500.0f);
  EXPECT_EQ(List(FAST_OPAQUE).count, 1);
  EXPECT_EQ(List(FAST_OPAQUE).items[0].boxMax, D3DXVECTOR3(1, 1, 1));
  // The made-up count of 7 survives, so this form does not even clear the sky list.
  EXPECT_EQ(List(FAST_SKY_OPAQUE).count, 7);
  List(FAST_SKY_OPAQUE).count = 0;
}

TEST_F(FastSceneTest, DepthOfFieldLayerFillsListsTwoAndThreeAndWritesBoxes) {
  SceneBuilder b(*engine_, 10);
  const int opaque = b.Material({});
  MaterialPlan blended;
  blended.alphaType = ALPHA_HALF;
  const int half = b.Material(blended);
  ChildPlan c;
  c.materials = {opaque, half};
  c.textures = {1};
  b.Child(c);
  b.Child(c);
  ChildPlan sky = c;
  sky.name = "#sky";  // the depth-of-field marker tests no names
  b.Child(sky);
  b.Build(&scene_);
  for (int child : {1, 2}) {
    // Children 1 and 2 go into the layer and child 0 stays out, so both destinations are checked
    // in one marking.
    scene_.children[child].words208[0] = 1;  // near layer, keys 0..5
    scene_.children[child].words208[1] = 0;
    scene_.children[child].words208[2] = 5;
  }
  engine_->m_FrameKey = 2;
  engine_->MarkFastScene(&scene_);
  EXPECT_EQ(List(FAST_DOF_OPAQUE).count, 0);  // depth of field off
  engine_->m_DepthOfField = 1;
  // A stale slot: the marker must write its box and hidden flag.
  List(FAST_DOF_OPAQUE).items[0].hidden = 1;
  List(FAST_DOF_OPAQUE).items[0].boxMax = D3DXVECTOR3(9, 9, 9);
  List(FAST_SKY_OPAQUE).count = 3;
  engine_->m_FaceCount = 0;
  EXPECT_EQ(engine_->MarkDoF(&scene_), 0);
  EXPECT_EQ(List(FAST_OPAQUE).count, 1);
  EXPECT_EQ(List(FAST_ALPHA).count, 1);
  EXPECT_EQ(List(FAST_DOF_OPAQUE).count, 2);
  EXPECT_EQ(List(FAST_DOF_ALPHA).count, 2);
  EXPECT_EQ(List(FAST_DOF_OPAQUE).items[0].hidden, 0);
  EXPECT_EQ(List(FAST_DOF_OPAQUE).items[0].boxMax, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(List(FAST_SKY_OPAQUE).count, 3);  // lists 4 and 5 untouched
  // Three children with two accepted groups each give 6 groups of 2 faces, so 12. MarkFastScene
  // would count the same children once each and reach 6.
  EXPECT_EQ(engine_->m_FaceCount, 6 * 2);     // the child's faces once per accepted group
  engine_->m_FrameKey = 7;                    // outside the layer's keys
  engine_->MarkDoF(&scene_);
  EXPECT_EQ(List(FAST_DOF_OPAQUE).count, 0);
  // Outside keys 0 to 5 the layer's children are not lost; they join child 0 in the ordinary
  // opaque list.
  EXPECT_EQ(List(FAST_OPAQUE).count, 3);
  engine_->m_DepthOfField = 0;
  List(FAST_SKY_OPAQUE).count = 0;
}

// Takes the turn in the plane of the first two axes from the matrix's first column. A uniform
// scale cancels out in atan2. The result lies between -pi and pi, so differences between two
// readings must be folded before they are compared.
float SpinOf(const D3DXMATRIX& world) { return std::atan2(world._21, world._11); }

TEST_F(FastSceneTest, SpinningSkyTurnsOneThousandthPerChildPerTick) {
  SceneBuilder b(*engine_);
  b.Material({});
  ChildPlan spin;
  spin.name = "##clouds";
  spin.textures = {1};
  b.Child(spin);
  b.Build(&scene_);
  engine_->m_TimeFlag[3] = 1;
  engine_->MarkFastScene(&scene_);
  const float a0 = SpinOf(List(FAST_SKY_OPAQUE).items[0].world);
  engine_->MarkFastScene(&scene_);
  const float a1 = SpinOf(List(FAST_SKY_OPAQUE).items[0].world);
  // The remainder folds the difference across the wrap. If a0 is 3.1412, the next angle reads
  // about -3.1410; the raw difference of -6.2822 becomes 0.001 again.
  EXPECT_NEAR(std::remainder(a1 - a0, 6.2831855f), 0.001f, 1e-5);
  // With the tick flag down, marking files the child again at the angle it already had, so the
  // spin follows ticks and not the number of markings.
  engine_->m_TimeFlag[3] = 0;
  engine_->MarkFastScene(&scene_);
  EXPECT_NEAR(SpinOf(List(FAST_SKY_OPAQUE).items[0].world), a1, 1e-6);
}

// The children share one running angle that moves on by 0.001 for each of them. Starting at t, the
// first marking gives t and t + 0.001, and the second begins at t + 0.002. That is why the two
// differ from each other and each turns by 0.002 per marking.
TEST_F(FastSceneTest, TwoSpinningChildrenTurnTwiceAsFastAndOutOfStep) {
  SceneBuilder b(*engine_);
  b.Material({});
  ChildPlan spin;
  spin.name = "##a";
  spin.textures = {1};
  b.Child(spin);
  spin.name = "##b";
  b.Child(spin);
  b.Build(&scene_);
  engine_->m_TimeFlag[3] = 1;
  engine_->MarkFastScene(&scene_);
  const float a0 = SpinOf(List(FAST_SKY_OPAQUE).items[0].world);
  const float b0 = SpinOf(List(FAST_SKY_OPAQUE).items[1].world);
  engine_->MarkFastScene(&scene_);
  const float a1 = SpinOf(List(FAST_SKY_OPAQUE).items[0].world);
  EXPECT_NEAR(std::remainder(b0 - a0, 6.2831855f), 0.001f, 1e-5);
  EXPECT_NEAR(std::remainder(a1 - a0, 6.2831855f), 0.002f, 1e-5);
}

TEST_F(FastSceneTest, AutoAlphaHidesUprightFlatAndTallObjectsOnTheLookRay) {
  SceneBuilder b(*engine_);
  b.Material({});
  // Eye and target are both at height 50 and x = 0, so the look ray runs straight along z and a
  // box is on it when its x and y extents enclose that line.
  engine_->m_CameraEye = D3DXVECTOR3(0, 50, -500);
  engine_->m_CameraAt = D3DXVECTOR3(0, 50, 0);
  // The upper corner comes first and the lower one second, in the order of boxMax and boxMin.
  auto box = [&](const char* name, D3DXVECTOR3 hi, D3DXVECTOR3 lo, int neverCulled) {
    ChildPlan c;
    c.name = name;
    c.textures = {1};
    c.boxMax = hi;
    c.boxMin = lo;
    c.neverCulled = neverCulled;
    b.Child(c);
  };
  box("pillar", D3DXVECTOR3(10, 100, -190), D3DXVECTOR3(-10, 0, -210), 0);          // hidden
  box("wall", D3DXVECTOR3(5, 100, -100), D3DXVECTOR3(-5, 0, -500), 0);             // 10 x 100 x 400: never
  box("kept", D3DXVECTOR3(10, 100, -290), D3DXVECTOR3(-10, 0, -310), 2);           // neverCulled 2
  box("aside", D3DXVECTOR3(210, 100, -190), D3DXVECTOR3(190, 0, -210), 0);         // off the ray
  box("slab", D3DXVECTOR3(200, 55, -100), D3DXVECTOR3(-200, 45, -120), 0);         // flat and wide
  box("tower", D3DXVECTOR3(50, 400, -350), D3DXVECTOR3(-50, 0, -370), 1);          // tall; neverCulled 1
  box("cube", D3DXVECTOR3(100, 100, -50), D3DXVECTOR3(-100, 0, -70), 0);           // 200 wide: no rule
  b.Build(&scene_);
  engine_->MarkFastScene(&scene_);
  ASSERT_EQ(List(FAST_OPAQUE).count, 7);
  EXPECT_EQ(engine_->MarkSceneAutoAlpha(&scene_, 1), 0);
  // A second argument of 1 returns 0 and leaves each entry visible.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(List(FAST_OPAQUE).items[i].hidden, 0);
  // The return value is the number of entries hidden: pillar, slab and tower.
  EXPECT_EQ(engine_->MarkSceneAutoAlpha(&scene_, 0), 3);
  const int expected[7] = {1, 0, 0, 0, 1, 1, 0};
  // Entry i can be matched with child i because every box has one group and marking files them in
  // child order.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(List(FAST_OPAQUE).items[i].hidden, expected[i]) << scene_.children[i].name;
  // A null scene gives 0, meaning nothing hidden, whereas the markers answer 1 for it.
  EXPECT_EQ(engine_->MarkSceneAutoAlpha(nullptr, 0), 0);
  engine_->MarkFastScene(&scene_);  // marking writes hidden = 0 again
  EXPECT_EQ(List(FAST_OPAQUE).items[0].hidden, 0);
}

TEST_F(FastSceneTest, SortFastSceneOrdersByTextureAscending) {
  SceneBuilder b(*engine_);
  b.Material({});
  ChildPlan c;
  c.materials = {0, 0, 0, 0, 0};
  // Texture 0 is a valid record and stays listed; only negative numbers such as -1 mean no
  // texture. The repeated 1 checks that equal textures end up side by side.
  c.textures = {3, 1, 2, 1, 0};
  b.Child(c);
  b.Build(&scene_);
  engine_->MarkFastScene(&scene_);
  engine_->SortFastScene(FAST_OPAQUE);
  ASSERT_EQ(List(FAST_OPAQUE).count, 5);
  const int textures[5] = {0, 1, 1, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(List(FAST_OPAQUE).items[i].texture, textures[i]);
  engine_->SortFastScene(-1);  // no such list: nothing
  engine_->SortFastScene(99);
}

TEST_F(FastSceneTest, OpaqueListBindsOncePerTextureChange) {
  SceneBuilder b(*engine_);
  b.Material({});
  ChildPlan c;
  c.materials = {0, 0, 0, 0};
  // In child order the textures alternate and would need four binds. The renderer sorts the list
  // itself, giving 1, 1, 2, 2 and two binds, without a call to SortFastScene.
  c.textures = {2, 1, 2, 1};
  b.Child(c);
  b.Build(&scene_);
  engine_->MarkFastScene(&scene_);
  qv::rec::ClearCalls(device_);
  engine_->SetTextureState(2);
  EXPECT_EQ(engine_->RenderFastScene(&scene_, FAST_OPAQUE), 0);
  EXPECT_EQ(IndexedDraws().size(), 4u);
  EXPECT_EQ(Binds(), (std::vector<const void*>{textures_[1], textures_[2]}));
  EXPECT_EQ(engine_->m_LastTexture, 2);
  for (const qv::rec::Call& d : IndexedDraws()) {
    EXPECT_EQ(d.fvf, static_cast<DWORD>(D3DFVF_RENDER_VERTEX));
    EXPECT_EQ(d.stride, 36u);
    // The arguments are triangle list, lowest vertex 0, 4 vertices, first index 0 and 2 triangles.
    EXPECT_EQ(d.args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 0, 4, 0, 2}));
  }
  // Drawn again in the same frame: the first entry's texture differs from the last bound one.
  qv::rec::ClearCalls(device_);
  engine_->RenderFastScene(&scene_, FAST_OPAQUE);
  // The first pass ended on texture 2 and the sorted list starts with 1, so both textures are
  // bound again.
  EXPECT_EQ(Binds().size(), 2u);
  // The object renderer binds around the statistics: the next fast draw binds again.
  engine_->m_LastTexture = 1;
  QUORVEXOBJ_V20 other{};
  SceneBuilder ob(*engine_);
  ob.Material({});
  ChildPlan oc;
  oc.textures = {1};
  ob.Child(oc);
  ob.Build(&other);
  engine_->RenderObj(&other, D3DXVECTOR3(0, 0, 0), 0.0f);
  EXPECT_EQ(engine_->m_LastTexture, -1);
  engine_->Close(&other);
}

TEST_F(FastSceneTest, ASeeThroughPassAfterTheCharactersBindsItsOwnTexture) {
  SceneBuilder b(*engine_);
  const int opaque = b.Material({});
  MaterialPlan blended;
  blended.alphaType = ALPHA_BLEND;
  const int alpha = b.Material(blended);
  ChildPlan wall;
  wall.materials = {opaque};
  wall.textures = {1};
  b.Child(wall);
  ChildPlan glass;
  glass.materials = {alpha};
  // The glass has the same texture as the wall on purpose. If the renderer relied on the texture
  // remembered from the opaque pass, it would skip the bind and draw the glass with a character's
  // texture.
  glass.textures = {1};
  b.Child(glass);
  b.Build(&scene_);
  engine_->MarkFastScene(&scene_);
  engine_->RenderFastScene(&scene_, FAST_OPAQUE);
  // Between the passes the characters are drawn: one binds its texture through its record, one
  // binds a texture of its own directly.
  for (const bool throughRecord : {true, false}) {
    SCOPED_TRACE(throughRecord ? "record" : "direct");
    // The first way passes through the engine, which can take note of the new texture. The second
    // goes straight to the device, so m_LastTexture cannot reflect it.
    if (throughRecord) engine_->SetTexture(2, 0);
    else device_->SetTexture(0, textures_[3]);
    qv::rec::ClearCalls(device_);
    engine_->RenderFastScene(&scene_, FAST_ALPHA);
    ASSERT_EQ(IndexedDraws().size(), 1u);
    EXPECT_EQ(Binds(), (std::vector<const void*>{textures_[1]})) << "the glass is drawn with its own texture";
  }
}

TEST_F(FastSceneTest, EmptyOrUnknownListsAndGuards) {
  SceneBuilder b(*engine_);
  b.Material({});
  ChildPlan c;
  c.materials = {0, 0};
  c.textures = {1, 2};
  b.Child(c);
  b.Build(&scene_);
  engine_->MarkFastScene(&scene_);
  qv::rec::ClearCalls(device_);
  EXPECT_EQ(engine_->RenderFastScene(nullptr, FAST_OPAQUE), 1);
  QUORVEXOBJ_V20 empty{};
  EXPECT_EQ(engine_->RenderFastScene(&empty, FAST_OPAQUE), 1);
  // The refused calls return before touching the device, so not even a state change is recorded.
  EXPECT_TRUE(Calls().empty());
  // A valid but empty list is no error: the result is 0 and nothing is drawn.
  EXPECT_EQ(engine_->RenderFastScene(&scene_, FAST_SKY_OPAQUE), 0);
  EXPECT_TRUE(IndexedDraws().empty());
  // Nothing hidden: the hidden list draws nothing, whichever number names it.
  for (int list : {99, 6, -1}) EXPECT_EQ(engine_->RenderFastScene(&scene_, list), 0);
  EXPECT_TRUE(IndexedDraws().empty());
  // Hide the second entry: lists 99, 6 and -1 draw it alone, blended.
  List(FAST_OPAQUE).items[1].hidden = 1;
  for (int list : {99, 6, -1}) {
    qv::rec::ClearCalls(device_);
    StateReplay replay(device_, {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZWRITEENABLE}, {});
    engine_->RenderFastScene(&scene_, list);
    ASSERT_EQ(IndexedDraws().size(), 1u) << list;
    const StateReplay::Snapshot at = replay.AtDraws(Calls())[0];
    EXPECT_EQ(at.Render(D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(at.Render(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
    EXPECT_EQ(at.Render(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
    // Hidden occluders are blended but still write depth, unlike the entries of the blended list,
    // which are drawn with depth writes off.
    EXPECT_EQ(at.Render(D3DRS_ZWRITEENABLE), TRUE);
  }
  // And the opaque list leaves it out.
  qv::rec::ClearCalls(device_);
  engine_->RenderFastScene(&scene_, FAST_OPAQUE);
  EXPECT_EQ(IndexedDraws().size(), 1u);
}

TEST_F(FastSceneTest, BlendedListDrawsFarToNearFromTheNearPickPoint) {
  SceneBuilder b(*engine_);
  MaterialPlan blended;
  blended.alphaType = ALPHA_BLEND;
  b.Material(blended);
  // The depths are filed as 10, 30, 20, neither ascending nor descending, so an unsorted draw
  // cannot pass by chance.
  for (float z : {10.0f, 30.0f, 20.0f}) {
    ChildPlan c;
    c.textures = {1};
    c.matrix = Translation(0, 0, z);
    b.Child(c);
  }
  b.Build(&scene_);
  engine_->MarkFastScene(&scene_);
  engine_->m_PickNear = D3DXVECTOR3(0, 0, 0);
  qv::rec::ClearCalls(device_);
  engine_->RenderFastScene(&scene_, FAST_ALPHA);
  std::vector<D3DMATRIX> w = Worlds();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0]._43, 30.0f);
  EXPECT_EQ(w[1]._43, 20.0f);
  EXPECT_EQ(w[2]._43, 10.0f);
  // From z = 40 the distances are 30, 10 and 20, so the order turns round and z = 10 comes first.
  // The scene is not marked again, which shows that the sorting happens at draw time from the
  // current pick point.
  engine_->m_PickNear = D3DXVECTOR3(0, 0, 40);
  qv::rec::ClearCalls(device_);
  engine_->RenderFastScene(&scene_, FAST_ALPHA);
  w = Worlds();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0]._43, 10.0f);
  EXPECT_EQ(w[2]._43, 30.0f);
}

TEST_F(FastSceneTest, BlendedModesSetTheirStatesAndVertexValues) {
  struct Case {
    int alphaType, fade;
    float track;
    DWORD dest;
    DWORD fog;
    DWORD color;  // vertex 0 of the child after the draw (model colour 0xFF808080)
  };
  // Here f is 1 minus the track value. Alpha is the product with 255, cut to an integer: 0.5 gives
  // 127 (0x7F), 0.7 gives 178 (0xB2) and 0.75 gives 191 (0xBF). A fading ALPHA_SCREEN darkens the
  // colour instead and keeps alpha full: 0x80 times 0.5 is 0x40. The rows with fade 0 and a screen
  // mode keep the model colour even at track 0.5.
  const Case cases[] = {
      {ALPHA_HALF, 0, 0.0f, D3DBLEND_INVSRCALPHA, TRUE, 0x7F808080},   // f = 1: 0.5
      {ALPHA_HALF, 0, 0.3f, D3DBLEND_INVSRCALPHA, TRUE, 0xB2808080},   // f = 0.7
      {ALPHA_HALF, 1, 0.2f, D3DBLEND_INVSRCALPHA, TRUE, 0x7F808080},   // min(0.8, 0.5)
      {ALPHA_NONE, 1, 0.25f, D3DBLEND_INVSRCALPHA, TRUE, 0xBF808080},  // f = 0.75
      {ALPHA_BLEND, 0, 0.5f, D3DBLEND_INVSRCALPHA, TRUE, 0xFF808080},  // the buffer's own
      {ALPHA_SCREEN, 1, 0.5f, D3DBLEND_INVSRCCOLOR, FALSE, 0xFF404040},
      {ALPHA_SCREEN_LIT, 0, 0.5f, D3DBLEND_INVSRCCOLOR, FALSE, 0xFF808080},
      {ALPHA_SCREEN_ENV, 0, 0.5f, D3DBLEND_INVSRCCOLOR, FALSE, 0xFF808080},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "alphaType " << k.alphaType << " fade " << k.fade << " track " << k.track);
    // Every case builds into the same scene_, so the previous one is released first; on the first
    // round the scene is still empty.
    engine_->Close(&scene_);
    SceneBuilder b(*engine_, 4);
    MaterialPlan m;
    m.alphaType = k.alphaType;
    m.fade = k.fade;
    m.track = k.track;
    b.Material(m);
    ChildPlan c;
    c.textures = {1};
    c.color = 0xFF808080;
    b.Child(c);
    b.Build(&scene_);
    engine_->m_FrameKey = 1;
    engine_->MarkFastScene(&scene_);
    ASSERT_EQ(List(FAST_ALPHA).count, 1);
    // Blending off and depth writes on are the opposite of what a blended draw uses. The checks at
    // the draw therefore prove a change, and those after it prove that the old values came back.
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    qv::rec::ClearCalls(device_);
    StateReplay replay(device_, {D3DRS_ALPHABLENDENABLE, D3DRS_DESTBLEND, D3DRS_FOGENABLE, D3DRS_ZWRITEENABLE,
                                 D3DRS_ALPHATESTENABLE},
                       {});
    engine_->RenderFastScene(&scene_, FAST_ALPHA);
    ASSERT_EQ(IndexedDraws().size(), 1u);
    const StateReplay::Snapshot at = replay.AtDraws(Calls())[0];
    EXPECT_EQ(at.Render(D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(at.Render(D3DRS_DESTBLEND), k.dest);
    EXPECT_EQ(at.Render(D3DRS_FOGENABLE), k.fog);
    EXPECT_EQ(at.Render(D3DRS_ZWRITEENABLE), FALSE);
    // Compares the alpha test at the draw with its value afterwards, so the renderer must not
    // alter it in between; no particular value is required.
    EXPECT_EQ(at.Render(D3DRS_ALPHATESTENABLE), State(device_, D3DRS_ALPHATESTENABLE));
    EXPECT_EQ(VertexColor(0), k.color);
    EXPECT_EQ(State(device_, D3DRS_FOGENABLE), TRUE);  // given back
    EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), FALSE);
    EXPECT_EQ(State(device_, D3DRS_ZWRITEENABLE), TRUE);
  }
}

TEST_F(FastSceneTest, ReflectiveLayerDrawsTheCubeFirstAndPutsEverythingBack) {
  // The reflective layer draws with m_SkyCube, so the test cannot go on without the cube texture.
  ASSERT_TRUE(engine_->CreateSkyCube(16, 16));
  SceneBuilder b(*engine_);
  MaterialPlan m;
  m.alphaType = ALPHA_BLEND;
  m.uvMode = 1;
  b.Material(m);
  ChildPlan c;
  c.textures = {1};
  b.Child(c);
  b.Build(&scene_);
  engine_->MarkFastScene(&scene_);
  device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = D3DVECTOR{0, 0, 1};
  device_->SetLight(0, &light);
  // Light 0 is switched on beforehand so that finding it off at the end is a real effect of the
  // layer.
  device_->LightEnable(0, TRUE);

  // With m_Env at 0 the same reflective material gets its own layer only, hence one draw instead
  // of two.
  engine_->m_Env = 0;
  qv::rec::ClearCalls(device_);
  engine_->RenderFastScene(&scene_, FAST_ALPHA);
  EXPECT_EQ(IndexedDraws().size(), 1u);

  engine_->m_Env = 1;
  qv::rec::ClearCalls(device_);
  StateReplay replay(device_, {D3DRS_LIGHTING, D3DRS_FOGENABLE, D3DRS_COLORVERTEX},
                     {{0, D3DTSS_TEXCOORDINDEX}, {0, D3DTSS_TEXTURETRANSFORMFLAGS}});
  engine_->RenderFastScene(&scene_, FAST_ALPHA);
  ASSERT_EQ(IndexedDraws().size(), 2u);
  const std::vector<StateReplay::Snapshot> at = replay.AtDraws(Calls());
  // Draw 0 is the cube layer and draw 1 the material's own. A cube texture is looked up by a
  // direction, so the generated reflection vector needs all three coordinates.
  EXPECT_EQ(at[0].Stage(0, D3DTSS_TEXCOORDINDEX), static_cast<DWORD>(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
  EXPECT_EQ(at[0].Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_COUNT3));
  EXPECT_EQ(at[0].Texture(0), engine_->m_SkyCube);
  EXPECT_EQ(at[0].Render(D3DRS_LIGHTING), TRUE);
  EXPECT_EQ(at[0].Render(D3DRS_FOGENABLE), FALSE);
  EXPECT_EQ(at[1].Stage(0, D3DTSS_TEXCOORDINDEX), 0u);
  EXPECT_EQ(at[1].Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_DISABLE));
  EXPECT_EQ(at[1].Texture(0), textures_[1]);  // the layer reset the last texture
  EXPECT_EQ(at[1].Render(D3DRS_LIGHTING), FALSE);
  BOOL lightOn = TRUE;
  device_->GetLightEnable(0, &lightOn);
  EXPECT_FALSE(lightOn);  // light 0 is off after a reflective layer
  // The top byte is alpha, and 0.2 times 255 is 51, which is 0x33.
  EXPECT_EQ(VertexColor(0) >> 24, 0x33u);  // the own layer draws with vertex alpha 0.2
}

TEST_F(FastSceneTest, ObjectRendererPlacesTurnsAndFiltersChildren) {
  SceneBuilder b(*engine_);
  const int opaque = b.Material({});
  MaterialPlan screen;
  screen.alphaType = ALPHA_SCREEN;
  const int screened = b.Material(screen);
  MaterialPlan plain;
  plain.untextured = 1;
  const int untextured = b.Material(plain);
  ChildPlan c;
  c.textures = {1};
  c.matrix = Translation(10, 0, 0);
  b.Child(c);                                  // 0: turned and moved
  ChildPlan facing = c;
  facing.facingMode = 1;
  b.Child(facing);                             // 1: faces the camera, not turned
  ChildPlan proxy = c;
  proxy.name = "!caster";
  proxy.shadowProxy = 1;
  b.Child(proxy);                              // 2: drawn
  proxy.name = "caster";
  b.Child(proxy);                              // 3: never drawn
  ChildPlan mixed = c;
  // The untextured subset is skipped, while the screen-blended one is drawn along with the opaque
  // one; this renderer does not split them into lists.
  mixed.materials = {screened, untextured, opaque};
  b.Child(mixed);                              // 4: two of its three subsets drawn
  b.Build(&scene_);
  (void)opaque;
  engine_->m_FaceCount = 0;
  EXPECT_EQ(engine_->RenderObj(&scene_, D3DXVECTOR3(0, 0, 100), 1.5707964f), 0);
  // The terms stand for children 0, 1, 2 and 4; child 3 adds none.
  EXPECT_EQ(IndexedDraws().size(), 1u + 1u + 1u + 2u);
  const std::vector<D3DMATRIX> w = Worlds();
  ASSERT_EQ(w.size(), 5u);
  // Child 0: key matrix (translation 10 along x) then the turn about Y by pi/2: x goes to -z.
  EXPECT_NEAR(w[0]._41, 0.0f, 1e-4);
  // The turn takes (10, 0, 0) to (0, 0, -10), and the placement then adds 100 to z, giving 90.
  // Placing before turning would swing the 100 round as well.
  EXPECT_NEAR(w[0]._43, 100.0f - 10.0f, 1e-4);
  EXPECT_NEAR(w[0]._11, 0.0f, 1e-6);
  EXPECT_NEAR(w[0]._13, -1.0f, 1e-6);
  // Child 1 keeps its position, moved by the placement only.
  EXPECT_NEAR(w[1]._41, 10.0f, 1e-4);
  EXPECT_NEAR(w[1]._43, 100.0f, 1e-4);
  EXPECT_EQ(scene_.children[2].drawn, 1);
  EXPECT_EQ(scene_.children[3].drawn, 0);
  // Four children are drawn with two faces each. Child 4 counts once although two of its subsets
  // are drawn.
  EXPECT_EQ(engine_->m_FaceCount, 4 * 2);
  // Angle 0 leaves the orientation alone.
  qv::rec::ClearCalls(device_);
  engine_->RenderObj(&scene_, D3DXVECTOR3(1, 2, 3), 0.0f);
  // The child's own 10 plus the placement's 1.
  EXPECT_NEAR(Worlds()[0]._41, 11.0f, 1e-5);
  EXPECT_NEAR(Worlds()[0]._11, 1.0f, 1e-6);
  QUORVEXOBJ_V20 empty{};
  EXPECT_EQ(engine_->RenderObj(&empty, D3DXVECTOR3(0, 0, 0), 0.0f), 1);
}

}  // namespace
}  // namespace enginetest
