/*
 * Shows the License Key it was last given in a read-only field and puts it on the clipboard.
 * Receive sets the field, widens it through FitKey and copies it; the Copy button copies the field
 * again.
 */
#include "messenger_frame.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace corv {

MessengerFrame::MessengerFrame()
    : wxFrame(nullptr, wxID_ANY, "Corvane Messenger", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(panel, wxID_ANY,
                                "The License Key sent last is on the clipboard.\n"
                                "Paste it into the mail that Corvane Manager opened."),
               0, wxALL, 8);
    sizer->Add(new wxStaticText(panel, wxID_ANY, "License Key:"), 0, wxLEFT | wxRIGHT, 8);
    m_key = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(kMinKeyWidth), -1), wxTE_READONLY);
    m_key->SetName("EditLicKey");
    sizer->Add(m_key, 0, wxEXPAND | wxALL, 8);
    auto* copy = new wxButton(panel, wxID_COPY, "&Copy");
    sizer->Add(copy, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    panel->SetSizer(sizer);
    // The frame has no resize border, so its size comes only from these hints.
    sizer->SetSizeHints(this);
    copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CopyToClipboard(); });
}

void MessengerFrame::Receive(const wxString& key) {
    m_key->ChangeValue(key);
    FitKey();
    CopyToClipboard();
}

void MessengerFrame::FitKey() {
    // The whole key in view, as far as the screen is wide.
    const int screen = wxDisplay(this).GetClientArea().width;
    // Two extra "M" widths leave slack beyond the key's measured text.
    const int text = m_key->GetTextExtent(m_key->GetValue() + "MM").x;
    const int border = m_key->GetSize().x - m_key->GetClientSize().x;
    // The field is never narrower than kMinKeyWidth and never wider than the display's client area
    // less 40 DIP.
    const int wanted = std::min(std::max(FromDIP(kMinKeyWidth), text + border), screen - FromDIP(40));
    m_key->SetMinSize(wxSize(wanted, -1));
    // The panel is the frame's first child, so this refits the frame to the widened field.
    GetChildren().front()->GetSizer()->SetSizeHints(this);
}

wxString MessengerFrame::LastKey() const { return m_key->GetValue(); }

void MessengerFrame::CopyToClipboard() {
    wxClipboardLocker lock;
    // When the clipboard cannot be opened, nothing is copied and the key remains only in the
    // field.
    if (!!lock) wxTheClipboard->SetData(new wxTextDataObject(m_key->GetValue()));
}

}  // namespace corv
