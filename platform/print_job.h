#pragma once

#include <string>

class wxPrintData;

namespace corv {

// The toolkit's print job as far as the program must reach past wxPrinter.

// Abandons the job that is being printed with data (its settings were shared
// with the printer): nothing reaches the printer or the output file.
void AbandonPrintJob(const wxPrintData& data);

// The last page a printout reports once its job was abandoned: 0 where the
// printer then stops before the document begins (Windows), 1 where the job was
// ended through AbandonPrintJob and the toolkit still wants a page count (GTK).
int LastPageOfAbandonedJob();

// Points data at a PDF file through the desktop's own print-to-file printer, so
// that a print without the dialog goes the whole way a printed page goes.
void PrintToPdfFile(wxPrintData& data, const std::string& path);

// The file a finished job was written to (UTF-8), where the operator chose to
// print to a file; empty where it went to a printer.
std::string PrintedToFile(const wxPrintData& data);

}  // namespace corv
