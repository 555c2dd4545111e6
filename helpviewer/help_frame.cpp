#include "help_frame.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>

namespace corv {

namespace {
// The HTML window with its jump to an anchor in reach, and a link marked as
// selected text while the keyboard is on it.
class PageWindow : public wxHtmlWindow {
public:
    using wxHtmlWindow::ScrollToAnchor;
    using wxHtmlWindow::wxHtmlWindow;

    void Mark(const PageOutline::Link* link) {
        delete m_selection;
        m_selection = nullptr;
        if (link) {
            m_selection = new wxHtmlSelection;
            m_selection->Set(link->first, link->last);
        }
        Refresh();
    }
    void ShowWhole(const wxRect& rect) {  // in the page's own coordinates
        int unitX = 1, unitY = 1, x = 0, y = 0;
        GetScrollPixelsPerUnit(&unitX, &unitY);
        GetViewStart(&x, &y);
        const int top = y * std::max(unitY, 1), height = GetClientSize().y;
        if (rect.GetTop() < top || rect.GetBottom() > top + height)
            Scroll(-1, std::max(0, rect.GetTop() - height / 3) / std::max(unitY, 1));
    }
};
PageWindow* PageOf(wxHtmlWindow* page) { return static_cast<PageWindow*>(page); }
void ScrollTo(wxHtmlWindow* page, const wxString& anchor) { PageOf(page)->ScrollToAnchor(anchor); }

wxString FromFile(const std::string& bytes) {
    wxString text = wxString::FromUTF8(bytes);
    return text.empty() && !bytes.empty() ? wxString::From8BitData(bytes.data(), bytes.size()) : text;
}
wxString Escaped(const wxString& text) {
    wxString out = text;
    out.Replace("&", "&amp;");
    out.Replace("<", "&lt;");
    out.Replace(">", "&gt;");
    return out;
}
}  // namespace

HelpFrame::HelpFrame()
    : wxFrame(nullptr, wxID_ANY, "Corvane Manager Help", wxDefaultPosition, wxSize(860, 600), wxDEFAULT_FRAME_STYLE,
              "HelpFrame") {
    // The toolbar is a child laid out as the others are, at its own size from
    // the start: the frame's own toolbar is laid out by GTK, which gives it the
    // window's first, tiny size (see OnSize).
    auto* tools = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_TEXT);
    m_tools = tools;
    tools->AddTool(wxID_BACKWARD, "Back", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR), "Back");
    tools->AddTool(wxID_FORWARD, "Forward", wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR), "Forward");
    tools->Realize();
    tools->SetInitialSize(tools->GetBestSize());
    tools->SetSize(tools->GetBestSize());
    Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { GoBack(); }, wxID_BACKWARD);
    Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { GoForward(); }, wxID_FORWARD);

    // Children made at their final sizes: GTK warns about any it lays out smaller than it can draw.
    // The notebook's pages ask for their size; the notebook for theirs and room for its tabs.
    auto* splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxSP_LIVE_UPDATE);
    m_side = new wxNotebook(splitter, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(220, 260)));
    const wxSize paneSize = FromDIP(wxSize(200, 160));
    m_contents = new wxListBox(m_side, wxID_ANY, wxDefaultPosition, paneSize, 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "Contents");
    m_side->AddPage(m_contents, "&Contents");

    auto* searchPage = new wxPanel(m_side, wxID_ANY, wxDefaultPosition, paneSize);
    m_search = new wxTextCtrl(searchPage, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                              wxDefaultValidator, "SearchText");
    auto* find = new wxButton(searchPage, wxID_FIND, "&Search");
    m_results = new wxListBox(searchPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                              wxDefaultValidator, "SearchResults");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_search, 1, wxRIGHT, 4);
    row->Add(find);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND | wxALL, 4);
    column->Add(m_results, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    searchPage->SetSizer(column);
    m_side->AddPage(searchPage, "S&earch");

    m_page = new PageWindow(splitter, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(600, 400)), wxHW_SCROLLBAR_AUTO,
                            "HelpPage");
    splitter->SplitVertically(m_side, m_page, FromDIP(220));
    splitter->SetMinimumPaneSize(FromDIP(80));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(tools, 0, wxEXPAND);
    layout->Add(splitter, 1, wxEXPAND);
    SetSizer(layout);
    // Never smaller than the notebook asks (its tabs and pages), beside a few words of the page.
    SetMinClientSize(wxSize(m_side->GetBestSize().x + FromDIP(200), tools->GetBestSize().y + m_side->GetBestSize().y));
    Bind(wxEVT_SIZE, &HelpFrame::OnSize, this);

    m_reading = ShowDocumentToScreenReaders(m_page, *this);
    NameForScreenReaders(m_contents, "Contents");
    NameForScreenReaders(m_results, "Search results");
    m_page->Bind(wxEVT_HTML_LINK_CLICKED, &HelpFrame::OnLink, this);
    // Esc closes the viewer, as it closes the system's own; Alt+Left and
    // Alt+Right go back and forward wherever the keyboard is. On the page,
    // Tab and Shift+Tab walk its links before they leave it, and the letters
    // H and K (the page takes no typing) go by headings and links.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        const bool onPage = FindFocus() == m_page;
        if (key == WXK_ESCAPE && !event.HasAnyModifiers())
            Close();
        else if (event.GetModifiers() == wxMOD_ALT && (key == WXK_LEFT || key == WXK_RIGHT))
            key == WXK_LEFT ? GoBack() : GoForward();
        else if (onPage && key == WXK_TAB && (event.GetModifiers() & ~wxMOD_SHIFT) == 0 &&
                 TabThroughLinks(!event.ShiftDown()))
            return;
        else if (onPage && (key == 'H' || key == 'K') && (event.GetModifiers() & ~wxMOD_SHIFT) == 0)
            key == 'H' ? ToHeading(!event.ShiftDown()) : ToLink(!event.ShiftDown());
        else if (onPage && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers() && m_link >= 0)
            FollowLink(static_cast<size_t>(m_link));
        else
            event.Skip();
    });
    m_page->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        if (!IsBeingDeleted()) FocusLink(-1);  // as the window goes, its reading may be gone
        event.Skip();
    });
    // The reader reads on where the operator scrolls with the keys; the page
    // scrolls as before.
    m_page->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        constexpr int kScreenful = 20, kWhole = 1 << 20;
        switch (event.GetKeyCode()) {
        case WXK_DOWN: m_reading->MoveReadingPlace(1); break;
        case WXK_UP: m_reading->MoveReadingPlace(-1); break;
        case WXK_PAGEDOWN: m_reading->MoveReadingPlace(kScreenful); break;
        case WXK_PAGEUP: m_reading->MoveReadingPlace(-kScreenful); break;
        case WXK_HOME: m_reading->MoveReadingPlace(-kWhole); break;
        case WXK_END: m_reading->MoveReadingPlace(kWhole); break;
        default: break;
        }
        event.Skip();
    });
    m_contents->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        const int at = event.GetSelection();
        if (m_file && at >= 0 && static_cast<size_t>(at) < m_file->Contents().size())
            ShowPage(m_file->Contents()[static_cast<size_t>(at)].page);
    });
    const auto search = [this](wxCommandEvent&) { Search(m_search->GetValue()); };
    m_search->Bind(wxEVT_TEXT_ENTER, search);
    find->Bind(wxEVT_BUTTON, search);
    m_results->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        const int at = event.GetSelection();
        if (at >= 0 && static_cast<size_t>(at) < m_resultPages.size()) ShowPage(m_resultPages[static_cast<size_t>(at)]);
    });
    UpdateTools();
    Centre();
}

