// Environment cube and minimap textures, and the DOT3 vertex shader, on the recording device.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_fixture.h"

namespace enginetest {
namespace {

// Checks how the engine creates, replaces and frees its sky cube and minimap textures, and what
// its DOT3 vertex shader computes, by asking the recording device for its live objects, its
// recorded calls and a shaded vertex. Adapter changes are made before Init, while failures are
// armed just before the call they should hit. CountLive gives the number of live resources of one
// kind, and the tests use it while the device is still open.
size_t CountLive(IDirect3DDevice8* device, const std::string& kind, DWORD usage = ~0u) {
  size_t n = 0;
  // A usage of ~0u matches any usage, whereas 0 matches only objects created without usage flags,
  // such as the plain cube.
  for (const qv::rec::LiveObject& o : qv::rec::LiveResources(device))
    if (o.kind == kind && (usage == ~0u || o.usage == usage)) ++n;
  return n;
}

using SkyTest = EngineTest;

TEST_F(SkyTest, WithoutCubeTexturesThereIsNoSkyCube) {
  qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
  // The capability is cleared before Init so that the device is created without cube map support.
  adapter.halCaps.TextureCaps &= ~static_cast<DWORD>(D3DPTEXTURECAPS_CUBEMAP);
  qv::rec::SetAdapter(adapter);
  ASSERT_TRUE(Init());
  EXPECT_FALSE(engine_->IsCubeMap());
  EXPECT_FALSE(engine_->CreateSkyCube(256, 256));
  EXPECT_EQ(engine_->m_SkyCube, nullptr);
  char name[] = "sky";
  EXPECT_FALSE(engine_->CreateSkyCubeFile(name, 0, 0));
  EXPECT_EQ(engine_->m_SkyCube, nullptr);
  EXPECT_EQ(CountLive(engine_->m_Device, "CubeTexture"), 0u);
  // Closing must be harmless when no cube was ever made.
  engine_->CloseSkyCube();
  engine_->Close();
}

TEST_F(SkyTest, SkyCubeIsARenderTargetOrFallsBackToAPlainCube) {
  ASSERT_TRUE(Init());
  IDirect3DDevice8* device = engine_->m_Device;
  ASSERT_TRUE(engine_->IsCubeMap());
  // The cube's edge comes from the first argument; the unequal 99 neither fails the call nor shows
  // in the result.
  ASSERT_TRUE(engine_->CreateSkyCube(256, 99));
  std::vector<qv::rec::LiveObject> live = qv::rec::LiveResources(device);
  ASSERT_EQ(CountLive(device, "CubeTexture", D3DUSAGE_RENDERTARGET), 1u);
  for (const qv::rec::LiveObject& o : live) {
    if (o.kind != "CubeTexture") continue;
    EXPECT_EQ(o.width, 256u);
    EXPECT_EQ(o.pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(o.format, engine_->m_BackBufferDesc.Format);
  }
  // A second cube replaces the first.
  qv::rec::FailNext("CreateCubeTexture", D3DERR_NOTAVAILABLE);
  // The single armed failure uses up the render target attempt, and the second attempt, without
  // usage flags, succeeds. A total of one cube shows that the first was released.
  ASSERT_TRUE(engine_->CreateSkyCube(128, 128));
  EXPECT_EQ(CountLive(device, "CubeTexture"), 1u);
  EXPECT_EQ(CountLive(device, "CubeTexture", 0), 1u);
  // Two failures use up both attempts. The earlier cube is gone by then as well, so the engine is
  // left with none.
  qv::rec::FailNext("CreateCubeTexture", D3DERR_NOTAVAILABLE, 2);
  EXPECT_FALSE(engine_->CreateSkyCube(128, 128));
  EXPECT_EQ(engine_->m_SkyCube, nullptr);
  EXPECT_EQ(CountLive(device, "CubeTexture"), 0u);
  engine_->Close();
}

TEST_F(SkyTest, SkyCubeFromLoadedFaceTexturesClosesThem) {
  ASSERT_TRUE(Init());
  IDirect3DDevice8* device = engine_->m_Device;
  // One face texture in the pool, as a loaded record would leave it: "sky-all_FR.dds" is +Y.
  IDirect3DTexture8* face = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &face), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(face->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFFFF0000;
  face->UnlockRect(0);
  // The record is filled in by hand: the file name is what the cube loader finds, and slot is the
  // index into m_Textures, so both must name the same texture.
  QUORVEXMESH_TEXTURE& record = engine_->m_TextureRecords[0];
  record.kind = 1;
  std::strcpy(record.fileName, "sky-all_FR.dds");
  record.slot = 7;
  // The engine takes over the reference held in face, so the test does not release it.
  engine_->m_Textures[7] = face;
  engine_->m_TextureRecordCount = 1;

  char name[] = "ignored";
  ASSERT_TRUE(engine_->CreateSkyCubeFile(name, 1, 2));
  ASSERT_NE(engine_->m_SkyCube, nullptr);
  auto texel = [&](int faceIndex) {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(engine_->m_SkyCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(faceIndex), 0, &surface),
              D3D_OK);
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 512u);
    D3DLOCKED_RECT l;
    EXPECT_EQ(surface->LockRect(&l, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Reads texel (300, 100). The 8 x 8 source is a single colour, so stretching it to 512 x 512
    // gives the same red wherever the sample lies.
    const DWORD value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(l.pBits) + 100 * l.Pitch)[300];
    surface->UnlockRect();
    surface->Release();
    return value;
  };
  EXPECT_EQ(texel(2) & 0x00FFFFFF, 0x00FF0000u);
  // Face 0 has no record in the pool, so it must not pick up the red of the +Y face.
  EXPECT_NE(texel(0) & 0x00FFFFFF, 0x00FF0000u);
  // The face record is closed again.
  EXPECT_EQ(engine_->IsTexture("sky-all_FR.dds"), -1);
  EXPECT_EQ(engine_->m_Textures[7], nullptr);
  // The count is taken between ReleaseMesh and Close, so it shows that ReleaseMesh itself frees
  // the cube.
  engine_->ReleaseMesh();
  EXPECT_EQ(engine_->m_SkyCube, nullptr);
  EXPECT_EQ(CountLive(device, "CubeTexture"), 0u);
  engine_->Close();
}

TEST_F(SkyTest, MinimapFailureKeepsTheOldSizeAndReleaseMeshDropsBoth) {
  ASSERT_TRUE(Init());
  IDirect3DDevice8* device = engine_->m_Device;
  ASSERT_TRUE(engine_->CreateMinMap(512, 256));
  ASSERT_NE(engine_->m_MinMapTexture, nullptr);
  EXPECT_EQ(engine_->m_MinMapWidth, 512);
  EXPECT_EQ(engine_->m_MinMapHeight, 256);
  size_t targets = 0;
  for (const qv::rec::LiveObject& o : qv::rec::LiveResources(device)) {
    if (o.kind == "Texture" && o.usage == D3DUSAGE_RENDERTARGET) {
      ++targets;
      EXPECT_EQ(o.width, 512u);
      EXPECT_EQ(o.height, 256u);
      EXPECT_EQ(o.pool, D3DPOOL_DEFAULT);
      EXPECT_EQ(o.format, engine_->m_BackBufferDesc.Format);
    }
  }
  EXPECT_EQ(targets, 1u);

  qv::rec::FailNext("CreateTexture", E_OUTOFMEMORY);
  EXPECT_FALSE(engine_->CreateMinMap(128, 64));
  // A failed call has already dropped the old texture but leaves the old size, so the size fields
  // do not tell whether a minimap exists; only the pointer does.
  EXPECT_EQ(engine_->m_MinMapTexture, nullptr);
  EXPECT_EQ(engine_->m_MinMapWidth, 512);
  EXPECT_EQ(engine_->m_MinMapHeight, 256);
  EXPECT_EQ(CountLive(device, "Texture", D3DUSAGE_RENDERTARGET), 0u);

  ASSERT_TRUE(engine_->CreateMinMap(64, 64));
  ASSERT_TRUE(engine_->CreateSkyCube(64, 64));
  engine_->ReleaseMesh();
  EXPECT_EQ(engine_->m_MinMapTexture, nullptr);
  EXPECT_EQ(engine_->m_SkyCube, nullptr);
  EXPECT_EQ(CountLive(device, "Texture", D3DUSAGE_RENDERTARGET), 0u);
  EXPECT_EQ(CountLive(device, "CubeTexture"), 0u);
  engine_->Close();
  // The device is gone after Close, so this count covers all devices instead of one.
  EXPECT_EQ(qv::rec::LiveResourceCount(), 0u);
}

// The 44-byte vertex the DOT3 shader reads.
struct Dot3Vertex {
  float pos[3], normal[3], uv[2], tangent[3];
};
// Eleven floats of 4 bytes make 44. Padding or a changed field would shift the offsets at which
// the shader reads its inputs.
static_assert(sizeof(Dot3Vertex) == 44, "DOT3 vertex");

using Dot3Test = EngineTest;

TEST_F(Dot3Test, ShaderReadsTheFortyFourByteVertexAndLightsInTangentSpace) {
  ASSERT_TRUE(Init());
  IDirect3DDevice8* device = engine_->m_Device;
  engine_->SetDot3Render();
  ASSERT_NE(engine_->m_Dot3Shader, 0u);
  const std::vector<qv::rec::Call> created = qv::rec::CallsNamed(device, "CreateVertexShader");
  ASSERT_EQ(created.size(), 1u);
  // The recorded arguments are the shader handle and then the usage.
  ASSERT_EQ(created[0].args.size(), 2u);
  EXPECT_EQ(created[0].args[0], engine_->m_Dot3Shader);
  EXPECT_EQ(created[0].args[1], 0u);  // a vs.1.1 device: no software processing asked for

  // Identity transforms; the light along (0.6, 0, -0.8). Tangent +x, normal +z: binormal +y, so
  // the tangent-space light is (-0.6, 0, 0.8), its absolute value plus the bias (1, 1, 1), halved.
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  D3DXVECTOR3 light(3.0f, 0.0f, -4.0f);
  engine_->SetDOT3Data(light, 1.0f, 1.0f, 1.0f, &identity, &identity, &identity);
  ASSERT_EQ(device->SetVertexShader(engine_->m_Dot3Shader), D3D_OK);
  const Dot3Vertex vertex = {{0.25f, -0.5f, 0.75f}, {0, 0, 1}, {0.125f, 0.875f}, {1, 0, 0}};
  qv::vs::Outputs out;
  ASSERT_TRUE(qv::rec::ShadeVertex(device, &vertex, &out));
  // The sums are (0.6 + 1) / 2 = 0.8, (0 + 1) / 2 = 0.5 and (0.8 + 1) / 2 = 0.9.
  EXPECT_NEAR(out.diffuse[0], 0.8f, 1e-5f);
  EXPECT_NEAR(out.diffuse[1], 0.5f, 1e-5f);
  EXPECT_NEAR(out.diffuse[2], 0.9f, 1e-5f);
  // With identity matrices the position comes through unchanged, and w is 1.
  EXPECT_NEAR(out.pos[0], 0.25f, 1e-6f);
  EXPECT_NEAR(out.pos[1], -0.5f, 1e-6f);
  EXPECT_NEAR(out.pos[2], 0.75f, 1e-6f);
  EXPECT_NEAR(out.pos[3], 1.0f, 1e-6f);
  // The vertex has a single uv pair, which the shader copies to both texture stages.
  for (int stage = 0; stage < 2; ++stage) {
    EXPECT_EQ(out.tex[stage][0], 0.125f);
    EXPECT_EQ(out.tex[stage][1], 0.875f);
  }
  // SetVertexShader also accepts a vertex format code, so the engine's shader is no longer the
  // current one when Close runs.
  device->SetVertexShader(D3DFVF_XYZ);
  engine_->Close();
}

TEST_F(Dot3Test, DevicesBelowVertexShader11GetTheSoftwareUsage) {
  qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
  // Version 1.0 is just below the 1.1 that the shader needs, so creation must ask for software
  // processing and still yield a handle.
  adapter.halCaps.VertexShaderVersion = D3DVS_VERSION(1, 0);
  qv::rec::SetAdapter(adapter);
  ASSERT_TRUE(Init());
  engine_->SetDot3Render();
  const std::vector<qv::rec::Call> created = qv::rec::CallsNamed(engine_->m_Device, "CreateVertexShader");
  ASSERT_EQ(created.size(), 1u);
  ASSERT_EQ(created[0].args.size(), 2u);
  EXPECT_EQ(created[0].args[1], static_cast<DWORD>(D3DUSAGE_SOFTWAREPROCESSING));
  EXPECT_NE(engine_->m_Dot3Shader, 0u);
  engine_->Close();
}

}  // namespace
}  // namespace enginetest
