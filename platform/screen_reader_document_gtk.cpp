// A page the program draws itself, read as a web document: an ATK text object
// over the page's plain text (read by character, word and line), with its
// headings and links as child objects in page order, so that a reader's
// structural navigation (headings by level, links) finds them, and the links
// as the document's hypertext, each with an action that follows it.
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include <string>
#include <vector>

#include "own_accessible_gtk.h"
#include "screen_reader.h"

namespace corv {
struct PageParts;
}

extern "C" {

struct CorvText {  // UTF-8 text and its length in characters
    gchar* text;
    glong length;
};

struct CorvDocument {
    GtkWidgetAccessible parent;
    CorvText body;
    glong caret;             // the reading place
    corv::PageParts* parts;  // its headings and links
};
struct CorvDocumentClass {
    GtkWidgetAccessibleClass parent_class;
};

// A heading or a link of the page.
struct CorvPart {
    AtkObject parent;
    CorvDocument* document;  // none once its page is gone
    CorvText body;
    glong start, end;  // in the document's text
    gint index;        // among the document's children
    gint level;        // a heading's; 0 for a link
    gint link;         // among the document's links; -1 for a heading
    gchar* href;
    AtkHyperlink* hyperlink;  // a link's, made when first asked for
};
struct CorvPartClass {
    AtkObjectClass parent_class;
};
using CorvLinkPart = CorvPart;
using CorvLinkPartClass = CorvPartClass;

struct CorvHyperlink {
    AtkHyperlink parent;
    CorvPart* part;  // not held: the part holds this
};
struct CorvHyperlinkClass {
    AtkHyperlinkClass parent_class;
};

static void corv_text_init(AtkTextIface* iface);
static void corv_hypertext_init(AtkHypertextIface* iface);
static void corv_component_init(AtkComponentIface* iface);
static void corv_action_init(AtkActionIface* iface);
static void corv_hyperlink_impl_init(AtkHyperlinkImplIface* iface);
G_DEFINE_TYPE_WITH_CODE(CorvDocument, corv_document, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, corv_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_HYPERTEXT, corv_hypertext_init))
G_DEFINE_TYPE_WITH_CODE(CorvPart, corv_part, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, corv_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, corv_component_init))
G_DEFINE_TYPE_WITH_CODE(CorvLinkPart, corv_link_part, corv_part_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, corv_action_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_HYPERLINK_IMPL, corv_hyperlink_impl_init))
G_DEFINE_TYPE(CorvHyperlink, corv_hyperlink, ATK_TYPE_HYPERLINK)

}  // extern "C"

namespace corv {

struct PageParts {
    std::vector<CorvPart*> children;  // headings and links in page order; held
    std::vector<CorvPart*> links;     // the links among them
    std::vector<CorvPart*> headings;  // and the headings
    int focused = -1;                 // the link the keyboard is on
    int heading = -1;                 // the heading the keyboard went to
    ReadablePage* source = nullptr;   // none once the page's reading is gone
    wxWindow* page = nullptr;
};

namespace {

CorvPart* PartOf(gpointer object) { return reinterpret_cast<CorvPart*>(object); }
CorvDocument* DocumentOf(gpointer object) { return reinterpret_cast<CorvDocument*>(object); }
bool IsPart(gpointer object) { return G_TYPE_CHECK_INSTANCE_TYPE(object, corv_part_get_type()); }
CorvText* BodyOf(AtkText* text) { return IsPart(text) ? &PartOf(text)->body : &DocumentOf(text)->body; }

void SetText(CorvText* body, const char* utf8) {
    g_free(body->text);
    body->text = g_strdup(utf8);
    body->length = g_utf8_strlen(body->text, -1);
}

const gchar* At(const CorvText* body, glong offset) { return g_utf8_offset_to_pointer(body->text, offset); }

gchar* Slice(const CorvText* body, glong start, glong end) {
    start = CLAMP(start, 0, body->length);
    end = end < 0 ? body->length : CLAMP(end, start, body->length);
    const gchar* from = At(body, start);
    return g_strndup(from, static_cast<gsize>(At(body, end) - from));
}

gunichar CharAt(const CorvText* body, glong offset) { return g_utf8_get_char(At(body, offset)); }

// The piece of the given granularity around offset: a character, a word (with
// the blanks after it) or a line (with its line end).
gchar* Piece(const CorvText* body, AtkTextGranularity granularity, gint offset, gint* start, gint* end) {
    glong from = CLAMP(offset, 0, body->length), to = from;
    switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR: to = from < body->length ? from + 1 : from; break;
    case ATK_TEXT_GRANULARITY_WORD:
        while (from > 0 && !g_unichar_isspace(CharAt(body, from - 1))) --from;
        while (to < body->length && !g_unichar_isspace(CharAt(body, to))) ++to;
        while (to < body->length && g_unichar_isspace(CharAt(body, to)) && CharAt(body, to) != '\n') ++to;
        break;
    default:  // sentences, lines and paragraphs: the page's lines
        while (from > 0 && CharAt(body, from - 1) != '\n') --from;
        while (to < body->length && CharAt(body, to) != '\n') ++to;
        if (to < body->length) ++to;
        break;
    }
    *start = static_cast<gint>(from);
    *end = static_cast<gint>(to);
    return Slice(body, from, to);
}

AtkTextGranularity GranularityOf(AtkTextBoundary boundary) {
    switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR: return ATK_TEXT_GRANULARITY_CHAR;
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END: return ATK_TEXT_GRANULARITY_WORD;
    default: return ATK_TEXT_GRANULARITY_LINE;
    }
}

