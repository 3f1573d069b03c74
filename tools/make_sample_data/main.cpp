// make_sample_data DIR: writes the sample game's data folder into DIR.
#include <cstdio>
#include <cstring>
#include <string>

#include "sample_data.h"

// Turns the outcome into an exit status: 0 for success or a request for help, 1 when generation
// fails, with its reason on stderr, 2 for wrong usage.
int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: make_sample_data DIR\n  writes the sample game's data folder into DIR\n");
    return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  std::string error;
  if (!sample::MakeSampleData(argv[1], &error)) {
    std::fprintf(stderr, "make_sample_data: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
