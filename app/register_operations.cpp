// The register operations of the main window: they hand the file's side to the
// register document, keep the list in step with its rows, and tell the status bar.
#include <wx/statusbr.h>

#include "main_window.h"
#include <algorithm>

#include "register/ui/design_size.h"
#include "frame_list.h"
#include "frame_view.h"
#include "platform/screen_reader.h"
#include "register/ui/register_list_view.h"
#include "register/ui/register_watch.h"
#include "register/ui/status_texts.h"
#include "register/ui/text_codec.h"

namespace corv {

void TFormMain::LoadRegistrationFile(const std::string& path) { m_document.Load(path); }

void TFormMain::FillRegistrationList() {
    auto* list = m_frameList->ListViewList;
    list->DeselectAll();
    m_document.Fill();
    list->ModelChanged();
    m_watch->Watch(m_document.Path());
}

void TFormMain::WireRegisterDocument() {
    // A fresh reading of the file replaces the rows under the list: note the
    // operator's place first, find it again after.
    auto place = std::make_shared<RegisterListView::Place>();
    m_document.onRowsReplacing = [this, place] { *place = m_frameList->ListViewList->NotePlace(); };
    m_document.onRowsReplaced = [this, place] {
        m_frameList->ListViewList->ReturnTo(*place);
        *place = RegisterListView::Place();
        TellOutcome("Registration List read again");
    };
    // A store past its commit whose disk stops answering: told once, and the
    // commands that change the register wait for its end.
    m_document.onNotAnswering = [this](const std::string& message) {
        TellOutcome(wxString::FromUTF8(message));
        UpdateCommandStates();
    };
    // A store waiting for another desk's turn: told in the status bar (and
    // once to screen readers); Esc stops the waiting, the change kept.
    // Once the waiting ends its words give way (the store's outcome follows).
    m_document.onWaitingForLock = [this, told = std::make_shared<wxString>()](const std::string& message) {
        if (message.empty()) {
            if (!told->empty() && m_lastOutcome == *told) m_lastOutcome.clear();
            told->clear();
            RefreshStatusBar();
        } else {
            *told = wxString::FromUTF8(message);
            TellOutcome(*told);
        }
        UpdateCommandStates();
    };
    // Esc stops a store waiting for another desk's lock or for an earlier
    // write, and a printout's reading.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const auto state = m_document.CurrentState();
        if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
            event.Skip();
        } else if (state == RegisterDocument::State::WaitingForLock ||
                   state == RegisterDocument::State::WaitingForEarlierWrite) {
            m_document.StopWaiting();
            TakeFileOutcomes();
        } else if (m_document.ReadingText()) {
            m_document.StopReadingText();
            TellOutcome("Printing cancelled");
        } else {
            event.Skip();
        }
    });
    WireRegisterLoading();
    m_watch = std::make_unique<RegisterWatch>([this] { FollowRegisterFile(); });
}

void TFormMain::FollowRegisterFile() {
    if (m_closing || RegisterLoading() || m_document.Path().empty()) return;
    // The look runs on the register's worker: a share that does not answer
    // never holds the window. What it found comes back as an outcome.
    m_document.LookForChanges();
}

std::optional<size_t> TFormMain::FindRegistrationItem(const std::string& text, bool whole) const {
    return Model().Find(text, whole);
}

namespace {

// A screen reader reads the bar's fields as one text.
void ShowStatusToScreenReaders(wxStatusBar* bar) {
    wxString text;
    for (int i = 0; i < bar->GetFieldsCount(); ++i) {
        const wxString field = bar->GetStatusText(i).Strip(wxString::both);
        if (field.empty()) continue;
        if (!text.empty()) text += ", ";
        text += field;
    }
    StatusTextForScreenReaders(bar, text);
}

}  // namespace

StatusTexts TFormMain::CurrentStatusTexts() const {
    const RegisterListView* list = m_frameList->ListViewList;
    return RegisterLoading() ? MakeLoadingTexts(m_document.ReadPercent())
                  : MakeStatusTexts(Model().Size(), list->SelectedCount(), list->FirstSelectedRow());
}