CorvPart* PartOfLink(AtkHyperlink* link) { return reinterpret_cast<CorvHyperlink*>(link)->part; }

bool PageHasFocus(const PageParts* parts) {
    return parts && parts->page && gtk_widget_has_focus(parts->page->GetConnectWidget());
}

CorvPart* MakePart(CorvDocument* doc, const wxString& text, const PageForScreenReaders::Part& where, int link) {
    CorvPart* part = PartOf(g_object_new(link >= 0 ? corv_link_part_get_type() : corv_part_get_type(), nullptr));
    part->document = doc;
    SetText(&part->body, text.utf8_str());
    part->start = where.start;
    part->end = where.end;
    part->level = link >= 0 ? 0 : where.level;
    part->link = link;
    part->href = g_strdup(where.href.utf8_str());
    auto* object = ATK_OBJECT(part);
    object->role = link >= 0 ? ATK_ROLE_LINK : ATK_ROLE_HEADING;
    atk_object_set_name(object, part->body.text);
    return part;
}

// The toolkit's own lists beside a page (its contents, the search results)
// have cells that give no header cells: asked for them (a reader asks as a
// cell takes the focus), they answer with none at all where the bridge to
// readers expects a list, and GLib reports an assertion. They answer with an
// empty list instead. Each kind of cell has its own copy of the calls.
using HeaderCells = GPtrArray* (*)(AtkTableCell*);
std::vector<std::pair<AtkTableCellIface*, std::pair<HeaderCells, HeaderCells>>>& Originals() {
    static std::vector<std::pair<AtkTableCellIface*, std::pair<HeaderCells, HeaderCells>>> originals;
    return originals;
}
template <bool kColumn>
GPtrArray* HeaderCellsOrNone(AtkTableCell* cell) {
    for (const auto& [iface, calls] : Originals())
        if (iface == ATK_TABLE_CELL_GET_IFACE(cell)) {
            const HeaderCells original = kColumn ? calls.first : calls.second;
            if (GPtrArray* cells = original ? original(cell) : nullptr) return cells;
        }
    return g_ptr_array_new_with_free_func(g_object_unref);
}
void ListCellsGiveHeaderLists() {
    static bool done = false;
    if (done) return;
    done = true;
    for (GType type :
         {GTK_TYPE_CELL_ACCESSIBLE, GTK_TYPE_RENDERER_CELL_ACCESSIBLE, GTK_TYPE_TEXT_CELL_ACCESSIBLE,
          GTK_TYPE_BOOLEAN_CELL_ACCESSIBLE, GTK_TYPE_IMAGE_CELL_ACCESSIBLE, GTK_TYPE_CONTAINER_CELL_ACCESSIBLE}) {
        gpointer klass = g_type_class_ref(type);  // kept: the calls are patched for the program's life
        auto* iface = static_cast<AtkTableCellIface*>(g_type_interface_peek(klass, ATK_TYPE_TABLE_CELL));
        if (!iface || iface->get_column_header_cells == HeaderCellsOrNone<true>) continue;
        Originals().push_back({iface, {iface->get_column_header_cells, iface->get_row_header_cells}});
        iface->get_column_header_cells = HeaderCellsOrNone<true>;
        iface->get_row_header_cells = HeaderCellsOrNone<false>;
    }
}

