// The sample data generator: every file it writes passes the reader the program uses for it
// (database and options, models, archives, images, fonts, music, sounds, movies), the story's
// references hold together (exits, entry BOXes, dialogue, choices, models, icons, textures), and two
// runs give the same bytes. The folder under test is the one the build made (QV_SAMPLE_DIR); one
// test makes another in its temporary folder and compares.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "d3dx8/image.h"
#include "battle/battle_files.h"
#include "battle/battle_state.h"
#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/db_images.h"
#include "data/game_data.h"
#include "data/party.h"
#include "data/ui_layout.h"
#include "editor/editor_hosts.h"
#include "editor/record_list.h"
#include "fixtures/game_data_fixture.h"
#include "fixtures/scratch_dir.h"
#include "media/audio.h"
#include "media/ff_input.h"
#include "quorvex.h"
#include "sample_data.h"
#include "win32/text.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// Relative names of every file under a folder, sorted.
std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

// Moves the working directory into a folder for the engine's log while it lives.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& path) {
    char buffer[4096];
    old_ = getcwd(buffer, sizeof buffer) ? buffer : ".";
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~ScopedCwd() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

class SampleDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(Data("Veltrane.dat"))) << data_; }

  static std::string Data(const std::string& rel) { return data_ + "/" + rel; }

  // The entries of an archive, read through the engine's archive channel.
  std::map<std::string, std::vector<uint8_t>> Archive(const std::string& name) {
    std::map<std::string, std::vector<uint8_t>> out;
    ABSORB abs;
    const std::string folder = data_ + "/";
    if (!engine_.OpenABS(abs, name.c_str(), folder.c_str())) {
      ADD_FAILURE() << name << " does not open";
      return out;
    }
    const std::vector<std::string> names = abs.names;
    for (const std::string& entry : names) {
      std::snprintf(abs.entry, sizeof abs.entry, "%s", entry.c_str());
      abs.entrySize = 0;
      abs.buffer = nullptr;
      const int size = engine_.ReadABSToMemory(abs);
      EXPECT_GT(size, 0) << name << ": " << entry;
      if (size > 0) out[entry].assign(abs.buffer, abs.buffer + size);
      delete[] abs.buffer;
      abs.buffer = nullptr;
    }
    engine_.CloseABS(abs);
    return out;
  }

  static const std::string data_;

  qvtest::ScratchDir cwd_;
  ScopedCwd scopedCwd_{cwd_.Path()};
  QUORVEX engine_;
};

const std::string SampleDataTest::data_ = QV_SAMPLE_DIR;

// ---- database ----

class SampleDatabaseTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    ASSERT_TRUE(ReadDatabase(*gd_, Data("Veltrane.dat").c_str()));
  }
  fixture::TempDir temp_;
  fixture::ScopedDataEnv env_{temp_};
  fixture::ScopedGameData gd_;
};

std::string Utf8(const char* big5) { return qv::Big5ToUtf8(big5); }

// The bounding boxes of a scene child built of boxes (one per six quads, 24 vertices).
void AddBlockBounds(const CHILD_V20& c, std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>>* out) {
  for (int first = 0; first + 24 <= c.renderVertexCount; first += 24) {
    D3DXVECTOR3 lo = c.vertices[first].pos, hi = lo;
    for (int v = first; v < first + 24; ++v) {
      const D3DXVECTOR3& p = c.vertices[v].pos;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    out->push_back({lo, hi});
  }
}

// The dialogue strings a talk or a staged talk says.
std::vector<int> TalksOf(const EVENT_CMD& cmd) {
  if (cmd.code == CMD_TALK) return {CmdU16(cmd, cmdblk::kTalk)};
  if (cmd.code == CMD_STAGED_TALK) return {CmdU16(cmd, 0), CmdU16(cmd, 2), CmdU16(cmd, 4)};
  return {};
}

TEST_F(SampleDatabaseTest, TheStartSceneAndItsNeighboursAreJoinedByExitsBothWays) {
  GAME_DATA& gd = *gd_;
  EXPECT_EQ(Utf8(gd.scenes[sample::kStartScene].name), "晨風村");
  // BOX 1 of the start scene holds the opening event, active at the start.
  const EVENT_BOX& start = gd.scenes[sample::kStartScene].boxes[1];
  EXPECT_EQ(start.boxType, BOX_STORY);
  EXPECT_GT(start.commandCount, 5);
  EXPECT_EQ(gd.mainEvents[start.mainEvent].state, start.requiredState);

  std::set<std::pair<int, int>> links;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    ASSERT_GT(scene.boxCount, 2) << s;
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType != BOX_EXIT) continue;
      SCOPED_TRACE("scene " + std::to_string(s) + " exit " + std::to_string(b));
      EXPECT_EQ(box.walkTrigger, 1);
      const SCENE_DATA& to = gd.scenes[box.target];
      ASSERT_LT(box.targetArg, to.boxCount);
      // The arrival point lies outside every exit of the target scene, so arriving switches nothing.
      const VEC3 at = to.boxes[box.targetArg].centre;
      for (int e = 0; e < to.boxCount; ++e) {
        const EVENT_BOX& x = to.boxes[e];
        if (x.boxType != BOX_EXIT) continue;
        const bool inside = std::fabs(at.x - x.centre.x) <= x.size.x / 2 &&
                            std::fabs(at.z - x.centre.z) <= x.size.z / 2;
        EXPECT_FALSE(inside) << "arrives inside exit " << e;
      }
      links.insert({s, box.target});
    }
  }
  for (const auto& [from, to] : links) EXPECT_TRUE(links.count({to, from})) << from << " -> " << to;
  EXPECT_GE(links.size(), 6u);
}

// The glowing marker of an exit (drawn at the BOX's centre, its largest ring 20 units each way)
// stands inside the exit: a hero who walks onto any part of it, and stops up to 4 units short of
// where he was sent, stands in the BOX and goes on to the next scene.
TEST_F(SampleDatabaseTest, AnExitsMarkerStandsInsideItsExit) {
  constexpr float kMarkerReach = 20.0f, kStopShort = 4.0f;
  int exits = 0;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd_->scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType != BOX_EXIT) continue;
      ++exits;
      SCOPED_TRACE("scene " + std::to_string(s) + " exit " + std::to_string(b));
      EXPECT_GE(box.size.x / 2, kMarkerReach + kStopShort);
      EXPECT_GE(box.size.z / 2, kMarkerReach + kStopShort);
      EXPECT_GE(box.size.y / 2, 1.0f);  // the hero's feet at the marker's height are inside
    }
  }
  EXPECT_GE(exits, 6);
}

TEST_F(SampleDatabaseTest, CommandsReferToDialogueAndBoxesThatExist) {
  GAME_DATA& gd = *gd_;
  std::set<int> codes;
  for (int s : sample::kSampleScenes) {
    SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      EVENT_BOX& box = scene.boxes[b];
      for (int c = 0; c < box.commandCount; ++c) {
        const EVENT_CMD& cmd = box.commands[c];
        SCOPED_TRACE("scene " + std::to_string(s) + " box " + std::to_string(b) + " command " +
                     std::to_string(c));
        codes.insert(cmd.code);
        switch (cmd.code) {
          case CMD_TALK: EXPECT_LT(CmdU16(cmd, cmdblk::kTalk), scene.talkCount); break;
          case CMD_STAGED_TALK:
            for (int off : {0, 2, 4}) EXPECT_LT(CmdU16(cmd, off), scene.talkCount);
            break;
          case CMD_CHOICE: {
            EXPECT_LT(CmdU16(cmd, cmdblk::kChoiceTalk), scene.talkCount);
            int answers = 0;
            for (int i = 0; i < 4; ++i) {
              if (CmdText(cmd, cmdblk::kChoiceText + i * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen).empty())
                continue;
              ++answers;
              const int target = CmdU16(cmd, cmdblk::kChoiceBox + 2 * i);
              ASSERT_LT(target, scene.boxCount);
              EXPECT_EQ(scene.boxes[target].boxType, BOX_STORY);
              EXPECT_GT(scene.boxes[target].commandCount, 0);
            }
            EXPECT_GE(answers, 2);
            break;
          }
          case CMD_BATTLE_BRANCH:
            EXPECT_LT(CmdU16(cmd, cmdblk::kBranchWon), scene.boxCount);
            EXPECT_LT(CmdU16(cmd, cmdblk::kBranchOther), scene.boxCount);
            break;
          case CMD_MOVE: {
            const int who = CmdU16(cmd, cmdblk::kMoveBox);
            ASSERT_LT(who, scene.boxCount);
            EXPECT_EQ(scene.boxes[who].boxType, BOX_CHARACTER);
            EXPECT_GE(CmdMovePointCount(cmd), 1);
            break;
          }
          case CMD_CAMERA_PATH: {
            int rails = 0;
            for (int i = 0; i < scene.boxCount; ++i) rails += scene.boxes[i].boxType == BOX_CAMERA;
            EXPECT_LT(CmdU8(cmd, cmdblk::kCameraRail), rails);
            break;
          }
          case CMD_ITEM: EXPECT_LE(CmdU8(cmd, cmdblk::kItemAdd), sample::kSampleItems); break;
          case CMD_MUSIC:
            EXPECT_GE(CmdU8(cmd, 0), 1);
            EXPECT_LE(CmdU8(cmd, 0), sample::kMusicTracks);
            break;
          case CMD_SHOP: EXPECT_GT(gd.shops[CmdU8(cmd, 0)].stock[0], 0); break;
          case CMD_PARTY:
            EXPECT_LE(CmdU16(cmd, cmdblk::kPartyFill), 4);
            EXPECT_LE(CmdU16(cmd, cmdblk::kPartyEmpty), 4);
            break;
          default: break;
        }
      }
    }
  }
  for (int code : {CMD_TALK, CMD_STAGED_TALK, CMD_CHOICE, CMD_MONEY, CMD_ITEM, CMD_MUSIC, CMD_WAIT_TIME,
                   CMD_CAMERA_PATH, CMD_MOVE, CMD_SCREEN_EFFECT, CMD_SET_MAIN_EVENT, CMD_STORY_HINT,
                   CMD_HISTORY_HINT, CMD_SHOP, CMD_INN, CMD_BATTLE, CMD_BATTLE_BRANCH, CMD_PARTY})
    EXPECT_TRUE(codes.count(code)) << "no command " << code;
}

// A speech bubble stands over its speaker: the BOX whose event runs (speaker 0), the hero (1-4) or
// a BOX of the scene (5 and on). A hidden BOX lies far under the ground, where a bubble over it is
// out of view and its line is never read.
TEST_F(SampleDatabaseTest, EverySpeechBubbleStandsOverSomeoneInTheScene) {
  GAME_DATA& gd = *gd_;
  int lines = 0;
  for (int s : sample::kSampleScenes) {
    SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      for (int c = 0; c < box.commandCount; ++c) {
        const EVENT_CMD& cmd = box.commands[c];
        for (int t : TalksOf(cmd)) {
          ASSERT_LT(t, scene.talkCount);
          const int speaker = scene.talks[t].speaker;
          if (speaker >= 1 && speaker <= 4) continue;
          const int at = speaker == 0 ? b : speaker - 5;
          ASSERT_LT(at, scene.boxCount) << "scene " << s << " talk " << t;
          EXPECT_GT(scene.boxes[at].centre.y, -50.0f)
              << "scene " << s << " box " << b << " says talk " << t << " (" << Utf8(scene.talks[t].text)
              << ") over box " << at << ", which lies under the ground";
          ++lines;
        }
      }
    }
  }
  EXPECT_GT(lines, 10);
}

