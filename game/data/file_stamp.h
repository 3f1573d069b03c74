// What a program knows of a file it read or wrote: whether it was there, its size, when it was
// last changed and a hash of its bytes. Before the editor writes over the database it has open, it
// compares the file on disk with the stamp it took when it read (or last wrote) it: a file another
// program changed, replaced or removed meanwhile is not written over unasked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FILE_STAMP {
  bool taken = false;   // a stamp was taken at all
  bool exists = false;  // the file was there
  uint64_t size = 0;
  int64_t changedNs = 0;  // its time of last change (modification), nanoseconds
  uint64_t hash = 0;      // of its bytes
};

// A 64-bit hash of the bytes (FNV-1a).
uint64_t HashBytes(const uint8_t* data, size_t size);
// The file as it stands now (path through the resolver): its bytes are read and hashed. A file
// that is there but cannot be read is there with hash 0.
FILE_STAMP StampFile(const std::string& windowsPath);
// The stamp of a file whose bytes are at hand (just read or written): size and time from the
// file, the hash of `bytes`. A file that is not there gives a stamp that says so.
FILE_STAMP StampWithBytes(const std::string& windowsPath, const uint8_t* bytes, size_t size);
// True when both stamps say the same file: both absent, or the same size, time and hash.
bool SameFile(const FILE_STAMP& a, const FILE_STAMP& b);
// The same file by its name: both paths resolved to absolute ones (a file replaced by another of
// its name is the same file).
bool SamePath(const std::string& a, const std::string& b);
