// The title frame drawn by the program on the OpenGL device from the generated sample game: the
// title scene with its sky and the sun where the camera path shows it. The picture is saved as
// title_frame.png (into QV_FRAME_DIR when set) for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/png_file.h"
#include "game/runtime/runtime_fixture.h"
#include "screens/screens.h"

namespace {

class TitleFrameGl : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    // The sample's files, seen from this test's own data folder (the engine log is written there).
    for (const auto& entry : std::filesystem::directory_iterator(QV_SAMPLE_DIR)) {
      std::filesystem::create_symlink(entry.path(), std::filesystem::path(dir_.Path()) / entry.path().filename());
    }
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    Start(0);
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  // The back buffer as RGB bytes, top row first.
  std::vector<uint8_t> ReadBack(int* w, int* h) {
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    *w = static_cast<int>(desc.Width);
    *h = static_cast<int>(desc.Height);
    std::vector<uint8_t> rgb(static_cast<size_t>(*w) * *h * 3);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (int y = 0; y < *h; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (int x = 0; x < *w; ++x) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * *w + x) * 3];
        p[0] = row[x * 4 + 2];
        p[1] = row[x * 4 + 1];
        p[2] = row[x * 4];
      }
    }
    back->UnlockRect();
    back->Release();
    return rgb;
  }
  // Where a world point lands on the screen.
  D3DXVECTOR3 Project(const D3DXVECTOR3& p, int w, int h) {
    D3DXMATRIX view, proj, both;
    device()->GetTransform(D3DTS_VIEW, &view);
    device()->GetTransform(D3DTS_PROJECTION, &proj);
    D3DXMatrixMultiply(&both, &view, &proj);
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &both);
    return D3DXVECTOR3((ndc.x + 1.0f) * 0.5f * w, (1.0f - ndc.y) * 0.5f * h, ndc.z);
  }
};

TEST_F(TitleFrameGl, TitleSceneSkyAndSunAreDrawn) {
  ASSERT_NE(view().m_Scene, nullptr);
  ASSERT_GT(view().m_Scene->keyCount, 0) << "the sample's title scene did not load";
  gd().sessionFlag = 1;
  gd().screen = SCREEN_TITLE;
  QUORVEX& e = engine();
  // The first frame key of the camera cycle that shows the sun.
  const D3DXVECTOR3 sun = e.GetSceneObjPos(view().m_Scene, '#', '#', '#');
  int key = -1;
  for (int k = 0; k < view().m_Scene->keyCount * 10 && key < 0; ++k) {
    ASSERT_EQ(view().PlayCameraPath(view().m_Scene, 2, k) > 0, true);
    e.GetCameraPlane(20000.0f);
    if (e.InCamera(sun, sun, 15.0f, 20000.0f)) key = k;
  }
  ASSERT_GE(key, 0) << "the camera path never shows the sun";
  e.m_FrameKey = key;
  view().RenderTitleFrame();
  e.GetCameraPlane(20000.0f);
  view().RenderTitleFrame();
  EXPECT_EQ(view().m_SunVisible, 1);

  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = ReadBack(&w, &h);
  const char* dir = std::getenv("QV_FRAME_DIR");
  EXPECT_TRUE(qvtest::WritePng(std::string(dir ? dir : dir_.Path().c_str()) + "/title_frame.png", w, h, rgb));

  // Something is drawn: the picture is not one colour.
  int distinct = 0;
  for (size_t i = 3; i < rgb.size(); i += 3) distinct += rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2];
  EXPECT_GT(distinct, w * h / 4);
  // The sun's centre is bright.
  const D3DXVECTOR3 at = Project(sun, w, h);
  ASSERT_GE(at.x, 0.0f);
  ASSERT_LT(at.x, static_cast<float>(w));
  ASSERT_GE(at.y, 0.0f);
  ASSERT_LT(at.y, static_cast<float>(h));
  const uint8_t* p = &rgb[(static_cast<size_t>(at.y) * w + static_cast<size_t>(at.x)) * 3];
  EXPECT_GT(p[0] + p[1] + p[2], 3 * 200) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
}

}  // namespace

