// The request mailbox's dispatcher: once per frame, after drawing and input, it carries out what
// the loop, the screens, the menu and the event interpreter posted.
#include <cmath>
#include <cstdio>
#include <string>

#include "data/party.h"
#include "editor/test_panel_lists.h"
#include "editor/view_tools.h"
#include "runtime/event_common.h"
#include "runtime/main_dialog.h"
#include "win32/text.h"
#include "screens/screens.h"

namespace {

// Turns a spin velocity into a camera angle: a velocity as large as the surface is wide would make
// one full turn, so 3.5 on 640 pixels gives about 0.034.
constexpr float kTwoPi = 6.28318530718f;

// The gate for input that acts on the world: no cinematic, no battle, and not screen 1.
// RunActionRequest asks it again in its later passes, because an earlier pass may have started
// something.
bool FreeToAct(const GAME_DATA& gd) { return gd.cinematicCounter == 0 && gd.battle.battleState == 0 && gd.screen != 1; }
bool MapScreen(const GAME_DATA& gd) { return gd.screen == 0 || gd.screen == 2; }

// The step grows with the zoom value, and each limit belongs to the band above it: 9.9 steps by
// 0.1, 10 by 0.2, 40 and beyond by 0.5. The callers choose the sign and the range.
float ZoomStep(float z) {
  if (z < 10.0f) return 0.1f;
  if (z < 20.0f) return 0.2f;
  if (z < 30.0f) return 0.3f;
  if (z < 40.0f) return 0.4f;
  return 0.5f;
}

// One spin velocity under an input: coast, or the reversal rule then the gain, clamped.
void Spin(float& v, float& other, float input, float gain, float limit, float threshold) {
  // Coasting takes a tenth off per call and leaves `other` alone: 3.5 falls to 3.15, then to
  // 2.835.
  if (input == 0.0f) {
    v *= 0.9f;
    return;
  }
  // A strong input against the spin stops both axes before the gain is added: v 2 with input -8,
  // gain 0.06 and threshold 3 gives 0, then -0.48. An input of -2 is under the threshold and just
  // wears v down to 1.88.
  if ((input > threshold && v < 0.0f) || (input < -threshold && v > 0.0f)) {
    v = 0.0f;
    other = 0.0f;
  }
  v = std::fmax(-limit, std::fmin(limit, input * gain + v));
}

// Doubles a walking velocity toward `sign`, with the cap once past the threshold.
void Accelerate(float& v, float sign, float threshold, float cap) {
  // A reversal keeps the speed and flips its direction: 20 with sign -1 becomes -20, then -40 by
  // the doubling below.
  if (v * sign < 0.0f) v = -v;
  // Doubling zero would stay zero, so a start from rest is seeded with 0.5. With threshold 50 and
  // cap 80 the calls give 1, 2, 4, 8, 16, 32, and then 64 is past the threshold and becomes 80.
  if (v == 0.0f) v = 0.5f * sign;
  v *= 2.0f;
  if (sign < 0.0f && v < -threshold) v = -cap;
  if (sign > 0.0f && v > threshold) v = cap;
}

// The text is stored as given, so the callers convert it to Big5 first, the encoding the item
// names are joined in.
void PostMessagePanel(GAME_DATA& gd, const std::string& text) {
  gd.messagePanel[kMessageTimer] = 230;
  gd.messagePanel[kMessageStyle] = 0;
  evt::SetText(gd.messageText, text.c_str());
}

// The item's name as stored, bounded by its field.
std::string ItemName(const GAME_DATA& gd, int id) {
  // A missing item table or an id out of range gives an empty name, so the caller's message can
  // still be built.
  if (!gd.items || id < 0 || id >= kItemCount) return std::string();
  return std::string(RecordText(gd.items[id].name));
}

// Formats a message with one text argument into the message field: cut on a character boundary.
std::string WithName(const char* utf8Prefix, const std::string& big5Name) { return qv::Utf8ToBig5(utf8Prefix) + big5Name; }

}  // namespace

// Runs one handler by the mode as it stands on entry. A handler that posts another request, as a
// left click posts MODE_EDIT or MODE_REQUEST, has it picked up at the next call at the earliest.
void GameView::UpdateFrame() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  switch (gd.inputMode) {
    case MODE_ACTION: RunActionRequest(); break;
    case MODE_REQUEST: RunRequest(); break;
    case MODE_EVENT: RunEventStep(); break;
    case MODE_TOOL: RunToolRequest(); break;
    case MODE_EDIT: RunEditRequest(); break;
    default: break;
  }
}