// A person's event as the interpreter goes through it, as far as what is said and where each
// BOX's current command is left (`at`, by BOX; a BOX not named stands at its first command): a
// talk or a staged talk is said and its BOX goes on; a question is said, and its answer goes on in
// the answer's BOX from its first command, the asking BOX left at its question; a branch goes on in
// a BOX from its first command (the battle was not won: its second BOX), the BOX that branched left
// at the branch; a command that hands the event over (a scene switch, a battle, a chained or staged
// event) ends the walk there; any other command is done and its BOX goes on. The event ends when
// the running BOX's list runs out, which puts that BOX back at its first command.
struct EventWalk {
  std::vector<int> said;                            // dialogue strings, in the order shown
  std::vector<std::pair<int, const EVENT_CMD*>> run;  // (BOX, command) in the order run
  std::vector<int> firstAnswers;                    // the answers' BOXes of the first question
};
EventWalk WalkEvent(const SCENE_DATA& scene, int box, std::map<int, int>& at, int answer) {
  EventWalk w;
  for (int step = 0; step < 500; ++step) {
    const EVENT_BOX& b = scene.boxes[box];
    int& c = at[box];
    if (c >= b.commandCount) {
      c = 0;
      return w;
    }
    const EVENT_CMD& cmd = b.commands[c];
    w.run.push_back({box, &cmd});
    switch (cmd.code) {
      case CMD_TALK:
      case CMD_STAGED_TALK:
        w.said.push_back(TalksOf(cmd)[0]);
        ++c;
        break;
      case CMD_CHOICE: {
        w.said.push_back(CmdU16(cmd, cmdblk::kChoiceTalk));
        std::vector<int> targets;
        for (int i = 0; i < 4; ++i)
          if (!CmdText(cmd, cmdblk::kChoiceText + i * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen).empty())
            targets.push_back(CmdU16(cmd, cmdblk::kChoiceBox + 2 * i));
        if (targets.empty()) return w;
        if (w.firstAnswers.empty()) w.firstAnswers = targets;
        box = targets[std::min<size_t>(answer, targets.size() - 1)];
        at[box] = 0;
        break;
      }
      case CMD_BATTLE_BRANCH:
        box = CmdU16(cmd, cmdblk::kBranchOther);
        at[box] = 0;
        break;
      case CMD_CHANGE_SCENE:
      case CMD_BATTLE:
      case CMD_CHAIN_EVENT:
      case CMD_STAGED_EVENT:
        return w;
      default: ++c; break;
    }
  }
  ADD_FAILURE() << "the event of box " << box << " does not end";
  return w;
}

// An inn that refuses for want of money ends the event at once: a BOX that holds an inn says
// nothing before it, so that what it says (the wish for a good rest) is said only to those who
// rest.
TEST_F(SampleDatabaseTest, AnInnsLinesAreSaidOnlyWhenTheRestIsGiven) {
  GAME_DATA& gd = *gd_;
  int inns = 0;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      bool paid = false;
      for (int c = 0; c < box.commandCount; ++c) {
        const EVENT_CMD& cmd = box.commands[c];
        if (cmd.code == CMD_INN) {
          paid = true;
          ++inns;
        }
        const bool says = cmd.code == CMD_TALK || cmd.code == CMD_STAGED_TALK || cmd.code == CMD_SWITCH_TALK;
        if (says && !paid) {
          bool inn = false;
          for (int k = c; k < box.commandCount; ++k) inn = inn || box.commands[k].code == CMD_INN;
          EXPECT_FALSE(inn) << "scene " << s << " box " << b << " says command " << c << " before its inn";
        }
      }
    }
  }
  EXPECT_GT(inns, 0);
}

// Whoever is spoken to again begins as he began the first time, whatever was answered to his
// question then (the village elder asked again after 再想想 begins with his request's first line,
// not with its question).
TEST_F(SampleDatabaseTest, APersonSpokenToAgainBeginsWithHisFirstLine) {
  GAME_DATA& gd = *gd_;
  int people = 0, asking = 0;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType != BOX_CHARACTER || box.clickable != 1 || box.commandCount == 0) continue;
      ++people;
      std::map<int, int> probe;
      const size_t answers = std::max<size_t>(1, WalkEvent(scene, b, probe, 0).firstAnswers.size());
      asking += answers > 1 ? 1 : 0;
      for (size_t answer = 0; answer < answers; ++answer) {
        SCOPED_TRACE("scene " + std::to_string(s) + " box " + std::to_string(b) + " answer " + std::to_string(answer));
        std::map<int, int> at;
        const EventWalk first = WalkEvent(scene, b, at, static_cast<int>(answer));
        ASSERT_FALSE(first.said.empty());
        const EventWalk again = WalkEvent(scene, b, at, 0);
        ASSERT_FALSE(again.said.empty());
        EXPECT_EQ(again.said[0], first.said[0]) << "begins with " << Utf8(scene.talks[again.said[0]].text)
                                                << " instead of " << Utf8(scene.talks[first.said[0]].text);
      }
    }
  }
  EXPECT_GE(people, 6);
  EXPECT_GE(asking, 2);  // the village elder and the innkeeper ask a question
}

// The companion Mibo joins the party in the story: the village elder's request, answered yes, puts
// her in party slot 4 (she follows the hero from then on) before she says her line, and leaves a
// hint open for her to list when she is clicked (the story-hint panel); answered no, it does not.
TEST_F(SampleDatabaseTest, MiboJoinsWhenTheEldersRequestIsAcceptedWithAHintToList) {
  GAME_DATA& gd = *gd_;
  const SCENE_DATA& village = gd.scenes[sample::kStartScene];
  // The hints as a new game's opening (BOX 1) leaves them.
  uint8_t hints[kMainEventCount] = {};
  auto applyHints = [&](const EventWalk& w) {
    for (const auto& [box, cmd] : w.run)
      if (cmd->code == CMD_STORY_HINT) hints[CmdU16(*cmd, cmdblk::kHintIndex)] = CmdU8(*cmd, cmdblk::kHintValue);
  };
  std::map<int, int> at;
  applyHints(WalkEvent(village, 1, at, 0));
  // The elder: the person whose question's yes opens the history of the village (main event 2 done).
  int elder = -1;
  for (int b = 0; b < village.boxCount && elder < 0; ++b) {
    const EVENT_BOX& box = village.boxes[b];
    if (box.boxType != BOX_CHARACTER || box.clickable != 1) continue;
    std::map<int, int> probe;
    for (const auto& [where, cmd] : WalkEvent(village, b, probe, 0).run)
      if (cmd->code == CMD_SET_MAIN_EVENT && CmdU16(*cmd, cmdblk::kMainEvent) == 2) elder = b;
  }
  ASSERT_GE(elder, 0) << "no person of the village accepts the elder's request";
  // The companion's slot and what joining it needs: the model she is drawn with (and fights with).
  auto joins = [](const EventWalk& w) {
    int index = -1;
    for (size_t i = 0; i < w.run.size(); ++i)
      if (w.run[i].second->code == CMD_PARTY && CmdU16(*w.run[i].second, cmdblk::kPartyFill) == 4) index = static_cast<int>(i);
    return index;
  };
  std::map<int, int> declined;
  const EventWalk no = WalkEvent(village, elder, declined, 1);
  EXPECT_LT(joins(no), 0) << "Mibo joins when the request is declined";
  const EventWalk yes = WalkEvent(village, elder, at, 0);
  const int joined = joins(yes);
  ASSERT_GE(joined, 0) << "Mibo does not join when the request is accepted";
  EXPECT_TRUE(fs::exists(Data("man/man011.qva")));
  // She says her line after joining, as the member of party slot 4.
  bool spoke = false;
  for (size_t i = static_cast<size_t>(joined) + 1; i < yes.run.size(); ++i)
    if (yes.run[i].second->code == CMD_TALK) spoke |= village.talks[CmdU16(*yes.run[i].second, cmdblk::kTalk)].speaker == 4;
  EXPECT_TRUE(spoke) << "Mibo says nothing when she joins";
  // Joined, she is the hero's companion in battle: the same event makes main event 14 done (the
  // hero's bar offers to call her in then), and the models she fights and casts with are there.
  bool companionCommand = false;
  for (size_t i = static_cast<size_t>(joined) + 1; i < yes.run.size(); ++i) {
    const EVENT_CMD& c = *yes.run[i].second;
    if (c.code == CMD_SET_MAIN_EVENT && CmdU16(c, cmdblk::kMainEvent) == 14)
      companionCommand = CmdU8(c, cmdblk::kMainEventState) == 2;
  }
  EXPECT_TRUE(companionCommand) << "her joining does not give the hero's bar the companion command";
  EXPECT_TRUE(fs::exists(Data("att/att012.qva")));
  EXPECT_TRUE(fs::exists(Data("att/att012-m1.qva")));
  applyHints(yes);
  int open = 0;
  for (int e = 0; e < kMainEventCount; ++e) open += hints[e] == 1 && gd.mainEvents[e].hintText[0] != 0;
  EXPECT_GE(open, 1) << "a click on Mibo would list no hint";
  EXPECT_EQ(hints[2], 1) << "the elder's request is not among the hints she lists";
}

TEST_F(SampleDatabaseTest, BoxesOfEveryKindTheStoryNeeds) {
  GAME_DATA& gd = *gd_;
  std::map<int, int> kinds;
  bool loop = false, pingPong = false, itemChest = false, moneyChest = false;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      ++kinds[box.boxType];
      if (box.boxType == BOX_CHARACTER) {
        SCOPED_TRACE("scene " + std::to_string(s) + " box " + std::to_string(b));
        char name[32];
        std::snprintf(name, sizeof name, "man/man%03d.qva", box.target);
        EXPECT_TRUE(fs::exists(Data(name))) << name;
        // A person can be clicked; a member of the party standing in for him in a letterbox
        // (the party is not drawn there) cannot.
        EXPECT_EQ(box.clickable, box.target < 14 ? 0 : 1);
        if (box.pointCount >= 2) {
          EXPECT_GT(box.pathSpeed, 0);
          loop |= box.pathMode == 0;
          pingPong |= box.pathMode == 1;
          for (int i = 0; i < box.pointCount; ++i) ASSERT_NE(BoxPoint(box, i), nullptr);
        }
      }
      if (box.boxType == BOX_CHEST) {
        // Every chest is drawn: the marker pass leaves out the chests that hold a hidden event.
        EXPECT_EQ(box.chestEvent, 0) << "scene " << s << " chest " << b << " is never drawn";
        itemChest |= box.target > 0 && box.target <= sample::kSampleItems;
        // A chest of money: no item, and its first command gives the money.
        moneyChest |= box.target == 0 && box.commandCount > 0 && box.commands[0].code == CMD_MONEY &&
                      CmdI32(box.commands[0], cmdblk::kMoney) > 0;
      }
      if (box.boxType == BOX_BATTLE) {
        EXPECT_GT(gd.battles[box.target].teams[box.targetArg].members[0], 0);
      }
    }
  }
  EXPECT_TRUE(loop);
  EXPECT_TRUE(pingPong);
  EXPECT_TRUE(itemChest);
  EXPECT_TRUE(moneyChest);
  for (int type : {BOX_CHARACTER, BOX_EXIT, BOX_CHEST, BOX_STORY, BOX_BATTLE, BOX_CAMERA})
    EXPECT_GT(kinds[type], 0) << "no BOX of type " << type;
}

TEST_F(SampleDatabaseTest, TablesHoldThePartyTemplatesItemsMagicAndStory) {
  GAME_DATA& gd = *gd_;
  for (int t : {1, 2, 3, 5, 6, 9, 11, 12, 14}) {
    SCOPED_TRACE("template " + std::to_string(t));
    EXPECT_NE(gd.characters[t].name[0], 0);
    EXPECT_GT(gd.characters[t].maxHp, 0);
    EXPECT_GE(gd.characters[t].level, 1);
  }
  for (int r = 0; r < 9; ++r) EXPECT_GT(gd.levelUps[r].expTable[2], gd.levelUps[r].expTable[1]) << r;
  for (int i = 1; i <= sample::kSampleItems; ++i) {
    EXPECT_NE(gd.items[i].name[0], 0) << i;
    EXPECT_NE(gd.items[i].description[0], 0) << i;
  }
  EXPECT_NE(gd.magics[0].name[0], 0);
  EXPECT_NE(gd.mainEvents[1].hintText[0], 0);
  EXPECT_NE(gd.histories[0].text[0], 0);
  // All player text is BIG5: it converts back without replacement characters.
  for (const char* text : {gd.items[1].description, gd.mainEvents[2].hintText, gd.histories[1].text,
                           gd.scenes[sample::kStartScene].talks[0].text})
    EXPECT_EQ(Utf8(text).find('?'), std::string::npos) << Utf8(text);
}

