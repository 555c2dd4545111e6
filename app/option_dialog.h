#pragma once

#include <wx/dialog.h>

#include <functional>

class wxTextCtrl;
class wxButton;

namespace corv {

class DialogService;
struct OptionStrc;

// TFormOption: the register file and the Registration Application. The dialog
// only edits its two fields; what OK does with them belongs to the main window.
class TFormOption : public wxDialog {
public:
    TFormOption(wxWindow* parent, DialogService& dialogs);

    // Copies the settings into the fields and shows the dialog modally.
    int Open(const OptionStrc& options);

    wxTextCtrl* EditListFile;
    wxTextCtrl* EditExternAppFile;
    wxButton* ButtonListBrowse;
    wxButton* ButtonExternAppBrowse;
    wxButton* ButtonOk;
    wxButton* ButtonCancel;
    wxButton* ButtonHelp;

    // Runs for "&Help" and F1; the dialog stays open.
    std::function<void()> OnHelp;

    static constexpr const char* kHint = "Corvane Manager - Options|";
    static constexpr const char* kListFilter = "Registration List files|*.DAT";
    // Programs here carry no ".EXE": the second filter lets the operator pick one.
    static constexpr const char* kAppFilter = "Application|*.EXE|All files|*";
    static constexpr int kClientWidth = 411, kClientHeight = 288;

private:
    void Browse(wxTextCtrl* field, const char* filter, bool mayBeNew);

    DialogService& m_dialogs;
};

}  // namespace corv