void TFormMain::FollowSelection() {
    wxStatusBar* bar = GetStatusBar();
    // Panels start-up never set (it was skipped) are not set by the focus passing.
    if (InHintState() || bar->GetStatusText(0).empty()) return;
    const StatusTexts texts = CurrentStatusTexts();
    // Unchanged panels stay as they are, and so does the outcome beside them.
    if (bar->GetStatusText(0) != texts.registrationList || bar->GetStatusText(1) != texts.activeItem)
        RefreshStatusBar();
}

void TFormMain::RefreshStatusBar() {
    wxStatusBar* bar = GetStatusBar();
    m_shownPercent = RegisterLoading() ? m_document.ReadPercent() : -1;
    const StatusTexts texts = CurrentStatusTexts();
    // The designed widths, grown with the desktop's font, and wider still where a
    // count of millions needs it.
    const auto fit = [bar](int designed, const wxString& text) {
        return std::max(DesignWidth(bar, designed), bar->GetTextExtent(text).x + bar->FromDIP(16));
    };
    const int widths[3] = {fit(200, texts.registrationList), fit(140, texts.activeItem), -1};
    static const int styles[3] = {wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN};
    if (bar->GetFieldsCount() != 3) bar->SetFieldsCount(3);
    bar->SetStatusWidths(3, widths);
    bar->SetStatusStyles(3, styles);
    bar->SetStatusText(texts.registrationList, 0);
    bar->SetStatusText(texts.activeItem, 1);
    bar->SetStatusText(m_lastOutcome.empty() ? wxString() : " " + m_lastOutcome, 2);
    ShowStatusToScreenReaders(bar);
}

void TFormMain::TellOutcome(const wxString& outcome, bool withCount) {
    // The outcome stands in the last panel until the next one, whatever the
    // selection does meanwhile; a hint left standing (Windows opens a menu
    // for its shortcut) gives way.
    m_lastOutcome = outcome;
    RefreshStatusBar();
    wxString said = outcome;
    if (withCount) {
        const StatusTexts now = MakeStatusTexts(Model().Size(), 0, std::nullopt);  // the count, whatever is selected
        // A sentence that ends in its own mark ("storing…") takes no full stop after it.
        said += (said.EndsWith(wxString::FromUTF8("\u2026")) || said.EndsWith(".") ? " " : ". ") +
                wxString(now.registrationList).Strip(wxString::both);
    }
    AnnounceToScreenReaders(GetStatusBar(), said);
}

void TFormMain::ShowStatusHint(const wxString& hint) {
    if (!m_hintHandlerInstalled) return;
    const auto text = LongHintToShow(hint.utf8_string());
    if (!text) {
        // No long hint brings the normal panels back. The pointer passing over
        // controls that have none changes no hint: the panels stay as they are
        // (empty, too, when start-up was skipped).
        const wxString longHint = hint.Find('|') == wxNOT_FOUND ? hint : hint.AfterFirst('|');
        if (longHint.empty() && !InHintState()) return;
        RefreshStatusBar();
        return;
    }
    // The hint state: one flat panel over the whole bar.
    wxStatusBar* bar = GetStatusBar();
    static const int widths[1] = {-1};
    static const int styles[1] = {wxSB_FLAT};
    if (bar->GetFieldsCount() != 1) bar->SetFieldsCount(1, widths);
    bar->SetStatusStyles(1, styles);
    bar->SetStatusText(wxString::FromUTF8(*text), 0);
    ShowStatusToScreenReaders(bar);
}

bool TFormMain::InHintState() const { return GetStatusBar()->GetFieldsCount() == 1; }

void TFormMain::ShowRegistration(size_t row) {
    m_frameView->Show(Model().Item(row), Model().TextEncoding());
    UpdateCommandStates();
}

void TFormMain::ListViewListClick() {
    if (const auto row = m_frameList->ListViewList->FirstSelectedRow()) ShowRegistration(*row);
    RefreshStatusBar();
}

}  // namespace corv
