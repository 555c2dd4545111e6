#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <utility>
#include <vector>

class wxHtmlCell;
class wxHtmlContainerCell;

namespace corv {

// A laid-out page as text, with where its headings and links are in that
// text: what screen readers walk and what the keyboard moves through. The
// text is the page's own as its window gives it (one line a paragraph).
struct PageOutline {
    struct Heading {
        int level = 1;  // h1 .. h6
        long start = 0, end = 0;
    };
    struct Link {
        wxString href;
        long start = 0, end = 0;
        const wxHtmlCell* first = nullptr;  // the link's first and last drawn words
        const wxHtmlCell* last = nullptr;
    };
    struct Piece {  // a drawn word or space and where its text is
        const wxHtmlCell* cell = nullptr;
        long start = 0, end = 0;
    };
    wxString text;
    std::vector<Heading> headings;
    std::vector<Link> links;
    std::vector<Piece> pieces;

    wxString TextOf(long start, long end) const { return text.Mid(start, end - start); }
    // Where the text from start to end is drawn, in the page's own coordinates.
    wxRect PageRect(long start, long end) const;
};

// The outline of a page laid out from source (its HTML). Headings are told by
// the source's h1..h6, since the laid-out page keeps no tag names; each is the
// next line of the text with the heading's words.
PageOutline OutlineOf(const wxHtmlContainerCell* root, const wxString& source);

// The headings of an HTML source in order: level and text (tags dropped,
// entities read, blanks run together).
std::vector<std::pair<int, wxString>> HeadingsIn(const wxString& source);

}  // namespace corv
