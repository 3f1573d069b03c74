// What lies over the map picture but is no screen of its own: the letterbox bars, tints and
// fades, the big centred text, the story-hint panel and the frame's fog colour; and the counters
// over the main events that the hints use.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/game_view.h"
#include "screens/screens.h"
#include "screens/text_fit.h"
#include "win32/text.h"

namespace {

bool OpenHint(const MAIN_EVENT& m) { return m.hintFlag == 1 && m.hintText[0] != 0; }

}  // namespace

int CountHintEvents(const GAME_DATA& gd) {
  if (!gd.mainEvents) return 0;
  int n = 0;
  for (int i = 0; i < kMainEventCount; ++i) n += gd.mainEvents[i].hintFlag != 0 && gd.mainEvents[i].hintText[0] != 0;
  return n;
}

int CountOpenHintEvents(const GAME_DATA& gd) {
  if (!gd.mainEvents) return 0;
  int n = 0;
  for (int i = 0; i < kMainEventCount; ++i) n += OpenHint(gd.mainEvents[i]);
  return n;
}

int FindHintEventFromEnd(const GAME_DATA& gd, int n) {
  if (!gd.mainEvents || n < 1) return -1;
  for (int i = kMainEventCount - 1; i >= 0; --i) {
    if (OpenHint(gd.mainEvents[i]) && --n == 0) return i;
  }
  return -1;
}

int FadeStep(float frameRate) { return frameRate > 30.0f ? 25 : frameRate > 20.0f ? 30 : 40; }

void PostMapMessage(GAME_DATA& gd, const char* text, int timer, int style) {
  SetRecordText(gd.messageText, text);
  gd.messagePanel[kMessageTimer] = timer;
  gd.messagePanel[kMessageStyle] = style;
}

int SceneBannerStep(int t) {
  int step = 1;
  if (t < 100 || t > 412) step = 24;
  else if (t < 180 || t > 332) step = 12;
  else if (t < 200 || t > 312) step = 6;
  else if (t < 230 || t > 282) step = 2;
  t += step;
  return t >= 512 ? 0 : t;
}

int MessagePanelStep(int t) {
  int step = 2;
  if (t < 100 || t > 412) step = 36;
  else if (t < 150 || t > 362) step = 24;
  else if (t < 220 || t > 292) step = 12;
  t += step;
  return t >= 512 ? 0 : t;
}

int PanelLevel(int t) { return std::clamp(t <= 255 ? t : 510 - t, 0, 255); }

bool RedFog(const GAME_DATA& gd) {
  return gd.mainEvents && gd.mainEvents[158].state == 2 && gd.mainEvents[184].state != 2;
}

