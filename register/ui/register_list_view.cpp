#include "register_list_view.h"

#include <wx/scrolwin.h>

#include <algorithm>
#include <iterator>

#include "design_size.h"
#include "pictures.h"
#include "register/register_model.h"
#include "text_codec.h"

namespace corv {

RegisterListView::RegisterListView(wxWindow* parent, const RegisterModel& model)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_NONE,
                 wxDefaultValidator, "ListViewList"),
      m_model(model) {
    SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
    AssignImageList(MakeListPictures(FromDIP(16)), wxIMAGE_LIST_SMALL);
    for (int i = 0; i < 6; ++i)
        AppendColumn(RegistrationItem::kCaptions[i], wxLIST_FORMAT_LEFT, DesignWidth(this, kColumnWidths[i]));

    wxFont underlined = GetFont();
    underlined.SetUnderlined(true);
    m_hotAttr.SetFont(underlined);

    // Rows are never sorted: a header click does nothing.
    Bind(wxEVT_LIST_COL_CLICK, [](wxListEvent&) {});

    // A double click puts the row on the screen as a click does (Enter: see
    // OnKeyDown): the focused row, which the native list does not always name
    // in the event when several rows are selected.
    Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        SelectOnly(focused >= 0 ? focused : event.GetIndex());
        if (m_onClick) m_onClick();
    });

    // The generic list draws its rows in its first child window (the column
    // headers' window comes after it) and gets their mouse events and the focus
    // there; the native one in itself. Listen wherever they arrive.
    m_rows = GetChildren().empty() ? static_cast<wxWindow*>(this) : GetChildren().front();
    std::vector<wxWindow*> targets{this};
    if (m_rows != this) targets.push_back(m_rows);
    for (wxWindow* target : targets) {
        auto afterSelection = [this](wxMouseEvent& event) {
            event.Skip();
            const bool extends = event.ShiftDown();
            CallAfter([this, extends] {
                if (!extends) m_anchor = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
                if (m_onClick) m_onClick();
            });
        };
        target->Bind(wxEVT_LEFT_UP, afterSelection);
        target->Bind(wxEVT_RIGHT_DOWN, afterSelection);
        target->Bind(wxEVT_MOTION, &RegisterListView::OnMouseMove, this);
        target->Bind(wxEVT_KEY_DOWN, &RegisterListView::OnKeyDown, this);
        target->Bind(wxEVT_SET_FOCUS, &RegisterListView::OnFocus, this);
        target->Bind(wxEVT_LEAVE_WINDOW, &RegisterListView::OnMouseLeave, this);
    }

    // The rows' window takes the focus: it is the table a screen reader reads.
    // Whatever may have moved the focused row or the selection (the list's own
    // events, keys, clicks, the focus coming or going) is told to readers once
    // it has been handled; the list is not looked at otherwise.
    m_screenReaders = ShowToScreenReaders(m_rows, "Registration List", *this);
    Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& event) {
        event.Skip();
        m_focusHint = event.GetIndex();
        m_readersToTell = true;
    });
    const auto mayHaveChanged = [this](wxEvent& event) {
        event.Skip();
        m_readersToTell = true;
    };
    Bind(wxEVT_LIST_ITEM_SELECTED, mayHaveChanged);
    Bind(wxEVT_LIST_ITEM_DESELECTED, mayHaveChanged);
    m_rows->Bind(wxEVT_KEY_UP, mayHaveChanged);
    m_rows->Bind(wxEVT_LEFT_UP, mayHaveChanged);
    m_rows->Bind(wxEVT_RIGHT_UP, mayHaveChanged);
    m_rows->Bind(wxEVT_SET_FOCUS, mayHaveChanged);
    m_rows->Bind(wxEVT_KILL_FOCUS, mayHaveChanged);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (!m_readersToTell) return;
        m_readersToTell = false;
        m_screenReaders->Update();
        if (m_onSelectionChange) m_onSelectionChange();
    });
}

RegisterListView::~RegisterListView() = default;

wxString RegisterListView::ColumnCaption(int column) const {
    return column >= 0 && column < static_cast<int>(std::size(RegistrationItem::kCaptions)) ? wxString(RegistrationItem::kCaptions[column])
                                                                                : wxString();
}

