// The battle's file names and model scales.
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_files.h"

namespace {

// Scene files pad the number to two digits and the other kinds to three, while a wider number such
// as 256 is written whole. A skill's suffix goes between the number and the extension, so 50 with
// "-1" gives magic050-1.qva.
TEST(BattleFiles, NamesWriteTheNumberWithAtLeastThreeDigits) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {BattleSceneFile(0), "att\\attscene00.qve"},     {BattleSceneFile(9), "att\\attscene09.qve"},
      {BattleSceneFile(10), "att\\attscene10.qve"},    {EnemyModelFile(7), "att\\att007.qva"},
      {EnemyModelFile(42), "att\\att042.qva"},         {EnemyModelFile(256), "att\\att256.qva"},
      {WeaponFile(3), "att\\tool003.qve"},             {WeaponFile(12), "att\\tool012.qve"},
      {WeaponFile(150), "att\\tool150.qve"},           {SkillModelFile(5, ""), "magic\\magic005.qva"},
      {SkillModelFile(50, "-1"), "magic\\magic050-1.qva"}, {SkillModelFile(150, "-3"), "magic\\magic150-3.qva"},
      {SkillSoundFile(0, ""), "sm000.mp3"},            {SkillSoundFile(64, "-1"), "sm064-1.mp3"},
      {SkillSoundFile(120, "-3"), "sm120-3.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Ids 49, 50 and 57 lie between 48 and 58, which are scaled 1.3, yet must give 0.5. Ids such as 0,
// 20 and 64 keep scale 1. Enemy 22 is the one case here whose impact scale, 0.2, differs from its
// model scale, 0.14.
TEST(BattleFiles, EnemyScalesTakeTheFirstMatchingRange) {
  struct Case {
    int id;
    float model, skill, impact;
  };
  const Case cases[] = {
      {50, 0.5f, 0.5f, 0.5f},  {49, 0.5f, 0.5f, 0.5f},   {57, 0.5f, 0.5f, 0.5f}, {31, 1.2f, 1.2f, 1.2f},
      {48, 1.3f, 1.3f, 1.3f},  {58, 1.3f, 1.3f, 1.3f},   {63, 1.3f, 1.3f, 1.3f}, {22, 0.14f, 0.14f, 0.2f},
      {25, 0.14f, 0.14f, 0.14f}, {29, 0.14f, 0.14f, 0.14f}, {256, 0.6f, 0.6f, 0.6f}, {20, 1, 1, 1},
      {64, 1, 1, 1},           {0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_FLOAT_EQ(EnemyModelScale(c.id), c.model);
    EXPECT_FLOAT_EQ(EnemySkillScale(c.id), c.skill);
    EXPECT_FLOAT_EQ(EnemyImpactScale(c.id), c.impact);
  }
}

TEST(BattleFiles, PartyModelsByFormAndTheItemEffectOfTheCastingModel) {
  EXPECT_EQ(PartyBattleModel(0, 0, 0, 0, false), "att\\att001.qva");
  EXPECT_EQ(PartyBattleModel(0, 1, 0, 0, false), "att\\att002.qva");
  EXPECT_EQ(PartyBattleModel(0, 2, 0, 0, false), "att\\att003.qva");
  EXPECT_EQ(PartyBattleModel(1, 0, 1, 0, false), "att\\att006.qva");
  // With 3 as the first argument, raising the fourth from 0 to 2 moves the model from the man
  // folder to the att folder.
  EXPECT_EQ(PartyBattleModel(3, 0, 0, 0, true), "man\\man013.qva");
  EXPECT_EQ(PartyBattleModel(3, 0, 0, 2, true), "att\\att014.qva");
  EXPECT_EQ(PartyCastModel(3, 0, 0, 1, 83), "att\\att012-m.qva");
  EXPECT_EQ(PartyCastModel(3, 0, 0, 1, 85), "att\\att012-m1.qva");
  // With 0 as the fourth argument there is no casting model here, and the empty string says so.
  EXPECT_EQ(PartyCastModel(3, 0, 0, 0, 1), "");
  struct Case {
    const char* model;
    int number;
  };
  // att012-m is a name PartyCastModel returns above, yet its number is 0.
  const Case cases[] = {{"att\\att001-m.qva", 10}, {"att\\att002-m.qva", 27}, {"att\\att003-m.qva", 42},
                        {"att\\att005-m.qva", 52}, {"att\\att006-m.qva", 64}, {"att\\att009-m.qva", 75},
                        {"att\\att012-m.qva", 0}};
  for (const Case& c : cases) EXPECT_EQ(ItemEffectNumber(c.model), c.number) << c.model;
}

}  // namespace
