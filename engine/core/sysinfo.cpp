// System information queries and the gamma setters. Texts written into the caller's buffers are cut
// to the 260 bytes those buffers hold, never in the middle of a character.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/sysinfo_format.h"
#include "quorvex.h"
#include "win32/display.h"

namespace {

// Factor from bytes to megabytes of 1048576 bytes: 268435456 bytes come out as about 256.0.
constexpr float kMegabyte = 9.536889e-7f;

void Log(const std::string& line) { WriteEngineLog(line.c_str()); }

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Results longer than 511 bytes are cut. The attribute on the declaration lets the compiler check
// arguments against the format.
std::string Format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof(buffer), fmt, args);
  va_end(args);
  return buffer;
}

// The steady clock never steps back when the system time is adjusted. Only differences between two
// readings have a meaning.
uint64_t MonotonicNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

namespace qvcore {

// Copies at most size - 1 bytes, always terminates the text and returns the bytes written without
// the terminator. A null buffer or zero size writes nothing and returns 0.
size_t PutText(char* text, size_t size, const std::string& value) {
  if (!text || size == 0) return 0;
  // When the value is too long, value[n] is the first byte dropped. If it is a continuation byte,
  // the character it belongs to has been split, so n moves back to that character's lead byte. One
  // letter followed by a three-byte character, with size 4, goes from n = 3 to 1 and leaves just
  // the letter.
  size_t n = std::min(value.size(), size - 1);
  // Step back over a cut UTF-8 sequence.
  if (n < value.size()) {
    while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(text, value.data(), n);
  text[n] = '\0';
  return n;
}

// Only the NT types carry a build number. OS_UNKNOWN falls in the other branch, so an NT system
// with a major version above 5 shows its version alone.
std::string WindowInfoText(OS_TYPE type, const std::string& product, const std::string& version,
                           const std::string& build) {
  std::string text = "作業系統: " + product + " Version ";
  if (type == OS_NT3 || type == OS_NT4 || type == OS_NT5) {
    text += version + " (Build " + build + ")";
  } else {
    text += version;
  }
  return text;
}

// edx1 is EDX of CPUID leaf 1 and edxExtended is EDX of leaf 0x80000001. The slashes belong to the
// later names, so MMX with SSE reads "[ MMX / SSE ]". The 3DNow entries follow the closing
// bracket.
std::string CpuTypeText(DWORD edx1, DWORD edxExtended) {
  std::string text = "CPU 指令: [";
  if (edx1 & (1u << 23)) text += " MMX ";
  if (edx1 & (1u << 25)) text += "/ SSE ";
  if (edx1 & (1u << 26)) text += "/ SSE2 ";
  text += "]";
  if (edxExtended & (1u << 31)) text += "3DNow ";
  if (edxExtended & (1u << 30)) text += "/ 3DNow+ ";
  return text;
}

std::string DiskSizeText(const std::string& root, uint64_t freeBytes, uint64_t totalBytes) {
  // Whole megabytes, then gigabytes.
  const double freeGb = static_cast<double>(freeBytes >> 20) / 1024.0;
  // The shift drops any part of a megabyte before the division. 1610612736 bytes become 1536 MB
  // and print as 1.50 GB.
  const double totalGb = static_cast<double>(totalBytes >> 20) / 1024.0;
  return Format("%s [ %.2f GB / %.2f GB ]", root.c_str(), freeGb, totalGb);
}

void GammaRamp(int value, WORD ramp[256]) {
  // The ramp rises with the value and stops at the top instead of wrapping back to black.
  const int64_t v = std::max<int64_t>(value, 0);
  // Entry i is i times the value. 256 gives a nearly linear full ramp ending at 65280, 128 gives
  // half of that, and 512 reaches the 65535 limit from entry 128 on. The 64-bit product cannot
  // overflow even for the largest int, and negative values were raised to 0, which gives an
  // all-black ramp.
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<WORD>(std::min<int64_t>(i * v, 65535));
}

// Same slope rule as GammaRamp but capped at 512, so the two ramps are not interchangeable. A
// value of 2 ends at 510; a value of 3 stays flat at 512 from entry 171 on.
void GdiGammaRamp(int value, WORD ramp[256]) {
  const int64_t v = std::max<int64_t>(value, 0);
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<WORD>(std::min<int64_t>(i * v, 512));
}

}  // namespace qvcore

OS_TYPE OsTypeOf(const OSVERSIONINFOA& v) {
  switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      // Any non-zero minor version counts as OS_WIN98, later releases of that family included.
      if (v.dwMinorVersion != 0) return OS_WIN98;
      // On this platform the high word of the build number repeats the version, so it is masked
      // off. 0x04000457 leaves 1111, which is above 1000 and selects OS_WIN95_OSR2.
      return (v.dwBuildNumber & 0xFFFF) > 1000 ? OS_WIN95_OSR2 : OS_WIN95;
    case VER_PLATFORM_WIN32_NT:
      if (v.dwMajorVersion == 3) return OS_NT3;
      if (v.dwMajorVersion == 4) return OS_NT4;
      if (v.dwMajorVersion == 5) return OS_NT5;
      return OS_UNKNOWN;
    case VER_PLATFORM_WIN32s: return OS_WIN32S;
    default: return OS_UNKNOWN;
  }
}

