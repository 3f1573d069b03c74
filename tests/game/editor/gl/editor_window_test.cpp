// The editor on the OpenGL device under SDL's offscreen driver, on the sample game's data: the
// window shows the 3-D view beside the panels, the tabs are walked through the window model, and
// frames are saved as PNG files for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "d3d8/backend.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "fixtures/scratch_dir.h"
#include "mfc/afxdraw.h"
#include "runtime/main_dialog.h"
#include "win32/settings.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (EditorWindowMessage(w, m, wp, lp)) return 0;
  return DefWindowProcA(w, m, wp, lp);
}

// Where the frames go: $QV_FRAME_DIR, else the system's temporary folder.
std::string FramePath(const std::string& name) {
  const char* dir = std::getenv("QV_FRAME_DIR");
  return (fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) / name).string();
}

struct Image {
  std::vector<uint32_t> px;  // 0xAARRGGBB, top row first
  int w = 0, h = 0;
  uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

bool SavePng(const Image& img, const std::string& path) {
  std::vector<uint8_t> rgb(size_t(img.w) * size_t(img.h) * 3);
  for (size_t i = 0; i < img.px.size(); ++i) {
    rgb[i * 3] = uint8_t(img.px[i] >> 16);
    rgb[i * 3 + 1] = uint8_t(img.px[i] >> 8);
    rgb[i * 3 + 2] = uint8_t(img.px[i]);
  }
  return stbi_write_png(path.c_str(), img.w, img.h, 3, rgb.data(), img.w * 3) != 0;
}

// How many different colours a region holds (a drawn scene has many; an empty one few).
int Colours(const Image& img, RECT r) {
  std::vector<uint32_t> seen;
  for (int y = int(r.top); y < int(r.bottom); y += 3)
    for (int x = int(r.left); x < int(r.right); x += 3) {
      const uint32_t c = img.At(x, y) & 0xF0F0F0;
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      if (seen.size() > 64) return 64;
    }
  return int(seen.size());
}

class EditorWindowTest : public ::testing::Test {
 protected:
  EditorWindowTest()
      : dataEnv_(dir_), runtime_("XDG_RUNTIME_DIR", dir_.Path().c_str()) {
    fs::copy(QV_SAMPLE_DIR, dir_.File("data"), fs::copy_options::recursive);
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : ".";
    EXPECT_EQ(chdir(dir_.File("data").c_str()), 0);
    qv::SettingsStore& s = qv::UserSettings();
    s.SetDword("Software\\Ardentia\\Veltrane", "mode", 0);
    s.SetDword("Software\\Ardentia\\Veltrane", "music", 0);
    s.SetDword("Software\\Ardentia\\Veltrane", "sound", 0);
    s.Save();
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    qv::SetDeviceWindowResolver(&qv::SdlWindowOf);
    qv::KeepPresentedImages(true);
  }
  ~EditorWindowTest() override {
    main_.reset();
    if (window_) DestroyWindow(window_);
    UnregisterClassA("EditorTestWindow", GetModuleHandleA(nullptr));
    qv::KeepPresentedImages(false);
    qv::SetDeviceWindowResolver(nullptr);
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    (void)chdir(old_.c_str());
  }

  void Start() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "EditorTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "EditorTestWindow", "VTRPG", WS_POPUP | WS_VISIBLE, 0, 0, kEditorWidth,
                              kEditorHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    main_ = std::make_unique<MainDialog>();
    VIEW_OPTIONS options;
    options.editor = true;
    options.windowed = true;
    ASSERT_TRUE(main_->OnInitDialog(window_, options));
    main_->BeginGameLoop();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) main_->RenderFrame();
  }

  Image Grab() {
    Image img;
    EXPECT_TRUE(qv::ReadPresentedImage(main_->View().m_Engine.m_Device, &img.px, &img.w, &img.h));
    return img;
  }

  fixture::TempDir dir_;
  fixture::ScopedDataEnv dataEnv_;
  qvtest::ScopedEnv runtime_;
  std::string old_;
  HWND window_ = nullptr;
  std::unique_ptr<MainDialog> main_;
};

