// A page the program draws itself, read as a document: an ATK text object over
// the page's plain text, which readers read by character, word and line.
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include <string>

#include "own_accessible_gtk.h"
#include "screen_reader.h"

extern "C" {

struct CorvDocument {
    GtkWidgetAccessible parent;
    gchar* text;   // UTF-8
    glong length;  // in characters
    glong caret;   // the reading place: the start of a line
};
struct CorvDocumentClass {
    GtkWidgetAccessibleClass parent_class;
};

static void corv_document_text_init(AtkTextIface* iface);
G_DEFINE_TYPE_WITH_CODE(CorvDocument, corv_document, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, corv_document_text_init))

}  // extern "C"

namespace corv {
namespace {

CorvDocument* DocumentOf(AtkText* text) { return reinterpret_cast<CorvDocument*>(text); }

const gchar* At(CorvDocument* doc, glong offset) { return g_utf8_offset_to_pointer(doc->text, offset); }

gchar* Slice(CorvDocument* doc, glong start, glong end) {
    start = CLAMP(start, 0, doc->length);
    end = end < 0 ? doc->length : CLAMP(end, start, doc->length);
    const gchar* from = At(doc, start);
    return g_strndup(from, static_cast<gsize>(At(doc, end) - from));
}

gunichar CharAt(CorvDocument* doc, glong offset) { return g_utf8_get_char(At(doc, offset)); }

// The piece of the given granularity around offset: a character, a word (with
// the blanks after it) or a line (with its line end).
gchar* Piece(CorvDocument* doc, AtkTextGranularity granularity, gint offset, gint* start, gint* end) {
    glong from = CLAMP(offset, 0, doc->length), to = from;
    switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR: to = from < doc->length ? from + 1 : from; break;
    case ATK_TEXT_GRANULARITY_WORD:
        while (from > 0 && !g_unichar_isspace(CharAt(doc, from - 1))) --from;
        while (to < doc->length && !g_unichar_isspace(CharAt(doc, to))) ++to;
        while (to < doc->length && g_unichar_isspace(CharAt(doc, to)) && CharAt(doc, to) != '\n') ++to;
        break;
    default:  // sentences, lines and paragraphs: the page's lines
        while (from > 0 && CharAt(doc, from - 1) != '\n') --from;
        while (to < doc->length && CharAt(doc, to) != '\n') ++to;
        if (to < doc->length) ++to;
        break;
    }
    *start = static_cast<gint>(from);
    *end = static_cast<gint>(to);
    return Slice(doc, from, to);
}

AtkTextGranularity GranularityOf(AtkTextBoundary boundary) {
    switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR: return ATK_TEXT_GRANULARITY_CHAR;
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END: return ATK_TEXT_GRANULARITY_WORD;
    default: return ATK_TEXT_GRANULARITY_LINE;
    }
}

class AtkDocumentReading : public DocumentForScreenReaders {
public:
    explicit AtkDocumentReading(wxWindow* page) {
        GtkWidget* widget = page->GetConnectWidget();
        m_accessible = ATK_OBJECT(g_object_new(corv_document_get_type(), "widget", widget, nullptr));
        atk_object_initialize(m_accessible, widget);
        atk_object_set_role(m_accessible, ATK_ROLE_DOCUMENT_TEXT);
        GiveOwnAccessible(widget, m_accessible);
    }
    void PageShown(const wxString& title, const wxString& text) override {
        auto* doc = reinterpret_cast<CorvDocument*>(m_accessible);
        const glong old = doc->length;
        g_free(doc->text);
        doc->text = g_strdup(text.utf8_str());
        doc->length = g_utf8_strlen(doc->text, -1);
        atk_object_set_name(m_accessible, title.utf8_str());
        doc->caret = 0;
        if (old > 0) g_signal_emit_by_name(m_accessible, "text-changed::delete", 0, static_cast<gint>(old));
        g_signal_emit_by_name(m_accessible, "text-changed::insert", 0, static_cast<gint>(doc->length));
        g_signal_emit_by_name(m_accessible, "text-caret-moved", 0);
    }

    void MoveReadingPlace(int lines) override {
        auto* doc = reinterpret_cast<CorvDocument*>(m_accessible);
        glong at = doc->caret;
        for (; lines > 0 && at < doc->length; --lines) {  // to the start of the next line, if any
            glong next = at;
            while (next < doc->length && CharAt(doc, next) != '\n') ++next;
            if (next + 1 >= doc->length) break;
            at = next + 1;
        }
        for (; lines < 0 && at > 0; ++lines) {  // to the start of the line before
            glong previous = at - 1;
            while (previous > 0 && CharAt(doc, previous - 1) != '\n') --previous;
            at = previous;
        }
        if (at == doc->caret) return;  // at an end: nothing new to read
        doc->caret = at;
        g_signal_emit_by_name(m_accessible, "text-caret-moved", static_cast<gint>(at));
    }

private:
    AtkObject* m_accessible;  // the widget holds it
};

}  // namespace

std::unique_ptr<DocumentForScreenReaders> ShowDocumentToScreenReaders(wxWindow* page) {
    return std::make_unique<AtkDocumentReading>(page);
}

}  // namespace corv

extern "C" {

static void corv_document_init(CorvDocument* doc) {
    doc->text = g_strdup("");
    doc->length = 0;
    doc->caret = 0;
}

static void corv_document_finalize(GObject* object) {
    g_free(reinterpret_cast<CorvDocument*>(object)->text);
    G_OBJECT_CLASS(corv_document_parent_class)->finalize(object);
}

static void corv_document_class_init(CorvDocumentClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = corv_document_finalize;
}

static void corv_document_text_init(AtkTextIface* iface) {
    iface->get_text = [](AtkText* text, gint start, gint end) {
        return corv::Slice(corv::DocumentOf(text), start, end);
    };
    iface->get_character_count = [](AtkText* text) { return static_cast<gint>(corv::DocumentOf(text)->length); };
    iface->get_character_at_offset = [](AtkText* text, gint offset) {
        CorvDocument* doc = corv::DocumentOf(text);
        return offset >= 0 && offset < doc->length ? corv::CharAt(doc, offset) : gunichar(0);
    };
    iface->get_caret_offset = [](AtkText* text) { return static_cast<gint>(corv::DocumentOf(text)->caret); };
    // One run of plain text: readers that split what they read by runs read
    // the line whole, not character by character.
    iface->get_run_attributes = [](AtkText* text, gint, gint* start, gint* end) -> AtkAttributeSet* {
        *start = 0;
        *end = static_cast<gint>(corv::DocumentOf(text)->length);
        return nullptr;
    };
    iface->get_default_attributes = [](AtkText*) -> AtkAttributeSet* { return nullptr; };
    iface->get_string_at_offset = [](AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                                     gint* end) {
        return corv::Piece(corv::DocumentOf(text), granularity, offset, start, end);
    };
    iface->get_text_at_offset = [](AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
        return corv::Piece(corv::DocumentOf(text), corv::GranularityOf(boundary), offset, start, end);
    };
}

}  // extern "C"
