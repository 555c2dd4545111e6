/*
 * Holds the single table of commands and the lists that name them by id: the menu bar, the two
 * toolbars and the list's context menu. Each list stores only ids, with wxID_SEPARATOR marking a
 * break, and CommandById turns an id back into its caption, shortcut, hint, tooltip and picture.
 * Each table is a function-local static, built on the first call and shared by reference after
 * that.
 */
#include "commands.h"

#include <stdexcept>

namespace corv {

namespace {

// Commands keeps every id at most once, because CommandById returns the first entry that matches.
const std::vector<Command>& Commands() {
    // An entry with a null toolTip and an empty art ID, such as Send, Exit or the view radios, has
    // no toolbar picture. So none of those ids appear in MainToolbar or ToolsToolbar.
    static const std::vector<Command> table = {
        {ID_NEW, "&New", "", "Clear Registration Information on the screen", "New", wxART_NEW},
        {ID_SEND, "Send", "Ctrl+N", "Launch e-mail composer to send License Key", nullptr, {}},
        {ID_SAVE, "&Save", "Ctrl+S", "Save Registration Information to Registration List", "Save", wxART_FILE_SAVE},
        {ID_DELETE, "&Delete Item", "", "Delete the selected item in Registration List", "Delete", wxART_DELETE},
        {ID_PRINT, "&Print...", "", "Print Registration List", "Print", wxART_PRINT},
        {wxID_EXIT, "E&xit", "", "Close program", nullptr, {}},
        {wxID_CUT, "Cu&t", "Ctrl+X", "Delete and copy the selected characters to the Clipboard", "Cut", wxART_CUT},
        {wxID_COPY, "&Copy", "Ctrl+C",
         "Copy the selected characters to the Clipboard. Use Paste to put them in a new location.", "Copy", wxART_COPY},
        {wxID_PASTE, "&Paste", "Ctrl+V", "Insert the copied characters to the selected location.", "Paste",
         wxART_PASTE},
        {ID_VIEW_NOTE, "&Note", "Ctrl+F2", "View Note pane", nullptr, {}, wxITEM_RADIO},
        {ID_VIEW_EMAIL, "&E-mail", "Ctrl+F3", "View E-mail pane", nullptr, {}, wxITEM_RADIO},
        {ID_FIND_ITEM, "Fi&nd Item...", "Ctrl+F", "Find item from Registration List", "Find", wxART_FIND},
        {ID_FIND, "&Find", "F3", "Start finding item", nullptr, {}},
        {ID_FIND_NEXT_FIELDS, "Find Ne&xt in All Fields", "Ctrl+G",
         "Find the next item that holds the search text in any field", nullptr, {}},
        {ID_FIND_PREVIOUS_FIELDS, "Find Pre&vious in All Fields", "Ctrl+Shift+G",
         "Find the previous item that holds the search text in any field", nullptr, {}},
        {ID_OPTIONS, "&Options...", "", "Edit options for Corvane Manager", "Options", wxART_EXECUTABLE_FILE},
        {ID_EXTERN_APP, "&Registration Application", "", "Run Registration Application", "Registration Application",
         wxART_GO_FORWARD},
        {wxID_HELP_CONTENTS, "&Contents", "", "Show help", nullptr, {}},
        {wxID_HELP_INDEX, "I&ndex", "", "Show help index", "Help Index", wxART_HELP_BOOK},
        {wxID_ABOUT, "&About...", "", "", nullptr, {}},
    };
    return table;
}

}  // namespace

// A linear search over about twenty entries. wxID_SEPARATOR and any id missing from the table end
// in a logic_error, so separators must be handled before an id is looked up.
const Command& CommandById(int id) {
    for (const Command& c : Commands())
        if (c.id == id) return c;
    throw std::logic_error("unknown command");
}

// Every item id here, other than wxID_SEPARATOR, has an entry in Commands.
const std::vector<MenuDef>& MainMenus() {
    static const std::vector<MenuDef> menus = {
        {"&File",
         "Commands for working with the selected item",
         {ID_NEW, wxID_SEPARATOR, ID_SEND, wxID_SEPARATOR, ID_SAVE, ID_DELETE, wxID_SEPARATOR, ID_PRINT, wxID_SEPARATOR,
          wxID_EXIT}},
        {"&Edit", "Edit commands", {wxID_CUT, wxID_COPY, wxID_PASTE}},
        {"&View", "View commands", {ID_VIEW_NOTE, ID_VIEW_EMAIL}},
        {"&Search", "Search commands", {ID_FIND_ITEM, ID_FIND, wxID_SEPARATOR, ID_FIND_NEXT_FIELDS, ID_FIND_PREVIOUS_FIELDS}},
        {"&Tools", "Tool commands", {ID_OPTIONS, wxID_SEPARATOR, ID_EXTERN_APP}},
        {"&Help", "Help Commands", {wxID_HELP_CONTENTS, wxID_HELP_INDEX, wxID_SEPARATOR, wxID_ABOUT}},
    };
    return menus;
}

// Only commands whose entries carry a tooltip and a picture are placed on a toolbar.
const std::vector<int>& MainToolbar() {
    static const std::vector<int> tools = {ID_NEW,    ID_SAVE,      wxID_SEPARATOR, wxID_CUT,
                                           wxID_COPY, wxID_PASTE,   wxID_SEPARATOR, ID_PRINT,
                                           ID_DELETE, ID_FIND_ITEM, wxID_SEPARATOR, wxID_HELP_INDEX};
    return tools;
}

const std::vector<int>& ToolsToolbar() {
    static const std::vector<int> tools = {ID_OPTIONS, wxID_SEPARATOR, ID_EXTERN_APP};
    return tools;
}

// The separator entry has a null caption, so it must be recognised by its id before the caption is
// used.
const std::vector<PopupItem>& ListPopupMenu() {
    static const std::vector<PopupItem> items = {{ID_SEND, "&Send"}, {wxID_SEPARATOR, nullptr}, {ID_DELETE, "&Delete"}};
    return items;
}

}  // namespace corv
