/*
 * Builds the record panel and moves one registration record between the screen and a
 * RegistrationItem. The top group is a two-column caption and field grid, with Implementation
 * offered as a wxChoice. Below it, a notebook holds the Note and E-mail pages, each made by
 * PaneBox. Show and Clear keep one extra choice in step with the shown record through
 * m_hasOwnChoice, and OnScreen reads the fields back in the register's encoding.
 */
#include "frame_view.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "commands.h"
#include "help_number.h"
#include "help_topics.h"
#include "platform/screen_reader.h"
#include "register/ui/design_size.h"
#include "register/ui/pictures.h"
#include "register/ui/single_line_field.h"
#include "register/registration_item.h"
#include "register/ui/text_codec.h"

namespace corv {

// The fixed Implementation choices in list order. Index 0, "Standard", is the one selected at
// construction and by Clear.
const char* const TFrameView::kImplementations[] = {"Standard", "Professional", "Enterprise", "Site License",
                                                    "Evaluation"};

namespace {

// Builds a framed group headed by a 32-pixel art picture and a wrapped explanation. Its controls
// are children of the static box, and it returns the sizer so the caller can append the page's own
// fields.
wxStaticBoxSizer* PaneBox(wxWindow* page, const wxString& caption, const wxArtID& art, const wxString& explanation) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, caption);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(box->GetStaticBox(), wxID_ANY,
                                wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX, wxSize(32, 32))),
             0, wxALL, 4);
    auto* text = new wxStaticText(box->GetStaticBox(), wxID_ANY, explanation);
    // Wraps at 230 design units, scaled for the page, so that the explanation keeps to the pane's
    // width.
    text->Wrap(DesignWidth(page, 230));
    top->Add(text, 1, wxALL, 4);
    box->Add(top, 0, wxEXPAND);
    return box;
}

}  // namespace

// Any pane number other than kEmailPane, out-of-range values included, gives the Note hint.
const char* TFrameView::PaneHint(int pane) { return pane == kEmailPane ? "E-mail|" : "Note|"; }

