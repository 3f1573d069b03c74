// System information on Linux.
#include "win32/sysinfo.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "win32/window.h"

namespace qv {
namespace {

// Copies `value` into buffer[*size] with the name-call conventions of GetComputerNameA.
BOOL CopyName(const std::string& value, char* buffer, DWORD* size) {
  if (!size) return FALSE;
  // On failure *size is the room needed with the terminator, on success the length without it:
  // "host" asks for 5 and then reports 4. A null buffer therefore serves as a size query.
  if (!buffer || *size < value.size() + 1) {
    *size = static_cast<DWORD>(value.size() + 1);
    return FALSE;
  }
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  *size = static_cast<DWORD>(value.size());
  return TRUE;
}

// Strips one pair of matching outer quotes, then drops each backslash that has a character after
// it and keeps that character, so "a\"b" becomes a"b. A lone backslash at the end is kept, and
// escapes are resolved in unquoted values too.
std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

// Turns a backslash and three octal digits into one byte, so /media/My\040Disk becomes /media/My
// Disk (octal 040 is 32, a space). A backslash without three octal digits after it is copied as it
// stands.
std::string DecodeOctal(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool ReadSmallFile(const std::string& path, std::string* text, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte more than the limit is asked for, so a file that is too large shows itself by what
  // was read and not by its reported size, which is 0 for files under /proc. On failure *text is
  // left untouched.
  std::string data(limit + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(limit + 1));
  const size_t n = static_cast<size_t>(in.gcount());
  if (n > limit) return false;
  data.resize(n);
  *text = std::move(data);
  return true;
}

// File system types left out of the mount list. tmpfs is not among them: such mounts are listed,
// and DriveTypeOf reports them as RAM disks.
const char* const kPseudo[] = {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs",
                               "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl",
                               "hugetlbfs", "autofs", "binfmt_misc", "devtmpfs", "rpc_pipefs",
                               "nsfs", "efivarfs", "selinuxfs", "ramfs"};

bool SdlGammaGet(HWND window, WORD* r, WORD* g, WORD* b) {
  auto* sdl = static_cast<SDL_Window*>(SdlWindowOf(window));
  return sdl && SDL_GetWindowGammaRamp(sdl, r, g, b) == 0;
}
bool SdlGammaSet(HWND window, const WORD* r, const WORD* g, const WORD* b) {
  auto* sdl = static_cast<SDL_Window*>(SdlWindowOf(window));
  return sdl && SDL_SetWindowGammaRamp(sdl, r, g, b) == 0;
}

struct Ramp {
  WORD r[256], g[256], b[256];
};

// The mutex guards both the backend and the saved ramps. A window has an entry in saved from the
// first SetWindowGamma that could read its ramp until RestoreGamma, or until the backend is
// changed.
struct GammaState {
  std::mutex mu;
  GammaBackend backend{SdlGammaGet, SdlGammaSet};
  std::map<HWND, Ramp> saved;
};

GammaState& Gamma() {
  // Allocated once and not freed, so it can still be used while other static objects are destroyed
  // at exit.
  static GammaState* g = new GammaState;
  return *g;
}

}  // namespace

// Reads KEY=value lines. A file that is missing or over 64 KiB gives a default result; comments,
// lines without '=' and lines over 1024 bytes are skipped. When a key is repeated, the last one
// counts.
OsRelease ReadOsRelease(const std::string& path) {
  OsRelease out;
  std::string text;
  if (!ReadSmallFile(path, &text, 64 * 1024)) return out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 1024 || line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = Unquote(line.substr(eq + 1));
    if (key == "NAME") out.name = value;
    else if (key == "VERSION_ID") out.versionId = value;
    else if (key == "PRETTY_NAME") out.prettyName = value;
  }
  return out;
}

KernelInfo Kernel() {
  KernelInfo k;
  struct utsname u {};
  if (uname(&u) == 0) {
    k.sysname = u.sysname;
    k.release = u.release;
    k.machine = u.machine;
  }
  return k;
}

void Cpuid(DWORD function, DWORD regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
  // The top bit picks the basic or the extended range, and each has its own highest leaf. The
  // check matters because the processor may answer a leaf beyond it with unrelated data; here the
  // registers stay 0, as they do on other architectures.
  const unsigned max = __get_cpuid_max(function & 0x80000000u, nullptr);
  if (max == 0 || function > max) return;
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(function, 0, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
#endif
}

uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return 0;
#endif
}

uint64_t UptimeMilliseconds() {
  // CLOCK_BOOTTIME also counts time spent suspended, which CLOCK_MONOTONIC leaves out on Linux. 2
  // s and 345678901 ns give 2345; a failed read gives 0.
  struct timespec ts {};
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Counts the processors online now, and reports 1 when the system cannot tell, so callers can rely
// on at least one.
int ProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// Entries keep the order of the file, and several mounts on one point are all kept; GetDriveTypeA
// relies on that order to find the topmost one.
std::vector<MountEntry> MountedFileSystems(const std::string& path) {
  std::vector<MountEntry> out;
  std::string text;
  if (!ReadSmallFile(path, &text, 1024 * 1024)) return out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 4096) continue;
    std::istringstream fields(line);
    MountEntry e;
    if (!(fields >> e.device >> e.mountPoint >> e.type)) continue;
    if (std::find(std::begin(kPseudo), std::end(kPseudo), e.type) != std::end(kPseudo)) continue;
    // Decoding has to follow the split into fields: a decoded space in a mount point would
    // otherwise cut it in two.
    e.device = DecodeOctal(e.device);
    e.mountPoint = DecodeOctal(e.mountPoint);
    out.push_back(std::move(e));
  }
  return out;
}

