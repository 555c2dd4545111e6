#pragma once

#include <wx/frame.h>

class wxTextCtrl;

namespace corv {

// The messenger's small window: the License Key received last, which is also
// on the clipboard, and a button that copies it there again.
class MessengerFrame : public wxFrame {
public:
    MessengerFrame();
    // Puts a received key on the clipboard and in the window.
    void Receive(const wxString& key);
    wxString LastKey() const;
    wxTextCtrl* KeyField() const { return m_key; }

private:
    static constexpr int kMinKeyWidth = 320;
    void FitKey();
    void CopyToClipboard();
    wxTextCtrl* m_key = nullptr;
};

}  // namespace corv
