#pragma once

class wxTextCtrl;

namespace corv {

// Keeps a single-line field to one line: a line break that arrives by pasting
// (CR, LF or CR LF) becomes one blank, with the cursor where the paste left it.
// With capitals, typed letters are turned into capitals as they are typed, in
// the key path, so that the cursor and the selection behave as for any typing;
// pasted letters are turned afterwards, keeping cursor and selection.
void MakeSingleLine(wxTextCtrl* field, bool capitals = false);

}  // namespace corv
