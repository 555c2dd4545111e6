#include "dialog_service.h"

#include <wx/filedlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>

namespace corv {

namespace {

class SystemDialogs : public DialogService {
public:
    std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& filter) override {
        wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, filter,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.GetPath();
    }

    bool ChoosePrinter(wxWindow* parent, wxPrintDialogData& data) override {
        wxPrintDialog dialog(parent, &data);
        if (dialog.ShowModal() != wxID_OK) return false;
        data = dialog.GetPrintDialogData();
        return true;
    }

    void Print(wxWindow* parent, wxPrintDialogData& data, wxPrintout& printout) override {
        wxPrinter printer(&data);
        printer.Print(parent, &printout, false);
    }
};

}  // namespace

std::unique_ptr<DialogService> MakeSystemDialogs() { return std::make_unique<SystemDialogs>(); }

}  // namespace corv
