/*
 * Runs the text log against real files in a scratch directory, reading them back after appends,
 * emptying, failed opens and writes from several threads.
 */
#include "win32/textlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/scratch_dir.h"

namespace {

TEST(TextLog, AppendsLinesAndEmpties) {
  qvtest::ScratchDir dir;
  // Text present before the log exists must survive the first write, so a truncating open fails
  // the test.
  dir.Write("debug.txt", "from an earlier run\n");
  qv::TextLog log(dir.Sub("debug.txt"));
  ASSERT_TRUE(log.Write("first"));
  EXPECT_EQ(dir.Read("debug.txt"), "from an earlier run\nfirst\n");
  ASSERT_TRUE(log.Empty());
  EXPECT_EQ(dir.Read("debug.txt"), "");
  ASSERT_TRUE(log.Writef("[ Time: %d ] %s", 42, "scene"));
  ASSERT_TRUE(log.Write("100% done"));  // not a format
  EXPECT_EQ(dir.Read("debug.txt"), "[ Time: 42 ] scene\n100% done\n");
}

TEST(TextLog, EmptyCreatesAndFailuresAreReported) {
  qvtest::ScratchDir dir;
  qv::TextLog log(dir.Sub("Quorvex Engine.txt"));
  ASSERT_TRUE(log.Empty());
  EXPECT_TRUE(std::filesystem::exists(dir.Sub("Quorvex Engine.txt")));
  qv::TextLog nowhere(dir.Sub("no/folder/log.txt"));
  EXPECT_FALSE(nowhere.Write("x"));
  EXPECT_FALSE(nowhere.Empty());
  EXPECT_FALSE(qv::TextLog().Write("x"));
}

TEST(TextLog, LinesFromSeveralThreadsStayWhole) {
  qvtest::ScratchDir dir;
  qv::TextLog log(dir.Sub("log.txt"));
  const std::string line(200, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) log.Write(line);
    });
  for (auto& t : threads) t.join();
  std::string text = dir.Read("log.txt");
  // 4 threads of 50 lines, each 200 characters and a newline, make 40200 bytes; a lost line shows
  // here.
  EXPECT_EQ(text.size(), 4u * 50u * (line.size() + 1));
  size_t pos = 0;
  // The total size would not reveal interleaved lines, so each newline's position is checked too.
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // Must stop the test: npos + 1 wraps to 0 and the loop would start over.
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(nl - pos, line.size());
    pos = nl + 1;
  }
}

}  // namespace
