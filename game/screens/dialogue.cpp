// What the event interpreter asks to be said: the speech bubble in the world, the subtitle lines
// inside the letterbox bars, the choice panel, and the end of each line. Also stops a hero walk
// that has run too long.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game_view.h"
#include "screens/screens.h"
#include "screens/text_fit.h"
#include "screens/text_places.h"
#include "win32/clock.h"

namespace {

constexpr uint32_t kTalkSay = 18;
constexpr uint32_t kTalkChoice = 19;
constexpr uint32_t kLeftBit = 0x100;
constexpr uint32_t kRightBit = 0x200;
const RECT kArrowOn{8, 198, 26, 218};
const RECT kArrowOff{40, 198, 58, 218};
const DWORD kWhite = 0xFFFFFFFF;
const DWORD kTextColor = D3DCOLOR_ARGB(220, 240, 240, 240);

// The first `n` bytes of a text, terminated (n is capped at the buffer).
struct Text {
  char s[128];
  Text(const char* src, size_t srcSize, int n) {
    const size_t len = std::min({static_cast<size_t>(std::max(n, 0)), srcSize, sizeof s - 1});
    std::memcpy(s, src, len);
    s[len] = '\0';
    // A cut inside the source's own terminator stops there.
    s[strnlen(s, len)] = '\0';
  }
};

// A said line is shown a page at a time: in a bubble, the bubble's lines and pages (text_places.h);
// in the letterbox, lines as wide as 27 characters of the text's size, as many to a page as the
// bar holds.
using textplaces::kBubbleCharacters;
using textplaces::kBubbleFont;
using textplaces::kBubbleLines;
using textplaces::kBubbleNameWidth;
constexpr int kLetterboxCharacters = 27;

// The part of a said line shown at once: bytes `start` to `end`, `lines` lines of it.
struct TalkPage {
  size_t start;
  size_t end;
  int lines;
};

// The page that begins at the line starting at or before byte `from`.
TalkPage PageAt(const std::vector<size_t>& starts, size_t length, size_t from, int perPage) {
  if (starts.empty()) return {0, length, 0};
  size_t i = 0;
  while (i + 1 < starts.size() && starts[i + 1] <= from) ++i;
  const size_t last = std::min(starts.size(), i + static_cast<size_t>(std::max(perPage, 1)));
  return {starts[i], last < starts.size() ? starts[last] : length, static_cast<int>(last - i)};
}

// The typed part of a page, whole characters only, with the colour in force where the page starts.
std::string TypedPart(std::string_view said, const TalkPage& page, size_t typed) {
  const size_t n = typed > page.start ? typed - page.start : 0;
  return textfit::EscapeBefore(said, page.start) +
         std::string(textfit::WholeCharacters(said.substr(page.start, page.end - page.start), n));
}

void ClearTalk(GAME_DATA& gd, bool choice) {
  gd.talkKind = 0;
  TALK_REQUEST& t = gd.talkRequest;
  t.speaker = t.talk = t.box = 0;
  t.word5 = 0;
  t.word90 = 90;
  t.pageStart = 0;
  if (choice) {
    t.choiceCount = 0;
    for (int& b : t.choiceBoxes) b = 0;
  }
}

// A speech bubble's rectangle in its camera-facing plane, in the offsets the engine is given (an
// offset (x, y) stands at -x along the plane's first axis and -y along its second): across from
// the tail's left corner to the bubble's right edge, up from the bubble's lower edge to the
// tail's top.
constexpr float kBubbleLeft = -12.9f;
constexpr float kBubbleRight = 12.8f;
constexpr float kBubbleTop = -6.45f;
constexpr float kBubbleBottom = 4.95f;
// A bubble that has to be moved into the view stands no farther from the eye than the farthest
// band of the distance table puts one (0.21 of 220 units), so that it stays as readable as one
// said from afar.
constexpr float kFarthestBubble = 0.21f * 220.0f + 1.0f;

// The anchor of a bubble moved, by as little as it takes, so that the whole bubble stands inside
// the view: a speaker near an edge of the view, far below the ground or behind the camera would
// have it cut or out of sight. The anchor keeps its distance from the eye (up to
// kFarthestBubble) and turns toward the middle of the view, first up or down, then sideways. A
// bubble too big for the view stands in its middle.
D3DXVECTOR3 BubbleInView(QUORVEX& e, const D3DXVECTOR3& a) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  const D3DXMATRIX frame = e.GetInCameraMatrix(1, identity);
  const D3DXVECTOR3 across(frame._11, frame._12, frame._13), up(frame._21, frame._22, frame._23);
  const D3DXVECTOR3 ahead(-frame._31, -frame._32, -frame._33);
  // Its corners, half a unit out, lie inside the view's planes.
  constexpr float kMargin = 0.5f;
  auto inside = [&](const D3DXVECTOR3& at) {
    for (float x : {kBubbleLeft - kMargin, kBubbleRight + kMargin})
      for (float y : {kBubbleTop - kMargin, kBubbleBottom + kMargin})
        if (!e.PosInPlanes(at - across * x - up * y)) return false;
    return true;
  };
  if (inside(a)) return a;
  // The anchor seen from the eye: its distance, and its direction as the point (u, w) it passes
  // on the plane one unit ahead. One behind the eye or beside it is taken as far out on its side.
  const D3DXVECTOR3 eye = e.GetViewPos();
  const D3DXVECTOR3 to = a - eye;
  const float distance = std::min(D3DXVec3Length(&to), kFarthestBubble);
  const float x = D3DXVec3Dot(&to, &across), y = D3DXVec3Dot(&to, &up), z = D3DXVec3Dot(&to, &ahead);
  constexpr float kFarOut = 8.0f;  // beyond the edge of any view
  float u = 0.0f, w = 0.0f;
  if (z > 0.0f && std::fabs(x) < kFarOut * z && std::fabs(y) < kFarOut * z) {
    u = x / z;
    w = y / z;
  } else if (const float side = std::max(std::fabs(x), std::fabs(y)); side > 0.0f) {
    u = kFarOut * x / side;
    w = kFarOut * y / side;
  }
  auto at = [&](float pu, float pw) {
    D3DXVECTOR3 d = ahead + across * pu + up * pw;
    D3DXVec3Normalize(&d, &d);
    return eye + d * distance;
  };
  if (!inside(at(0.0f, 0.0f))) return at(0.0f, 0.0f);
  // The largest share t of a way out from the middle at which the bubble still fits.
  auto farthest = [](auto fits) {
    if (fits(1.0f)) return 1.0f;
    float in = 0.0f, out = 1.0f;
    for (int i = 0; i < 20; ++i) {
      const float mid = 0.5f * (in + out);
      (fits(mid) ? in : out) = mid;
    }
    return in;
  };
  w *= farthest([&](float t) { return inside(at(0.0f, w * t)); });
  u *= farthest([&](float t) { return inside(at(u * t, w)); });
  return at(u, w);
}

}  // namespace

