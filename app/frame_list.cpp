/*
 * Builds the register side of the main window: a bold title, a search strip with its label, box
 * and Find button, and the register list drawn from the model. It also builds the list's context
 * menu from ListPopupMenu. The panel lays these out in one column where only the list grows. The
 * context menu is a free-standing wxMenu that no window owns, so the panel's destructor deletes
 * it.
 */
#include "frame_list.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "commands.h"
#include "help_number.h"
#include "help_topics.h"
#include "platform/screen_reader.h"
#include "register/ui/design_size.h"
#include "register/ui/pictures.h"
#include "register/ui/register_list_view.h"
#include "register/ui/single_line_field.h"

namespace corv {

TFrameList::TFrameList(wxWindow* parent, const RegisterModel& model)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "TFrameList") {
    auto* title = new wxStaticText(this, wxID_ANY, " Registration List");
    title->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS).Bold()));

    auto* findLabel = new wxStaticText(this, wxID_ANY, "Fi&nd Item:");
    // With wxTE_PROCESS_ENTER, pressing Enter in the box raises an event instead of passing the
    // key on to the dialog's default button.
    EditSearch = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, DesignSize(this, wxSize(130, -1)),
                                wxTE_PROCESS_ENTER, wxDefaultValidator, "EditSearch");
    EditSearch->SetFont(EditSearch->GetFont().Bold());
    MakeSingleLine(EditSearch, true);
    NameForScreenReaders(EditSearch, "Find Item");
    ButtonFind =
        new wxButton(this, ID_FIND, "Find", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ButtonFind");
    // Find starts disabled; it shares ID_FIND with the Search menu command.
    ButtonFind->Disable();

    ListViewList = new RegisterListView(this, model);
    SetHelpNumber(EditSearch, kHelpSearch);
    SetHelpNumber(ButtonFind, kHelpSearch);
    SetHelpNumber(ListViewList, kHelpList);

    // This menu is not attached to any window, so the destructor below has to delete it.
    PopupMenu = new wxMenu;
    for (const PopupItem& item : ListPopupMenu()) {
        if (item.id == wxID_SEPARATOR) {
            PopupMenu->AppendSeparator();
            continue;
        }
        auto* entry = new wxMenuItem(PopupMenu, item.id, item.caption);
        // Of the popup items, only Delete gets a picture, sized in device-independent pixels.
        if (item.id == ID_DELETE) entry->SetBitmap(ListPictureBitmap(kDeletePicture, FromDIP(16)));
        PopupMenu->Append(entry);
    }
    // Send starts disabled in the popup, as ButtonSend does in the view.
    PopupMenu->Enable(ID_SEND, false);

    auto* search = new wxBoxSizer(wxHORIZONTAL);
    search->Add(findLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    search->Add(EditSearch, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    search->Add(ButtonFind, 0, wxALIGN_CENTER_VERTICAL);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(title, 0, wxEXPAND | wxALL, 3);
    column->Add(search, 0, wxEXPAND | wxBOTTOM | wxTOP, 3);
    column->Add(ListViewList, 1, wxEXPAND);
    SetSizer(column);
}

// Deletes only the popup menu; the child controls are destroyed by wxWidgets along with the panel.
TFrameList::~TFrameList() { delete PopupMenu; }

}  // namespace corv