// Gives what the chest holds: the item in `target`, or with target 0 money or an event, chosen by
// its first command. targetArg 1 is the opened mark, which makes Candidate pass the chest over
// when chests are searched for.
void GameView::OpenChest(int index) {
  GAME_DATA& gd = *m_GameData;
  EVENT_BOX* chest = BoxAt(gd, gd.curScene(), index);
  if (!chest) return;
  // The sum is formed in 64 bits before ClampMoney, so the addition cannot overflow an int. The
  // message shows the amount given, whatever the clamp leaves in gd.money.
  auto money = [&](int64_t amount) {
    gd.money = evt::ClampMoney(static_cast<int64_t>(gd.money) + amount);
    PlaySound("gettool.mp3", false);
    gd.inputFlags = 0;
    gd.inputArg = 0;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(amount));
    PostMessagePanel(gd, qv::Utf8ToBig5("獲得金錢 ") + digits);
  };
  if (chest->target == 0) {
    const EVENT_CMD* first = chest->commands && chest->commandCount > 0 ? &chest->commands[0] : nullptr;
    // Code -1 stands for a chest without commands, which then takes the last branch.
    const int code = first ? first->code : -1;
    if (code == CMD_MONEY) {
      chest->targetArg = 1;
      money(CmdI32(*first, cmdblk::kMoney));
    } else if (code == CMD_TALK) {
      // A chest that talks stays unopened, so it can be picked again after its event.
      chest->targetArg = 0;
      StartEvent(index);
    } else {
      // Set before StartEvent, which copies targetArg into eventReturn.boxAction.
      chest->targetArg = 1;
      if (chest->chestEvent == 1) {
        StartEvent(index);
      } else {
        // The sum is 0 to level * 100 - 1, so level 3 gives 0 to 299. No party or level 0 gives 0,
        // which also avoids a remainder by zero.
        const int64_t level = gd.party ? gd.party[0].level : 0;
        money(level > 0 ? std::rand() % (level * 100) : 0);
      }
    }
    return;
  }
  const std::string name = ItemName(gd, chest->target);
  if (AddItem(gd, chest->target, 1)) {
    chest->targetArg = 1;
    PlaySound("gettool.mp3", false);
    gd.inputFlags = 0;
    gd.inputArg = 0;
    PostMessagePanel(gd, WithName("獲得 ", name));
  } else {
    // A refused item leaves targetArg as it was, so the chest can be tried again once there is
    // room.
    PostMessagePanel(gd, WithName("道具太多,無法獲得 ", name));
  }
}