TEST_F(SampleDatabaseTest, BoxesStandOnTheSceneGroundClearOfWallsStepsAndCrates) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  for (int s : sample::kSampleScenes) {
    char name[32];
    std::snprintf(name, sizeof name, "scene\\scene%03d.qve", s);
    QUORVEXOBJ_V20 model{};
    engine_.Read(&model, name);
    ASSERT_GT(model.childCount, 0) << name;
    // Obstacles: the bounding boxes of the faces of the walls, steps, crates and tree trunks (one
    // box per six quads, as the scene is built of boxes).
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> solid;
    D3DXVECTOR3 groundMin{}, groundMax{};
    for (int i = 0; i < model.childCount; ++i) {
      const CHILD_V20& c = model.children[i];
      if (std::strcmp(c.name, "ground") == 0) {
        groundMin = c.boxMin;
        groundMax = c.boxMax;
      }
      if (std::strcmp(c.name, "walls") && std::strcmp(c.name, "steps") && std::strcmp(c.name, "crates") &&
          std::strcmp(c.name, "trunks"))
        continue;
      AddBlockBounds(c, &solid);
    }
    ASSERT_FALSE(solid.empty()) << name;
    const SCENE_DATA& scene = gd_->scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType == BOX_CAMERA || box.centre.y < -100) continue;  // rails and out-of-reach BOXes
      SCOPED_TRACE(std::string(name) + " box " + std::to_string(b));
      EXPECT_GT(box.centre.x, groundMin.x);
      EXPECT_LT(box.centre.x, groundMax.x);
      EXPECT_GT(box.centre.z, groundMin.z);
      EXPECT_LT(box.centre.z, groundMax.z);
      std::vector<VEC3> points{box.centre};
      for (int i = 0; i < box.pointCount; ++i) points.push_back(*BoxPoint(box, i));
      for (const VEC3& p : points)
        for (const auto& [lo, hi] : solid) {
          const bool inside = p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z;
          EXPECT_FALSE(inside) << "(" << p.x << ", " << p.z << ") inside an obstacle";
        }
    }
    engine_.Close(&model);
  }
}

// A story BOX is a place the hero walks into, not a person: its lines name who says them (the
// hero, or a person of the scene), or their bubble would stand over the hero at the place.
TEST_F(SampleDatabaseTest, AStoryBoxsLinesNameWhoSaysThem) {
  GAME_DATA& gd = *gd_;
  int lines = 0;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType != BOX_STORY) continue;
      for (int c = 0; c < box.commandCount; ++c) {
        const EVENT_CMD& cmd = box.commands[c];
        for (int t : TalksOf(cmd)) {
          ASSERT_LT(t, scene.talkCount);
          const int speaker = scene.talks[t].speaker;
          EXPECT_NE(speaker, 0) << "scene " << s << " box " << b << ": " << Utf8(scene.talks[t].text);
          if (speaker >= 5) {
            ASSERT_LT(speaker - 5, scene.boxCount);
            EXPECT_EQ(scene.boxes[speaker - 5].boxType, BOX_CHARACTER)
                << "scene " << s << " box " << b << ": " << Utf8(scene.talks[t].text);
          }
          ++lines;
        }
      }
    }
  }
  EXPECT_GT(lines, 5);
}

// Every skill an enemy of the sample uses has its models: one for a run-in skill, the cast and the
// impact for a cast skill (skill number = magic index + 1).
TEST_F(SampleDatabaseTest, EveryEnemySkillHasItsModels) {
  GAME_DATA& gd = *gd_;
  std::set<int> enemies;
  for (int b = 0; b < kBattleCount; ++b)
    for (const TEAM_DATA& team : gd.battles[b].teams)
      for (uint16_t m : team.members) if (m) enemies.insert(m);
  ASSERT_FALSE(enemies.empty());
  int skills = 0;
  for (int id : enemies)
    for (uint16_t entry : gd.characters[id].magicList) {
      if (entry == 0) continue;
      ++skills;
      char number[8];
      std::snprintf(number, sizeof number, "%03d", entry + 1);
      const std::string stem = data_ + "/magic/magic" + number;
      SCOPED_TRACE(Utf8(gd.characters[id].name) + ": " + Utf8(gd.magics[entry].name));
      if (gd.magics[entry].cast) {
        EXPECT_TRUE(fs::exists(stem + "-1.qva"));
        EXPECT_TRUE(fs::exists(stem + "-3.qva"));
      } else {
        EXPECT_TRUE(fs::exists(stem + ".qva"));
      }
    }
  EXPECT_GE(skills, 3);
}

// The spells of the party (what the new game's members and their other forms know) each have the
// cast and the impact model the battle reads for a party member's magic, whatever its cast flag.
TEST_F(SampleDatabaseTest, EveryPartySpellHasItsCastAndImpactModels) {
  GAME_DATA& gd = *gd_;
  int spells = 0;
  for (int id : {1, 2, 3, 5, 6, 9, 11, 12, 14})
    for (uint16_t entry : gd.characters[id].magicList) {
      if (entry == 0) continue;
      ++spells;
      char number[8];
      std::snprintf(number, sizeof number, "%03d", entry + 1);
      const std::string stem = data_ + "/magic/magic" + number;
      SCOPED_TRACE(Utf8(gd.characters[id].name) + ": " + Utf8(gd.magics[entry].name));
      EXPECT_TRUE(fs::exists(stem + "-1.qva"));
      EXPECT_TRUE(fs::exists(stem + "-3.qva"));
    }
  EXPECT_GE(spells, 5);
  // The hero's spell is the fire, named for what it shows; the lightning's models are the lightning
  // strike's.
  EXPECT_EQ(gd.characters[1].magicList[0] + 1, sample::kFireSkill);
  EXPECT_EQ(Utf8(gd.magics[sample::kFireSkill - 1].name), "火焰");
  EXPECT_EQ(Utf8(gd.magics[sample::kLightningSkill - 1].name), "雷擊");
}

// The elder of the village (a person the player meets in the first scene) wears the one figure
// with a shadow proxy: a closed mesh with a material, moved by the keys like the body, so that the
// world frame casts its stencil shadow.
TEST_F(SampleDatabaseTest, TheVillageElderCastsAStencilShadow) {
  const SCENE_DATA& village = gd_->scenes[sample::kStartScene];
  bool placed = false;
  for (int b = 0; b < village.boxCount; ++b)
    placed |= village.boxes[b].boxType == BOX_CHARACTER && village.boxes[b].target == sample::kShadowCaster;
  EXPECT_TRUE(placed);
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  char name[32];
  std::snprintf(name, sizeof name, "man\\man%03d.qva", sample::kShadowCaster);
  QUORVEXOBJ_V20 body{};
  QUORVEXANI_V20 ani{};
  ani.model = &body;
  engine_.ReadAct(&ani, name);
  ASSERT_GT(body.childCount, 0);
  int proxies = 0;
  for (int i = 0; i < body.childCount; ++i) {
    const CHILD_V20& c = body.children[i];
    if (c.shadowProxy != 1) continue;
    ++proxies;
    EXPECT_EQ(c.faceCount, 12) << c.name;
    EXPECT_GT(c.subsetCount, 0) << c.name;
    EXPECT_EQ(c.matrixMode, 1) << c.name;
    // Closed: every edge is shared by exactly two faces, in opposite directions.
    std::map<std::pair<int, int>, int> edges;
    for (int f = 0; f < c.faceCount; ++f)
      for (int e = 0; e < 3; ++e) ++edges[{c.faces[f][e], c.faces[f][(e + 1) % 3]}];
    for (const auto& [edge, n] : edges) {
      EXPECT_EQ(n, 1);
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
  }
  EXPECT_EQ(proxies, 1);
  engine_.Close(&body);
  delete[] ani.actionKeys;
  delete[] ani.actionRates;
  // Nobody else has one.
  for (int id : sample::kNpcModels) {
    if (id == sample::kShadowCaster) continue;
    std::snprintf(name, sizeof name, "man\\man%03d.qva", id);
    QUORVEXOBJ_V20 other{};
    QUORVEXANI_V20 a{};
    a.model = &other;
    engine_.ReadAct(&a, name);
    for (int i = 0; i < other.childCount; ++i) EXPECT_EQ(other.children[i].shadowProxy, 0) << name;
    engine_.Close(&other);
    delete[] a.actionKeys;
    delete[] a.actionRates;
  }
}

// The battle's plate "按 防禦 換位" (shown when a party member becomes ready) names a button of the
// command bar: the pass command, which ends this member's turn so that the next ready one takes it.
TEST(SampleArt, TheBattlePlateNamesTheBarsPassButton) {
  const std::string plate = "按 防禦 換位";
  int named = 0;
  for (int button = 1; button <= 8; ++button) {
    const char* label = sample::ButtonLabel(kBattleLayout, button);
    ASSERT_NE(label, nullptr) << button;
    if (plate.find(label) == std::string::npos) continue;
    ++named;
    EXPECT_EQ(button, BC_PASS) << label;
  }
  EXPECT_EQ(named, 1);
}

// Every item of the story (category 2, not sold, not found in a chest) is handed over by some
// event, and every item an event hands over has a record.
TEST_F(SampleDatabaseTest, EveryStoryItemIsHandedOverByAnEvent) {
  GAME_DATA& gd = *gd_;
  std::set<int> given;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b)
      for (int c = 0; c < scene.boxes[b].commandCount; ++c)
        if (scene.boxes[b].commands[c].code == CMD_ITEM) given.insert(CmdU8(scene.boxes[b].commands[c], cmdblk::kItemAdd));
  }
  int storyItems = 0;
  for (int i = 1; i <= sample::kSampleItems; ++i) {
    if (gd.items[i].category != 2) continue;
    ++storyItems;
    EXPECT_TRUE(given.count(i)) << Utf8(gd.items[i].name) << " is given by no event";
  }
  EXPECT_GE(storyItems, 1);
  for (int i : given)
    if (i) { EXPECT_NE(gd.items[i].name[0], 0) << i; }
}

// Random encounters of the battle grounds meet only their own teams (a ground's battle takes one
// of its battle's filled teams at random), never an enemy that an event battle brings.
TEST_F(SampleDatabaseTest, RandomEncountersNeverMeetTheEnemiesOfEventBattles) {
  GAME_DATA& gd = *gd_;
  std::set<int> grounds, events;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType == BOX_BATTLE)
        for (const TEAM_DATA& team : gd.battles[box.target].teams)
          if (team.members[0] != 0)
            for (uint16_t m : team.members) if (m) grounds.insert(m);
      for (int c = 0; c < box.commandCount; ++c) {
        if (box.commands[c].code != CMD_BATTLE) continue;
        const TEAM_DATA& team =
            gd.battles[CmdU8(box.commands[c], cmdblk::kBattleScene)].teams[CmdU8(box.commands[c], cmdblk::kBattleTeam)];
        ASSERT_NE(team.members[0], 0) << "scene " << s << " box " << b << " fights an empty team";
        for (uint16_t m : team.members) if (m) events.insert(m);
      }
    }
  }
  ASSERT_FALSE(grounds.empty());
  ASSERT_FALSE(events.empty());
  for (int m : events) EXPECT_EQ(grounds.count(m), 0u) << "character " << m << " also walks a battle ground";
}

// A text fits its panel when it is no longer than the panel shows and made of double-byte
// characters only (the screens cut texts at even byte counts).
::testing::AssertionResult Fits(const char* big5, size_t limit) {
  const size_t n = std::strlen(big5);
  if (n > limit) return ::testing::AssertionFailure() << Utf8(big5) << ": " << n << " bytes, the panel shows " << limit;
  for (size_t i = 0; i < n; i += 2)
    if (static_cast<unsigned char>(big5[i]) < 0x81 || i + 1 >= n)
      return ::testing::AssertionFailure() << Utf8(big5) << ": a single-byte character at " << i;
  return ::testing::AssertionSuccess();
}

