// Child-mesh BSP: the drawable children of one model ordered against the camera plane, and the
// small plane and segment tests beside it.
#include "quorvex.h"

// Sorts a model's children into a binary tree around the camera plane and picks a walking order
// for it. CreateBSP frees the previous tree, then inserts each child that has faces, vertices and
// subsets, sending it front or back by its two box corners. RenderBSP chooses the order again at
// every node from the camera as it is at that moment, so the eye and look-at point must be set
// before both calls. The tree stores child indices, so the walk needs the model it was built from.
void QUORVEX::GetBSPPoints(QUORVEXOBJ_V20* model, int child, D3DXVECTOR3& boxMax, D3DXVECTOR3& boxMin) {
  CHILD_V20& c = model->children[child];
  boxMax = c.boxMax;
  boxMin = c.boxMin;
  if (c.matrices) {
    D3DXVECTOR3 hi = c.boxMax, lo = c.boxMin;
    MulMatrixByVector(c.matrices[0], hi, boxMax);
    MulMatrixByVector(c.matrices[0], lo, boxMin);
  }
}

bool QUORVEX::CreateBSP(QUORVEXOBJ_V20* model) {
  // A tree built before is given back first; the engine holds one tree.
  CloseBSP(m_BSPRoot);
  // CloseBSP gets the pointer by value and cannot clear it; without this reset the early return
  // would leave the root naming freed nodes.
  m_BSPRoot = nullptr;
  if (!model || !model->children) return false;
  for (int i = 0; i < model->childCount; ++i) {
    const CHILD_V20& c = model->children[i];
    if (c.faceCount > 0 && (c.renderVertexCount > 0 || c.vertexCount > 0) && c.subsetCount > 0) {
      m_BSPRoot = CreateBSP(m_BSPRoot, model, i);
    }
  }
  return m_BSPRoot != nullptr;
}

treenode* QUORVEX::CreateBSP(treenode* node, QUORVEXOBJ_V20* model, int child) {
  if (!node) {
    treenode* made = new treenode;
    made->front = nullptr;
    made->back = nullptr;
    made->child = child;
    return made;
  }
  if (!model || !model->children || child < 0 || child >= model->childCount) return node;
  D3DXVECTOR3 boxMax, boxMin;
  GetBSPPoints(model, child, boxMax, boxMin);
  // The plane comes from the camera, not from the node, so a child takes the same side at every
  // level: if 1 and 2 both classify as 2, root 0 gets 1 in front and 1 gets 2 in front.
  const D3DXVECTOR3 view = Quorvex_Normalize(m_CameraAt - m_CameraEye);
  switch (ClassifyPolygon(view, m_CameraEye, boxMax, boxMin)) {
    case 1:
      node->front = CreateBSP(node->front, model, child);
      node->back = CreateBSP(node->back, model, child);
      break;
    case 2:
      node->front = CreateBSP(node->front, model, child);
      break;
    case 3:
      node->back = CreateBSP(node->back, model, child);
      break;
    default:  // straddles the camera plane: left out of the tree
      break;
  }
  return node;
}

int QUORVEX::ClassifyPolygon(D3DXVECTOR3 normal, D3DXVECTOR3 point, D3DXVECTOR3 a, D3DXVECTOR3 b) {
  // Corners are flattened to y = 0, so a box's height has no effect.
  const float d1 = GetSideOfPlane(normal, point, D3DXVECTOR3(a.x, 0.0f, a.z));
  const float d2 = GetSideOfPlane(normal, point, D3DXVECTOR3(b.x, 0.0f, b.z));
  // Both-zero must be tested first, since it would also pass the next two tests. Sides 0 and 3
  // give 2, 0 and -3 give 3, -1 and 3 give 4.
  if (d1 == 0.0f && d2 == 0.0f) return 1;
  if (d1 >= 0.0f && d2 >= 0.0f) return 2;
  if (d1 <= 0.0f && d2 <= 0.0f) return 3;
  return 4;
}

int QUORVEX::NormalFacingViewer(D3DXVECTOR3 p) {
  const D3DXVECTOR3 view = Quorvex_Normalize(m_CameraAt - m_CameraEye);
  return DOT_PRODUCT(view, p - m_CameraEye) >= 0.0f ? 2 : 3;
}

void QUORVEX::RenderBSP(treenode* node, QUORVEXOBJ_V20* model) {
  if (!node) return;
  bool facing = true;
  if (model && model->children && node->child >= 0 && node->child < model->childCount) {
    D3DXVECTOR3 boxMax, boxMin;
    GetBSPPoints(model, node->child, boxMax, boxMin);
    facing = NormalFacingViewer((boxMax + boxMin) * 0.5f) == 2;
  }
  if (facing) {
    RenderBSP(node->back, model);
    RenderBSP(node->front, model);
  } else {
    RenderBSP(node->front, model);
    RenderBSP(node->back, model);
  }
}

void QUORVEX::CloseBSP(treenode* node) {
  while (node) {
    CloseBSP(node->back);
    // The front link is read before its node is deleted; looping along it keeps recursion to back
    // links.
    treenode* front = node->front;
    delete node;
    node = front;
  }
}

bool QUORVEX::IsCollision(D3DXVECTOR3 a, D3DXVECTOR3 n, D3DXVECTOR3 p, D3DXVECTOR3 q) {
  const float k = DOT_PRODUCT(a, n);
  return (DOT_PRODUCT(n, q) + k) * (DOT_PRODUCT(n, p) + k) < 0.0f;
}

bool QUORVEX::IsCollision(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, D3DXVECTOR3 d, D3DXVECTOR3 e) {
  (void)d;
  (void)e;
  const D3DXVECTOR3 n = CROSS_PRODUCT(a - b, a - c);
  (void)DOT_PRODUCT(n, a);
  return false;
}

bool QUORVEX::CollisionY(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  (void)a;
  (void)b;
  (void)c;
  return true;
}
