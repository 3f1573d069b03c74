// DOT3 bump mapping: the vertex-shader constants.
#include "quorvex.h"

void QUORVEX::SetDOT3Data(D3DXVECTOR3& light, float bx, float by, float bz, D3DXMATRIX* world,
                          D3DXMATRIX* view, D3DXMATRIX* projection) {
  if (!m_Device || !world || !view || !projection) return;
  D3DXVECTOR3 direction;
  D3DXVec3Normalize(&direction, &light);
  D3DXMATRIX worldT;
  D3DXMatrixTranspose(&worldT, world);
  m_Device->SetVertexShaderConstant(0, &worldT, 4);
  D3DXMATRIX wvp;
  D3DXMatrixMultiply(&wvp, world, view);
  D3DXMatrixMultiply(&wvp, &wvp, projection);
  D3DXMATRIX wvpT;
  D3DXMatrixTranspose(&wvpT, &wvp);
  m_Device->SetVertexShaderConstant(8, &wvpT, 4);
  const float c12[4] = {direction.x, direction.y, direction.z, 0.0f};
  m_Device->SetVertexShaderConstant(12, c12, 1);
  m_Device->SetVertexShaderConstant(16, world, 4);
  const float c32[4] = {bx, by, bz, 0.2f};
  m_Device->SetVertexShaderConstant(32, c32, 1);
  const float c33[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  m_Device->SetVertexShaderConstant(33, c33, 1);
  const float c34[4] = {0.8f, 0.8f, 0.8f, 0.3f};
  m_Device->SetVertexShaderConstant(34, c34, 1);
}
