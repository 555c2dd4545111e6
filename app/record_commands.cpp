// The record commands of the main window: New, Save, Delete, Find, Send, Print
// and the panes. Each takes what the controls say and calls the register operations.
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "commands.h"
#include "main_window.h"
#include "messenger_link.h"
#include "message_boxes.h"
#include "frame_list.h"
#include "frame_view.h"
#include "platform/default_button.h"
#include "platform/print_job.h"
#include "register/reg_date.h"
#include "register/register_error.h"
#include "register/ui/register_list_view.h"
#include "register/ui/register_printout.h"
#include "register/ui/text_codec.h"

namespace corv {

namespace {

// Told in the status bar: the operator chose it, no box is needed.
constexpr const char* kStoppedWaiting = "Stopped waiting; the change stays in the list and is stored at the next Save";

// The locale's date separator: the first character of its short date pattern
// that is neither a conversion nor a letter ("/" where there is none).
char DateSeparator() {
    const wxString pattern = wxLocale::GetInfo(wxLOCALE_SHORT_DATE_FMT);
    for (size_t i = 0; i < pattern.length(); ++i) {
        const wxUniChar c = pattern[i];
        if (c == '%') {
            ++i;
            continue;
        }
        if (c.IsAscii() && !wxIsalnum(c) && c != ' ') return static_cast<char>(c.GetValue());
    }
    return '/';
}

}  // namespace

void TFormMain::ClearRegistration() {
    m_frameView->Clear();
    UpdateCommandStates();
}

void TFormMain::StoreRegistration() {
    if (PutOffWhileBusy([this] { StoreRegistration(); })) return;  // it acts on the whole register
    if (!m_document.MayChange()) throw RegisterError(m_document.WhyNoChange());
    const Encoding encoding = Model().TextEncoding();
    RegistrationItem item = m_frameView->OnScreen(encoding);
    if (item.LicKey.empty()) return;
    item.RegDate = FormatRegDate(std::time(nullptr), DateSeparator());
    // A record the list holds is asked about at once, from the list: the
    // question waits for no disk. One that only the file holds by now is
    // asked about when the store finds it there.
    if (Model().Find(item.RegID, true)) {
        if (!AskToOverwrite(item)) {
            RefreshStatusBar();
            return;
        }
        StartStore(item, true);
        return;
    }
    StartStore(item, false);
}

bool TFormMain::AskToOverwrite(const RegistrationItem& item) {
    Asking asking(*this);
    return AskConfirmation(this, "The Registration ID " + ToDisplay(item.RegID, Model().TextEncoding()) +
                                     " already exists in Registration List.\n\nDo you want to overwrite it?");
}

// The document looks for the ID in the rows as the file holds them now, and
// asks for the question when it finds one there; the operator answers with
// the lock let go, so the rows may change again before the answer is used.
void TFormMain::StartStore(const RegistrationItem& item, bool overwrite) {
    m_document.Store(item, overwrite, [this, item](const RegisterDocument::ChangeOutcome& outcome) {
        m_frameList->ListViewList->ModelChanged();  // a change not written stays in the list
        const wxString id = ToDisplay(item.RegID, Model().TextEncoding());
        if (outcome.stoppedWaiting) {
            TellOutcome(kStoppedWaiting);
        } else if (outcome.error) {
            AfterDelivery([message = *outcome.error] { ShowApplicationError(message); });
        } else if (outcome.needsOverwriteQuestion) {
            AfterDelivery([this, item] {
                if (!AskToOverwrite(item)) {
                    RefreshStatusBar();
                    return;
                }
                if (PutOffWhileBusy([this, item] { StartStore(item, true); })) return;
                StartStore(item, true);
            });
        } else {
            TellOutcome("Stored " + id);
            // Written, but what another program added meanwhile did not all go in.
            if (outcome.warning) AfterDelivery([message = *outcome.warning] { ShowApplicationError(message); });
        }
    });
    UpdateCommandStates();
}

void TFormMain::DeleteRegistrationItems() {
    if (PutOffWhileBusy([this] { DeleteRegistrationItems(); })) return;  // it acts on the whole register
    auto* list = m_frameList->ListViewList;
    const std::vector<size_t> rows = list->SelectedRows();
    if (rows.empty()) return;
    if (!m_document.MayChange()) throw RegisterError(m_document.WhyNoChange());
    // Taken before the question: the rows may be read afresh while it is open.
    const RegisterDocument::Selection chosen = m_document.Select(rows);
    // With more than one row selected (Find adds to the selection, perhaps out of
    // sight) the question says how many Yes removes.
    const wxString question =
        rows.size() == 1 ? wxString("Do you want to delete this Registration item?")
                         : wxString::Format("Do you want to delete these %zu Registration items?", rows.size());
    bool yes;
    {
        Asking asking(*this);
        yes = AskConfirmation(this, question);
    }
    if (!yes) return;
    // The rows may have been read again, or a change begun, while the question was open.
    if (!m_document.MayChange()) throw RegisterError(m_document.WhyNoChange());
    list->DeselectAll();
    m_document.Delete(chosen, [this, rows](const RegisterDocument::ChangeOutcome& outcome) {
        auto* list = m_frameList->ListViewList;
        list->ModelChanged();
        if (outcome.error) {
            if (outcome.stoppedWaiting)
                TellOutcome(kStoppedWaiting);
            else
                AfterDelivery([message = *outcome.error] { ShowApplicationError(message); });
            return;
        }
        // The focus goes on from where the first deleted row was: the row that
        // followed it, or the last row when it was at the end.
        if (list->GetItemCount() > 0)
            list->FocusRow(std::min(static_cast<long>(rows.front()), static_cast<long>(list->GetItemCount()) - 1));
        TellOutcome(wxString::Format("%zu item(s) deleted", outcome.removed));
        if (outcome.warning) AfterDelivery([message = *outcome.warning] { ShowApplicationError(message); });
    });
    UpdateCommandStates();
}

void TFormMain::FindItem() {
    if (PutOffWhileBusy([this] { FindItem(); })) return;  // it acts on the whole register
    const wxString text = m_frameList->EditSearch->GetValue();
    auto* list = m_frameList->ListViewList;
    // A text the register's encoding cannot hold is in no row.
    const auto wanted = TryFromDisplay(text, Model().TextEncoding());
    if (const auto found = wanted ? FindRegistrationItem(*wanted, false) : std::nullopt) {
        const long row = static_cast<long>(*found);
        list->SelectAndFocus(row);
        list->ScrollRowToTop(row);
        list->SetFocus();
    } else {
        ShowErrorBox(this, "The Registration ID " + text + " is not found!");
    }
    RefreshStatusBar();
}

void TFormMain::FocusSearch() { m_frameList->EditSearch->SetFocus(); }

void TFormMain::ShowPane(int pane, bool focusField) {
    m_frameView->PageControlView->ChangeSelection(static_cast<size_t>(pane));
    GetMenuBar()->Check(pane == TFrameView::kEmailPane ? ID_VIEW_EMAIL : ID_VIEW_NOTE, true);
    if (focusField) (pane == TFrameView::kEmailPane ? m_frameView->EditEmailAddr : m_frameView->EditNote)->SetFocus();
}

void TFormMain::PrintRegistrationList() {
    if (PutOffWhileBusy([this] { PrintRegistrationList(); })) return;  // the file as the work leaves it
    // The register is read on its worker, and the print dialog opens with the
    // text there: the window never waits for the disk. Esc stops the reading;
    // one that stalls is told as a disk that does not answer.
    m_document.ReadText([this](std::optional<RegisterText> text, const std::string& error) {
        RefreshStatusBar();
        if (!text) {
            AfterDelivery([error] { ShowApplicationError(error); });
            return;
        }
        AfterDelivery([this, text = std::make_shared<RegisterText>(std::move(*text))] { PrintText(*text); });
    });
    TellOutcome("Reading the register to print; Esc stops");
}

void TFormMain::PrintText(const RegisterText& text) {
    if (!m_printChoices) m_printChoices = std::make_shared<wxPrintDialogData>();
    wxPrintDialogData& data = *m_printChoices;
    // The dialog comes first; an empty text (no file, or no lines) abandons
    // the job once its OK began it: nothing is printed, no box opens.
    RegisterPrintout printout([&text] { return text; }, [&data] { AbandonPrintJob(data.GetPrintData()); });
    const bool printed = m_context.dialogs->Print(this, data, printout);
    // The outcome stays in the status bar, where a reader reads it again.
    if (printout.NothingPrinted()) {
        TellOutcome("Nothing to print: the register has no lines");
    } else if (!printed) {
        TellOutcome(wxPrinterBase::GetLastError() == wxPRINTER_ERROR ? "Printing failed" : "Printing cancelled");
    } else {
        int first = 1, last = 0, from = 0, to = 0;
        printout.GetPageInfo(&first, &last, &from, &to);
        // A range the operator chose (the toolkit leaves both at 0 otherwise).
        if (!data.GetAllPages() && data.GetFromPage() >= 1 && data.GetToPage() >= data.GetFromPage()) {
            first = std::max(first, data.GetFromPage());
            last = std::min(last, data.GetToPage());
        }
        const int pages = std::max(0, last - first + 1);
        wxString outcome = wxString::Format("Printed %d page%s", pages, pages == 1 ? "" : "s");
        if (const std::string file = PrintedToFile(data.GetPrintData()); !file.empty())
            outcome += " to " + wxString::FromUTF8(file);
        TellOutcome(outcome);
    }
}

void TFormMain::SendRegistration() {
    wxBusyCursor hourglass;
    if (!DdeClientConvTmkey.Connected()) {
        DdeClientConvTmkey.SetLink(kMessengerService, kMessengerTopic);
        DdeClientConvTmkey.SetServiceApplication(m_paths.MessengerFile);
    }
    // The messenger gets the key as the register holds it, byte for byte (in its
    // code page where the register is in one); the shell takes UTF-8.
    const wxString key = m_frameView->EditLicKey->GetValue();
    const std::string keyBytes = TryFromDisplay(key, Model().TextEncoding()).value_or(FromDisplay(key));
    if (!DdeClientConvTmkey.OpenLink() || !DdeClientConvTmkey.ExecuteMacro(keyBytes))
        ShowErrorBox(this, "Cannot connect to Corvane Messenger!");
    else
        TellOutcome("License Key sent to Corvane Messenger");
    // The mail composer opens whether or not the messenger got the key.
    m_context.shell->Open("mailto:" + FromDisplay(m_frameView->EditEmailAddr->GetValue()));
}

void TFormMain::BindRecordCommands() {
    OnCommand(ID_SEND, [this] { SendRegistration(); });
    OnCommand(ID_NEW, [this] { ClearRegistration(); });
    OnCommand(ID_SAVE, [this] { StoreRegistration(); });
    OnCommand(ID_DELETE, [this] { DeleteRegistrationItems(); });
    OnCommand(ID_FIND, [this] { FindItem(); });
    WireFieldFinder();
    OnCommand(ID_FIND_NEXT_FIELDS, [this] { FindInFields(true); });
    OnCommand(ID_FIND_PREVIOUS_FIELDS, [this] { FindInFields(false); });
    OnCommand(ID_FIND_ITEM, [this] { FocusSearch(); });
    OnCommand(ID_PRINT, [this] { PrintRegistrationList(); });
    OnCommand(ID_VIEW_NOTE, [this] { ShowPane(TFrameView::kNotePane, false); });
    OnCommand(ID_VIEW_EMAIL, [this] { ShowPane(TFrameView::kEmailPane, false); });

    // A tab click brings its pane up and puts the focus into its field.
    m_frameView->PageControlView->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        ShowPane(event.GetSelection(), true);
    });

    // The search box: Enter runs Find while Find is possible; while the box has
    // the focus the Find button is the default button.
    auto* search = m_frameList->EditSearch;
    search->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        // As the menu's Find: one put off during a load says which command waits.
        if (m_frameList->ButtonFind->IsEnabled()) ProcessCommand(ID_FIND);
    });
    search->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        m_frameList->ButtonFind->SetDefault();
    });
    search->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        DropDefaultButton(this);
    });

    // The list's context menu opens once the right-button press has selected the
    // row and put it on the screen.
    // From the keyboard it opens beside the focused row.
    m_frameList->ListViewList->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        const bool fromKeyboard = event.GetPosition() == wxDefaultPosition;
        CallAfter([this, fromKeyboard] {
            auto* list = m_frameList->ListViewList;
            wxWindow* frame = m_frameList;
            frame->PopupMenu(m_frameList->PopupMenu,
                             fromKeyboard ? frame->ScreenToClient(list->ClientToScreen(list->KeyboardMenuPoint()))
                                          : wxDefaultPosition);
        });
    });
}

}  // namespace corv