bool HelpFrame::OpenFile(const std::string& path) {
    if (m_file && path == m_path) return true;
    m_file = ChmFile::Open(path);
    m_path = path;
    m_history.clear();
    m_at = 0;
    m_current.clear();
    m_contents->Clear();
    m_results->Clear();
    m_resultPages.clear();
    if (!m_file) return false;
    for (const ChmFile::Entry& entry : m_file->Contents()) m_contents->Append(FromFile(entry.name));
    return true;
}

void HelpFrame::Open(const std::string& parameter) {
    const HelpRequest request = ParseHelpParameter(parameter);
    if (!OpenFile(request.file)) {
        ShowProblem("The help file cannot be opened", "Cannot open the help file " + wxString::FromUTF8(request.file));
        return;
    }
    if (request.page.empty()) {
        ShowPage(m_file->StartPage());
        return;
    }
    const auto link = ResolvePageLink(request.page);
    ShowPage(link ? link->page : "/" + request.page, link ? link->anchor : std::string());
}

void HelpFrame::ShowPage(const std::string& page, const std::string& anchor, bool remember) {
    const auto html = m_file ? m_file->Read(page) : std::nullopt;
    if (!html) {
        ShowProblem("The page cannot be opened", "The help file " + wxString::FromUTF8(m_path) + " holds no page " +
                                                     wxString::FromUTF8(page.substr(1)));
        return;
    }
    const wxString source = FromFile(*html);
    m_page->SetPage(source);
    if (!anchor.empty()) ScrollTo(m_page, wxString::FromUTF8(anchor));
    SetTitle(m_page->GetOpenedPageTitle().empty() ? wxString("Corvane Manager Help") : m_page->GetOpenedPageTitle());
    PageToScreenReaders(source);
    m_current = page;
    if (remember) {
        if (!m_history.empty()) m_history.resize(m_at + 1);
        m_history.push_back(page);
        m_at = m_history.size() - 1;
    }
    // The contents list follows the page shown.
    for (size_t i = 0; m_file && i < m_file->Contents().size(); ++i)
        if (wxString(m_file->Contents()[i].page).IsSameAs(page, false)) m_contents->SetSelection(static_cast<int>(i));
    UpdateTools();
}

