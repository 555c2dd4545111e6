#include "about_dialog.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>

#include "register/ui/design_size.h"
#include "register/ui/pictures.h"
#include "platform/screen_reader.h"
#include "shell_service.h"

namespace corv {

wxBitmap AboutBanner() {
    constexpr int kWidth = 284, kHeight = 61;
    wxBitmap banner(kWidth, kHeight, 32);
    wxMemoryDC dc(banner);
    dc.GradientFillLinear(wxRect(0, 0, kWidth, kHeight), wxColour(20, 60, 120), wxColour(90, 150, 210), wxEAST);
    dc.DrawBitmap(CardBitmap(40, true), 10, 10, true);
    wxFont font(wxFontInfo(16).Bold().Family(wxFONTFAMILY_SWISS));
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText("Corvane Manager", 60, 8);
    dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
    dc.DrawText("Registration register", 62, 38);
    dc.SelectObject(wxNullBitmap);
    return banner;
}

TFormAbout::TFormAbout(wxWindow* parent, ShellService& shell)
    : wxDialog(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU,
               "TFormAbout"),
      m_shell(shell) {
    Image7 = new wxStaticBitmap(this, wxID_ANY, AboutBanner(), wxDefaultPosition, wxDefaultSize, 0, "Image7");
    LabelPrgName = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "LabelPrgName");
    LabelPrgName->SetFont(LabelPrgName->GetFont().Bold());
    // Each link's caption is made just before it: screen readers take it as the link's label.
    auto* webCaption = new wxStaticText(this, wxID_ANY, "Internet: ", wxDefaultPosition, wxDefaultSize, 0, "Label2");
    LabelWeb = LinkLabel(kWeb, "LabelWeb", [this] { return LabelWeb->GetLabel(); });
    auto* emailCaption = new wxStaticText(this, wxID_ANY, "E-mail: ", wxDefaultPosition, wxDefaultSize, 0, "Label3");
    LabelEmail = LinkLabel(kEmail, "LabelEmail", [this] { return "mailto:" + LabelEmail->GetLabel(); });
    ButtonOk = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ButtonOk");
    ButtonSupport = new wxButton(this, wxID_ANY, "&Support", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                 "ButtonSupport");
    ButtonSupportHint = kSupport;
    ButtonOk->SetDefault();
    SetEscapeId(wxID_OK);
    // Read as the box opens: its title, the version line, then OK with the focus.
    ReadAsDialog(this);
    ButtonSupport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenLink(ButtonSupportHint); });

    // The box is as tall as what it holds: the links follow the name's line.
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(Image7);
    left->Add(LabelPrgName, 0, wxTOP, FromDIP(12));
    left->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(4));
    auto* links = new wxFlexGridSizer(2, FromDIP(4), FromDIP(4));
    for (wxWindow* cell : {static_cast<wxWindow*>(webCaption), static_cast<wxWindow*>(LabelWeb),
                           static_cast<wxWindow*>(emailCaption), static_cast<wxWindow*>(LabelEmail)})
        links->Add(cell, 0, wxALIGN_CENTER_VERTICAL);
    left->Add(links);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(ButtonOk, 0, wxEXPAND);
    right->Add(ButtonSupport, 0, wxEXPAND | wxTOP, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 1, wxEXPAND | wxALL, 10);
    row->Add(right, 0, wxALL, 10);
    SetSizer(row);
    const wxSize fitted = row->GetMinSize();
    SetClientSize(std::max(DesignWidth(this, kClientWidth), fitted.x), fitted.y);
    Layout();
    CentreOnScreen();
}

wxHyperlinkCtrl* TFormAbout::LinkLabel(const wxString& text, const char* name, std::function<wxString()> target) {
    auto* link = new wxHyperlinkCtrl(this, wxID_ANY, text, text, wxDefaultPosition, wxDefaultSize,
                                     wxHL_ALIGN_LEFT | wxNO_BORDER, name);
    link->SetNormalColour(*wxBLUE);
    link->SetVisitedColour(*wxBLUE);
    // Opened through the desktop like every other link; the event is not passed on,
    // so the control does not open it a second time.
    link->Bind(wxEVT_HYPERLINK, [this, target](wxHyperlinkEvent&) { OpenLink(target()); });
    ReadAsLink(link);
    return link;
}

int TFormAbout::Open() {
    SetTitle(kCaption);
    LabelPrgName->SetLabel(kProgramName);
    // OK has the focus at every opening, not whatever had it when the box last closed.
    ButtonOk->SetFocus();
    return ShowModal();
}

void TFormAbout::OpenLink(const wxString& target) {
    wxBusyCursor hourglass;
    m_shell.Open(target.utf8_string());
}

}  // namespace corv
