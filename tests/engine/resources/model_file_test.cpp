// Static model files: reading, the header's swapped words, child arrays by flags, sky index,
// refusals of bad files, the archive form, and Save reproducing an independently built file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fixtures/model_bytes.h"
#include "quorvex.h"

using namespace qvtest;

namespace {

constexpr int kF = 3;

// Read replaces the default 5 with -1, so a byte-for-byte comparison after Save has to start from
// a file that already holds -1.
Bytes FullModel(int32_t meshIndex = 5) { return SampleModel(meshIndex); }

// Overwrites four bytes in place. It uses memcpy because offsets such as 262 + 112 = 374 are not
// multiples of four. The caller keeps offset + 4 within the vector.
void PatchI32(std::vector<uint8_t>& bytes, size_t offset, int32_t v) {
  std::memcpy(bytes.data() + offset, &v, 4);
}

// Closed means zero counts and null arrays together; either one left behind would mislead the next
// loop or the next Close. Header fields such as name or extent are not looked at.
bool IsClosed(const QUORVEXOBJ_V20& m) {
  return m.childCount == 0 && m.lightCount == 0 && m.cameraCount == 0 && m.materialCount == 0 &&
         !m.children && !m.lights && !m.cameras && !m.materials;
}

class ModelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read looks up loose names under this path, so the trailing slash is needed for "m.qve" to
    // land inside the scratch folder.
    std::snprintf(engine.m_GamePath, sizeof engine.m_GamePath, "%s/", dir.Path().c_str());
  }
  void TearDown() override { engine.Close(&model); }

  EngineScratch dir;
  QUORVEX engine;
  // Zeroed because Read and Close both free what the record holds, and the first call must find
  // null pointers there.
  QUORVEXOBJ_V20 model{};
};

