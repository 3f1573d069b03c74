// The BOX page drawn on the OpenGL device under SDL's offscreen driver, on the sample game's data:
// the colour swatch shows the current BOX's colour, and frames of the page (top and scrolled to
// its end) are saved as PNG files for a person to look at.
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

std::string FramePath(const std::string& name) {
  const char* dir = std::getenv("QV_FRAME_DIR");
  return (fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) / name).string();
}

struct Image {
  std::vector<uint32_t> px;  // 0xAARRGGBB, top row first
  int w = 0, h = 0;
  uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; }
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

// A window's rectangle in the client coordinates of the top window.
RECT ScreenRect(const CWnd& w) {
  RECT r = w.GetWindowRect();
  for (const CWnd* p = w.GetParent(); p; p = p->GetParent()) {
    const RECT o = p->GetWindowRect();
    r.left += o.left;
    r.right += o.left;
    r.top += o.top;
    r.bottom += o.top;
  }
  return r;
}

class BoxPageGlTest : public ::testing::Test {
 protected:
  BoxPageGlTest() : dataEnv_(dir_), runtime_("XDG_RUNTIME_DIR", dir_.Path().c_str()) {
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
  ~BoxPageGlTest() override {
    main_.reset();
    if (window_) DestroyWindow(window_);
    UnregisterClassA("BoxPageTestWindow", GetModuleHandleA(nullptr));
    qv::KeepPresentedImages(false);
    qv::SetDeviceWindowResolver(nullptr);
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    (void)chdir(old_.c_str());
  }
  void Start() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BoxPageTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "BoxPageTestWindow", "VTRPG", WS_POPUP | WS_VISIBLE, 0, 0, kEditorWidth,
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

TEST_F(BoxPageGlTest, TheSwatchShowsTheBoxColourAndThePageScrollsToItsCommands) {
  Start();
  GAME_DATA& gd = *main_->m_GameData;
  gd.screen = 0;
  gd.sessionFlag = 0;
  gd.inputMode = MODE_IDLE;
  gd.inputCode = 0;
  EditorMainDialog& ed = *main_->View().Editor();
  BoxList& boxes = ed.m_GameView.m_BoxList;
  ed.m_GameView.LeftTab().UserSelect(1);
  EVENT_BOX& b = gd.scenes[gd.curScene()].boxes[1];
  b.boxType = BOX_STORY;
  b.colour[0] = 200;
  b.colour[1] = 40;
  b.colour[2] = 20;
  boxes.List().SetTopIndex(0);
  boxes.List().OnLButtonDown(POINT{100, kPropertyRowHeight + 5});
  boxes.List().OnLButtonUp(POINT{100, kPropertyRowHeight + 5});
  ASSERT_EQ(gd.curBox(), 1);
  Frames(3);
  Image top = Grab();
  EXPECT_TRUE(SavePng(top, FramePath("vtrpg_box_page_top.png")));
  const RECT s = ScreenRect(boxes.Page().Swatch());
  EXPECT_EQ(top.At((s.left + s.right) / 2, (s.top + s.bottom) / 2), 0xC82814u);

  // The end of the page: the command list and its four buttons, inside the group box; the BOX
  // list above keeps its look.
  const RECT list = ScreenRect(boxes.List());
  const RECT group = ScreenRect(*boxes.GetDlgItem(IDC_PANEL_GROUP));
  std::vector<uint32_t> listBefore;
  for (int y = int(list.top) + 2; y < int(list.bottom) - 2; y += 5) listBefore.push_back(top.At(list.left + 30, y));
  boxes.ScrollBar().UserScroll(SB_THUMBTRACK, 100);
  Frames(2);
  Image end = Grab();
  EXPECT_TRUE(SavePng(end, FramePath("vtrpg_box_page_end.png")));
  const RECT paste = ScreenRect(*boxes.Page().Button(1037));
  EXPECT_LE(paste.bottom, group.bottom) << "the last buttons can be scrolled into the panel";
  EXPECT_GE(paste.top, group.top);
  std::vector<uint32_t> listAfter;
  for (int y = int(list.top) + 2; y < int(list.bottom) - 2; y += 5) listAfter.push_back(end.At(list.left + 30, y));
  EXPECT_EQ(listAfter, listBefore) << "the scrolled page stays inside its group box";
}

}  // namespace