// Reads the frame's input in four passes that do not exclude one another. Where the left and the
// right button both post a request, the right one's stands, and the key pass sees inputCode as the
// first two passes left it.
void GameView::RunActionRequest() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  const int mx = m_CursorPos.x;
  const int my = m_CursorPos.y;
  const bool editorLayer = m_ViewMode == 2;
  // Without a valid current BOX the type counts as 0, which ViewToolRequest is told as unused.
  EVENT_BOX* cur = BoxAt(gd, gd.curScene(), gd.curBox());
  const int curType = cur ? cur->boxType : 0;

  // 1. Left button.
  if (gd.inputFlags & 0x100) {
    gd.hintListShown = 0;
    if (FreeToAct(gd) && MapScreen(gd)) {
      const uint32_t mods = gd.inputFlags & 7;
      if (editorLayer && mods != 0) {
        // The view tools' gestures (a click with a modifier held in the event layer).
        if (const int tool = ViewToolRequest(mods, curType != 0)) {
          gd.inputMode = MODE_EDIT;
          gd.inputCode = uint32_t(tool);
        }
      } else if (gd.hoverScreen == 0 && gd.talkKind == 0 && m_LeftOrigin == PressOrigin::World && !EditorToolShown()) {
        // A press that began on a line, a panel or a question stays with it: once that is gone
        // it walks nobody and opens nothing.
        e.InitPick(mx, my);
        // The picks test the ray that InitPick has just set, and the first hit wins: companion,
        // BOX of type 1 within 100, chest within 30, else a walk. With farRange 0 a BOX that is
        // hit but out of reach posts the "too far" message, and the click still goes on to the
        // later choices.
        const POINT p{mx, my};
        int box = -1;
        if (PickCompanion(mx, my)) {
          gd.hintListShown = 1;
          int open = 0;
          for (int i = 0; gd.mainEvents && i < kMainEventCount; ++i) {
            open += gd.mainEvents[i].hintFlag == 1 && gd.mainEvents[i].hintText[0] != 0 ? 1 : 0;
          }
          // The first two words are the mouse position, the third is the number of main events
          // whose hint is switched on and has text.
          gd.hintList[0] = mx;
          gd.hintList[1] = my;
          gd.hintList[2] = open;
        } else if ((box = PickEventBox(1, p, 100.0f, 0.0f)) >= 0) {
          StartEvent(box);
          const EVENT_BOX* b = BoxAt(gd, gd.curScene(), box);
          if (b && b->commands && b->commands[0].code == CMD_TALK) {
            // Has to follow StartEvent, whose StopHero would set the target of a walk begun
            // earlier back to the hero's own position.
            WalkToEventBox(box);
            gd.inputFlags = 0;
          }
        } else if ((box = PickEventBox(3, p, 30.0f, 0.0f)) >= 0) {
          OpenChest(box);
        } else if (gd.screen < 5) {
          gd.inputMode = MODE_REQUEST;
          gd.inputCode = 100;
        }
      }
    }
  }

  // 2. Right button.
  if (gd.inputFlags & 0x200) {
    gd.hintListShown = 0;
    if (FreeToAct(gd) && gd.hoverScreen == 0 && gd.talkKind == 0) {
      // Ctrl is tested before Shift, so both together give 16 in the event layer; elsewhere they
      // fall through to the Shift branch, and Ctrl alone does nothing.
      if ((gd.inputFlags & 2) && editorLayer) {
        gd.inputMode = MODE_EDIT;
        gd.inputCode = 16;
      } else if (gd.inputFlags & 4) {
        if (curType == BOX_CAMERA) {
          gd.inputMode = MODE_EDIT;
          gd.inputCode = 5;
        }
      } else if ((gd.inputFlags & 7) == 0 && m_RightOrigin == PressOrigin::World) {
        gd.inputMode = MODE_REQUEST;
        gd.inputCode = 20;
        if (QUORVEXANI_V20* hero = m_Party[0]) hero->curAction = hero->playAction = hero->nextAction = 0;
      }
    }
  }

  // 3. Keys and pad.
  if (gd.inputCode != kKeyActionCode) {
    // Without a key action the walking velocities run down by 10 a call and snap to 0 from 10
    // inward, so 80 is gone after eight calls. A key pressed sooner speeds up from what is left.
    for (float* v : {&m_WalkSide, &m_WalkForward}) {
      if (*v < -10.0f) *v += 10.0f;
      else if (*v > 10.0f) *v -= 10.0f;
      else *v = 0.0f;
    }
  } else if (FreeToAct(gd)) {
    RunKeyAction();
  }

  // 4. Arrow flags.
  if (FreeToAct(gd)) {
    // The flags are tested one by one, so two held together both take effect.
    if (gd.inputFlags & 0x10) e.GoCamera(4, -5.0f);
    if (gd.inputFlags & 0x20) e.GoCamera(4, 5.0f);
    if (gd.inputFlags & 0x40) e.ShiftCamera(0, -0.03f);
    if (gd.inputFlags & 0x80) e.ShiftCamera(0, 0.03f);
  }
}