// The 1 returned by Read is the index of the sky child, not a success flag. The blocks are read in
// sequence, so a wrong size in one shows up as wrong values in those after it.
TEST_F(ModelFileTest, ReadsEveryBlockInFileOrder) {
  dir.Write("m.qve", FullModel().data);
  ASSERT_EQ(engine.Read(&model, "m.qve"), 1);

  EXPECT_EQ(0, std::memcmp(model.magic, "Quorvex01a", 11));
  EXPECT_EQ(0, std::memcmp(model.name, std::string(50, 'N').data(), 50));
  EXPECT_EQ(model.word150, 0x150);
  EXPECT_EQ(model.startKey, 2);
  EXPECT_EQ(model.keyCount, kF);
  EXPECT_EQ(model.keysPerSecond, 25);
  EXPECT_FLOAT_EQ(model.stepTime, 1.5f);
  EXPECT_EQ(model.word186, 0x186);
  EXPECT_EQ(model.words218[3], 4);
  // The word stored at 234 comes before the current key stored at 238.
  EXPECT_EQ(model.word234, 0x11223344);
  EXPECT_EQ(model.curKey, 2);
  EXPECT_EQ(model.words242[4], 104);
  EXPECT_EQ(model.attAvi, nullptr);

  ASSERT_EQ(model.childCount, 3);
  const CHILD_V20& body = model.children[0];
  EXPECT_EQ(body.word0, 7);
  EXPECT_EQ(body.meshIndex, -1);  // the file says 5: no mesh has been built for this record
  EXPECT_EQ(body.keyMeshes, nullptr);
  EXPECT_EQ(0, std::memcmp(body.name, std::string(50, 'C').data(), 50));
  ASSERT_NE(body.subsets, nullptr);
  EXPECT_EQ(body.subsets[0], 1);
  EXPECT_EQ(body.subsetAux, nullptr);
  ASSERT_EQ(body.renderVertexCount, 4);
  EXPECT_FLOAT_EQ(body.vertices[3].pos.x, 3.0f) << "vertex layout";
  EXPECT_EQ(body.vertices[3].color, 0xFF000003u);
  ASSERT_NE(body.morph, nullptr);
  // With 4 positions per frame, index 7 is vertex 3 of frame 1 (1 * 4 + 3). Its z is float 7 * 3 +
  // 2 = 23 of the block, which gives 0.5 * 23 = 11.5.
  EXPECT_FLOAT_EQ(body.morph[7].z, 0.5f * 23);  // last position of frame 1
  EXPECT_EQ(body.faceCount, 2);
  EXPECT_EQ(body.faces[1][2], 3);
  ASSERT_NE(body.lodMap, nullptr);
  EXPECT_EQ(body.lodMap[2], 1);
  EXPECT_EQ(body.words208[1], 9);
  EXPECT_FLOAT_EQ(body.radius, 2.0f);

  const CHILD_V20& sky = model.children[1];
  EXPECT_EQ(sky.subsets, nullptr);
  EXPECT_EQ(sky.lodMap, nullptr);
  EXPECT_EQ(sky.morph, nullptr);
  EXPECT_EQ(sky.vertexCount, 3);

  const CHILD_V20& flat = model.children[2];
  EXPECT_EQ(0, std::strcmp(flat.name, "flat")) << "the child after a subset-less morph child";
  EXPECT_EQ(flat.morph, nullptr);
  EXPECT_EQ(flat.matrixMode, 2);
  EXPECT_FLOAT_EQ(flat.vertices[2].pos.x, 2.0f);

  ASSERT_EQ(model.lightCount, 1);
  EXPECT_EQ(0, std::strcmp(model.lights[0].name, "lamp"));
  EXPECT_FLOAT_EQ(model.lights[0].matrices[2]._41, 2.0f);
  EXPECT_FLOAT_EQ(model.lights[0].params[2][30], 230.0f);
  ASSERT_EQ(model.cameraCount, 1);
  EXPECT_EQ(0, std::strcmp(model.cameras[0].target, "flat"));
  EXPECT_FLOAT_EQ(model.cameras[0].matrices[1]._42, 1.0f);
  ASSERT_EQ(model.materialCount, 2);
  EXPECT_FLOAT_EQ(model.materials[0].alphaTrack[0], 0.75f);
  EXPECT_EQ(0, std::strcmp(model.materials[1].file, "b.tga"));
  EXPECT_FLOAT_EQ(model.materials[1].power, 8.0f);
  EXPECT_FLOAT_EQ(model.materials[1].alphaTrack[2], 0.3f);

  EXPECT_FLOAT_EQ(model.extent, 2.0f);
  EXPECT_FLOAT_EQ(model.boxMax.y, 1.0f);
  EXPECT_FLOAT_EQ(model.boxMin.z, -1.0f);
  EXPECT_EQ(dir.LogLines().back(), "File: m.qve - ok");
}

// The input comes from the fixture's own builder, so equal bytes check Save against an independent
// layout and not just against Read.
TEST_F(ModelFileTest, SaveWritesTheSameBytes) {
  const Bytes file = FullModel(-1);  // a record that was never built into meshes
  dir.Write("m.qve", file.data);
  ASSERT_EQ(engine.Read(&model, "m.qve"), 1);
  // A record whose magic field holds something else gets the magic written first.
  std::memcpy(model.magic, "XXXXXXXXXXX", 11);
  // Save corrects the magic inside the record it is given, not just in the output, which is why
  // the next line looks at the record.
  ASSERT_TRUE(engine.Save(&model, (dir.Path() + "/out.qve").c_str()));
  EXPECT_EQ(0, std::memcmp(model.magic, "Quorvex01a", 11));
  const std::vector<uint8_t> out = dir.Read("out.qve");
  ASSERT_EQ(out.size(), file.data.size());
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], file.data[i]) << "offset " << i;
  EXPECT_FALSE(engine.Save(&model, ""));
  EXPECT_FALSE(engine.Save(&model, (dir.Path() + "/no/such/folder/x.qve").c_str()));
}

