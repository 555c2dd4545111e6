// The main window's menus, toolbars, status bar and the binding of commands.
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "commands.h"
#include "main_window.h"
#include "message_boxes.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "platform/clipboard_state.h"
#include "register/ui/register_list_view.h"

namespace corv {

namespace {

wxString MenuLabel(const Command& c) {
    wxString label = c.caption;
    if (*c.accelerator) label << "\t" << c.accelerator;
    return label;
}

// The edit field that has the focus, if the focus is in one.
wxTextEntry* FocusedEntry() { return dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()); }

}  // namespace

void TFormMain::BuildMenuBar() {
    auto* bar = new wxMenuBar;
    for (const MenuDef& def : MainMenus()) {
        auto* menu = new wxMenu;
        for (int id : def.items) {
            if (id == wxID_SEPARATOR) {
                menu->AppendSeparator();
                continue;
            }
            const Command& c = CommandById(id);
            menu->Append(id, MenuLabel(c), c.hint, c.kind);
        }
        bar->Append(menu, def.caption);
    }
    SetMenuBar(bar);
    // A menu's own long hint shows while it is open, until an item is highlighted.
    Bind(wxEVT_MENU_OPEN, [this, bar](wxMenuEvent& event) {
        event.Skip();
        for (size_t i = 0; i < MainMenus().size(); ++i)
            if (bar->GetMenu(i) == event.GetMenu()) ShowStatusHint(wxString("|") + MainMenus()[i].hint);
    });
}

void TFormMain::BuildToolBars(wxWindow* parent, wxSizer* sizer) {
    auto make = [parent](const std::vector<int>& ids, const wxString& name) {
        auto* bar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, name);
        for (int id : ids) {
            if (id == wxID_SEPARATOR) {
                bar->AddSeparator();
                continue;
            }
            const Command& c = CommandById(id);
            bar->AddTool(id, c.toolTip, wxArtProvider::GetBitmap(c.art, wxART_TOOLBAR), c.toolTip);
        }
        bar->Realize();
        // Its own size from the start: GTK warns when a toolbar is ever laid out smaller.
        bar->SetInitialSize(bar->GetBestSize());
        bar->SetSize(bar->GetBestSize());
        return bar;
    };
    m_toolBar = make(MainToolbar(), "ToolBar1");
    m_toolsBar = make(ToolsToolbar(), "ToolBar2");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_toolBar, 0);
    row->Add(m_toolsBar, 0, wxLEFT, 8);
    sizer->Add(row, 0, wxEXPAND);
    // Toolbar buttons' hints end in "|": pointing at one brings the panels back.
    for (wxToolBar* bar : {m_toolBar, m_toolsBar})
        bar->Bind(wxEVT_TOOL_ENTER, [this, bar](wxCommandEvent& event) {
            const int id = event.GetSelection();
            ShowStatusHint(id >= 0 ? bar->GetToolShortHelp(id) + "|" : wxString());
        });
}

void TFormMain::BuildStatusBar() {
    // Three empty panels until start-up has something to count.
    wxStatusBar* bar = CreateStatusBar(3, wxSTB_DEFAULT_STYLE, wxID_ANY, "StatusBar1");
    bar->SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
    static const int widths[3] = {200, 140, -1};
    bar->SetStatusWidths(3, widths);
}

void TFormMain::BindCommands() {
    Bind(wxEVT_CLOSE_WINDOW, &TFormMain::FormCloseQuery, this);
    OnCommand(wxID_EXIT, [this] { Close(); });
    for (int id : {wxID_CUT, wxID_COPY, wxID_PASTE}) {
        OnCommand(id, [this, id] { EditCommand(id); });
        Bind(wxEVT_UPDATE_UI, &TFormMain::UpdateEditCommand, this, id);
    }
    OnCommand(ID_OPTIONS, [this] { ShowOptions(); });
    BindRecordCommands();
    BindOutsideCommands();

    auto* list = m_frameList->ListViewList;
    list->SetClickHandler([this] { Guarded([this] { ListViewListClick(); }); });
    // The status bar follows the selection however it moved (keys included).
    list->SetSelectionChangeHandler([this] { FollowSelection(); });
    // The Delete key in the list is File > Delete Item.
    list->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
        if (event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE)
            ProcessCommand(ID_DELETE);
        else
            event.Skip();
    });
    auto* view = m_frameView;
    for (wxTextCtrl* field : {view->EditRegID, view->EditLicKey, m_frameList->EditSearch})
        field->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            event.Skip();
            UpdateCommandStates();
        });
    BindHints(this);
    UpdateCommandStates();
}

void TFormMain::BindHints(wxWindow* root) {
    // Moving onto a control without a long hint brings the normal panels back.
    for (wxWindow* child : root->GetChildren()) {
        if (wxDynamicCast(child, wxToolBar)) continue;
        child->Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
            event.Skip();
            ShowStatusHint(wxString());
        });
        BindHints(child);
    }
}

void TFormMain::DoGiveHelp(const wxString& text, bool show) { ShowStatusHint(show ? text : wxString()); }

void TFormMain::UpdateCommandStates() {
    const bool hasKey = !m_frameView->EditLicKey->IsEmpty();
    const bool hasId = !m_frameView->EditRegID->IsEmpty();
    const bool hasSearch = !m_frameList->EditSearch->IsEmpty();
    // Now or once the work under way ends; not while a write past its commit
    // gets no answer from its disk.
    const bool mayChange = m_document.MayChange() || m_document.MustWait();
    wxMenuBar* bar = GetMenuBar();
    bar->Enable(ID_SAVE, hasKey && mayChange);
    m_toolBar->EnableTool(ID_SAVE, hasKey && mayChange);
    bar->Enable(ID_DELETE, mayChange);
    m_toolBar->EnableTool(ID_DELETE, mayChange);
    m_frameList->PopupMenu->Enable(ID_DELETE, mayChange);
    bar->Enable(ID_OPTIONS, mayChange);
    bar->Enable(ID_SEND, hasId);
    m_frameList->PopupMenu->Enable(ID_SEND, hasId);
    m_frameView->ButtonSend->Enable(hasId);
    bar->Enable(ID_FIND, hasSearch);
    bar->Enable(ID_FIND_NEXT_FIELDS, hasSearch);
    bar->Enable(ID_FIND_PREVIOUS_FIELDS, hasSearch);
    m_frameList->ButtonFind->Enable(hasSearch);
}

void TFormMain::UpdateEditCommand(wxUpdateUIEvent& event) {
    wxTextEntry* entry = FocusedEntry();
    bool enable = false;
    if (entry) {
        switch (event.GetId()) {
        case wxID_CUT: enable = entry->CanCut(); break;
        case wxID_COPY: enable = entry->CanCopy(); break;
        // Never the clipboard itself here: opening it waits for its owner in a nested event loop.
        case wxID_PASTE: enable = entry->IsEditable() && ClipboardHoldsText(); break;
        }
    }
    event.Enable(enable);
}

void TFormMain::EditCommand(int id) {
    wxTextEntry* entry = FocusedEntry();
    if (!entry) return;
    if (id == wxID_CUT) entry->Cut();
    if (id == wxID_COPY) entry->Copy();
    if (id == wxID_PASTE) entry->Paste();
}

}  // namespace corv
