// The renderers on meshes made by the engine's own mesh builder, with their level-of-detail data.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/meshes/mesh_fixture.h"
#include "engine/models/model_fixture.h"

namespace modeltest {
namespace {

TEST_F(ModelTest, BuiltActorMeshesDrawWholeAtFullDetail) {
  dir_.Write("skin.bmp", meshtest::Bmp(0xFF204060));
  meshtest::Model m(10);
  m.AddMaterial("", "skin.bmp");
  // A fan of six triangles around the centre, facing the camera.
  meshtest::ChildSpec fan;
  fan.name = "body";
  fan.vertices.push_back(meshtest::Vtx(0, 0, 0));
  for (int i = 0; i < 6; ++i) {
    const float a = i * 3.14159265f / 3.0f;
    fan.vertices.push_back(meshtest::Vtx(5 * std::cos(a), 5 * std::sin(a), 0));
  }
  for (int i = 0; i < 6; ++i) fan.faces.push_back({0, WORD(1 + i), WORD(1 + (i + 1) % 6)});
  m.AddChild(fan);
  CHILD_V20& c = m.child(0);
  c.boxMin = D3DXVECTOR3(-5, -5, 0);
  c.boxMax = D3DXVECTOR3(5, 5, 0);
  c.radius = 5;
  c.afterImageLast = 100;
  q().m_NoLOD = 0;
  ASSERT_TRUE(q().CreateMesh(&m.model, MESH_ACTOR));
  ASSERT_GE(c.meshIndex, 0);
  ASSERT_EQ(c.lodCount, 7);
  QUORVEXANI_V20 ani;
  std::memset(&ani, 0, sizeof ani);
  ani.model = &m.model;

  auto faceSet = [](const std::vector<Draw>& draws) {
    std::multiset<std::vector<float>> faces;
    for (const Draw& d : draws) {
      for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
        std::vector<float> f;
        std::vector<std::vector<float>> corners;
        for (int k = 0; k < 3; ++k) {
          const D3DXVECTOR3 p = d.vertices[d.indices[i + k]].pos;
          corners.push_back({p.x, p.y, p.z});
        }
        std::sort(corners.begin(), corners.end());
        for (const auto& cc : corners) f.insert(f.end(), cc.begin(), cc.end());
        faces.insert(f);
      }
    }
    return faces;
  };
  Mark();
  EXPECT_EQ(q().RenderMan(&ani, 0, 0), 0);
  const std::vector<Draw> whole = Draws();
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].count, 6u);
  // The pick point at the child: full budget, every face of the renumbered mesh.
  q().m_PickNear = D3DXVECTOR3(0, 0, 0);
  Mark();
  EXPECT_EQ(q().RenderLOD(&ani, 0, 0), 0);
  const std::vector<Draw> lod = Draws();
  ASSERT_EQ(lod.size(), 1u);
  EXPECT_EQ(faceSet(lod), faceSet(whole));
  // Far away: a tenth of the vertices is kept, so fewer faces are drawn.
  q().m_PickNear = D3DXVECTOR3(0, 0, 500);
  Mark();
  q().RenderLOD(&ani, 0, 0);
  const std::vector<Draw> coarse = Draws();
  EXPECT_LT(faceSet(coarse).size(), 6u);
}

}  // namespace
}  // namespace modeltest
