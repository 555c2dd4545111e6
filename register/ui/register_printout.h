#pragma once

#include <wx/print.h>

#include <functional>
#include <string>
#include <vector>

namespace corv {

class RegisterText;

// The register text on paper: its lines exactly as in the file, 8-point sans
// serif, from the top-left corner of the printable area over its whole width
// and height; no margins, header, footer or page numbers. A line wider than the
// page goes on over further printed lines, broken at blanks where it has them.
// The text is read only when the job begins, after the print dialog's OK; when
// there is nothing to print the job is abandoned through nothingToPrint.
class RegisterPrintout : public wxPrintout {
public:
    RegisterPrintout(std::function<RegisterText()> read, std::function<void()> nothingToPrint);

    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;

    // Breaks one line into pieces no wider than width, at blanks where it can.
    static std::vector<wxString> Wrap(const wxString& line, int width,
                                      const std::function<int(const wxString&)>& measure);

    // True once the job began and found nothing to print.
    bool NothingPrinted() const { return m_nothing; }

private:
    std::function<RegisterText()> m_read;
    std::function<void()> m_nothingToPrint;
    bool m_prepared = false;
    bool m_nothing = false;
    std::vector<wxString> m_printed;  // the text's lines as shown, after wrapping
    int m_linesPerPage = 1;
    int m_lineHeight = 1;
    wxPoint m_origin;
};

}  // namespace corv
