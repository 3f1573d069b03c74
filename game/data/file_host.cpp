/*
 * Reads the local clock and hands out one shared default host, built on first use.
 */
#include "data/file_host.h"

#include <ctime>

TIME_OF_DAY GameFileHost::LocalTimeOfDay() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return TIME_OF_DAY{tm.tm_hour, tm.tm_min, tm.tm_sec};
}

GameFileHost& NullGameFileHost() {
  static GameFileHost host;
  return host;
}
