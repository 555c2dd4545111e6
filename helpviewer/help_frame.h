#pragma once

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "chm_file.h"
#include "page_outline.h"
#include "platform/screen_reader.h"

class wxHtmlWindow;
class wxListBox;
class wxNotebook;
class wxTextCtrl;
class wxToolBar;
class wxHtmlLinkEvent;

namespace corv {

// The help window: the help file's contents and a text search on the left,
// the page on the right, Back and Forward above. One window serves every
// request; a new request shows its page in it. Tab walks the page's links
// (Enter follows the one it is on), Alt+Left and Alt+Right go back and forward.
// On the page, H and Shift+H go to the next and previous heading, K and
// Shift+K to the next and previous link, for readers that leave those keys to
// the program; past the last or first, the keys do nothing.
class HelpFrame : public wxFrame, private ReadablePage {
public:
    HelpFrame();

    // Opens "mk:@MSITStore:<file>::/<page>" or a help file's path (its start
    // page). A file or page that cannot be opened is said so in the window.
    void Open(const std::string& parameter);

    wxHtmlWindow* Page() const { return m_page; }
    wxListBox* ContentsList() const { return m_contents; }
    wxTextCtrl* SearchBox() const { return m_search; }
    wxListBox* SearchResults() const { return m_results; }
    const std::string& CurrentPage() const { return m_current; }
    bool CanGoBack() const { return m_at > 0; }
    bool CanGoForward() const { return m_at + 1 < m_history.size(); }
    void GoBack();
    void GoForward();
    void Search(const wxString& text);
    // The page shown, as text with its headings and links.
    const PageOutline& Outline() const { return m_outline; }
    // The link the keyboard is on; -1 when on none.
    int FocusedLink() const { return m_link; }
    // Where a reader reads on from: an offset in the outline's text.
    long ReadingPlace() const;

private:
    bool OpenFile(const std::string& path);
    void ShowPage(const std::string& page, const std::string& anchor = {}, bool remember = true);
    void ShowProblem(const wxString& heading, const wxString& detail);
    void OnLink(wxHtmlLinkEvent& event);
    void UpdateTools();
    void OnSize(wxSizeEvent& event);
    void PageToScreenReaders(const wxString& source);
    void FollowHref(const wxString& href);
    void FocusLink(int link);
    bool TabThroughLinks(bool forward);
    void ToHeading(bool forward);
    void ToLink(bool forward);
    void FollowLink(size_t link) override;
    wxRect TextScreenRect(long start, long end) const override;

    std::unique_ptr<ChmFile> m_file;
    std::string m_path;
    std::string m_current;
    std::vector<std::string> m_history;  // pages shown, for Back and Forward
    size_t m_at = 0;
    std::vector<std::string> m_resultPages;
    PageOutline m_outline;
    int m_link = -1;

    wxToolBar* m_tools = nullptr;
    wxHtmlWindow* m_page = nullptr;
    wxNotebook* m_side = nullptr;
    wxListBox* m_contents = nullptr;
    wxTextCtrl* m_search = nullptr;
    wxListBox* m_results = nullptr;
    std::unique_ptr<DocumentForScreenReaders> m_reading;
};

}  // namespace corv
