// System information on Linux in Windows shapes: names, version, processor, memory, disks, the GL
// adapter and the display gamma. Every text result is bounded by the caller's buffer size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "win32/types.h"

// ---- names ----------------------------------------------------------------------------------
// *size: in, the buffer's size; out, the length written (without the terminator), or the size
// needed (with it) when the buffer is too small, in which case FALSE and ERROR_BUFFER_OVERFLOW /
// ERROR_INSUFFICIENT_BUFFER as GetLastError would say.
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_BUFFER_OVERFLOW 111L
BOOL GetComputerNameA(char* buffer, DWORD* size);  // the host name
BOOL GetUserNameA(char* buffer, DWORD* size);      // the login name

// ---- version --------------------------------------------------------------------------------
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_PLATFORM_LINUX 0x100  // ours: none of the Windows families

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
} OSVERSIONINFOA;

// The kernel's version from uname (major.minor.patch; the patch is the build number) on the
// Linux platform id; szCSDVersion holds the distribution's name.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// ---- processor and memory --------------------------------------------------------------------
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664

typedef struct _SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  void* lpMinimumApplicationAddress;
  void* lpMaximumApplicationAddress;
  uintptr_t dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO;
void GetSystemInfo(SYSTEM_INFO* info);

// Byte counts are 64-bit here (the machine's memory does not fit 32 bits).
typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  uint64_t dwTotalPhys;
  uint64_t dwAvailPhys;
  uint64_t dwTotalPageFile;
  uint64_t dwAvailPageFile;
  uint64_t dwTotalVirtual;
  uint64_t dwAvailVirtual;
} MEMORYSTATUS;
void GlobalMemoryStatus(MEMORYSTATUS* status);

// ---- disks ----------------------------------------------------------------------------------
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// The mount points of the mounted file systems, each followed by a NUL, the list by a second NUL.
// Returns the length of the whole list without its final NUL; when it does not fit in `length`
// bytes, nothing is written and the size needed is returned.
DWORD GetLogicalDriveStringsA(DWORD length, char* buffer);
// DRIVE_FIXED for file systems on block devices, DRIVE_CDROM for iso9660/udf, DRIVE_REMOTE for
// network file systems, DRIVE_RAMDISK for tmpfs, DRIVE_NO_ROOT_DIR for a path that is no mount.
UINT GetDriveTypeA(const char* root);
// statvfs: bytes available to the caller, total bytes, free bytes.
BOOL GetDiskFreeSpaceExA(const char* root, uint64_t* availableToCaller, uint64_t* total, uint64_t* free);

namespace qv {

// /etc/os-release (or the file given): NAME, VERSION_ID and PRETTY_NAME, unquoted. Lines longer
// than 1024 bytes and files over 64 KiB are not read; missing fields are empty.
struct OsRelease {
  std::string name;
  std::string versionId;
  std::string prettyName;
};
OsRelease ReadOsRelease(const std::string& path = "/etc/os-release");

struct KernelInfo {
  std::string sysname;
  std::string release;
  std::string machine;
};
KernelInfo Kernel();

// The processor identification instruction (zeros where there is none).
void Cpuid(DWORD function, DWORD regs[4]);
// The time-stamp counter (0 where there is none).
uint64_t ReadTimeStampCounter();
// Milliseconds since the machine started.
uint64_t UptimeMilliseconds();
int ProcessorCount();

// One mounted file system.
struct MountEntry {
  std::string device;
  std::string mountPoint;
  std::string type;
};
// Parses /proc/mounts (or the file given); octal escapes (\040) are decoded. Pseudo file systems
// (proc, sysfs, cgroup ...) are left out.
std::vector<MountEntry> MountedFileSystems(const std::string& path = "/proc/mounts");
UINT DriveTypeOf(const MountEntry& entry);

// The GL strings of the context current on this thread; empty without one.
std::string GlRendererString();
std::string GlVendorString();
std::string GlVersionString();
// The adapter's video memory in bytes from the driver's memory extensions; false when unknown.
bool GlVideoMemory(uint64_t* total, uint64_t* available);

// Display gamma of a window (256 entries per channel). The ramp in use before the first change is
// kept and put back by RestoreGamma (and when the window is destroyed). False when the display
// does not take gamma ramps.
bool SetWindowGamma(HWND window, const WORD red[256], const WORD green[256], const WORD blue[256]);
bool GetWindowGamma(HWND window, WORD red[256], WORD green[256], WORD blue[256]);
void RestoreGamma(HWND window);

// Tests: replaces the display's gamma calls (nullptr restores SDL's).
struct GammaBackend {
  bool (*get)(HWND, WORD*, WORD*, WORD*);
  bool (*set)(HWND, const WORD*, const WORD*, const WORD*);
};
void SetGammaBackendForTest(const GammaBackend* backend);

}  // namespace qv
