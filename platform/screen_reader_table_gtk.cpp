// Screen readers reach GTK programs through ATK. The toolkit draws its list
// itself on GTK, so that list gets an ATK table of its own here. Its children
// are the cells of the rows on the screen, made once when first asked for and
// kept while they stand: a reader that walks every object of the window (to
// find its status bar, or for a flat review) meets a screenful of cells, not a
// million rows' worth made and dropped one after another. A cell of any row is
// still reached through the table's own calls (a row, a column).
#include "screen_reader.h"
#include "own_accessible_gtk.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace corv {

// Declared here so that the C structs below can hold a pointer to it.
class AtkTableReading;

}  // namespace corv

// The GObject types: a table over a widget, its cells, made on demand.
extern "C" {

// The table's ATK object. Its first member is the parent instance, so GObject can treat it as a
// GtkWidgetAccessible. The AtkTableReading constructor sets reading and its destructor clears it,
// and every table callback checks it first.
struct CorvTable {
    GtkWidgetAccessible parent;
    corv::AtkTableReading* reading;  // null once the list is gone
};
struct CorvTableClass {
    GtkWidgetAccessibleClass parent_class;
};

// Each cell gets its row and column once, in RefCell. After DropCells clears reading, the cell
// reports itself as defunct and returns empty extents. text owns the string that get_name
// returned, so that pointer stays valid until the next get_name or until finalize.
struct CorvCell {
    AtkObject parent;
    corv::AtkTableReading* reading;  // null once its row is gone
    long row;
    int column;
    gchar* text;  // what get_name last returned
};
struct CorvCellClass {
    AtkObjectClass parent_class;
};
}

namespace corv {

// Ties a ReadableTable to ATK. The constructor builds the CorvTable and one header object per
// column. The owner calls Update after focus or selection changes and RowsReplaced after the rows
// change. m_cells holds the cells made so far, keyed by (row, column).
class AtkTableReading : public TableForScreenReaders {
public:
    AtkTableReading(wxWindow* window, const wxString& name, ReadableTable& table);
    ~AtkTableReading() override;
    void Update() override;
    void RowsReplaced() override;

    ReadableTable& Table() { return m_table; }
    AtkObject* Accessible() { return m_accessible; }
    // Gives a borrowed pointer with no reference added, or null outside the columns that existed
    // at construction. CellColumnHeaders adds its own reference.
    AtkObject* Header(int column) {
        return column >= 0 && column < static_cast<int>(m_headers.size()) ? m_headers[column] : nullptr;
    }
    // This is GTK's keyboard focus on the widget, not any state of an ATK object.
    bool HasFocus() const { return gtk_widget_has_focus(m_widget); }
    // The cell's object, the same one each time while its row stands (a new reference).
    AtkObject* RefCell(long row, int column);
    int Columns() const { return m_table.ColumnCount(); }
    // The rows on the screen now: the table's children are their cells, in order.
    struct Shown {
        long first = 0, count = 0;
        // The range is half-open: first 10 and count 5 cover rows 10 to 14. A count of 0 covers no
        // row.
        bool Has(long row) const { return row >= first && row < first + count; }
    };
    Shown RowsShown() const;
    // The screen's origin of the window that holds the table (for window-relative extents).
    wxPoint TopLevelOrigin() const;

private:
    // A static function so it can serve as a GLib callback; self is the AtkTableReading.
    static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer self);
    void AnnounceFocusedRow();
    // Lets go of cells: all of them, or (keepShown) those of the rows neither
    // on the screen nor focused. Each is told to readers as gone.
    void DropCells(bool keepShown);

    wxWindow* m_window;
    GtkWidget* m_widget;
    ReadableTable& m_table;
    AtkObject* m_accessible;
    std::vector<AtkObject*> m_headers;
    // Each value holds one reference, taken when the cell is made and released in DropCells.
    std::map<std::pair<long, int>, AtkObject*> m_cells;
    // The focused row as last seen by Update or the focus idle, or -1. DropCells(true) keeps this
    // row's cells as well.
    long m_focused = -1;
    // Update compares the current values with this one and m_focusedSelected to decide whether to
    // emit selection-changed.
    long m_selectedCount = 0;
    bool m_focusedSelected = false;
    // Kept so the destructor can disconnect the handler before this object goes.
    gulong m_focusHandler = 0;
    // The id of the pending idle source, or 0 if none is pending. The destructor removes it, so
    // the idle callback never runs after this object is destroyed.
    guint m_pendingAnnouncement = 0;
    // Cells kept beyond the screen's (those of rows asked for by row and column).
    static constexpr size_t kKeptCells = 1024;
};

}  // namespace corv