// A name that does not fit the 128 bytes makes the query fail, and an empty name is logged
// instead.
void QUORVEX::GetWindowsName() {
  char name[128];
  DWORD size = sizeof(name);
  if (!GetComputerNameA(name, &size)) name[0] = '\0';
  Log(Format("Computer Name: %s", name));
  size = sizeof(name);  // a user name longer than the computer name is still read whole
  if (!GetUserNameA(name, &size)) name[0] = '\0';
  Log(Format("User Name: %s", name));
}

OS_TYPE QUORVEX::GetOsType() {
  OSVERSIONINFOA v{};
  // The size field must be set before the call, as the API uses it to recognise the structure
  // version.
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExA(&v)) return OS_UNKNOWN;
  return OsTypeOf(v);
}

// The buffer must hold MAX_PATH bytes and is left unchanged if the version query fails. The
// product name is taken from the release data, first the pretty name, then the plain one, and from
// the kernel name if both are empty.
void QUORVEX::GetWindowInfo(char* text) {
  if (!text) return;
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExA(&v)) return;
  const qv::OsRelease os = qv::ReadOsRelease();
  const qv::KernelInfo kernel = qv::Kernel();
  std::string product = os.prettyName.empty() ? os.name : os.prettyName;
  if (product.empty()) product = kernel.sysname;
  qvcore::PutText(text, MAX_PATH,
                  qvcore::WindowInfoText(OsTypeOf(v), product, kernel.release, std::to_string(v.dwBuildNumber)));
}

void QUORVEX::GetUser(char* text) {
  if (!text) return;
  // The registered owner: the account's full name, else its login name.
  std::string owner;
  struct passwd pw {};
  struct passwd* found = nullptr;
  char scratch[4096];
  // The strings in pw point into scratch, so they are copied into owner before this function
  // returns. The reentrant call avoids the shared static buffer of getpwuid.
  if (getpwuid_r(getuid(), &pw, scratch, sizeof(scratch), &found) == 0 && found) {
    if (found->pw_gecos) {
      owner = found->pw_gecos;
      // The field is a comma-separated list with the full name first: "Full Name,Room 1" becomes
      // "Full Name". Without a comma, find returns npos and the whole field is kept.
      owner = owner.substr(0, owner.find(','));
    }
    if (owner.empty() && found->pw_name) owner = found->pw_name;
  }
  if (owner.empty()) return;
  qvcore::PutText(text, MAX_PATH, "使用者: " + owner);
}

// The buffer stays as it was when no version is available, so the caller should initialise it.
void QUORVEX::GetDirectXVer(char* text) {
  if (!text) return;
  // The graphics layer under the device: the GL version, when a context is there to ask.
  const std::string version = qv::GlVersionString();
  if (version.empty()) return;
  qvcore::PutText(text, MAX_PATH, "DirectX 版本: OpenGL " + version);
}

