#include "message_boxes.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace corv {

namespace {

// While a box is up the pointer is the arrow; the pointer from before (the
// hourglass of a running command) comes back afterwards. (The toolkit's own
// suspender is not there on every system.)
int ShowModalWithArrow(wxMessageDialog& dialog) {
    int busy = 0;
    for (; wxIsBusy(); ++busy) wxEndBusyCursor();
    const int answer = dialog.ShowModal();
    while (busy-- > 0) wxBeginBusyCursor();
    return answer;
}

}  // namespace

std::string WithFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

void ShowApplicationError(const std::string& message) {
    wxMessageDialog box(nullptr, wxString::FromUTF8(WithFullStop(message)), kAppTitle, wxOK | wxICON_ERROR);
    ShowModalWithArrow(box);
}

bool AskConfirmation(wxWindow* parent, const wxString& question, bool noByDefault) {
    wxMessageDialog box(parent, question, "Confirm", wxYES_NO | wxICON_QUESTION | (noByDefault ? wxNO_DEFAULT : 0));
    return ShowModalWithArrow(box) == wxID_YES;
}

void ShowErrorBox(wxWindow* parent, const wxString& message) {
    // The one button reads "Cancel"; it and Esc both close the box.
    wxMessageDialog box(parent, message, "Error", wxOK | wxICON_ERROR);
    box.SetOKLabel(wxID_CANCEL);
    ShowModalWithArrow(box);
}

}  // namespace corv