extern "C" {

static void corv_table_table_init(AtkTableIface* iface);
static void corv_table_selection_init(AtkSelectionIface* iface);
// The macro defines corv_table_get_type and corv_table_parent_class. The interface init functions
// are declared above it because the macro refers to them before they are defined.
G_DEFINE_TYPE_WITH_CODE(CorvTable, corv_table, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, corv_table_table_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, corv_table_selection_init))

static void corv_cell_component_init(AtkComponentIface* iface);
static void corv_cell_table_cell_init(AtkTableCellIface* iface);
// Cells derive from a plain AtkObject, since no GTK widget stands behind them.
G_DEFINE_TYPE_WITH_CODE(CorvCell, corv_cell, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, corv_cell_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE_CELL, corv_cell_table_cell_init))
}

namespace corv {
namespace {

// Every callback that uses this is installed only on the CorvTable class or its interfaces, so the
// object passed in is always a CorvTable.
AtkTableReading* ReadingOf(gpointer table) { return reinterpret_cast<CorvTable*>(table)->reading; }
CorvCell* CellOf(gpointer cell) { return reinterpret_cast<CorvCell*>(cell); }

// ATK counts are gints, so a count above INT_MAX is reported as INT_MAX.
int ClampedInt(long value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

// ---- the table ----

// Children and indexes count the cells of the rows on the screen only.
gint TableChildren(AtkObject* object) {
    AtkTableReading* reading = ReadingOf(object);
    if (!reading) return 0;
    // For example, 30 rows shown and 4 columns give 120 children.
    return ClampedInt(reading->RowsShown().count * reading->Columns());
}

long RowOfIndex(AtkTableReading* reading, gint index) {
    const int columns = reading->Columns();
    if (index < 0 || columns == 0) return -1;
    const auto shown = reading->RowsShown();
    // Child indexes run row by row from the first shown row. With 4 columns and first row 100,
    // index 9 is row 102, column 1. An index past the last shown cell gives -1.
    const long row = shown.first + index / columns;
    return shown.Has(row) ? row : -1;
}

gint IndexOfCell(AtkTableReading* reading, long row, int column) {
    const auto shown = reading->RowsShown();
    if (!shown.Has(row) || column < 0 || column >= reading->Columns()) return -1;
    // The inverse of RowOfIndex: row 102, column 1 gives 2*4+1 = 9. A row off the screen gives -1,
    // even though RefAt still reaches it.
    return ClampedInt((row - shown.first) * reading->Columns() + column);
}

AtkObject* TableRefChild(AtkObject* object, gint index) {
    AtkTableReading* reading = ReadingOf(object);
    if (!reading) return nullptr;
    const long row = RowOfIndex(reading, index);
    // RowOfIndex has already rejected a zero column count, so the modulo is done only when there
    // are columns.
    return row >= 0 ? reading->RefCell(row, index % reading->Columns()) : nullptr;
}

AtkStateSet* TableStates(AtkObject* object) {
    // Chains up so the widget's own states, such as focused and showing, stay in the set.
    AtkStateSet* states = ATK_OBJECT_CLASS(corv_table_parent_class)->ref_state_set(object);
    // Clients need not walk the cells: those of any row are reached by row and column.
    atk_state_set_add_state(states, ATK_STATE_MANAGES_DESCENDANTS);
    return states;
}

AtkObject* RefAt(AtkTable* table, gint row, gint column) {
    AtkTableReading* reading = ReadingOf(table);
    // Reaches any row, on the screen or not. RefCell checks the bounds and returns a new
    // reference.
    return reading ? reading->RefCell(row, column) : nullptr;
}
gint IndexAt(AtkTable* table, gint row, gint column) {
    AtkTableReading* reading = ReadingOf(table);
    return reading ? IndexOfCell(reading, row, column) : -1;
}
gint ColumnAtIndex(AtkTable* table, gint index) {
    AtkTableReading* reading = ReadingOf(table);
    // Checking through RowOfIndex first makes a bad index give -1 rather than a column.
    return reading && RowOfIndex(reading, index) >= 0 ? index % reading->Columns() : -1;
}
gint RowAtIndex(AtkTable* table, gint index) {
    AtkTableReading* reading = ReadingOf(table);
    return reading ? static_cast<gint>(RowOfIndex(reading, index)) : -1;
}
gint ColumnCount(AtkTable* table) {
    AtkTableReading* reading = ReadingOf(table);
    return reading ? reading->Columns() : 0;
}
gint RowCount(AtkTable* table) {
    AtkTableReading* reading = ReadingOf(table);
    return reading ? ClampedInt(reading->Table().RowCount()) : 0;
}
AtkObject* ColumnHeader(AtkTable* table, gint column) {
    AtkTableReading* reading = ReadingOf(table);
    return reading ? reading->Header(column) : nullptr;
}
const gchar* ColumnDescription(AtkTable* table, gint column) {
    AtkObject* header = ColumnHeader(table, column);
    // The string is owned by the header object.
    return header ? atk_object_get_name(header) : nullptr;
}
gint SelectedRows(AtkTable* table, gint** selected) {
    *selected = nullptr;
    AtkTableReading* reading = ReadingOf(table);
    if (!reading) return 0;
    const long count = reading->Table().SelectedRowCount();
    if (count <= 0) return 0;
    *selected = g_new(gint, count);
    // The caller frees the array with g_free. The loop stops at count, so it writes no more than
    // was allocated, and the return value is the number of rows actually written.
    long n = 0;
    for (long row = reading->Table().NextSelectedRow(-1); row >= 0 && n < count;
         row = reading->Table().NextSelectedRow(row))
        (*selected)[n++] = static_cast<gint>(row);
    return static_cast<gint>(n);
}
gboolean IsRowSelected(AtkTable* table, gint row) {
    AtkTableReading* reading = ReadingOf(table);
    return reading && row >= 0 && row < reading->Table().RowCount() && reading->Table().IsRowSelected(row);
}
// Selection is by whole rows, so the column does not matter.
gboolean IsSelected(AtkTable* table, gint row, gint) { return IsRowSelected(table, row); }
gboolean SelectRow(AtkTable* table, gint row, bool selected) {
    AtkTableReading* reading = ReadingOf(table);
    if (!reading || row < 0 || row >= reading->Table().RowCount()) return FALSE;
    // Checks the row's bounds, then calls Update so the readers hear of the change in the
    // selection.
    reading->Table().SetRowSelected(row, selected);
    reading->Update();
    return TRUE;
}
gboolean AddRowSelection(AtkTable* table, gint row) { return SelectRow(table, row, true); }
gboolean RemoveRowSelection(AtkTable* table, gint row) { return SelectRow(table, row, false); }

// The selection as a screen reader counts it: the selected rows, each by its first cell.
long NthSelectedRow(AtkTableReading* reading, gint n) {
    // Walks from the start, so finding the nth row takes n steps. n = 0 gives the first selected
    // row; an n past the last one gives -1.
    long row = reading->Table().NextSelectedRow(-1);
    for (gint i = 0; i < n && row >= 0; ++i) row = reading->Table().NextSelectedRow(row);
    return row;
}
gboolean SelectionAdd(AtkSelection* selection, gint index) {
    // The index is a child index, counted over the shown rows only. An index outside them turns
    // into -1, which SelectRow refuses.
    return SelectRow(ATK_TABLE(selection), RowAtIndex(ATK_TABLE(selection), index), true);
}
gboolean SelectionClear(AtkSelection* selection) {
    AtkTableReading* reading = ReadingOf(selection);
    if (!reading) return FALSE;
    for (long row = reading->Table().NextSelectedRow(-1); row >= 0; row = reading->Table().NextSelectedRow(row))
        reading->Table().SetRowSelected(row, false);
    // One Update covers all the deselected rows.
    reading->Update();
    return TRUE;
}
AtkObject* SelectionRef(AtkSelection* selection, gint n) {
    AtkTableReading* reading = ReadingOf(selection);
    if (!reading) return nullptr;
    // n counts selected rows, not cells, and each row is given by its cell in column 0.
    const long row = NthSelectedRow(reading, n);
    return row >= 0 ? reading->RefCell(row, 0) : nullptr;
}
gint SelectionCount(AtkSelection* selection) {
    AtkTableReading* reading = ReadingOf(selection);
    return reading ? ClampedInt(reading->Table().SelectedRowCount()) : 0;
}
gboolean SelectionHas(AtkSelection* selection, gint index) {
    return IsRowSelected(ATK_TABLE(selection), RowAtIndex(ATK_TABLE(selection), index));
}
gboolean SelectionRemove(AtkSelection* selection, gint n) {
    AtkTableReading* reading = ReadingOf(selection);
    if (!reading) return FALSE;
    const long row = NthSelectedRow(reading, n);
    // Unlike SelectionAdd, n here is a place in the selection, not a child index.
    return row >= 0 && SelectRow(ATK_TABLE(selection), static_cast<gint>(row), false);
}

// ---- the cells ----

const gchar* CellName(AtkObject* object) {
    CorvCell* cell = CellOf(object);
    // A dropped cell, or a row past the end after the rows shrank, has an empty name.
    if (!cell->reading || cell->row >= cell->reading->Table().RowCount()) return "";
    g_free(cell->text);
    // The text is read fresh on every call, so a cell that is kept still follows changes to its
    // row.
    cell->text = g_strdup(cell->reading->Table().CellText(cell->row, cell->column).utf8_str());
    return cell->text;
}

AtkObject* CellParent(AtkObject* object) {
    CorvCell* cell = CellOf(object);
    // A dropped cell has no parent, so it falls out of the tree.
    return cell->reading ? cell->reading->Accessible() : nullptr;
}

gint CellIndex(AtkObject* object) {
    CorvCell* cell = CellOf(object);
    return cell->reading ? IndexOfCell(cell->reading, cell->row, cell->column) : -1;
}

AtkStateSet* CellStates(AtkObject* object) {
    CorvCell* cell = CellOf(object);
    AtkStateSet* states = atk_state_set_new();
    // Defunct is the only state of a cell that has been dropped or whose row is gone.
    if (!cell->reading || cell->row >= cell->reading->Table().RowCount()) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SELECTABLE,
                               ATK_STATE_FOCUSABLE, ATK_STATE_TRANSIENT, ATK_STATE_SINGLE_LINE})
        atk_state_set_add_state(states, state);
    ReadableTable& table = cell->reading->Table();
    // Showing follows the table's own screen rectangle, so cells that are kept but scrolled away
    // do not report it.
    if (!table.CellScreenRect(cell->row, cell->column).IsEmpty()) atk_state_set_add_state(states, ATK_STATE_SHOWING);
    if (table.IsRowSelected(cell->row)) atk_state_set_add_state(states, ATK_STATE_SELECTED);
    // Only column 0 of the focused row is active, the same cell that AnnounceFocusedRow names. It
    // is focused only while the widget holds GTK's focus.
    if (cell->column == 0 && cell->row == table.FocusedRow()) {
        atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        if (cell->reading->HasFocus()) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    return states;
}

void CellExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    CorvCell* cell = CellOf(component);
    *x = *y = *width = *height = 0;
    if (!cell->reading) return;
    wxRect rect = cell->reading->Table().CellScreenRect(cell->row, cell->column);
    // Window coordinates are taken relative to the top-level window. A cell at (500, 300) on the
    // screen, in a window at (100, 50), gives (400, 250). Any other coordinate type gets screen
    // coordinates.
    if (coords == ATK_XY_WINDOW) rect.Offset(-cell->reading->TopLevelOrigin());
    *x = rect.x;
    *y = rect.y;
    *width = rect.width;
    *height = rect.height;
}

gboolean CellGrabFocus(AtkComponent* component) {
    CorvCell* cell = CellOf(component);
    if (!cell->reading) return FALSE;
    // Taking the focus is done by selecting the cell's row and then telling the readers through
    // Update.
    cell->reading->Table().SetRowSelected(cell->row, true);
    cell->reading->Update();
    return TRUE;
}

gboolean CellPosition(AtkTableCell* tableCell, gint* row, gint* column) {
    CorvCell* cell = CellOf(tableCell);
    *row = static_cast<gint>(cell->row);
    *column = cell->column;
    // The position is filled in even for a dropped cell, but then FALSE is returned.
    return cell->reading != nullptr;
}
gint CellSpan(AtkTableCell*) { return 1; }
GPtrArray* CellColumnHeaders(AtkTableCell* tableCell) {
    CorvCell* cell = CellOf(tableCell);
    // The array unrefs its elements when it is freed, so the header gets a reference of its own.
    GPtrArray* headers = g_ptr_array_new_with_free_func(g_object_unref);
    if (cell->reading)
        if (AtkObject* header = cell->reading->Header(cell->column)) g_ptr_array_add(headers, g_object_ref(header));
    return headers;
}
// The table has no row headers, so this is always an empty array.
GPtrArray* CellRowHeaders(AtkTableCell*) { return g_ptr_array_new_with_free_func(g_object_unref); }
AtkObject* CellTable(AtkTableCell* tableCell) {
    CorvCell* cell = CellOf(tableCell);
    // get_table returns a new reference, so one is added here.
    return cell->reading ? ATK_OBJECT(g_object_ref(cell->reading->Accessible())) : nullptr;
}

}  // namespace
}  // namespace corv