// Every line of the story reads whole where the game shows it: a speech bubble holds 80 bytes,
// the choice panel shows 22 of its question and an answer's field holds 21, the item and magic
// screens show a description in two lines of 28, the system screen's list a hint or a history
// entry in a row of 74, the shop's list a name in 18.
TEST_F(SampleDatabaseTest, EveryLineFitsThePanelThatShowsIt) {
  GAME_DATA& gd = *gd_;
  int questions = 0;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int t = 0; t < scene.talkCount; ++t) EXPECT_TRUE(Fits(scene.talks[t].text, 80)) << "scene " << s;
    for (int b = 0; b < scene.boxCount; ++b)
      for (int c = 0; c < scene.boxes[b].commandCount; ++c) {
        const EVENT_CMD& cmd = scene.boxes[b].commands[c];
        if (cmd.code != CMD_CHOICE) continue;
        EXPECT_TRUE(Fits(scene.talks[CmdU16(cmd, cmdblk::kChoiceTalk)].text, 22)) << "scene " << s << " box " << b;
        ++questions;
        for (int i = 0; i < 4; ++i) {
          const std::string answer = CmdText(cmd, cmdblk::kChoiceText + i * cmdblk::kChoiceTextLen, cmdblk::kChoiceTextLen);
          EXPECT_TRUE(Fits(answer.c_str(), 21));
        }
      }
  }
  EXPECT_GE(questions, 2);
  for (int i = 1; i <= sample::kSampleItems; ++i) {
    EXPECT_TRUE(Fits(gd.items[i].name, 18));
    EXPECT_TRUE(Fits(gd.items[i].description, 56));
  }
  for (int m = 0; m < 8; ++m) EXPECT_TRUE(Fits(gd.magics[m].description, 56));
  for (int e = 0; e < kMainEventCount; ++e) EXPECT_TRUE(Fits(gd.mainEvents[e].hintText, 74));
  for (int h = 0; h < kHistoryCount; ++h) EXPECT_TRUE(Fits(gd.histories[h].text, 74));
}

// The system screen lists a history entry once its main event is done (state 2): the story sets
// each entry's event to 2 somewhere.
TEST_F(SampleDatabaseTest, EveryHistoryEntryOpensInTheStory) {
  GAME_DATA& gd = *gd_;
  std::set<int> done;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b)
      for (int c = 0; c < scene.boxes[b].commandCount; ++c) {
        const EVENT_CMD& cmd = scene.boxes[b].commands[c];
        if (cmd.code == CMD_SET_MAIN_EVENT && CmdU8(cmd, cmdblk::kMainEventState) == 2)
          done.insert(CmdU16(cmd, cmdblk::kMainEvent));
      }
  }
  int entries = 0;
  for (int h = 0; h < kHistoryCount; ++h) {
    if (gd.histories[h].text[0] == 0) continue;
    ++entries;
    EXPECT_TRUE(done.count(gd.histories[h].historyNumber)) << Utf8(gd.histories[h].title);
  }
  EXPECT_GE(entries, 3);
}

// Every hint the story opens (state 1, shown white in the system screen's list and in the
// companion's panel) is closed (state 2) by a later step of the story, and closed where the next
// hint opens or later: no hint stays open to the story's end, none is closed before it opened.
TEST_F(SampleDatabaseTest, EveryHintTheStoryOpensIsClosedByALaterStep) {
  GAME_DATA& gd = *gd_;
  std::map<int, std::vector<std::pair<int, int>>> setBy;  // hint -> (scene * 1000 + box, value)
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; b < scene.boxCount; ++b)
      for (int c = 0; c < scene.boxes[b].commandCount; ++c) {
        const EVENT_CMD& cmd = scene.boxes[b].commands[c];
        if (cmd.code == CMD_STORY_HINT)
          setBy[CmdU16(cmd, cmdblk::kHintIndex)].push_back({s * 1000 + b, CmdU8(cmd, cmdblk::kHintValue)});
      }
  }
  int opened = 0;
  for (const auto& [hint, sets] : setBy) {
    bool opens = false, closes = false;
    std::set<int> openers;
    for (const auto& [where, value] : sets) {
      opens |= value == 1;
      closes |= value == 2;
      if (value == 1) openers.insert(where);
      if (value == 2) { EXPECT_EQ(openers.count(where), 0u) << "hint " << hint << " is opened and closed by one step"; }
    }
    if (!opens) continue;
    ++opened;
    EXPECT_NE(gd.mainEvents[hint].hintText[0], 0) << "hint " << hint << " has no text";
    EXPECT_TRUE(closes) << "hint " << hint << " (" << Utf8(gd.mainEvents[hint].hintText)
                        << ") stays open to the end of the story";
  }
  EXPECT_GE(opened, 4);
  // The opening's hint is closed where the elder's request opens.
  ASSERT_FALSE(setBy[2].empty());
  bool closedWithTheRequest = false;
  for (const auto& [where, value] : setBy[1])
    for (const auto& [w2, v2] : setBy[2]) closedWithTheRequest |= value == 2 && v2 == 1 && where == w2;
  EXPECT_TRUE(closedWithTheRequest);
}

// A shadow belongs to the figure that casts it: in every scene where a shadow caster stands, the
// light its stencil shadow is cast from (the scene's choice: the standard light, low beside him,
// or high over the scene model's middle) lays the shadow of his head within half his height of his
// feet, not as a long strip across the ground.
TEST_F(SampleDatabaseTest, AFiguresShadowLiesAtItsFeet) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  constexpr float kHeight = 27.0f;  // the figure's height (its head's top)
  int casters = 0;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd_->scenes[s];
    char name[32];
    std::snprintf(name, sizeof name, "scene\\scene%03d.qve", s);
    QUORVEXOBJ_V20 model{};
    engine_.Read(&model, name);
    ASSERT_GT(model.childCount, 0) << name;
    const D3DXVECTOR3 c = (model.boxMin + model.boxMax) * 0.5f;
    const D3DXVECTOR3 light = scene.npcShadowLight ? D3DXVECTOR3(c.x / 2, (c.y + 2000.0f) / 2, c.z / 2) : D3DXVECTOR3(0, 0, 0);
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType != BOX_CHARACTER || box.target != sample::kShadowCaster) continue;
      ++casters;
      const D3DXVECTOR3 at(box.centre.x, box.centre.y, box.centre.z);
      const D3DXVECTOR3 l = light == D3DXVECTOR3(0, 0, 0) ? D3DXVECTOR3(30, 40, -20) : light - at;
      ASSERT_GT(l.y, kHeight) << "scene " << s << " box " << b << ": the light stands below his head";
      const float reach = kHeight * std::hypot(l.x, l.z) / (l.y - kHeight);
      EXPECT_LT(reach, kHeight / 2) << "scene " << s << " box " << b << ": his shadow reaches " << reach
                                    << " units across the ground";
    }
    engine_.Close(&model);
  }
  EXPECT_GE(casters, 1);
}

// Every value the sample stores in a field the editor shows as a list is one of that list's
// entries: shown on its page, no combo holds a value outside its entries.
TEST_F(SampleDatabaseTest, EveryListedFieldHoldsAnEntryOfItsList) {
  GAME_DATA& gd = *gd_;
  gd.running = 1;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
  int combos = 0;
  auto check = [&](const CWnd& page, const std::string& what) {
    for (const CWnd* c : page.Children()) {
      if (c->Kind() != CTL_COMBO) continue;
      const auto* combo = static_cast<const CComboBox*>(c);
      EXPECT_FALSE(combo->HasUnlisted()) << what << ", control " << c->GetDlgCtrlID() << ": " << combo->ShownText();
      ++combos;
    }
  };
  GameViewDialog& view = main.m_GameView;
  AttribDbDialog& db = main.m_AttribDb;
  main.Tab().UserSelect(1);
  db.Tab().UserSelect(0);
  for (int i = 0; i < kCharacterCount; ++i) {
    gd.curCharacter() = i;
    db.m_CharPage.Refresh();
    check(db.m_CharPage, "character " + std::to_string(i));
    for (int k = 0; k < kMagicListSize; ++k) EXPECT_LT(gd.characters[i].magicList[k], kMagicCount) << i;
  }
  db.Tab().UserSelect(1);
  for (int i = 0; i < kMagicCount; ++i) {
    gd.curMagic() = i;
    db.m_MagicPage.Refresh();
    check(db.m_MagicPage, "magic " + std::to_string(i));
  }
  db.Tab().UserSelect(2);
  for (int i = 0; i < kItemCount; ++i) {
    gd.curItem() = i;
    db.m_ItemPage.Refresh();
    check(db.m_ItemPage, "item " + std::to_string(i));
  }
  for (int s : sample::kSampleScenes) {
    gd.curScene() = s;
    db.Tab().UserSelect(4);
    for (int t = 0; t < gd.scenes[s].talkCount; ++t) {
      gd.curTalk() = t;
      db.m_TalkPage.Refresh();
      check(db.m_TalkPage, "scene " + std::to_string(s) + " talk " + std::to_string(t));
    }
  }
  main.Tab().UserSelect(0);
  for (int s : sample::kSampleScenes) {
    gd.curScene() = s;
    view.LeftTab().UserSelect(0);
    view.m_SceneList.Page().Refresh();
    check(view.m_SceneList.Page(), "scene " + std::to_string(s));
    view.LeftTab().UserSelect(1);
    for (int b = 0; b < kBoxesPerScene; ++b) {
      if (gd.scenes[s].boxes[b].boxType == BOX_EMPTY) continue;
      gd.curBox() = b;
      view.m_BoxList.Page().Refresh();
      check(view.m_BoxList.Page(), "scene " + std::to_string(s) + " box " + std::to_string(b));
    }
  }
  view.LeftTab().UserSelect(2);
  for (int b = 0; b < kBattleCount; ++b) {
    gd.curBattle() = b;
    for (int t = 0; t < kTeamsPerBattle; ++t) {
      gd.battles[b].curTeam = uint8_t(t);
      for (int m = 0; m < 6; ++m) {
        view.m_BattleList.Page().memberSlot = m;
        view.m_BattleList.Page().Refresh();
        check(view.m_BattleList.Page(), "battle " + std::to_string(b) + " team " + std::to_string(t));
      }
    }
  }
  struct Table {
    int tab, count;
    int32_t& (GAME_DATA::*current)();
    TablePage* page;
  };
  const Table tables[] = {{2, kMainEventCount, &GAME_DATA::curMainEvent, &main.m_MainEventPage},
                          {3, kShopCount, &GAME_DATA::curShop, &main.m_ShopPage},
                          {4, kHistoryCount, &GAME_DATA::curHistory, &main.m_HistoryPage}};
  for (const Table& t : tables) {
    main.Tab().UserSelect(t.tab);
    for (int i = 0; i < t.count; ++i) {
      (gd.*t.current)() = i;
      for (int k = 0; k < (t.tab == 3 ? kShopStock : 1); ++k) {
        gd.curShopSlot() = k;
        t.page->Refresh();
        check(*t.page, "tab " + std::to_string(t.tab) + " record " + std::to_string(i));
      }
    }
  }
  EXPECT_GT(combos, 10000);
}

// A line said by a member of the party (speakers 1 to 4, the party's slots 0 to 3) carries that
// member's name as the party's templates give it, so the talk names the speaker as every list of
// the party does.
TEST_F(SampleDatabaseTest, ALineSaidByAPartyMemberCarriesThatMembersName) {
  GAME_DATA& gd = *gd_;
  // The templates of the four party slots.
  const int slotTemplates[4] = {1, 5, 9, 11};
  int lines = 0;
  for (int s : sample::kSampleScenes) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int t = 0; t < scene.talkCount; ++t) {
      const TALK_DATA& talk = scene.talks[t];
      if (talk.speaker < 1 || talk.speaker > 4) continue;
      EXPECT_EQ(Utf8(talk.title), Utf8(gd.characters[slotTemplates[talk.speaker - 1]].name))
          << "scene " << s << " talk " << t << ": " << Utf8(talk.text);
      ++lines;
    }
  }
  EXPECT_GT(lines, 3);
}

TEST_F(SampleDatabaseTest, TheFilesAreWhatTheWritersMakeOfTheReadData) {
  // Read back and written again, the database and the options come out byte for byte.
  const std::vector<uint8_t> file = FileBytes(Data("Veltrane.dat"));
  EXPECT_EQ(BuildDatabaseImage(*gd_), file);
  EXPECT_EQ(FileBytes(Data("Veltrane.sys")).size(), kOptionFileSize);
  EXPECT_EQ(gd_->skyOn, 1);
  EXPECT_EQ(gd_->lightsOn, 1);
  EXPECT_EQ(gd_->stencilShadows, 1);
}

// ---- models ----