// Children #a, b, #c and d have indexes 0 to 3. Both #a and #c qualify and the later one wins, so
// Read answers 2.
TEST_F(ModelFileTest, SkyIsTheLastHashChild) {
  QveHeader h;
  h.childCount = 4;
  Bytes b;
  PutQveHeader(b, h);
  for (const char* name : {"#a", "b", "#c", "d"}) PutQveChild(b, MakeChild(name, 3, false, 1));
  dir.Write("s.qve", b.data);
  EXPECT_EQ(engine.Read(&model, "s.qve"), 2);

  Bytes none;
  h.childCount = 1;
  PutQveHeader(none, h);
  // The mark has to be the first character, so "x#" is an ordinary child.
  PutQveChild(none, MakeChild("x#", 3, false, 1));
  dir.Write("n.qve", none.data);
  // -1 covers two outcomes: a refused file and a good model without sky. The child count tells
  // them apart, because a refused file leaves it at zero.
  EXPECT_EQ(engine.Read(&model, "n.qve"), -1);
  EXPECT_EQ(model.childCount, 1) << "a model without sky still reads";
}

// With no child to measure, the box keeps its reset state, maximum far below minimum. That
// inversion lets the first real corner replace both ends. The extent of 7.5 is the header's, and
// -1 just means no sky.
TEST_F(ModelFileTest, EmptyModelKeepsStoredExtentAndResetBox) {
  QveHeader h;
  h.extent = 7.5f;
  // Zero keys are accepted while nothing is keyed; the corruption table has the same zero refused
  // once lights exist.
  h.keyCount = 0;
  Bytes b;
  PutQveHeader(b, h);
  dir.Write("e.qve", b.data);
  EXPECT_EQ(engine.Read(&model, "e.qve"), -1);
  EXPECT_FLOAT_EQ(model.extent, 7.5f);
  EXPECT_FLOAT_EQ(model.boxMax.x, -9999999.0f);
  EXPECT_FLOAT_EQ(model.boxMin.y, 9999999.0f);
  EXPECT_TRUE(IsClosed(model));
}

TEST_F(ModelFileTest, ChildBoxMovesByFirstMatrixAndGrowsModelBox) {
  QveHeader h;
  h.childCount = 1;
  h.keyCount = 2;
  Bytes b;
  PutQveHeader(b, h);
  QveChild c = MakeChild("c", 3, false, 2);
  c.boxMax[0] = 2, c.boxMin[0] = 1;  // x from 1 to 2
  c.matrices[0] = Scale(-2, 1, 1);  // mirrors and stretches x
  c.matrices[0][12] = 10;           // then moves it by 10
  PutQveChild(b, c);
  dir.Write("b.qve", b.data);
  ASSERT_EQ(engine.Read(&model, "b.qve"), -1);
  // Corners go to x = 6 and x = 8: both corners count for both ends of the model box.
  EXPECT_FLOAT_EQ(model.boxMin.x, 6.0f);
  EXPECT_FLOAT_EQ(model.boxMax.x, 8.0f);
  EXPECT_FLOAT_EQ(model.children[0].radius, 2.0f);
  EXPECT_FLOAT_EQ(model.extent, 2.0f);
}

// The first child stores a single matrix although the header has 4 keys. A reader that went by the
// key count would swallow 3 * 64 = 192 bytes too many, and the next child's name and face count
// would come out wrong.
TEST_F(ModelFileTest, OneMatrixForModeZeroWhateverTheKeyCount) {
  QveHeader h;
  h.childCount = 2;
  h.keyCount = 4;
  Bytes b;
  PutQveHeader(b, h);
  PutQveChild(b, MakeChild("one", 3, false, 1));
  PutQveChild(b, MakeChild("next", 3, false, 4));
  dir.Write("k.qve", b.data);
  ASSERT_EQ(engine.Read(&model, "k.qve"), -1);
  EXPECT_EQ(0, std::strcmp(model.children[1].name, "next"));
  EXPECT_EQ(model.children[1].faceCount, 1);
}