extern "C" {

// The AtkTableReading constructor sets reading. Until then the callbacks give empty answers.
static void corv_table_init(CorvTable* table) { table->reading = nullptr; }

// Only these virtual methods are replaced; the rest come from GtkWidgetAccessible.
static void corv_table_class_init(CorvTableClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = corv::TableChildren;
    atk->ref_child = corv::TableRefChild;
    atk->ref_state_set = corv::TableStates;
}

static void corv_table_table_init(AtkTableIface* iface) {
    iface->ref_at = corv::RefAt;
    iface->get_index_at = corv::IndexAt;
    iface->get_column_at_index = corv::ColumnAtIndex;
    iface->get_row_at_index = corv::RowAtIndex;
    iface->get_n_columns = corv::ColumnCount;
    iface->get_n_rows = corv::RowCount;
    iface->get_column_header = corv::ColumnHeader;
    iface->get_column_description = corv::ColumnDescription;
    iface->get_selected_rows = corv::SelectedRows;
    iface->is_row_selected = corv::IsRowSelected;
    iface->is_selected = corv::IsSelected;
    iface->add_row_selection = corv::AddRowSelection;
    iface->remove_row_selection = corv::RemoveRowSelection;
}

static void corv_table_selection_init(AtkSelectionIface* iface) {
    iface->add_selection = corv::SelectionAdd;
    iface->clear_selection = corv::SelectionClear;
    iface->ref_selection = corv::SelectionRef;
    iface->get_selection_count = corv::SelectionCount;
    iface->is_child_selected = corv::SelectionHas;
    iface->remove_selection = corv::SelectionRemove;
}

static void corv_cell_init(CorvCell* cell) {
    cell->reading = nullptr;
    cell->row = 0;
    cell->column = 0;
    cell->text = nullptr;
}

// Frees the last name string. reading is not owned by the cell, so it is not touched.
static void corv_cell_finalize(GObject* object) {
    g_free(corv::CellOf(object)->text);
    G_OBJECT_CLASS(corv_cell_parent_class)->finalize(object);
}

static void corv_cell_class_init(CorvCellClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = corv_cell_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = corv::CellName;
    atk->get_parent = corv::CellParent;
    atk->get_index_in_parent = corv::CellIndex;
    atk->ref_state_set = corv::CellStates;
}

static void corv_cell_component_init(AtkComponentIface* iface) {
    iface->get_extents = corv::CellExtents;
    iface->grab_focus = corv::CellGrabFocus;
}

static void corv_cell_table_cell_init(AtkTableCellIface* iface) {
    iface->get_position = corv::CellPosition;
    iface->get_column_span = corv::CellSpan;
    iface->get_row_span = corv::CellSpan;
    iface->get_column_header_cells = corv::CellColumnHeaders;
    iface->get_row_header_cells = corv::CellRowHeaders;
    iface->get_table = corv::CellTable;
}
}