// One frame of key or pad control: turn, zoom, walk, then the pad's first button. The turn comes
// before the walk, so the camera is already turned when GoCamera and ShiftCamera return the
// vectors the hero follows.
void GameView::RunKeyAction() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  const uint32_t keys = gd.inputArg;
  // A locked scene camera takes the whole step: no turn, zoom, walk or button is handled, and the
  // pick ray is set through the middle of the view.
  if (gd.sceneCameraLock) {
    ApplySceneCameraParams(0, 0);
    e.InitPick(m_SetGame.width / 2, m_SetGame.height / 2);
    return;
  }
  int w = 0, h = 0, bits = 0, pitch = 0;
  e.GetDXSurface(w, h, bits, pitch);
  // Falls back to the configured size and then to 640 by 480, so the divisions by w and h below
  // have a divisor above zero.
  if (w <= 0) w = m_SetGame.width > 0 ? m_SetGame.width : 640;
  if (h <= 0) h = m_SetGame.height > 0 ? m_SetGame.height : 480;
  const float yawIn = (keys & 0x10) ? -8.0f : ((keys & 0x20) ? 8.0f : 0.0f);
  const float pitchIn = (keys & 0x40) ? -4.0f : ((keys & 0x80) ? 4.0f : 0.0f);
  // Key inputs of 8 and 4 are past the threshold of 3, so turning back first stops both spins. A
  // yaw key adds 0.48 a call and reaches the limit of 3.5 at the eighth.
  Spin(m_YawSpeed, m_PitchSpeed, yawIn, 0.06f, 3.5f, 3.0f);
  e.SetCamera(0, 1, -m_YawSpeed * kTwoPi / static_cast<float>(w));
  Spin(m_PitchSpeed, m_YawSpeed, pitchIn, 0.025f, 3.5f, 3.0f);
  e.SetCamera(0, 2, -m_PitchSpeed * kTwoPi / static_cast<float>(h));
  if (yawIn != 0.0f || pitchIn != 0.0f) e.InitPick(w / 2, h / 2);

  if (keys & 0x300) {
    float step = ZoomStep(e.m_CameraZoom);
    if (keys & 0x100) step = -step;
    if (m_SetGame.fullScreen == 1 || gd.playFlag) e.ZoomCamera(step, 1.0f, 9.0f);
    else e.ZoomCamera(step, 0.02f, 1000.0f);
  }

  D3DXVECTOR3 forward(0, 0, 0), side(0, 0, 0);
  if (keys & 1) {
    Accelerate(m_WalkForward, -1.0f, 50.0f, 80.0f);
    forward = e.GoCamera(m_WalkForward);
  }
  if (keys & 2) {
    Accelerate(m_WalkForward, 1.0f, 50.0f, 80.0f);
    forward = e.GoCamera(m_WalkForward);
  }
  if (keys & 4) {
    Accelerate(m_WalkSide, 1.0f, 35.0f, 60.0f);
    side = e.ShiftCamera(m_WalkSide);
  }
  if (keys & 8) {
    Accelerate(m_WalkSide, -1.0f, 35.0f, 60.0f);
    side = e.ShiftCamera(m_WalkSide);
  }

  QUORVEXANI_V20* hero = m_Party[0];
  if (hero && (gd.keyboardWalking || e.m_JoyMoved[0] || e.m_JoyMoved[1])) {
    // While a walk is under way prevPos differs from the target; the new leg then starts where the
    // hero is now and not where the old one began.
    if (hero->prevPos != hero->target) hero->prevPos = hero->pos;
    D3DXVECTOR3 p(hero->pos.x + forward.x + side.x, hero->pos.y, hero->pos.z + forward.z + side.z);
    if (e.GetSceneMaxY(m_Scene, e.m_CollisionChild, p.x, p.y, p.z)) {
      hero->target = p;
      hero->speed = 0.01f;
      SetActorProgress(*hero, 0.0f);
      hero->targetHeading = e.AtanY(p, hero->prevPos);
    } else {
      // No ground at the new point: the hero keeps his old target and the velocities drop to a
      // fifth, 80 to 16, so a held key builds up again from there.
      m_WalkSide *= 0.2f;
      m_WalkForward *= 0.2f;
    }
    // Tests the hero's present position, not the target just set, and runs after a refused step
    // too.
    CheckEventBoxEntry();
  }

  if (e.m_JoyButton[0] && hero) {
    // BOXes of type 1 on the hero's current step come first, then one within 30 of him; chests are
    // looked for on the step alone.
    int box = PickEventBoxNear(1, hero->prevPos, hero->target);
    if (box < 0) box = FindEventBoxNear(1, hero->pos, 30.0f);
    if (box >= 0) {
      StartEvent(box);
      return;
    }
    box = PickEventBoxNear(3, hero->prevPos, hero->target);
    EVENT_BOX* chest = box >= 0 ? BoxAt(gd, gd.curScene(), box) : nullptr;
    if (!chest) return;
    if (chest->target != 0) {
      const std::string name = ItemName(gd, chest->target);
      if (AddItem(gd, chest->target, 1)) {
        PlaySound("gettool.mp3", false);
        chest->targetArg = 1;
        gd.inputFlags = 0;
        gd.inputArg = 0;
        PostMessagePanel(gd, "You Get: " + name);
      }
    } else {
      StartEvent(box);
    }
  }
}

