/*
 * Checks how the engine steps animation keys, switches actions, turns headings and fetches key
 * matrices. A test builds zeroed model structures, sets the few fields it needs, calls the engine
 * directly and reads the results back from the same structures. Time moves only through NextFrame,
 * which adds 0.04 seconds to the engine's m_FlipTime and so makes one step due. The next stepping
 * call uses that step up; a second call without NextFrame has none.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "quorvex.h"

namespace {

// An animated model of a few actions over a model body with one material and one child.
struct AniFixture {
  // An action's first key is the sum of the counts before it: {20, 10, 5} starts its actions at 0,
  // 20 and 30. An explicit keyCount lets the table disagree with the model. `ani` points into this
  // object's own vectors and model, so a fixture must stay where it was built and not be copied.
  explicit AniFixture(std::vector<WORD> keys, int keyCount = -1) : actionKeys(std::move(keys)) {
    std::memset(static_cast<void*>(&model), 0, sizeof(model));
    std::memset(static_cast<void*>(&ani), 0, sizeof(ani));
    int total = 0;
    for (WORD k : actionKeys) total += k;
    model.keyCount = keyCount < 0 ? total : keyCount;
    model.materialCount = 1;
    actionRates.assign(actionKeys.size(), 30);
    ani.actionCount = static_cast<int32_t>(actionKeys.size());
    ani.actionKeys = actionKeys.data();
    ani.actionRates = actionRates.data();
    ani.model = &model;
  }
  std::vector<WORD> actionKeys;
  std::vector<BYTE> actionRates;
  QUORVEXOBJ_V20 model;
  QUORVEXANI_V20 ani;
};

class AnimationTest : public ::testing::Test {
 protected:
  AnimationTest() : engine_(std::make_unique<QUORVEX>()) {
    engine_->m_AniHold[0] = engine_->m_AniHold[1] = 0;
    engine_->m_FlipTime = 0.0f;
  }
  // One present later by one key period of 30 keys per second, so one step is due.
  void NextFrame() { engine_->m_FlipTime += 1.0f / 30.0f * 1.2f; }
  std::unique_ptr<QUORVEX> engine_;
};

// The current key 0 lies outside the action, so the first step enters at 20. The end, 30, is one
// past the last key, and the loop turns back after 28: key 29 is not returned. Eleven calls
// therefore give nine keys and the first two again.
TEST_F(AnimationTest, LoopingActionRunsThroughAndBack) {
  AniFixture f({20, 10, 5});  // action 1: keys 20 .. 29
  f.ani.curAction = f.ani.playAction = f.ani.nextAction = 1;
  f.model.curKey = 0;
  std::vector<int> keys;
  for (int i = 0; i < 11; ++i) {
    NextFrame();
    keys.push_back(engine_->NextAniKey(&f.ani));
  }
  EXPECT_EQ(keys, (std::vector<int>{20, 21, 22, 23, 24, 25, 26, 27, 28, 20, 21}));
  EXPECT_EQ(f.ani.actionStart, 20);
  EXPECT_EQ(f.ani.actionEnd, 30);
}

// The action ends at 30, so the stop is 30 - 3 = 27. From 24 the steps give 25, 26 and 27; the one
// that arrives at 27 already returns true, and later steps stay there.
TEST_F(AnimationTest, EndFormStopsThreeBeforeTheEnd) {
  AniFixture f({20, 10, 5});
  f.ani.curAction = f.ani.playAction = f.ani.nextAction = 1;
  f.model.curKey = 24;
  NextFrame();
  EXPECT_FALSE(engine_->NextAniKeyEnd(&f.ani));
  EXPECT_EQ(f.model.curKey, 25);
  NextFrame();
  EXPECT_FALSE(engine_->NextAniKeyEnd(&f.ani));
  NextFrame();
  EXPECT_TRUE(engine_->NextAniKeyEnd(&f.ani));
  EXPECT_EQ(f.model.curKey, 27);
  NextFrame();
  EXPECT_TRUE(engine_->NextAniKeyEnd(&f.ani));
  EXPECT_EQ(f.model.curKey, 27);
  // A call with no step due is not the end.
  EXPECT_FALSE(engine_->NextAniKeyEnd(&f.ani));
}

TEST_F(AnimationTest, EndFormOfShortActionsStopsOnTheActionsFirstKey) {
  // Three keys before the end would fall into the previous action, or below key 0.
  const struct {
    const char* name;
    std::vector<WORD> keys;
    int modelKeys;  // -1: the table's sum
    BYTE action;
    // The larger of the action's first key and its end less three. For {10, 2, 1} action 1 spans
    // 10 to 12, and 12 - 3 = 9 is raised to 10. In the last case the end 40 is first cut to the
    // model's 12.
    int stop;
  } cases[] = {
      {"two keys after another action", {10, 2, 1}, -1, 1, 10},
      {"one key, the last of the model", {10, 2, 1}, -1, 2, 12},
      {"two keys at key 0", {2, 10}, -1, 0, 0},
      {"three keys stop on their first", {3, 10}, -1, 0, 0},
      {"table longer than the model", {10, 30}, 12, 1, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AniFixture f(c.keys, c.modelKeys);
    f.ani.curAction = f.ani.playAction = f.ani.nextAction = c.action;
    // Starting on the stop key means the very first call must report the end and leave the key
    // alone.
    f.model.curKey = c.stop;
    for (int call = 0; call < 3; ++call) {
      NextFrame();
      EXPECT_TRUE(engine_->NextAniKeyEnd(&f.ani));
      EXPECT_EQ(f.model.curKey, c.stop);
    }
    EXPECT_LE(f.ani.actionEnd, f.model.keyCount);
  }
}

// For four step calls the shown key stays at 4 while the blend runs from key 4 to key 20, the
// first of action 2 (10 + 10). The fifth makes the switch.
TEST_F(AnimationTest, ActionSwitchTakesFiveStepCalls) {
  AniFixture f({10, 10, 5});
  f.ani.curAction = f.ani.playAction = 0;
  f.ani.nextAction = 2;
  f.model.curKey = 4;
  for (int call = 1; call <= 4; ++call) {
    NextFrame();
    engine_->NextAniKey(&f.ani);
    EXPECT_EQ(f.model.curKey, 4) << call;
    EXPECT_EQ(f.ani.curAction, 0) << call;
    EXPECT_EQ(f.ani.blendFromKey, 4);
    EXPECT_EQ(f.ani.blendToKey, 20);
  }
  // A call with no step due does not count.
  engine_->NextAniKey(&f.ani);
  EXPECT_EQ(f.ani.curAction, 0);
  // Set so that the zero expected below shows that the switch clears it.
  f.ani.speed = 3.0f;
  NextFrame();
  // The blend has already led to key 20, so the new action goes on with 21.
  EXPECT_EQ(engine_->NextAniKey(&f.ani), 21);
  EXPECT_EQ(f.ani.curAction, 2);
  EXPECT_EQ(f.ani.playAction, 2);
  EXPECT_EQ(f.ani.switchDelay, 0);
  EXPECT_EQ(f.ani.speed, 0.0f);
  EXPECT_EQ(f.ani.actionStart, 20);
  EXPECT_EQ(f.ani.actionEnd, 25);
}

// With hold set there is no five-call blend: the first step changes the action, and the key
// becomes the model's key 0, not key 10 where action 1 begins.
TEST_F(AnimationTest, HoldSwitchesAtOnceToKeyZero) {
  AniFixture f({10, 10});
  f.ani.curAction = f.ani.playAction = 0;
  f.ani.nextAction = 1;
  f.model.curKey = 6;
  engine_->m_AniHold[0] = engine_->m_AniHold[1] = 1;
  NextFrame();
  EXPECT_EQ(engine_->NextAniKey(&f.ani), 0);
  EXPECT_EQ(f.ani.curAction, 1);
  EXPECT_EQ(f.ani.playAction, 1);
  // Held keys do not advance afterwards.
  NextFrame();
  EXPECT_EQ(engine_->NextAniKey(&f.ani), 0);
}

// The plain difference is -6.1 radians; adding 2 pi gives the short turn of 0.1832, made in
// tenths.
TEST_F(AnimationTest, HeadingTurnsTheShortWayThroughFullCircle) {
  AniFixture f({10});
  f.ani.heading = 6.2f;
  f.ani.targetHeading = 0.1f;
  NextFrame();
  engine_->NextAniKey(&f.ani);
  // One tenth of the 0.18-radian turn, upward past 2 pi rather than down through pi.
  EXPECT_NEAR(f.ani.shownHeading, 6.2f + 0.1832f * 0.1f, 1e-3f);
  for (int i = 0; i < 9; ++i) {
    NextFrame();
    engine_->NextAniKey(&f.ani);
  }
  EXPECT_LT(f.ani.shownHeading, 0.2f);  // wrapped past 2 pi
  // Ten steps have covered the whole turn; after this one `heading` itself holds the target and
  // the progress is back at zero.
  NextFrame();
  engine_->NextAniKey(&f.ani);
  EXPECT_FLOAT_EQ(f.ani.heading, 0.1f);
  EXPECT_FLOAT_EQ(f.ani.shownHeading, 0.1f);
  EXPECT_EQ(f.ani.turnProgress, 0.0f);
}

TEST_F(AnimationTest, BadTablesStayInsideTheModel) {
  // With no actions at all, the key and both limits are 0 and the end form reports the end at
  // once.
  AniFixture none({});
  NextFrame();
  EXPECT_EQ(engine_->NextAniKey(&none.ani), 0);
  EXPECT_TRUE(engine_->NextAniKeyEnd(&none.ani));
  EXPECT_EQ(engine_->GetAniStartKey(&none.ani), 0);
  EXPECT_EQ(engine_->GetAniEndKey(&none.ani), 0);

  // The table promises 40 keys, the model has 12.
  AniFixture longer({10, 30}, 12);
  longer.ani.curAction = longer.ani.playAction = longer.ani.nextAction = 1;
  longer.model.curKey = 10;
  // Action 1 has only keys 10 and 11 left inside the model, so twenty steps would run far past it
  // if the table were believed.
  for (int i = 0; i < 20; ++i) {
    NextFrame();
    const int key = engine_->NextAniKey(&longer.ani);
    EXPECT_GE(key, 0);
    EXPECT_LT(key, 12);
  }
  // Action numbers past the table are taken as the last action.
  longer.ani.curAction = longer.ani.playAction = longer.ani.nextAction = 9;
  NextFrame();
  engine_->NextAniKey(&longer.ani);
  EXPECT_EQ(longer.ani.curAction, 1);

  // The cast picks the overload, since NextAniKey also takes a QUORVEXOBJ_V20 pointer.
  EXPECT_EQ(engine_->NextAniKey(static_cast<QUORVEXANI_V20*>(nullptr)), 0);
  EXPECT_TRUE(engine_->NextAniKeyEnd(nullptr));
  EXPECT_TRUE(engine_->IfAniKeyEnd(nullptr, 3));
}

// The first key that counts is the end less the given number less one: 50 - 15 - 1 = 34, so 33 is
// still too early.
TEST_F(AnimationTest, IfAniKeyEndCountsFromTheActionEnd) {
  AniFixture f({20, 30});
  f.ani.actionEnd = 50;
  f.model.curKey = 33;
  EXPECT_FALSE(engine_->IfAniKeyEnd(&f.ani, 15));
  f.model.curKey = 34;
  EXPECT_TRUE(engine_->IfAniKeyEnd(&f.ani, 15));
  f.ani.actionEnd = 10;
  f.model.curKey = 0;
  EXPECT_TRUE(engine_->IfAniKeyEnd(&f.ani, 15));  // from key -1 on: always
}

// The translation is blended between every third key, while the rest of the matrix comes from the
// current key, as _11 shows. Key 7 lies a third of the way from key 6 (60) to key 9 (90), giving
// 70. Key 10 would go on to 12, which is the action's end, so it blends from 90 towards key 0 and
// gives 60, where a plain lookup would give 100.
TEST_F(AnimationTest, KeyMatrixBlendsTranslationsOfEveryThirdKey) {
  AniFixture f({12});
  std::vector<CHILD_V20> children(1);
  std::memset(static_cast<void*>(children.data()), 0, sizeof(CHILD_V20));
  std::vector<D3DXMATRIX> matrices(12);
  for (int k = 0; k < 12; ++k) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = static_cast<float>(k);  // marks the key the matrix came from
    m._41 = static_cast<float>(k * 10);
    m._42 = static_cast<float>(k);
    matrices[k] = m;
  }
  children[0].matrices = matrices.data();
  children[0].matrixMode = 1;
  f.model.children = children.data();
  f.model.childCount = 1;
  f.ani.actionStart = 0;
  f.ani.actionEnd = 12;
  struct Case {
    int key;
    float x;
  } cases[] = {{7, 60.0f + 30.0f / 3.0f}, {10, 90.0f + (0.0f - 90.0f) / 3.0f}, {6, 60.0f}};
  for (const Case& c : cases) {
    f.model.curKey = c.key;
    const D3DXMATRIX m = engine_->GetAniKeyMat(&f.ani, 0, 0);
    EXPECT_EQ(m._11, static_cast<float>(c.key));
    EXPECT_NEAR(m._41, c.x, 1e-3f) << c.key;
  }
  // Offsets are kept inside the action; a bad child gives the identity.
  f.model.curKey = 11;
  EXPECT_EQ(engine_->GetAniKeyMat(&f.ani, 0, 5)._11, 11.0f);
  // Key 11's own matrix has 11 in _11, so a 1 here can only be the identity.
  EXPECT_EQ(engine_->GetAniKeyMat(&f.ani, 3, 0)._11, 1.0f);
}

TEST_F(AnimationTest, KeyMatrixOfAOneMatrixChildIsItsOnlyMatrix) {
  // The animated readers give a one-matrix child a matrix per key, all but the first zero; every
  // key of such a child stands where its one matrix puts it.
  AniFixture f({12});
  std::vector<CHILD_V20> children(1);
  std::memset(static_cast<void*>(children.data()), 0, sizeof(CHILD_V20));
  std::vector<D3DXMATRIX> matrices(12);
  // The zero matrices expose a wrong lookup: blending key 1 towards key 3 would pull _41 from 5
  // down to about 3.33, and _11 would be 0.
  std::memset(static_cast<void*>(matrices.data()), 0, sizeof(D3DXMATRIX) * matrices.size());
  D3DXMatrixIdentity(&matrices[0]);
  matrices[0]._41 = 5.0f;
  matrices[0]._42 = -2.0f;
  matrices[0]._43 = 7.0f;
  children[0].matrices = matrices.data();
  children[0].matrixMode = 0;
  f.model.children = children.data();
  f.model.childCount = 1;
  f.ani.actionStart = 0;
  f.ani.actionEnd = 12;
  for (int key : {0, 1, 4, 7, 10, 11}) {
    SCOPED_TRACE(key);
    f.model.curKey = key;
    const D3DXMATRIX m = engine_->GetAniKeyMat(&f.ani, 0, 0);
    EXPECT_EQ(std::memcmp(&m, &matrices[0], sizeof m), 0);
    EXPECT_EQ(m._41, 5.0f);
    EXPECT_EQ(m._11, 1.0f);
  }
}

// This overload steps a model without an action table and returns whether the end was reached.
// From 2 the first step gives 3; the next reaches 4, the last of five keys, and goes back to
// startKey. That is 1 here, so a return to key 0 would show.
TEST_F(AnimationTest, StaticModelKey) {
  QUORVEXOBJ_V20 model;
  std::memset(static_cast<void*>(&model), 0, sizeof(model));
  model.materialCount = 1;
  model.keyCount = 5;
  model.startKey = 1;
  model.keysPerSecond = 30;
  model.curKey = 2;
  NextFrame();
  EXPECT_FALSE(engine_->NextAniKey(&model));
  EXPECT_EQ(model.curKey, 3);
  NextFrame();
  EXPECT_TRUE(engine_->NextAniKey(&model));  // 4 >= 5 - 1
  EXPECT_EQ(model.curKey, 1);
  EXPECT_TRUE(engine_->NextAniKey(static_cast<QUORVEXOBJ_V20*>(nullptr)));
}

}  // namespace
