#include "register_printout.h"

#include <wx/dc.h>

#include "platform/print_job.h"
#include "register/register_text.h"
#include "text_codec.h"

namespace corv {

namespace {
// 8 points on paper. Printer DCs take a font's size as screen pixels (they
// scale it by the screen's PPI over 72), so the size given is that less.
wxFont PrintFont(const wxPrintout& printout) {
    int ppiX = 0, ppiY = 0;
    printout.GetPPIScreen(&ppiX, &ppiY);
    const double points = ppiY > 0 ? 8.0 * 72.0 / ppiY : 8.0;
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS));
}

// One logical unit is one point on paper, whatever the printer's resolution, so
// that the 8-point font and its measurements agree on every kind of DC.
void ScaleToPoints(wxPrintout& printout) {
    int ppiX = 72, ppiY = 72;
    printout.GetPPIPrinter(&ppiX, &ppiY);
    if (ppiX <= 0 || ppiY <= 0) ppiX = ppiY = 72;
    printout.GetDC()->SetUserScale(ppiX / 72.0, ppiY / 72.0);
}
}  // namespace

RegisterPrintout::RegisterPrintout(std::function<RegisterText()> read, std::function<void()> nothingToPrint)
    : wxPrintout("Registration List"), m_read(std::move(read)), m_nothingToPrint(std::move(nothingToPrint)) {}

std::vector<wxString> RegisterPrintout::Wrap(const wxString& line, int width,
                                             const std::function<int(const wxString&)>& measure) {
    std::vector<wxString> pieces;
    wxString rest = line;
    while (measure(rest) > width) {
        // The longest start of rest that fits, found by halving.
        size_t low = 1, high = rest.length();
        while (low < high) {
            const size_t mid = (low + high + 1) / 2;
            if (measure(rest.Left(mid)) <= width)
                low = mid;
            else
                high = mid - 1;
        }
        size_t cut = low;
        const size_t blank = rest.Left(low + 1).find_last_of(' ');
        if (blank != wxString::npos && blank > 0) cut = blank;
        pieces.push_back(rest.Left(cut));
        rest = rest.Mid(cut);
        if (cut != low || rest.StartsWith(" ")) rest.Trim(false);  // the blank the line broke at
    }
    pieces.push_back(rest);
    return pieces;
}

void RegisterPrintout::OnPreparePrinting() {
    m_prepared = true;
    m_printed.clear();
    const RegisterText text = m_read();
    if (text.Empty()) {
        m_nothing = true;
        m_nothingToPrint();
        return;
    }
    wxDC* dc = GetDC();
    ScaleToPoints(*this);
    dc->SetFont(PrintFont(*this));
    // The printable area in the DC's own units, which need not be device pixels.
    const wxRect page = GetLogicalPageRect();
    m_origin = page.GetTopLeft();
    const int width = page.width, height = page.height;
    wxCoord w = 0, h = 0;
    dc->GetTextExtent("Xg", &w, &h);
    m_lineHeight = std::max(1, static_cast<int>(h));
    m_linesPerPage = std::max(1, height / m_lineHeight);
    const auto measure = [dc](const wxString& s) { return static_cast<int>(dc->GetTextExtent(s).x); };
    for (size_t i = 0; i < text.LineCount(); ++i)
        for (wxString& piece : Wrap(ToDisplay(text.Line(i), text.TextEncoding()), width, measure))
            m_printed.push_back(std::move(piece));
}

bool RegisterPrintout::HasPage(int page) {
    return !m_nothing && page >= 1 && static_cast<size_t>(page - 1) * m_linesPerPage < m_printed.size();
}

void RegisterPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    if (!m_prepared) {
        // Asked before the dialog, when the text is not read yet: every page,
        // however many there will be.
        *minPage = 1;
        *maxPage = *pageFrom = *pageTo = 0;
        return;
    }
    const int pages = static_cast<int>((m_printed.size() + m_linesPerPage - 1) / m_linesPerPage);
    *minPage = *pageFrom = 1;
    *maxPage = *pageTo = m_nothing ? LastPageOfAbandonedJob() : std::max(1, pages);
}

bool RegisterPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    ScaleToPoints(*this);
    dc->SetFont(PrintFont(*this));
    dc->SetTextForeground(*wxBLACK);
    const size_t first = static_cast<size_t>(page - 1) * m_linesPerPage;
    for (size_t i = first; i < m_printed.size() && i < first + m_linesPerPage; ++i)
        dc->DrawText(m_printed[i], m_origin.x, m_origin.y + static_cast<int>((i - first) * m_lineHeight));
    return true;
}

}  // namespace corv
