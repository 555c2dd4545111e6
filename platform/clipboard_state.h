#pragma once

namespace corv {

// Whether the clipboard holds text that Paste would insert, answered at once:
// the clipboard is not opened and its owner, another program that may be busy
// or hung, is not waited for, so that update-UI handlers may ask on every
// idle. Where the system can only ask the owner, the answer is the one it gave
// last: it is asked again whenever the clipboard changes hands, and the
// window's update-UI runs again when the answer changes.
bool ClipboardHoldsText();

}  // namespace corv
