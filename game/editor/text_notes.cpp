/*
 * Converts the typed text to BIG5, cuts it to what the record keeps and shows the note on that
 * remainder in the line.
 */
#include "editor/text_notes.h"

#include "win32/text.h"

void ShowTextNote(CStatic& line, textplaces::Field field, const std::string& utf8, size_t limit) {
  if (!line.IsWindow()) return;
  const std::string big5 = qv::Utf8ToBig5(utf8);
  const std::string note = textplaces::Note(field, std::string_view(big5).substr(0, qv::Big5CutLength(big5, limit)));
  line.SetWindowText(note);
  line.SetTextColour(0xFFC00000u);
  line.SetTip(note);
}
