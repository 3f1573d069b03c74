// The event command editor drawn in the editor window on the OpenGL device under SDL's offscreen
// driver, on the sample game's data; the frame is saved as a PNG file for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "d3d8/backend.h"
#include "editor/box_page.h"
#include "editor/editor_hosts.h"
#include "editor/event_page.h"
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

TEST(EventPageWindow, ThePageIsDrawnOverTheEditor) {
  fixture::TempDir dir;
  fixture::ScopedDataEnv dataEnv(dir);
  qvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
  fs::copy(QV_SAMPLE_DIR, dir.File("data"), fs::copy_options::recursive);
  char buf[4096];
  const std::string old = getcwd(buf, sizeof buf) ? buf : ".";
  ASSERT_EQ(chdir(dir.File("data").c_str()), 0);
  qv::SettingsStore& s = qv::UserSettings();
  s.SetDword("Software\\Ardentia\\Veltrane", "mode", 0);
  s.SetDword("Software\\Ardentia\\Veltrane", "music", 0);
  s.SetDword("Software\\Ardentia\\Veltrane", "sound", 0);
  s.Save();
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  qv::SetDeviceWindowResolver(&qv::SdlWindowOf);
  qv::KeepPresentedImages(true);
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "EventPageTestWindow";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "EventPageTestWindow", "VTRPG", WS_POPUP | WS_VISIBLE, 0, 0, kEditorWidth,
                                kEditorHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  {
    auto main = std::make_unique<MainDialog>();
    VIEW_OPTIONS options;
    options.editor = true;
    options.windowed = true;
    ASSERT_TRUE(main->OnInitDialog(window, options));
    main->BeginGameLoop();
    GAME_DATA& gd = *main->m_GameData;
    EditorMainDialog& ed = *main->View().Editor();
    ed.m_GameView.LayerTab().UserSelect(2);
    for (int i = 0; i < 2; ++i) main->RenderFrame();
    BoxPage& box = ed.m_GameView.m_BoxList.Page();
    EventPage& page = box.Events();
    const int x = (kEditorWidth - EventPage::kWidth) / 2, y = (kEditorHeight - EventPage::kHeight) / 2;
    if (!page.IsWindow()) page.Create(&ed, 152, RECT{x, y, x + EventPage::kWidth, y + EventPage::kHeight}, " 子事件設定種類", false);
    page.SetData(&gd);
    gd.inputMode = MODE_EDIT;
    page.ShowWindow(SW_SHOW);
    page.FillEventPage(&box);
    page.Combo(evpage::kMusic)->UserSelect(3);
    page.Edit(evpage::kFullText)->UserType("全畫面文字");
    for (int i = 0; i < 3; ++i) main->RenderFrame();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(qv::ReadPresentedImage(main->View().m_Engine.m_Device, &px, &w, &h));
    std::vector<uint8_t> rgb(px.size() * 3);
    for (size_t i = 0; i < px.size(); ++i) {
      rgb[i * 3] = uint8_t(px[i] >> 16);
      rgb[i * 3 + 1] = uint8_t(px[i] >> 8);
      rgb[i * 3 + 2] = uint8_t(px[i]);
    }
    const std::string png = FramePath("vtrpg_event_page.png");
    EXPECT_NE(stbi_write_png(png.c_str(), w, h, 3, rgb.data(), w * 3), 0);
    std::printf("event page frame: %s\n", png.c_str());
    // The page area holds drawn controls: more than a couple of colours.
    std::vector<uint32_t> seen;
    for (int yy = y; yy < y + EventPage::kHeight && yy < h; yy += 3)
      for (int xx = x; xx < x + EventPage::kWidth && xx < w; xx += 3) {
        const uint32_t c = px[size_t(yy) * size_t(w) + size_t(xx)] & 0xF0F0F0;
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    EXPECT_GT(seen.size(), 3u);
    page.OnCancel();
    main.reset();
  }
  DestroyWindow(window);
  UnregisterClassA("EventPageTestWindow", GetModuleHandleA(nullptr));
  qv::KeepPresentedImages(false);
  qv::SetDeviceWindowResolver(nullptr);
  qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  (void)chdir(old.c_str());
}

}  // namespace
