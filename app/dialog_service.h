#pragma once

#include <wx/string.h>

#include <memory>
#include <optional>

class wxWindow;
class wxPrintout;
class wxPrintDialogData;

namespace corv {

// The system's file and print dialogs, which cannot be driven without a
// display: tests put their own answers in their place.
class DialogService {
public:
    virtual ~DialogService() = default;

    // The full path of the file the operator picked, or nothing on Cancel.
    virtual std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& filter) = 0;

    // Shows the print dialog; false on Cancel. data receives the chosen printer.
    virtual bool ChoosePrinter(wxWindow* parent, wxPrintDialogData& data) = 0;

    // Prints on the chosen printer without asking again.
    virtual void Print(wxWindow* parent, wxPrintDialogData& data, wxPrintout& printout) = 0;
};

std::unique_ptr<DialogService> MakeSystemDialogs();

}  // namespace corv