BUBBLE_BAND DialogueBand(float d) {
  static const float kShares[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.38f, 0.36f, 0.34f, 0.32f,
                                  0.3f, 0.29f, 0.28f, 0.27f, 0.26f, 0.25f, 0.24f, 0.23f, 0.22f};
  if (d < 10.0f) return {2.2f, 40.0f};
  if (d < 20.0f) return {1.7f, 20.0f};
  if (d < 30.0f) return {1.2f, 0.0f};
  if (d >= 220.0f) return {0.21f, 0.0f};
  const int band = static_cast<int>((d - 30.0f) / 10.0f);
  return {kShares[std::clamp(band, 0, 18)], 0.0f};
}

// The talking BOX, or null when the index is not one of the scene's BOXes.
static EVENT_BOX* TalkBox(GAME_DATA& gd, int box) {
  SCENE_DATA* scene = SceneAt(gd, gd.curScene());
  if (!scene || !scene->boxes || box < 0 || box >= kBoxesPerScene) return nullptr;
  return &scene->boxes[box];
}

static TALK_DATA* TalkLine(GAME_DATA& gd, int talk) {
  SCENE_DATA* scene = SceneAt(gd, gd.curScene());
  if (!scene || !scene->talks || talk < 0 || talk >= kTalksPerScene) return nullptr;
  return &scene->talks[talk];
}

