// The world tests' fixture: the program started on the recording backend with the fake clock, a
// data folder holding flat '%' ground scenes written by the engine's model writer and small
// animated character models, and the scenes' BOXes set up by each test.
#pragma once
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/debug_log.h"
#include "fixtures/model_bytes.h"
#include "game/runtime/runtime_fixture.h"

namespace wtest {

class WorldTest : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    Start();
    EnterWorld();
    gd().playFlag = 1;
    mkdir(dir_.File("scene").c_str(), 0755);
    mkdir(dir_.File("man").c_str(), 0755);
    clock_.SetAutoStep(0);
  }

  // A flat ground scene file for scene n.
  void WriteScene(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "scene/scene%03d.qve", n);
    ASSERT_TRUE(rttest::WriteGroundScene(engine(), dir_.File(name), 1000.0f, 0.0f, false));
  }
  // A small animated model file for model id m.
  void WriteMan(int m) {
    char name[64];
    std::snprintf(name, sizeof name, "man/man%03d.qva", m);
    const std::vector<uint8_t> bytes = qvtest::SampleAniFile({2}, {30}, qvtest::SampleAniBody(2));
    std::ofstream(dir_.File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
  }
  SCENE_DATA& Scene(int n) { return gd().scenes[n]; }
  EVENT_BOX& Box(int scene, int i, uint8_t type, uint16_t target = 0, D3DXVECTOR3 centre = D3DXVECTOR3(0, 0, 0)) {
    EVENT_BOX& b = Scene(scene).boxes[i];
    b.boxType = type;
    b.target = target;
    b.centre = VEC3{centre.x, centre.y, centre.z};
    b.size = VEC3{10, 10, 10};
    b.mainEvent = 0;
    b.requiredState = gd().mainEvents[0].state;
    if (Scene(scene).boxCount <= i) Scene(scene).boxCount = static_cast<uint16_t>(i + 1);
    return b;
  }
  QUORVEXANI_V20& Hero() { return *view().m_Party[0]; }
  void Switch(int scene, int box = -1, int force = 1) {
    gd().triggerLock = 0;
    view().SwitchScene(scene, box, 0, force);
  }
  static std::vector<std::string> LogLines() {
    std::ifstream in(DebugLogPath());
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  static int CountLines(const std::string& part) {
    int n = 0;
    for (const std::string& l : LogLines()) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

}  // namespace wtest