// Carries out one posted code. Several codes look for MODE_EVENT before they reset, so that a zoom
// or a model load leaves a running event its mode and its BOX index in inputCode.
void GameView::RunRequest() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  const int mx = m_CursorPos.x;
  const int my = m_CursorPos.y;
  int w = 0, h = 0, bits = 0, pitch = 0;
  switch (gd.inputCode) {
    case 20: {
      if (gd.inputFlags == 0 || gd.battle.battleState > 0 || !MapScreen(gd)) break;
      e.GetDXSurface(w, h, bits, pitch);
      if (w <= 0) w = m_SetGame.width > 0 ? m_SetGame.width : 640;
      if (h <= 0) h = m_SetGame.height > 0 ? m_SetGame.height : 480;
      const float dx = static_cast<float>(m_CursorPos.x - m_RightDownPos.x);
      const float dy = static_cast<float>(m_CursorPos.y - m_RightDownPos.y);
      const float f = m_Fps;
      // Fewer frames a second get a larger gain, to make up for fewer calls: a motion of 10 pixels
      // adds 4 at 20 frames and 0.2 at 60.
      const float g = f <= 20 ? 0.4f : f <= 30 ? 0.2f : f <= 40 ? 0.08f : f <= 50 ? 0.04f : 0.02f;
      if (gd.sceneCameraLock) ApplySceneCameraParams(0, 0);
      if (dx == 0.0f) m_YawSpeed *= 0.9f;
      else Spin(m_YawSpeed, m_PitchSpeed, dx, g, 6.0f, 3.0f);
      e.SetCamera(0, 1, -m_YawSpeed * kTwoPi / static_cast<float>(w));
      // A locked scene camera still takes the sideways spin above, but not the pitch.
      if (!gd.sceneCameraLock) {
        if (dy == 0.0f) m_PitchSpeed *= 0.9f;
        else Spin(m_PitchSpeed, m_YawSpeed, dy, 0.02f, 3.5f, 3.0f);
        e.SetCamera(0, 2, -m_PitchSpeed * kTwoPi / static_cast<float>(h));
      }
      e.InitPick(mx, my);
      // The next call measures its motion from here, so dx and dy are the movement since the last
      // handled frame.
      m_RightDownPos = m_CursorPos;
      break;
    }
    case 22:
    case 23: {
      if (gd.battle.battleState > 0 || !MapScreen(gd)) break;
      if (gd.sceneCameraLock) {
        ApplySceneCameraParams(0, 0);
      } else {
        float step = ZoomStep(e.m_CameraZoom);
        // In play the zoom range is 1 to 9, otherwise 0.01 to 1000, where testSwitchB 1 replaces
        // the graded step with a flat 0.03.
        if (GamePlays()) {
          e.ZoomCamera(gd.inputCode == 22 ? -step : step, 1.0f, 9.0f);
        } else {
          if (gd.testSwitchB == 1) step = 0.03f;
          e.ZoomCamera(gd.inputCode == 22 ? -step : step, 0.01f, 1000.0f);
        }
      }
      e.InitPick(mx, my);
      if (gd.inputMode != MODE_EVENT) ResetInteraction();
      break;
    }
    case 24:
    case 25:
      // Moves the range by 10 within 100 to 1000 and goes idle at once, so one request makes one
      // step.
      gd.minimapRange += gd.inputCode == 24 ? -10.0f : 10.0f;
      if (gd.minimapRange < 100.0f) gd.minimapRange = 100.0f;
      if (gd.minimapRange > 1000.0f) gd.minimapRange = 1000.0f;
      gd.inputMode = MODE_IDLE;
      gd.inputCode = 0;
      break;
    case 100:
      if (FreeToAct(gd) && gd.inputFlags != 0) {
        e.InitPick(mx, my);
        ClickToMove(0);
        if (gd.sceneCameraLock) ApplySceneCameraParams(0, 0);
        CheckEventBoxEntry();
      }
      break;
    case 102:
      if (FreeToAct(gd)) {
        WalkStep(0);
        if (gd.sceneCameraLock) ApplySceneCameraParams(0, 0);
      }
      break;
    case 201:
      MergeItemStacks(gd);
      CompactInventory(gd);
      break;
    case 300:
      // The whole word decides whether there is a screen to open, but its low byte is what is
      // stored: 0x102 opens screen 2 and 0x100 screen 0, while 0 resets.
      if (gd.inputArg != 0) {
        gd.sessionFlag = 1;
        gd.screen = static_cast<int32_t>(gd.inputArg & 0xFF);
      } else {
        ResetInteraction();
      }
      break;
    case 600:
      if (gd.inputArg == 2) LoadNpcModel(gd.inputArg2, gd.inputArg3);
      if (gd.inputMode != MODE_EVENT) ResetInteraction();
      break;
    case 1000:
      gd.inputMode = MODE_IDLE;
      gd.cursorKind = static_cast<uint8_t>(gd.inputArg & 0xFF);
      break;
    default: break;
  }
  // Reached from every code, even one not listed, so a capture moves on whatever was requested.
  RunCaptureStep();
}