void GameView::DrawOverlay() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  const int w = m_SetGame.width, h = m_SetGame.height;
  const bool tick50 = gd.tickFlags[2] != 0;

  StepOverlayMovers();

  // Letterbox bars sliding in, then held.
  if (gd.cinematicCounter >= 1 && gd.cinematicCounter < 80) {
    gd.cinematicStep = static_cast<uint8_t>(std::min(gd.cinematicStep + 1, 4));
    gd.cinematicCounter = static_cast<uint16_t>(gd.cinematicCounter + gd.cinematicStep);
    if (gd.cinematicCounter >= 80) {
      gd.cinematicCounter = 80;
      gd.cinematicStep = 1;
    }
    if (gd.cinematicCounter < 80) {
      const int bar = static_cast<int>(gd.cinematicCounter * m_Scale[1]);
      e.RenderFullColor(0, 0, w, bar, 0.0f, D3DCOLOR_ARGB(255, 0, 0, 0));
      e.RenderFullColor(0, h - bar, w, bar, 0.0f, D3DCOLOR_ARGB(255, 0, 0, 0));
    }
  }
  if (gd.cinematicCounter == 80 && gd.talkKind != 18 && gd.talkKind != 19) {
    const int bar = static_cast<int>(80.0f * m_Scale[1]);
    e.RenderFullColor(0, 0, w, bar, 0.9f, D3DCOLOR_ARGB(255, 0, 0, 0));
    e.RenderFullColor(0, h - bar, w, bar, 0.9f, D3DCOLOR_ARGB(255, 0, 0, 0));
  }

  // Tint and fades.
  SCREEN_EFFECT& fx = gd.screenEffect;
  if (fx.kind == 1) {
    e.RenderFullColor(1.0f, fx.colour);
  } else if (fx.kind == 4 || fx.kind == 5) {
    e.RenderFullColor(1.0f, static_cast<DWORD>(fx.level & 0xFF) << 24);
    if (tick50) {
      const int step = FadeStep(m_Fps);
      if (fx.kind == 4) {
        fx.level = std::min(fx.level + step, 255);
      } else {
        fx.level -= step;
        if (fx.level <= 0) {
          fx.level = 0;
          fx.kind = 0;
        }
      }
    }
  }

  // Big text in the middle.
  if (gd.messageShown) {
    char text[sizeof gd.messageText + 1];
    const size_t n = strnlen(gd.messageText, sizeof gd.messageText);
    std::memcpy(text, gd.messageText, n);
    text[n] = '\0';
    // Each line centred by its width as the engine lays it out; a text wider than the screen
    // (16 pixels kept free at each side) goes on in lines below.
    const std::vector<std::string> lines = textfit::WrapLines(e, text, 32, w - 32, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      e.RenderBig5(w / 2 - e.MeasureBig5(line.data(), 32) / 2, h / 2 + 35 * static_cast<int>(i), line.data(), 32,
                   D3DCOLOR_ARGB(240, 240, 240, 240), 0, 0);
    }
  }

  DrawSceneBanner();
  DrawMessagePanel();
  DrawHintPanel();

  // Fog colour: dark red while the story sits between those two events.
  if (RedFog(gd)) {
    e.m_FogColor = D3DCOLOR_ARGB(0, 160, 0, 0);
    e.m_FogStart = 10.0f;
  } else if (SCENE_DATA* scene = SceneAt(gd, gd.curScene())) {
    e.m_FogColor = scene->fogColour;
  }
}

void GameView::DrawHintPanel() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  if (gd.hintListShown != 1) return;
  const int n = std::min(gd.hintList[2], 5);
  if (n >= 1) {
    std::string title = qv::Utf8ToBig5("劇情提示：");
    // The panel takes 8 pixels for each byte of its longest line, or the line's width as drawn
    // when that is more, and no more than the view less the margins it keeps: a longer hint goes
    // on in lines below its first.
    const int widest = m_SetGame.width - 32;
    auto lineWidth = [&](const std::string& text, int size) {
      return std::min(std::max(8 * static_cast<int>(text.size()), textfit::Width(e, text, size)), widest - 12);
    };
    int textWidth = lineWidth(title, 13);
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) {
      // The count was taken at the click: hints closed since then are skipped.
      const int m = FindHintEventFromEnd(gd, i);
      if (m < 0) break;
      const MAIN_EVENT& ev = gd.mainEvents[m];
      char line[16 + sizeof ev.hintText];
      std::snprintf(line, sizeof line, "%d. %.*s", i, static_cast<int>(strnlen(ev.hintText, sizeof ev.hintText)), ev.hintText);
      for (const std::string& part : textfit::WrapLines(e, line, 12, widest - 12, 0)) {
        textWidth = std::max(textWidth, lineWidth(part, 12));
        lines.push_back(part);
      }
    }
    const int count = static_cast<int>(lines.size());
    int left = gd.hintList[0] + 32, top = gd.hintList[1] + 30;
    const int width = textWidth + 12, height = std::max(15 * std::max(n, count) + 20, 16 * count + 14);
    if (left + width > m_SetGame.width - 16) left = m_SetGame.width - (width + 4);
    if (top + height > m_SetGame.height - 10) top = m_SetGame.height - height - 10;
    e.RenderFullColor(left, top, width, height, 0.1f, D3DCOLOR_ARGB(220, 170, 230, 250));
    e.RenderLine(left - 1, top - 1, width + 1, height + 1, 0.09f, D3DCOLOR_ARGB(200, 10, 10, 10));
    e.RenderBig5(left + 2, top + 2, title.data(), 13, D3DCOLOR_ARGB(230, 10, 10, 10), 0, 0);
    for (int i = 0; i < count; ++i)
      e.RenderBig5(left + 2, top + 16 * (i + 1), lines[i].data(), 12, D3DCOLOR_ARGB(230, 70, 130, 150), 0, 0);
  }
  if (gd.inputFlags & (0x100 | 0x200)) {
    gd.hintListShown = 0;
    gd.hintList[0] = gd.hintList[1] = gd.hintList[2] = 0;
  }
}