void GameView::EndDialogueLine(bool message) {
  GAME_DATA& gd = *m_GameData;
  gd.inputFlags = 0;
  qv::BusyWait(150);
  gd.inputFlags = 0;
  if (!message) {
    if (EVENT_BOX* b = TalkBox(gd, gd.talkRequest.box)) {
      if (b->curCommand + 1 >= b->commandCount) b->talking = 0;
      b->textPos = 0;
      b->textLength = 0;
    }
    ClearTalk(gd, false);
    if (gd.inputMode == MODE_EVENT)
      AdvanceEventCommand(0);
    else
      ResetInteraction();
    return;
  }
  ClearTalk(gd, false);
  if (gd.inputMode == MODE_EVENT) {
    // A message said by a running event (the inn's refusal, a staged talk without text): the
    // event goes on from the command after it, so one whose list is spent ends at the next fetch
    // and hands the mailbox back to walking.
    AdvanceEventCommand(0);
    return;
  }
  ResetInteraction();
  gd.eventControl = 0;
  gd.inputMode = MODE_REQUEST;
  gd.battle.battleState = 0;
  gd.screen = SCREEN_WALK;
}

void GameView::DrawDialogue() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  TALK_REQUEST& t = gd.talkRequest;

  // The hero's walk toward the person who talks: the talk waits until the walk ends, which it
  // does by arriving or by a block (WalkStep), however long that takes on the clock. A cinematic
  // stops it at once.
  if (gd.heroWalking == 1) {
    if (gd.cinematicCounter == 0) {
      e.InitPick(t.cursorX, t.cursorY);
      return;
    }
    if (QUORVEXANI_V20* hero = m_Party[0]) {
      hero->target = hero->pos;
      hero->prevPos = hero->pos;
    }
    gd.heroWalking = 0;
  }

  if (gd.talkKind == kTalkSay) DrawTalkLine();
  if (gd.talkKind == kTalkChoice) DrawChoiceInTalk();
}

