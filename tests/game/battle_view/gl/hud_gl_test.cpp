// The battle HUD drawn by the program on the OpenGL device: a frame with the party panels, the
// enemy line, the command bar and a target's information box, read back pixel by pixel.
// QV_BATTLE_DUMP=folder saves the frame as a BMP picture to look at.
#include <cstdlib>
#include <fstream>

#include "battle/battle_state.h"
#include "d3dx8/d3dx8tex.h"
#include "fixtures/image_files.h"
#include "fixtures/model_bytes.h"
#include "game/runtime/runtime_fixture.h"

namespace {

// A 512 x 512 UI texture whose bar cells are flat colours and the rest clear.
std::vector<uint8_t> BarTexture() {
  std::vector<uint32_t> px(512 * 512, 0x00000000u);
  auto fill = [&](int l, int t, int r, int b, uint32_t argb) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) px[static_cast<size_t>(y) * 512 + x] = argb;
  };
  fill(0, 7, 240, 110, 0xC0283048u);     // command bar background
  fill(199, 399, 264, 417, 0xFF8090B0u);  // command button (normal)
  fill(0, 401, 85, 408, 0xFFFF0000u);     // HP
  fill(0, 410, 85, 417, 0xFF00FFFFu);     // MP
  fill(0, 419, 85, 426, 0xFF00FF00u);     // SP
  fill(0, 428, 55, 438, 0xFFFF00FFu);     // AP
  fill(0, 439, 68, 443, 0xFFFFFF00u);     // turn gauge
  fill(0, 445, 65, 448, 0xFFFF8000u);     // enemy HP
  fill(0, 450, 112, 453, 0xFFFFFFFFu);    // enemy gauge
  for (int s = 0; s < 4; ++s) fill(5 + 63 * s, 325, 66 + 63 * s, 398, 0xFF404040u + 0x00202020u * s);  // portraits
  fill(300, 0, 455, 80, 0x60A0A0C0u);     // panel frame
  qvtest::ImgBytes payload;
  for (uint32_t p : px) qvtest::Put32(payload, p);
  qvtest::DdsDesc d;
  d.width = d.height = 512;
  d.pfFlags = 0x41;
  d.a = 0xFF000000u;
  return qvtest::DdsFile(d, payload);
}

class BattleHudGl : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> abs = qvtest::BuildAbs({{"UI-9.dds", BarTexture()}});
    std::ofstream(dir_.File("menu.abs"), std::ios::binary)
        .write(reinterpret_cast<const char*>(abs.data()), static_cast<std::streamsize>(abs.size()));
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    Start(0);
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  struct Frame {
    int width = 0, height = 0;
    std::vector<DWORD> rgb;
    DWORD At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  };
  Frame ReadBack() {
    Frame f;
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    if (!back) return f;
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    f.width = static_cast<int>(desc.Width);
    f.height = static_cast<int>(desc.Height);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (int y = 0; y < f.height; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (int x = 0; x < f.width; ++x)
        f.rgb.push_back((DWORD(row[x * 4 + 2]) << 16) | (DWORD(row[x * 4 + 1]) << 8) | row[x * 4]);
    }
    back->UnlockRect();
    if (const char* folder = std::getenv("QV_BATTLE_DUMP")) {
      D3DXSaveSurfaceToFile((std::string(folder) + "/battle_hud.bmp").c_str(), D3DXIFF_BMP, back, nullptr, nullptr);
    }
    back->Release();
    return f;
  }
};

int R(DWORD c) { return static_cast<int>((c >> 16) & 0xFF); }
int G(DWORD c) { return static_cast<int>((c >> 8) & 0xFF); }
int B(DWORD c) { return static_cast<int>(c & 0xFF); }

TEST_F(BattleHudGl, PanelsBarsAndTheCommandBarReachThePixels) {
  ASSERT_NE(device(), nullptr);
  GAME_DATA& g = gd();
  g.sessionFlag = 1;
  view().m_Scene->keyCount = 300;
  BATTLE_BLOCK& b = g.battle;
  b.battleState = BATTLE_FIGHT;
  b.battleCounter = 299;
  const uint16_t party[4] = {1, 5, 9, 0};
  for (int i = 0; i < 4; ++i) g.partyIds[i] = party[i];
  for (int c = 0; c < kCombatants; ++c) {
    b.maxHp[c] = 100;
    b.maxMp[c] = 50;
    b.maxSp[c] = 20;
    b.apCap[c] = 100;
    b.turnThreshold[c] = 40;
  }
  const int hp[3] = {100, 50, 10};
  for (int s = 0; s < 3; ++s) {
    b.hp[s] = hp[s];
    b.mp[s] = 50 - 10 * s;
    b.sp[s] = 20;
    b.ap[s] = 30 * s;
    b.turnGauge[s] = static_cast<uint8_t>(10 + 15 * s);
  }
  b.enemyIds[0] = 17;
  b.hp[4] = 60;
  b.turnGauge[4] = 20;
  UI_LAYOUT& l = g.layouts[kBattleLayout];
  for (int i = 11; i <= 14; ++i) l.buttons[i].normalCell = RECT{300, 0, 455, 80};
  b.activeCombatant = 1;
  b.actionState[0] = ACT_CHOOSE;
  // Attack chosen; the pad points at enemy 0 and the cursor stands beside it.
  BattleCommand(g) = BC_ATTACK;
  g.inputMode = MODE_ACTION;
  g.inputFlags = 0;
  g.inputCode = 4096;
  g.inputArg = 1024;
  g.tickFlags[1] = 1;
  input_.cursor = POINT{300, 150};

  engine().Clear(7, 0xFF102040u);
  view().DrawBattleHud();
  const Frame f = ReadBack();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);

  // The dark band over the clear colour where no panel lies.
  const DWORD band = f.At(600, 400);
  EXPECT_NEAR(B(band), 0x40 * 155 / 255, 3);
  // Full, half and tenth HP bars: 85, 42 and 8 units from their panels' bar x, under the
  // translucent grey of the panel frame drawn over them.
  EXPECT_GT(R(f.At(150, 409)), 200);
  EXPECT_NEAR(G(f.At(150, 409)), 160 * 0x60 / 255, 6);
  EXPECT_GT(R(f.At(229 + 40, 409)), 200);
  EXPECT_LT(R(f.At(229 + 46, 409)), 120) << "the half bar ends at 42";
  EXPECT_GT(R(f.At(388 + 6, 409)), 200);
  EXPECT_LT(R(f.At(388 + 10, 409)), 120);
  // MP bar of the hero, cyan.
  EXPECT_GT(G(f.At(100, 427)), 200);
  EXPECT_GT(B(f.At(100, 427)), 200);
  // The enemy's HP bar (60 of 100 over 65 units) at the top, orange.
  EXPECT_GT(R(f.At(57 + 30, 19)), 200);
  EXPECT_NEAR(G(f.At(57 + 30, 19)), 0x80, 12);
  EXPECT_LT(R(f.At(57 + 45, 19)), 100);
  // The information box of the hovered enemy beside the cursor, with its dark outline.
  const DWORD box = f.At(340, 160);
  EXPECT_GT(R(box), 140);
  EXPECT_GT(B(box), 200);
  EXPECT_LT(R(f.At(331, 160)), 40) << "the outline one pixel left of the box";
  EXPECT_EQ(f.At(320, 160), 0x102040u) << "nothing left of it";
  // The command bar background over its corner of the screen.
  const DWORD bar = f.At(200, 380);
  EXPECT_GT(B(bar), G(bar));
}

}  // namespace