namespace corv {

// The "widget" property lets the parent class follow the widget. Headers are made for the columns
// that exist now.
AtkTableReading::AtkTableReading(wxWindow* window, const wxString& name, ReadableTable& table)
    : m_window(window), m_widget(window->GetConnectWidget()), m_table(table) {
    m_accessible = ATK_OBJECT(g_object_new(corv_table_get_type(), "widget", m_widget, nullptr));
    atk_object_initialize(m_accessible, m_widget);
    // Set only after initialisation, so a callback during the setup above finds no reading and
    // gives an empty answer.
    reinterpret_cast<CorvTable*>(m_accessible)->reading = this;
    atk_object_set_role(m_accessible, ATK_ROLE_TABLE);
    atk_object_set_name(m_accessible, name.utf8_str());
    for (int column = 0; column < table.ColumnCount(); ++column) {
        auto* header = ATK_OBJECT(g_object_new(ATK_TYPE_OBJECT, nullptr));
        atk_object_set_role(header, ATK_ROLE_TABLE_COLUMN_HEADER);
        atk_object_set_name(header, table.ColumnCaption(column).utf8_str());
        atk_object_set_parent(header, m_accessible);
        m_headers.push_back(header);
    }
    GiveOwnAccessible(m_widget, m_accessible);
    // Connected with the after flag, so the handler runs after the widget's own handlers.
    m_focusHandler = g_signal_connect_after(m_widget, "focus-in-event", G_CALLBACK(OnFocusIn), this);
}

AtkTableReading::~AtkTableReading() {
    // The order matters: no idle or focus callback may run on this object again. Dropped cells are
    // told to readers as defunct, and clearing the table's pointer leaves any reference a reader
    // still holds giving empty answers.
    if (m_pendingAnnouncement) g_source_remove(m_pendingAnnouncement);
    g_signal_handler_disconnect(m_widget, m_focusHandler);
    DropCells(false);
    reinterpret_cast<CorvTable*>(m_accessible)->reading = nullptr;
    for (AtkObject* header : m_headers) g_object_unref(header);
    g_object_set_qdata(G_OBJECT(m_widget), OwnAccessibleQuark(), nullptr);
}

// Returns null outside the rows and columns. Otherwise it returns the kept cell, or makes one
// whose first reference goes to m_cells, and gives the caller one more reference.
AtkObject* AtkTableReading::RefCell(long row, int column) {
    if (row < 0 || row >= m_table.RowCount() || column < 0 || column >= Columns()) return nullptr;
    const auto kept = m_cells.find({row, column});
    if (kept != m_cells.end()) return ATK_OBJECT(g_object_ref(kept->second));
    // Cells of rows a reader asked for by row and column, off the screen, are
    // let go of in a batch once there are many; the screen's stay.
    if (m_cells.size() >= kKeptCells) DropCells(true);
    AtkObject* cell = ATK_OBJECT(g_object_new(corv_cell_get_type(), nullptr));
    CellOf(cell)->reading = this;
    CellOf(cell)->row = row;
    CellOf(cell)->column = column;
    atk_object_set_role(cell, ATK_ROLE_TABLE_CELL);
    atk_object_set_parent(cell, m_accessible);
    m_cells[{row, column}] = cell;
    return ATK_OBJECT(g_object_ref(cell));
}

AtkTableReading::Shown AtkTableReading::RowsShown() const {
    const long rows = m_table.RowCount();
    Shown shown;
    // The toolkit's list tells its top row and how many fit; a partly shown
    // last row counts, as it does for the cells' places on the screen.
    auto* list = dynamic_cast<wxListCtrl*>(m_window);
    // The window given may be a child of the list rather than the list itself.
    if (!list) list = dynamic_cast<wxListCtrl*>(m_window->GetParent());
    if (list) {
        shown.first = std::clamp(list->GetTopItem(), 0L, rows);
        // For example, top item 100 and 20 items per page give first 100 and count 21. With only
        // 110 rows, the count is clamped to 10.
        shown.count = std::clamp(static_cast<long>(list->GetCountPerPage()) + 1, 0L, rows - shown.first);
        return shown;
    }
    // Another table: the rows drawn around the focused one.
    const long focused = m_table.FocusedRow();
    // If no row is focused, or the focused row is not drawn, the count is 0 and the table has no
    // children.
    if (focused < 0 || m_table.CellScreenRect(focused, 0).IsEmpty()) return shown;
    shown.first = focused;
    while (shown.first > 0 && !m_table.CellScreenRect(shown.first - 1, 0).IsEmpty()) --shown.first;
    long last = focused;
    while (last + 1 < rows && !m_table.CellScreenRect(last + 1, 0).IsEmpty()) ++last;
    shown.count = last - shown.first + 1;
    return shown;
}

void AtkTableReading::DropCells(bool keepShown) {
    // A default Shown has a count of 0, so when keepShown is false no row counts as shown.
    const Shown shown = keepShown ? RowsShown() : Shown();
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const long row = it->first.first;
        if (keepShown && (shown.Has(row) || row == m_focused)) {
            ++it;
            continue;
        }
        // The pointer is cleared before the notification, so a reader that asks in response
        // already sees the cell as defunct.
        CellOf(it->second)->reading = nullptr;
        atk_object_notify_state_change(it->second, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(it->second);
        it = m_cells.erase(it);
    }
}

// Used only to turn screen coordinates into window coordinates in CellExtents.
wxPoint AtkTableReading::TopLevelOrigin() const { return wxGetTopLevelParent(m_window)->GetScreenPosition(); }

void AtkTableReading::AnnounceFocusedRow() {
    // Gives null, and so does nothing, when m_focused is -1 or outside the rows.
    AtkObject* cell = RefCell(m_focused, 0);
    if (!cell) return;
    // The table manages its descendants, so the focus inside it is reported through this signal.
    // The temporary reference is released afterwards, while m_cells keeps its own.
    g_signal_emit_by_name(m_accessible, "active-descendant-changed", cell);
    atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
    g_object_unref(cell);
}

gboolean AtkTableReading::OnFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
    auto* reading = static_cast<AtkTableReading*>(self);
    // After GTK has told the readers that the table has the focus (it does so when idle).
    if (reading->m_pendingAnnouncement) return FALSE;
    reading->m_pendingAnnouncement = g_idle_add(
        [](gpointer self) -> gboolean {
            auto* reading = static_cast<AtkTableReading*>(self);
            reading->m_pendingAnnouncement = 0;
            // The focused row is read when the idle runs, and it is announced only if the widget
            // still has the focus.
            reading->m_focused = reading->m_table.FocusedRow();
            if (reading->HasFocus()) reading->AnnounceFocusedRow();
            return G_SOURCE_REMOVE;
        },
        reading);
    return FALSE;  // the focus goes on to everyone else who listens
}

