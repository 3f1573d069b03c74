// The line beside a text field that tells the author where the game shows the text shorter than
// it is typed: the places that cut it (naming how many characters each holds), or the pages a
// said line takes in its speech bubble.
#pragma once
#include <cstddef>
#include <string>

#include "mfc/afxctl.h"
#include "screens/text_places.h"

// Shows in `line` the note on `utf8` (the field's text as the author typed it, of which the record
// keeps `limit` bytes) for the places the game shows `field` in: in red, and whole as the line's
// tip; an empty line when every place shows the text whole.
void ShowTextNote(CStatic& line, textplaces::Field field, const std::string& utf8, size_t limit);
