/*
 * Checks the system queries that stand in for Win32 ones: release and mount tables, names, memory,
 * disks, drives, gamma and processor data. Parsers are given files written to a scratch folder, so
 * exact results can be expected. Queries of the real machine are held only to relations that must
 * be true anywhere, such as available not exceeding total. Gamma runs against a fake display in a
 * global array, installed before use and withdrawn at the end.
 */
#include "win32/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/scratch_dir.h"

namespace {

TEST(OsRelease, ReadsQuotedFieldsAndSkipsOverlongLines) {
  qvtest::ScratchDir dir;
  // The last line is over 2000 characters long and starts with PRETTY_NAME, so cutting it short or
  // matching by prefix would spoil the value read earlier.
  const std::string path = dir.Write(
      "os-release", "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME='Debian 12 (bookworm)'\n"
                    "ID=debian\nPRETTY_NAME" + std::string(2000, 'x') + "=ignored\n");
  const qv::OsRelease os = qv::ReadOsRelease(path);
  EXPECT_EQ(os.name, "Debian GNU/Linux");
  EXPECT_EQ(os.versionId, "12");
  EXPECT_EQ(os.prettyName, "Debian 12 (bookworm)");
  const qv::OsRelease missing = qv::ReadOsRelease(dir.Sub("none"));
  EXPECT_TRUE(missing.name.empty() && missing.prettyName.empty());
}

TEST(Mounts, ParsesEscapesSkipsPseudoFileSystemsAndTellsDriveKinds) {
  qvtest::ScratchDir dir;
  const std::string path = dir.Write(
      "mounts",
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/my\\040disk vfat rw 0 0\n"
      "server:/x /net nfs4 rw 0 0\n"
      "/dev/sr0 /media/cd iso9660 ro 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "broken\n");
  const auto mounts = qv::MountedFileSystems(path);
  // Seven lines give five mounts in file order: proc and the line with missing fields are dropped,
  // while tmpfs stays and counts as a RAM disk.
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(qv::DriveTypeOf(mounts[0]), UINT(DRIVE_FIXED));
  // The table writes a space as \040, octal for 32.
  EXPECT_EQ(mounts[1].mountPoint, "/media/my disk");
  EXPECT_EQ(qv::DriveTypeOf(mounts[1]), UINT(DRIVE_REMOVABLE));
  EXPECT_EQ(qv::DriveTypeOf(mounts[2]), UINT(DRIVE_REMOTE));
  EXPECT_EQ(qv::DriveTypeOf(mounts[3]), UINT(DRIVE_CDROM));
  EXPECT_EQ(qv::DriveTypeOf(mounts[4]), UINT(DRIVE_RAMDISK));
}

TEST(Names, ComputerNameReportsTheSizeNeededWhenTheBufferIsSmall) {
  char big[256];
  DWORD size = sizeof(big);
  ASSERT_TRUE(GetComputerNameA(big, &size));
  EXPECT_EQ(size, std::strlen(big));
  char tiny[1] = {'z'};
  DWORD tinySize = 1;
  // One byte has room only for the terminator, so any non-empty name must fail. The size then
  // includes the terminator: a name of 5 characters gives 5 on success and 6 here.
  if (size > 0) {
    EXPECT_FALSE(GetComputerNameA(tiny, &tinySize));
    EXPECT_EQ(tinySize, size + 1);
    EXPECT_EQ(tiny[0], 'z');
  }
  DWORD userSize = sizeof(big);
  EXPECT_TRUE(GetUserNameA(big, &userSize));
}

TEST(Machine, MemoryDisksAndDriveListAreConsistent) {
  MEMORYSTATUS m;
  GlobalMemoryStatus(&m);
  EXPECT_GT(m.dwTotalPhys, 0u);
  EXPECT_LE(m.dwAvailPhys, m.dwTotalPhys);
  EXPECT_LE(m.dwMemoryLoad, 100u);
  uint64_t avail = 0, total = 0, free = 0;
  ASSERT_TRUE(GetDiskFreeSpaceExA("/", &avail, &total, &free));
  EXPECT_GT(total, 0u);
  // Free space may include blocks reserved for the superuser, which the available figure leaves
  // out.
  EXPECT_LE(avail, free);
  EXPECT_LE(free, total);
  EXPECT_FALSE(GetDiskFreeSpaceExA("/no/such/folder/here", &avail, &total, &free));

  const DWORD need = GetLogicalDriveStringsA(0, nullptr);
  // Filled with a non-zero byte, so the final NUL must come from the call. The size query counts
  // that NUL; the successful call returns one less.
  std::string list(need, '\x7f');
  EXPECT_EQ(GetLogicalDriveStringsA(need, list.data()), need - 1);
  EXPECT_EQ(list[need - 1], '\0');
  char small[2] = {'a', 'b'};
  if (need > 2) {
    EXPECT_EQ(GetLogicalDriveStringsA(2, small), need);
    EXPECT_EQ(small[0], 'a');
  }
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  OSVERSIONINFOA v{};
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, DWORD(VER_PLATFORM_LINUX));
  EXPECT_NE(std::memchr(v.szCSDVersion, 0, sizeof(v.szCSDVersion)), nullptr);
}

TEST(Machine, GlStringsAreEmptyWithoutAContext) {
  EXPECT_EQ(qv::GlRendererString(), "");
  uint64_t t = 7, a = 7;
  EXPECT_FALSE(qv::GlVideoMemory(&t, &a));
  // On failure the outputs keep what the caller put there.
  EXPECT_EQ(t, 7u);
}

WORD g_display[3][256];
bool FakeGet(HWND, WORD* r, WORD* g, WORD* b) {
  // 512 bytes are the 256 two-byte entries of one colour ramp.
  std::memcpy(r, g_display[0], 512);
  std::memcpy(g, g_display[1], 512);
  std::memcpy(b, g_display[2], 512);
  return true;
}
bool FakeSet(HWND, const WORD* r, const WORD* g, const WORD* b) {
  std::memcpy(g_display[0], r, 512);
  std::memcpy(g_display[1], g, 512);
  std::memcpy(g_display[2], b, 512);
  return true;
}

TEST(Gamma, TheFirstRampIsKeptAndPutBackOnce) {
  const qv::GammaBackend fake{FakeGet, FakeSet};
  qv::SetGammaBackendForTest(&fake);
  // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 1 gives 257 and 255 gives 65535.
  for (int i = 0; i < 256; ++i) g_display[0][i] = g_display[1][i] = g_display[2][i] = static_cast<WORD>(i * 257);
  WORD ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<WORD>(i * 4);
  HWND w = reinterpret_cast<HWND>(0x1234);
  ASSERT_TRUE(qv::SetWindowGamma(w, ramp, ramp, ramp));
  for (int i = 0; i < 256; ++i) ramp[i] = 9;
  // The second set must not save the ramp of the first as the original, or the restore would bring
  // back 255 * 4 = 1020 instead of 65535.
  ASSERT_TRUE(qv::SetWindowGamma(w, ramp, ramp, ramp));
  EXPECT_EQ(g_display[0][10], 9);
  qv::RestoreGamma(w);
  EXPECT_EQ(g_display[0][255], 65535);
  EXPECT_EQ(g_display[2][1], 257);
  // Changed behind the backend's back: a second restore that still wrote would turn this 3 back
  // into 257.
  g_display[0][1] = 3;
  qv::RestoreGamma(w);  // nothing left to restore
  EXPECT_EQ(g_display[0][1], 3);
  // The fake is a local variable, so its pointer must be withdrawn before the test returns.
  qv::SetGammaBackendForTest(nullptr);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Processor, IdentificationGivesAVendorAndTheCounterMoves) {
  DWORD r[4];
  // Leaf 0 gives the highest basic leaf in the first register and part of the vendor text in the
  // second.
  qv::Cpuid(0, r);
  EXPECT_GT(r[0], 0u);
  EXPECT_NE(r[1], 0u);
  const uint64_t a = qv::ReadTimeStampCounter();
  const uint64_t b = qv::ReadTimeStampCounter();
  EXPECT_GE(b, a);
  EXPECT_GT(qv::UptimeMilliseconds(), 0u);
}
#endif

}  // namespace
