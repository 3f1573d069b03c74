// AVI capture of the 3-D view: started by the developer panel's request, one frame after every
// presented frame until the frame limit, stopped by request or at shutdown.
#include <string>

#include "editor/test_panel_lists.h"
#include "runtime/game_view.h"

void GameView::StartAviCapture(const char* path, int width, int height, int limit, int framesPerSecond) {
  if (!m_GameData || !path) return;
  GAME_DATA& gd = *m_GameData;
  gd.aviFrames = 0;
  gd.aviFrameLimit = limit;
  m_Engine.m_AviFullFrame = 1;
  std::string file = CaptureFilePath(gd, path);
  // The result is not looked at: frames are written only while the engine reports a recording.
  m_Engine.CreateAVIFile(file.data(), limit, width, height, framesPerSecond);
}

void GameView::CaptureAviFrame() {
  if (!m_GameData || !m_Engine.m_AviRecording) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.aviFrames >= gd.aviFrameLimit) {
    StopAviCapture();
    return;
  }
  m_Engine.WriteAVIFrame();
  ++gd.aviFrames;
}

void GameView::StopAviCapture() {
  if (m_Engine.m_AviRecording) m_Engine.CloseAVIFile();
}