// A name that cannot be opened leaves the old record untouched, whereas a file that opens but
// fails its checks closes it. After a missing name the caller still holds the former model.
TEST_F(ModelFileTest, MissingOrEmptyNameLeavesRecordAndLogs) {
  dir.Write("m.qve", FullModel().data);
  ASSERT_EQ(engine.Read(&model, "m.qve"), 1);
  EXPECT_EQ(engine.Read(&model, "nofile.qve"), -1);
  EXPECT_EQ(model.childCount, 3);
  EXPECT_EQ(dir.LogLines().back(), "File: nofile.qve - 失敗!");
  EXPECT_EQ(engine.Read(&model, ""), -1);
  EXPECT_EQ(dir.LogLines().back(), "File:  - 失敗!");
  EXPECT_EQ(model.childCount, 3);
  // A name read from data may not leave the game folder.
  EXPECT_EQ(engine.Read(&model, "..\\m.qve"), -1);
}

TEST_F(ModelFileTest, RereadReplacesWhatTheRecordHeld) {
  dir.Write("m.qve", FullModel().data);
  ASSERT_EQ(engine.Read(&model, "m.qve"), 1);
  ASSERT_EQ(engine.Read(&model, "m.qve"), 1);  // the leak checker sees the first arrays freed
  EXPECT_EQ(model.childCount, 3);
}

// A second Close would free the arrays twice if the first did not null them. A null record is
// accepted as well.
TEST_F(ModelFileTest, CloseIsSafeOnFreshAndClosedRecords) {
  QUORVEXOBJ_V20 fresh{};
  engine.Close(&fresh);
  engine.Close(&fresh);
  engine.Close(nullptr);
  EXPECT_TRUE(IsClosed(fresh));
  dir.Write("m.qve", FullModel().data);
  ASSERT_EQ(engine.Read(&model, "m.qve"), 1);
  engine.Close(&model);
  engine.Close(&model);
  EXPECT_TRUE(IsClosed(model));
}

// A file cut short anywhere is refused whole, leaving the record closed.
TEST_F(ModelFileTest, TruncatedFilesAreRefused) {
  const Bytes file = FullModel();
  // The sample has its sky at 1, so -1 means a refusal here. The record is closed before each
  // pass, so arrays read before the cut must have been released again.
  for (size_t n : CutLengths(file.Size())) {
    std::vector<uint8_t> cut(file.data.begin(), file.data.begin() + long(n));
    dir.Write("t.qve", cut);
    ASSERT_EQ(engine.Read(&model, "t.qve"), -1) << "length " << n;
    ASSERT_TRUE(IsClosed(model)) << "length " << n;
  }
}

// One damaged field: the value replaces the 32-bit number at an offset from the start of the file,
// and the text names the case when a check fails.
struct Corruption {
  const char* what;
  size_t offset;
  int32_t value;
};

// Offsets into FullModel(): header 0, child 0 at 262.
constexpr size_t kChild0 = 262;
// Values lie just outside a limit or are large enough to overflow a size. The sample has 2
// materials, so subset index 2 is the first bad one; child 0 uses material 1, so a count of 1 is
// too small. 0x40000000 times a record size divisible by 4 wraps to 0 in 32 bits. Three render
// vertices fail because a face uses corner 3.
const Corruption kCorruptions[] = {
    {"negative child count", 170, -1},
    {"huge child count", 170, 0x7FFFFFFF},
    {"negative key count", 158, -5},
    {"huge key count", 158, 0x7FFFFFFF},
    {"zero keys with lights", 158, 0},
    {"negative light count", 174, -1},
    {"huge camera count", 178, 0x40000000},
    {"negative material count", 182, -2},
    {"material count below subset index", 182, 1},
    {"negative face count", kChild0 + 112, -1},
    {"huge face count", kChild0 + 112, 0x7FFFFFFF},
    {"huge render vertex count", kChild0 + 120, 0x7FFFFFFF},
    {"negative render vertex count", kChild0 + 120, -4},
    {"fewer vertices than face corners", kChild0 + 120, 3},
    {"huge lod count", kChild0 + 124, 0x7FFFFFFF},
    {"huge subset count", kChild0 + 128, 0x7FFFFFFF},
    {"huge morph frames", kChild0 + 168, 0x7FFFFFFF},
    {"subset index beyond materials", kChild0 + 236, 2},
    {"negative subset index", kChild0 + 236, -1},
};