class AtkDocumentReading : public DocumentForScreenReaders {
public:
    AtkDocumentReading(wxWindow* page, ReadablePage& source) {
        ListCellsGiveHeaderLists();
        GtkWidget* widget = page->GetConnectWidget();
        m_accessible = ATK_OBJECT(g_object_new(corv_document_get_type(), "widget", widget, nullptr));
        atk_object_initialize(m_accessible, widget);
        atk_object_set_role(m_accessible, ATK_ROLE_DOCUMENT_WEB);
        Doc()->parts->source = &source;
        Doc()->parts->page = page;
        GiveOwnAccessible(widget, m_accessible);
    }
    ~AtkDocumentReading() override {
        Doc()->parts->source = nullptr;  // the object outlives this in the widget
        Doc()->parts->page = nullptr;
    }

    void PageShown(const PageForScreenReaders& page) override {
        CorvDocument* doc = Doc();
        DropParts();
        const glong old = doc->body.length;
        SetText(&doc->body, page.text.utf8_str());
        atk_object_set_name(m_accessible, page.title.utf8_str());
        doc->caret = 0;
        if (old > 0) g_signal_emit_by_name(m_accessible, "text-changed::delete", 0, static_cast<gint>(old));
        g_signal_emit_by_name(m_accessible, "text-changed::insert", 0, static_cast<gint>(doc->body.length));
        // Headings and links merged in page order.
        size_t h = 0, l = 0;
        while (h < page.headings.size() || l < page.links.size()) {
            const bool link =
                h == page.headings.size() || (l < page.links.size() && page.links[l].start < page.headings[h].start);
            const PageForScreenReaders::Part& where = link ? page.links[l] : page.headings[h];
            CorvPart* part = MakePart(doc, page.text.Mid(where.start, where.end - where.start), where,
                                      link ? static_cast<int>(l) : -1);
            part->index = static_cast<gint>(doc->parts->children.size());
            doc->parts->children.push_back(part);
            (link ? doc->parts->links : doc->parts->headings).push_back(part);
            ++(link ? l : h);
        }
        for (CorvPart* part : doc->parts->children)
            g_signal_emit_by_name(m_accessible, "children-changed::add", part->index, part);
        g_signal_emit_by_name(m_accessible, "text-caret-moved", 0);
    }

    void MoveReadingPlace(int lines) override {
        CorvDocument* doc = Doc();
        const CorvText* body = &doc->body;
        glong at = doc->caret;
        while (at > 0 && CharAt(body, at - 1) != '\n') --at;  // from the start of its line
        for (; lines > 0 && at < body->length; --lines) {     // to the start of the next line, if any
            glong next = at;
            while (next < body->length && CharAt(body, next) != '\n') ++next;
            if (next + 1 >= body->length) break;
            at = next + 1;
        }
        for (; lines < 0 && at > 0; ++lines) {  // to the start of the line before
            glong previous = at - 1;
            while (previous > 0 && CharAt(body, previous - 1) != '\n') --previous;
            at = previous;
        }
        if (at == doc->caret) return;  // at an end: nothing new to read
        LeaveHeading();                 // read on from it, the keyboard is on the page again
        doc->caret = at;
        g_signal_emit_by_name(m_accessible, "text-caret-moved", static_cast<gint>(at));
    }