TEST_F(EditorWindowTest, ShowsTheViewBesideThePanelsAndWalksTheTabs) {
  Start();
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  // Leave the title for the world and choose a scene of the sample through the scene list.
  gd.screen = 0;
  gd.sessionFlag = 0;
  gd.inputMode = MODE_IDLE;
  gd.inputCode = 0;
  SceneList& scenes = ed.m_GameView.m_SceneList;
  ASSERT_EQ(scenes.RowCount(), 300);
  scenes.List().SetTopIndex(20);
  const POINT row26{150, (26 - 20) * kPropertyRowHeight + 5};
  scenes.List().OnLButtonDown(row26);
  scenes.List().OnLButtonUp(row26);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_EDIT));
  Frames(6);
  EXPECT_EQ(gd.curScene(), 26);
  EXPECT_EQ(scenes.List().GetCurSel(), 26);  // the switch selected its row
  EXPECT_GT(EditorFramesDrawn(), 3);

  Image frame = Grab();
  ASSERT_EQ(frame.w, kEditorWidth);
  ASSERT_EQ(frame.h, kEditorHeight);
  const std::string scenePng = FramePath("vtrpg_editor_scene.png");
  EXPECT_TRUE(SavePng(frame, scenePng));
  std::printf("editor frame: %s\n", scenePng.c_str());
  const RECT view = EditorViewRect(kEditorWidth, kEditorHeight);
  EXPECT_GT(Colours(frame, view), 8) << "the 3-D view shows the scene";
  // The status bar's title part and the list's white rows.
  EXPECT_EQ(ed.StatusBar().GetText(1), " Veltrane編輯器 v1.0");

  // The event layer through the layer tab: the left tab follows.
  ed.m_GameView.LayerTab().UserSelect(2);
  Frames(2);
  EXPECT_EQ(ed.m_GameView.LeftTab().GetCurSel(), 1);
  Image events = Grab();
  EXPECT_TRUE(SavePng(events, FramePath("vtrpg_editor_events.png")));

  // The attribute database tab, then the shops, then back to the view.
  ed.Tab().UserSelect(1);
  Frames(2);
  EXPECT_EQ(ed.m_AttribDb.m_CharList.RowCount(), 300);
  Image attrib = Grab();
  EXPECT_TRUE(SavePng(attrib, FramePath("vtrpg_editor_attrib.png")));
  ed.Tab().UserSelect(3);
  Frames(1);
  EXPECT_EQ(ed.m_ShopPage.Rows(), 30);
  ed.Tab().UserSelect(0);
  ed.m_GameView.LayerTab().UserSelect(0);
  ed.m_GameView.LeftTab().UserSelect(0);
  Frames(3);
  Image back = Grab();
  EXPECT_GT(Colours(back, view), 8);
  EXPECT_TRUE(SavePng(back, FramePath("vtrpg_editor_back.png")));

  // The window's own input: a press and a release on the header of main tab 2, posted together, are
  // seen by two frames and switch the page; a click on a scene row chooses that scene.
  auto click = [&](int x, int y) {
    PostMessageA(window_, WM_MOUSEMOVE, 0, MAKELONG(x, y));
    PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, y));
    PostMessageA(window_, WM_LBUTTONUP, 0, MAKELONG(x, y));
    for (int i = 0; i < 12; ++i) main_->LoopPass();
  };
  click(230, 30);
  EXPECT_EQ(ed.Tab().GetCurSel(), 2);
  EXPECT_TRUE(ed.m_MainEventPage.IsWindowVisible());
  click(40, 30);
  EXPECT_EQ(ed.Tab().GetCurSel(), 0);
  EXPECT_TRUE(ed.m_GameView.IsWindowVisible());
  // Row 3 of the scene list (list box at the left tab's page, rows of 20 pixels).
  gd.inputMode = MODE_IDLE;
  const RECT page = ed.PageRect();
  const RECT panel = ed.m_GameView.PanelRect();
  const RECT list = scenes.List().GetWindowRect();
  scenes.List().SetTopIndex(0);
  const int x = int(page.left + panel.left + list.left + 150);
  const int y = int(page.top + panel.top + list.top + 3 * kPropertyRowHeight + 8);
  PostMessageA(window_, WM_MOUSEMOVE, 0, MAKELONG(x, y));
  PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, y));
  PostMessageA(window_, WM_LBUTTONUP, 0, MAKELONG(x, y));
  for (int i = 0; i < 8 && gd.inputMode != MODE_EDIT; ++i) main_->LoopPass();
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(gd.inputArg, 3u);
}

}  // namespace
