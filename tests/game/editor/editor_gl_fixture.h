// The editor program on the OpenGL device under SDL's offscreen driver, in a copy of the sample
// game's data folder, in a window of the editor's size: start, frames, the presented image, and
// PNG files of it for a person to look at.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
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

namespace edgl {

namespace fs = std::filesystem;

// The program whose window the test window stands for: its close (WM_CLOSE) goes to the program,
// as the program's own window procedure sends it.
inline MainDialog*& WindowOwner() {
  static MainDialog* owner = nullptr;
  return owner;
}

inline LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (EditorWindowMessage(w, m, wp, lp)) return 0;
  if (m == WM_CLOSE && WindowOwner()) {
    WindowOwner()->OnClose();
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Where the frames go: $QV_FRAME_DIR, else the system's temporary folder.
inline std::string FramePath(const std::string& name) {
  const char* dir = std::getenv("QV_FRAME_DIR");
  return (fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) / name).string();
}

struct Image {
  std::vector<uint32_t> px;  // 0xAARRGGBB, top row first
  int w = 0, h = 0;
  uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

inline bool SavePng(const Image& img, const std::string& path) {
  std::vector<uint8_t> rgb(size_t(img.w) * size_t(img.h) * 3);
  for (size_t i = 0; i < img.px.size(); ++i) {
    rgb[i * 3] = uint8_t(img.px[i] >> 16);
    rgb[i * 3 + 1] = uint8_t(img.px[i] >> 8);
    rgb[i * 3 + 2] = uint8_t(img.px[i]);
  }
  return stbi_write_png(path.c_str(), img.w, img.h, 3, rgb.data(), img.w * 3) != 0;
}

// A window's rectangle in the client coordinates of the top window: its own moved by those of
// the windows holding it (below their captions).
inline RECT InTopWindow(const CWnd& w) {
  RECT r = w.GetWindowRect();
  for (const CWnd* p = w.GetParent(); p; p = p->GetParent()) {
    const RECT o = p->GetWindowRect();
    const LONG top = o.top + p->CaptionHeight();
    r.left += o.left;
    r.right += o.left;
    r.top += top;
    r.bottom += top;
  }
  return r;
}

// How many different colours a region holds (a drawn scene has many; an empty one few).
inline int Colours(const Image& img, RECT r) {
  std::vector<uint32_t> seen;
  for (int y = int(r.top); y < int(r.bottom); y += 3)
    for (int x = int(r.left); x < int(r.right); x += 3) {
      const uint32_t c = img.At(x, y) & 0xF0F0F0;
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      if (seen.size() > 64) return 64;
    }
  return int(seen.size());
}

class EditorGlTest : public ::testing::Test {
 protected:
  // `sample`: the generated sample game's folder, copied as the data folder.
  explicit EditorGlTest(const char* sample)
      : dataEnv_(dir_), runtime_("XDG_RUNTIME_DIR", dir_.Path().c_str()) {
    fs::copy(sample, dir_.File("data"), fs::copy_options::recursive);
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
  ~EditorGlTest() override {
    WindowOwner() = nullptr;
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
    WindowOwner() = main_.get();
    main_->BeginGameLoop();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) main_->RenderFrame();
  }

  // A folder made under the test's own, its path `length` characters long (60-character names).
  std::string LongFolder(size_t length) {
    std::string folder = dir_.Path();
    while (folder.size() + 61 < length) folder += "/" + std::string(60, 'd');
    folder += "/" + std::string(length - folder.size() - 1, 'f');
    fs::create_directories(folder);
    return folder;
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

}  // namespace edgl