    void LinkFocused(int link) override {
        PageParts* parts = Doc()->parts;
        if (link >= static_cast<int>(parts->links.size())) link = -1;
        const int old = parts->focused;
        if (old == link) return;
        if (link >= 0) LeaveHeading();
        parts->focused = link;
        if (old >= 0) atk_object_notify_state_change(ATK_OBJECT(parts->links[old]), ATK_STATE_FOCUSED, FALSE);
        if (link < 0) return;
        CorvPart* part = parts->links[static_cast<size_t>(link)];
        Doc()->caret = part->start;  // reading on goes on from the link
        g_signal_emit_by_name(m_accessible, "link-selected", link);
        atk_object_notify_state_change(ATK_OBJECT(part), ATK_STATE_FOCUSED, TRUE);
    }

    // The caret moves first, the focus after: a reader then reads the heading
    // as the object the keyboard is on, and reads on from the document's caret
    // (the document has the focus still, and takes it back with the caret).
    void HeadingReached(int heading) override {
        CorvDocument* doc = Doc();
        PageParts* parts = doc->parts;
        if (heading < 0 || heading >= static_cast<int>(parts->headings.size())) return;
        LinkFocused(-1);
        LeaveHeading();
        CorvPart* part = parts->headings[static_cast<size_t>(heading)];
        doc->caret = part->start;
        g_signal_emit_by_name(m_accessible, "text-caret-moved", static_cast<gint>(part->start));
        parts->heading = heading;
        atk_object_notify_state_change(ATK_OBJECT(part), ATK_STATE_FOCUSED, TRUE);
    }

    long ReadingPlace() const override { return Doc()->caret; }

private:
    CorvDocument* Doc() const { return DocumentOf(m_accessible); }

    void LeaveHeading() {
        PageParts* parts = Doc()->parts;
        const int old = parts->heading;
        parts->heading = -1;
        if (old >= 0)
            atk_object_notify_state_change(ATK_OBJECT(parts->headings[static_cast<size_t>(old)]), ATK_STATE_FOCUSED,
                                           FALSE);
    }

    // The old page's parts are gone: readers holding them see them defunct.
    void DropParts() {
        PageParts* parts = Doc()->parts;
        parts->focused = -1;
        parts->heading = -1;
        std::vector<CorvPart*> old;
        old.swap(parts->children);
        parts->links.clear();
        parts->headings.clear();
        for (auto i = old.rbegin(); i != old.rend(); ++i) {
            (*i)->document = nullptr;
            g_signal_emit_by_name(m_accessible, "children-changed::remove", (*i)->index, *i);
            atk_object_notify_state_change(ATK_OBJECT(*i), ATK_STATE_DEFUNCT, TRUE);
            g_object_unref(*i);
        }
    }

    AtkObject* m_accessible;  // the widget holds it
};

}  // namespace

std::unique_ptr<DocumentForScreenReaders> ShowDocumentToScreenReaders(wxWindow* page, ReadablePage& source) {
    return std::make_unique<AtkDocumentReading>(page, source);
}

}  // namespace corv

