#include "print_job.h"

#include <gtk/gtk.h>
#include <wx/cmndata.h>
#include <wx/gtk/print.h>

namespace corv {

namespace {
wxGtkPrintNativeData* Native(const wxPrintData& data) {
    return dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
}
}  // namespace

void AbandonPrintJob(const wxPrintData& data) {
    if (wxGtkPrintNativeData* native = Native(data))
        if (GtkPrintOperation* job = native->GetPrintJob()) gtk_print_operation_cancel(job);
}

int LastPageOfAbandonedJob() { return 1; }

void PrintToPdfFile(wxPrintData& data, const std::string& path) {
    // The printer's name goes through wx; the output file only through GTK's settings.
    data.SetPrinterName("Print to File");
    data.ConvertToNative();
    wxGtkPrintNativeData* native = Native(data);
    if (!native) return;
    GtkPrintSettings* settings = native->GetPrintConfig();
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
}

std::string PrintedToFile(const wxPrintData& data) {
    wxGtkPrintNativeData* native = Native(data);
    GtkPrintSettings* settings = native ? native->GetPrintConfig() : nullptr;
    if (!settings) return {};
    // The settings keep the last output file also when a printer was chosen
    // after it: only the desktop's print-to-file printer writes there.
    const gchar* printer = gtk_print_settings_get_printer(settings);
    const gchar* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    if (!printer || !uri) return {};
    const std::string name = printer;
    if (name != "Print to File" && name != g_dgettext("gtk30", "Print to File")) return {};
    gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
    const std::string file = path ? path : "";
    g_free(path);
    return file;
}

}  // namespace corv
