// Why the class is wrapped: GTK asks a widget's class, not the widget, for its
// accessible object (GtkWidgetClass::get_accessible), and wx makes all its own
// windows of one class (wxPizza), so a single window cannot be given an object
// of its own through GTK's public calls. The class's get_accessible is
// therefore replaced once, for that class, by one that gives the object a
// widget carries (set with GiveOwnAccessible) and otherwise calls the class's
// original, so every other widget of the class is read as before.
// What a toolkit upgrade could break: GTK 4 has no get_accessible (ATK is gone
// there; widgets name their accessible role and relations instead), and a wx
// that gave its windows several classes, or a class of their own each, would
// leave some widgets unwrapped (the wrap goes by the widget's own class and
// looks up its parents for the original). Both show at once in the screen
// reader tests: the list is read as a plain panel.
#include "own_accessible_gtk.h"

#include <map>

namespace corv {

// GTK asks a widget's class for its accessible object; the toolkit's windows
// all share one class. Widgets that carry an object of ours give that one.
GQuark OwnAccessibleQuark() {
    static const GQuark quark = g_quark_from_static_string("corv-own-accessible");
    return quark;
}

namespace {
std::map<GType, AtkObject* (*)(GtkWidget*)>& ClassesAsked() {
    static std::map<GType, AtkObject* (*)(GtkWidget*)> originals;
    return originals;
}

AtkObject* OwnOrClassAccessible(GtkWidget* widget) {
    if (auto* own = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), OwnAccessibleQuark()))) return own;
    for (GType type = G_OBJECT_TYPE(widget); type; type = g_type_parent(type)) {
        const auto original = ClassesAsked().find(type);
        if (original != ClassesAsked().end()) return original->second(widget);
    }
    return nullptr;
}

}  // namespace

void GiveOwnAccessible(GtkWidget* widget, AtkObject* accessible) {
    const GType type = G_OBJECT_TYPE(widget);
    if (!ClassesAsked().count(type)) {
        auto* klass = GTK_WIDGET_CLASS(g_type_class_peek(type));
        ClassesAsked()[type] = klass->get_accessible;
        klass->get_accessible = OwnOrClassAccessible;
    }
    g_object_set_qdata_full(G_OBJECT(widget), OwnAccessibleQuark(), accessible, g_object_unref);
}

}  // namespace corv
