// Keeping the operator's place in the list when its rows are read afresh.
#include "register/register_model.h"
#include "register_list_view.h"

namespace corv {

RegisterListView::Place RegisterListView::NotePlace() const {
    Place place;
    for (size_t row : SelectedRows()) ++place.selected[m_model.Field(row, 0)];
    const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (focused >= 0 && static_cast<size_t>(focused) < m_model.Size()) place.focused = m_model.Field(focused, 0);
    place.topRow = GetTopItem();
    if (place.topRow >= 0 && static_cast<size_t>(place.topRow) < m_model.Size())
        place.top = m_model.Field(place.topRow, 0);
    return place;
}

void RegisterListView::ReturnTo(const Place& place) {
    // The old rows' states mean nothing for the new rows.
    if (GetItemCount() > 0) SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ModelChanged();
    auto selected = place.selected;
    size_t toSelect = 0;
    for (const auto& [id, count] : selected) toSelect += count;
    std::optional<long> focused, top;
    const size_t rows = m_model.Size();
    // One pass over the IDs, and only as far as something is still looked for.
    for (size_t row = 0; row < rows && (toSelect || (place.focused && !focused) || (place.top && !top)); ++row) {
        const std::string id = m_model.Field(row, 0);
        if (toSelect) {
            const auto it = selected.find(id);
            if (it != selected.end() && it->second > 0) {
                --it->second;
                --toSelect;
                SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            }
        }
        if (place.focused && !focused && id == *place.focused) focused = static_cast<long>(row);
        if (place.top && !top && id == *place.top) top = static_cast<long>(row);
    }
    if (focused) SetItemState(*focused, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    // A top row that is gone leaves the view where it stood.
    const long topRow = top ? *top : std::min<long>(place.topRow, GetItemCount() - 1);
    if (topRow >= 0 && topRow != GetTopItem()) ScrollRowToTop(topRow, false);
}

}  // namespace corv