TEST_F(SampleDataTest, SceneModelsHaveTheirLayersSkyAndTextures) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  const auto textures = Archive("texture.abs");
  std::vector<std::string> scenes;
  for (int s : sample::kSampleScenes) {
    char name[32];
    std::snprintf(name, sizeof name, "scene\\scene%03d.qve", s);
    scenes.push_back(name);
  }
  for (int battle : {sample::kBattleScene, sample::kGuardianBattle}) scenes.push_back(BattleSceneFile(battle));
  for (const std::string& name : scenes) {
    SCOPED_TRACE(name);
    QUORVEXOBJ_V20 model{};
    const int sky = engine_.Read(&model, name.c_str());
    ASSERT_GT(model.childCount, 0);
    std::set<char> roles;
    bool sun = false;
    for (int i = 0; i < model.childCount; ++i) {
      roles.insert(model.children[i].name[0]);
      sun |= std::strncmp(model.children[i].name, "###", 3) == 0;
    }
    EXPECT_TRUE(roles.count('%'));
    EXPECT_TRUE(roles.count('$'));
    if (name != "scene\\scene028.qve") {  // the store is indoors
      EXPECT_GE(sky, 0);
      EXPECT_TRUE(sun);
    }
    bool blended = false;
    for (int m = 0; m < model.materialCount; ++m) {
      const TEXTURE_V20& t = model.materials[m];
      blended |= t.alphaType == ALPHA_BLEND;
      if (t.untextured) continue;
      EXPECT_TRUE(textures.count(t.file)) << t.file;
      const std::string file = t.file;
      if (file.size() > 4 && file.substr(file.size() - 4) == ".bmp") {
        EXPECT_TRUE(textures.count(file.substr(0, file.size() - 4) + ".dds")) << file;
      }
    }
    if (name != "scene\\scene028.qve") {
      EXPECT_TRUE(blended);
    }
    engine_.Close(&model);
  }
  EXPECT_TRUE(textures.count("bump_stone-dot3.bmp"));
  for (const char* face : {"RT", "LF", "FR", "BK", "DN", "UP"})
    EXPECT_TRUE(textures.count(std::string("sky-all_") + face + ".dds")) << face;
}

// The collision layer of every scene has ground where people walk and none where a wall, a crate
// or a tree stands (the path finder walks only on ground), and every BOX a person or a chest
// stands on has ground under it.
TEST_F(SampleDatabaseTest, TheCollisionGroundLeavesOutWallsCratesAndTrees) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  for (int s : sample::kSampleScenes) {
    char name[32];
    std::snprintf(name, sizeof name, "scene\\scene%03d.qve", s);
    SCOPED_TRACE(name);
    QUORVEXOBJ_V20 model{};
    engine_.Read(&model, name);
    ASSERT_GT(model.childCount, 0);
    int layer = -1;
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> solid;
    for (int i = 0; i < model.childCount; ++i) {
      const CHILD_V20& c = model.children[i];
      if (c.name[0] == '%') layer = i;
      if (std::strcmp(c.name, "walls") && std::strcmp(c.name, "crates") && std::strcmp(c.name, "trunks")) continue;
      AddBlockBounds(c, &solid);
    }
    ASSERT_GE(layer, 0);
    ASSERT_GE(solid.size(), 4u);
    auto ground = [&](float x, float z) {
      float y = 0.0f;
      return engine_.GetSceneMaxY(&model, layer, x, y, z);
    };
    for (const auto& [lo, hi] : solid) {
      // The middle and points near each corner of the footprint.
      for (float fx : {0.5f, 0.1f, 0.9f})
        for (float fz : {0.5f, 0.1f, 0.9f}) {
          const float x = lo.x + (hi.x - lo.x) * fx, z = lo.z + (hi.z - lo.z) * fz;
          EXPECT_FALSE(ground(x, z)) << "ground at (" << x << ", " << z << ")";
        }
    }
    const SCENE_DATA& scene = gd_->scenes[s];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      if (box.boxType != BOX_CHARACTER && box.boxType != BOX_CHEST) continue;
      EXPECT_TRUE(ground(box.centre.x, box.centre.z)) << "box " << b;
    }
    engine_.Close(&model);
  }
}

// The steps of every scene carry a walker up to the platform and down again, and never into the
// stone: the path finder, stepping as the hero steps, keeps him on the top of the block under him
// wherever he stands over the steps, from the foot to the platform, back down, and from the ground
// beside the platform.
TEST_F(SampleDataTest, TheStepsCarryAWalkerUpAndDownAndNeverIntoTheStone) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  for (int s : sample::kSampleScenes) {
    char name[32];
    std::snprintf(name, sizeof name, "scene\\scene%03d.qve", s);
    SCOPED_TRACE(name);
    QUORVEXOBJ_V20 model{};
    engine_.Read(&model, name);
    ASSERT_GT(model.childCount, 0);
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> blocks;
    int layer = -1;
    for (int i = 0; i < model.childCount; ++i) {
      if (model.children[i].name[0] == '%') layer = i;
      if (std::strcmp(model.children[i].name, "steps") == 0) AddBlockBounds(model.children[i], &blocks);
    }
    ASSERT_GE(layer, 0);
    ASSERT_EQ(blocks.size(), 4u);
    engine_.m_CollisionChild = layer;
    D3DXVECTOR3 lo = blocks[0].first, hi = blocks[0].second;
    for (const auto& [a, b] : blocks) {
      lo = {std::min(lo.x, a.x), 0.0f, std::min(lo.z, a.z)};
      hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
    // Walks as the hero does (a step of the remaining way each frame) until he arrives or stops;
    // at every step he stands on top of every block under him.
    auto walk = [&](D3DXVECTOR3 from, D3DXVECTOR3 to, const char* way) {
      SCOPED_TRACE(way);
      D3DXVECTOR3 p = from;
      int inside = 0;
      for (int i = 0; i < 3000 && std::hypot(p.x - to.x, p.z - to.z) >= 2.0f; ++i) {
        const FINDWALK r = engine_.FindWalk(&model, nullptr, p, to, 0.009f);
        if (!r.moved) break;
        p = D3DXVECTOR3(r.pos[0], r.pos[1], r.pos[2]);
        for (const auto& [a, b] : blocks)
          if (p.x > a.x && p.x < b.x && p.z > a.z && p.z < b.z && p.y < b.y - 0.01f && ++inside == 1)
            ADD_FAILURE() << "inside the stone at (" << p.x << ", " << p.y << ", " << p.z << "), its top at " << b.y;
      }
      return p;
    };
    const float mx = (lo.x + hi.x) / 2;
    const D3DXVECTOR3 foot(mx, 0, lo.z - 15), top(mx, hi.y, hi.z - 10);
    const D3DXVECTOR3 up = walk(foot, top, "up the steps");
    EXPECT_NEAR(up.y, hi.y, 0.01f);
    EXPECT_LT(std::hypot(up.x - top.x, up.z - top.z), 2.0f);
    const D3DXVECTOR3 down = walk(top, foot, "down the steps");
    EXPECT_NEAR(down.y, 0.0f, 0.01f);
    walk(D3DXVECTOR3(hi.x + 15, 0, hi.z - 20), top, "from beside the platform");
    engine_.m_CollisionChild = -1;
    engine_.Close(&model);
  }
}

// The sun of an outdoor scene (the map frame draws it 2200 units across) stands far enough to look
// like a disc in the sky, not a glare over all of it, and inside the sky's box.
TEST_F(SampleDataTest, TheSunStandsFarInsideTheSky) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  for (int s : sample::kSampleScenes) {
    if (s == 28) continue;  // the store is indoors
    char name[32];
    std::snprintf(name, sizeof name, "scene\\scene%03d.qve", s);
    SCOPED_TRACE(name);
    QUORVEXOBJ_V20 model{};
    engine_.Read(&model, name);
    ASSERT_GT(model.childCount, 0);
    const D3DXVECTOR3 sun = engine_.GetSceneObjPos(&model, '#', '#', '#');
    const float d = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
    EXPECT_GT(std::atan(1100.0f / d), 0.0f);
    EXPECT_LT(std::atan(1100.0f / d), 15.0f * 3.14159265f / 180.0f) << "the sun stands " << d << " units away";
    for (int i = 0; i < model.childCount; ++i) {
      const CHILD_V20& c = model.children[i];
      if (std::strcmp(c.name, "#sky") != 0) continue;
      EXPECT_LT(c.boxMin.x, sun.x);
      EXPECT_GT(c.boxMax.x, sun.x);
      EXPECT_LT(c.boxMin.y, sun.y);
      EXPECT_GT(c.boxMax.y, sun.y);
      EXPECT_LT(c.boxMin.z, sun.z);
      EXPECT_GT(c.boxMax.z, sun.z);
    }
    engine_.Close(&model);
  }
}

// An enemy at rest faces the way from its spot's key 298 to key 299: on both battle grounds that is
// toward the party to the south, so that the enemies are seen from the front.
TEST_F(SampleDataTest, TheEnemiesOfTheBattleGroundsFaceTheParty) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  for (int battle : {sample::kBattleScene, sample::kGuardianBattle}) {
    const std::string name = BattleSceneFile(battle);
    SCOPED_TRACE(name);
    QUORVEXOBJ_V20 model{};
    engine_.Read(&model, name.c_str());
    ASSERT_EQ(model.keyCount, 300);
    int spots = 0;
    for (int i = 0; i < model.childCount; ++i) {
      if (std::strncmp(model.children[i].name, "TI", 2) != 0) continue;
      const D3DXMATRIX a = engine_.GetMatrix(&model, i, 298), b = engine_.GetMatrix(&model, i, 299);
      EXPECT_LT(b._43 - a._43, -0.1f) << model.children[i].name;
      EXPECT_LT(std::fabs(b._41 - a._41), 0.01f) << model.children[i].name;
      ++spots;
    }
    EXPECT_EQ(spots, 4);
    engine_.Close(&model);
  }
}

TEST_F(SampleDataTest, CharacterModelsHaveTheActionsAndMarkers) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  std::vector<int> ids(std::begin(sample::kPartyModels), std::end(sample::kPartyModels));
  ids.insert(ids.end(), std::begin(sample::kNpcModels), std::end(sample::kNpcModels));
  ids.insert(ids.end(), std::begin(sample::kEnemyModels), std::end(sample::kEnemyModels));
  for (int id : ids) {
    char name[32];
    std::snprintf(name, sizeof name, "man\\man%03d.qva", id);
    SCOPED_TRACE(name);
    QUORVEXOBJ_V20 body{};
    QUORVEXANI_V20 ani{};
    ani.model = &body;
    engine_.ReadAct(&ani, name);  // -1 either way: a figure has no sky child
    ASSERT_GT(body.childCount, 0);
    ASSERT_GE(ani.actionCount, 13);  // stand 0 .. walk 11, run 12
    int keys = 0;
    for (int a = 0; a < ani.actionCount; ++a) {
      EXPECT_GT(ani.actionKeys[a], 0);
      EXPECT_GT(ani.actionRates[a], 0);
      keys += ani.actionKeys[a];
    }
    EXPECT_EQ(keys, body.keyCount);
    bool attack = false, defence = false, moving = false;
    for (int i = 0; i < body.childCount; ++i) {
      const CHILD_V20& c = body.children[i];
      attack |= c.name[0] == '+';
      defence |= c.name[0] == '-';
      // A limb whose key matrices differ between the first and a later key of walking.
      if (c.matrixMode >= 1) {
        const int walk = 11 * ani.actionKeys[0];
        moving |= std::memcmp(&c.matrices[walk], &c.matrices[walk + 2], sizeof(D3DXMATRIX)) != 0;
      }
    }
    EXPECT_TRUE(attack);
    EXPECT_TRUE(defence);
    EXPECT_TRUE(moving);
    engine_.Close(&body);
    delete[] ani.actionKeys;
    delete[] ani.actionRates;
  }
}

