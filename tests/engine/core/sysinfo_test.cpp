/*
 * Checks how the engine describes the machine and how it builds gamma ramps. The first tests call
 * the formatting and ramp functions directly with made-up input, so their results do not depend on
 * the host. The SystemInfoTest cases then go through the engine: they query the real host, read
 * the engine log, or look at the ramp on the recording device. The GDI gamma test swaps in a
 * backend that keeps the screen's ramp in g_screen, so no real display is changed.
 */
#include <cstring>
#include <string>

#include "core/sysinfo_format.h"
#include "engine_fixture.h"

namespace {

using enginetest::EngineTest;
using enginetest::Settings;

OSVERSIONINFOA Version(DWORD platform, DWORD major, DWORD minor, DWORD build) {
  OSVERSIONINFOA v{};
  v.dwPlatformId = platform;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwBuildNumber = build;
  return v;
}

// Platform 4.10 is told apart by its minor version, while 4.0 is split by build: 1000 still counts
// as OS_WIN95 and 1111 as OS_WIN95_OSR2. NT records go by major version, and 6 has no family of
// its own.
TEST(OsType, VersionRecordsMapToTheirFamilies) {
  struct Case {
    OSVERSIONINFOA v;
    OS_TYPE want;
  } cases[] = {
      {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998), OS_WIN98},
      {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950), OS_WIN95},
      {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1000), OS_WIN95},
      {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1111), OS_WIN95_OSR2},
      {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x04000000 | 950), OS_WIN95},  // only the low 16 bits count
      {Version(VER_PLATFORM_WIN32_NT, 3, 51, 1057), OS_NT3},
      {Version(VER_PLATFORM_WIN32_NT, 4, 0, 1381), OS_NT4},
      {Version(VER_PLATFORM_WIN32_NT, 5, 1, 2600), OS_NT5},
      {Version(VER_PLATFORM_WIN32_NT, 6, 0, 6000), OS_UNKNOWN},
      {Version(VER_PLATFORM_WIN32s, 3, 1, 0), OS_WIN32S},
      {Version(VER_PLATFORM_LINUX, 6, 1, 0), OS_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(OsTypeOf(c.v), c.want) << c.v.dwPlatformId << " " << c.v.dwMajorVersion;
}

TEST(SystemTexts, FixedShapes) {
  // The NT text adds the build in brackets; the Windows 98 text leaves it out, although a build is
  // passed.
  EXPECT_EQ(qvcore::WindowInfoText(OS_NT5, "Microsoft Windows XP", "5.1", "2600"),
            "作業系統: Microsoft Windows XP Version 5.1 (Build 2600)");
  EXPECT_EQ(qvcore::WindowInfoText(OS_WIN98, "Windows 98", "4.10.1998", "1998"),
            "作業系統: Windows 98 Version 4.10.1998");
  // These are the CPUID feature bits. The second argument holds the extended bits, 31 for 3DNow
  // and 30 for 3DNow+, whose names follow the closing bracket.
  const DWORD mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26;
  EXPECT_EQ(qvcore::CpuTypeText(mmx | sse | sse2, 0), "CPU 指令: [ MMX / SSE / SSE2 ]");
  EXPECT_EQ(qvcore::CpuTypeText(mmx, (1u << 31) | (1u << 30)), "CPU 指令: [ MMX ]3DNow / 3DNow+ ");
  // Sizes are in bytes: 2048 shifted by 20 is 2^31, which needs the ull suffix because it does not
  // fit a 32-bit int.
  EXPECT_EQ(qvcore::DiskSizeText("/", 2048ull << 20, 10240ull << 20), "/ [ 2.00 GB / 10.00 GB ]");
}

TEST(SystemTexts, TextsAreCutToTheBufferWithoutSplittingACharacter) {
  // One byte longer than the stated size, so that text[260] can show a write past the end.
  char text[261];
  std::memset(text, '#', sizeof(text));
  EXPECT_EQ(qvcore::PutText(text, 260, std::string(1000, 'x')), 259u);
  EXPECT_EQ(text[259], '\0');
  EXPECT_EQ(text[260], '#');
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "作";  // three bytes each
  // 259 bytes are left beside the terminator. 86 characters take 258 of them, and the last byte
  // stays unused because it could hold only a third of a character.
  EXPECT_EQ(qvcore::PutText(text, 260, wide), 258u);
  EXPECT_EQ(std::string(text), wide.substr(0, 258));
}

TEST(GammaRamps, DeviceRampStopsAtTheTopAndGdiRampAt512) {
  WORD ramp[256];
  qvcore::GdiGammaRamp(4, ramp);
  // 128 * 4 is exactly 512, so both branches agree at the switch point.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(ramp[i], i <= 128 ? i * 4 : 512) << i;
  qvcore::GammaRamp(300, ramp);
  EXPECT_EQ(ramp[1], 300);
  // 218 * 300 = 65400 still fits a WORD; 219 * 300 = 65700 does not and would wrap to 164.
  EXPECT_EQ(ramp[218], 65400);
  for (int i = 219; i < 256; ++i) EXPECT_EQ(ramp[i], 65535) << i;  // no wrap back to dark
  // A negative factor gives black; -5 * 255 stored straight into a WORD would come out as a bright
  // 64261.
  qvcore::GammaRamp(-5, ramp);
  EXPECT_EQ(ramp[255], 0);
}

class SystemInfoTest : public EngineTest {
 protected:
  ~SystemInfoTest() override {
    // Some tests here never call Init, so Close runs only when a device exists.
    if (engine_->GetD3DDevice8()) engine_->Close();
  }
};

