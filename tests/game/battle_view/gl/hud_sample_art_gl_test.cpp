// The battle HUD with the sample game's interface art and the layout as the game builds it: the
// command bar with its eight labelled commands, the magic list open beside it, the party panels
// and an enemy line, drawn on the OpenGL device and read back. QV_BATTLE_DUMP=folder saves the
// frame as "battle_hud_sample.png" to look at.
#include <cstdlib>
#include <filesystem>

#include "battle/battle_state.h"
#include "fixtures/png_file.h"
#include "game/runtime/runtime_fixture.h"
#include "win32/text.h"

namespace {

namespace fs = std::filesystem;

class BattleHudSampleGl : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    // The interface archive and the fonts of the sample game; the rest of the test's folder is its own.
    const fs::path sample(QV_SAMPLE_DIR);
    fs::copy_file(sample / "menu.abs", fs::path(dir_.Path()) / "menu.abs", fs::copy_options::overwrite_existing);
    fs::copy(sample / "font", fs::path(dir_.Path()) / "font",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    Start(0);
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  // The back buffer as RGB bytes, top row first; saved as a PNG when QV_BATTLE_DUMP names a folder.
  std::vector<uint8_t> ReadBack(int* w, int* h) {
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    if (!back) return {};
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    *w = static_cast<int>(desc.Width);
    *h = static_cast<int>(desc.Height);
    std::vector<uint8_t> rgb(static_cast<size_t>(*w) * *h * 3);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (int y = 0; y < *h; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (int x = 0; x < *w; ++x) {
        uint8_t* o = &rgb[(static_cast<size_t>(y) * *w + x) * 3];
        o[0] = row[x * 4 + 2];
        o[1] = row[x * 4 + 1];
        o[2] = row[x * 4];
      }
    }
    back->UnlockRect();
    back->Release();
    if (const char* folder = std::getenv("QV_BATTLE_DUMP")) {
      EXPECT_TRUE(qvtest::WritePng(std::string(folder) + "/battle_hud_sample.png", *w, *h, rgb));
    }
    return rgb;
  }
};

TEST_F(BattleHudSampleGl, CommandBarAndOpenListShowTheirArt) {
  ASSERT_NE(device(), nullptr);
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
    b.sp[c] = b.maxSp[c] = 20;
    b.ap[c] = 40;
    b.apCap[c] = 100;
    b.turnThreshold[c] = 40;
    b.turnGauge[c] = 20;
  }
  b.enemyIds[0] = 17;
  b.enemyIds[1] = 31;
  // The hero chooses magic: nine attack spells, so the arrows and the thumb show.
  for (int i = 0; i < 9; ++i) {
    MAGIC_DATA& m = g.magics[10 + i];
    m.kind = 0;
    m.cost = 5;
    m.magicChoiceA = 2;
    SetRecordText(m.name, qv::Utf8ToBig5(i % 2 ? "冰霜術" : "火焰術").c_str());
    g.party[0].magicList[i] = static_cast<uint16_t>(10 + i);
  }
  b.activeCombatant = 1;
  b.actionState[0] = ACT_CHOOSE;
  BattleCommand(g) = BC_MAGIC;
  const UI_LAYOUT& l = g.layouts[kBattleLayout];
  input_.cursor = POINT{600, 20};

  engine().Clear(7, 0xFF000000u);
  view().DrawBattleHud();
  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = ReadBack(&w, &h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  auto at = [&](POINT p) { return &rgb[(static_cast<size_t>(p.y) * w + p.x) * 3]; };
  auto centre = [&](int button) {
    const RECT& r = l.buttons[button].screenRect;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  auto lit = [&](POINT p) {
    const uint8_t* c = at(p);
    return c[0] + c[1] + c[2] > 60;
  };
  // Every command the hero is offered (magic, item, special, pass, escape; attack after 280) shows
  // its button art.
  for (int button : {BC_ATTACK, BC_MAGIC, BC_ITEM, BC_SPECIAL, BC_PASS, BC_ESCAPE}) {
    const RECT& r = l.buttons[button].screenRect;
    // The button's top edge line is bright on the dark clear colour.
    const uint8_t* edge = at(POINT{(r.left + r.right) / 2, r.top});
    EXPECT_GT(edge[0] + edge[1] + edge[2], 300) << button;
  }
  // The list background, the arrows, the thumb, the first magic tab and the names in the rows.
  for (int button : {15, 16, 17, 18, 21}) EXPECT_TRUE(lit(centre(button))) << button;
  int bright = 0;
  const RECT& row = l.buttons[25].screenRect;
  for (int y = row.top; y < row.bottom; ++y)
    for (int x = row.left; x < row.left + 40; ++x) bright += at(POINT{x, y})[0] > 200 && at(POINT{x, y})[2] > 200;
  EXPECT_GT(bright, 10) << "the first row's name";
  // The party frames are hollow: the first member's full HP bar (red) shows inside its frame.
  const uint8_t* hpBar = at(POINT{70 + 40, 409});
  EXPECT_GT(hpBar[0], 150);
  EXPECT_LT(hpBar[2], 100);
  // Nothing is drawn right of the list above the party band.
  const uint8_t* empty = at(POINT{600, 300});
  EXPECT_LT(empty[0] + empty[1] + empty[2], 30);
}

}  // namespace
