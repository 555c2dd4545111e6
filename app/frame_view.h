#pragma once

#include <wx/panel.h>

#include <string>

#include "register/text_encoding.h"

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

    // Puts a record on the screen, its fields decoded from the register's
    // encoding. The Implementation selects the choice with the same text; a text
    // that is none of the fixed choices is offered as a choice of its own while
    // that record is on the screen, so that storing it keeps it.
    void Show(const RegistrationItem& item, Encoding encoding);
    void Clear();
    // The five texts on the screen as bytes in the register's encoding (RegDate
    // left empty). Throws RegisterError when the encoding cannot hold a character.
    RegistrationItem OnScreen(Encoding encoding) const;

    static const char* const kImplementations[];
    static constexpr int kWidth = 334;

private:
    void DropRecordsOwnChoice();
    bool m_hasOwnChoice = false;  // the last choice is the record's own Implementation
};

}  // namespace corv
