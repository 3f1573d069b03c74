// The texts and ramps of the system-information queries, as pure functions.
#pragma once
#include <cstddef>
#include <string>

#include "quorvex.h"

namespace qvcore {

// Copies `value` into text[size], cut to size - 1 bytes without splitting a UTF-8 character;
// returns the bytes written (without the terminator).
QUORVEX_API size_t PutText(char* text, size_t size, const std::string& value);
QUORVEX_API std::string WindowInfoText(OS_TYPE type, const std::string& product,
                                       const std::string& version, const std::string& build);
// From EDX of identification functions 1 and 0x80000001.
QUORVEX_API std::string CpuTypeText(DWORD edx1, DWORD edxExtended);
QUORVEX_API std::string DiskSizeText(const std::string& root, uint64_t freeBytes, uint64_t totalBytes);
// Device ramp: i x value, stopping at 65535; GDI ramp: i x value, stopping at 512.
QUORVEX_API void GammaRamp(int value, WORD ramp[256]);
QUORVEX_API void GdiGammaRamp(int value, WORD ramp[256]);

}  // namespace qvcore