void HelpFrame::ShowProblem(const wxString& heading, const wxString& detail) {
    const wxString source = "<html><body><h3>" + Escaped(heading) + "</h3><p>" + Escaped(detail) + "</p></body></html>";
    m_page->SetPage(source);
    SetTitle("Corvane Manager Help");
    PageToScreenReaders(source);
    UpdateTools();
}

void HelpFrame::PageToScreenReaders(const wxString& source) {
    m_link = -1;  // the old page's marking went with it
    m_outline = OutlineOf(m_page->GetInternalRepresentation(), source);
    PageForScreenReaders page;
    page.title = GetTitle();
    page.text = m_outline.text;
    for (const PageOutline::Heading& heading : m_outline.headings)
        page.headings.push_back({heading.start, heading.end, heading.level, {}});
    for (const PageOutline::Link& link : m_outline.links) page.links.push_back({link.start, link.end, 0, link.href});
    m_reading->PageShown(page);
}

void HelpFrame::OnLink(wxHtmlLinkEvent& event) { FollowHref(event.GetLinkInfo().GetHref()); }

void HelpFrame::FollowLink(size_t link) {
    if (link < m_outline.links.size()) FollowHref(m_outline.links[link].href);
}

void HelpFrame::FocusLink(int link) {
    if (link < 0 || static_cast<size_t>(link) >= m_outline.links.size()) link = -1;
    if (link == m_link) return;
    m_link = link;
    PageOf(m_page)->Mark(link >= 0 ? &m_outline.links[static_cast<size_t>(link)] : nullptr);
    if (link >= 0) {
        const PageOutline::Link& at = m_outline.links[static_cast<size_t>(link)];
        PageOf(m_page)->ShowWhole(m_outline.PageRect(at.start, at.end));
    }
    m_reading->LinkFocused(link);
}

// The page's stops are the page itself, then each link: Tab past the last and
// Shift+Tab from the page itself leave it (false: the toolkit moves on).
bool HelpFrame::TabThroughLinks(bool forward) {
    const int next = m_link + (forward ? 1 : -1);
    if (forward && static_cast<size_t>(next) >= m_outline.links.size()) {
        FocusLink(-1);
        return false;
    }
    if (!forward && m_link < 0) return false;
    FocusLink(next);
    return true;
}

