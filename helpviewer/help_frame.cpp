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

namespace corv {

namespace {
// The HTML window with its jump to an anchor in reach.
class PageWindow : public wxHtmlWindow {
public:
    using wxHtmlWindow::ScrollToAnchor;
    using wxHtmlWindow::wxHtmlWindow;
};
void ScrollTo(wxHtmlWindow* page, const wxString& anchor) { static_cast<PageWindow*>(page)->ScrollToAnchor(anchor); }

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
    auto* tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT);
    tools->AddTool(wxID_BACKWARD, "Back", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR), "Back");
    tools->AddTool(wxID_FORWARD, "Forward", wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR), "Forward");
    tools->Realize();
    tools->SetInitialSize(tools->GetBestSize());
    Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { GoBack(); }, wxID_BACKWARD);
    Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { GoForward(); }, wxID_FORWARD);

    // Children made at their final sizes: GTK warns about any it lays out smaller than it can draw.
    auto* splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxSP_LIVE_UPDATE);
    m_side = new wxNotebook(splitter, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(220, 400)));
    const wxSize paneSize = FromDIP(wxSize(200, 360));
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

    m_reading = ShowDocumentToScreenReaders(m_page);
    m_page->Bind(wxEVT_HTML_LINK_CLICKED, &HelpFrame::OnLink, this);
    // Esc closes the viewer, as it closes the system's own.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers())
            Close();
        else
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
    m_page->SetPage(FromFile(*html));
    if (!anchor.empty()) ScrollTo(m_page, wxString::FromUTF8(anchor));
    SetTitle(m_page->GetOpenedPageTitle().empty() ? wxString("Corvane Manager Help") : m_page->GetOpenedPageTitle());
    PageToScreenReaders();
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
    m_page->SetPage("<html><body><h3>" + Escaped(heading) + "</h3><p>" + Escaped(detail) + "</p></body></html>");
    SetTitle("Corvane Manager Help");
    PageToScreenReaders();
    UpdateTools();
}

void HelpFrame::PageToScreenReaders() { m_reading->PageShown(GetTitle(), m_page->ToText().Trim(false)); }

void HelpFrame::OnLink(wxHtmlLinkEvent& event) {
    const wxString href = event.GetLinkInfo().GetHref();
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
    if (wxToolBar* tools = GetToolBar()) {
        tools->EnableTool(wxID_BACKWARD, CanGoBack());
        tools->EnableTool(wxID_FORWARD, CanGoForward());
    }
}

}  // namespace corv