TFrameView::TFrameView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, DesignSize(parent, wxSize(kWidth, -1)), wxTAB_TRAVERSAL,
              "TFrameView") {
    // The record's identity.
    auto* info = new wxStaticBoxSizer(wxVERTICAL, this, "Registration Information");
    wxWindow* infoBox = info->GetStaticBox();
    // Two columns, 4 pixels between rows and 6 between columns. Only the field column grows, so
    // the captions keep their natural width.
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    // Each caption is made just before its field: that is how screen readers
    // on every system find which caption names which field.
    const auto caption = [&](const wxString& text) {
        grid->Add(new wxStaticText(infoBox, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    caption("Registration &ID:");
    EditRegID =
        new wxTextCtrl(infoBox, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "EditRegID");
    MakeSingleLine(EditRegID, true);
    grid->Add(EditRegID, 1, wxEXPAND);
    caption("License &Key:");
    EditLicKey = new wxTextCtrl(infoBox, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY,
                                wxDefaultValidator, "EditLicKey");
    grid->Add(EditLicKey, 1, wxEXPAND);
    caption("Imp&lementation:");
    wxArrayString choices;
    for (const char* c : kImplementations) choices.Add(c);
    ChoiceImplementation = new wxChoice(infoBox, wxID_ANY, wxDefaultPosition, wxDefaultSize, choices, 0,
                                        wxDefaultValidator, "ChoiceImplementation");
    // Ensures a choice is always selected, so OnScreen never reads an empty Implementation from a
    // fresh panel.
    ChoiceImplementation->SetSelection(0);
    grid->Add(ChoiceImplementation, 1, wxEXPAND);
    info->Add(grid, 0, wxEXPAND | wxALL, 4);

    // The panes, with a small picture on each tab.
    PageControlView = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "PageControlView");
    // AssignImageList hands the picture list to the notebook, which deletes it; the tab image
    // indices below refer to this list.
    PageControlView->AssignImageList(MakeListPictures(FromDIP(16)));
    SetHelpNumber(PageControlView, kHelpPanes);  // inherited by every control on the pages

    TabSheetNote =
        new wxPanel(PageControlView, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "TabSheetNote");
    auto* noteBox = PaneBox(TabSheetNote, "Note", wxART_TIP,
                            "Keep a short message about this registration: how it was paid, what was "
                            "promised, when to follow up.");
    noteBox->Add(new wxStaticText(noteBox->GetStaticBox(), wxID_ANY, "&Messages:"), 0, wxLEFT | wxTOP, 6);
    // The Note and E-mail fields use fixed design widths, so they do not stretch with the pane.
    EditNote = new wxTextCtrl(noteBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition,
                              DesignSize(this, wxSize(259, -1)), 0, wxDefaultValidator, "EditNote");
    MakeSingleLine(EditNote);
    noteBox->Add(EditNote, 0, wxALL, 6);
    auto* notePage = new wxBoxSizer(wxVERTICAL);
    notePage->Add(noteBox, 0, wxEXPAND | wxALL, 4);
    TabSheetNote->SetSizer(notePage);

    TabSheetEmail =
        new wxPanel(PageControlView, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "TabSheetEmail");
    auto* mailBox = PaneBox(TabSheetEmail, "End-User's E-mail address", wxART_INFORMATION,
                            "Send hands the License Key to the messenger and opens a new mail to this "
                            "address; paste the key into the mail.");
    mailBox->Add(new wxStaticText(mailBox->GetStaticBox(), wxID_ANY, "E-&mail Address:"), 0, wxLEFT | wxTOP, 6);
    EditEmailAddr = new wxTextCtrl(mailBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition,
                                   DesignSize(this, wxSize(261, -1)), 0, wxDefaultValidator, "EditEmailAddr");
    EditEmailAddr->SetBackgroundColour(*wxWHITE);
    MakeSingleLine(EditEmailAddr);
    ButtonSend = new wxButton(mailBox->GetStaticBox(), ID_SEND, "Send", wxDefaultPosition,
                              DesignSize(this, wxSize(261, 39)), 0, wxDefaultValidator, "ButtonSend");
    ButtonSend->SetFont(ButtonSend->GetFont().Bold());
    // Send starts disabled, matching ID_SEND in the popup menu.
    ButtonSend->Disable();
    mailBox->Add(EditEmailAddr, 0, wxALL, 6);
    mailBox->Add(ButtonSend, 0, wxALL, 6);
    auto* mailPage = new wxBoxSizer(wxVERTICAL);
    mailPage->Add(mailBox, 0, wxEXPAND | wxALL, 4);
    TabSheetEmail->SetSizer(mailPage);

    PageControlView->AddPage(TabSheetNote, "Note", true, kYellowCard);
    PageControlView->AddPage(TabSheetEmail, "E-mail", false, kEnvelope);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(info, 0, wxEXPAND | wxALL, 4);
    column->Add(PageControlView, 1, wxEXPAND | wxALL, 4);
    SetSizer(column);

    // Screen readers say each field by its caption, without the colon.
    NameForScreenReaders(EditRegID, "Registration ID");
    NameForScreenReaders(EditLicKey, "License Key");
    NameForScreenReaders(ChoiceImplementation, "Implementation");
    NameForScreenReaders(EditNote, "Messages");
    NameForScreenReaders(EditEmailAddr, "E-mail Address");
    // Done last, once every group's controls exist.
    for (wxStaticBoxSizer* box : {info, noteBox, mailBox}) KeepCaptionToItsGroup(box->GetStaticBox());
}

// Relies on the record's own choice always being the last one appended. The flag keeps a second
// call from deleting one of the fixed choices.
void TFrameView::DropRecordsOwnChoice() {
    if (!m_hasOwnChoice) return;
    ChoiceImplementation->Delete(ChoiceImplementation->GetCount() - 1);
    m_hasOwnChoice = false;
}

// ChangeValue, unlike SetValue, raises no text-changed event, so putting a record on the screen
// does not look like an edit.
void TFrameView::Show(const RegistrationItem& item, Encoding encoding) {
    EditRegID->ChangeValue(ToDisplay(item.RegID, encoding));
    EditLicKey->ChangeValue(ToDisplay(item.LicKey, encoding));
    // The previous record's own choice must go before the lookup. Otherwise it could match this
    // record's text, or pile up beside a new one that is never removed.
    DropRecordsOwnChoice();
    const wxString implementation = ToDisplay(item.Implementation, encoding);
    // Matches case-sensitively. For example, "OEM" is not among the five choices, so it is
    // appended at index 5, selected and flagged; the next Show or Clear deletes it and the count
    // returns to 5. Likewise "standard" in lower case becomes a choice of its own.
    int choice = ChoiceImplementation->FindString(implementation, true);
    if (choice == wxNOT_FOUND) {
        choice = static_cast<int>(ChoiceImplementation->Append(implementation));
        m_hasOwnChoice = true;
    }
    ChoiceImplementation->SetSelection(choice);
    EditNote->ChangeValue(ToDisplay(item.Note, encoding));
    EditEmailAddr->ChangeValue(ToDisplay(item.EmailAddr, encoding));
}

// Empties every field without raising change events and selects "Standard" again, after removing
// any record-specific choice.
void TFrameView::Clear() {
    EditRegID->ChangeValue("");
    EditLicKey->ChangeValue("");
    DropRecordsOwnChoice();
    ChoiceImplementation->SetSelection(0);
    EditNote->ChangeValue("");
    EditEmailAddr->ChangeValue("");
}

// Implementation is taken from the selected choice's text, so a record's own choice is stored back
// unchanged.
RegistrationItem TFrameView::OnScreen(Encoding encoding) const {
    RegistrationItem item;
    item.RegID = FromDisplay(EditRegID->GetValue(), encoding);
    item.LicKey = FromDisplay(EditLicKey->GetValue(), encoding);
    item.Implementation = FromDisplay(ChoiceImplementation->GetStringSelection(), encoding);
    item.EmailAddr = FromDisplay(EditEmailAddr->GetValue(), encoding);
    item.Note = FromDisplay(EditNote->GetValue(), encoding);
    return item;
}

}  // namespace corv
