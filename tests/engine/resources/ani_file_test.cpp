// Animated model files: the action table before the body, loose against archive arrays, the
// animated box and radius rules, the starting-action form, SaveAct and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fixtures/model_bytes.h"
#include "quorvex.h"
#include "win32/clock.h"

using namespace qvtest;

namespace {

// The three-vertex default fixes the stride the morph checks rely on: frame f, vertex v lies at
// index f * 3 + v.
Bytes AniBody(int F, int morphFrames = 0, int vertices = 3) {
  return SampleAniBody(F, morphFrames, vertices);
}
std::vector<uint8_t> AniFile(const std::vector<uint16_t>& keys, const std::vector<uint8_t>& rates,
                             const Bytes& body) {
  return SampleAniFile(keys, rates, body);
}

// ReadAct fills two structures at once, the action state in ani and the mesh in the model it
// points to. Both last for one test, so a second read within a test meets what the first one left.
class AniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loose names such as "a.qva" are looked up under m_GamePath, so it has to name the scratch
    // folder, trailing slash included.
    std::snprintf(engine.m_GamePath, sizeof engine.m_GamePath, "%s/", dir.Path().c_str());
    ani.model = &model;
  }
  void TearDown() override {
    // Close releases the model's blocks but not the action tables, which belong to the holder of
    // ani. After a refused read those pointers are null and delete[] does nothing.
    engine.Close(&model);
    delete[] ani.actionKeys;
    delete[] ani.actionRates;
  }

  EngineScratch dir;
  QUORVEX engine;
  QUORVEXOBJ_V20 model{};
  // The braces zero every pointer. ReadAct frees the tables of an earlier read, so an
  // uninitialised pointer here would be deleted on the first call.
  QUORVEXANI_V20 ani{};
};

TEST_F(AniFileTest, ZeroActionsPutsTheBodyAtOffsetFour) {
  dir.Write("a.qva", AniFile({}, {}, AniBody(2)));
  EXPECT_EQ(engine.ReadAct(&ani, "a.qva"), 1);
  EXPECT_EQ(ani.actionCount, 0);
  EXPECT_EQ(model.childCount, 2);
  // This header field comes out right only if the body was read from just behind the four-byte
  // count.
  EXPECT_EQ(model.word234, 0x234);
  EXPECT_EQ(dir.LogLines().back(), "File: a.qva - ok");
}

TEST_F(AniFileTest, ReadsActionTableAndResetsState) {
  qv::FakeClock clock(5000);
  qv::ScopedClock scoped(&clock);
  dir.Write("a.qva", AniFile({2, 3}, {15, 30}, AniBody(5)));
  // These fields get values other than zero first; otherwise the zeros expected below could be the
  // fixture's own and would prove nothing about the reset.
  ani.curAction = 4;
  ani.switchDelay = 9;
  ani.blendFromKey = 3;
  ani.aniState[1] = 8;
  std::memset(ani.gameState, 7, sizeof ani.gameState);
  ani.shownHeading = 1.5f;
  ASSERT_EQ(engine.ReadAct(&ani, "a.qva"), 1);
  ASSERT_EQ(ani.actionCount, 2);
  EXPECT_EQ(ani.actionKeys[1], 3);
  EXPECT_EQ(ani.actionRates[0], 15);
  EXPECT_EQ(ani.curAction, 0);
  EXPECT_EQ(ani.switchDelay, 0);
  EXPECT_EQ(ani.blendFromKey, 0);
  EXPECT_EQ(ani.aniState[1], 0);
  EXPECT_EQ(ani.gameState[4], 0);
  EXPECT_EQ(ani.gameState[5], 7) << "the game's bytes past the first five stay";
  EXPECT_FLOAT_EQ(ani.shownHeading, 1.5f) << "the loose form keeps the shown heading";
  // The step time starts from the scoped clock, scaled by a thousandth: 5000 becomes 5.0.
  EXPECT_FLOAT_EQ(ani.stepTime, 5.0f);
}