// Registers the caller does not want may be passed as null.
void QUORVEX::ExecuteCPUID(DWORD function, DWORD* eax, DWORD* ebx, DWORD* ecx, DWORD* edx) {
  DWORD regs[4];
  qv::Cpuid(function, regs);
  if (eax) *eax = regs[0];
  if (ebx) *ebx = regs[1];
  if (ecx) *ecx = regs[2];
  if (edx) *edx = regs[3];
}

void QUORVEX::GetRDTSC(int64_t& ticks) { ticks = static_cast<int64_t>(qv::ReadTimeStampCounter()); }

// Average rate since start-up in MHz: ticks divided by uptime in microseconds. Adding m / 2 first
// rounds to the nearest whole number. 3,000,000,000,000 ticks over 1,000,000,000 microseconds give
// 3000. It relies on the counter having started with the uptime; GetCPUSpeed measures an interval
// instead.
int QUORVEX::GetCPUSpeed2() {
  const int64_t t = static_cast<int64_t>(qv::ReadTimeStampCounter());
  const int64_t m = static_cast<int64_t>(qv::UptimeMilliseconds()) * 1000;
  if (m == 0) return 0;
  return static_cast<int>((t + m / 2) / m);
}

float QUORVEX::GetCPUSpeed() {
  // Measured over a short wait at normal priority: raising the process to real time could stall
  // the machine, and the counter's rate needs an interval to show.
  DWORD regs[4];
  qv::Cpuid(0, regs);
  // Clock and counter are read in the same order at both ends, so the small delay between the two
  // readings largely cancels out.
  const uint64_t t0 = MonotonicNanoseconds();
  const uint64_t c0 = qv::ReadTimeStampCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t t1 = MonotonicNanoseconds();
  const uint64_t c1 = qv::ReadTimeStampCounter();
  // A zero counter is treated as no counter, and an interval that is not positive would break the
  // division below. Both return 0.
  if (c0 == 0 || t1 <= t0) return 0.0f;
  const double seconds = static_cast<double>(t1 - t0) * 1e-9;
  // 60,000,000 ticks in 0.02 seconds give 3,000,000,000 Hz, which the last line turns into 3000
  // MHz.
  const int64_t hz = static_cast<int64_t>(static_cast<double>(c1 - c0) / seconds);
  return static_cast<float>(static_cast<double>(hz) * 0.000001);
}

DWORD QUORVEX::GetCPUCount() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwNumberOfProcessors;
}

// Also writes the processor count to the log on each call. The 386 and 486 types return before
// CPUID is used.
bool QUORVEX::IsMMX() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  Log(Format("CPU Count: [ %d ]", static_cast<int>(si.dwNumberOfProcessors)));
  if (si.dwProcessorType == PROCESSOR_INTEL_386 || si.dwProcessorType == PROCESSOR_INTEL_486) return false;
  DWORD edx = 0;
  ExecuteCPUID(1, nullptr, nullptr, nullptr, &edx);
  return (edx & (1u << 23)) != 0;
}

// Leaf 0 returns the highest basic leaf in EAX. Zero means leaf 1, which GetCPUType reads next, is
// not there.
bool QUORVEX::CheckCPU() {
  DWORD regs[4];
  qv::Cpuid(0, regs);
  return regs[0] != 0;
}

void QUORVEX::GetCPUType(char* text) {
  if (!text || !CheckCPU()) return;
  DWORD edx1 = 0, edxExtended = 0;
  ExecuteCPUID(1, nullptr, nullptr, nullptr, &edx1);
  ExecuteCPUID(0x80000001u, nullptr, nullptr, nullptr, &edxExtended);
  qvcore::PutText(text, MAX_PATH, qvcore::CpuTypeText(edx1, edxExtended));
}

// The list needs room for 128 bytes. The result is the API's length in characters, not a number of
// drives: two roots of three characters, each with its terminator, give 8. If the list does not
// fit, it is the size required.
DWORD QUORVEX::GetDiskCount(char* list) {
  if (!list) return 0;
  return GetLogicalDriveStringsA(128, list);
}