TEST_F(SystemInfoTest, QueriesFitA260ByteBufferWhateverTheMachine) {
  ASSERT_TRUE(Init());
  // Fills the field to its last byte, the longest string it can hold, so the card name query has
  // to cut it.
  std::memset(engine_->m_DeviceStats, 'D', sizeof(engine_->m_DeviceStats) - 1);
  engine_->m_DeviceStats[sizeof(engine_->m_DeviceStats) - 1] = '\0';
  using Query = void (QUORVEX::*)(char*);
  for (Query q : {&QUORVEX::GetWindowInfo, &QUORVEX::GetUser, &QUORVEX::GetDirectXVer, &QUORVEX::GetCPUType,
                  &QUORVEX::GetVGACardName}) {
    // The callee may use 260 bytes; the other 40 are a guard area that must keep its '#' marks.
    char text[300];
    std::memset(text, '#', sizeof(text));
    // Keeps strlen valid even if a query writes nothing.
    text[0] = '\0';
    (engine_.get()->*q)(text);
    EXPECT_LT(std::strlen(text), 260u);
    for (int i = 260; i < 300; ++i) ASSERT_EQ(text[i], '#');
  }
  char text[260];
  engine_->GetVGACardName(text);
  // rfind with position 0 is a prefix test. The D's show that the text was taken from
  // m_DeviceStats.
  EXPECT_EQ(std::string(text).rfind("顯示卡: DDD", 0), 0u);
  char list[128];
  const DWORD n = engine_->GetDiskCount(list);
  EXPECT_GT(n, 0u);
  EXPECT_GT(engine_->GetSystemMemory(0, true), 0.0f);
  EXPECT_LE(engine_->GetSystemMemory(0, false), engine_->GetSystemMemory(0, true));
  EXPECT_EQ(engine_->GetOsType(), OS_UNKNOWN);
  EXPECT_GT(engine_->GetCPUCount(), 0u);
}

TEST_F(SystemInfoTest, DiskSizeIsOnlyForFixedDisksAndLogsABlankFirst) {
  char text[260] = "unchanged";
  // /proc is a virtual file system, not a fixed disk, so the call fails and must leave the
  // caller's text as it was.
  EXPECT_FALSE(engine_->GetDiskSize(const_cast<char*>("/proc"), text));
  EXPECT_STREQ(text, "unchanged");
  engine_->GetDiskSize();
  const auto lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], " ");
}

TEST_F(SystemInfoTest, DeviceGammaRampAndAdapterReport) {
  ASSERT_TRUE(Init());
  engine_->SetCamma(300, 256, 4);
  D3DGAMMARAMP ramp{};
  // The factors are per channel: red is capped (255 * 300 = 76500), green ends at 255 * 256 =
  // 65280 and blue at 1020. Blue passing 512 shows that the GDI limit does not apply to the device
  // ramp.
  engine_->GetD3DDevice8()->GetGammaRamp(&ramp);
  EXPECT_EQ(ramp.red[1], 300);
  EXPECT_EQ(ramp.red[255], 65535);
  EXPECT_EQ(ramp.green[255], 65280);
  EXPECT_EQ(ramp.blue[255], 1020);
  // Removes what Init logged, so that lines[0] is the first line of the report.
  EmptyEngineLog();
  engine_->GetVGAInfo();
  const auto lines = LogLines();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("顯示卡: ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("遊戲模式: 640 x 480", 0), 0u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[ 偵測 顯示卡功能 ]"), lines.end());
  EXPECT_EQ(lines.back(), " ");
}

// Red, green and blue rows of the pretended screen. It sits at file scope so that both callbacks
// can reach it; each row is 256 WORDs, hence the 512 bytes copied.
WORD g_screen[3][256];
bool ScreenGet(HWND, WORD* r, WORD* g, WORD* b) {
  std::memcpy(r, g_screen[0], 512);
  std::memcpy(g, g_screen[1], 512);
  std::memcpy(b, g_screen[2], 512);
  return true;
}
bool ScreenSet(HWND, const WORD* r, const WORD* g, const WORD* b) {
  std::memcpy(g_screen[0], r, 512);
  std::memcpy(g_screen[1], g, 512);
  std::memcpy(g_screen[2], b, 512);
  return true;
}

TEST_F(SystemInfoTest, GdiGammaGoesToTheWindowAndTheOldRampComesBack) {
  const qv::GammaBackend fake{ScreenGet, ScreenSet};
  qv::SetGammaBackendForTest(&fake);
  // i * 257 spreads 0 to 255 evenly over 0 to 65535, a ramp easy to tell from the one set below.
  for (int i = 0; i < 256; ++i) g_screen[0][i] = g_screen[1][i] = g_screen[2][i] = static_cast<WORD>(i * 257);
  // A made-up handle. The callbacks ignore it, and it is cleared again before the test ends.
  engine_->m_Window = reinterpret_cast<HWND>(0x4242);
  engine_->SetCamma_GDI(nullptr, 4, 4, 4);
  EXPECT_EQ(g_screen[0][2], 8);
  // 200 * 4 = 800 is held at 512.
  EXPECT_EQ(g_screen[2][200], 512);
  qv::RestoreGamma(engine_->m_Window);
  // The top entry is 255 * 257 again, not 512, so the old ramp was read before the new one was
  // written.
  EXPECT_EQ(g_screen[0][255], 65535);
  engine_->m_Window = nullptr;
  // The backend object is a local of this test, so it must be unhooked before it goes out of
  // scope.
  qv::SetGammaBackendForTest(nullptr);
}

}  // namespace