long RegisterListView::FocusedRow() const {
    if (m_focusHint < 0 || m_focusHint >= GetItemCount() || !GetItemState(m_focusHint, wxLIST_STATE_FOCUSED))
        m_focusHint = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    return m_focusHint;
}

long RegisterListView::NextSelectedRow(long after) const {
    return after + 1 < GetItemCount() ? GetNextItem(after, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

void RegisterListView::SetRowSelected(long row, bool selected) {
    SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

wxRect RegisterListView::CellScreenRect(long row, int column) const {
    const long top = GetTopItem();
    wxRect rect;
    // A row on the screen shows all its cells, also those scrolled away to the
    // side: a reader reads the whole row, as the operator who sees it scrolls.
    if (row < top || row > top + GetCountPerPage() || !GetSubItemRect(row, column, rect)) return wxRect();
    rect.SetPosition(ClientToScreen(rect.GetPosition()));
    return rect;
}

void RegisterListView::SelectOnly(long row) {
    if (row < 0 || row >= GetItemCount()) return;
    DeselectAll();
    SelectAndFocus(row);
}

void RegisterListView::SelectAndFocus(long row) {
    if (row < 0 || row >= GetItemCount()) return;
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_anchor = row;
    m_readersToTell = true;
}

void RegisterListView::FocusRow(long row) {
    if (row < 0 || row >= GetItemCount()) return;
    SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    RefreshItem(row);
    EnsureVisible(row);
    m_anchor = row;
    m_readersToTell = true;
}

long RegisterListView::FocusedOrTop() const {
    const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    return focused >= 0 ? focused : GetTopItem();
}

// Shift with a moving key selects the rows from the anchor to the row moved to,
// and only those, on both systems: the lists' own anchors do not follow a row
// found by the program.
bool RegisterListView::ExtendSelection(const wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const long count = GetItemCount();
    if (event.GetModifiers() != wxMOD_SHIFT || count == 0) return false;
    const long current = FocusedOrTop();
    const long page = std::max(1, GetCountPerPage() - 1);
    long next;
    switch (key) {
    case WXK_UP:
    case WXK_NUMPAD_UP: next = current - 1; break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: next = current + 1; break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: next = current - page; break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: next = current + page; break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: next = 0; break;
    case WXK_END:
    case WXK_NUMPAD_END: next = count - 1; break;
    default: return false;
    }
    next = std::clamp(next, 0L, count - 1);
    const long anchor = m_anchor >= 0 && m_anchor < count ? m_anchor : current;
    DeselectAll();
    for (long row = std::min(anchor, next); row <= std::max(anchor, next); ++row)
        SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    SetItemState(next, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    RefreshItem(current);
    EnsureVisible(next);
    m_anchor = anchor;
    m_readersToTell = true;
    return true;
}

void RegisterListView::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool menuKey =
        key == WXK_MENU || key == WXK_WINDOWS_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
    if (ExtendSelection(event)) return;
    // Enter puts the focused row on the screen, selected or not (the lists
    // themselves pass Enter on only for a selected row).
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
        const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        if (focused < 0) return;
        SelectOnly(focused);
        if (m_onClick) m_onClick();
        return;
    }
    if (!menuKey) {
        // A move without Shift makes the row moved to the anchor.
        if (!event.ShiftDown())
            CallAfter([this] { m_anchor = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); });
        event.Skip();
        return;
    }
    // The menu key and Shift+F10 do what the right button does, on the focused row.
    const long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row >= 0 && !GetItemState(row, wxLIST_STATE_SELECTED)) SelectOnly(row);
    if (m_onClick) m_onClick();
    // As for any context menu asked for from the keyboard, it carries no position.
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, GetId(), wxDefaultPosition);
    menu.SetEventObject(this);
    ProcessWindowEvent(menu);
}

void RegisterListView::OnFocus(wxFocusEvent& event) {
    event.Skip();
    // A list with the focus shows where the arrow keys start from.
    if (GetItemCount() > 0 && GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) < 0) {
        const auto first = FirstSelectedRow();
        const long row = first ? static_cast<long>(*first) : GetTopItem();
        SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        RefreshItem(row);
    }
}

