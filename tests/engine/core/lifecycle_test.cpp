/*
 * Follows an engine object from Init to Close and checks the log lines, the default values and the
 * return of everything it took. Expected logs are built as whole lists, so a missing, extra or
 * reordered line fails the comparison. The qv::rec layer counts live devices and resources, and it
 * can refuse a call or present an adapter without hardware acceleration. Tests that use the device
 * call Init first, and the same object must be able to start again after Close.
 */
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "win32/sysparams.h"

namespace enginetest {
namespace {

std::vector<std::string> Banner() {
  // The banner is five lines: the version between two rules of 83 signs, then two lines holding a
  // single space.
  const std::string rule(83, '=');
  return {rule, "Quorvex Engine v1.0", rule, " ", " "};
}

// The lines Init writes up to and including "[ DirectX ]".
std::vector<std::string> UpToDirectX() {
  // Five banner lines plus this one make six, the number that the second start-up check below
  // compares.
  std::vector<std::string> lines = Banner();
  lines.push_back("[ DirectX ]");
  return lines;
}

// The depth-stencil lines of the device table: one per confirmed format of each device type.
std::vector<std::string> DepthLines(const std::vector<std::string>& log, size_t from) {
  std::vector<std::string> lines;
  // rfind with position 0 is a "starts with" test. Collection stops at the first line without the
  // prefix, so the result is one unbroken run beginning at from.
  for (size_t i = from; i < log.size() && log[i].rfind("Depth / Stencil Buffer: ", 0) == 0; ++i) {
    lines.push_back(log[i]);
  }
  return lines;
}

// Compares the complete log first, then the members, then what Close leaves behind, and finally
// starts the same object again.
TEST_F(EngineTest, InitWritesItsLogLinesAndDefaults) {
  ASSERT_TRUE(Init());
  const std::vector<std::string> log = LogLines();
  std::vector<std::string> expected = UpToDirectX();
  const std::vector<std::string> depth = DepthLines(log, expected.size());
  ASSERT_FALSE(depth.empty());
  for (const std::string& line : depth) {
    // Minimum 16 depth bits and 4 stencil bits leave only these two.
    EXPECT_TRUE(line == "Depth / Stencil Buffer: D24S8" ||
                line == "Depth / Stencil Buffer: D24X4S4")
        << line;
  }
  // The depth lines are copied from the log itself because their number depends on the adapter.
  // The comparison therefore proves that nothing else stands before, between or after them.
  expected.insert(expected.end(), depth.begin(), depth.end());
  expected.push_back("[ Init Font ]");
  EXPECT_EQ(log, expected);

  QUORVEX& e = *engine_;
  EXPECT_EQ(e.m_ShadowChild, -1);
  EXPECT_EQ(e.m_CollisionChild, -1);
  EXPECT_EQ(e.m_ViewRange, 20000.0f);
  EXPECT_EQ(e.m_Dot3, 1);
  EXPECT_EQ(e.m_NoLOD, 1);
  EXPECT_EQ(e.m_AniHold[0], 1);
  EXPECT_EQ(e.m_AniHold[1], 1);
  EXPECT_EQ(e.m_AviFullFrame, 1);
  EXPECT_EQ(e.m_FogMode, 0);
  EXPECT_EQ(e.m_FarPlane, 25000.0f);
  EXPECT_FLOAT_EQ(e.m_NearPlane, 0.1f);
  EXPECT_EQ(e.m_MinDepthBits, 16u);
  EXPECT_EQ(e.m_MinStencilBits, 4u);
  EXPECT_TRUE(e.m_Active);
  EXPECT_TRUE(e.m_Ready);
  // Stops the test here if the lists are missing, since the loop below dereferences them.
  ASSERT_NE(e.m_RenderLists, nullptr);
  for (int i = 0; i < RENDER_LIST_COUNT; ++i) {
    EXPECT_EQ(e.m_RenderLists[i].count, 0);
    EXPECT_EQ(e.m_RenderLists[i].stamp, 0);
    // Looks at the last item the list can hold, so an initialisation that stops short of the
    // capacity is caught.
    const RENDER_ITEM& last = e.m_RenderLists[i].items[g_RenderListCapacity[i] - 1];
    EXPECT_EQ(last.hidden, 0);
    EXPECT_EQ(last.boxMax.x, 1.0f);
    EXPECT_EQ(last.boxMax.y, 1.0f);
    EXPECT_EQ(last.texture, 0);
  }
  EXPECT_EQ(g_RenderListCapacity[0], 1200);
  EXPECT_EQ(g_RenderListCapacity[5], 20);
  EXPECT_EQ(e.m_PresentParams.SwapEffect, D3DSWAPEFFECT_COPY);
  // Masks out the one flag under test and leaves the others free to change.
  EXPECT_EQ(e.m_PresentParams.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER,
            static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
  EXPECT_FALSE(e.m_PresentParams.Windowed);
  EXPECT_EQ(e.m_BackBufferDesc.Width, 640u);
  EXPECT_NE(std::string(e.m_DeviceStats).find(" [HAL]"), std::string::npos);

  e.Close();
  EXPECT_EQ(LogLines().back(), "------- 關閉 Quorvex() ok --------");
  EXPECT_EQ(e.m_RenderLists, nullptr);
  // Both counts must reach zero. One reference that was not released would keep a resource, and
  // possibly the device, alive.
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
  EXPECT_EQ(qv::rec::LiveResourceCount(), 0u);

  // A second start-up empties the log again.
  ASSERT_TRUE(Init());
  const std::vector<std::string> second = LogLines();
  // The next check reads six lines through iterators without looking at the size, so that many
  // must exist.
  ASSERT_GE(second.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 6), UpToDirectX());
  EXPECT_EQ(second.back(), "[ Init Font ]");
  e.Close();
}

TEST_F(EngineTest, EveryInitStartsTheLoadSettingsAndTheModelCameraAfresh) {
  QUORVEX& e = *engine_;
  // The first pass leaves changed values behind and the second shows that Init overwrites them.
  // One pass alone could succeed on values set by the constructor.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(Init());
    EXPECT_EQ(e.m_TextureFormat, 21);  // the Direct3D code of A8R8G8B8
    EXPECT_EQ(e.m_ColorKey, 0xFF000000u);
    EXPECT_EQ(e.m_AniCamera, -1);
    EXPECT_EQ(e.m_AniCameraChild, -1);
    // Changed by the program before the next start-up on the same object.
    e.SetTextureFormat(4);
    // Key 2 is 0xFFFF0000, which differs from the 0xFF000000 expected at the top of the next pass.
    e.SetColorKey(2);
    e.m_AniCamera = 3;
    e.m_AniCameraChild = 7;
    e.Close();
  }
}

TEST_F(EngineTest, CloseWritesItsLinesInOrder) {
  ASSERT_TRUE(Init());
  // Remembers where the log of Init ends, so the slice below holds only what Close wrote.
  const size_t before = LogLines().size();
  engine_->Close();
  const std::vector<std::string> log = LogLines();
  const std::vector<std::string> closeLines(log.begin() + static_cast<long>(before), log.end());
  EXPECT_EQ(closeLines, (std::vector<std::string>{
                            "------- 關閉 BSP 樹 --------",
                            "------- 關閉 AVI --------",
                            "------- 關閉 模糊特效 --------",
                            "------- 關閉 暫時性記錄需要 Render 場景 --------",
                            "------- 關閉 m_Run --------",
                            "------- 關閉 Quorvex() ok --------",
                        }));
  // Closing twice is harmless.
  engine_->Close();
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
}

TEST_F(EngineTest, RefusedDeviceFailsInitAndClosesCleanly) {
  // Arms a single refusal, which the CreateDevice call inside Init then meets.
  qv::rec::FailNext("CreateDevice", D3DERR_NOTAVAILABLE);
  EXPECT_FALSE(Init());
  const std::vector<std::string> log = LogLines();
  std::vector<std::string> expected = UpToDirectX();
  // The depth formats are listed before the device is created, so they still appear, while "[ Init
  // Font ]" must be absent.
  const std::vector<std::string> depth = DepthLines(log, expected.size());
  expected.insert(expected.end(), depth.begin(), depth.end());
  EXPECT_EQ(log, expected);
  EXPECT_EQ(engine_->m_Device, nullptr);
  // A failed Init has to let go of the Direct3D object by itself; Close has not run yet.
  EXPECT_EQ(engine_->m_Direct3D, nullptr);
  EXPECT_FALSE(engine_->m_Active);
  engine_->Close();
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
  EXPECT_EQ(qv::rec::LiveResourceCount(), 0u);
  EXPECT_EQ(engine_->m_RenderLists, nullptr);
}

TEST_F(EngineTest, ReferenceDeviceOnlyIsRefused) {
  qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
  // Everything but the hardware device stays as in the default adapter, so the refusal can only
  // come from this.
  adapter.hasHal = false;
  qv::rec::SetAdapter(adapter);
  EXPECT_FALSE(Init());
  const std::vector<std::string> log = LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "無 3D 加速卡");
  engine_->Close();
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
}