// The order of the tests decides. A disc mounted from /dev/sr0 is caught by its iso9660 type
// before the /dev/ test could call it fixed. The overlay, btrfs and zfs test is reached by mounts
// whose device is not a /dev/ path, such as a zfs dataset.
UINT DriveTypeOf(const MountEntry& e) {
  if (e.type == "iso9660" || e.type == "udf") return DRIVE_CDROM;
  if (e.type == "nfs" || e.type == "nfs4" || e.type == "cifs" || e.type == "smb3" ||
      e.type == "sshfs" || e.type == "fuse.sshfs" || e.type == "9p") {
    return DRIVE_REMOTE;
  }
  if (e.type == "tmpfs") return DRIVE_RAMDISK;
  if (e.device.rfind("/dev/", 0) == 0) {
    if (e.type == "vfat" || e.type == "exfat") return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
  }
  if (e.type == "overlay" || e.type == "btrfs" || e.type == "zfs") return DRIVE_FIXED;
  return DRIVE_UNKNOWN;
}

std::string GlRendererString() {
  // GL can be asked only while a context is current on the calling thread; without one the result
  // is empty. The text is copied, so it outlives the context.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GL_GetCurrentContext()) return {};
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "";
}

std::string GlVendorString() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GL_GetCurrentContext()) return {};
  const GLubyte* s = glGetString(GL_VENDOR);
  return s ? reinterpret_cast<const char*>(s) : "";
}

std::string GlVersionString() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GL_GetCurrentContext()) return {};
  const GLubyte* s = glGetString(GL_VERSION);
  return s ? reinterpret_cast<const char*>(s) : "";
}

// Gives bytes from whichever of two vendor extensions the current context offers. Either pointer
// may be null, and on false neither is written.
bool GlVideoMemory(uint64_t* total, uint64_t* available) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GL_GetCurrentContext()) return false;
  // Four entries, because the ATI query below writes four integers at once.
  GLint kb[4] = {};
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &kb[0]);
    glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &kb[1]);
    // The driver reports KiB in a signed integer. Negative values become 0 before the unsigned
    // conversion, which would make them huge, and widening first keeps 8388608 KiB times 1024 from
    // overflowing.
    if (total) *total = static_cast<uint64_t>(std::max(kb[0], 0)) * 1024u;
    if (available) *available = static_cast<uint64_t>(std::max(kb[1], 0)) * 1024u;
    return true;
  }
  if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kb);  // free, largest block, aux free, aux largest
    // This extension tells free memory and no total, so both results carry the free amount.
    if (total) *total = static_cast<uint64_t>(std::max(kb[0], 0)) * 1024u;
    if (available) *available = static_cast<uint64_t>(std::max(kb[0], 0)) * 1024u;
    return true;
  }
  return false;
}