TEST_F(AniFileTest, LooseFormGivesPlaceholdersArchiveFormNulls) {
  // One action of four keys over a body of four keys, so index 3 is the last matrix of each child.
  const std::vector<uint8_t> file = AniFile({4}, {30}, AniBody(4));
  dir.Write("a.qva", file);
  ASSERT_EQ(engine.ReadAct(&ani, "a.qva"), 1);
  const CHILD_V20* marker = &model.children[0];
  ASSERT_NE(marker->subsets, nullptr);
  EXPECT_EQ(marker->subsets[0], -1);
  ASSERT_NE(marker->subsetAux, nullptr);
  EXPECT_EQ(marker->subsetAux[0], -1);
  EXPECT_NE(marker->morph, nullptr);
  EXPECT_NE(marker->vertices, nullptr);
  EXPECT_NE(marker->faces, nullptr);
  EXPECT_NE(marker->lodMap, nullptr);
  EXPECT_NE(model.children[1].morph, nullptr) << "subset child without morph frames";
  // Every child holds one matrix per key, the one-matrix child too.
  ASSERT_NE(marker->matrices, nullptr);
  // Only matrix 0 of this child is stored in the file, an identity; the places for keys 1 to 3 are
  // zero-filled, not copies of it.
  EXPECT_FLOAT_EQ(marker->matrices[0]._11, 1.0f);
  EXPECT_FLOAT_EQ(marker->matrices[3]._11, 0.0f);

  // The two-byte entry in front moves the model away from the start of the data, so a reader that
  // ignored the entry's offset would fail here.
  dir.Write("start.abs", BuildAbs({{"x", {1, 2}}, {"a.qva", file}}));
  const std::string folder = dir.Path() + "/";
  // Set to nonzero because, unlike the loose form, the archive form clears the shown heading and
  // the turn progress.
  ani.shownHeading = 2.0f;
  ani.turnProgress = 0.5f;
  ASSERT_EQ(engine.ReadAct(&ani, "start.abs", "A.QVA", folder.c_str()), 1);
  // The second read replaced the children array, so the old marker pointer is dangling and must be
  // fetched again.
  marker = &model.children[0];
  EXPECT_EQ(marker->subsets, nullptr);
  EXPECT_EQ(marker->subsetAux, nullptr);
  EXPECT_EQ(marker->morph, nullptr);
  EXPECT_EQ(marker->vertices, nullptr);
  EXPECT_EQ(marker->faces, nullptr);
  EXPECT_EQ(marker->lodMap, nullptr);
  EXPECT_EQ(model.children[1].morph, nullptr);
  EXPECT_FLOAT_EQ(marker->matrices[3]._11, 0.0f);
  EXPECT_FLOAT_EQ(ani.shownHeading, 0.0f);
  EXPECT_FLOAT_EQ(ani.turnProgress, 0.0f);
  // The log shows the name as the caller spelled it, not as the archive stores it.
  EXPECT_EQ(dir.LogLines().back(), "File: A.QVA - ok");
}

TEST_F(AniFileTest, BoxIsMaxAgainstMaxAndRadiusIsTheStoredBox) {
  QveHeader h;
  h.childCount = 1;
  Bytes b;
  PutQveHeader(b, h);
  QveChild c = MakeChild("c", 3, false, 1);
  // In x the stored side is 1 long and the moved side is 3, so the two radius rules give different
  // answers: 2 from another axis of the stored box, 3 from the moved one.
  c.boxMax[0] = 2, c.boxMin[0] = 1;
  c.matrices[0] = Scale(-3, 1, 1);  // mirrors x: the stored maximum lands below the minimum
  PutQveChild(b, c);
  dir.Write("a.qva", AniFile({}, {}, b));
  // A result of -1 does not by itself mean that nothing was loaded: the child is there and its box
  // is checked below.
  ASSERT_EQ(engine.ReadAct(&ani, "a.qva"), -1);
  // Each stored corner is scaled and compared only with its own kind: maximum 2 * -3 = -6, minimum
  // 1 * -3 = -3. The model's box therefore ends up inverted in x.
  EXPECT_FLOAT_EQ(model.boxMax.x, -6.0f);
  EXPECT_FLOAT_EQ(model.boxMin.x, -3.0f);
  EXPECT_FLOAT_EQ(model.children[0].radius, 2.0f) << "largest side of the stored box";

  // The static reader of the same body counts both corners and measures the moved box.
  dir.Write("s.qve", b.data);
  QUORVEXOBJ_V20 still{};
  ASSERT_EQ(engine.Read(&still, "s.qve"), -1);
  EXPECT_FLOAT_EQ(still.boxMax.x, -3.0f);
  EXPECT_FLOAT_EQ(still.boxMin.x, -6.0f);
  EXPECT_FLOAT_EQ(still.children[0].radius, 3.0f) << "largest side of the moved box";
  // TearDown knows only the fixture's model, so this one has to be closed here.
  engine.Close(&still);
}

