#pragma once

#include <wx/panel.h>

class wxButton;
class wxMenu;
class wxStaticText;
class wxTextCtrl;

namespace corv {

class RegisterListView;
class RegisterModel;

// TFrameList: the register side of the main window: the title strip, the search
// strip (EditSearch and ButtonFind) and the list.
class TFrameList : public wxPanel {
public:
    TFrameList(wxWindow* parent, const RegisterModel& model);

    RegisterListView* ListViewList;
    wxTextCtrl* EditSearch;
    wxButton* ButtonFind;
    wxMenu* PopupMenu;  // owned by this frame

    ~TFrameList() override;
};

}  // namespace corv
