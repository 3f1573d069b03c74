// The engine camera: eye, look-at point and up vector, the orbit around the look-at point, and the
// view transform written to the device.
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "quorvex.h"

namespace {
// Keeps an eye, a look-at point and an up vector and turns them into the view matrix for the
// device. The moving methods change this shared state and end in ViewUpdate. Orbiting does not
// turn the eye itself: OrbitRebuild computes it again from the angles, the stored offset and the
// zoom, so an eye set directly lasts only until the next rebuild unless the offset follows.
constexpr float kTwoPi = 6.2831855f;
}  // namespace

D3DXMATRIX QUORVEX::CameraRotation() {
  D3DXMATRIX r = RotateX(m_CameraAngle[0]);
  const D3DXMATRIX ry = RotateY(m_CameraAngle[1]);
  // The new factor goes on the left, so the result is Z * Y * X; another order gives another
  // orientation.
  D3DXMatrixMultiply(&r, &ry, &r);
  const D3DXMATRIX rz = RotateZ(m_CameraAngle[2]);
  D3DXMatrixMultiply(&r, &rz, &r);
  return r;
}

void QUORVEX::OrbitRebuild(const D3DXMATRIX& r) {
  D3DXMATRIX m = r;
  m_CameraEye = MulMatrixByPos(m, m_CameraOffset.x, m_CameraOffset.y, m_CameraOffset.z) + m_CameraAt;
  // The distance becomes the offset's length times 1 + zoom: length 10 and zoom 0.5 give 15.
  m_CameraEye += (m_CameraEye - m_CameraAt) * m_CameraZoom;
}

void QUORVEX::ViewUpdate() {
  D3DXMatrixLookAtLH(&m_ViewMatrix, &m_CameraEye, &m_CameraAt, &m_CameraUp);
  if (m_Device) m_Device->SetTransform(D3DTS_VIEW, &m_ViewMatrix);
}

void QUORVEX::UpdateCamera() { ViewUpdate(); }

// The shake moves eye and look-at point alike, so the direction stays. Both are restored once the
// view is set; otherwise the camera would drift upwards, since the y jitter is 0, 1 or 2.
void QUORVEX::QuakeCamera() {
  const D3DXVECTOR3 eye = m_CameraEye, at = m_CameraAt;
  D3DXVECTOR3 jitter;
  jitter.x = 0.5f - static_cast<float>(std::rand() % 2);
  jitter.y = static_cast<float>(std::rand() % 3);
  jitter.z = 0.5f - static_cast<float>(std::rand() % 2);
  m_CameraEye += jitter;
  m_CameraAt += jitter;
  ViewUpdate();
  m_CameraEye = eye;
  m_CameraAt = at;
}

void QUORVEX::SetCamera(int mode, int axis, float step) {
  // The rotation of the angles before this turn: the turn shows at the next rebuild.
  D3DXMATRIX r;
  if (mode == 0) r = CameraRotation();

  // The turn is made in the moving modes too, with the same step; an axis outside 0 to 2 moves
  // without turning.
  if (axis >= 0 && axis <= 2) {
    const float old = m_CameraAngle[axis];
    float turned = old + step;
    // One wrap is enough for steps below a full turn: 0.05 - 0.1 becomes 6.233. An exact 0 is
    // raised to a full turn here and brought back to 0 by the next line.
    if (turned <= 0.0f) turned += kTwoPi;
    if (turned >= kTwoPi) turned -= kTwoPi;
    // In full screen the roll stays near level: 0.04 plus 0.02 falls in the barred range, so the
    // old 0.04 is kept.
    if (axis == 2 && m_GameSettings.fullScreen != 0 && turned > 0.05f && turned < 5.0f)
      turned = old;
    m_CameraAngle[axis] = turned;
    m_CameraAngleLast[axis] = turned;
  }

  switch (mode) {
    case 0: {
      OrbitRebuild(r);
      m_CameraUp = MulMatrixByPos(r, m_CameraBaseUp.x, m_CameraBaseUp.y, m_CameraBaseUp.z);
      break;
    }
    case 1:
      m_CameraEye.z += step;
      m_CameraOffset.z = m_CameraEye.z;
      m_CameraAngleLast[2] = 0.0f;
      break;
    case 2:
      m_CameraAt.z += step;
      m_CameraAngleLast[2] = 0.0f;
      break;
    case 3:
      m_CameraAt.z += step;
      m_CameraEye.z += step;
      m_CameraAngleLast[2] = 0.0f;
      break;
    default:
      break;
  }
  ViewUpdate();
}

void QUORVEX::ZoomCamera(float delta, float min, float max) {
  m_CameraZoom += delta;
  if (m_CameraZoom <= min) m_CameraZoom = min;
  // Tested last, so max wins if the limits cross.
  if (max <= m_CameraZoom) m_CameraZoom = max;
  OrbitRebuild(CameraRotation());
  ViewUpdate();
}

