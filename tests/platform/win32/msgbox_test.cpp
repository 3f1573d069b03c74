/*
 * Checks that a hook gets message box text as UTF-8 from either entry point, and that with no hook
 * and no display a box answers with its default button and prints to standard error.
 */
#include "win32/msgbox.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/scratch_dir.h"

namespace {

std::string g_text, g_caption;
UINT g_type = 0;

// Answers IDNO even to an MB_OK box, which has no such button, so that result shows the hook
// answered.
int Record(const char* text, const char* caption, UINT type) {
  g_text = text;
  g_caption = caption;
  g_type = type;
  return IDNO;
}

TEST(MessageBox, HookSeesUtf8) {
  qv::MessageBoxHook old = qv::SetMessageBoxHook(Record);
  // "錯誤" (error) in BIG5 as caption.
  EXPECT_EQ(MessageBoxA(nullptr, "Cannot open \xA4\xA4", "\xBF\xF9\xBB\x7E", MB_YESNO | MB_ICONERROR),
            IDNO);
  // The BIG5 pair A4 A4 is U+4E2D, three bytes in UTF-8.
  EXPECT_EQ(g_text, "Cannot open \xE4\xB8\xAD");
  EXPECT_EQ(g_caption, "\xE9\x8C\xAF\xE8\xAA\xA4");
  EXPECT_EQ(g_type, static_cast<UINT>(MB_YESNO | MB_ICONERROR));
  // Setting a hook returns the one it replaces, so this restores the old hook and checks Record
  // was installed.
  EXPECT_EQ(qv::SetMessageBoxHook(old), Record);
}

TEST(MessageBox, WithoutADisplayGoesToStandardError) {
  qvtest::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  testing::internal::CaptureStderr();
  int answer = MessageBoxA(nullptr, "No data folder", "VTRPG", MB_OK);
  int yes = MessageBoxA(nullptr, "Quit?", "VTRPG", MB_YESNO);
  // MB_DEFBUTTON2 moves the default from Yes to No.
  int no = MessageBoxA(nullptr, "Overwrite?", "VTRPG", MB_YESNO | MB_DEFBUTTON2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(yes, IDYES);  // the default button
  EXPECT_EQ(no, IDNO);
  EXPECT_NE(err.find("VTRPG: No data folder\n"), std::string::npos) << err;
}

TEST(MessageBox, Utf8TextReachesTheHookAsItIs) {
  qv::MessageBoxHook old = qv::SetMessageBoxHook(Record);
  EXPECT_EQ(qv::MessageBoxUtf8(nullptr, "資料夾「/tmp/ä」", "VTRPG 資料錯誤", MB_OK), IDNO);
  EXPECT_EQ(g_text, "資料夾「/tmp/ä」");
  EXPECT_EQ(g_caption, "VTRPG 資料錯誤");
  qv::SetMessageBoxHook(old);
}

}  // namespace
