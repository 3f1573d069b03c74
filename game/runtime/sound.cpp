// Music on channel 0 and sound effects on channel 1: each channel's record in GAME_DATA keeps its
// file, whether it repeats, and whether it plays, ended or stopped.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/game_view.h"
#include "win32/clock.h"

namespace {

void ClearFile(MUSIC_CHANNEL& c) { std::memset(c.file, 0, sizeof c.file); }

bool SameFile(const MUSIC_CHANNEL& c, const std::string& path) {
  return std::strncmp(c.file, path.c_str(), sizeof c.file) == 0;
}

void SetFile(MUSIC_CHANNEL& c, const std::string& path) {
  ClearFile(c);
  std::memcpy(c.file, path.data(), std::min(path.size(), sizeof c.file - 1));
}

}  // namespace

void GameView::PlayMusic(int index, int repeat) {
  if (!m_GameData || !GamePlays()) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.musicOn != 1) return;
  const int n = index + 1;
  if (!((n >= 1 && n <= 65) || n == 99)) return;
  char name[32];
  std::snprintf(name, sizeof name, n < 10 ? "media\\0%d.ma" : "media\\%d.ma", n);
  const std::string path = std::string(gd.dataPath) + name;
  if (path.size() >= sizeof gd.musicChannel.file) return;
  MUSIC_CHANNEL& c = gd.musicChannel;
  if (SameFile(c, path)) return;
  m_Engine.StopMP3(0);
  SetFile(c, path);
  c.kind = 1;
  c.delay = 0;
  c.repeat = static_cast<uint8_t>(repeat);
  c.state = 1;
  c.nextStart = GetTickCount();
  m_Engine.PlayMP3(0, c.file, true);
}

void GameView::PlaySound(const char* fileName, bool loop) {
  if (!m_GameData || !fileName || !GamePlays()) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.soundOn != 1) return;
  const std::string path = std::string(gd.dataPath) + "sound\\" + fileName;
  if (path.size() >= sizeof gd.soundChannel.file) return;
  MUSIC_CHANNEL& c = gd.soundChannel;
  if (SameFile(c, path)) {
    // The same sound is not restarted while it plays; once it has ended it plays again (a menu
    // click after a click). The channel's record knows an end already noticed; an end not yet
    // noticed (the engine looks only on the 3000-ms frames) is asked for now.
    if (c.state == 1 && SoundChannelPlays()) return;
    m_Engine.StopMP3(1);
    m_Engine.CloseMP3(1);
  }
  std::string probe = path;
  if (!m_Engine.IsFile(probe.data())) return;
  m_Engine.StopMP3(1);
  SetFile(c, path);
  c.kind = 0;
  c.delay = 0;
  c.repeat = 0;
  c.nextStart = GetTickCount();
  c.state = 1;
  m_Engine.PlayMP3(1, c.file, loop);
}

bool GameView::SoundChannelPlays() {
  BYTE& look = m_Engine.m_TimeFlag[5];
  const BYTE flag = look;
  look = 1;
  const bool plays = m_Engine.PlayingMP3(1);
  look = flag;
  return plays;
}

void GameView::UpdateMusic() {
  if (!m_GameData || !GamePlays()) return;
  GAME_DATA& gd = *m_GameData;
  MUSIC_CHANNEL* channels[2] = {&gd.musicChannel, &gd.soundChannel};
  for (int i = 0; i < 2; ++i) {
    MUSIC_CHANNEL& c = *channels[i];
    if (c.state == 0) continue;
    const uint8_t option = i == 0 ? gd.musicOn : gd.soundOn;
    if (option != 1) {
      m_Engine.StopMP3(i);
      m_Engine.CloseMP3(i);
      c.state = 0;
      c.nextStart = 0;
      ClearFile(c);
      continue;
    }
    const DWORD now = GetTickCount();
    if (c.repeat == 1) {
      if (c.state == 1) {
        if (!m_Engine.PlayingMP3(i)) {
          c.state = 2;
          c.nextStart = now + c.delay;
        }
      } else if (c.state == 2 && static_cast<int32_t>(now - c.nextStart) > 0) {
        c.state = 1;
        c.nextStart = 0;
        m_Engine.PlayMP3(i, c.file, true);
      }
    } else if (c.repeat == 0) {
      if (c.state == 1) {
        if (!m_Engine.PlayingMP3(i)) {
          c.state = 2;
          c.nextStart = now + c.delay;
        }
      } else if (c.state == 2) {
        m_Engine.StopMP3(i);
        m_Engine.CloseMP3(i);
        c.state = 0;
        c.nextStart = 0;
      }
    }
  }
}

void GameView::StopAllMusic() {
  if (!m_GameData) return;
  MUSIC_CHANNEL* channels[2] = {&m_GameData->musicChannel, &m_GameData->soundChannel};
  for (int i = 0; i < 2; ++i) {
    m_Engine.StopMP3(i);
    m_Engine.CloseMP3(i);
    channels[i]->state = 0;
    channels[i]->nextStart = 0;
    ClearFile(*channels[i]);
  }
}

void GameView::StopChannel(int channel) { m_Engine.StopMP3(channel); }