extern "C" {

// The document.

static void corv_document_init(CorvDocument* doc) {
    doc->body.text = g_strdup("");
    doc->body.length = 0;
    doc->caret = 0;
    doc->parts = new corv::PageParts;
}

static void corv_document_finalize(GObject* object) {
    CorvDocument* doc = corv::DocumentOf(object);
    for (CorvPart* part : doc->parts->children) {
        part->document = nullptr;
        g_object_unref(part);
    }
    delete doc->parts;
    g_free(doc->body.text);
    G_OBJECT_CLASS(corv_document_parent_class)->finalize(object);
}

static void corv_document_class_init(CorvDocumentClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = corv_document_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = [](AtkObject* object) {
        return static_cast<gint>(corv::DocumentOf(object)->parts->children.size());
    };
    atk->ref_child = [](AtkObject* object, gint i) -> AtkObject* {
        const auto& children = corv::DocumentOf(object)->parts->children;
        if (i < 0 || static_cast<size_t>(i) >= children.size()) return nullptr;
        return ATK_OBJECT(g_object_ref(children[static_cast<size_t>(i)]));
    };
}

static void corv_hypertext_init(AtkHypertextIface* iface) {
    iface->get_n_links = [](AtkHypertext* text) {
        return static_cast<gint>(corv::DocumentOf(text)->parts->links.size());
    };
    iface->get_link = [](AtkHypertext* text, gint i) -> AtkHyperlink* {
        const auto& links = corv::DocumentOf(text)->parts->links;
        if (i < 0 || static_cast<size_t>(i) >= links.size()) return nullptr;
        AtkHyperlink* link = atk_hyperlink_impl_get_hyperlink(ATK_HYPERLINK_IMPL(links[static_cast<size_t>(i)]));
        g_object_unref(link);  // given without a reference: the link's part keeps it
        return link;
    };
    iface->get_link_index = [](AtkHypertext* text, gint offset) {
        for (CorvPart* part : corv::DocumentOf(text)->parts->links)
            if (offset >= part->start && offset < part->end) return part->link;
        return -1;
    };
}

// Headings and links.

static void corv_part_init(CorvPart* part) {
    part->body.text = g_strdup("");
    part->link = -1;
}

static void corv_part_finalize(GObject* object) {
    CorvPart* part = corv::PartOf(object);
    if (part->hyperlink) {
        reinterpret_cast<CorvHyperlink*>(part->hyperlink)->part = nullptr;
        g_object_unref(part->hyperlink);
    }
    g_free(part->body.text);
    g_free(part->href);
    G_OBJECT_CLASS(corv_part_parent_class)->finalize(object);
}

static void corv_part_class_init(CorvPartClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = corv_part_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_parent = [](AtkObject* object) -> AtkObject* {
        CorvDocument* doc = corv::PartOf(object)->document;
        return doc ? ATK_OBJECT(doc) : nullptr;
    };
    atk->get_index_in_parent = [](AtkObject* object) {
        return corv::PartOf(object)->document ? corv::PartOf(object)->index : -1;
    };
    atk->get_attributes = [](AtkObject* object) -> AtkAttributeSet* {
        const CorvPart* part = corv::PartOf(object);
        if (part->level <= 0) return nullptr;
        auto* level = g_new(AtkAttribute, 1);
        level->name = g_strdup("level");
        level->value = g_strdup_printf("%d", part->level);
        return g_slist_prepend(nullptr, level);
    };
    atk->ref_state_set = [](AtkObject* object) {
        AtkStateSet* states = ATK_OBJECT_CLASS(corv_part_parent_class)->ref_state_set(object);
        const CorvPart* part = corv::PartOf(object);
        if (!part->document) {
            atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
            return states;
        }
        for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE})
            atk_state_set_add_state(states, state);
        const corv::PageParts* parts = part->document->parts;
        // Showing while its page is, scrolled to or not, as a document's parts are.
        if (parts->page && gtk_widget_get_mapped(parts->page->GetConnectWidget()))
            atk_state_set_add_state(states, ATK_STATE_SHOWING);
        // Links take the focus by Tab, headings by the page's H and Shift+H.
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        const bool focused = part->link >= 0 ? parts->focused == part->link
                                             : parts->heading >= 0 && parts->headings[static_cast<size_t>(parts->heading)] == part;
        if (focused && corv::PageHasFocus(parts)) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
        return states;
    };
}

static void corv_link_part_init(CorvPart*) {}
static void corv_link_part_class_init(CorvPartClass*) {}

static void corv_component_init(AtkComponentIface* iface) {
    iface->get_extents = [](AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
        *x = *y = *width = *height = 0;
        const CorvPart* part = corv::PartOf(component);
        const corv::PageParts* parts = part->document ? part->document->parts : nullptr;
        if (!parts || !parts->source) return;
        wxRect rect = parts->source->TextScreenRect(part->start, part->end);
        if (rect.IsEmpty()) return;
        if (coords == ATK_XY_WINDOW && parts->page) rect.Offset(-wxGetTopLevelParent(parts->page)->GetScreenPosition());
        *x = rect.x;
        *y = rect.y;
        *width = rect.width;
        *height = rect.height;
    };
}

