#pragma once

#include <wx/artprov.h>
#include <wx/defs.h>

#include <vector>

namespace corv {

// Command identifiers that have no standard wx identifier.
enum CommandId : int {
    ID_NEW = wxID_HIGHEST + 100,
    ID_SEND,
    ID_SAVE,
    ID_DELETE,
    ID_PRINT,
    ID_FIND_ITEM,
    ID_FIND,
    ID_FIND_NEXT_FIELDS,
    ID_FIND_PREVIOUS_FIELDS,
    ID_VIEW_NOTE,
    ID_VIEW_EMAIL,
    ID_OPTIONS,
    ID_EXTERN_APP,
};
static_assert(static_cast<int>(ID_NEW) > static_cast<int>(wxID_HIGHEST));

// One command as the operator meets it: menu caption, shortcut, the long hint
// that the status bar shows for its menu item, the toolbar button's tooltip and
// picture. Menus, toolbars and the context menu are all built from this table.
struct Command {
    int id;
    const char* caption;
    const char* accelerator;  // "" for none
    const char* hint;         // long hint
    const char* toolTip;      // nullptr: no toolbar button
    wxArtID art;              // toolbar picture
    wxItemKind kind = wxITEM_NORMAL;
};

const Command& CommandById(int id);

// A menu of the menu bar: its caption, its long hint, and its items by id
// (wxID_SEPARATOR for a separator).
struct MenuDef {
    const char* caption;
    const char* hint;
    std::vector<int> items;
};
const std::vector<MenuDef>& MainMenus();

// The toolbars, left to right; wxID_SEPARATOR for a separator.
const std::vector<int>& MainToolbar();
const std::vector<int>& ToolsToolbar();

// The list's context menu: its own captions for two of the commands.
struct PopupItem {
    int id;
    const char* caption;
};
const std::vector<PopupItem>& ListPopupMenu();

}  // namespace corv
