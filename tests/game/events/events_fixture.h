// The world the event tests run in: the program started on the recording backend with the fake
// clock and scripted input, a flat ground scene written by the engine's model writer, and a
// database written by the game's own writer and read back before each test plays its story.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "game/runtime/runtime_fixture.h"
#include "win32/text.h"

namespace evtest {

constexpr int kScene = 3;

// One command as the test writes it: the code, then (offset, bytes) pieces of its block.
struct Cmd {
  uint8_t code;
  std::vector<std::pair<int, std::vector<uint8_t>>> fields;
  uint8_t a = 0;
};

inline std::vector<uint8_t> U8(uint8_t v) { return {v}; }
inline std::vector<uint8_t> U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
inline std::vector<uint8_t> F32(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return U32(u);
}
inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline Cmd Money(int32_t amount) { return Cmd{CMD_MONEY, {{0, U32(static_cast<uint32_t>(amount))}}}; }
inline Cmd Skip() { return Cmd{CMD_SKIP, {}}; }
inline Cmd Talk(uint16_t t) { return Cmd{CMD_TALK, {{0, U16(t)}}}; }
inline Cmd WaitTime(uint32_t ms) { return Cmd{CMD_WAIT_TIME, {{0, U32(ms)}}}; }

class EventTest : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    Start();
    EnterWorld();
    GAME_DATA& g = gd();
    g.playFlag = 1;
    g.curScene() = kScene;
    g.musicOn = 1;
    // The ground under the hero.
    ASSERT_TRUE(rttest::WriteGroundScene(engine(), dir_.File("ground.qve"), 1000.0f, 0.0f, false));
    engine().Close(view().m_Scene);
    engine().Read(view().m_Scene, "ground.qve");
    engine().m_CollisionChild = 0;
    // The scene's story: its music and dialogue strings; the database round trip makes them data.
    SCENE_DATA& s = g.scenes[kScene];
    s.music = 4;
    SetRecordText(s.talks[1].text, "Hello there.");
    s.talkCount = 10;
    s.boxes[0].boxType = BOX_STORY;  // so the scene keeps a BOX through the round trip
    ASSERT_TRUE(WriteDatabase(g, DatabasePath(g).c_str()));
    ASSERT_TRUE(ReadDatabase(g, DatabasePath(g).c_str()));
    g.curScene() = kScene;
    Scene().boxes[0].boxType = BOX_EMPTY;
    EnterWorld();
    Hero().pos = Hero().prevPos = Hero().target = D3DXVECTOR3(0, 0, 0);
    clock_.SetAutoStep(0);
  }

  SCENE_DATA& Scene() { return gd().scenes[kScene]; }
  QUORVEXANI_V20& Hero() { return *view().m_Party[0]; }

  // A BOX of the scene: its type, floor centre, size, and its commands.
  EVENT_BOX& MakeBox(int i, uint8_t type, D3DXVECTOR3 centre = D3DXVECTOR3(0, 0, 0),
                     D3DXVECTOR3 size = D3DXVECTOR3(10, 10, 10), const std::vector<Cmd>& cmds = {}) {
    EVENT_BOX& b = Scene().boxes[i];
    b.boxType = type;
    b.centre = VEC3{centre.x, centre.y, centre.z};
    b.size = VEC3{size.x, size.y, size.z};
    b.clickable = 1;
    b.mainEvent = 0;
    b.requiredState = gd().mainEvents[0].state;
    for (int c = 0; c < kCommandsPerBox; ++c) ClearCommand(b.commands[c]);
    for (size_t c = 0; c < cmds.size(); ++c) {
      EVENT_CMD& cmd = b.commands[c];
      SetCommandCode(cmd, cmds[c].code);
      cmd.a = cmds[c].a;
      for (const auto& f : cmds[c].fields) {
        for (size_t k = 0; k < f.second.size(); ++k) SetCmdU8(cmd, f.first + static_cast<int>(k), f.second[k]);
      }
    }
    b.commandCount = static_cast<uint8_t>(cmds.size());
    b.curCommand = 0;
    if (Scene().boxCount <= i) Scene().boxCount = static_cast<uint16_t>(i + 1);
    return b;
  }

  // Starts BOX i's event as a click would.
  void Run(int i) { view().StartEvent(i); }

  // One real frame of the loop.
  void Frame() { main_->RenderFrame(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  bool EventRuns() { return gd().inputMode == MODE_EVENT; }
  // What the dialogue presentation does when the player has read a talk.
  void FinishTalk() {
    gd().talkKind = 0;
    view().AdvanceEventCommand(1);
  }
  static std::string Big5(const char* utf8) { return qv::Utf8ToBig5(utf8); }
};

}  // namespace evtest