static void corv_action_init(AtkActionIface* iface) {
    iface->get_n_actions = [](AtkAction*) { return 1; };
    iface->get_name = [](AtkAction*, gint i) -> const gchar* { return i == 0 ? "jump" : nullptr; };
    iface->get_localized_name = iface->get_name;
    iface->get_description = [](AtkAction*, gint i) -> const gchar* {
        return i == 0 ? "Opens the page the link names" : nullptr;
    };
    iface->get_keybinding = [](AtkAction*, gint i) -> const gchar* { return i == 0 ? "Return" : nullptr; };
    // Followed from the window's loop, not inside the reader's call: the page
    // it opens replaces this object.
    iface->do_action = [](AtkAction* action, gint i) -> gboolean {
        const CorvPart* part = corv::PartOf(action);
        corv::PageParts* parts = part->document ? part->document->parts : nullptr;
        if (i != 0 || !parts || !parts->source || !parts->page) return FALSE;
        corv::ReadablePage* source = parts->source;
        const auto link = static_cast<size_t>(part->link);
        parts->page->CallAfter([source, link] { source->FollowLink(link); });
        return TRUE;
    };
}

static void corv_hyperlink_impl_init(AtkHyperlinkImplIface* iface) {
    iface->get_hyperlink = [](AtkHyperlinkImpl* impl) -> AtkHyperlink* {
        CorvPart* part = corv::PartOf(impl);
        if (!part->hyperlink) {
            part->hyperlink = ATK_HYPERLINK(g_object_new(corv_hyperlink_get_type(), nullptr));
            reinterpret_cast<CorvHyperlink*>(part->hyperlink)->part = part;
        }
        return ATK_HYPERLINK(g_object_ref(part->hyperlink));
    };
}

// A link as the document's hypertext gives it.

static void corv_hyperlink_init(CorvHyperlink* link) { link->part = nullptr; }

static void corv_hyperlink_class_init(CorvHyperlinkClass* klass) {
    AtkHyperlinkClass* hyperlink = ATK_HYPERLINK_CLASS(klass);
    hyperlink->get_uri = [](AtkHyperlink* link, gint i) -> gchar* {
        const CorvPart* p = corv::PartOfLink(link);
        return i == 0 && p ? g_strdup(p->href) : nullptr;
    };
    hyperlink->get_object = [](AtkHyperlink* link, gint i) -> AtkObject* {
        CorvPart* p = corv::PartOfLink(link);
        return i == 0 && p ? ATK_OBJECT(p) : nullptr;
    };
    hyperlink->get_start_index = [](AtkHyperlink* link) {
        return corv::PartOfLink(link) ? gint(corv::PartOfLink(link)->start) : -1;
    };
    hyperlink->get_end_index = [](AtkHyperlink* link) {
        return corv::PartOfLink(link) ? gint(corv::PartOfLink(link)->end) : -1;
    };
    hyperlink->is_valid = [](AtkHyperlink* link) -> gboolean {
        return corv::PartOfLink(link) && corv::PartOfLink(link)->document;
    };
    hyperlink->get_n_anchors = [](AtkHyperlink*) { return 1; };
}

// The text of the document and of each part.

static void corv_text_init(AtkTextIface* iface) {
    iface->get_text = [](AtkText* text, gint start, gint end) { return corv::Slice(corv::BodyOf(text), start, end); };
    iface->get_character_count = [](AtkText* text) { return static_cast<gint>(corv::BodyOf(text)->length); };
    iface->get_character_at_offset = [](AtkText* text, gint offset) {
        const CorvText* body = corv::BodyOf(text);
        return offset >= 0 && offset < body->length ? corv::CharAt(body, offset) : gunichar(0);
    };
    iface->get_caret_offset = [](AtkText* text) {
        return corv::IsPart(text) ? 0 : static_cast<gint>(corv::DocumentOf(text)->caret);
    };
    // One run of plain text: readers that split what they read by runs read
    // the line whole, not character by character.
    iface->get_run_attributes = [](AtkText* text, gint, gint* start, gint* end) -> AtkAttributeSet* {
        *start = 0;
        *end = static_cast<gint>(corv::BodyOf(text)->length);
        return nullptr;
    };
    iface->get_default_attributes = [](AtkText*) -> AtkAttributeSet* { return nullptr; };
    iface->get_string_at_offset = [](AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                                     gint* end) {
        return corv::Piece(corv::BodyOf(text), granularity, offset, start, end);
    };
    iface->get_text_at_offset = [](AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
        return corv::Piece(corv::BodyOf(text), corv::GranularityOf(boundary), offset, start, end);
    };
}

}  // extern "C"