TEST_F(SampleDataTest, TitleAndChestModelsReadFromTheirArchives) {
  const std::string folder = data_ + "/";
  QUORVEXOBJ_V20 scene{}, path{}, body{};
  ASSERT_GE(engine_.Read(&scene, "start.abs", "start_scene.qve", folder.c_str()), 0);
  ASSERT_GT(scene.cameraCount, 2);  // the title camera path is camera 2
  bool target = false;
  for (int i = 0; i < scene.childCount; ++i)
    target |= std::strcmp(scene.children[i].name, scene.cameras[2].target) == 0;
  EXPECT_TRUE(target);
  engine_.Read(&path, "start.abs", "start_path.qve", folder.c_str());
  ASSERT_GT(path.childCount, 0);
  EXPECT_GE(path.keyCount, scene.keyCount * 10);
  EXPECT_EQ(path.children[0].matrixMode, 1);
  QUORVEXANI_V20 hero{};
  hero.model = &body;
  engine_.ReadAct(&hero, "start.abs", "start_man.qva", folder.c_str());
  EXPECT_GT(hero.actionCount, 0);
  EXPECT_GT(body.childCount, 0);
  engine_.Close(&scene);
  engine_.Close(&path);
  engine_.Close(&body);
  delete[] hero.actionKeys;
  delete[] hero.actionRates;

  for (int n = 1; n <= 4; ++n) {
    const std::string aura = "magic\\Nesk-" + std::to_string(n) + ".qva";
    std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s", folder.c_str());
    QUORVEXOBJ_V20 m{};
    QUORVEXANI_V20 a{};
    a.model = &m;
    engine_.ReadAct(&a, aura.c_str());
    EXPECT_EQ(a.actionCount, 1) << aura;
    EXPECT_GT(m.childCount, 0) << aura;
    engine_.Close(&m);
    delete[] a.actionKeys;
    delete[] a.actionRates;
  }

  for (const char* chest : {"tools_close.qve", "tools_open.qve"}) {
    QUORVEXOBJ_V20 m{};
    engine_.Read(&m, "tools.abs", chest, folder.c_str());
    EXPECT_EQ(m.childCount, 2) << chest;
    engine_.Close(&m);
  }
}

// Every effect model the battle and the world draw (the strike flashes, the falls, the choosing
// marker, the soul, every skill's models and the party's auras) shows each child over all its keys:
// the magic renderer draws a blended or after-image child only while the key lies in its window.
TEST_F(SampleDataTest, EffectModelsShowEveryChildOverAllTheirKeys) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  std::vector<std::string> files;
  for (const char* f : {"blast1", "blast2", "die01", "die02", "die03", "die04", "useing", "getdie"})
    files.push_back(std::string("att\\") + f + ".qva");
  char name[64];
  for (int skill : sample::kRunInSkills) {
    std::snprintf(name, sizeof name, "magic\\magic%03d.qva", skill);
    files.push_back(name);
  }
  for (int skill : sample::kCastSkills)
    for (const char* part : {"-1", "-3"}) {
      std::snprintf(name, sizeof name, "magic\\magic%03d%s.qva", skill, part);
      files.push_back(name);
    }
  for (int n = 1; n <= 4; ++n) files.push_back("magic\\Nesk-" + std::to_string(n) + ".qva");
  int afterImages = 0, bolts = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    QUORVEXOBJ_V20 body{};
    QUORVEXANI_V20 ani{};
    ani.model = &body;
    engine_.ReadAct(&ani, file.c_str());
    ASSERT_GT(body.childCount, 0);
    ASSERT_GT(body.keyCount, 1);
    bool first = false, second = false;
    for (int i = 0; i < body.childCount; ++i) {
      const CHILD_V20& c = body.children[i];
      if (c.faceCount <= 0 || c.subsetCount <= 0) continue;
      EXPECT_LE(c.afterImageFirst, 0) << c.name;
      EXPECT_GE(c.afterImageLast, body.keyCount - 1) << c.name;
      afterImages += c.afterImage > 0 ? 1 : 0;
      // A lightning anchor with a point (its first vertex) and a texture for the bolt.
      if (std::strcmp(c.name, "<A1") == 0 && c.renderVertexCount > 0) first = true;
      if (std::strcmp(c.name, "<A2") == 0 && c.renderVertexCount > 0) second = true;
    }
    bolts += first && second ? 1 : 0;
    engine_.Close(&body);
    delete[] ani.actionKeys;
    delete[] ani.actionRates;
  }
  // The hero's fire brings its flying ball with an after-image in its cast and in its impact; the
  // lightning strike, and only it, a bolt between two anchors.
  EXPECT_EQ(afterImages, 2);
  EXPECT_EQ(bolts, 1);
}

// A party member's cast lasts until 9 keys before the end of the casting model's first clip: that
// clip is long enough for the cast (and the skill's cast model, which follows its key) to be seen.
TEST_F(SampleDataTest, CastingModelsCastForAWhile) {
  std::snprintf(engine_.m_GamePath, sizeof engine_.m_GamePath, "%s/", data_.c_str());
  for (const char* file : {"att\\att001-m.qva", "att\\att005-m.qva", "att\\att006-m.qva", "att\\att009-m.qva"}) {
    SCOPED_TRACE(file);
    QUORVEXOBJ_V20 body{};
    QUORVEXANI_V20 ani{};
    ani.model = &body;
    engine_.ReadAct(&ani, file);
    ASSERT_GT(ani.actionCount, 0);
    EXPECT_GE(ani.actionKeys[0], 9 + 12);  // a second of casting at 12 keys a second
    int keys = 0;
    for (int a = 0; a < ani.actionCount; ++a) keys += ani.actionKeys[a];
    EXPECT_EQ(keys, body.keyCount);
    engine_.Close(&body);
    delete[] ani.actionKeys;
    delete[] ani.actionRates;
  }
}

// ---- pictures ----

bool Decode(const std::vector<uint8_t>& bytes, qv::img::Image* image) {
  std::string error;
  const bool ok = qv::img::ReadImage(bytes.data(), bytes.size(), image, &error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

TEST_F(SampleDataTest, InterfaceTexturesHoldEveryCellTheLayoutsName) {
  const auto menu = Archive("menu.abs");
  static const char* const names[23] = {"main.dds", "talk.dds", "goto.dds", "UI-A.dds", "UI-B.dds",
                                        "UI-C.dds", "UI-D.dds", "UI-E.dds", "UI-F.dds", "UI-G.dds",
                                        "UI-H.dds", "UI-I.dds", "UI-J.dds", "UI-K.dds", "UI-L.dds",
                                        "UI-M.dds", "UI-N.dds", "UI-10.dds", "UI-9.dds", "UI-9-1.dds",
                                        "UI-E02.dds", "UI-ATT.dds", "AttLock1.dds"};
  std::vector<qv::img::Image> images(23);
  for (int t = 0; t < 23; ++t) {
    ASSERT_TRUE(menu.count(names[t])) << names[t];
    ASSERT_TRUE(Decode(menu.at(names[t]), &images[t])) << names[t];
  }
  for (const char* load : {"Load1.dds", "Load2.dds", "Load3.dds"}) {
    qv::img::Image image;
    ASSERT_TRUE(menu.count(load)) << load;
    ASSERT_TRUE(Decode(menu.at(load), &image));
    EXPECT_GE(image.info.width, 512u);
    EXPECT_GE(image.info.height, 385u);
  }
  UI_LAYOUT layouts[kLayoutCount] = {};
  BuildLayouts(layouts);
  for (int l = 0; l < kLayoutCount; ++l)
    for (int b = 0; b < layouts[l].buttonCount; ++b) {
      const UI_BUTTON& button = layouts[l].buttons[b];
      ASSERT_LT(button.texture, 23);
      const qv::img::Info& info = images[button.texture].info;
      for (const RECT& r : {button.normalCell, button.hoverCell, button.pressedCell}) {
        if (r.right <= r.left) continue;
        EXPECT_LE(r.right, LONG(info.width)) << "layout " << l << " button " << b;
        EXPECT_LE(r.bottom, LONG(info.height)) << "layout " << l << " button " << b;
      }
    }
  // The title menu's first button is drawn: its normal cell is not one flat colour, and hover
  // differs from normal.
  const UI_BUTTON& newGame = layouts[0].buttons[0];
  std::vector<uint32_t> argb;
  const qv::img::Image& ui = images[newGame.texture];
  ASSERT_TRUE(qv::img::ToArgb(ui.At(0, 0), &argb));
  auto px = [&](LONG x, LONG y) { return argb[size_t(y) * ui.info.width + x]; };
  const RECT n = newGame.normalCell, h = newGame.hoverCell;
  std::set<uint32_t> colours;
  int differ = 0;
  for (LONG y = 0; y < n.bottom - n.top; ++y)
    for (LONG x = 0; x < n.right - n.left; ++x) {
      colours.insert(px(n.left + x, n.top + y));
      differ += px(n.left + x, n.top + y) != px(h.left + x, h.top + y);
    }
  EXPECT_GT(colours.size(), 10u);
  EXPECT_GT(differ, (n.right - n.left) * (n.bottom - n.top) / 2);
  FreeLayouts(layouts);
}

// The loading pictures stand before whichever scene loads: they name no place. Their only writing
// is the word "Loading" in the lower right (text is near white; the landscape never is).
TEST_F(SampleDataTest, LoadingPicturesNameNoPlace) {
  const auto menu = Archive("menu.abs");
  for (const char* load : {"Load1.dds", "Load2.dds", "Load3.dds"}) {
    SCOPED_TRACE(load);
    qv::img::Image image;
    ASSERT_TRUE(menu.count(load));
    ASSERT_TRUE(Decode(menu.at(load), &image));
    std::vector<uint32_t> px;
    ASSERT_TRUE(qv::img::ToArgb(image.At(0, 0), &px));
    const int w = int(image.info.width), h = int(image.info.height);
    int word = 0, elsewhere = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = px[size_t(y) * w + x];
        const int low = std::min({int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)});
        if (low < 200) continue;
        const bool inWord = x >= sample::kLoadingWordX - 2 && y >= sample::kLoadingWordY - 2 &&
                            y < sample::kLoadingWordY + 32;
        (inWord ? word : elsewhere) += 1;
      }
    EXPECT_GT(word, 50);
    EXPECT_EQ(elsewhere, 0);
  }
}

// An interface picture of "menu.abs" as D3DCOLOR values.
struct Argb {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[size_t(y) * width + x]; }
  int Alpha(int x, int y) const { return int(At(x, y) >> 24); }
  int Light(int x, int y) const {
    const uint32_t c = At(x, y);
    return int(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
  }
};

Argb Picture(const std::map<std::string, std::vector<uint8_t>>& archive, const char* name) {
  Argb out;
  qv::img::Image image;
  if (!archive.count(name) || !Decode(archive.at(name), &image)) {
    ADD_FAILURE() << name;
    return out;
  }
  out.width = int(image.info.width);
  out.height = int(image.info.height);
  EXPECT_TRUE(qv::img::ToArgb(image.At(0, 0), &out.px)) << name;
  return out;
}

// Every piece a screen draws from a fixed place of its picture (not named by a layout) holds
// art: some of it is opaque, and it is not one flat colour.
// The party slots a player can have in the sample's story (the hero's, and every slot an event
// fills), each with the forms it can take (the form its member's template starts in, and every
// form a form command gives it).
std::map<int, std::set<int>> MembersAPlayerCanHave(const GAME_DATA& gd) {
  std::vector<const EVENT_CMD*> commands;
  for (int s = 0; s < kSceneCount; ++s) {
    const SCENE_DATA& scene = gd.scenes[s];
    for (int b = 0; scene.boxes && b < kBoxesPerScene; ++b)
      for (int c = 0; scene.boxes[b].commands && c < kCommandsPerBox; ++c) commands.push_back(&scene.boxes[b].commands[c]);
  }
  std::map<int, std::set<int>> members;
  auto join = [&](int slot) { members[slot].insert(gd.characters[PartySlotTemplate(slot)].form); };
  join(0);
  for (const EVENT_CMD* cmd : commands) {
    const int fill = cmd->code == CMD_PARTY ? CmdU16(*cmd, cmdblk::kPartyFill) : 0;
    if (fill >= 1 && fill <= 4) join(fill - 1);
  }
  for (const EVENT_CMD* cmd : commands) {
    HERO_FORM f;
    if (cmd->code == CMD_HERO_FORM && HeroFormEntry(cmd->a, &f) && members.count(f.slot)) members[f.slot].insert(f.form);
  }
  return members;
}