void QUORVEX::GoCamera(int mode, float d) {
  const D3DXVECTOR3 dir = m_CameraEye - m_CameraAt;
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      // The step is a share of the distance: 50 units away, d 0.1 moves 5 units. A positive d goes
      // backwards, since dir points from the look-at point to the eye.
      m_CameraEye += dir * d;
      m_CameraAt += dir * d;
      break;
    case 4: {
      // A level move; eye and look-at in one point give no direction and nothing moves.
      const float len = Magnitude(dir);
      if (len == 0.0f) break;
      // The length includes the height, so a steep view moves less: dir (0, 4, 3) and d 10 give 6
      // units along z.
      const float dx = dir.x * d / len, dz = dir.z * d / len;
      m_CameraEye.x += dx;
      m_CameraEye.z += dz;
      m_CameraAt.x += dx;
      m_CameraAt.z += dz;
      break;
    }
    case 5:
      m_CameraZoom += d;
      if (m_CameraZoom < 0.1f) m_CameraZoom = 0.1f;
      OrbitRebuild(CameraRotation());
      break;
    case 6:
      OrbitRebuild(CameraRotation());
      break;
    default:
      break;
  }
  ViewUpdate();
}

void QUORVEX::ShiftCamera(int mode, float d) {
  const D3DXVECTOR3 dir = m_CameraAt - m_CameraEye;
  // With the usual cross product, a look along +z and up along +y give s = (-1, 0, 0), so in mode
  // 0 a d of 0.1 moves the camera 10 units towards +x.
  const D3DXVECTOR3 s = Quorvex_Normalize(CROSS_PRODUCT(dir, m_CameraUp));
  const D3DXVECTOR3 u = Quorvex_Normalize(CROSS_PRODUCT(dir, CROSS_PRODUCT(dir, m_CameraUp)));
  if (mode == 0) {
    m_CameraEye += s * (-100.0f * d);
    m_CameraAt += s * (-100.0f * d);
  } else if (mode == 1) {
    m_CameraEye += u * (-100.0f * d);
    m_CameraAt += u * (-100.0f * d);
  }
  ViewUpdate();
}

namespace {
// v scaled to length d; a zero vector stays zero.
D3DXVECTOR3 ToLength(const D3DXVECTOR3& v, float d) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0.0f) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return v * (d / len);
}
}  // namespace

D3DXVECTOR3 QUORVEX::GoCamera(float d) { return ToLength(m_CameraEye - m_CameraAt, d); }

D3DXVECTOR3 QUORVEX::ShiftCamera(float d) {
  return ToLength(CROSS_PRODUCT(m_CameraAt - m_CameraEye, m_CameraUp), d);
}

D3DXVECTOR3 QUORVEX::ShiftObj(D3DXVECTOR3 pos, int mode, float d) {
  const D3DXVECTOR3 dir = m_CameraAt - m_CameraEye;
  if (mode == 0) return pos + Quorvex_Normalize(CROSS_PRODUCT(dir, m_CameraUp)) * (-10.0f * d);
  if (mode == 1)
    return pos +
           Quorvex_Normalize(CROSS_PRODUCT(dir, CROSS_PRODUCT(dir, m_CameraUp))) * (-10.0f * d);
  return pos;
}

void QUORVEX::ScriptCamera(D3DXMATRIX eye, D3DXMATRIX target) {
  // Only the position row of both matrices is used; a roll in them has no effect, as up is set to
  // +y.
  m_CameraEye = D3DXVECTOR3(eye._41, eye._42, eye._43);
  m_CameraAt = D3DXVECTOR3(target._41, target._42, target._43);
  m_CameraUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  ViewUpdate();
}

void QUORVEX::SetCamerFarNear(float nearPlane, float farPlane) {
  if (m_Device && m_BackBufferDesc.Height != 0) {
    const float aspect = static_cast<float>(m_BackBufferDesc.Width) /
                         static_cast<float>(m_BackBufferDesc.Height);
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, 0.7853982f, aspect, nearPlane, farPlane);
    m_Device->SetTransform(D3DTS_PROJECTION, &proj);
  }
  m_NearPlane = nearPlane;
  m_FarPlane = farPlane;
}

void QUORVEX::View(int mode, float x, float y, float z) {
  m_CameraUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  const float t = m_Time;
  if (mode == 2 || mode == 3) {
    m_CameraEye.x = 30.0f * FastCos(0.8f * t);
    m_CameraEye.z = 30.0f * FastSin(0.8f * t);
    m_CameraEye.y = HeightField(m_CameraEye.x, m_CameraEye.z) + 4.0f;
    // The look-at point runs on the same circle of radius 30, 0.8 * 0.5 = 0.4 radians ahead of the
    // eye.
    m_CameraAt.x = 30.0f * FastCos(0.8f * (t + 0.5f));
    m_CameraAt.y = m_CameraEye.y - 1.0f;
    m_CameraAt.z = 30.0f * FastSin(0.8f * (t + 0.5f));
  } else if (mode == 4) {
    m_CameraEye = D3DXVECTOR3(x, y, z);
    m_CameraAt = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }
  ViewUpdate();
}

void QUORVEX::SetView(D3DXVECTOR3& eye, D3DXVECTOR3& at, D3DXVECTOR3& up) {
  // Builds the look-at matrix and its inverse and keeps neither.
  D3DXMATRIX view, inverse;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixInverse(&inverse, nullptr, &view);
}

void QUORVEX::SetAniCamera(QUORVEXOBJ_V20* model, int index) {
  if (!model || !model->cameras || index < 0 || index >= model->cameraCount) return;
  m_AniCamera = index;
  const CAMERA_V20& camera = model->cameras[index];
  if (!model->children) return;
  for (int i = 0; i < model->childCount; ++i) {
    // The first child whose name matches, ignoring case, is taken; without a match
    // m_AniCameraChild keeps its former value.
    if (strncasecmp(model->children[i].name, camera.target, sizeof(camera.target)) == 0) {
      m_AniCameraChild = i;
      return;
    }
  }
}
