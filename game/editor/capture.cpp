// Capture of the 3-D view: JPEG pictures, and AVI recordings started by the developer panel's
// request, one frame after every presented frame until the frame limit, stopped by request or at
// shutdown. A capture never replaces a file, and the status bar names the file it went to. While it records, the
// editor shows the seconds and megabytes written; it stops by itself before the disk is nearly full
// or the file reaches the largest size the format is kept to, closing the file whole.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/capture_space.h"
#include "editor/editor_hosts.h"
#include "editor/test_panel_lists.h"
#include "mfc/afxdraw.h"
#include "runtime/file_faults.h"
#include "runtime/game_view.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

CaptureSpaceQuery g_spaceQuery = nullptr;

bool StatvfsSpace(const std::string& folder, uint64_t* available, uint64_t* total) {
  struct statvfs s;
  if (::statvfs(folder.c_str(), &s) != 0) return false;
  *available = uint64_t{s.f_bavail} * s.f_frsize;
  *total = uint64_t{s.f_blocks} * s.f_frsize;
  return true;
}

// The folder of a resolved file path.
std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : file.substr(0, slash));
}

uint64_t FileBytes(const std::string& file) {
  struct stat st;
  return ::stat(qv::ResolvePath(file).c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + kMiB / 2) / kMiB); }

// The n-th capture of a capture path: "<name>-<n>.<ext>" beside it ("Capture\test.jpg", 3:
// "Capture\test-3.jpg").
std::string NumberedCapture(const std::string& path, int n) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExt ? path.substr(0, dot) : path;
  const std::string ext = hasExt ? path.substr(dot) : std::string();
  return stem + "-" + std::to_string(n) + ext;
}

// The number after the highest capture of the path's name and extension in its folder ("test-7.jpg"
// makes 8; the extension's letter case aside); 1 when there is none or the folder cannot be read.
int NextCaptureNumber(const std::string& path) {
  const std::string resolved = qv::ResolvePath(path);
  const size_t slash = resolved.find_last_of('/');
  const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string stem = (dot == std::string::npos ? name : name.substr(0, dot)) + "-";
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  return HighestNumberedFile(FolderOf(resolved), stem, ext) + 1;
}

}  // namespace

std::string GameView::CaptureShownName(const std::string& path) const {
  // A path inside the data folder is named as the author finds it there.
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
  return absolute ? ShownName(path) : ShownPath(m_DataFolderShown, ShownName(path));
}

void GameView::ShowCaptureOutcome(const std::string& text) {
  if (m_Editor) m_Editor->SetStatusText(1, kSelectionPart, text);
}

void GameView::SaveCapturePicture(const char* path) {
  if (!m_GameData || !path) return;
  const std::string base(RecordText(path, 32));
  std::vector<BYTE> jpeg;
  if (!m_Engine.SaveJPEG(&jpeg, 100)) {
    ShowCaptureOutcome(" 圖片沒有存: 無法取得畫面");
    return;
  }
  for (int n = NextCaptureNumber(CaptureFilePath(*m_GameData, base.c_str())), tries = 0;; ++n, ++tries) {
    const std::string name = NumberedCapture(base, n);
    if (qv::WriteFileNew(CaptureFilePath(*m_GameData, name.c_str()), jpeg.data(), jpeg.size())) {
      ShowCaptureOutcome(" 已存圖片: " + CaptureShownName(name));
      return;
    }
    const int error = errno;
    // A file took the name since the folder was read: the picture takes the next number.
    if (error == EEXIST && tries < 1000) continue;
    ShowCaptureOutcome(" 圖片沒有存: " + CaptureShownName(name) + " (" + WriteErrorText(error) + ")");
    return;
  }
}

void SetCaptureSpaceQuery(CaptureSpaceQuery query) { g_spaceQuery = query; }

bool CaptureSpace(const std::string& file, uint64_t* available, uint64_t* total) {
  const std::string folder = FolderOf(qv::ResolvePath(file));
  return g_spaceQuery ? g_spaceQuery(folder, available, total) : StatvfsSpace(folder, available, total);
}

uint64_t CaptureSpaceMargin(uint64_t total) { return std::min<uint64_t>(kGiB, total / 20); }

