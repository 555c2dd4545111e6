#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>

class wxTextCtrl;
class wxButton;

namespace corv {
class RegisterWorker;
}

namespace corv {

class DialogService;
struct OptionStrc;

// TFormOption: the register file and the Registration Application. The dialog
// only edits its two fields; what OK does with them belongs to the main window.
class TFormOption : public wxDialog {
public:
    TFormOption(wxWindow* parent, DialogService& dialogs);
    ~TFormOption() override;
    void EndModal(int code) override;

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
    // How long "..." waits for the field's folder to answer before the file
    // dialog opens without it.
    static constexpr int kFolderWaitMs = 3000;
    // Runs on the thread that asks for the folder, before it asks (tests hold
    // it there: a share that does not answer).
    std::function<void()> duringFolderCheck;

private:
    struct Link;
    struct Browsing {
        wxTextCtrl* field;
        const char* filter;
        bool mayBeNew;
        wxString folder;
    };
    void Browse(wxTextCtrl* field, const char* filter, bool mayBeNew);
    // The folder's answer (or none in time): the file dialog opens, once.
    void FolderAnswered(uint64_t browse, bool there);

    DialogService& m_dialogs;
    std::shared_ptr<Link> m_link;
    std::unique_ptr<RegisterWorker> m_folderWorker;  // asks for the folder of the last "..." click
    uint64_t m_browse = 0;  // the "..." click waited for; a later click or the dialog's end drops it
    Browsing m_browsing{};
    wxTimer m_folderWait;
};

}  // namespace corv