// Only fixed drives are reported. On false the text is untouched; otherwise it needs MAX_PATH
// bytes. The free figure is what the calling user may use, which quotas can make smaller than the
// disk's free space.
bool QUORVEX::GetDiskSize(char* root, char* text) {
  if (!root || !text || GetDriveTypeA(root) != DRIVE_FIXED) return false;
  uint64_t available = 0, total = 0;
  if (!GetDiskFreeSpaceExA(root, &available, &total, nullptr)) return false;
  qvcore::PutText(text, MAX_PATH, qvcore::DiskSizeText(root, available, total));
  return true;
}

void QUORVEX::GetDiskSize() {
  Log(" ");
  // The mount list may be longer than the 128 bytes that drive letters needed.
  const DWORD need = GetLogicalDriveStringsA(0, nullptr);
  std::vector<char> list(need + 1, '\0');
  // A result that reaches the buffer size means the list grew between the two calls, so nothing is
  // logged. A failed call returns 0, leaves the zero-filled list empty and ends the loop at once.
  if (GetLogicalDriveStringsA(static_cast<DWORD>(list.size()), list.data()) >= list.size()) return;
  // The roots are stored one after another, each with its own terminator, and an empty string
  // marks the end.
  for (const char* root = list.data(); *root; root += std::strlen(root) + 1) {
    if (GetDriveTypeA(root) != DRIVE_FIXED) continue;
    uint64_t available = 0, total = 0;
    if (!GetDiskFreeSpaceExA(root, &available, &total, nullptr)) continue;
    Log(qvcore::DiskSizeText(root, available, total));
  }
}

void QUORVEX::GetVGACardName(char* text) {
  if (!text) return;
  qvcore::PutText(text, MAX_PATH, std::string("顯示卡: ") + m_DeviceStats);
}

// The four outputs keep their old values if the query fails. bytes is the size of one screen: 1920
// x 1080 at 32 bits is 4 * 1920 * 1080 = 8294400.
void QUORVEX::GetDisplayMode(DWORD& width, DWORD& height, DWORD& bits, DWORD& bytes) {
  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return;
  width = mode.dmPelsWidth;
  height = mode.dmPelsHeight;
  bits = mode.dmBitsPerPel;
  bytes = (bits / 8) * width * height;
}

void QUORVEX::GetVGAMemory(DWORD& total, DWORD& textureFree, DWORD& videoFree) {
  uint64_t all = 0, available = 0;
  if (qv::GlVideoMemory(&all, &available)) {
    // Clamped rather than cut to 32 bits: 8 GB is 2 to the power 33, and a plain cast would turn
    // it into 0.
    total = static_cast<DWORD>(std::min<uint64_t>(all, 0xFFFFFFFFu));
    textureFree = videoFree = static_cast<DWORD>(std::min<uint64_t>(available, 0xFFFFFFFFu));
    return;
  }
  if (!m_Device) return;  // nothing known: the outputs stay as they were
  // The fallback knows only the available texture memory, so all three outputs get the same figure
  // and total is not the card's full size.
  total = textureFree = videoFree = m_Device->GetAvailableTextureMem();
}

// kind 0 is physical memory, 1 the page file and any other value the virtual address space. total
// picks the full size over the available part. The result is in megabytes.
float QUORVEX::GetSystemMemory(int kind, bool total) {
  MEMORYSTATUS m;
  GlobalMemoryStatus(&m);
  uint64_t bytes;
  if (kind == 0) bytes = total ? m.dwTotalPhys : m.dwAvailPhys;
  else if (kind == 1) bytes = total ? m.dwTotalPageFile : m.dwAvailPageFile;
  else bytes = total ? m.dwTotalVirtual : m.dwAvailVirtual;
  return static_cast<float>(bytes) * kMegabyte;
}

float QUORVEX::GetTextureMemory() { return static_cast<float>(GetTextureMemoryByte()) * kMegabyte; }

DWORD QUORVEX::GetTextureMemoryByte() { return m_Device ? m_Device->GetAvailableTextureMem() : 0; }