// The magic a record knows, in list order.
std::vector<int> Known(const CHAR_DATA& c) {
  std::vector<int> out;
  for (uint16_t m : c.magicList)
    if (m != 0) out.push_back(m);
  return out;
}

// A new game makes the party records from their templates; the screens and battles take a
// member's values from the record of her form. In every form a member the player can have acts
// with the magic her own template gives her: the companion, who joins at the elder's request,
// shows her spells on the magic screen.
TEST_F(SampleDatabaseTest, EveryMemberAPlayerCanHaveActsWithTheMagicHerTemplateGives) {
  GAME_DATA& gd = *gd_;
  for (int r = 0; r < kPartyRecords; ++r) CopyCharacterToParty(gd, r, PartyRecordTemplate(r));
  const std::map<int, std::set<int>> members = MembersAPlayerCanHave(gd);
  ASSERT_EQ(members.count(0), 1u);
  ASSERT_EQ(members.count(3), 1u) << "the companion never joins";
  for (const auto& [slot, forms] : members) {
    const std::vector<int> own = Known(gd.characters[PartySlotTemplate(slot)]);
    if (slot == 3) { EXPECT_FALSE(own.empty()) << "the companion knows no magic"; }
    for (int form : forms) {
      SCOPED_TRACE("slot " + std::to_string(slot) + " form " + std::to_string(form));
      const int record = PartyFormRecord(static_cast<uint32_t>(slot), static_cast<uint8_t>(form));
      EXPECT_EQ(Known(gd.party[record]), own) << "record " << record << " (template " << PartyRecordTemplate(record) << ")";
    }
  }
}

// The command editor's hero-form list (the form command) names each form by its template: the
// sample's names tell the eight forms apart.
TEST_F(SampleDatabaseTest, TheEditorsHeroFormListTellsTheFormsApart) {
  std::set<std::string> names;
  for (int form = 0; form < kHeroForms; ++form) names.insert(HeroFormName(*gd_, form));
  EXPECT_EQ(names.size(), size_t(kHeroForms));
}

// Some member the player can have heals with magic from the magic screen outside battle, and can
// pay for it when she joins; its description says how much it heals.
TEST_F(SampleDatabaseTest, AMemberAPlayerCanHaveHealsWithMagicOutsideBattle) {
  GAME_DATA& gd = *gd_;
  for (int r = 0; r < kPartyRecords; ++r) CopyCharacterToParty(gd, r, PartyRecordTemplate(r));
  std::vector<std::string> heals;
  for (const auto& [slot, forms] : MembersAPlayerCanHave(gd)) {
    const CHAR_DATA& r = gd.party[PartyFormIndex(gd, static_cast<uint32_t>(slot))];
    for (int id : Known(r)) {
      const MAGIC_DATA& m = gd.magics[id];
      const int32_t pool = m.magicChoiceA == 1 ? r.hp : m.magicChoiceA == 2 ? r.mp : m.magicChoiceA == 3 ? r.statC : -1;
      if (m.usage == 0 && m.effects[10] > 0 && pool >= m.cost) heals.push_back(Utf8(r.name) + ": " + Utf8(m.name));
    }
  }
  ASSERT_FALSE(heals.empty()) << "no member the player has can heal with magic outside battle";
  EXPECT_NE(Utf8(gd.magics[1].description).find("六十點"), std::string::npos) << Utf8(gd.magics[1].description);
  EXPECT_EQ(gd.magics[1].effects[10], 60);
}

TEST_F(SampleDataTest, TheFixedPiecesTheScreensDrawHoldArt) {
  const auto menu = Archive("menu.abs");
  struct Piece {
    const char* picture;
    RECT r;
    const char* what;
  };
  const Piece pieces[] = {
      {"main.dds", {0, 0, 154, 256}, "walking panel"},        {"main.dds", {4, 103, 26, 128}, "menu spot"},
      {"main.dds", {105, 85, 127, 110}, "leave spot"},        {"main.dds", {69, 151, 91, 176}, "big map spot"},
      {"main.dds", {74, 202, 98, 226}, "zoom out spot"},      {"main.dds", {100, 192, 124, 216}, "zoom in spot"},
      {"main.dds", {170, 243, 182, 255}, "menu pressed"},     {"main.dds", {186, 238, 204, 254}, "leave pressed"},
      {"main.dds", {204, 246, 212, 254}, "big map pressed"},  {"main.dds", {218, 240, 234, 255}, "zoom out pressed"},
      {"main.dds", {235, 240, 250, 255}, "zoom in pressed"},  {"talk.dds", {0, 0, 256, 99}, "speech bubble"},
      {"talk.dds", {0, 103, 130, 145}, "name tab"},           {"talk.dds", {8, 198, 26, 218}, "next arrow"},
      {"talk.dds", {40, 198, 58, 218}, "dim next arrow"},     {"goto.dds", {0, 0, 64, 64}, "exit ring"},
      {"UI-F.dds", {341, 438, 451, 501}, "choice panel"},     {"UI-F.dds", {427, 413, 507, 430}, "overwrite prompt"},
      {"UI-F.dds", {432, 357, 512, 374}, "leave prompt"},     {"UI-E.dds", {0, 0, 256, 356}, "hero's portrait"},
      {"UI-E.dds", {6, 372, 82, 410}, "save face"},           {"UI-G.dds", {0, 438, 346, 466}, "banner strip"},
      {"UI-H.dds", {0, 0, 512, 480}, "menu background"},      {"UI-I.dds", {0, 0, 512, 480}, "shop background"},
      {"UI-J.dds", {0, 0, 128, 480}, "shop background's right"}, {"UI-J.dds", {134, 0, 262, 479}, "save background's right"},
      {"UI-J.dds", {280, 85, 290, 96}, "minus"},               {"UI-J.dds", {353, 85, 363, 96}, "pressed minus"},
      {"UI-J.dds", {317, 85, 327, 96}, "plus"},                {"UI-J.dds", {390, 85, 400, 96}, "pressed plus"},
      {"UI-J.dds", {467, 110, 475, 126}, "up arrow"},          {"UI-J.dds", {482, 110, 490, 126}, "down arrow"},
      {"UI-K.dds", {0, 0, 511, 479}, "save background"},      {"UI-L.dds", {308, 231, 511, 457}, "title picture"},
      {"UI-L.dds", {0, 0, 128, 298}, "picture screen, right"}, {"UI-L.dds", {128, 0, 256, 182}, "picture screen, lower right"},
      {"UI-M.dds", {0, 0, 512, 480}, "picture screen"},       {"UI-N.dds", {0, 0, 512, 480}, "settings background"},
      {"UI-N.dds", {0, 481, 21, 501}, "settings dot"},        {"UI-E02.dds", {385, 0, 513, 480}, "settings background's right"},
      {"UI-10.dds", {0, 0, 512, 480}, "level-up background"}, {"UI-9-1.dds", {384, 0, 512, 480}, "level-up background's right"},
      {"UI-9-1.dds", {0, 333, 193, 376}, "level-up plate"},    {"UI-9-1.dds", {0, 240, 384, 281}, "defeat panel"},
      {"UI-9.dds", {5, 325, 66, 398}, "battle portrait"},      {"AttLock1.dds", {0, 0, 128, 128}, "target marker"},
  };
  std::map<std::string, Argb> pictures;
  for (const Piece& p : pieces) {
    if (!pictures.count(p.picture)) pictures[p.picture] = Picture(menu, p.picture);
    const Argb& a = pictures[p.picture];
    ASSERT_LE(p.r.right, a.width) << p.what;
    ASSERT_LE(p.r.bottom, a.height) << p.what;
    int opaque = 0;
    std::set<uint32_t> colours;
    for (LONG y = p.r.top; y < p.r.bottom; ++y)
      for (LONG x = p.r.left; x < p.r.right; ++x) {
        opaque += a.Alpha(x, y) > 128;
        colours.insert(a.At(x, y));
      }
    EXPECT_GT(opaque, 0) << p.what;
    EXPECT_GE(colours.size(), 3u) << p.what;
  }
  // The shop's signs are four different pictures.
  const Argb& j = pictures["UI-J.dds"];
  auto same = [&](int x0, int x1) {
    for (int y = 85; y < 96; ++y)
      for (int x = 0; x < 10; ++x)
        if (j.At(x0 + x, y) != j.At(x1 + x, y)) return false;
    return true;
  };
  EXPECT_FALSE(same(280, 317)) << "minus and plus";
  EXPECT_FALSE(same(280, 353)) << "minus and pressed minus";
  EXPECT_FALSE(same(317, 390)) << "plus and pressed plus";
}

// The five cursor shapes (arrow, pressed arrow, talk, and the chest's two blinking looks) are
// different pictures, each with its point at the top left corner of its cell (the cursor is drawn
// from there) and clear around it.
TEST_F(SampleDataTest, CursorShapesDifferAndPointFromTheirCorner) {
  const Argb talk = Picture(Archive("menu.abs"), "talk.dds");
  ASSERT_GE(talk.width, 161);
  for (int i = 0; i < 5; ++i) {
    const int x0 = 1 + 32 * i, y0 = 160;
    SCOPED_TRACE(i);
    EXPECT_GT(talk.Alpha(x0 + 2, y0 + 3), 128) << "the point";
    EXPECT_EQ(talk.Alpha(x0 + 30, y0 + 1), 0) << "clear beside the point";
    EXPECT_EQ(talk.Alpha(x0 + 1, y0 + 31), 0) << "clear below the point";
    for (int k = 0; k < i; ++k) {
      int differ = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) differ += talk.At(x0 + x, y0 + y) != talk.At(1 + 32 * k + x, y0 + y);
      EXPECT_GT(differ, 20) << "shape " << i << " against " << k;
    }
  }
}

// The title picture is drawn behind the title menu: the game's name lies in the bands above and
// below the entries and their highlight (texel rows 231-260 and 428-457), and nothing of the
// picture hides behind them.
TEST_F(SampleDataTest, TheTitleNameStandsClearOfTheMenu) {
  const Argb l = Picture(Archive("menu.abs"), "UI-L.dds");
  int name = 0, hidden = 0;
  for (int y = 231; y < 457; ++y)
    for (int x = 308; x < 511; ++x) {
      const bool covered = y >= 260 && y < 428;
      const uint32_t c = l.At(x, y);
      const bool ink = l.Alpha(x, y) > 200 && ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 150;
      if (covered) hidden += l.Alpha(x, y) > 0;
      else name += ink;
    }
  EXPECT_GT(name, 200);
  EXPECT_EQ(hidden, 0);
}

// The settings background shows a ring at every value of every option (the screen puts its dot
// into the ring of the value in force) and none at the places that belong to no option. A ring is
// 14 pixels across: the rings of values 18 rows apart (the model detail's) stand clear of each
// other.
TEST_F(SampleDataTest, TheSettingsScreenShowsAPlaceForEveryValue) {
  const auto menu = Archive("menu.abs");
  const Argb left = Picture(menu, "UI-N.dds"), right = Picture(menu, "UI-E02.dds");
  // The screen as drawn at 640 x 480: design x below 512 from "UI-N.dds", the rest from
  // texels 385-513 of "UI-E02.dds".
  auto light = [&](float x, float y) {
    const int ix = int(x), iy = int(y);
    return ix < 512 ? left.Light(ix, iy) : right.Light(ix - 512 + 385, iy);
  };
  UI_LAYOUT layouts[kLayoutCount] = {};
  BuildLayouts(layouts);
  const UI_LAYOUT& settings = layouts[9];
  for (int b = 1; b < settings.buttonCount; ++b) {
    const RECT r = settings.buttons[b].screenRect;
    const float cx = r.left + 10.5f, cy = r.top + 10.0f;
    int bright = 0, beyond = 0;
    for (int k = 0; k < 16; ++k) {
      const float a = 6.2831853f * k / 16;
      bright += light(cx + 6.3f * std::cos(a), cy + 6.3f * std::sin(a)) > 150;
      beyond += light(cx + 8.5f * std::cos(a), cy + 8.5f * std::sin(a)) > 150;
    }
    const bool option = b != 12 && b != 13 && (b < 17 || b > 19);
    if (option) {
      EXPECT_GE(bright, 12) << "no ring at button " << b;
      EXPECT_LE(beyond, 2) << "the ring at button " << b << " reaches 8.5 pixels out";
      EXPECT_LT(light(cx, cy), 100) << "button " << b;
    } else {
      EXPECT_LE(bright, 2) << "a ring at button " << b << ", which sets nothing";
    }
  }
  // The dot lights the middle of the ring.
  EXPECT_GT(left.Light(10, 491), 150);
  FreeLayouts(layouts);
}