void GameView::StepOverlayMovers() {
  GAME_DATA& gd = *m_GameData;
  WalkStep(0);
  FollowHero(3);
  StepScriptedMoves();
  if (gd.battle.battleState == 0) {
    if (gd.sceneCameraLock) ApplySceneCameraParams(0, 1);
    StepCameraRail();
  }
}

namespace {

// The strip of "UI-G.dds" both panels are drawn on, and the text on it.
struct PANEL_TEXT {
  int offset;  // design units below the strip's top
  int size;    // glyph size
};

PANEL_TEXT PanelTextOf(int width, bool banner) {
  if (width == 640) return {3, 19};
  if (width == 800) return {banner ? 5 : 4, 19};
  return {banner ? 6 : 5, 24};
}

}  // namespace

void GameView::DrawSceneBanner() {
  GAME_DATA& gd = *m_GameData;
  int32_t& timer = gd.messagePanel[kSceneTitleTimer];
  if (gd.cinematicCounter != 0 || gd.battle.battleState != 0 || (gd.screen != 0 && gd.screen != 2) || timer <= 0) {
    return;
  }
  const SCENE_DATA* scene = SceneAt(gd, gd.curScene());
  const std::string name = scene ? std::string(scene->name, strnlen(scene->name, sizeof scene->name)) : std::string();
  DrawPanelStrip(36, 67, timer, name, true);
  if (gd.tickFlags[2]) timer = SceneBannerStep(timer);
}

void GameView::DrawMessagePanel() {
  GAME_DATA& gd = *m_GameData;
  int32_t& timer = gd.messagePanel[kMessageTimer];
  if (timer <= 0) return;
  const std::string text(gd.messageText, strnlen(gd.messageText, sizeof gd.messageText));
  if (gd.messagePanel[kMessageStyle] != 0) DrawPanelStrip(90, 118, timer, text, false);
  else DrawPanelStrip(220, 248, timer, text, false);
  if (gd.tickFlags[2]) {
    timer = MessagePanelStep(timer);
    if (timer == 0) gd.messagePanel[kMessageStyle] = 0;
  }
}

void GameView::DrawPanelStrip(int top, int bottom, int timer, const std::string& text, bool banner) {
  QUORVEX& e = m_Engine;
  const float sx = m_Scale[0], sy = m_Scale[1];
  const int level = PanelLevel(timer);
  const RECT dst{static_cast<LONG>(200 * sx), static_cast<LONG>(top * sy), static_cast<LONG>(546 * sx),
                 static_cast<LONG>(bottom * sy)};
  e.Render2D(GetUiTexture(9), dst, RECT{0, 438, 346, 466}, 0.9f, static_cast<uint8_t>(level), true);
  if (text.empty()) return;
  const PANEL_TEXT t = PanelTextOf(m_SetGame.width, banner);
  // Centred on the strip by its width as drawn; a text longer than the strip (8 design units kept
  // free at each end) ends in the mark "…".
  const int strip = dst.right - dst.left;
  std::string copy = textfit::FitLine(e, text, t.size, strip - 2 * static_cast<int>(8 * sx));
  const int x = dst.left + (strip - textfit::Width(e, copy, t.size)) / 2;
  const int y = dst.top + static_cast<int>(t.offset * m_Scale[3]);
  const DWORD colour = D3DCOLOR_ARGB(level, level, level, level);
  e.RenderBig5(x, y, copy.data(), t.size, colour, 0, 0);
}
