#include "print_job.h"

#include <wx/cmndata.h>

namespace corv {

// The Windows printer stops before the document begins when the printout has
// no pages, so an abandoned job needs nothing more.
void AbandonPrintJob(const wxPrintData&) {}

int LastPageOfAbandonedJob() { return 0; }

void PrintToPdfFile(wxPrintData& data, const std::string& path) {
    // Windows' own PDF printer, told where to write, where the system has one.
    data.SetPrinterName("Microsoft Print to PDF");
    data.SetFilename(wxString::FromUTF8(path));
    data.SetPrintMode(wxPRINT_MODE_FILE);
}

std::string PrintedToFile(const wxPrintData& data) {
    if (data.GetPrintMode() != wxPRINT_MODE_FILE) return {};
    return data.GetFilename().utf8_string();
}

}  // namespace corv
