#include "started_process.h"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <gtk/gtk.h>
#include <unistd.h>

namespace corv {

namespace {

// GDK marks each window with this process's id as it makes it; before the
// window is mapped (and a window manager or a search looks at it) the mark is
// made the started process's.
gboolean MarkOnMap(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 1) return TRUE;
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(widget)) return TRUE;
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !GDK_IS_X11_WINDOW(window)) return TRUE;
    GdkDisplay* display = gdk_window_get_display(window);
    const long pid = StartedProcessId();
    XChangeProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_PID"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    return TRUE;  // stays for every window to come
}

}  // namespace

void MarkWindowsWithStartedProcess() {
    if (StartedProcessId() == ::getpid()) return;  // GDK's own mark is right
    static bool hooked = false;
    if (hooked) return;
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
    const guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
    if (map == 0) return;
    g_signal_add_emission_hook(map, 0, MarkOnMap, nullptr, nullptr);
    hooked = true;
}

}  // namespace corv