void GameView::DrawTalkLine() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  TALK_REQUEST& t = gd.talkRequest;
  EVENT_BOX* box = TalkBox(gd, t.box);
  TALK_DATA* line = TalkLine(gd, t.talk);
  // A talk whose BOX or line is missing is shown and ended as a message talk.
  const bool message = !box || !line || box->textLength == 0;
  const bool letterbox = gd.cinematicCounter > 0 && !message;
  // Positions are in the screens' 640 x 480 design units, scaled to the display.
  auto sx = [&](int v) { return DesignX(v); };
  auto sy = [&](int v) { return DesignY(v); };
  const int w = m_SetGame.width, h = m_SetGame.height;
  const int bar = static_cast<int>(80.0f * m_Scale[1]);

  // The line and the page of it shown: typing stops at the page's end, and a press (or, in the
  // letterbox, the time a typed line waits) turns to the next page until the last.
  const std::string_view said =
      message ? std::string_view()
              : std::string_view(line->text, std::min<size_t>(box->textLength, strnlen(line->text, sizeof line->text)));
  std::vector<size_t> starts;
  int perPage = kBubbleLines;
  if (letterbox) {
    const int size = m_FontSize[1];
    starts = textfit::LineStarts(e, said, size, QUORVEX::Big5LineWidth(kLetterboxCharacters, size));
    // As many lines as stand one under the other from the text's top to the bar's bottom edge.
    perPage = std::max((bar - sy(24) - size) / QUORVEX::Big5LineStep(size) + 1, 1);
  } else if (!message) {
    starts = textfit::LineStarts(e, said, kBubbleFont, kBubbleFont.Line(kBubbleCharacters));
  }
  if (!message && (t.pageStart < 0 || static_cast<size_t>(t.pageStart) > said.size() || box->textPos < t.pageStart))
    t.pageStart = 0;
  TalkPage page = PageAt(starts, said.size(), message ? 0 : static_cast<size_t>(t.pageStart), perPage);
  auto type = [&] {
    if (message) return;
    const bool tick = gd.slowText == 1 ? gd.tickFlags[2] : gd.tickFlags[3];
    if (tick && box->textPos < page.end)
      box->textPos = static_cast<uint16_t>(std::min<size_t>(box->textPos + 2, page.end));
  };
  auto typed = [&] { return message || box->textPos >= page.end; };
  auto turnPage = [&] {
    t.pageStart = static_cast<int32_t>(page.end);
    t.lastWord = 0;
    page = PageAt(starts, said.size(), page.end, perPage);
  };
  const bool morePages = !message && page.end < said.size();

  // Input.
  if ((gd.inputFlags & (kLeftBit | kRightBit)) || e.m_JoyButton[0] || e.m_JoyButton[1]) {
    if (!typed()) {
      box->textPos = static_cast<uint16_t>(page.end);
      gd.inputFlags = 0;
    } else if (morePages) {
      turnPage();
      gd.inputFlags = 0;
    } else {
      NoteTalkPress();
      EndDialogueLine(message);
      return;
    }
  }

  const uint32_t now = GetTickCount();
  const int tex = m_UiTexture[1];
  if (letterbox) {
    if (typed()) {
      if (t.lastWord == 0) {
        t.lastWord = static_cast<int32_t>(now + 3500);
      } else if (static_cast<int32_t>(now - static_cast<uint32_t>(t.lastWord)) > 0) {
        if (page.end < said.size()) {
          turnPage();
        } else {
          // A press the player makes as the line goes was meant for it, not for what comes next.
          NoteTalkEndedByItself();
          EndDialogueLine(false);
          return;
        }
      }
    }
    if (gd.cinematicCounter < 80) return;
    e.RenderFullColor(0, 0, w, bar, 0.9f, D3DCOLOR_ARGB(255, 0, 0, 0));
    e.RenderFullColor(0, h - bar, w, bar, 0.9f, D3DCOLOR_ARGB(255, 0, 0, 0));
    const int top = h - bar;
    if (gd.runningBoxType != 3) {
      Text name(line->title, sizeof line->title, sizeof line->title);
      e.RenderBig5(sx(15), top + sy(1), name.s, m_FontSize[2], D3DCOLOR_ARGB(220, 160, 240, 240), 0, 0);
    }
    type();
    if (typed()) {
      if (gd.tickFlags[0]) m_LetterboxBlink = m_LetterboxBlink == 1 ? 255 : 1;
      e.Render2D(tex, RECT{w - sx(30), h - sy(30), w - sx(12), h - sy(10)}, m_LetterboxBlink == 1 ? kArrowOn : kArrowOff, 0.99f, 255, true);
    }
    std::string text = TypedPart(said, page, box->textPos);
    e.RenderBig5(sx(70), top + sy(24), kLetterboxCharacters, text.data(), m_FontSize[1], kTextColor, 0, 0);
    return;
  }

  // Speech bubble: as high as the lines it shows (one, two or three).
  std::string shown;
  int lines = page.lines;
  if (message) {
    const std::vector<std::string> parts = textfit::WrapLines(
        e, std::string_view(gd.messageText, strnlen(gd.messageText, sizeof gd.messageText)), kBubbleFont,
        kBubbleFont.Line(kBubbleCharacters), kBubbleLines);
    for (const std::string& part : parts) shown += part;
    lines = static_cast<int>(parts.size());
  }
  const int hmax = lines <= 1 ? 61 : lines == 2 ? 81 : 99;
  if (gd.tickFlags[4]) {
    t.word90 = std::max(t.word90 / 2, 2);
    t.word5 += t.word90;
    if (t.word5 > 99) t.word5 = 100;
  }
  const int open = std::clamp(t.word5, 0, 100);
  const int wT = open * 256 / 100;
  const int hT = std::min(open * 99 / 100, hmax);

  // The speaker: the talking BOX, the hero, or another BOX of the scene.
  D3DXVECTOR3 p(0, 0, 0);
  const int speaker = message ? 0 : line->speaker;
  if (speaker >= 1 && speaker <= 4) {
    if (m_Party[0]) p = m_Party[0]->pos;
  } else {
    EVENT_BOX* at = speaker >= 5 ? TalkBox(gd, speaker - 5) : box;
    if (at) p = D3DXVECTOR3(at->centre.x, at->centre.y, at->centre.z);
  }
  const D3DXVECTOR3 n = e.m_PickNear;
  const D3DXVECTOR3 diff = p - n;
  const float d = std::sqrt(diff.x * diff.x + diff.y * diff.y + diff.z * diff.z);
  const BUBBLE_BAND band = DialogueBand(d);
  D3DXVECTOR3 a = n + diff * band.share;
  a.y += band.raise;
  a = BubbleInView(e, a);

  const bool named = gd.runningBoxType != 3 && !message;
  e.RenderMenu(tex, a, D3DXVECTOR3(-12.8f, -4.95f, 0), D3DXVECTOR3((2 * wT - 256) * 0.05f, (2 * hT - 99) * 0.05f, 0),
               RECT{0, 0, 256, 99}, kWhite);
  if (named) e.RenderMenu(tex, a, D3DXVECTOR3(-12.9f, -6.45f, 0), D3DXVECTOR3(0.2f, -2.25f, 0), RECT{0, 103, 130, 145}, kWhite);
  if (open > 99) {
    if (gd.tickFlags[0]) m_BubbleBlink = m_BubbleBlink == 1 ? 255 : 1;
    e.RenderMenu(tex, a, D3DXVECTOR3(10.2f, (2 * (hmax - 26) - 99) * 0.05f, 0),
                 D3DXVECTOR3(12.0f, (2 * (hmax - 6) - 99) * 0.05f, 0), m_BubbleBlink == 1 ? kArrowOn : kArrowOff, kWhite);
  }
  if (named) {
    // A name longer than the tab ends in the mark "…".
    std::string name = textfit::FitLine(e, std::string_view(line->title, strnlen(line->title, sizeof line->title)),
                                        kBubbleFont, kBubbleNameWidth);
    e.RenderBig5(a, D3DXVECTOR3(-12.4f, -5.85f, 0), D3DXVECTOR3(-10.6f, -4.05f, 0), name.data(), kBubbleFont.step,
                 kTextColor);
  }
  if (!message) {
    type();
    shown = TypedPart(said, page, box->textPos);
  }
  e.RenderBig5(a, D3DXVECTOR3(-10.2f, -2.55f, 0), D3DXVECTOR3(-8.4f, -0.75f, 0), kBubbleCharacters, shown.data(),
               kBubbleFont.step, kTextColor);
}

