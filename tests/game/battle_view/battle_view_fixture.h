// A running battle on the program started on the recording backend: the battle block set as the
// battle's set-up leaves it, a battle scene of 300 keys, and the battle layout's buttons placed at
// known rectangles.
#pragma once
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "battle/battle_state.h"
#include "battle/battle_view.h"
#include "data/party.h"
#include "fixtures/model_bytes.h"
#include "game/runtime/runtime_fixture.h"
#include "win32/text.h"

namespace bvtest {

using Draw = GameView::BattleDraw;
using Kind = GameView::BattleDrawKind;

class BattleViewTest : public rttest::RuntimeTest {
 protected:
  void SetUp() override { StartBattle(0); }

  void StartBattle(int mode) {
    Start(mode);
    EnterWorld();
    GAME_DATA& g = gd();
    g.sessionFlag = 1;
    view().m_Scene->keyCount = 300;
    BATTLE_BLOCK& b = g.battle;
    b.battleState = BATTLE_FIGHT;
    b.battlePhase = PHASE_FIGHT;
    b.battleCounter = 299;
    const uint16_t party[4] = {1, 5, 9, 0};
    for (int i = 0; i < 4; ++i) g.partyIds[i] = party[i];
    for (int c = 0; c < kCombatants; ++c) {
      b.hp[c] = b.maxHp[c] = 100;
      b.mp[c] = b.maxMp[c] = 50;
      b.sp[c] = 20;
      b.maxSp[c] = 20;
      b.ap[c] = 0;
      b.apCap[c] = 100;
      b.turnThreshold[c] = 40;
      b.turnGauge[c] = 0;
      b.actionState[c] = ACT_IDLE;
    }
    b.enemyIds[0] = 17;
    b.enemyIds[1] = 0;
    b.enemyIds[2] = 0;
    b.soulTarget = -1;
    PlaceButtons();
    input_.cursor = POINT{0, 0};
  }

  // Commands 1-8 in two columns, the list, its arrows, thumb, tabs and rows.
  void PlaceButtons() {
    UI_LAYOUT& l = gd().layouts[kBattleLayout];
    auto set = [&](int i, RECT r) {
      ASSERT_LT(i, l.buttonCount);
      l.buttons[i].screenRect = r;
      l.buttons[i].normalCell = RECT{1, 1, 2, 2};
      l.buttons[i].hoverCell = RECT{3, 3, 4, 4};
      l.buttons[i].pressedCell = RECT{5, 5, 6, 6};
    };
    for (int i = 1; i <= 8; ++i) {
      const LONG x = 20 + 70 * ((i - 1) % 2), y = 300 + 22 * ((i - 1) / 2);
      set(i, RECT{x, y, x + 65, y + 18});
    }
    set(15, RECT{250, 280, 450, 420});
    set(16, RECT{420, 300, 436, 316});
    set(17, RECT{420, 400, 436, 416});
    set(18, RECT{420, 320, 436, 330});
    for (int t = 19; t <= 24; ++t) set(t, RECT{260 + 30 * (t - 19), 282, 285 + 30 * (t - 19), 298});
    for (int n = 1; n <= 6; ++n) set(24 + n, RECT{300, 300 + 20 * n, 410, 316 + 20 * n});
  }
  RECT ButtonRect(int b) { return gd().layouts[kBattleLayout].buttons[b].screenRect; }
  POINT Centre(int b) {
    const RECT r = ButtonRect(b);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // Party member `slot` is choosing a command.
  void Choosing(int slot) {
    gd().battle.activeCombatant = slot + 1;
    gd().battle.actionState[slot] = ACT_CHOOSE;
  }
  // One HUD frame, put on the screen; `click` presses the left button for this frame (a new press,
  // made now).
  void Hud(bool click = false) {
    if (click) {
      gd().inputFlags |= 0x100;
      view().NoteLeftPress();
      view().m_LeftPressMade = GetTickCount();
    }
    view().DrawBattleHud();
    view().NoteFrameShown();
  }
  void ClickAt(int button) {
    input_.cursor = Centre(button);
    Hud(true);
    gd().inputFlags = 0;
  }
  // The pad posts its activity and the 100-ms tick runs.
  void PadFrame() {
    GAME_DATA& g = gd();
    g.inputMode = MODE_ACTION;
    g.inputFlags = 0;
    g.inputCode = 4096;
    g.inputArg = 1024;
    g.tickFlags[1] = 1;
  }
  void PadOff() {
    GAME_DATA& g = gd();
    g.inputMode = MODE_IDLE;
    g.inputCode = 0;
    g.inputArg = 0;
    g.tickFlags[1] = 0;
    engine().m_JoyAxis[0] = engine().m_JoyAxis[1] = 0;
    engine().m_JoyButton[0] = engine().m_JoyButton[1] = 0;
  }

  std::vector<Draw> Drawn(Kind k) {
    std::vector<Draw> out;
    for (const Draw& d : view().m_BattleDraws) {
      if (d.kind == k) out.push_back(d);
    }
    return out;
  }
  // Images whose source rectangle is `src` (texture `tex`, any when -1).
  std::vector<Draw> ImagesFrom(RECT src, int tex = -1) {
    std::vector<Draw> out;
    for (const Draw& d : Drawn(Kind::kImage)) {
      if (std::memcmp(&d.src, &src, sizeof src) == 0 && (tex < 0 || d.texture == tex)) out.push_back(d);
    }
    return out;
  }
  const Draw* ImageAt(RECT dst) {
    for (const Draw& d : view().m_BattleDraws) {
      if (d.kind == Kind::kImage && std::memcmp(&d.dst, &dst, sizeof dst) == 0) return &d;
    }
    return nullptr;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const Draw& d : Drawn(Kind::kText)) out.push_back(d.text);
    return out;
  }
  bool HasText(const std::string& t) {
    for (const std::string& s : Texts()) {
      if (s == t) return true;
    }
    return false;
  }
  static std::string Big5(const char* utf8) { return qv::Utf8ToBig5(utf8); }

  // A small animated body read into an actor and built.
  void LoadBody(QUORVEXANI_V20* actor) {
    mkdir(dir_.File("att").c_str(), 0755);
    const std::string path = dir_.File("att/body.qva");
    const std::vector<uint8_t> bytes = qvtest::SampleAniFile({2}, {30}, qvtest::SampleAniBody(2));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    engine().ReadAct(actor, "att\\body.qva");
    ASSERT_GT(actor->model->childCount, 0);
    engine().CreateMesh(actor->model, 1);
  }
};

}  // namespace bvtest
