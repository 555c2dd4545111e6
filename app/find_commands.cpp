// Find in all fields: the next or the previous row that holds the search
// box's text in any of its fields, round the ends of the list.
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "frame_list.h"
#include "main_window.h"
#include "register/field_finder.h"
#include "register/ui/register_list_view.h"
#include "register/ui/status_texts.h"
#include "register/ui/text_codec.h"

namespace corv {

void TFormMain::FindInFields(bool forward) {
    if (PutOffWhileBusy([this, forward] { FindInFields(forward); })) return;  // the rows as they will be
    m_fieldStepWaiting.reset();
    const wxString text = m_frameList->EditSearch->GetValue();
    auto* list = m_frameList->ListViewList;
    const long focused = list->Focused();
    const std::optional<size_t> from = focused >= 0 ? std::optional<size_t>(focused) : std::nullopt;
    // A text the register's encoding cannot hold is in no row.
    const auto wanted = TryFromDisplay(text, Model().TextEncoding());
    const FieldFinder::Step step = wanted ? m_fieldFinder->Next(*wanted, from, forward) : FieldFinder::Step{};
    switch (step.outcome) {
    case FieldFinder::Outcome::Found: {
        const long row = static_cast<long>(step.found.row);
        list->DeselectAll();
        list->SelectAndFocus(row);
        list->ScrollRowToTop(row);
        list->SetFocus();
        m_shownMatch = ShownMatch{step.found, forward, Document().RowsVersion()};
        TellOutcome(wxString::FromUTF8(FieldMatchText(step.found.field, step.found.place, m_fieldFinder->Total(),
                                                      step.found.wrapped, forward)));
        break;
    }
    case FieldFinder::Outcome::WaitsForCount:
        // Far from here: the step is taken once every match is counted.
        m_fieldStepWaiting = forward;
        TellOutcome(wxString::FromUTF8("Finding \u201C") + text + wxString::FromUTF8("\u201D in all fields\u2026"));
        break;
    case FieldFinder::Outcome::NotFound:
        m_shownMatch.reset();
        RefreshStatusBar();
        ShowErrorBox(this, "The text " + text + " is not found in any field!");
        break;
    }
}

void TFormMain::WireFieldFinder() {
    m_fieldFinder = std::make_unique<FieldFinder>(m_document);
    // Told from the document's delivery: a step that waited is taken once
    // delivery is over (it may open a box), and a match on show gets its count.
    m_fieldFinder->onCounted = [this] {
        if (const auto forward = std::exchange(m_fieldStepWaiting, std::nullopt)) {
            AfterDelivery([this, forward = *forward] { FindInFields(forward); });
            return;
        }
        if (!m_shownMatch || m_shownMatch->version != Document().RowsVersion()) return;
        const FieldFinder::Found& found = m_shownMatch->found;
        if (m_frameList->ListViewList->Focused() != static_cast<long>(found.row)) return;
        TellOutcome(wxString::FromUTF8(FieldMatchText(found.field, m_fieldFinder->PlaceOf(found.row),
                                                      m_fieldFinder->Total(), found.wrapped, m_shownMatch->forward)));
    };
}

}  // namespace corv
