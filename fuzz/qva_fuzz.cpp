// Fuzzes the animated model readers: the loose form and the form that starts on an action.
#include <cstdint>
#include <string>

#include "model_fuzz_util.h"
#include "quorvex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QUORVEX engine;
  qvfuzz::WriteInput("a.qva", data, size);
  std::snprintf(engine.m_GamePath, sizeof engine.m_GamePath, "%s/", qvfuzz::WorkDir().c_str());
  QUORVEXOBJ_V20 model{};
  QUORVEXANI_V20 ani{};
  ani.model = &model;
  engine.ReadAct(&ani, "a.qva");
  engine.SaveAct(&ani, (qvfuzz::WorkDir() + "/out.qva").c_str());
  for (int action : {0, 1, 2, 7}) engine.ReadAct(&ani, "a.qva", action);
  engine.Close(&model);
  delete[] ani.actionKeys;
  delete[] ani.actionRates;
  return 0;
}
