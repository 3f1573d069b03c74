// Fuzzes the static model reader (loose and archive forms) and the writer on what it read.
#include <cstdint>
#include <string>

#include "model_fuzz_util.h"
#include "quorvex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QUORVEX engine;
  qvfuzz::WriteInput("m.qve", data, size);
  std::snprintf(engine.m_GamePath, sizeof engine.m_GamePath, "%s/", qvfuzz::WorkDir().c_str());
  QUORVEXOBJ_V20 model{};
  engine.Read(&model, "m.qve");
  if (model.childCount > 0) engine.Save(&model, (qvfuzz::WorkDir() + "/out.qve").c_str());
  engine.Close(&model);
  return 0;
}