void AtkTableReading::Update() {
    const long focused = m_table.FocusedRow();
    const long selectedCount = m_table.SelectedRowCount();
    const bool focusedSelected = focused >= 0 && m_table.IsRowSelected(focused);
    // For example, if the focus moves from row 4 to row 5, the kept cell (4, 0) loses its focused
    // state and row 5 is announced.
    if (focused != m_focused) {
        const auto old = m_cells.find({m_focused, 0});
        if (old != m_cells.end()) atk_object_notify_state_change(old->second, ATK_STATE_FOCUSED, FALSE);
        m_focused = focused;
        if (HasFocus()) AnnounceFocusedRow();
    }
    if (selectedCount != m_selectedCount || focusedSelected != m_focusedSelected) {
        m_selectedCount = selectedCount;
        m_focusedSelected = focusedSelected;
        const auto cell = m_cells.find({focused, 0});
        // A state change is sent only for the focused row's first cell. selection-changed then
        // covers the rest of the table.
        if (cell != m_cells.end()) atk_object_notify_state_change(cell->second, ATK_STATE_SELECTED, focusedSelected);
        g_signal_emit_by_name(m_accessible, "selection-changed");
    }
}

void AtkTableReading::RowsReplaced() {
    // The row numbers held by the old cells may now name other rows, so every cell is dropped.
    // Setting m_focused to -1 makes the next Update treat the focused row as new and announce it.
    DropCells(false);
    m_focused = -1;
    g_signal_emit_by_name(m_accessible, "model-changed");
    g_signal_emit_by_name(m_accessible, "visible-data-changed");
}

// The window passed in is the one that takes the focus, and its connect widget is what gets the
// table.
std::unique_ptr<TableForScreenReaders> ShowToScreenReaders(wxWindow* focusWindow, const wxString& name,
                                                           ReadableTable& table) {
    return std::make_unique<AtkTableReading>(focusWindow, name, table);
}

}  // namespace corv
