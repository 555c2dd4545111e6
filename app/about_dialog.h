#pragma once

#include <wx/dialog.h>

#include <functional>

class wxButton;
class wxStaticBitmap;
class wxStaticText;
class wxHyperlinkCtrl;

namespace corv {

class ShellService;

// TFormAbout: the program's name and version and the maker's links. Each link
// opens through the desktop and the box stays open.
class TFormAbout : public wxDialog {
public:
    TFormAbout(wxWindow* parent, ShellService& shell);

    // Sets the caption and the program name, then shows the box modally.
    int Open();

    wxStaticBitmap* Image7;
    wxStaticText* LabelPrgName;
    // Links that Tab reaches and Enter opens, as a click does.
    wxHyperlinkCtrl* LabelWeb;
    wxHyperlinkCtrl* LabelEmail;
    wxButton* ButtonOk;
    wxButton* ButtonSupport;
    wxString ButtonSupportHint;  // not shown as a tooltip

    static constexpr const char* kCaption = "About Corvane Manager";
    static constexpr const char* kProgramName = "Corvane Manager 1.00.2";
    static constexpr const char* kWeb = "https://www.corvane.example/";
    static constexpr const char* kEmail = "service@corvane.example";
    static constexpr const char* kSupport = "mailto:support@corvane.example";
    static constexpr int kClientWidth = 409;

private:
    void OpenLink(const wxString& target);
    wxHyperlinkCtrl* LinkLabel(const wxString& text, const char* name, std::function<wxString()> target);

    ShellService& m_shell;
};

// The banner across the top of the About box.
wxBitmap AboutBanner();

}  // namespace corv