bool SetWindowGamma(HWND window, const WORD red[256], const WORD green[256], const WORD blue[256]) {
  GammaState& g = Gamma();
  std::lock_guard<std::mutex> lock(g.mu);
  // The ramp is saved before the first change only; saving at later calls would replace the
  // original with one set here. If it cannot be read nothing is stored, the new ramp is still set,
  // and the next call tries again.
  if (!g.saved.count(window)) {
    Ramp old;
    if (g.backend.get(window, old.r, old.g, old.b)) g.saved.emplace(window, old);
  }
  return g.backend.set(window, red, green, blue);
}

bool GetWindowGamma(HWND window, WORD red[256], WORD green[256], WORD blue[256]) {
  // The lock is held during the backend call and is not recursive, so a backend must not call
  // these gamma functions itself.
  GammaState& g = Gamma();
  std::lock_guard<std::mutex> lock(g.mu);
  return g.backend.get(window, red, green, blue);
}

void RestoreGamma(HWND window) {
  GammaState& g = Gamma();
  std::lock_guard<std::mutex> lock(g.mu);
  auto it = g.saved.find(window);
  if (it == g.saved.end()) return;
  g.backend.set(window, it->second.r, it->second.g, it->second.b);
  // Dropping the entry makes the next SetWindowGamma save afresh, and a second restore does
  // nothing.
  g.saved.erase(it);
}

void SetGammaBackendForTest(const GammaBackend* backend) {
  GammaState& g = Gamma();
  std::lock_guard<std::mutex> lock(g.mu);
  g.backend = backend ? *backend : GammaBackend{SdlGammaGet, SdlGammaSet};
  // The saved ramps were read through the former backend and must not be written through the new
  // one. Windows changed before this call are not restored.
  g.saved.clear();
}

}  // namespace qv

BOOL GetComputerNameA(char* buffer, DWORD* size) {
  char host[256] = {};
  // The last byte is kept out of the call and stays zero, so a name cut to fit is still
  // terminated. A failure yields an empty name.
  if (gethostname(host, sizeof(host) - 1) != 0) host[0] = '\0';
  return qv::CopyName(host, buffer, size);
}

BOOL GetUserNameA(char* buffer, DWORD* size) {
  std::string name;
  struct passwd pw {};
  struct passwd* found = nullptr;
  char scratch[4096];
  // getpwuid_r returns 0 also when the user has no entry, so found must be tested as well. pw_name
  // points into scratch and is copied before that goes out of scope.
  if (getpwuid_r(getuid(), &pw, scratch, sizeof(scratch), &found) == 0 && found && found->pw_name) {
    name = found->pw_name;
  } else if (const char* env = std::getenv("USER")) {
    name = env;
  }
  return qv::CopyName(name, buffer, size);
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info) return FALSE;
  const qv::KernelInfo k = qv::Kernel();
  unsigned major = 0, minor = 0, patch = 0;
  // Scanning stops at the first part that does not fit: "6.8.0-45-generic" gives 6, 8 and 0, and
  // parts not reached stay 0.
  std::sscanf(k.release.c_str(), "%u.%u.%u", &major, &minor, &patch);
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = patch;
  info->dwPlatformId = VER_PLATFORM_LINUX;
  const qv::OsRelease os = qv::ReadOsRelease();
  std::snprintf(info->szCSDVersion, sizeof(info->szCSDVersion), "%s",
                (os.prettyName.empty() ? os.name : os.prettyName).c_str());
  return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  std::memset(info, 0, sizeof(*info));
  const long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->dwAllocationGranularity = 65536;
  info->dwNumberOfProcessors = static_cast<DWORD>(qv::ProcessorCount());
  // One bit per processor, so 8 processors give 0xFF. A count that fills the word is handled
  // apart, since shifting by the full width is undefined.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= sizeof(uintptr_t) * 8 ? ~uintptr_t(0)
                                                          : (uintptr_t(1) << info->dwNumberOfProcessors) - 1;
