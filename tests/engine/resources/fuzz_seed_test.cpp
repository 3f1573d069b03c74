// The seed files of the model-file fuzz targets, made by the byte builders. Each seed must read
// cleanly, so the fuzzers start from files that reach every block. With QV_WRITE_FUZZ_SEEDS set to
// the fuzz/corpus folder the seeds are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fixtures/model_bytes.h"
#include "quorvex.h"

using namespace qvtest;

namespace {

using Seeds = std::map<std::string, std::vector<uint8_t>>;

// The outer key is the fuzz target, which is also its folder name when the seeds are written; the
// inner key is the seed's file name.
std::map<std::string, Seeds> AllSeeds() {
  std::map<std::string, Seeds> all;
  all["qve"]["full.qve"] = SampleModel().data;
  all["qva"]["morph.qva"] = SampleAniFile({2, 3, 4}, {30, 30, 30}, SampleAniBody(9, 3));
  all["qva"]["plain.qva"] = SampleAniFile({2}, {15}, SampleAniBody(2));
  // A small entry comes first so that both models start at nonzero offsets.
  all["abs"]["models.abs"] = BuildAbs({{"b.dds", {1, 2, 3}},
                                       {"m.qve", SampleModel().data},
                                       {"a.qva", SampleAniFile({1}, {30}, SampleAniBody(1))}});
  MaxHeader h;
  h.keyCount = 2;
  h.childCount = 1;
  h.perKey = 1;
  Bytes max;
  PutMaxHeader(max, h);
  MaxChild c;
  // One matrix for each of the header's two keys.
  c.matrices = {Identity(), Identity()};
  for (int i = 0; i < 3; ++i) {
    Vtx v;
    v.pos[0] = float(i);
    c.vertices.push_back(v);
  }
  c.vertexCount = 3;
  c.faceCount = 1;
  // One face takes three indices, each below the vertex count of 3.
  c.faces = {0, 1, 2};
  PutMaxChild(max, c);
  all["max"]["one.max"] = max.data;
  std::vector<std::array<uint8_t, 3>> px;
  // One colour for each of the 5 * 3 pixels. A row of five 24-bit pixels is 15 bytes, which the
  // BMP format pads to 16, so the seed reaches the padding too.
  for (int i = 0; i < 15; ++i) px.push_back({uint8_t(i), uint8_t(2 * i), 3});
  all["bmp"]["land.bmp"] = BuildBmp(5, 3, 24, px);
  return all;
}

TEST(FuzzSeeds, EverySeedReadsCleanly) {
  EngineScratch dir;
  QUORVEX engine;
  std::snprintf(engine.m_GamePath, sizeof engine.m_GamePath, "%s/", dir.Path().c_str());
  // Left non-const because operator[] needs it. That operator also inserts missing keys, so a
  // misspelt name yields an empty seed rather than an error.
  auto all = AllSeeds();
  QUORVEXOBJ_V20 model{};
  dir.Write("m.qve", all["qve"]["full.qve"]);
  EXPECT_EQ(engine.Read(&model, "m.qve"), 1);
  QUORVEXANI_V20 ani{};
  // The static and the animated reads share one model, each replacing what the last one left, so a
  // single Close at the end is enough.
  ani.model = &model;
  for (const auto& [name, bytes] : all["qva"]) {
    dir.Write(name, bytes);
    EXPECT_EQ(engine.ReadAct(&ani, name.c_str()), 1) << name;
  }
  dir.Write("f.abs", all["abs"]["models.abs"]);
  EXPECT_EQ(engine.Read(&model, "f.abs", "m.qve", (dir.Path() + "/").c_str()), 1);
  EXPECT_EQ(engine.ReadAct(&ani, "f.abs", "a.qva", (dir.Path() + "/").c_str()), 1);
  // The result of ReadMax is not looked at; the child count below shows whether the file was
  // taken. Like ReadLand, it gets the path that Write returns, not a bare name.
  engine.ReadMax(&model, dir.Write("one.max", all["max"]["one.max"]).c_str(), 2, 0.0f);
  EXPECT_EQ(model.childCount, 1);
  engine.ReadLand(dir.Write("land.bmp", all["bmp"]["land.bmp"]).c_str());
  EXPECT_NE(engine.m_HeightMap, nullptr);
  engine.Close(&model);
  delete[] ani.actionKeys;
  delete[] ani.actionRates;

  // Without the variable the test writes only to its scratch folder, so ordinary runs leave the
  // corpus alone.
  if (const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS")) {
    for (const auto& [target, seeds] : all) {
      const std::filesystem::path folder = std::filesystem::path(out) / target;
      std::filesystem::create_directories(folder);
      for (const auto& [name, bytes] : seeds) {
        // Binary mode keeps newline bytes from being translated on Windows, and truncation removes
        // the tail of a longer old seed.
        std::ofstream f(folder / name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      }
    }
  }
}

}  // namespace
