// AVI capture of the 3-D view: started by the developer panel's request, one frame after every
// presented frame until the frame limit, stopped by request or at shutdown. While it records, the
// editor shows the seconds and megabytes written; it stops by itself before the disk is nearly full
// or the file reaches the largest size the format is kept to, closing the file whole.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/capture_space.h"
#include "editor/editor_hosts.h"
#include "editor/test_panel_lists.h"
#include "mfc/afxdraw.h"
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

}  // namespace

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
  std::string file = CaptureFilePath(gd, path);
  m_AviRun = AVI_RECORDING{};
  m_AviRun.file = file;
  m_AviRun.frameBytes = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 3 + 16;
  m_AviRun.framesPerSecond = std::max(framesPerSecond, 1);
  // Not even a second of frames fits above the margin: no file is begun.
  uint64_t available = 0, total = 0;
  if (CaptureSpace(file, &available, &total) &&
      available < CaptureSpaceMargin(total) + m_AviRun.frameBytes * uint64_t(m_AviRun.framesPerSecond)) {
    StopAviCaptureFor("磁碟剩下的空間不夠錄影(剩 " + Megabytes(available) + " MB),沒有開始錄影。");
    return;
  }
  // The result is not looked at: frames are written only while the engine reports a recording.
  m_Engine.CreateAVIFile(file.data(), limit, width, height, framesPerSecond);
  if (!m_Engine.m_AviRecording) return;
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
  m_Engine.WriteAVIFrame();
  if (!m_Engine.m_AviRecording) {
    StopAviCaptureFor("錄影檔寫入失敗,錄影已停止。");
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
  if (m_AviRun.on) ShowAviRecording(std::string());
  m_AviRun.on = false;
}

void GameView::StopAviCaptureFor(const std::string& why) {
  StopAviCapture();
  if (m_GameData) {
    // As the author's own click on the check box would: the check clears, the request is a stop.
    m_GameData->captureToggle = 0;
    m_GameData->captureState = 503;
  }
  if (m_Editor) m_Editor->m_GameView.m_TestPanel.SyncChecks();
  const uint64_t bytes = FileBytes(m_AviRun.file);
  std::string text = why;
  if (bytes > 0) text += "\n已錄下的部分(" + Megabytes(bytes) + " MB)完整存在 " + m_AviRun.file + "。";
  m_EditorMessage = text;
  m_EditorMessageFrame = EditorFramesDrawn();
}

void GameView::ShowAviRecording(const std::string& text) {
  if (!m_Editor) return;
  m_Editor->m_GameView.m_TestPanel.ShowRecording(text);
  m_Editor->SetStatusText(1, 1, text.empty() ? std::string(" Veltrane編輯器 v1.0") : text);
}