// The rows of a piece in which some texel is ink (light print on a dark piece).
int InkRows(const Argb& a, const RECT& r) {
  int rows = 0;
  for (LONG y = r.top; y < r.bottom; ++y) {
    bool ink = false;
    for (LONG x = r.left; x < r.right; ++x) ink |= a.Alpha(x, y) > 128 && a.Light(x, y) > 170;
    rows += ink;
  }
  return rows;
}

// What the screens write on or beside their pieces reads cleanly, as a player sees it: the small
// print of the enemies' kind tags and of the questions fills its piece; no frame's edge runs under
// an enemy's name; the name tab leaves the speaker's name a margin; no neighbouring piece bleeds
// into the level-up panel's right part (drawn without blending, with filtering, which takes half a
// texel from beside it); the settings screen has no footer's line through its last row and no dark
// line over the dot of a value in force.
TEST_F(SampleDataTest, ThePiecesLeaveWhatTheScreensWriteReadable) {
  const auto menu = Archive("menu.abs");
  UI_LAYOUT layouts[kLayoutCount] = {};
  BuildLayouts(layouts);
  const UI_LAYOUT& battle = layouts[kBattleLayout];

  // The wolves' kind tag (the plate of enemy id 20, button 73): its word at least 12 of its 14
  // rows tall.
  const Argb att = Picture(menu, "UI-ATT.dds");
  ASSERT_GT(battle.buttonCount, 73);
  EXPECT_GE(InkRows(att, battle.buttons[73].normalCell), 12) << "the wolves' kind tag";
  EXPECT_GE(InkRows(att, battle.buttons[71].normalCell), 12) << "the guardian's kind tag";
  // The leave and overwrite questions: at least 14 of their 17 rows tall.
  const Argb f = Picture(menu, "UI-F.dds");
  EXPECT_GE(InkRows(f, RECT{432, 357, 512, 374}), 14) << "the leave question";
  EXPECT_GE(InkRows(f, RECT{427, 413, 507, 430}), 14) << "the overwrite question";

  // The enemies' frames (both looks): clear where the battle writes a name (59 to 107 units in,
  // from the frame's top).
  const Argb ui9 = Picture(menu, "UI-9.dds");
  // The battle bar's other face of the companion and hero-form buttons (a click sends the companion
  // back), in each look: its label as tall as a command's (召喚, button 3).
  const UI_BUTTON& call = battle.buttons[3];
  const RECT commands[3] = {call.normalCell, call.hoverCell, call.pressedCell};
  const RECT alternates[3] = {{259, 326, 326, 348}, {259, 347, 326, 369}, {259, 368, 326, 390}};
  for (int look = 0; look < 3; ++look) {
    const int command = InkRows(ui9, commands[look]);
    EXPECT_GE(command, 8) << look;
    EXPECT_GE(InkRows(ui9, alternates[look]), command - 2) << "the companion's other face, look " << look;
  }
  for (int look = 0; look < 2; ++look) {
    const RECT cell = look == 0 ? battle.buttons[31].normalCell : battle.buttons[31].hoverCell;
    int edge = 0;
    for (LONG y = cell.top; y < cell.top + 2; ++y)
      for (LONG x = cell.left + 58; x < cell.left + 108; ++x) edge += ui9.Alpha(x, y) > 8;
    EXPECT_EQ(edge, 0) << "the frame's edge runs under the name, look " << look;
  }
  FreeLayouts(layouts);

  // The name tab ("talk.dds", from texel (0, 103)): the talk writes the name 5 texels in; the
  // three texels before it are the tab's dark inside, not its rim.
  const Argb talk = Picture(menu, "talk.dds");
  for (int x = 2; x < 5; ++x) {
    EXPECT_GT(talk.Alpha(x, 118), 200) << x;
    EXPECT_LT(talk.Light(x, 118), 100) << "the tab's rim at texel " << x << ", beside the name";
  }

  // The level-up panel's right part (texels 384 to 512 of "UI-9-1.dds"): the column left of it
  // has its colours.
  const Argb ui91 = Picture(menu, "UI-9-1.dds");
  int bleeding = 0;
  for (int y = 0; y < 480; ++y) bleeding += (ui91.At(383, y) & 0xFFFFFF) != (ui91.At(384, y) & 0xFFFFFF);
  EXPECT_EQ(bleeding, 0) << "rows beside the level-up panel's right part in other colours";

  // The settings screen ("UI-N.dds"): the last panel's inside is one shade from its row of
  // options down to its bottom edge (no footer's line at 454); the row above the dot is clear.
  const Argb n = Picture(menu, "UI-N.dds");
  for (int y = 446; y < 466; ++y)
    EXPECT_LE(std::abs(n.Light(40, y) - n.Light(40, 446)), 6) << "a line through the settings' last row at " << y;
  int above = 0;
  for (int x = 0; x < 21; ++x) above += n.Alpha(x, 480) > 0;
  EXPECT_EQ(above, 0) << "texels in the row above the dot";
}

TEST_F(SampleDataTest, TexturesAndIconsDecode) {
  for (const char* archive : {"texture.abs", "icon.abs"}) {
    const auto entries = Archive(archive);
    EXPECT_FALSE(entries.empty()) << archive;
    for (const auto& [name, bytes] : entries) {
      qv::img::Image image;
      EXPECT_TRUE(Decode(bytes, &image)) << archive << ": " << name;
      EXPECT_GT(image.info.width, 0u);
    }
  }
  const auto icons = Archive("icon.abs");
  for (int i = 1; i <= sample::kSampleItems; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "tool%03d.dds", i);
    EXPECT_TRUE(icons.count(name)) << name;
  }
}

// ---- fonts ----

TEST_F(SampleDataTest, FontFilesHaveTheirSizeAndInkForTheStorysText) {
  const int sizes[6] = {12, 13, 16, 19, 24, 32};
  const int rowBytes[6] = {2, 2, 2, 3, 3, 4};
  std::vector<std::vector<uint8_t>> stdFont(6);
  for (int i = 0; i < 6; ++i) {
    const size_t glyph = size_t(rowBytes[i]) * sizes[i];
    const auto spc = FileBytes(Data("font/spcfont." + std::to_string(sizes[i])));
    stdFont[i] = FileBytes(Data("font/stdfont." + std::to_string(sizes[i])));
    EXPECT_EQ(spc.size(), 768 * glyph) << sizes[i];
    EXPECT_EQ(stdFont[i].size(), size_t(0xFA00 - 0xA440) * glyph) << sizes[i];
    // Ink stays in the first N columns of the cell.
    for (size_t g = 0; g < stdFont[i].size() / glyph; g += 97)
      for (int y = 0; y < sizes[i]; ++y)
        for (int x = sizes[i]; x < rowBytes[i] * 8; ++x)
          ASSERT_FALSE(stdFont[i][g * glyph + y * rowBytes[i] + x / 8] & (0x80 >> (x % 8)))
              << "size " << sizes[i] << " glyph " << g;
  }
  // Every character of the opening's dialogue has ink at every size; an unassigned code has none.
  fixture::TempDir temp;
  fixture::ScopedDataEnv env(temp);
  fixture::ScopedGameData gd;
  ASSERT_TRUE(ReadDatabase(*gd, Data("Veltrane.dat").c_str()));
  const SCENE_DATA& scene = gd->scenes[sample::kStartScene];
  int checked = 0;
  for (int t = 0; t < scene.talkCount; ++t) {
    const auto* s = reinterpret_cast<const unsigned char*>(scene.talks[t].text);
    for (size_t k = 0; s[k] && s[k + 1]; k += 2) {
      ASSERT_TRUE(qv::IsBig5Lead(s[k]));
      const int code = (s[k] << 8) | s[k + 1];
      if (code < 0xA440) continue;  // punctuation lives in spcfont
      for (int i = 0; i < 6; ++i) {
        const size_t glyph = size_t(rowBytes[i]) * sizes[i];
        const auto first = stdFont[i].begin() + (code - 0xA440) * glyph;
        EXPECT_TRUE(std::any_of(first, first + glyph, [](uint8_t b) { return b != 0; }))
            << std::hex << code << " at " << std::dec << sizes[i];
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
  const size_t glyph16 = 32;
  const auto unassigned = stdFont[2].begin() + (0xA4FF - 0xA440) * glyph16;
  EXPECT_TRUE(std::all_of(unassigned, unassigned + glyph16, [](uint8_t b) { return b == 0; }));
}

// ---- media ----

TEST_F(SampleDataTest, MusicSoundsAndMoviesOpenWithTheirStreams) {
  std::vector<std::string> audio;
  for (int t = 1; t <= sample::kMusicTracks; ++t) {
    char name[32];
    std::snprintf(name, sizeof name, "media/%02d.ma", t);
    audio.push_back(name);
  }
  for (const char* s : {"ok", "cancel", "levelup", "gettool", "sa126", "sm000"})
    audio.push_back(std::string("sound/") + s + ".mp3");
  // Each plays on the mixer: a quarter second of it is not silent.
  qv::media::SetMixerDrive(qv::media::MixerDrive::kManual);
  for (const std::string& name : audio) {
    const std::vector<uint8_t> bytes = FileBytes(Data(name));
    const auto kind = qv::media::DetectSoundKind(bytes.data(), bytes.size());
    EXPECT_TRUE(kind == qv::media::SoundKind::kMp3 || kind == qv::media::SoundKind::kWav) << name;
    qv::media::SoundVoice voice;
    ASSERT_TRUE(voice.OpenMemory(bytes)) << name << ": " << voice.Error();
    voice.Run();
    std::vector<int16_t> mix(size_t(qv::media::kMixRate / 4) * qv::media::kMixChannels);
    qv::media::MixerPull(mix.data(), mix.size() / qv::media::kMixChannels);
    int peak = 0;
    for (int16_t v : mix) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 1000) << name;
    voice.Close();
  }
  qv::media::ShutdownAudio();
  qv::media::SetMixerDrive(qv::media::MixerDrive::kDevice);
  const auto movies = Archive("movie.abs");
  ASSERT_TRUE(movies.count("00.avi"));
  for (const auto& bytes : {movies.at("00.avi"), FileBytes(Data("start.avi"))}) {
    std::string error;
    qv::media::detail::FfInput in;
    ASSERT_TRUE(in.OpenMemory(bytes, &error)) << error;
    ASSERT_EQ(in.Format()->nb_streams, 1u);
    const AVCodecParameters* p = in.Format()->streams[0]->codecpar;
    EXPECT_EQ(p->codec_type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(p->width, 160);
    EXPECT_EQ(p->height, 120);
  }
}

// ---- the folder as a whole ----

TEST_F(SampleDataTest, TwoRunsWriteTheSameBytesAndNoScratchFiles) {
  qvtest::ScratchDir again;
  std::string error;
  ASSERT_TRUE(sample::MakeSampleData(again.Sub("sample"), &error)) << error;
  const std::vector<std::string> files = ListFiles(data_);
  ASSERT_EQ(files, ListFiles(again.Sub("sample")));
  for (const std::string& f : files) {
    EXPECT_NE(f.find(".make_"), 0u) << "scratch file left: " << f;
    EXPECT_TRUE(FileBytes(Data(f)) == FileBytes(again.Sub("sample/" + f))) << f << " differs";
  }
  for (const char* needed : {"Veltrane.dat", "Veltrane.sys", "menu.abs", "icon.abs", "tools.abs",
                             "texture.abs", "start.abs", "movie.abs", "start.avi", "font/stdfont.12",
                             "font/spcfont.32", "scene/scene026.qve", "man/man001.qva", "media/01.ma",
                             "sound/ok.mp3"})
    EXPECT_TRUE(std::count(files.begin(), files.end(), needed)) << needed;
}

TEST(SampleDataRefusal, AFolderThatCannotBeMadeIsReported) {
  qvtest::ScratchDir dir;
  const std::string blocker = dir.Write("file", "x");
  std::string error;
  EXPECT_FALSE(sample::MakeSampleData(blocker + "/sub", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
