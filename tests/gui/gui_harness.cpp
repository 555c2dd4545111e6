#include "gui_harness.h"

#include <wx/print.h>
#include <wx/statusbr.h>

#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/print_job.h"
#include "app/frame_list.h"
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

bool WaitUntil(const std::function<bool()>& condition, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Pump(30);
    }
    return true;
}

namespace {

#ifdef _WIN32
// A character as the system's key event that carries it, whatever the keyboard.
void UnicodeKey(char32_t letter) {
    INPUT keys[2] = {};
    keys[0].type = INPUT_KEYBOARD;
    keys[0].ki.wScan = static_cast<WORD>(letter);
    keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
    keys[1] = keys[0];
    keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    ::SendInput(2, keys, sizeof(INPUT));
}
#endif

// The simulator presses a symbol's own key, without Shift: the symbols over
// the digits and punctuation of a US keyboard go as their key with Shift held
// (on X), or as the key event that carries the character (on Windows).
void CharKey(wxUIActionSimulator& sim, int c) {
    static const std::string shifted = "!@#$%^&*()_+{}|:\"<>?~", unshifted = "1234567890-=[]\\;',./`";
    if (const size_t at = c > 0 && c < 0x80 ? shifted.find(static_cast<char>(c)) : std::string::npos;
        at != std::string::npos) {
#ifdef _WIN32
        UnicodeKey(static_cast<char32_t>(c));
#else
        sim.KeyDown(WXK_SHIFT);
        sim.Char(unshifted[at]);
        sim.KeyUp(WXK_SHIFT);
#endif
        return;
    }
    sim.Char(c);
}

}  // namespace

void TypeLetter(char32_t letter) {
#ifdef _WIN32
    UnicodeKey(letter);
#else
    if (letter < 0x100) {
        wxUIActionSimulator sim;
        CharKey(sim, static_cast<int>(letter));
    } else {
        // The toolkit's simulator takes Latin-1 keysyms only.
        const std::string command = letter == 0x416 || letter == 0x436 ? "xdotool key Cyrillic_zhe" : "false";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "no key for U+" << std::hex << unsigned(letter);
    }
#endif
    Pump(30);
}

std::optional<wxString> FakeDialogs::ChooseFile(wxWindow*, const wxString& filter, const wxString& folder,
                                                bool newName) {
    filters.push_back(filter);
    folders.push_back(folder);
    mayBeNew.push_back(newName);
    if (files.empty()) return std::nullopt;
    auto answer = files.front();
    files.pop_front();
    return answer;
}

bool FakeDialogs::Print(wxWindow* parent, wxPrintDialogData& data, wxPrintout& printout) {
    ++printerAsked;
#ifdef _WIN32
    // The Windows print dialog is the system's; its printer's output goes to the file.
    PrintToPdfFile(data.GetPrintData(), printFile);
    if (!printerChosen) return false;
    wxPrinter direct(&data);
    return direct.Print(parent, &printout, false);
#endif
    // GTK prints to a file only from its dialog (its search for a printer skips
    // the print-to-file one), so the dialog is shown and answered by key, once
    // its printer list had a moment to fill.
    PrintToPdfFile(data.GetPrintData(), printFile);
    const std::string key = printerChosen ? "Return" : "Escape";
    const std::string answer =
        "(sent=0; for i in $(seq 120); do"
        " w=$(xdotool search --onlyvisible --name '^Print$' 2>/dev/null | tail -n 1);"
        " if [ -n \"$w\" ]; then sleep 1; xdotool windowfocus --sync \"$w\" key " +
        key +
        " && sent=1;"
        " elif [ $sent = 1 ]; then exit 0; fi; sleep 0.25; done) >/dev/null 2>&1 &";
    if (std::system(answer.c_str()) != 0) ADD_FAILURE() << "cannot answer the print dialog";
    wxPrinter printer(&data);
    return printer.Print(parent, &printout, true);
}

MainWindowTest::~MainWindowTest() {
    if (frame && !frame->IsBeingDeleted()) frame->Destroy();
    Pump(20);
}

void MainWindowTest::WriteRegister(const std::string& bytes) {
    std::filesystem::create_directories(dir / "LOG");
    WriteBytes(dir / "LOG/REGLIST.CSV", bytes);
}

void MainWindowTest::StartReading(std::shared_ptr<RegisterDocument::EarlyRead> reading) {
    frame = new TFormMain(StartupContext{Bin("corvman"), false, &dialogs, &shell, {}, std::move(reading)});
    frame->Show();
    // The pointer out of the way: a toolbar button under it would refresh the status bar.
    // (The simulator takes the display's scale from a shown window, so it moves after Show.)
    wxUIActionSimulator().MouseMove(0, 0);
    frame->Raise();
}

void MainWindowTest::Start() {
    StartReading(nullptr);
    // The register is read while the window is shown: its rows are in within moments.
    WaitUntil([this] { return !frame || !frame->RegisterLoading(); }, 20000);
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

void MainWindowTest::Command(int id) {
    frame->ProcessCommand(id);
    WaitForFileWork();
}

void MainWindowTest::WaitForFileWork() {
    EXPECT_TRUE(WaitUntil([this] { return !frame->Document().Working() && !frame->CommandsPutOff(); }, 20000))
        << "the register's file work did not end";
    Pump(30);
}

void MainWindowTest::TypeInto(wxTextCtrl* field, const std::string& text) {
    wxUIActionSimulator sim;
    // ClientToScreen asks the toolkit: positions inside a static box are relative to its parent.
    sim.MouseMove(field->ClientToScreen(wxPoint(8, field->GetClientSize().y / 2)));
    Pump(30);
    sim.MouseClick();
    Pump(60);
    // Without a window manager the click alone does not always move the focus.
    field->SetFocus();
    Pump(30);
    field->SelectAll();
    sim.Char(WXK_DELETE);
    Pump(30);
    for (char c : text) {
        CharKey(sim, static_cast<unsigned char>(c));
        Pump(15);
    }
    Pump(80);
}

wxString MainWindowTest::StatusText(int panel) const { return frame->GetStatusBar()->GetStatusText(panel); }

std::string SampleRegister(int rows) {
    std::string out;
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        out += "\"ID" + n + "\",\"0" + std::to_string(i % 9 + 1) + "/01/2026\",\"KEY-" + n +
               "\",\"Professional\",\"user" + n + "@example.com\",\"note " + n + "\"\r\n";
    }
    return out;
}

}  // namespace corv::test