TEST_F(AniFileTest, SaveActWritesTheSameBytes) {
  const std::vector<uint8_t> file = AniFile({2, 1}, {30, 12}, AniBody(3, 3));
  dir.Write("a.qva", file);
  ASSERT_EQ(engine.ReadAct(&ani, "a.qva"), 1);
  // SaveAct is given a full path, while ReadAct below finds the same file by its bare name through
  // m_GamePath.
  ASSERT_TRUE(engine.SaveAct(&ani, (dir.Path() + "/out.qva").c_str()));
  EXPECT_EQ(dir.Read("out.qva"), file);
  EXPECT_FALSE(engine.SaveAct(&ani, ""));
  // And it reads back with the same table.
  ASSERT_EQ(engine.ReadAct(&ani, "out.qva"), 1);
  EXPECT_EQ(ani.actionKeys[0], 2);
  EXPECT_EQ(ani.actionRates[1], 12);
}

// Keys 2, 3, 4 over 9 keys with 3 morph frames: 3 keys per frame. The last action starts at key
// 5, frame 1, and wants 4 frames, of which the block holds 2.
TEST_F(AniFileTest, ActionFormLoadsOnlyTheActionsFramesWithinTheBlock) {
  dir.Write("a.qva", AniFile({2, 3, 4}, {30, 30, 30}, AniBody(9, 3)));
  ASSERT_EQ(engine.ReadAct(&ani, "a.qva", 2), 1);
  EXPECT_EQ(ani.actionStart, 0);
  // With morph children only the action's own frames are kept, so its range is rebased to begin at
  // 0 and end at its key count, 4, instead of running from 5 to 9.
  EXPECT_EQ(ani.actionEnd, 4);
  EXPECT_EQ(ani.playAction, 2);
  EXPECT_EQ(ani.nextAction, 2);
  EXPECT_EQ(ani.curAction, 0);
  EXPECT_EQ(ani.actionFlag, 1);
  const CHILD_V20& body = model.children[1];
  // The array is sized by the action's four keys, not by the two frames the file can supply; the
  // rest must be zeroed.
  ASSERT_EQ(body.morphFrames, 4);
  ASSERT_NE(body.morph, nullptr);
  EXPECT_FLOAT_EQ(body.morph[0].x, 100.0f);        // frame 1, vertex 0
  // Frame numbers in memory count from the action's first frame, so index 3 + 2 is the second
  // loaded frame, which is frame 2 of the file.
  EXPECT_FLOAT_EQ(body.morph[3 + 2].z, 222.0f);    // frame 2, vertex 2
  EXPECT_FLOAT_EQ(body.morph[2 * 3].x, 0.0f);      // beyond the block: zero
  EXPECT_EQ(model.materialCount, 1) << "the blocks after the morph block are in step";

  // Without morph children the action keeps its place in the key range.
  dir.Write("b.qva", AniFile({2, 3, 4}, {30, 30, 30}, AniBody(9)));
  ASSERT_EQ(engine.ReadAct(&ani, "b.qva", 1), 1);
  // Action 1 follows the two keys of action 0 and has three of its own: start 2, end 2 + 3 = 5,
  // with the end exclusive.
  EXPECT_EQ(ani.actionStart, 2);
  EXPECT_EQ(ani.actionEnd, 5);

  EXPECT_EQ(engine.ReadAct(&ani, "b.qva", 3), -1) << "no action 3";
  EXPECT_EQ(engine.ReadAct(&ani, "b.qva", -1), -1);
  // The read of action 1 had filled the model, so a count of zero shows that a refused read also
  // drops the earlier children.
  EXPECT_EQ(model.childCount, 0);
}

TEST_F(AniFileTest, ActionStartsBeyondSixteenBitsDoNotOverflow) {
  // 40000 actions of 65535 keys: the last one starts past 2^31.
  const std::vector<uint16_t> keys(40000, 65535);
  const std::vector<uint8_t> rates(40000, 30);
  dir.Write("big.qva", AniFile(keys, rates, AniBody(9, 3)));
  // The start is 39999 * 65535 = 2621334465, more than a signed 32-bit integer can hold. Wrapped
  // to a negative number it would point before the morph block instead of far past it.
  ASSERT_EQ(engine.ReadAct(&ani, "big.qva", 39999), 1);
  EXPECT_EQ(ani.actionEnd, 65535);
  EXPECT_EQ(model.children[1].morphFrames, 65535);
  EXPECT_FLOAT_EQ(model.children[1].morph[0].x, 0.0f) << "the action's frames lie past the block";
}

TEST_F(AniFileTest, RereadFreesTheOldTables) {
  dir.Write("a.qva", AniFile({2, 3}, {15, 30}, AniBody(5)));
  ASSERT_EQ(engine.ReadAct(&ani, "a.qva"), 1);
  ASSERT_EQ(engine.ReadAct(&ani, "a.qva"), 1);  // the leak checker sees the first tables freed
  // The action form has to release the earlier tables too, so it is run over a loaded ani as well.
  ASSERT_EQ(engine.ReadAct(&ani, "a.qva", 1), 1);
  EXPECT_EQ(ani.actionCount, 2);
}