#if defined(__x86_64__)
  info->wProcessorArchitecture = 9;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
  info->wProcessorArchitecture = 0;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#endif
  DWORD regs[4];
  qv::Cpuid(1, regs);
  // Leaf 1 holds the base family in bits 8 to 11, and model and stepping in the low byte: 0x906EA
  // gives level 6 and revision 0xEA. Without cpuid both are 0.
  info->wProcessorLevel = static_cast<WORD>((regs[0] >> 8) & 0xF);
  info->wProcessorRevision = static_cast<WORD>(regs[0] & 0xFF);
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  std::memset(status, 0, sizeof(*status));
  status->dwLength = sizeof(*status);
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return;
  // The counts from sysinfo are in multiples of mem_unit, and a unit of 0 is taken as one byte.
  // The page file figures below are RAM and swap together.
  const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  status->dwTotalPhys = static_cast<uint64_t>(si.totalram) * unit;
  status->dwAvailPhys = static_cast<uint64_t>(si.freeram + si.bufferram) * unit;
  status->dwTotalPageFile = status->dwTotalPhys + static_cast<uint64_t>(si.totalswap) * unit;
  status->dwAvailPageFile = status->dwAvailPhys + static_cast<uint64_t>(si.freeswap) * unit;
  // The address space of a 64-bit process's user half.
  status->dwTotalVirtual = uint64_t(1) << 47;
  status->dwAvailVirtual = status->dwTotalVirtual - std::min(status->dwTotalVirtual, status->dwTotalPhys - status->dwAvailPhys);
  if (status->dwTotalPhys) {
    // The percentage in use: 4 GiB available of 16 GiB gives 100 - 25 = 75. The test above avoids
    // a division by zero.
    status->dwMemoryLoad = static_cast<DWORD>(100 - status->dwAvailPhys * 100 / status->dwTotalPhys);
  }
}

DWORD GetLogicalDriveStringsA(DWORD length, char* buffer) {
  std::string list;
  for (const qv::MountEntry& e : qv::MountedFileSystems()) {
    list += e.mountPoint;
    list += '\0';
  }
  // The list is each mount point with its terminator, then one more null. "/" and "/home" take 2 +
  // 6 = 8 bytes: a buffer under 9 gets 9 back and is not written, a sufficient one gets 8.
  if (list.size() + 1 > length || !buffer) return static_cast<DWORD>(list.size() + 1);
  std::memcpy(buffer, list.data(), list.size());
  buffer[list.size()] = '\0';
  return static_cast<DWORD>(list.size());
}

// The root must be a mount point itself, not just a path below one. Trailing slashes are dropped
// to match the mount list, except that "/" stays; no match gives DRIVE_NO_ROOT_DIR.
UINT GetDriveTypeA(const char* root) {
  if (!root) return DRIVE_NO_ROOT_DIR;
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  UINT type = DRIVE_NO_ROOT_DIR;
  for (const qv::MountEntry& e : qv::MountedFileSystems()) {
    if (e.mountPoint == r) type = qv::DriveTypeOf(e);  // the last mount on a point is the visible one
  }
  return type;
}

BOOL GetDiskFreeSpaceExA(const char* root, uint64_t* availableToCaller, uint64_t* total, uint64_t* free) {
  struct statvfs s {};
  if (!root || statvfs(root, &s) != 0) return FALSE;
  // statvfs counts blocks in units of f_frsize; f_bsize serves only when that is 0. f_bavail
  // leaves out blocks reserved for privileged users, so the caller's share can be below the free
  // total.
  const uint64_t unit = s.f_frsize ? s.f_frsize : s.f_bsize;
  if (availableToCaller) *availableToCaller = static_cast<uint64_t>(s.f_bavail) * unit;
  if (total) *total = static_cast<uint64_t>(s.f_blocks) * unit;
  if (free) *free = static_cast<uint64_t>(s.f_bfree) * unit;
  return TRUE;
}