void GameView::LoadNpcModel(int id, int slot) {
  if (slot < 0 || slot >= kNpcSlots || !m_NpcSlot[slot] || !m_NpcSlot[slot]->model || id < 0) {
    DebugLogf("NPC model %d into slot %d refused", id, slot);
    return;
  }
  char name[64];
  // Pads the id to three digits: 7 gives man\man007.qva, 42 man\man042.qva, 214 man\man214.qva.
  std::snprintf(name, sizeof name, id < 10 ? "man\\man00%d.qva" : (id < 100 ? "man\\man0%d.qva" : "man\\man%d.qva"),
                id);
  QUORVEXANI_V20* a = m_NpcSlot[slot];
  m_Engine.ReadAct(a, name);
  if (!IsCommonModelId(id)) {
    // For models outside the common set m_NoLOD is 1 during this one CreateMesh, then gets its old
    // value back so later meshes are not affected.
    const int saved = m_Engine.m_NoLOD;
    m_Engine.m_NoLOD = 1;
    m_Engine.CreateMesh(a->model, 1);
    m_Engine.m_NoLOD = saved;
  } else {
    m_Engine.CreateMesh(a->model, 1);
  }
  float s = 1.0f;
  // Corrects the size of certain models: 22 shrinks to a fifth, 83 to 98 grow by 15 percent, and
  // ids not listed stay as loaded.
  if (id == 12 || id == 14) s = 0.7f;
  else if (id == 22) s = 0.2f;
  else if (id == 25 || id == 29) s = 0.14f;
  else if (id == 214) s = 0.9f;
  else if (id == 115 || id == 235) s = 0.8f;
  else if ((id >= 83 && id <= 98) || (id >= 205 && id <= 207) || (id >= 218 && id <= 227)) s = 1.15f;
  if (s != 1.0f) m_Engine.ScaleMesh(a->model, s, s, s);
}

// 501 starts a film and moves to 502, which needs no work here; 503 stops it; 510 saves a single
// picture and goes back to 0.
void GameView::RunCaptureStep() {
  GAME_DATA& gd = *m_GameData;
  switch (gd.captureState) {
    case 501: {
      const int width = m_ViewRect.right > m_ViewRect.left ? m_ViewRect.right - m_ViewRect.left : m_SetGame.width;
      const int height = m_ViewRect.bottom > m_ViewRect.top ? m_ViewRect.bottom - m_ViewRect.top : m_SetGame.height;
      StartAviCapture(gd.aviPath, width, height, gd.aviFrameLimit, 15);
      // Keeps UpdateFrame coming back through RunRequest to this step while the film runs.
      gd.inputMode = MODE_REQUEST;
      gd.captureState = 502;
      break;
    }
    case 503:
      StopAviCapture();
      if (gd.inputMode != MODE_EVENT) ResetInteraction();
      break;
    case 510:
      SaveCapturePicture(gd.aviPath);
      gd.captureState = 0;
      if (gd.inputMode != MODE_EVENT) {
        // A nonzero camera rail outside battle keeps its interaction after the picture; in the
        // other cases it is reset.
        if (gd.cameraRail[0] == 0) ResetInteraction();
        if (gd.battle.battleState != 0) ResetInteraction();
      }
      break;
    default: break;
  }
}

// During a cinematic or a battle the request is left posted, not dropped. Codes 8 and 9 are
// handled here, the rest of 1 to 10 by RunEditorTool.
void GameView::RunToolRequest() {
  GAME_DATA& gd = *m_GameData;
  if (gd.cinematicCounter != 0 || gd.battle.battleState != 0) return;
  switch (gd.inputCode) {
    case 8: ResetInteraction(); break;
    case 9:
      ResetInteraction();
      m_Engine.m_Run = 0;
      gd.running = 0;
      break;
    default:
      if (gd.inputCode >= 1 && gd.inputCode <= 10) RunEditorTool();
      break;
  }
}
