#pragma once

// Inside the GTK screen-reader layer: an accessible object of ours in place of
// the one GTK would make for a widget.
#include <gtk/gtk.h>

namespace corv {

// The widget gives accessible (which it keeps a reference to) whenever GTK asks
// for its accessible object. The toolkit's windows all share one widget class,
// so the class's get_accessible is wrapped once, for every widget of that class:
// widgets without an object of ours still get the class's own.
void GiveOwnAccessible(GtkWidget* widget, AtkObject* accessible);
GQuark OwnAccessibleQuark();

}  // namespace corv
