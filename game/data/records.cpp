/*
 * Cuts BIG5 texts to fixed record buffers and manages the point array a BOX owns:
 * SetBoxPointStorage replaces it, and both BoxPoint accessors check indexes against the
 * pointStorage it sets.
 */
#include "data/records.h"

#include <cstdlib>
#include <cstring>

#include "data/alloc.h"
#include "win32/text.h"

void SetRecordText(char* dst, size_t n, const char* src) {
  if (n == 0) return;
  std::memset(dst, 0, n);
  qv::Big5CopyTruncate(dst, n, src ? std::string_view(src) : std::string_view());
}

VEC3* BoxPoint(EVENT_BOX& box, int i) {
  if (!box.points || i < 0 || i >= box.pointStorage) return nullptr;
  return &box.points[i];
}

const VEC3* BoxPoint(const EVENT_BOX& box, int i) {
  if (!box.points || i < 0 || i >= box.pointStorage) return nullptr;
  return &box.points[i];
}

bool SetBoxPointStorage(EVENT_BOX& box, int count) {
  if (count < 0 || count > 0xFFFF) return false;
  VEC3* p = nullptr;
  if (count > 0) {
    p = CheckedCallocT<VEC3>(count, "BOX points");
  }
  std::free(box.points);
  box.points = p;
  // The cast loses nothing, because counts above 0xFFFF were refused at the top.
  box.pointStorage = static_cast<uint16_t>(count);
  return true;
}
