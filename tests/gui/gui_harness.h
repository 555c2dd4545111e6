#pragma once

// What the window tests share: a real main window under Xvfb, pumped events,
// message boxes answered through wx's modal-dialog hook, and the system's file
// and print dialogs replaced by recorded answers.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/dialog_service.h"
#include "app/main_window.h"
#include "app/shell_service.h"
#include "tests/temp_dir.h"
#include <wx/testing.h>

// Expectations that are not met fail the test instead of asserting; a box
// that was not expected is answered with Cancel once the failure is told, so
// that the test goes on instead of waiting for it.
class GTestModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;
    void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg.utf8_string(); }

protected:
    int Enter(wxDialog* dialog) override {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
};
#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook

namespace corv::test {

// Lets the window process what is queued for about ms milliseconds.
void Pump(int ms = 50);

// Polls a condition (pumping the test's own events) until it holds or ms pass:
// for what an input event brings, which a loaded machine may deliver late.
bool WaitUntil(const std::function<bool()>& condition, int ms);

// Types one letter as a key event of the system's: on X through its keysym
// (Latin-1 letters are their own keysyms, mapped by the test's main), on
// Windows as a key event that carries the character.
void TypeLetter(char32_t letter);

// A message box that is expected: records what it showed and answers it.
struct ShownBox {
    wxString caption, message;
    long style = 0;
    bool shown = false;
    bool busyWhileShown = false;  // the hourglass, not the arrow, while it was up
};
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    ExpectBox(int answer, std::shared_ptr<ShownBox> record = nullptr) : m_answer(answer), m_record(std::move(record)) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        if (m_record) {
            m_record->caption = box->GetTitle();
            m_record->message = box->GetMessage();
            m_record->style = box->GetMessageDialogStyle();
            m_record->shown = true;
            m_record->busyWhileShown = wxIsBusy();
        }
        return m_answer;
    }

private:
    int m_answer;
    std::shared_ptr<ShownBox> m_record;
};

// Any modal dialog of type T, handled by a function of the test's.
template <typename T>
class ExpectDialog : public wxExpectModalBase<T, ExpectDialog<T>> {
public:
    explicit ExpectDialog(std::function<int(T*)> handle) : m_handle(std::move(handle)) {}

protected:
    int OnInvoked(T* dialog) const override { return m_handle(dialog); }

private:
    std::function<int(T*)> m_handle;
};

class FakeDialogs : public DialogService {
public:
    std::deque<std::optional<wxString>> files;  // answers of the file dialog, in order
    std::vector<wxString> filters;              // the filters it was shown with
    std::vector<wxString> folders;              // the folders it opened in
    std::vector<bool> mayBeNew;                 // whether a new file name was allowed
    // The print dialog's answer. On OK the job goes through the toolkit's own
    // print-to-file printer into printFile (PDF), as the operator's would.
    bool printerChosen = true;
    int printerAsked = 0;
    std::string printFile;

    std::optional<wxString> ChooseFile(wxWindow*, const wxString& filter, const wxString& folder,
                                       bool mayBeNew) override;
    bool Print(wxWindow* parent, wxPrintDialogData& data, wxPrintout& printout) override;
};

// Records what the program hands to the desktop instead of doing it.
class RecordingShell : public ShellService {
public:
    std::vector<std::string> opened;                             // Open targets, in order
    std::vector<std::string> runs;                               // Run paths
    std::vector<std::pair<std::string, std::string>> helpPages;  // help file, page

    void Open(const std::string& target) override { opened.push_back(target); }
    void Run(const std::string& path) override { runs.push_back(path); }
    std::vector<std::string> helpParameters;  // ShowHelp, as given
    // Each parameter read back as its help file and page.
    void ShowHelp(const std::string& parameter) override {
        helpParameters.push_back(parameter);
        static const std::string prefix = "mk:@MSITStore:";
        const size_t split = parameter.rfind("::/");
        if (parameter.rfind(prefix, 0) == 0 && split != std::string::npos)
            helpPages.emplace_back(parameter.substr(prefix.size(), split - prefix.size()), parameter.substr(split + 3));
    }
};

// A temporary installed folder: bin/ (the executable's folder, which holds the
// settings file) beside LOG/.
class MainWindowTest : public ::testing::Test {
protected:
    TempDir dir;
    FakeDialogs dialogs;
    RecordingShell shell;
    TFormMain* frame = nullptr;

    MainWindowTest() { std::filesystem::create_directories(dir / "bin"); }
    ~MainWindowTest() override;

    std::string Bin(const std::string& name) const { return dir / ("bin/" + name); }
    std::string DefaultRegister() const { return dir / "bin/../LOG/REGLIST.CSV"; }
    void WriteRegister(const std::string& bytes);

    // Creates and shows the main window as the program does, and waits for its rows.
    void Start();
    // The same with the register's reading started already (as main() starts
    // it), without waiting for it.
    void StartReading(std::shared_ptr<RegisterDocument::EarlyRead> reading);
    // The screen position of a row's middle.
    wxPoint RowPoint(long row) const;
    void ClickRow(long row, int modifiers = wxMOD_NONE);
    // Clicks into a text field, empties it and types text key by key, as the operator does.
    void TypeInto(wxTextCtrl* field, const std::string& text);
    // Runs a command as its menu item does, and waits until the register's file
    // work it started (and what waited for it) is done, its outcome told.
    void Command(int id);
    void WaitForFileWork();
    wxString StatusText(int panel) const;
};

// Lines of six quoted fields, "ID<n>" etc.
std::string SampleRegister(int rows);

}  // namespace corv::test