void GameView::StartAviCapture(const char* path, int width, int height, int limit, int framesPerSecond) {
  if (!m_GameData || !path) return;
  GAME_DATA& gd = *m_GameData;
  gd.aviFrames = 0;
  gd.aviFrameLimit = limit;
  m_Engine.m_AviFullFrame = 1;
  const std::string base(RecordText(path, 32));
  m_AviRun = AVI_RECORDING{};
  m_AviRun.file = CaptureFilePath(gd, base.c_str());
  m_AviRun.frameBytes = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 3 + 16;
  m_AviRun.framesPerSecond = std::max(framesPerSecond, 1);
  // Not even a second of frames fits above the margin: no file is begun.
  uint64_t available = 0, total = 0;
  if (CaptureSpace(m_AviRun.file, &available, &total) &&
      available < CaptureSpaceMargin(total) + m_AviRun.frameBytes * uint64_t(m_AviRun.framesPerSecond)) {
    StopAviCaptureFor("磁碟剩下的空間不夠錄影(剩 " + Megabytes(available) + " MB),沒有開始錄影。");
    return;
  }
  // Frames are written only while the engine reports a recording; the file is made only under a
  // name nothing holds.
  for (int n = NextCaptureNumber(m_AviRun.file), tries = 0;; ++n, ++tries) {
    const std::string name = NumberedCapture(base, n);
    m_AviRun.file = CaptureFilePath(gd, name.c_str());
    m_AviRun.shown = CaptureShownName(name);
    errno = 0;
    m_Engine.CreateAVIFile(m_AviRun.file.data(), limit, width, height, framesPerSecond);
    if (m_Engine.m_AviRecording) break;
    const int error = errno;
    // A file took the name since the folder was read: the recording takes the next number.
    if (error == EEXIST && tries < 1000) continue;
    ShowCaptureOutcome(" 錄影沒有開始: " + m_AviRun.shown + " (" + WriteErrorText(error) + ")");
    ClearAviCheck();
    return;
  }
  ShowCaptureOutcome(" 錄影寫入 " + m_AviRun.shown);
  m_AviRun.on = true;
  m_AviRun.startTick = GetTickCount();
  ShowAviRecording("● 錄影中 0 秒 0 MB");
}

void GameView::CaptureAviFrame() {
  if (!m_GameData || !m_Engine.m_AviRecording) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.aviFrames >= gd.aviFrameLimit) {
    StopAviCapture();
    return;
  }
  errno = 0;
  m_Engine.WriteAVIFrame();
  if (!m_Engine.m_AviRecording) {
    const int error = errno;
    StopAviCaptureFor("錄影檔寫入失敗(原因:" + WriteErrorText(error) + "),錄影已停止。");
    return;
  }
  ++gd.aviFrames;
  // Once a second of the recording: the room left, the file's size, what the editor shows.
  if (gd.aviFrames % m_AviRun.framesPerSecond != 0) return;
  const uint64_t written = FileBytes(m_AviRun.file);
  const uint64_t next = m_AviRun.frameBytes * uint64_t(m_AviRun.framesPerSecond);
  uint64_t available = 0, total = 0;
  if (written + next > kAviFileLimit) {
    StopAviCaptureFor("錄影檔已接近 AVI 檔的大小上限(" + Megabytes(kAviFileLimit) + " MB),錄影已停止。");
    return;
  }
  if (CaptureSpace(m_AviRun.file, &available, &total) && available < CaptureSpaceMargin(total) + next) {
    StopAviCaptureFor("磁碟快滿了(剩 " + Megabytes(available) + " MB),錄影已停止。");
    return;
  }
  const uint32_t seconds = (GetTickCount() - m_AviRun.startTick) / 1000;
  ShowAviRecording("● 錄影中 " + std::to_string(seconds) + " 秒 " + Megabytes(written) + " MB");
}

void GameView::StopAviCapture() {
  if (m_Engine.m_AviRecording) m_Engine.CloseAVIFile();
  if (m_AviRun.on) {
    ShowAviRecording(std::string());
    ShowCaptureOutcome(" 已存錄影: " + m_AviRun.shown);
  }
  m_AviRun.on = false;
}

void GameView::ClearAviCheck() {
  if (m_GameData) {
    // As the author's own click on the check box would: the check clears, the request is a stop.
    m_GameData->captureToggle = 0;
    m_GameData->captureState = 503;
  }
  if (m_Editor) m_Editor->m_GameView.m_TestPanel.SyncChecks();
}

void GameView::StopAviCaptureFor(const std::string& why) {
  StopAviCapture();
  ClearAviCheck();
  const uint64_t bytes = FileBytes(m_AviRun.file);
  std::string text = why;
  if (bytes > 0) text += "\n已錄下的部分(" + Megabytes(bytes) + " MB)完整存在 " + m_AviRun.shown + "。";
  m_EditorMessage = text;
  m_EditorMessageFrame = EditorFramesDrawn();
}

void GameView::ShowAviRecording(const std::string& text) {
  if (!m_Editor) return;
  m_Editor->m_GameView.m_TestPanel.ShowRecording(text);
  m_Editor->SetStatusText(1, 1, text.empty() ? std::string(" Veltrane編輯器 v1.0") : text);
}