wxPoint RegisterListView::KeyboardMenuPoint() const {
    wxRect rect;
    const long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row >= 0 && GetItemRect(row, rect)) return wxPoint(rect.x + 40, rect.y + rect.height);
    return wxPoint(10, 10);
}

void RegisterListView::ModelChanged() {
    m_hugeRows.clear();
    SetHotRow(-1);
    SetItemCount(static_cast<long>(m_model.Size()));
    Refresh();
    m_screenReaders->RowsReplaced();
    m_readersToTell = true;
}

void RegisterListView::ShowNoRows() {
    DeselectAll();
    m_hugeRows.clear();
    SetHotRow(-1);
    SetItemCount(0);
    Refresh();
    m_screenReaders->RowsReplaced();
    m_readersToTell = true;
}

std::vector<size_t> RegisterListView::SelectedRows() const {
    std::vector<size_t> rows;
    rows.reserve(SelectedCount());
    for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<size_t>(item));
    return rows;
}

std::optional<size_t> RegisterListView::FirstSelectedRow() const {
    if (SelectedCount() == 0) return std::nullopt;
    const long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0) return std::nullopt;
    return static_cast<size_t>(item);
}

void RegisterListView::DeselectAll() {
    if (GetItemCount() > 0) SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    m_readersToTell = true;
}

void RegisterListView::ScrollRowToTop(long row, bool toLeftEdge) {
    wxRect rect;
    if (!GetItemRect(row, rect)) return;
    ScrollList(toLeftEdge ? -GetScrollRange(wxHORIZONTAL) - 10000 : 0, (row - GetTopItem()) * rect.height);
    if (!toLeftEdge) return;
    // The generic list scrolls only up and down by ScrollList; it scrolls as a
    // scrolled window does, so the left edge is reached that way.
    if (auto* scrolled = dynamic_cast<wxScrollHelper*>(static_cast<wxListCtrl*>(this)))
        scrolled->Scroll(0, scrolled->GetViewStart().y);
}

wxString RegisterListView::OnGetItemText(long item, long column) const {
    if (item < 0 || static_cast<size_t>(item) >= m_model.Size()) return wxString();
    const auto row = static_cast<size_t>(item);
    if (m_model.LineLength(row) <= kShownBytes)
        return ToDisplay(m_model.Field(row, static_cast<int>(column)), m_model.TextEncoding());
    // A huge line shows the start of each field, taken once: a line of many
    // megabytes costs its bytes, not its bytes at every paint.
    if (m_hugeRows.size() > 64) m_hugeRows.clear();
    std::vector<wxString>& cells = m_hugeRows[item];
    if (cells.empty()) {
        const RegistrationItem start = m_model.ItemStart(row, kShownBytes);
        for (int field = 0; field < RegistrationItem::kFieldCount; ++field)
            cells.push_back(ToDisplay(start.Field(field), m_model.TextEncoding()));
    }
    return cells[static_cast<size_t>(column)];
}

int RegisterListView::OnGetItemImage(long item) const {
    if (item < 0 || static_cast<size_t>(item) >= m_model.Size()) return kGreyCard;
    return m_model.HasLongKey(static_cast<size_t>(item)) ? kYellowCard : kGreyCard;
}

wxItemAttr* RegisterListView::OnGetItemAttr(long item) const { return item == m_hotRow ? &m_hotAttr : nullptr; }

void RegisterListView::OnMouseMove(wxMouseEvent& event) {
    event.Skip();
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    SetHotRow((flags & wxLIST_HITTEST_ONITEM) ? row : -1);
}

void RegisterListView::OnMouseLeave(wxMouseEvent& event) {
    event.Skip();
    SetHotRow(-1);
}

void RegisterListView::SetHotRow(long row) {
    if (row == m_hotRow) return;
    const long old = m_hotRow;
    m_hotRow = row;
    if (old >= 0 && old < GetItemCount()) RefreshItem(old);
    if (row >= 0) RefreshItem(row);
    const wxCursor cursor = row >= 0 ? wxCursor(wxCURSOR_HAND) : wxNullCursor;
    if (m_rows != this) m_rows->SetCursor(cursor);
    SetCursor(cursor);
}

}  // namespace corv
