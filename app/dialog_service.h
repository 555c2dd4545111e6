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

    // The full path of the file the operator picked, or nothing on Cancel. The
    // dialog opens in folder; mayBeNew lets the operator name a file that does
    // not exist yet.
    virtual std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& filter, const wxString& folder,
                                               bool mayBeNew) = 0;

    // Shows the print dialog with the printout attached and, on OK, prints it on
    // the chosen printer; the printout prepares its pages only then. On GTK the
    // dialog is part of the print job, so the two cannot be asked apart.
    // False when the operator cancelled or the job failed.
    virtual bool Print(wxWindow* parent, wxPrintDialogData& data, wxPrintout& printout) = 0;
};

std::unique_ptr<DialogService> MakeSystemDialogs();

}  // namespace corv