// Each channel value is a slope for GammaRamp, with 256 close to neutral. The ramps go to the
// device with calibration requested, while SetCamma_GDI works on a window and needs no device.
void QUORVEX::SetCamma(int red, int green, int blue) {
  if (!m_Device) return;
  D3DGAMMARAMP ramp;
  qvcore::GammaRamp(red, ramp.red);
  qvcore::GammaRamp(green, ramp.green);
  qvcore::GammaRamp(blue, ramp.blue);
  m_Device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

void QUORVEX::SetCamma_GDI(HDC, int red, int green, int blue) {
  // There are no device contexts here: the ramp goes to the framework's window, whose first ramp
  // is put back when it closes.
  HWND window = m_Window ? m_Window : m_AppWindow;
  if (!window) return;
  WORD r[256], g[256], b[256];
  qvcore::GdiGammaRamp(red, r);
  qvcore::GdiGammaRamp(green, g);
  qvcore::GdiGammaRamp(blue, b);
  qv::SetWindowGamma(window, r, g, b);
}

// Logs the report in a fixed order: card, modes, memory, then capabilities. The locals start at
// zero or empty because several of the getters called here leave their outputs alone on failure.
void QUORVEX::GetVGAInfo() {
  char text[MAX_PATH] = "";
  GetVGACardName(text);
  Log(text);
  int width = 0, height = 0, bits = 0, pitch = 0;
  GetDXSurface(width, height, bits, pitch);
  Log(Format("遊戲模式: %d x %d (%d bit) [Safe Width: %d]", width, height, bits, pitch));
  DWORD dw = 0, dh = 0, dbits = 0, dbytes = 0;
  GetDisplayMode(dw, dh, dbits, dbytes);
  Log(Format("桌面模式: %d x %d (%d bit)", static_cast<int>(dw), static_cast<int>(dh), static_cast<int>(dbits)));
  DWORD total = 0, textureFree = 0, videoFree = 0;
  GetVGAMemory(total, textureFree, videoFree);
  // Shown as free / total. The desktop's own screen bytes are added to the total: 128 MB with a
  // 1024 x 768 desktop at 32 bits adds 3 MB and shows 131.0.
  Log(Format("顯示卡記憶體: [ %.1f MB / %.1f MB ]", static_cast<double>(static_cast<float>(videoFree) * kMegabyte),
             static_cast<double>((static_cast<float>(total) + static_cast<float>(dbytes)) * kMegabyte)));
  Log(Format("貼圖材質記憶體: [ %.1f MB ]", static_cast<double>(GetTextureMemory())));
  Log(" ");
  Log("[ 偵測 顯示卡功能 ]");
  // The capability list needs a device. Without one the report still ends with the same blank
  // line.
  if (!m_Device) {
    Log(" ");
    return;
  }
  D3DCAPS8 caps{};
  m_Device->GetDeviceCaps(&caps);
  // Each row copies its caps word when the table is built, so both tables must come after
  // GetDeviceCaps. A row is logged only if its mask bit is set, so an unsupported feature leaves
  // no line.
  struct Bit {
    DWORD value;
    DWORD mask;
    const char* text;
  };
  const Bit first[] = {
      {caps.Caps2, D3DCAPS2_FULLSCREENGAMMA, "支援 全畫面 Camma "},
      {caps.Caps2, D3DCAPS2_CANRENDERWINDOWED, "支援 視窗模式 "},
      {caps.DevCaps, D3DDEVCAPS_CANBLTSYSTONONLOCAL, "支援 AGP 記憶體"},
      {caps.DevCaps, D3DDEVCAPS_TEXTURESYSTEMMEMORY, "支援 系統記憶體使用貼圖"},
      {caps.DevCaps, D3DDEVCAPS_TEXTUREVIDEOMEMORY, "支援 顯示記憶體使用貼圖"},
      {caps.DevCaps, D3DDEVCAPS_HWTRANSFORMANDLIGHT, "支援 硬體變形和光源(TnL)運算"},
      {caps.DevCaps, D3DDEVCAPS_HWRASTERIZATION, "支援 硬體加速光速記憶體"},
      {caps.DevCaps, D3DDEVCAPS_PUREDEVICE, "支援 真實硬體 運算"},
      {caps.DevCaps, D3DDEVCAPS_QUINTICRTPATCHES, "支援 quintic Beziers and BSplines 運算"},
      {caps.DevCaps, D3DDEVCAPS_RTPATCHES, "支援 Rect 和 Tri Patches 運算"},
      {caps.DevCaps, D3DDEVCAPS_NPATCHES, "支援 N-Patches 運算"},
      {caps.TextureOpCaps, D3DTEXOPCAPS_DOTPRODUCT3, "支援 Dot3 運算"},
  };
  for (const Bit& b : first) {
    if (b.value & b.mask) Log(b.text);
  }
  Log(Format("支援 W Vertex: %f", static_cast<double>(caps.MaxVertexW)));
  Log(Format("支援 VertexShader: %d", static_cast<int>(caps.MaxVertexShaderConst)));
  // The maximum pixel-shader value is a float; it is shown as the whole number it holds.
  Log(Format("支援 PixelShader: %d", static_cast<int>(caps.MaxPixelShaderValue)));
  Log(Format("支援 VertexBlend: %d", static_cast<int>(caps.MaxVertexBlendMatrices)));
  Log(Format("支援 VertexIndex: %d", static_cast<int>(caps.MaxVertexIndex)));
  Log(Format("支援 DrawPrimit: %d", static_cast<int>(caps.MaxPrimitiveCount)));
  Log(Format("支援 Clip: %d", static_cast<int>(caps.MaxUserClipPlanes)));
  Log(Format("支援 Light: %d", static_cast<int>(caps.MaxActiveLights)));
  Log(Format("支援 最大貼圖數目: %d", static_cast<int>(caps.MaxTextureRepeat)));
  Log(Format("支援 同時多重貼圖: %d", static_cast<int>(caps.MaxSimultaneousTextures)));
  Log(Format("支援 貼圖大小上限: %d / %d", static_cast<int>(caps.MaxTextureWidth),
             static_cast<int>(caps.MaxTextureHeight)));
  // Kept apart from the first table so that the numeric limits appear between the two groups in
  // the log.
  const Bit second[] = {
      {caps.CursorCaps, D3DCURSORCAPS_COLOR, "支援 彩色游標"},
      {caps.CursorCaps, D3DCURSORCAPS_LOWRES, "支援 單色游標"},
      {caps.RasterCaps, D3DPRASTERCAPS_DITHER, "支援 抖色"},
      {caps.RasterCaps, D3DPRASTERCAPS_FOGVERTEX, "支援 Fog Vertex"},
      {caps.RasterCaps, D3DPRASTERCAPS_FOGTABLE, "支援 Fog Table"},
      {caps.RasterCaps, D3DPRASTERCAPS_FOGRANGE, "支援 Fog Range"},
      {caps.RasterCaps, D3DPRASTERCAPS_WBUFFER, "支援 W Buffer"},
      {caps.RasterCaps, D3DPRASTERCAPS_WFOG, "支援 W Fog"},
      {caps.RasterCaps, D3DPRASTERCAPS_ZFOG, "支援 Z Fog"},
      {caps.TextureCaps, D3DPTEXTURECAPS_SQUAREONLY, "支援 正方形貼圖"},
      {caps.TextureCaps, D3DPTEXTURECAPS_PROJECTED, "支援 Projected (投影)貼圖"},
      {caps.TextureCaps, D3DPTEXTURECAPS_CUBEMAP, "支援 CubeMap (立方體)貼圖"},
      {caps.TextureCaps, D3DPTEXTURECAPS_VOLUMEMAP, "支援 volume (容積)貼圖"},
      {caps.TextureCaps, D3DPTEXTURECAPS_MIPMAP, "支援 MipMap 貼圖"},
  };
  for (const Bit& b : second) {
    if (b.value & b.mask) Log(b.text);
  }
  Log(" ");
}
