#pragma once

#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/screen_reader.h"

namespace corv {

class RegisterModel;

// ListViewList: a virtual report list over the register model. Only the rows on
// the screen are ever turned into text, so a million rows cost nothing here.
// Screen readers read it as the table "Registration List", cell by cell.
class RegisterListView : public wxListCtrl, private ReadableTable {
public:
    RegisterListView(wxWindow* parent, const RegisterModel& model);
    ~RegisterListView() override;

    // Call after the model's rows changed: the list takes the new count.
    void ModelChanged();
    // Shows no rows until the next ModelChanged (while other rows are read).
    void ShowNoRows();

    std::vector<size_t> SelectedRows() const;
    std::optional<size_t> FirstSelectedRow() const;
    size_t SelectedCount() const { return static_cast<size_t>(GetSelectedItemCount()); }
    void DeselectAll();
    // Scrolls so that row is the topmost visible row, at the list's left edge
    // (or where the list stands across, without toLeftEdge).
    void ScrollRowToTop(long row, bool toLeftEdge = true);

    // Where the operator is in the list, by Registration ID: noted before the
    // rows are replaced by a fresh reading of the file, found again after.
    struct Place {
        std::unordered_map<std::string, size_t> selected;  // ID -> how many rows with it were selected
        std::optional<std::string> focused, top;
        long topRow = 0;
    };
    Place NotePlace() const;
    // Takes the model's new rows; selects, focuses and scrolls to the rows that
    // have the noted IDs (the first ones from the top), where they still exist.
    void ReturnTo(const Place& place);

    // A click with the mouse (left, or right before the context menu opens),
    // once the list has updated its selection; also Enter and a double click,
    // which make the focused row the one selected row first, and the context-
    // menu keys. Keyboard moves do not call it.
    void SetClickHandler(std::function<void()> handler) { m_onClick = std::move(handler); }
    // Called once the selection or the focused row may have changed, by any
    // means (keys included), when the list is idle again.
    void SetSelectionChangeHandler(std::function<void()> handler) { m_onSelectionChange = std::move(handler); }

    // Selects row and makes it the focused row and the anchor that Shift with
    // the arrow keys extends the selection from; other rows keep their state.
    void SelectAndFocus(long row);
    // Makes row the focused row and the anchor, selecting nothing.
    void FocusRow(long row);

    // Where a context menu asked for from the keyboard opens: beside the focused row.
    wxPoint KeyboardMenuPoint() const;

    long HotRow() const { return m_hotRow; }
    // The focused row; -1 when none.
    long Focused() const { return FocusedRow(); }

    static constexpr int kColumnWidths[6] = {125, 70, 115, 85, 150, 10000};
    // A cell shows at most this many bytes of its field: more than its column
    // can show, and bounded whatever a line holds.
    static constexpr size_t kShownBytes = 4096;

private:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

    // What a screen reader reads.
    long RowCount() const override { return GetItemCount(); }
    int ColumnCount() const override { return GetColumnCount(); }
    wxString ColumnCaption(int column) const override;
    wxString CellText(long row, int column) const override { return OnGetItemText(row, column); }
    long FocusedRow() const override;
    bool IsRowSelected(long row) const override { return GetItemState(row, wxLIST_STATE_SELECTED) != 0; }
    long SelectedRowCount() const override { return GetSelectedItemCount(); }
    long NextSelectedRow(long after) const override;
    void SetRowSelected(long row, bool selected) override;
    wxRect CellScreenRect(long row, int column) const override;

    void OnMouseMove(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void SelectOnly(long row);
    bool ExtendSelection(const wxKeyEvent& event);
    long FocusedOrTop() const;
    void OnMouseLeave(wxMouseEvent& event);
    void SetHotRow(long row);

    const RegisterModel& m_model;
    wxWindow* m_rows = nullptr;  // the window that draws the rows and takes the focus
    std::function<void()> m_onClick;
    std::function<void()> m_onSelectionChange;
    // Where Shift with an arrow key extends the selection from: the row last
    // clicked, found or moved to without Shift.
    long m_anchor = -1;
    long m_hotRow = -1;
    mutable wxItemAttr m_hotAttr;
    // Where the focused row was last seen: finding it afresh walks the rows above it.
    mutable long m_focusHint = -1;
    std::unique_ptr<TableForScreenReaders> m_screenReaders;
    mutable std::unordered_map<long, std::vector<wxString>> m_hugeRows;  // the cells of lines over kShownBytes
    bool m_readersToTell = false;  // the focused row or the selection may have changed
};

}  // namespace corv
