#include "clipboard_state.h"

#include <gtk/gtk.h>
#include <wx/app.h>

namespace corv {
namespace {

// The clipboard's last answer. Its owner answers through the event loop: the
// question goes out and the answer comes back later as a callback, never in a
// loop nested in the caller (wxClipboard::IsSupported runs one, in which the
// update-UI handlers ran again with the clipboard open).
struct ClipboardAnswer {
    GtkClipboard* clipboard = nullptr;
    bool holdsText = false;
    bool asking = false;         // a question is out to the owner
    bool askAgain = false;       // the clipboard changed hands while it was out
    bool toldOfChanges = false;  // the display reports a change of owner
    gint64 answeredAt = 0;       // monotonic microseconds
};

ClipboardAnswer& Answer() {
    static ClipboardAnswer answer;
    return answer;
}

void Ask();

void Answered(GtkClipboard*, GdkAtom* targets, gint count, gpointer) {
    ClipboardAnswer& a = Answer();
    a.asking = false;
    a.answeredAt = g_get_monotonic_time();
    // Any kind of text the entries' own Paste takes (UTF8_STRING, STRING, text/plain, ...).
    const bool holdsText = targets && count > 0 && gtk_targets_include_text(targets, count);
    if (holdsText != a.holdsText) {
        a.holdsText = holdsText;
        wxWakeUpIdle();
    }
    if (a.askAgain) {
        // The answer may be the previous owner's.
        a.askAgain = false;
        Ask();
    }
}

void Ask() {
    ClipboardAnswer& a = Answer();
    if (a.asking) {
        a.askAgain = true;
        return;
    }
    a.asking = true;
    // GTK answers from its cache of the owner's list when it has one (at once).
    gtk_clipboard_request_targets(a.clipboard, Answered, nullptr);
}

void OwnerChanged(GtkClipboard*, GdkEvent*, gpointer) { Ask(); }

}  // namespace

bool ClipboardHoldsText() {
    ClipboardAnswer& a = Answer();
    if (!a.clipboard) {
        a.clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        a.toldOfChanges = gdk_display_supports_selection_notification(gtk_clipboard_get_display(a.clipboard));
        g_signal_connect(a.clipboard, "owner-change", G_CALLBACK(OwnerChanged), nullptr);
        Ask();
    } else if (!a.toldOfChanges && !a.asking && g_get_monotonic_time() - a.answeredAt > G_USEC_PER_SEC) {
        // A display that does not report changes is asked again, at most once a second.
        Ask();
    }
    return a.holdsText;
}

}  // namespace corv