void GameView::DrawChoiceInTalk() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  TALK_REQUEST& t = gd.talkRequest;
  const int count = std::clamp(t.choiceCount, 0, 4);
  // Sizes and offsets are in the screens' 640 x 480 design units, scaled to the display.
  auto sx = [&](int v) { return DesignX(v); };
  auto sy = [&](int v) { return DesignY(v); };
  const int hTable[4] = {75, 100, 125, 150};
  const int hPanel = sy(t.choiceCount >= 0 && t.choiceCount < 4 ? hTable[t.choiceCount] : 150);
  int x = std::max(t.cursorX, 0), y = std::max(t.cursorY, 0);
  x = std::min(x, m_SetGame.width - sx(256));
  y = std::min(y, m_SetGame.height - hPanel);
  e.Render2D(m_UiTexture[1], RECT{x, y, x + sx(256), y + hPanel}, RECT{0, 0, 256, 99}, 0.99f, 255, true);
  EVENT_BOX* box = TalkBox(gd, t.box);
  TALK_DATA* line = TalkLine(gd, t.talk);
  if (line && box) {
    // The question on one line inside the panel; a longer one ends in the mark "…".
    const std::string_view said(line->text, std::min<size_t>(box->textLength, strnlen(line->text, sizeof line->text)));
    std::string q = textfit::FitLine(e, said, 16, sx(256) - sx(26) - sx(10), 1);
    e.RenderBig5(x + sx(26), y + sy(24), q.data(), 16, kTextColor, D3DCOLOR_ARGB(220, 5, 5, 5), 1);
  }
  const POINT c = GetCursorPoint();
  int hovered = -1;
  for (int i = 0; i < count; ++i) {
    const int n = static_cast<int>(strnlen(gd.choiceTexts[i], sizeof gd.choiceTexts[i]));
    const int yi = y + sy(50 + 20 * i);
    // An answer ends inside the panel; a longer one ends in the mark "…".
    std::string answer = textfit::FitLine(e, std::string_view(gd.choiceTexts[i], n), 16, sx(256) - sx(40) - sx(10), 1);
    // Its bar reaches as far past the answer's drawn end as it starts before the answer.
    const RECT r{x + sx(30), yi, x + sx(40) + textfit::Width(e, answer, 16, 1) + sx(10), yi + sy(20)};
    if (c.x >= r.left && c.x < r.right && c.y >= r.top && c.y < r.bottom) {
      hovered = i;
      e.RenderFullColor(r.left, r.top, r.right - r.left, r.bottom - r.top, 0.5f, D3DCOLOR_ARGB(200, 0, 150, 150));
    }
    // The highlighted answer is written in white: its teal on the teal bar would not read.
    const DWORD colour = hovered == i ? D3DCOLOR_ARGB(250, 255, 255, 255) : D3DCOLOR_ARGB(220, 100, 240, 240);
    e.RenderBig5(x + sx(40), yi, answer.data(), 16, colour, D3DCOLOR_ARGB(220, 5, 5, 5), 1);
  }

  if ((gd.inputFlags & kLeftBit) || e.m_JoyButton[0]) {
    NoteTalkPress();
    qv::BusyWait(50);
    gd.inputFlags = 0;
    if (box) {
      if (box->curCommand + 1 >= box->commandCount) box->talking = 0;
      box->textPos = 0;
      box->textLength = 0;
    }
    const int target = hovered >= 0 ? t.choiceBoxes[hovered] : -1;
    ClearTalk(gd, true);
    // A target outside the scene's BOXes leaves the event where it is.
    if (EVENT_BOX* to = hovered >= 0 ? TalkBox(gd, target) : nullptr) {
      gd.inputCode = static_cast<uint32_t>(target);
      gd.inputArg = 0;
      to->curCommand = 0;
    }
  } else if ((gd.inputFlags & kRightBit) || e.m_JoyButton[1]) {
    NoteTalkPress();
    if (!(gd.inputFlags & kRightBit)) {
      SetCursorPoint(POINT{m_SetGame.width, m_SetGame.height});
      e.m_JoyButton[1] = 0;
      qv::BusyWait(100);
    }
    gd.inputFlags = 0;
    gd.inputArg = 0;
    if (box) box->curCommand = static_cast<uint8_t>(box->curCommand + 1);
    ClearTalk(gd, true);
  }
}
