#include "dialog_service.h"

#include <wx/filedlg.h>
#include <wx/print.h>

namespace corv {

namespace {

class SystemDialogs : public DialogService {
public:
    std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& filter, const wxString& folder,
                                       bool mayBeNew) override {
        // GTK's open dialog takes only existing files; its save dialog also takes a new name.
        wxFileDialog dialog(parent, wxFileSelectorPromptStr, folder, wxEmptyString, filter,
                            mayBeNew ? wxFD_SAVE : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.GetPath();
    }

    bool Print(wxWindow* parent, wxPrintDialogData& data, wxPrintout& printout) override {
        wxPrinter printer(&data);
        const bool printed = printer.Print(parent, &printout, true);
        data = printer.GetPrintDialogData();  // the next print starts from the operator's choices
        return printed;
    }
};

}  // namespace

std::unique_ptr<DialogService> MakeSystemDialogs() { return std::make_unique<SystemDialogs>(); }

}  // namespace corv
