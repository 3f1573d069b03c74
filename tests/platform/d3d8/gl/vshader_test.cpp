// The engine's DOT3 vertex shader drawn on the OpenGL backend: colour and covered pixels agree
// with the CPU interpreter's oD0 and oPos for the same constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "d3d8/recording.h"
#include "d3d8/vshader.h"
#include "d3dx8/d3dx8shader.h"
#include "quorvex.h"
#include "fixtures/device_params.h"

namespace {

// Runs one assembled vertex shader on the device and in the CPU interpreter with the same vertices
// and constants, then compares the drawn colour and the quad's edges. The shader, its declaration
// and its constants go onto the device first, because ShadeVertex is given just the device and a
// vertex. The interpreter's colour and clip position for two opposite corners then predict what
// the target holds after the draw. This struct must match the declaration's stream order, 44 bytes
// per vertex.
struct Dot3Vertex {
  float pos[3], normal[3], uv[2], tangent[3];
};

TEST(GlVertexShader, Dot3ShaderMatchesTheInterpreter) {
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) GTEST_SKIP() << "no video driver";
  D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(64, 64, D3DFMT_UNKNOWN, true);
  IDirect3DDevice8* dev = nullptr;
  HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev);
  if (hr == D3DERR_NOTAVAILABLE) {
    // There is no fixture here, so the interface is released by hand before the skip returns.
    d3d->Release();
    GTEST_SKIP() << "no GL context";
  }
  ASSERT_EQ(hr, D3D_OK);

  ID3DXBuffer* code = nullptr;
  ASSERT_EQ(D3DXAssembleShader(g_Dot3ShaderText, static_cast<UINT>(std::strlen(g_Dot3ShaderText)), 0, nullptr, &code, nullptr), D3D_OK);
  // Elements follow each other in the stream as in Dot3Vertex: register 0 reads offset 0, register
  // 3 offset 12, register 7 offset 24 and register 8 offset 32.
  const DWORD decl[] = {D3DVSD_STREAM(0),
                        D3DVSD_REG(0, D3DVSDT_FLOAT3),
                        D3DVSD_REG(3, D3DVSDT_FLOAT3),
                        D3DVSD_REG(7, D3DVSDT_FLOAT2),
                        D3DVSD_REG(8, D3DVSDT_FLOAT3),
                        D3DVSD_END()};
  DWORD shader = 0;
  ASSERT_EQ(dev->CreateVertexShader(decl, static_cast<const DWORD*>(code->GetBufferPointer()), &shader, 0), D3D_OK);
  code->Release();

  // A quarter turn about y: as row vectors, the tangent (1, 0, 0) becomes (0, 0, -1) and the
  // normal (0, 0, -1) becomes (-1, 0, 0). The matrix below does not include this turn.
  float world[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
  float wvp[4][4] = {{1.0f / 32, 0, 0, 0}, {0, 1.0f / 32, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};
  float c[34][4] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Both matrices are stored transposed, so a register holds one column and a component of the
      // product is one dot product with it.
      c[i][j] = world[j][i];
      c[8 + i][j] = wvp[j][i];
    }
  c[12][0] = 1.0f / 3, c[12][1] = 2.0f / 3, c[12][2] = 2.0f / 3;
  c[32][0] = 0.2f, c[32][1] = 0.1f, c[32][2] = 0.0f;
  for (float& v : c[33]) v = 0.5f;
  // Uploads c0 to c33 in one go; registers not filled above are sent as zeros.
  ASSERT_EQ(dev->SetVertexShaderConstant(0, c, 34), D3D_OK);
  ASSERT_EQ(dev->SetVertexShader(shader), D3D_OK);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Selecting the diffuse alone makes the pixel the shader's oD0, with no texture involved.
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

  Dot3Vertex quad[4] = {{{-16, 16, 10}, {0, 0, -1}, {0, 0}, {1, 0, 0}},
                        {{16, 16, 10}, {0, 0, -1}, {1, 0}, {1, 0, 0}},
                        {{-16, -16, 10}, {0, 0, -1}, {0, 1}, {1, 0, 0}},
                        {{16, -16, 10}, {0, 0, -1}, {1, 1}, {1, 0, 0}}};
  qv::vs::Outputs topLeft, bottomRight;
  ASSERT_TRUE(qv::rec::ShadeVertex(dev, &quad[0], &topLeft));
  ASSERT_TRUE(qv::rec::ShadeVertex(dev, &quad[3], &bottomRight));

  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Dot3Vertex)), D3D_OK);
  dev->EndScene();

  IDirect3DSurface8* target = nullptr;
  dev->GetRenderTarget(&target);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(target->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Reads through lr, so it may be called only until UnlockRect below.
  auto pixel = [&](int x, int y) {
    DWORD v;
    memcpy(&v, static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    return v & 0xFFFFFF;
  };
  // Colour: the interpreter's oD0 (the same at every vertex here).
  DWORD got = pixel(32, 32);
  const int shifts[3] = {16, 8, 0};
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(int((got >> shifts[i]) & 255), int(std::lround(topLeft.diffuse[i] * 255)), 2) << i;
  // Coverage: the interpreter's oPos through the viewport.
  int left = int(std::lround((topLeft.pos[0] / topLeft.pos[3] + 1) * 32));
  // Screen y runs downwards, hence 1 - y: clip y = 0.5 gives row 16, and -0.5 gives row 48.
  int top = int(std::lround((1 - topLeft.pos[1] / topLeft.pos[3]) * 32));
  int right = int(std::lround((bottomRight.pos[0] / bottomRight.pos[3] + 1) * 32));
  int bottom = int(std::lround((1 - bottomRight.pos[1] / bottomRight.pos[3]) * 32));
  // Fixed numbers guard against both sides being wrong together: -16 / 32 = -0.5, and (-0.5 + 1) *
  // 32 = 16.
  EXPECT_EQ(left, 16);
  EXPECT_EQ(bottom, 48);
  // Left and top edges are covered, right and bottom are not: pixels 16 to 47 are drawn, 15 and 48
  // stay black.
  EXPECT_NE(pixel(left, top), 0u);
  EXPECT_EQ(pixel(left - 1, top), 0u);
  EXPECT_EQ(pixel(left, top - 1), 0u);
  EXPECT_NE(pixel(right - 1, bottom - 1), 0u);
  EXPECT_EQ(pixel(right, bottom - 1), 0u);
  EXPECT_EQ(pixel(right - 1, bottom), 0u);
  target->UnlockRect();
  target->Release();

  // Takes the shader off the device before it is deleted.
  dev->SetVertexShader(0);
  EXPECT_EQ(dev->DeleteVertexShader(shader), D3D_OK);
  EXPECT_EQ(dev->Release(), 0u);
  d3d->Release();
}

}  // namespace