TEST_F(EngineTest, ScreenSaverComesBackAsItWas) {
  // Both starting values are needed: an engine that simply switched the saver on at the end would
  // pass with TRUE and fail with FALSE.
  for (BOOL before : {TRUE, FALSE}) {
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, before, nullptr, 0);
    // A new engine for each pass, so no saved setting carries over from the one before.
    engine_ = std::make_unique<QUORVEX>();
    ASSERT_TRUE(Init());
    // -1 is neither TRUE nor FALSE, so a query that writes nothing is noticed.
    BOOL during = -1;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &during, 0);
    EXPECT_EQ(during, FALSE);
    engine_->Close();
    BOOL after = -1;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &after, 0);
    EXPECT_EQ(after, before);
  }
  // The setting outlives the engine and would otherwise reach later tests as FALSE.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
}

TEST_F(EngineTest, InitStartsTheFontAndEmptiesWalkHistoryAndChannels) {
  // Just one standard and one special font file exist, at different sizes, so the IsOpen checks
  // below expect exactly one open file in each array.
  dir_.Write("font/stdfont.16", std::string(32, '\0'));
  dir_.Write("font/spcfont.32", std::string(128, '\0'));
  const std::string game = dir_.Path() + "\\";
  // The path must be set before Init, which opens the font files from it.
  std::strcpy(engine_->m_GamePath, game.c_str());
  QUORVEX& e = *engine_;
  // Plants leftovers in the walk history and a sound channel for Init to clear.
  e.m_FindCount = 6;
  e.m_FindHistory[7] = D3DXVECTOR3(1, 2, 3);
  std::wcscpy(e.m_Mp3[1].name, L"old.mp3");
  // Counted from the present value, because other users of the AVI library may already be
  // registered.
  const int aviUsers = AVIFileInitCount();
  ASSERT_TRUE(Init());
  EXPECT_EQ(AVIFileInitCount(), aviUsers + 1);
  EXPECT_EQ(e.m_FindCount, 0);
  for (const D3DXVECTOR3& p : e.m_FindHistory) EXPECT_EQ(p, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(e.m_Mp3[1].name[0], L'\0');
  EXPECT_EQ(e.m_Mp3[1].graph, nullptr);
  EXPECT_EQ(e.m_SkyCube, nullptr);
  EXPECT_EQ(e.m_BSPRoot, nullptr);
  // The glyph cache and the files found.
  EXPECT_EQ(e.m_Big5Count, BIG5_CACHE_SIZE);
  EXPECT_EQ(e.m_Big5Next, 255);
  EXPECT_EQ(e.m_Big5TexWidth, 32);
  for (int i = 0; i < BIG5_FONT_SIZES; ++i) {
    EXPECT_EQ(e.m_StdFontFile[i].IsOpen(), BIG5_PIXEL_SIZES[i] == 16) << i;
    EXPECT_EQ(e.m_SpcFontFile[i].IsOpen(), BIG5_PIXEL_SIZES[i] == 32) << i;
  }

  // Close gives back the BSP tree, the font files and the cache before the device goes.
  QUORVEXOBJ_V20 model;
  std::memset(&model, 0, sizeof model);
  CHILD_V20 children[3];
  // Only the counts are filled in; the remaining fields, pointers included, stay zero and
  // CreateBSP must manage with that.
  std::memset(children, 0, sizeof children);
  for (CHILD_V20& c : children) {
    c.faceCount = 1;
    c.vertexCount = 3;
    c.subsetCount = 1;
  }
  model.childCount = 3;
  // The array is local, so the tree has to be closed before the test ends, which e.Close() does
  // below.
  model.children = children;
  ASSERT_TRUE(e.CreateBSP(&model));
  e.Close();
  EXPECT_EQ(AVIFileInitCount(), aviUsers);
  EXPECT_EQ(e.m_BSPRoot, nullptr);
  EXPECT_EQ(e.m_Big5Count, 0);
  for (int i = 0; i < BIG5_FONT_SIZES; ++i) {
    EXPECT_FALSE(e.m_StdFontFile[i].IsOpen());
    EXPECT_FALSE(e.m_SpcFontFile[i].IsOpen());
  }
  EXPECT_EQ(qv::rec::LiveResourceCount(), 0u);
}

TEST_F(EngineTest, SmallSettingsAndAccessors) {
  EXPECT_STREQ(engine_->GetVer(), "Engine 2003.05.22");
  EXPECT_TRUE(engine_->Open());
  // Of the modes listed, only 2 turns m_NoLOD off.
  const struct {
    int mode;
    int noLOD;
  } cases[] = {{0, 1}, {1, 1}, {2, 0}, {4, 1}};
  for (const auto& c : cases) {
    engine_->SetRender(c.mode, 0, 12.0f, 3);
    EXPECT_EQ(engine_->m_NoLOD, c.noLOD) << c.mode;
    EXPECT_EQ(engine_->m_RenderMode, c.mode);
    EXPECT_EQ(engine_->m_Dot3, 0);
    EXPECT_EQ(engine_->m_NormalAmplitude, 12.0f);
    EXPECT_EQ(engine_->m_NormalChannel, 3);
  }
  // No device: nothing is released and nothing is logged.
  engine_->ReleaseMesh();
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(EngineTest, ViewPosWithIdentityView) {
  ASSERT_TRUE(Init());
  IDirect3DDevice8* device = engine_->GetD3DDevice8();
  D3DXMATRIX view;
  D3DXMatrixIdentity(&view);
  // GetViewPos takes no arguments, so the view and projection matrices have to be on the device
  // before the call.
  device->SetTransform(D3DTS_VIEW, &view);
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, 1.0f, 1.5f, 1.0f, 100.0f);
  device->SetTransform(D3DTS_PROJECTION, &proj);
  const D3DXVECTOR3 p = engine_->GetViewPos();
  // With this projection _22 is about 1.83 and _11 about 1.22, which gives x = 0.82 and y = -0.55.
  EXPECT_FLOAT_EQ(p.x, 1.0f / proj._11);
  EXPECT_FLOAT_EQ(p.y, -1.0f / proj._22);
  EXPECT_FLOAT_EQ(p.z, 2.0f);
  // With the view moved by (5, 0, 0) the point moves back by the same.
  D3DXMatrixTranslation(&view, 5.0f, 0.0f, 0.0f);
  device->SetTransform(D3DTS_VIEW, &view);
  EXPECT_FLOAT_EQ(engine_->GetViewPos().x, 1.0f / proj._11 - 5.0f);
  engine_->Close();
}

}  // namespace
}  // namespace enginetest
