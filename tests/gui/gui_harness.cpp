#include "gui_harness.h"

#include <wx/dcps.h>
#include <wx/print.h>
#include <wx/statusbr.h>

#include <thread>

#include "register/ui/frame_list.h"
#include "register/ui/register_list_view.h"

namespace corv::test {

void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        wxYield();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

std::optional<wxString> FakeDialogs::ChooseFile(wxWindow*, const wxString& filter) {
    filters.push_back(filter);
    if (files.empty()) return std::nullopt;
    auto answer = files.front();
    files.pop_front();
    return answer;
}

bool FakeDialogs::ChoosePrinter(wxWindow*, wxPrintDialogData& data) {
    ++printerAsked;
    if (!printerChosen) return false;
    data.GetPrintData().SetPrintMode(wxPRINT_MODE_FILE);
    data.GetPrintData().SetFilename(printFile);
    // What the dialog's "All" answer leaves: every page.
    data.SetAllPages(true);
    data.SetFromPage(1);
    data.SetToPage(32000);
    return true;
}

void FakeDialogs::Print(wxWindow*, wxPrintDialogData& data, wxPrintout& printout) {
    ++printed;
    wxPostScriptPrinter printer(&data);
    printer.Print(nullptr, &printout, false);
}

MainWindowTest::~MainWindowTest() {
    if (frame && !frame->IsBeingDeleted()) frame->Destroy();
    Pump(20);
}

void MainWindowTest::WriteRegister(const std::string& bytes) {
    std::filesystem::create_directories(dir / "LOG");
    WriteBytes(dir / "LOG/REGLIST.CSV", bytes);
}

void MainWindowTest::Start() {
    frame = new TFormMain(StartupContext{Bin("corvman"), false, &dialogs, &shell, {}});
    frame->Show();
    frame->Raise();
    Pump(300);
}

wxPoint MainWindowTest::RowPoint(long row) const {
    auto* list = frame->FrameList()->ListViewList;
    list->EnsureVisible(row);
    Pump(30);
    wxRect rect;
    list->GetItemRect(row, rect);
    // The generic list reports rows in its own client coordinates.
    return list->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2));
}

void MainWindowTest::ClickRow(long row, int modifiers) {
    wxUIActionSimulator sim;
    sim.MouseMove(RowPoint(row));
    Pump(30);
    if (modifiers) sim.KeyDown(0, modifiers);
    sim.MouseClick();
    if (modifiers) sim.KeyUp(0, modifiers);
    Pump(100);
}

wxString MainWindowTest::StatusText(int panel) const { return frame->GetStatusBar()->GetStatusText(panel); }

std::string SampleRegister(int rows) {
    std::string out;
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        out += "\"ID" + n + "\",\"0" + std::to_string(i % 9 + 1) + "/01/2026\",\"KEY-" + n + "\",\"Professional\",\"user" +
               n + "@example.com\",\"note " + n + "\"\r\n";
    }
    return out;
}

}  // namespace corv::test
