#include "default_button.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace corv {

// GTK keeps the window's default widget itself once a button has taken it,
// and every entry that activates the default passes Enter on to it.
void DropDefaultButton(wxTopLevelWindow* window) {
    window->SetDefaultItem(nullptr);
    if (GtkWidget* widget = window->GetHandle(); widget && GTK_IS_WINDOW(widget))
        gtk_window_set_default(GTK_WINDOW(widget), nullptr);
}

}  // namespace corv