TEST_F(AniFileTest, NoModelOrMissingFileIsRefused) {
  dir.Write("a.qva", AniFile({2}, {15}, AniBody(2)));
  QUORVEXANI_V20 bare{};
  EXPECT_EQ(engine.ReadAct(&bare, "a.qva"), -1);
  EXPECT_EQ(engine.ReadAct(&ani, "none.qva"), -1);
  EXPECT_EQ(dir.LogLines().back(), "File: none.qva - 失敗!");
  EXPECT_EQ(engine.ReadAct(&ani, "start.abs", "", "./"), -1);
}

TEST_F(AniFileTest, TruncatedFilesAreRefused) {
  const std::vector<uint8_t> file = AniFile({2, 3, 4}, {30, 30, 30}, AniBody(9, 3));
  for (size_t n : CutLengths(file.size())) {
    dir.Write("t.qva", std::vector<uint8_t>(file.begin(), file.begin() + long(n)));
    for (int form = 0; form < 2; ++form) {
      // Both forms run on every cut because the action form takes only part of the morph block,
      // and its bounds need their own proof.
      const int got = form == 0 ? engine.ReadAct(&ani, "t.qva") : engine.ReadAct(&ani, "t.qva", 2);
      ASSERT_EQ(got, -1) << "length " << n;
      ASSERT_EQ(model.childCount, 0);
      ASSERT_EQ(model.children, nullptr);
      // A freed but non-null pointer would be deleted a second time, by the next read or by
      // TearDown.
      ASSERT_EQ(ani.actionKeys, nullptr);
      ASSERT_EQ(ani.actionCount, 0);
    }
  }
}

TEST_F(AniFileTest, HostileCountsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  Bytes negative;
  // A sound body follows the bad count, so the count alone can be the reason for the refusal.
  negative.I32(-1).Append(AniBody(2).data);
  Bytes huge;
  huge.I32(0x7FFFFFFF).Append(AniBody(2).data);
  // One-matrix children of a model with a huge key count would need gigabytes of matrices.
  QveHeader h;
  // At 64 bytes a matrix, a single child would need about 128 GiB.
  h.keyCount = 0x7FFFFFFF;
  h.childCount = 200;
  Bytes manyKeys;
  PutActionTable(manyKeys, {}, {});
  PutQveHeader(manyKeys, h);
  // Each child stores just one matrix, so the file stays small whatever key count the header
  // claims.
  for (int i = 0; i < 200; ++i) PutQveChild(manyKeys, MakeChild("c", 0, false, 1));
  for (const Case& c : {Case{"negative actions", negative.data}, Case{"huge actions", huge.data},
                        Case{"huge keys", manyKeys.data}}) {
    dir.Write("h.qva", c.bytes);
    EXPECT_EQ(engine.ReadAct(&ani, "h.qva"), -1) << c.what;
    EXPECT_EQ(model.childCount, 0) << c.what;
  }
}

TEST_F(AniFileTest, LongAnimationsWithManyOneMatrixChildrenAreRead) {
  // The most keys the action ranges address (16-bit keys), with 32 one-matrix children: each
  // child's matrix array holds one matrix per key, all but the stored one zero.
  QveHeader h;
  // The matrices come to 32 * 65535 * 64 bytes, about 128 MiB, which a limit on hostile key counts
  // must still let through.
  h.keyCount = 65535;
  h.childCount = 32;
  Bytes file;
  PutActionTable(file, {65535}, {30});
  PutQveHeader(file, h);
  for (int i = 0; i < 32; ++i) {
    QveChild c = MakeChild("c", 0, false, 1);
    // Every child gets its own x, 1 + i, so the 32 expected of child 31 also proves that the
    // children were read in step.
    c.matrices[0] = Translate(1.0f + i, 2.0f, 3.0f);
    PutQveChild(file, c);
  }
  dir.Write("long.qva", file.data);
  EXPECT_EQ(engine.ReadAct(&ani, "long.qva"), -1);  // no sky child
  ASSERT_EQ(model.childCount, 32);
  EXPECT_EQ(dir.LogLines().back(), "File: long.qva - ok");
  const CHILD_V20& last = model.children[31];
  EXPECT_EQ(last.matrices[0]._41, 32.0f);
  EXPECT_EQ(last.matrices[65534]._41, 0.0f);
  EXPECT_EQ(last.matrices[65534]._11, 0.0f);
}

}  // namespace