TEST_F(ModelFileTest, CorruptCountsAndIndicesAreRefused) {
  dir.Write("m.qve", FullModel().data);
  for (const Corruption& c : kCorruptions) {
    // The good read fills the record first, so finding it closed afterwards shows that the old
    // contents were dropped too.
    ASSERT_EQ(engine.Read(&model, "m.qve"), 1);
    std::vector<uint8_t> bad = FullModel().data;
    PatchI32(bad, c.offset, c.value);
    dir.Write("bad.qve", bad);
    EXPECT_EQ(engine.Read(&model, "bad.qve"), -1) << c.what;
    EXPECT_TRUE(IsClosed(model)) << c.what;
    EXPECT_EQ(dir.LogLines().back(), "File: bad.qve - 失敗!") << c.what;
  }
}

// The closed check decides this test: without a sky child, -1 would come back for a good file too.
TEST_F(ModelFileTest, FaceCornerBeyondVerticesIsRefused) {
  QveHeader h;
  h.childCount = 1;
  Bytes b;
  PutQveHeader(b, h);
  QveChild c = MakeChild("c", 3, false, 1);
  c.faces[2] = 3;  // only vertices 0..2 exist
  PutQveChild(b, c);
  dir.Write("f.qve", b.data);
  EXPECT_EQ(engine.Read(&model, "f.qve"), -1);
  EXPECT_TRUE(IsClosed(model));
}

TEST_F(ModelFileTest, ReadsFromArchiveEntry) {
  const Bytes file = FullModel();
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7};
  dir.Write("start.abs", BuildAbs({{"other.qve", junk}, {"m.qve", file.data}, {"z", junk}}));
  const std::string folder = dir.Path() + "/";
  // The entry is found despite the different case, and the log repeats the name as it was asked
  // for.
  EXPECT_EQ(engine.Read(&model, "start.abs", "M.QVE", folder.c_str()), 1);
  EXPECT_EQ(model.childCount, 3);
  EXPECT_EQ(model.curKey, 2);
  EXPECT_EQ(dir.LogLines().back(), "File: M.QVE - ok");

  EXPECT_EQ(engine.Read(&model, "start.abs", "nope.qve", folder.c_str()), -1);
  EXPECT_EQ(dir.LogLines().back(), "File: nope.qve - 失敗!");
  EXPECT_EQ(model.childCount, 3) << "a missing entry leaves the record";
  // Loose files differ here: for them an empty name does log a failure line.
  const size_t lines = dir.LogLines().size();
  EXPECT_EQ(engine.Read(&model, "start.abs", "", folder.c_str()), -1);
  EXPECT_EQ(dir.LogLines().size(), lines) << "an empty entry name is silent";

  // An entry that is itself cut short inside the archive is refused by the body's counts.
  dir.Write("cut.abs", BuildAbs({{"m.qve", std::vector<uint8_t>(file.data.begin(),
                                                                file.data.end() - 1)}}));
  EXPECT_EQ(engine.Read(&model, "cut.abs", "m.qve", folder.c_str()), -1);
  EXPECT_TRUE(IsClosed(model));
}

}  // namespace
