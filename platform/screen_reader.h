#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <memory>
#include <vector>

class wxStaticBox;
class wxWindow;

namespace corv {

// What a screen reader may ask of a table that the program draws itself.
// Rows and columns count from 0; a row is -1 where there is none.
class ReadableTable {
public:
    virtual ~ReadableTable() = default;
    virtual long RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    virtual wxString ColumnCaption(int column) const = 0;
    virtual wxString CellText(long row, int column) const = 0;
    virtual long FocusedRow() const = 0;
    virtual bool IsRowSelected(long row) const = 0;
    virtual long SelectedRowCount() const = 0;
    virtual long NextSelectedRow(long after) const = 0;
    virtual void SetRowSelected(long row, bool selected) = 0;
    // Where the cell is drawn, on the screen; empty when its row is scrolled away.
    virtual wxRect CellScreenRect(long row, int column) const = 0;
};

// A window that draws a table itself, as screen readers see it: a named table
// with column headers, cells and a selection. Where the system's own list is
// used (Windows), that list is read as it is and this only names it.
class TableForScreenReaders {
public:
    virtual ~TableForScreenReaders() = default;
    // Tells screen readers what changed since the last call: the focused row,
    // the selection. Cheap when nothing did.
    virtual void Update() = 0;
    // The rows were replaced: cells asked for before are gone. The focused row
    // and the selection are told at the next Update, once they are restored.
    virtual void RowsReplaced() = 0;
};
// focusWindow is the window that takes the keyboard focus for the table;
// table must outlive the returned object.
std::unique_ptr<TableForScreenReaders> ShowToScreenReaders(wxWindow* focusWindow, const wxString& name,
                                                           ReadableTable& table);

// A page the program draws itself (the help viewer's HTML page) as readers
// walk it: its text, lines parted by '\n', and where in that text its headings
// and links are (offsets in characters, end past the last).
struct PageForScreenReaders {
    struct Part {
        long start = 0, end = 0;
        int level = 0;  // a heading's, 1..6
        wxString href;  // a link's target
    };
    wxString title;
    wxString text;
    std::vector<Part> headings;  // in page order
    std::vector<Part> links;     // in page order
};

// What readers may ask of the page's window beyond what it showed.
class ReadablePage {
public:
    virtual ~ReadablePage() = default;
    // A reader's action on a link: the page follows it (later, from the window's loop).
    virtual void FollowLink(size_t link) = 0;
    // Where the text from start to end is drawn, on the screen; empty when scrolled away.
    virtual wxRect TextScreenRect(long start, long end) const = 0;
};

// Readers read the page as a document named by its title: its text line by
// line, its headings (by level) and its links (which they can follow).
class DocumentForScreenReaders {
public:
    virtual ~DocumentForScreenReaders() = default;
    // A new page is shown. The reading place goes to its start.
    virtual void PageShown(const PageForScreenReaders& page) = 0;
    // The operator reads on with the keys: the reading place moves by lines
    // (up when negative; a count past either end stops there), and a reader
    // reads the line it comes to.
    virtual void MoveReadingPlace(int lines) = 0;
    // The keyboard is on this link of the page (-1: on none, the page itself);
    // readers are told the link has the focus.
    virtual void LinkFocused(int link) = 0;
    // The keyboard went to this heading of the page: the reading place goes to
    // its start, and readers are told the heading has the focus there.
    virtual void HeadingReached(int heading) = 0;
    // Where the reading place is, as an offset in the page's text.
    virtual long ReadingPlace() const = 0;
};
// source must outlive the returned object.
std::unique_ptr<DocumentForScreenReaders> ShowDocumentToScreenReaders(wxWindow* page, ReadablePage& source);

// The name a screen reader gives a control, where its visible caption cannot be
// it (a "..." button) or is not taken as it.
void NameForScreenReaders(wxWindow* control, const wxString& name);

// A status bar drawn by the toolkit itself is read as a status bar with this
// text; the system's own status bar is read as it stands.
void StatusTextForScreenReaders(wxWindow* statusBar, const wxString& text);

// Tells screen readers an outcome (a record stored, rows deleted, the register
// read again) at once, as a notification of the window's status bar: read
// where the focus is, which it does not move.
void AnnounceToScreenReaders(wxWindow* statusBar, const wxString& text);

// A control that opens an address is read as a link, whatever the toolkit
// draws it as.
void ReadAsLink(wxWindow* control);

// A dialog is read as a dialog: as it opens, a reader says its title and the
// texts in it that label no field (an About box's version line).
void ReadAsDialog(wxWindow* dialog);

// A group box's caption names the group, never the control that follows it.
void KeepCaptionToItsGroup(wxStaticBox* box);

// Message boxes are read by their title, not by their kind ("Question").
void ReadMessageBoxesByTitle();

}  // namespace corv
