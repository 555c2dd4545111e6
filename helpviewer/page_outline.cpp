/*
 * Turns a laid-out HTML page into plain text and records where its links and headings sit in that
 * text. OutlineOf walks the terminal cells of the window's cell tree and stores each cell's text
 * range as a piece. Links come from runs of pieces that share a target. Headings are taken from
 * HeadingsIn's scan of the HTML source and matched, in order, against lines of the text. PageRect
 * uses the pieces to map any text range back to the area where it is drawn.
 */
#include "page_outline.h"

#include <wx/html/htmlcell.h>

#include <algorithm>

namespace corv {

namespace {

wxString Blanked(const wxString& text) {  // blanks run together, none at the ends
    wxString out;
    bool blank = false;
    for (wxUniChar c : text) {
        if (wxIsspace(c) || c == 0xA0) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Only the six names below and decimal or hex character references are read. An ampersand with no
// semicolon within ten characters, or with an unknown name such as "&copy;", is copied as it
// stands.
wxString EntitiesRead(const wxString& text) {
    wxString out;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t semi = text[i] == '&' ? text.find(';', i) : wxString::npos;
        if (semi == wxString::npos || semi - i > 10) {
            out += text[i];
            continue;
        }
        const wxString name = text.Mid(i + 1, semi - i - 1);
        unsigned long code = 0;
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name == "nbsp")
            out += ' ';
        else if (name.StartsWith("#x") && name.Mid(2).ToULong(&code, 16))
            out += wxUniChar(static_cast<unsigned>(code));
        else if (name.StartsWith("#") && name.Mid(1).ToULong(&code))
            out += wxUniChar(static_cast<unsigned>(code));
        else {
            out += text[i];
            continue;
        }
        // Moves past the semicolon; the loop's increment then steps to the character after it.
        i = semi;
    }
    return out;
}

}  // namespace

std::vector<std::pair<int, wxString>> HeadingsIn(const wxString& source) {
    std::vector<std::pair<int, wxString>> headings;
    const wxString lower = source.Lower();
    size_t at = 0;
    // The search runs on a lowered copy so tag case does not matter, while the heading's
    // characters are read from source at the same offsets.
    while ((at = lower.find("<h", at)) != wxString::npos) {
        const wxUniChar digit = at + 2 < lower.size() ? lower[at + 2] : wxUniChar(0);
        const wxUniChar after = at + 3 < lower.size() ? lower[at + 3] : wxUniChar(0);
        // Only "<h" followed by a digit 1 to 6 and then ">" or a blank opens a heading, so
        // "<head>", "<hr>" and "<h7>" are passed over.
        if (digit < '1' || digit > '6' || !(after == '>' || wxIsspace(after))) {
            at += 2;
            continue;
        }
        const size_t open = lower.find('>', at);
        if (open == wxString::npos) break;
        const wxString closing = wxString("</h") + digit;
        size_t close = lower.find(closing, open);
        // A heading with no closing tag runs to the end of the source.
        if (close == wxString::npos) close = lower.size();
        wxString inner;  // the heading's words, tags dropped
        bool inTag = false;
        for (size_t i = open + 1; i < close; ++i) {
            if (source[i] == '<')
                inTag = true;
            else if (source[i] == '>')
                inTag = false;
            else if (!inTag)
                inner += source[i];
        }
        headings.emplace_back(static_cast<int>(digit.GetValue() - '0'), Blanked(EntitiesRead(inner)));
        at = close;
    }
    return headings;
}

// A null root gives an empty outline with no text, links or headings.
PageOutline OutlineOf(const wxHtmlContainerCell* root, const wxString& source) {
    PageOutline outline;
    if (!root) return outline;
    // The text as the window's own ToText makes it: a new line where the words'
    // paragraph (their container) changes.
    wxHtmlSelection whole;
    whole.Set(root->GetFirstTerminal(), root->GetLastTerminal());
    const wxHtmlCell* previous = nullptr;
    for (wxHtmlTerminalCellsInterator i(whole.GetFromCell(), whole.GetToCell()); i; ++i) {
        // The parent is compared, not the position, so words in one container share a line even
        // when the layout wraps them.
        if (previous && previous->GetParent() != i->GetParent()) outline.text += '\n';
        const long start = static_cast<long>(outline.text.length());
        outline.text += i->ConvertToText(&whole);
        outline.pieces.push_back({*i, start, static_cast<long>(outline.text.length())});
        previous = *i;
    }
    // The page is read from its first word.
    size_t lead = 0;
    while (lead < outline.text.length() && wxIsspace(outline.text[lead])) ++lead;
    outline.text.erase(0, lead);
    for (PageOutline::Piece& piece : outline.pieces) {
        // Dropping the leading blanks shifts every piece left by lead; a piece lying wholly inside
        // the dropped blanks is clamped to zero.
        piece.start = std::max(0L, piece.start - static_cast<long>(lead));
        piece.end = std::max(0L, piece.end - static_cast<long>(lead));
    }

    // Links: the runs of words that carry the same target, their blanks at the ends left out.
    for (const PageOutline::Piece& piece : outline.pieces) {
        const wxHtmlLinkInfo* link = piece.cell->GetLink();
        // Pieces that hold only blanks never start or extend a link, but blanks between two linked
        // words are bridged by the sameRun test.
        const bool words = piece.end > piece.start && !Blanked(outline.TextOf(piece.start, piece.end)).empty();
        if (!link || !words) continue;
        PageOutline::Link* last = outline.links.empty() ? nullptr : &outline.links.back();
        // For example, "Read" and "more" with the same href and one space between them become one
        // link; a new line between them starts a second link.
        const bool sameRun = last && last->href == link->GetHref() &&
                             Blanked(outline.TextOf(last->end, piece.start)).empty() &&
                             !outline.TextOf(last->end, piece.start).Contains("\n");
        if (sameRun) {
            last->end = piece.end;
            last->last = piece.cell;
        } else {
            outline.links.push_back({link->GetHref(), piece.start, piece.end, piece.cell, piece.cell});
        }
    }
    for (PageOutline::Link& link : outline.links)
        while (link.end > link.start && wxIsspace(outline.text[static_cast<size_t>(link.end - 1)])) --link.end;

    // Headings: each the next line that holds the heading's words.
    long line = 0;
    // The search only moves on past a matched line, so a heading found on no line is skipped and
    // the next heading searches from the same place.
    for (const auto& [level, words] : HeadingsIn(source)) {
        for (long at = line; at < static_cast<long>(outline.text.length());) {
            long end = at;
            while (end < static_cast<long>(outline.text.length()) && outline.text[static_cast<size_t>(end)] != '\n')
                ++end;
            const wxString text = outline.TextOf(at, end);
            if (!words.empty() && Blanked(text) == words) {
                long from = at, to = end;
                while (from < to && wxIsspace(outline.text[static_cast<size_t>(from)])) ++from;
                while (to > from && wxIsspace(outline.text[static_cast<size_t>(to - 1)])) --to;
                outline.headings.push_back({level, from, to});
                line = end + 1;
                break;
            }
            at = end + 1;
        }
    }
    return outline;
}

wxRect PageOutline::PageRect(long start, long end) const {
    wxRect rect;
    for (const Piece& piece : pieces) {
        // A piece that only touches the range at an edge is left out; with no overlapping piece
        // the rectangle stays empty.
        if (piece.end <= start || piece.start >= end || !piece.cell) continue;
        const wxRect cell(piece.cell->GetAbsPos(), wxSize(piece.cell->GetWidth(), piece.cell->GetHeight()));
        rect = rect.IsEmpty() ? cell : rect.Union(cell);
    }
    return rect;
}

}  // namespace corv
