// Child-mesh BSP: the classification table, where children go in the tree, and its release.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "quorvex.h"

namespace {

// A model whose children are boxes along z (identity matrices unless moved).
struct BoxModel {
  explicit BoxModel(int count) : children(count), matrices(count) {
    std::memset(&model, 0, sizeof model);
    std::memset(children.data(), 0, sizeof(CHILD_V20) * children.size());
    for (int i = 0; i < count; ++i) {
      D3DXMatrixIdentity(&matrices[i]);
      CHILD_V20& c = children[i];
      c.faceCount = 2;
      c.renderVertexCount = 4;
      c.subsetCount = 1;
      c.matrices = &matrices[i];
    }
    model.childCount = count;
    model.children = children.data();
  }
  void Box(int i, float zMin, float zMax, float x = 0.0f) {
    children[i].boxMin = D3DXVECTOR3(x - 1.0f, -1.0f, zMin);
    children[i].boxMax = D3DXVECTOR3(x + 1.0f, 1.0f, zMax);
  }
  QUORVEXOBJ_V20 model;
  std::vector<CHILD_V20> children;
  std::vector<D3DXMATRIX> matrices;
};

// The tree as text: child(front)(back), "-" for an empty subtree.
std::string Shape(const treenode* node) {
  if (!node) return "-";
  return std::to_string(node->child) + "(" + Shape(node->front) + ")(" + Shape(node->back) + ")";
}

class BspTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.m_CameraEye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    engine_.m_CameraAt = D3DXVECTOR3(0.0f, 0.0f, 10.0f);  // looking along +z
  }
  void TearDown() override {
    engine_.CloseBSP(engine_.m_BSPRoot);
    engine_.m_BSPRoot = nullptr;
  }
  QUORVEX engine_;
};

TEST_F(BspTest, ClassifyPolygonTable) {
  const struct {
    D3DXVECTOR3 n, e, a, b;
    int expected;
  } cases[] = {
      {{0, 0, 1}, {0, 5, 0}, {1, 9, 0}, {-1, -9, 0}, 1},   // both on the plane (y ignored)
      {{0, 0, 1}, {0, 0, 0}, {0, 0, 2}, {0, 0, 0}, 2},     // in front and on
      {{0, 0, 1}, {0, 0, 0}, {0, 0, 2}, {0, 0, 3}, 2},
      {{0, 0, 1}, {0, 0, 0}, {0, 0, -2}, {0, 0, 0}, 3},    // behind and on
      {{0, 0, 1}, {0, 0, 0}, {0, 0, -2}, {0, 0, -3}, 3},
      {{0, 0, 1}, {0, 0, 0}, {0, 0, 2}, {0, 0, -1}, 4},    // one each side
      {{0, 0, 1}, {0, 0, 0}, {0, 0, -2}, {0, 0, 1}, 4},
      // The test points' y becomes 0 while the plane point keeps its y: 0 - (-1) > 0.
      {{0, 1, 0}, {0, -1, 0}, {0, -5, 0}, {3, -5, 3}, 2},
      {{0, 1, 0}, {0, 1, 0}, {0, 5, 0}, {3, 5, 3}, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine_.ClassifyPolygon(c.n, c.e, c.a, c.b), c.expected)
        << c.a.x << "," << c.a.y << "," << c.a.z << " / " << c.b.x << "," << c.b.y << "," << c.b.z;
  }
}

TEST_F(BspTest, ChildrenGoFrontBackBothOrNowhere) {
  BoxModel m(7);
  m.Box(0, 10, 12);   // root, never classified
  m.Box(1, 5, 6);     // in front
  m.Box(2, -6, -5);   // behind
  m.Box(3, -1, 1);    // straddles the camera plane: left out
  m.Box(4, 0, 0);     // on the plane: both sides, at every level
  m.Box(5, -1, 1);    // moved in front by its first matrix
  D3DXMatrixTranslation(&m.matrices[5], 0.0f, 0.0f, 20.0f);
  m.Box(6, 3, 4);
  m.children[6].subsetCount = 0;  // not drawable: not inserted
  ASSERT_TRUE(engine_.CreateBSP(&m.model));
  EXPECT_EQ(Shape(engine_.m_BSPRoot), "0(1(4(5(-)(-))(-))(4(-)(-)))(2(4(-)(-))(4(-)(-)))");
  // Visiting draws nothing and reads only valid children.
  engine_.RenderBSP(engine_.m_BSPRoot, &m.model);
}

TEST_F(BspTest, OnlyDrawableChildrenAreInserted) {
  BoxModel m(5);
  for (int i = 0; i < 5; ++i) m.Box(i, 2.0f + i, 3.0f + i);
  m.children[0].faceCount = 0;
  m.children[1].renderVertexCount = 0;  // and no vertexCount either
  m.children[2].subsetCount = 0;
  m.children[3].renderVertexCount = 0;
  m.children[3].vertexCount = 8;  // vertices without subsets' render vertices still count
  ASSERT_TRUE(engine_.CreateBSP(&m.model));
  EXPECT_EQ(Shape(engine_.m_BSPRoot), "3(4(-)(-))(-)");

  BoxModel none(2);
  none.children[0].faceCount = 0;
  none.children[1].subsetCount = 0;
  EXPECT_FALSE(engine_.CreateBSP(&none.model));
  EXPECT_EQ(engine_.m_BSPRoot, nullptr);
  EXPECT_FALSE(engine_.CreateBSP(nullptr));
}

TEST_F(BspTest, ABuildReplacesTheTreeAndCloseFreesEveryNode) {
  // Many children on the plane make a tree with a node per child on every path; the sanitizer
  // reports any node left behind.
  BoxModel m(12);
  for (int i = 0; i < 12; ++i) m.Box(i, 0.0f, 0.0f, static_cast<float>(i));
  ASSERT_TRUE(engine_.CreateBSP(&m.model));
  ASSERT_TRUE(engine_.CreateBSP(&m.model));  // the first tree is released
  engine_.CloseBSP(engine_.m_BSPRoot);
  engine_.m_BSPRoot = nullptr;
  engine_.CloseBSP(nullptr);
}

TEST_F(BspTest, FacingAndCollisionTests) {
  EXPECT_EQ(engine_.NormalFacingViewer(D3DXVECTOR3(5, 5, 0)), 2);  // on the camera plane
  EXPECT_EQ(engine_.NormalFacingViewer(D3DXVECTOR3(0, 0, 1)), 2);
  EXPECT_EQ(engine_.NormalFacingViewer(D3DXVECTOR3(0, 0, -0.5f)), 3);

  // The plane n . x + a . n = 0 with a = (0, 0, -5), n = +z: z = 5.
  const D3DXVECTOR3 a(0, 0, -5), n(0, 0, 1);
  EXPECT_TRUE(engine_.IsCollision(a, n, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 10)));
  EXPECT_TRUE(engine_.IsCollision(a, n, D3DXVECTOR3(3, 1, 9), D3DXVECTOR3(0, 0, 4.5f)));
  EXPECT_FALSE(engine_.IsCollision(a, n, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 5)));  // q on the plane
  EXPECT_FALSE(engine_.IsCollision(a, n, D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, 9)));  // p on the plane
  EXPECT_FALSE(engine_.IsCollision(a, n, D3DXVECTOR3(0, 0, 6), D3DXVECTOR3(0, 0, 9)));
  EXPECT_FALSE(engine_.IsCollision(D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1),
                                   D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(1, 1, 1)));
  EXPECT_TRUE(engine_.CollisionY(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0)));
}

}  // namespace
