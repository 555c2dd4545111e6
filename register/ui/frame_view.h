#pragma once

#include <wx/panel.h>

#include <string>

class wxButton;
class wxChoice;
class wxNotebook;
class wxTextCtrl;

namespace corv {

struct RegistrationItem;

// TFrameView: the record on the screen. The Registration ID, License Key and
// Implementation on top; under them the Note and E-mail panes (PageControlView).
class TFrameView : public wxPanel {
public:
    explicit TFrameView(wxWindow* parent);

    wxTextCtrl* EditRegID;
    wxTextCtrl* EditLicKey;
    wxChoice* ChoiceImplementation;
    wxNotebook* PageControlView;
    wxPanel* TabSheetNote;
    wxPanel* TabSheetEmail;
    wxTextCtrl* EditNote;
    wxTextCtrl* EditEmailAddr;
    wxButton* ButtonSend;

    enum Pane { kNotePane = 0, kEmailPane = 1 };
    // The hints of the panes; the text before "|" names their help topics.
    static const char* PaneHint(int pane);

    // Puts a record on the screen; the Implementation selects the choice with the
    // same text, or the first choice when none has it.
    void Show(const RegistrationItem& item);
    void Clear();
    // The five texts on the screen as the register's bytes (RegDate left empty).
    RegistrationItem OnScreen() const;

    static const char* const kImplementations[];
    static constexpr int kWidth = 334;
};

}  // namespace corv
