/*
 * Looks up character and magic names for the record lists, giving empty text while no game data is
 * set.
 */
#include "editor/editor_panels.h"

namespace {
template <typename T>
std::string NameIn(const T* table, int count, int index) {
  // An index equal to count is already past the table's end.
  if (!table || index < 0 || index >= count) return std::string();
  return FieldText(table[index].name);
}
}  // namespace


// ---- the attribute database's lists --------------------------------------------------------

std::string CharList::RecordName(int i) const { return m_Data ? NameIn(m_Data->characters, kCharacterCount, i) : ""; }
std::string MagicList::RecordName(int i) const { return m_Data ? NameIn(m_Data->magics, kMagicCount, i) : ""; }
