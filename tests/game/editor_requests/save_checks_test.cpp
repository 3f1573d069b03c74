// What the editor's save looks at before and after it writes: the database file it has open is
// written over only while it is the file the editor read or last wrote (else the author is asked,
// and no keeps both the file and the work), and commands left naming a deleted BOX are told with
// where they are.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "data/command_blocks.h"
#include "data/db_images.h"
#include "editor/authored_data.h"
#include "fixtures/db_bytes.h"
#include "fixtures/scratch_dir.h"
#include "game/editor/editor_program_fixture.h"
#include "runtime/file_faults.h"
#include "win32/msgbox.h"

namespace {

using fixture::BoxSpec;
using fixture::CommandSpec;
using fixture::SceneSpec;

std::vector<std::string> g_messages;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}
timespec ChangedAt(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}
void SetChangedAt(const std::string& path, timespec t) {
  const timespec times[2] = {t, t};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Scene 0: a story BOX whose first command moves BOX 0; `deleted` makes BOX 0 a deleted BOX.
std::vector<uint8_t> TestDatabase(bool deleted) {
  SceneSpec s;
  s.name = "village";
  BoxSpec person;
  person.name = "hunter";
  person.type = deleted ? BOX_DELETED : BOX_CHARACTER;
  BoxSpec story;
  story.name = "elder";
  story.type = BOX_STORY;
  CommandSpec move;
  move.text = "move hunter";
  move.code = CMD_MOVE;
  move.block.assign(CommandBlockSize(CMD_MOVE), 0);
  story.commands = {move};
  s.boxes = {person, story};
  return fixture::DatabaseBytes({s});
}

class SaveChecks : public edtest::EditorProgramTest {
 protected:
  void SetUp() override {
    g_messages.clear();
    oldHook_ = qv::SetMessageBoxHook([](const char* text, const char*, UINT) {
      g_messages.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override { qv::SetMessageBoxHook(oldHook_); }
  void Open(const std::vector<uint8_t>& db) {
    original_.assign(db.begin(), db.end());
    Write(file(), original_);
    StartEditor();
  }
  std::string file() { return dir_.File("Veltrane.dat"); }
  // The author's own edit: item 3's name.
  void Edit(const char* name) {
    ed().authored.Begin(gd());
    StoreFieldText(gd().items[3].name, 32, name);
    ed().authored.End(gd());
  }
  // 存檔 from the menu, the save dialog answered with the open file; `answers` the questions after.
  void Save(std::vector<bool> answers = {}) {
    modal_.Push({true, file(), 0});
    for (bool a : answers) modal_.Push({a, "", 0});
    Post(MODE_TOOL, TOOL_SAVE_DAT);
    view().UpdateFrame();
  }
  int Questions() const {
    int n = 0;
    for (const auto& c : modal_.calls) n += c.kind == "yesno" ? 1 : 0;
    return n;
  }
  std::string Status() { return ed().StatusBar().GetText(kSelectionPart); }
  std::string original_;
  qv::MessageBoxHook oldHook_ = nullptr;
};

// The file changed by another program between the read and the save, each way it can be; the
// author answers no (the file and the work stay), then yes (the work is written).
struct CHANGE {
  const char* what;
  void (*change)(const std::string& path, const std::string& original);
  const char* said;  // what the question says of the file
};
const CHANGE kChanges[] = {
    {"same_size_other_bytes_time_put_back",
     [](const std::string& path, const std::string& original) {
       const timespec t = ChangedAt(path);
       std::string other = original;
       other[kItemOffset + 2 * kItemImage] = 'X';  // item 2's name
       Write(path, other);
       SetChangedAt(path, t);
     },
     "改過"},
    {"same_bytes_new_time",
     [](const std::string& path, const std::string&) {
       timespec t = ChangedAt(path);
       t.tv_sec -= 100;
       SetChangedAt(path, t);
     },
     "改過"},
    {"replaced_by_another_editors_save",
     [](const std::string& path, const std::string& original) {
       std::string other = original;
       other[kItemOffset + 1 * kItemImage] = 'Y';
       Write(path + ".other", other);
       std::rename((path + ".other").c_str(), path.c_str());
     },
     "改過"},
    {"removed", [](const std::string& path, const std::string&) { std::remove(path.c_str()); }, "刪除"},
};

void PrintTo(const CHANGE& c, std::ostream* os) { *os << c.what; }

class SaveOverChangedFile : public SaveChecks, public ::testing::WithParamInterface<CHANGE> {};

TEST_P(SaveOverChangedFile, IsReplacedOnlyWhenTheAuthorSaysSo) {
  const CHANGE& c = GetParam();
  Open(TestDatabase(false));
  Edit("mine");
  c.change(file(), original_);
  const std::string outside = Bytes(file());
  const bool there = fixture::Exists(file());
  // No: nothing is written, the work stays unsaved.
  Save({false});
  ASSERT_EQ(Questions(), 1);
  EXPECT_NE(modal_.calls.back().start.find(c.said), std::string::npos) << modal_.calls.back().start;
  // Enter never writes over a file that is there.
  EXPECT_EQ(modal_.calls.back().enter, there ? ModalService::kEnterNo : ModalService::kEnterYes);
  EXPECT_EQ(fixture::Exists(file()), there);
  EXPECT_EQ(Bytes(file()), outside);
  EXPECT_TRUE(ed().authored.Dirty());
  EXPECT_NE(Status().find("未存檔"), std::string::npos) << Status();
  // Yes: the author's work is written, and is what the next save compares with.
  Save({true});
  EXPECT_EQ(Questions(), 2);
  EXPECT_NE(Bytes(file()).find("mine"), std::string::npos);
  EXPECT_FALSE(ed().authored.Dirty());
  Edit("mine again");
  Save();
  EXPECT_EQ(Questions(), 2);
  EXPECT_NE(Bytes(file()).find("mine again"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Changes, SaveOverChangedFile, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<CHANGE>& info) { return std::string(info.param.what); });

// Another editor's save lands while the author is asked about the file: the file is looked at
// again right before it is replaced, and the author is asked again about the file as it now is.
TEST_F(SaveChecks, AFileChangedWhileTheAuthorIsAskedIsAskedAboutAgain) {
  struct Meanwhile : ScriptedModalService {
    std::function<void()> atQuestion;  // what another program does while the question is up
    bool YesNo(const std::string& text, const std::string& caption, EnterAnswer enter) override {
      if (atQuestion) std::exchange(atQuestion, nullptr)();
      return ScriptedModalService::YesNo(text, caption, enter);
    }
  } asking;
  Open(TestDatabase(false));
  Edit("mine");
  kChanges[0].change(file(), original_);
  std::string third;
  asking.atQuestion = [&] {
    kChanges[2].change(file(), original_);
    third = Bytes(file());
  };
  ModalService* before = SetModalService(&asking);
  asking.Push({true, file(), 0});  // the save dialog
  asking.Push({true, "", 0});      // yes, over the file as it was when asked
  asking.Push({false, "", 0});     // no, over the file as it now is
  Post(MODE_TOOL, TOOL_SAVE_DAT);
  view().UpdateFrame();
  SetModalService(before);
  int questions = 0;
  for (const auto& c : asking.calls) questions += c.kind == "yesno" ? 1 : 0;
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(Bytes(file()), third) << "the file another editor saved meanwhile was replaced unasked";
  EXPECT_TRUE(ed().authored.Dirty());
}

// The database cannot be written (a full disk): the option file beside it is not written either,
// and the author is told why.
TEST_F(SaveChecks, ASaveOntoAFullDiskWritesNeitherFileAndSaysWhy) {
  const std::string options = dir_.File("Veltrane.sys");
  Write(options, std::string(10, '\0'));
  Open(TestDatabase(false));
  const std::string optionsBefore = Bytes(options);
  Edit("mine");
  gd().wireframe = gd().wireframe ? 0 : 1;  // an option the save would write
  const std::string small = dir_.File("small");
  qvtest::SmallDisk disk(small, 64 * 1024);
  modal_.Push({true, small + "/Veltrane.dat", 0});
  Post(MODE_TOOL, TOOL_SAVE_DAT);
  view().UpdateFrame();
  const std::string reason = WriteErrorText(disk.Mounted() ? ENOSPC : EFBIG);
  EXPECT_FALSE(fixture::Exists(small + "/Veltrane.dat"));
  EXPECT_EQ(Bytes(options), optionsBefore) << "the options were written beside a database that was not";
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find(reason), std::string::npos) << g_messages[0];
  EXPECT_NE(Status().find("存檔失敗"), std::string::npos) << Status();
  EXPECT_NE(Status().find(reason), std::string::npos) << Status();
  EXPECT_TRUE(ed().authored.Dirty());
}

// The database is written but its option file cannot be: the author is told that, and why.
TEST_F(SaveChecks, AnOptionFileThatCannotBeWrittenIsTold) {
  Open(TestDatabase(false));
  const std::string options = dir_.File("Veltrane.sys");
  std::remove(options.c_str());
  ASSERT_EQ(::mkdir(options.c_str(), 0755), 0);  // a folder where the option file goes
  Edit("mine");
  Save();
  EXPECT_NE(Bytes(file()).find("mine"), std::string::npos);
  EXPECT_FALSE(ed().authored.Dirty());
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("選項檔"), std::string::npos) << g_messages[0];
  EXPECT_NE(g_messages[0].find(WriteErrorText(EISDIR)), std::string::npos) << g_messages[0];
  EXPECT_NE(Status().find("已存檔"), std::string::npos) << Status();
  EXPECT_NE(Status().find("選項檔沒有寫入"), std::string::npos) << Status();
}

// An option file that did not read is written over only when the author says so, after the
// database was written; Enter on that question is no.
TEST_F(SaveChecks, AnOptionFileThatDidNotReadIsWrittenOverOnlyOnYes) {
  const std::string options = dir_.File("Veltrane.sys");
  Write(options, "bad");
  Open(TestDatabase(false));
  Edit("mine");
  Save({false});
  ASSERT_EQ(Questions(), 1);
  EXPECT_NE(modal_.calls.back().start.find("選項檔"), std::string::npos) << modal_.calls.back().start;
  EXPECT_EQ(modal_.calls.back().enter, ModalService::kEnterNo);
  EXPECT_NE(Bytes(file()).find("mine"), std::string::npos);
  EXPECT_EQ(Bytes(options), "bad");
  Save({true});
  EXPECT_EQ(Questions(), 2);
  EXPECT_EQ(Bytes(options).size(), 10u);
}

TEST_F(SaveChecks, TheFileAsReadOrLastWrittenIsSavedOverWithoutAQuestion) {
  Open(TestDatabase(false));
  Edit("first");
  Save();
  Edit("second");
  Save();
  EXPECT_EQ(Questions(), 0);
  EXPECT_NE(Bytes(file()).find("second"), std::string::npos);
  EXPECT_TRUE(g_messages.empty());
}

// The editor opened in a folder without a database begins a new one; a database another program
// made there meanwhile is not written over unasked.
TEST_F(SaveChecks, ADatabaseMadeMeanwhileWhereTheNewOneGoesIsAskedAbout) {
  StartEditor();
  Edit("new work");
  const std::vector<uint8_t> other = TestDatabase(false);
  Write(file(), std::string(other.begin(), other.end()));
  Save({false});
  ASSERT_EQ(Questions(), 1);
  EXPECT_EQ(Bytes(file()), std::string(other.begin(), other.end()));
  Save({true});
  EXPECT_NE(Bytes(file()).find("new work"), std::string::npos);
}

TEST_F(SaveChecks, ASaveWithCommandsNamingADeletedBoxSaysWhereTheyAre) {
  Open(TestDatabase(true));
  Edit("mine");
  Save();
  EXPECT_NE(Bytes(file()).find("mine"), std::string::npos);  // saved all the same
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("場景 000 BOX 001「elder」 指令 00: move hunter"), std::string::npos) << g_messages[0];
  EXPECT_NE(Status().find("1 個指令"), std::string::npos) << Status();
}

TEST_F(SaveChecks, ASaveWithoutSuchCommandsSaysNothingMore) {
  Open(TestDatabase(false));
  Edit("mine");
  Save();
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(Status().find("指令"), std::string::npos) << Status();
}

}  // namespace
