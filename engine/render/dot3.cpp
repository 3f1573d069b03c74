// DOT3 bump mapping: the vertex shader and its constants.
#include <cstring>
#include <string>

#include "d3dx8/d3dx8shader.h"
#include "quorvex.h"

// Moves the light into the tangent space of each vertex and hands it to the texture stages as
// the diffuse colour: (|tangent-space light| + bias) x 0.5.
const char g_Dot3ShaderText[] =
    "vs.1.1\n"
    "m3x3 r7, v8, c0\n"
    "m3x3 r8, v3, c0\n"
    "mul r0, r7.zxyw, -r8.yzxw\n"
    "mad r5, r7.yzxw, -r8.zxyw, -r0\n"
    "dp3 r6.x, r7, -c12\n"
    "dp3 r6.y, r5, -c12\n"
    "dp3 r6.z, r8, -c12\n"
    "mov r1.xyz, -r6.xyz\n"
    "max r6.xyz, r6.xyz, r1.xyz\n"
    "add r6.xyz, r6.xyz, c32.xyz\n"
    "mul oD0.xyz, r6.xyz, c33\n"
    "m4x4 oPos, v0, c8\n"
    "mov oT0.xy, v7\n"
    "mov oT1.xy, v7\n";

namespace {

// Stream 0: position v0, normal v3, texture coordinates v7, tangent v8 (the 44-byte vertex).
const DWORD kDot3Declaration[] = {
    D3DVSD_STREAM(0),
    D3DVSD_REG(0, D3DVSDT_FLOAT3),
    D3DVSD_REG(3, D3DVSDT_FLOAT3),
    D3DVSD_REG(7, D3DVSDT_FLOAT2),
    D3DVSD_REG(8, D3DVSDT_FLOAT3),
    D3DVSD_END(),
};

}  // namespace

// Assembles the shader text, creates the device shader from it and keeps the handle in
// m_Dot3Shader. Both failure paths store 0 there, which DrawBumpSubset tests before it draws.
void QUORVEX::SetDot3Render() {
  if (!m_Device) return;
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT assembled = D3DXAssembleShader(g_Dot3ShaderText, static_cast<UINT>(std::strlen(g_Dot3ShaderText)), 0,
                                               nullptr, &code, &errors);
  if (FAILED(assembled) || !code) {
    std::string text = "[ DOT3 vertex shader not assembled ] ";
    if (errors && errors->GetBufferPointer()) text += static_cast<const char*>(errors->GetBufferPointer());
    WriteEngineLog(text.c_str());
    // Either buffer may be null here, and each one returned is a COM reference this method must
    // release before leaving.
    if (errors) errors->Release();
    if (code) code->Release();
    m_Dot3Shader = 0;
    return;
  }
  if (errors) errors->Release();
  // A device below vertex shader 1.1 cannot run vs.1.1 in hardware, so the shader is then created
  // for software processing.
  const DWORD usage =
      m_DeviceCaps.VertexShaderVersion < D3DVS_VERSION(1, 1) ? static_cast<DWORD>(D3DUSAGE_SOFTWAREPROCESSING) : 0;
  DWORD handle = 0;
  const HRESULT created = m_Device->CreateVertexShader(
      kDot3Declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &handle, usage);
  // The device holds its own shader once the create call returns, so the assembled code is
  // released whether or not creation succeeded.
  code->Release();
  if (FAILED(created)) {
    WriteEngineLog("[ DOT3 vertex shader not created ]");
    handle = 0;
  }
  m_Dot3Shader = handle;
}

void QUORVEX::SetDOT3Data(D3DXVECTOR3& light, float bx, float by, float bz, D3DXMATRIX* world,
                          D3DXMATRIX* view, D3DXMATRIX* projection) {
  if (!m_Device || !world || !view || !projection) return;
  D3DXVECTOR3 direction;
  // The unit vector goes into a local, so the caller's light keeps its length.
  D3DXVec3Normalize(&direction, &light);
  D3DXMATRIX worldT;
  // D3DX matrices multiply row vectors, while m3x3 and m4x4 take a dot product with each constant
  // register. The transpose puts each matrix column into one register.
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
  // The bias is added to the absolute light component before halving: with bx = 1, a component of
  // -0.6 becomes (0.6 + 1) x 0.5 = 0.8.
  const float c32[4] = {bx, by, bz, 0.2f};
  m_Device->SetVertexShaderConstant(32, c32, 1);
  const float c33[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  m_Device->SetVertexShaderConstant(33, c33, 1);
  const float c34[4] = {0.8f, 0.8f, 0.8f, 0.3f};
  m_Device->SetVertexShaderConstant(34, c34, 1);
}