long HelpFrame::ReadingPlace() const { return m_reading->ReadingPlace(); }

// From the reading place: the first heading after it, or the last before it.
void HelpFrame::ToHeading(bool forward) {
    const auto& headings = m_outline.headings;
    const long at = ReadingPlace();
    int to = -1;
    for (size_t i = 0; i < headings.size(); ++i) {
        if (forward ? headings[i].start > at : headings[i].start < at) to = static_cast<int>(i);
        if (forward && to >= 0) break;
    }
    if (to < 0) return;
    const PageOutline::Heading& heading = headings[static_cast<size_t>(to)];
    FocusLink(-1);
    PageOf(m_page)->ShowWhole(m_outline.PageRect(heading.start, heading.end));
    m_reading->HeadingReached(to);
}

// From the link the keyboard is on, as Tab goes; on none, from the reading place.
void HelpFrame::ToLink(bool forward) {
    const auto& links = m_outline.links;
    int to = -1;
    if (m_link >= 0) {
        to = m_link + (forward ? 1 : -1);
    } else {
        const long at = ReadingPlace();
        for (size_t i = 0; i < links.size(); ++i) {
            if (forward ? links[i].start >= at : links[i].start < at) to = static_cast<int>(i);
            if (forward && to >= 0) break;
        }
    }
    if (to >= 0 && static_cast<size_t>(to) < links.size()) FocusLink(to);
}

wxRect HelpFrame::TextScreenRect(long start, long end) const {
    const wxRect inPage = m_outline.PageRect(start, end);
    if (inPage.IsEmpty()) return {};
    return wxRect(m_page->ClientToScreen(m_page->CalcScrolledPosition(inPage.GetTopLeft())), inPage.GetSize());
}

void HelpFrame::FollowHref(const wxString& href) {
    if (href.StartsWith("#")) {
        ScrollTo(m_page, href.Mid(1));
        return;
    }
    if (const auto link = ResolvePageLink(href.utf8_string()))
        ShowPage(link->page, link->anchor);
    else
        wxLaunchDefaultBrowser(href);  // a web or mail link leaves the help file
}

void HelpFrame::GoBack() {
    if (!CanGoBack()) return;
    --m_at;
    ShowPage(m_history[m_at], {}, false);
}

void HelpFrame::GoForward() {
    if (!CanGoForward()) return;
    ++m_at;
    ShowPage(m_history[m_at], {}, false);
}

void HelpFrame::Search(const wxString& text) {
    m_results->Clear();
    m_resultPages.clear();
    if (!m_file || wxString(text).Trim().Trim(false).empty()) return;
    const wxString wanted = text.Lower();
    for (const ChmFile::Entry& entry : m_file->Contents()) {
        const auto html = m_file->Read(entry.page);
        if (!html || !FromFile(PageText(*html)).Lower().Contains(wanted)) continue;
        m_results->Append(FromFile(entry.name));
        m_resultPages.push_back(entry.page);
    }
    if (m_resultPages.empty()) m_results->Append("(no page holds \"" + text + "\")");
}

void HelpFrame::UpdateTools() {
    m_tools->EnableTool(wxID_BACKWARD, CanGoBack());
    m_tools->EnableTool(wxID_FORWARD, CanGoForward());
}

// As the window is first shown, GTK lays it out once at the least size its
// own widgets ask for (a few pixels: the toolkit's windows ask for none) before
// the size it was made with. Laid out at that size, the notebook would be
// given less height than its tabs take, and GTK warns. Sizes below the
// window's least are passed over; the window manager gives no such size.
void HelpFrame::OnSize(wxSizeEvent&) {
    const wxSize least = GetMinClientSize(), now = GetClientSize();
    if (now.x >= least.x && now.y >= least.y) Layout();
}

}  // namespace corv
