// Screen readers reach GTK programs through ATK: names, roles and
// announcements set on GTK's own accessible objects, and the few places where
// GTK's reading of the toolkit's widgets is put right. The list's table is in
// screen_reader_table_gtk.cpp.
#include <gtk/gtk.h>
#include <wx/statbox.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "screen_reader.h"
#include "window_show.h"

namespace corv {

namespace {
AtkObject* AccessibleOf(wxWindow* window) { return gtk_widget_get_accessible(window->GetConnectWidget()); }
}  // namespace

void NameForScreenReaders(wxWindow* control, const wxString& name) {
    atk_object_set_name(AccessibleOf(control), name.utf8_str());
    if (control->GetHandle() != control->GetConnectWidget())
        atk_object_set_name(gtk_widget_get_accessible(control->GetHandle()), name.utf8_str());
}

void StatusTextForScreenReaders(wxWindow* statusBar, const wxString& text) {
    AtkObject* accessible = gtk_widget_get_accessible(statusBar->GetHandle());
    atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
    atk_object_set_name(accessible, text.utf8_str());
}

// Readers speak an object of the notification role as it comes to show, and
// keep it in their list of notifications; one such object under the status bar
// carries every outcome. It lives as long as the program: a reader may ask for
// its name after the event.
void AnnounceToScreenReaders(wxWindow* statusBar, const wxString& text) {
    static AtkObject* notification = nullptr;
    if (!notification) {
        notification = ATK_OBJECT(g_object_new(ATK_TYPE_OBJECT, nullptr));
        atk_object_set_role(notification, ATK_ROLE_NOTIFICATION);
    }
    atk_object_set_parent(notification, gtk_widget_get_accessible(statusBar->GetHandle()));
    atk_object_set_name(notification, text.utf8_str());
    atk_object_notify_state_change(notification, ATK_STATE_SHOWING, FALSE);
    atk_object_notify_state_change(notification, ATK_STATE_SHOWING, TRUE);
}

// GTK reads its link button as a push button.
void ReadAsLink(wxWindow* control) {
    atk_object_set_role(gtk_widget_get_accessible(control->GetHandle()), ATK_ROLE_LINK);
}

// GTK reads a wx dialog as a frame, and a frame is read by its title alone.
void ReadAsDialog(wxWindow* dialog) {
    atk_object_set_role(gtk_widget_get_accessible(dialog->GetHandle()), ATK_ROLE_DIALOG);
}

void KeepCaptionToItsGroup(wxStaticBox* box) {
    GtkWidget* caption =
        GTK_IS_FRAME(box->GetHandle()) ? gtk_frame_get_label_widget(GTK_FRAME(box->GetHandle())) : nullptr;
    if (!caption || !GTK_IS_LABEL(caption)) return;
    // The toolkit links a caption to the next control that takes the focus,
    // whenever it orders the focus chain; the link is undone each time.
    auto unlink = +[](GtkLabel* label, GParamSpec*, gpointer) {
        if (gtk_label_get_mnemonic_widget(label)) gtk_label_set_mnemonic_widget(label, nullptr);
    };
    g_signal_connect(caption, "notify::mnemonic-widget", G_CALLBACK(unlink), nullptr);
    unlink(GTK_LABEL(caption), nullptr, nullptr);
}

void ReadMessageBoxesByTitle() {
    // GTK names a message box by its kind; it is named by its title as it is shown.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_MESSAGE_DIALOG));
    auto named = +[](GSignalInvocationHint*, guint, const GValue* values, gpointer) -> gboolean {
        auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
        if (GTK_IS_MESSAGE_DIALOG(widget))
            if (const gchar* title = gtk_window_get_title(GTK_WINDOW(widget)); title && *title)
                atk_object_set_name(gtk_widget_get_accessible(widget), title);
        return TRUE;
    };
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, named, nullptr, nullptr);
}

namespace {
// The toolkit keeps its choice to wait in a member only its subclasses reach.
struct DeferredShow : wxTopLevelWindow {
    static constexpr bool wxTopLevelWindow::*kMember = &DeferredShow::m_deferShow;
};
}  // namespace

void ShowWithoutWaitingForTheFrame(wxTopLevelWindow* window) { window->*DeferredShow::kMember = false; }

}  // namespace corv
