#include "clipboard_state.h"

#include <windows.h>

namespace corv {

// The system keeps the list of formats itself and offers Unicode text for
// every text format; asking needs neither the clipboard opened nor its owner.
bool ClipboardHoldsText() { return ::IsClipboardFormatAvailable(CF_UNICODETEXT) != 0; }

}  // namespace corv
