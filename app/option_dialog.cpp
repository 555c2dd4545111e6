#include "option_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "dialog_service.h"
#include "help_number.h"
#include "help_topics.h"
#include "platform/screen_reader.h"
#include "register/register_worker.h"
#include "register/ui/design_size.h"
#include "register/ui/text_codec.h"
#include "settings.h"

namespace corv {

namespace {

// One group: picture at the top left, the explanation beside it, and under the
// explanation the label, the field and its "..." button in one row.
wxStaticBoxSizer* Group(wxWindow* parent, const wxString& caption, const wxArtID& art, const wxString& explanation,
                        const wxString& label, wxTextCtrl*& field, const wxString& fieldName, wxButton*& browse,
                        const wxString& browseName, const wxString& browseSpoken) {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, caption);
    wxWindow* box = group->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(box, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX, wxSize(32, 32))), 0,
             wxALL, 4);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(box, wxID_ANY, explanation), 0, wxBOTTOM, 8);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    field = new wxTextCtrl(box, wxID_ANY, "", wxDefaultPosition, DesignSize(box, wxSize(220, -1)), 0,
                           wxDefaultValidator, fieldName);
    line->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // As narrow as its caption allows, and no narrower: GTK draws a too narrow button blank.
    browse = new wxButton(box, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator,
                          browseName);
    NameForScreenReaders(browse, browseSpoken);
    KeepCaptionToItsGroup(group->GetStaticBox());
    line->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(line, 0, wxEXPAND);
    row->Add(right, 1, wxALL, 4);
    group->Add(row, 1, wxEXPAND);
    return group;
}

}  // namespace

// What the worker that asks for a folder reaches the dialog through, while it is there.
struct TFormOption::Link {
    std::mutex mutex;
    TFormOption* dialog = nullptr;
};

TFormOption::TFormOption(wxWindow* parent, DialogService& dialogs)
    : wxDialog(parent, wxID_ANY, "Options", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "TFormOption"),
      m_dialogs(dialogs), m_link(std::make_shared<Link>()), m_folderWait(this) {
    m_link->dialog = this;
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FolderAnswered(m_browse, false); }, m_folderWait.GetId());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Group(this, "Registration List", wxART_REPORT_VIEW,
                      "You can specify which file to save the Registration List.", "&File:", EditListFile,
                      "EditListFile", ButtonListBrowse, "ButtonListBrowse", "Browse for the register file"),
                1, wxEXPAND | wxALL, 6);
    column->Add(Group(this, "Registration Application", wxART_EXECUTABLE_FILE,
                      "You can assign which Registration Application to process the\nregistration data.",
                      "A&pplication:", EditExternAppFile, "EditExternAppFile", ButtonExternAppBrowse,
                      "ButtonExternAppBrowse", "Browse for the Registration Application"),
                1, wxEXPAND | wxLEFT | wxRIGHT, 6);

    ButtonOk = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ButtonOk");
    ButtonCancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "ButtonCancel");
    ButtonHelp =
        new wxButton(this, wxID_HELP, "&Help", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ButtonHelp");
    ButtonOk->SetDefault();
    SetEscapeId(wxID_CANCEL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    for (wxButton* b : {ButtonOk, ButtonCancel, ButtonHelp}) buttons->Add(b, 0, wxLEFT, 6);
    column->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizer(column);
    // The designed size, grown with the font; never smaller than what it holds.
    const wxSize designed = DesignSize(this, wxSize(kClientWidth, kClientHeight));
    const wxSize needed = column->GetMinSize();
    SetClientSize(std::max(designed.x, needed.x), std::max(designed.y, needed.y));
    Layout();
    Centre(wxBOTH);
    ReadAsDialog(this);

    ButtonListBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(EditListFile, kListFilter, true); });
    ButtonExternAppBrowse->Bind(wxEVT_BUTTON,
                                [this](wxCommandEvent&) { Browse(EditExternAppFile, kAppFilter, false); });
    ButtonHelp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnHelp) OnHelp();
    });
    // F1 anywhere in the dialog asks for the same topic as "&Help". (The key
    // alone: Windows' own help request from F1 is not taken as a second one.)
    SetHelpNumber(this, kHelpOptions);
    OnF1(this, [this] {
        if (OnHelp) OnHelp();
    });
}

int TFormOption::Open(const OptionStrc& options) {
    EditListFile->ChangeValue(ToDisplay(options.RegistrationFile));
    EditExternAppFile->ChangeValue(ToDisplay(options.RegistrationApp));
    EditListFile->SetFocus();
    return ShowModal();
}

TFormOption::~TFormOption() {
    std::lock_guard<std::mutex> hold(m_link->mutex);
    m_link->dialog = nullptr;
}

void TFormOption::EndModal(int code) {
    ++m_browse;  // a folder's late answer opens nothing
    m_folderWait.Stop();
    wxDialog::EndModal(code);
}

void TFormOption::Browse(wxTextCtrl* field, const char* filter, bool mayBeNew) {
    // The file dialog opens where the file named in the field lies, when that
    // folder exists. It is asked on a worker of this click's own (one still
    // held by an earlier click's share is let go, not waited for): a share that does
    // not answer never holds the dialog, and one that does not answer in
    // time is not offered.
    const uint64_t browse = ++m_browse;
    m_browsing = Browsing{field, filter, mayBeNew, wxFileName(field->GetValue()).GetPath()};
    if (m_browsing.folder.empty()) {
        FolderAnswered(browse, false);
        return;
    }
    m_folderWorker = std::make_unique<RegisterWorker>();
    m_folderWorker->Post([link = m_link, hook = duringFolderCheck, folder = m_browsing.folder.utf8_string(), browse] {
        if (hook) hook();
        const bool there = wxDirExists(wxString::FromUTF8(folder));
        std::lock_guard<std::mutex> hold(link->mutex);
        if (TFormOption* dialog = link->dialog)
            dialog->CallAfter([dialog, browse, there] { dialog->FolderAnswered(browse, there); });
    });
    m_folderWait.StartOnce(kFolderWaitMs);
}

void TFormOption::FolderAnswered(uint64_t browse, bool there) {
    if (browse != m_browse) return;  // dropped, or answered already
    ++m_browse;
    m_folderWait.Stop();
    const Browsing b = m_browsing;
    if (const auto path = m_dialogs.ChooseFile(this, b.filter, there ? b.folder : wxString(), b.mayBeNew))
        b.field->ChangeValue(*path);
}

}  // namespace corv
