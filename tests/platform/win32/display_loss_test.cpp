#include "win32/display_loss.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// The X library writes its requests to the server's socket. When the server has gone, the write
// must come back as an error (which the X library hands to the loss handler), not kill the
// process with SIGPIPE. Run in a child, whose signal dispositions the test may change.
TEST(DisplayLoss, AWriteToTheLostServerFailsInsteadOfKillingTheProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    qv::EndWhenDisplayGoes("probe");
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(3);
    close(pair[1]);  // the server's end
    const char request[] = "request";
    const ssize_t n = write(pair[0], request, sizeof request);
    _exit(n < 0 && errno == EPIPE ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the process died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DisplayLoss, TheTextNamesTheDisplayAndTheUnsavedWork) {
  const std::string plain = qv::DisplayLostText(":7", false);
  EXPECT_NE(plain.find("the display :7 is gone"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("not saved"), std::string::npos) << plain;
  const std::string unsaved = qv::DisplayLostText("", true);
  EXPECT_NE(unsaved.find("(unnamed)"), std::string::npos) << unsaved;
  EXPECT_NE(unsaved.find("unsaved work was not saved"), std::string::npos) << unsaved;
}

}  // namespace
