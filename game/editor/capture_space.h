// The room the 3-D view's AVI recording may fill.
#pragma once
#include <cstdint>
#include <string>

// The largest file a recording is kept to: below 4 GiB, which every disk format and player of the
// AVI files the program writes can hold.
constexpr uint64_t kAviFileLimit = (uint64_t{4} << 30) - (uint64_t{64} << 20);

// Free and total bytes of the disk that holds `folder`; false when it cannot be asked.
using CaptureSpaceQuery = bool (*)(const std::string& folder, uint64_t* available, uint64_t* total);
// Replaces the system's answer (statvfs); nullptr restores it.
void SetCaptureSpaceQuery(CaptureSpaceQuery query);
// The space of the disk that holds the recording file `file` (a Windows-style path).
bool CaptureSpace(const std::string& file, uint64_t* available, uint64_t* total);
// What a recording leaves free on a disk of `total` bytes: 1 GiB, or 5 % of a smaller disk.
uint64_t CaptureSpaceMargin(uint64_t total);
