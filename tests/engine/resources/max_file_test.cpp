// The older export: one matrix per child unless the per-key flag says otherwise, normals from
// positions, boxes from vertices, and a record that Close and CloseMax both release safely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fixtures/model_bytes.h"
#include "quorvex.h"

using namespace qvtest;

namespace {

// Builds a child whose numbers can be predicted: vertex i sits at (i + 1, -2i, 3) and matrix i
// moves by i along x. Three vertices give (1, 0, 3), (2, -2, 3) and (3, -4, 3), from which the box
// tests take their limits.
MaxChild Part(const std::string& name, int vertices, int matrices) {
  MaxChild c;
  c.name = name;
  c.colour[0] = 0x10, c.colour[3] = 0xFF;
  c.word = 1;
  for (int i = 0; i < matrices; ++i) c.matrices.push_back(Translate(float(i), 0, 0));
  for (int i = 0; i < vertices; ++i) {
    Vtx v;
    v.pos[0] = float(i + 1);
    v.pos[1] = -2.0f * float(i);
    v.pos[2] = 3.0f;
    // This normal is not of unit length and differs from the direction of the positions, so a
    // stored normal can be told from a computed one.
    v.normal[0] = 9, v.normal[1] = 9, v.normal[2] = 9;
    c.vertices.push_back(v);
  }
  // The faces form a fan around corner 0: three vertices give the single face 0, 1, 2, and none or
  // two give no face.
  for (int i = 0; i + 2 < vertices; ++i) {
    c.faces.push_back(0);
    c.faces.push_back(uint16_t(i + 1));
    c.faces.push_back(uint16_t(i + 2));
  }
  c.faceCount = int32_t(c.faces.size() / 3);
  c.vertexCount = vertices;
  c.renderVertexCount = vertices;
  return c;
}

// Two children over F = 5 keys; each stores one matrix unless perKey is 1.
std::vector<uint8_t> OldFile(int perKey, int vertices = 3) {
  MaxHeader h;
  // The name fills 24 bytes and leaves no zero at its end, so the reader has to supply the one
  // expected at index 24.
  h.name = std::string(24, 'M');
  h.keyCount = 5;
  h.childCount = 2;
  // The header announces lights and a camera, but only children are written after it. The reader
  // must not look for data behind these counts.
  h.lightCount = 2;
  h.cameraCount = 1;
  h.perKey = perKey;
  h.bytes4[0] = 0xAB, h.bytes4[3] = 0x01;
  Bytes b;
  PutMaxHeader(b, h);
  // The number of matrices has to follow the flag in the header. Otherwise the reader would
  // consume the wrong number of bytes and find the second child out of place.
  const int matrices = perKey == 1 ? 5 : 1;
  PutMaxChild(b, Part("first", vertices, matrices));
  PutMaxChild(b, Part("second", vertices, matrices));
  return b.data;
}

class MaxFileTest : public ::testing::Test {
 protected:
  // This also runs after tests that leave the record empty, so Close has to cope with zero counts
  // and null arrays.
  void TearDown() override { engine.Close(&model); }
  EngineScratch dir;
  QUORVEX engine;
  // The record must start zeroed, because ReadMax releases what it already holds and would
  // otherwise act on stray pointers.
  QUORVEXOBJ_V20 model{};
};

TEST_F(MaxFileTest, OneMatrixPerChildUnlessPerKeyFlag) {
  const std::string path = dir.Write("old.max", OldFile(0));
  engine.ReadMax(&model, path.c_str(), 0, 0.0f);
  ASSERT_EQ(model.childCount, 2);
  EXPECT_EQ(0, std::memcmp(model.name, std::string(24, 'M').data(), 24));
  EXPECT_EQ(model.name[24], 0);
  EXPECT_EQ(0, std::strcmp(model.children[1].name, "second")) << "the next child is in step";
  EXPECT_FLOAT_EQ(model.children[1].vertices[2].pos.x, 3.0f);
  EXPECT_EQ(model.children[1].faces[0][2], 2);
  EXPECT_EQ(model.words218[0], 0xAB);
  EXPECT_EQ(model.words218[3], 0x01);
  EXPECT_EQ(model.word186, 0);
  EXPECT_EQ(model.children[0].mapFlag, 1);
  uint32_t bits;
  std::memcpy(&bits, &model.children[0].color[0], 4);
  // The byte is stored as raw bits. Converted to the float 16.0 it would read 0x41800000 instead.
  EXPECT_EQ(bits, 0x10u) << "a colour byte in the lowest byte of its slot";
  EXPECT_EQ(model.children[0].matrixMode, 0);
  EXPECT_EQ(model.children[0].subsets, nullptr);
  EXPECT_EQ(model.lights, nullptr);
  engine.CloseMax(&model);
  EXPECT_EQ(model.childCount, 0);
  EXPECT_EQ(model.children, nullptr);

  const std::string keyed = dir.Write("keyed.max", OldFile(1));
  engine.ReadMax(&model, keyed.c_str(), 0, 0.0f);
  ASSERT_EQ(model.childCount, 2);
  // Matrix i moves by i, so an x shift of 4 at index 4 shows that all five keys were read in
  // order.
  EXPECT_FLOAT_EQ(model.children[0].matrices[4]._41, 4.0f);
  EXPECT_EQ(0, std::strcmp(model.children[1].name, "second"));
}

TEST_F(MaxFileTest, NormalModeTwoTakesTheDirectionOfThePosition) {
  const std::string path = dir.Write("old.max", OldFile(0));
  for (int mode : {0, 1, 2}) {
    engine.ReadMax(&model, path.c_str(), mode, 0.0f);
    ASSERT_EQ(model.childCount, 2);
    const MODEL_VERTEX& v = model.children[0].vertices[1];  // position (2, -2, 3)
    // The length is the square root of 17, about 4.123, so mode 2 should give a normal x of about
    // 0.485, while the other modes keep the 9 from the file.
    const float len = std::sqrt(4.0f + 4.0f + 9.0f);
    if (mode == 2) {
      EXPECT_FLOAT_EQ(v.normal.x, 2.0f / len);
      EXPECT_FLOAT_EQ(v.normal.y, -2.0f / len);
      EXPECT_FLOAT_EQ(v.normal.z, 3.0f / len);
    } else {
      EXPECT_FLOAT_EQ(v.normal.x, 9.0f) << "mode " << mode;
    }
  }
}

TEST_F(MaxFileTest, BoxesGrowFromVerticesOrStayReset) {
  const std::string path = dir.Write("old.max", OldFile(0));
  engine.ReadMax(&model, path.c_str(), 0, 0.0f);
  const CHILD_V20& c = model.children[0];
  EXPECT_FLOAT_EQ(c.boxMax.x, 3.0f);
  EXPECT_FLOAT_EQ(c.boxMin.y, -4.0f);
  EXPECT_FLOAT_EQ(model.boxMax.x, 3.0f);
  EXPECT_FLOAT_EQ(model.boxMin.x, 1.0f);
  EXPECT_FLOAT_EQ(model.boxMax.z, 3.0f);
  EXPECT_FLOAT_EQ(model.boxMin.y, -4.0f);
  EXPECT_EQ(model.curKey, 0);

  const std::string bare = dir.Write("bare.max", OldFile(0, 0));
  engine.ReadMax(&model, bare.c_str(), 0, 0.0f);
  ASSERT_EQ(model.childCount, 2);
  // With no vertices the boxes keep their starting values. The maximum is 0 for the model but
  // -1000 for a child, so an empty box cannot be recognised by the same test in both.
  EXPECT_FLOAT_EQ(model.boxMin.x, 1000.0f);
  EXPECT_FLOAT_EQ(model.boxMax.x, 0.0f);
  EXPECT_FLOAT_EQ(model.children[1].boxMax.y, -1000.0f);
  EXPECT_FLOAT_EQ(model.children[1].boxMin.z, 1000.0f);
}

TEST_F(MaxFileTest, CloseAfterReadMaxIsSafe) {
  const std::string path = dir.Write("old.max", OldFile(1));
  engine.ReadMax(&model, path.c_str(), 0, 0.0f);
  ASSERT_EQ(model.lightCount, 2) << "the counts are kept, their arrays do not exist";
  // Close now meets a light count of 2 with a null light array. Looping on the count alone would
  // follow the null pointer.
  engine.Close(&model);
  EXPECT_EQ(model.childCount, 0);
  EXPECT_EQ(model.lightCount, 0);
  // Reading again into a held record releases what it held.
  engine.ReadMax(&model, path.c_str(), 0, 0.0f);
  engine.ReadMax(&model, path.c_str(), 0, 0.0f);
  EXPECT_EQ(model.childCount, 2);
}

TEST_F(MaxFileTest, MissingFileZeroesEmptyPathLeaves) {
  const std::string path = dir.Write("old.max", OldFile(0));
  engine.ReadMax(&model, path.c_str(), 0, 0.0f);
  engine.ReadMax(&model, "", 0, 0.0f);
  EXPECT_EQ(model.childCount, 2);
  engine.ReadMax(&model, (dir.Path() + "/none.max").c_str(), 0, 0.0f);
  // A path that cannot be opened still empties the record, unlike the empty path above, which
  // returns with the two children in place.
  EXPECT_EQ(model.childCount, 0);
  EXPECT_EQ(model.children, nullptr);
}

TEST_F(MaxFileTest, TruncatedOrHostileFilesLeaveTheRecordEmpty) {
  const std::vector<uint8_t> file = OldFile(1);
  // The per-key form makes the file longer, so the cuts also fall between matrices. Wherever the
  // data ends, children read so far must be released too.
  for (size_t n = 0; n < file.size(); ++n) {
    const std::string path = dir.Write("t.max", std::vector<uint8_t>(file.begin(), file.begin() + long(n)));
    engine.ReadMax(&model, path.c_str(), 2, 0.0f);
    ASSERT_EQ(model.childCount, 0) << "length " << n;
    ASSERT_EQ(model.children, nullptr);
  }
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
  };
  // Offset 37 holds the key count and 49 the child count. The first child starts at 93, with its
  // face count at 24 and its vertex count at 28 from there. In the last case the face still names
  // corner 2, while two vertices allow only 0 and 1.
  for (const Case& c : {Case{"negative children", 49, -3}, Case{"huge children", 49, 0x7FFFFFFF},
                        Case{"huge keys", 37, 0x7FFFFFFF}, Case{"negative keys", 37, -1},
                        Case{"huge faces", 93 + 24, 0x7FFFFFFF},
                        Case{"huge vertices", 93 + 28, 0x7FFFFFFF},
                        Case{"corner past vertices", 93 + 28, 2}}) {
    std::vector<uint8_t> bad = file;
    std::memcpy(bad.data() + c.offset, &c.value, 4);
    const std::string path = dir.Write("bad.max", bad);
    engine.ReadMax(&model, path.c_str(), 0, 0.0f);
    EXPECT_EQ(model.childCount, 0) << c.what;
    EXPECT_EQ(model.children, nullptr) << c.what;
  }
}

}  // namespace
