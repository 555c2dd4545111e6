#pragma once

#include <wx/frame.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_service.h"
#include "platform/dde.h"
#include "shell_service.h"
#include "message_boxes.h"
#include "ini_file.h"
#include "program_paths.h"
#include "register/field_finder.h"
#include "register/register_document.h"
#include "register/ui/status_texts.h"
#include "settings.h"

class wxPrintDialogData;
class wxSplitterWindow;
class wxTimer;
class wxToolBar;

namespace corv {

class TFrameList;
class TFrameView;
class TFormOption;
class TFormAbout;
class RegisterWatch;

// How this process was started by another of ours.
struct StartHints {
    bool minimized = false;            // come up minimised, not activated
    bool restartedByHandOver = false;  // started by a hand-over: start no further copy
};

// What the main window needs from the process that creates it.
struct StartupContext {
    std::string executablePath;
    bool secondInstance = false;
    DialogService* dialogs = nullptr;  // not owned
    ShellService* shell = nullptr;     // not owned
    StartHints hints;
    // The register read that main() started before the toolkit, if it did.
    std::shared_ptr<RegisterDocument::EarlyRead> earlyRead;
};

// The main window: the register list on the right, the record on the screen on
// the left, the frame's menus, toolbars and status bar. Its operations are the
// program's operations; handlers gather what the controls say and call them.
class TFormMain : public wxFrame {
public:
    explicit TFormMain(const StartupContext& context);
    ~TFormMain() override;

    // Register operations.
    void LoadRegistrationFile(const std::string& path);
    // Reads the register off the window's thread; its rows come into the list
    // (LoadRegistrationFile, FillRegistrationList, RefreshStatusBar) once they
    // are there. Until then the status bar tells how far the reading is.
    void StartRegisterLoad(const std::string& path, bool atStartUp, bool keepRowsWithoutFile = false);
    bool RegisterLoading() const;
    void FillRegistrationList();
    // Reads the register again when another program changed it, keeping the
    // operator's place in the list; the record on the screen stays.
    void FollowRegisterFile();
    std::optional<size_t> FindRegistrationItem(const std::string& text, bool whole) const;
    void RefreshStatusBar();
    // The outcome of a command or of the register read again: the status bar
    // shows the register as it is now, and screen readers hear both (the
    // count left out where the outcome says it). It stays in the status bar,
    // where a reader's status-bar command reads it, until the next outcome.
    void TellOutcome(const wxString& outcome, bool withCount = true);
    // After the list's selection may have moved (keys, clicks, the program).
    void FollowSelection();
    StatusTexts CurrentStatusTexts() const;
    void ShowStatusHint(const wxString& hint);
    void ShowRegistration(size_t row);

    // Record commands.
    void ClearRegistration();
    void StoreRegistration();
    void DeleteRegistrationItems();
    void FindItem();
    // The next (or previous) row, from the focused one, that holds the search
    // box's text in any field; round the ends, saying so.
    void FindInFields(bool forward);
    void FocusSearch();
    void ShowPane(int pane, bool focusField);
    void PrintRegistrationList();
    void SendRegistration();

    // Frame commands.
    void ShowOptions();
    void OpenHelpTopic(const std::string& topic);
    void ShowHelpContents();
    std::string ActivePaneHint() const;
    std::string ActivePaneTopic() const;
    // F1: opens the topic of a help number, if it has one.
    void FormHelp(int helpNumber);
    void RunRegistrationApplication();

    // Read access for other windows and for tests.
    const ProgramPaths& Paths() const { return m_paths; }
    const OptionStrc& Options() const { return m_options; }
    const RegisterModel& Model() const { return m_document.Model(); }
    const RegisterDocument& Document() const { return m_document; }
    // For tests that stand in for a disk or a share that does not answer.
    RegisterDocument& DocumentForTests() { return m_document; }
    // Whether a command waits for the register's reading or for a change
    // being written (the busy pointer shows meanwhile).
    bool CommandsPutOff() const { return m_document.HasPutOff(); }
    bool Closing() const { return m_closing; }
    bool HasUnwrittenChange() const { return m_document.HasUnwrittenChanges(); }
    bool InHintState() const;
    TFrameList* FrameList() const { return m_frameList; }
    TFrameView* FrameView() const { return m_frameView; }
    TFormOption* FormOption();
    TFormAbout* FormAbout();
    wxToolBar* MainToolBar() const { return m_toolBar; }
    wxToolBar* ToolsToolBar() const { return m_toolsBar; }

    static constexpr int kNormalWidth = 743, kNormalHeight = 544;
    static constexpr int kDesignWidth = 640, kDesignHeight = 452;

private:
    void TakeNormalPlace();
    void KeepDesignSize();
    void BuildWindow();
    void BuildMenuBar();
    void BuildToolBars(wxWindow* parent, wxSizer* sizer);
    void BuildStatusBar();
    void BindCommands();
    void BindRecordCommands();
    void BindOutsideCommands();
    void BindHints(wxWindow* root);
    void FormCreate();
    void ServeHandOverTopic();
    void HandOver();
    void DdeServerConvTmkeyManExecuteMacro();
    void FormShow(wxShowEvent& event);
    void FormPaint(wxPaintEvent& event);
    void FormCloseQuery(wxCloseEvent& event);
    void UpdateCommandStates();
    void UpdateEditCommand(wxUpdateUIEvent& event);
    void EditCommand(int id);
    void ListViewListClick();
    void WireRegisterDocument();
    void WireRegisterLoading();
    void WireFieldFinder();
    void FinishRegisterLoad();
    // A command that needs the register's rows, given while they are read or
    // while a change is being written, is run once that is done, in the order
    // given (the busy pointer shows meanwhile); true when it was put off.
    bool PutOffWhileBusy(std::function<void()> command);
    void RunPutOffCommands();
    // The register's file work told back to the window: outcomes taken, a
    // stalled disk noticed, boxes opened, what waited for it run.
    void TakeFileOutcomes();
    // A box or a question an outcome needs opens once delivery is over, one
    // at a time (delivery never runs inside a box's event loop).
    void AfterDelivery(std::function<void()> box);
    void OpenNextBox();
    // Held while a box or a question of the window is open.
    class Asking {
    public:
        explicit Asking(TFormMain& frame);
        ~Asking();
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;

    private:
        TFormMain& m_frame;
    };
    void StartStore(const RegistrationItem& item, bool overwrite);
    void PrintText(const RegisterText& text);
    bool AskToOverwrite(const RegistrationItem& item);
    void DoGiveHelp(const wxString& text, bool show) override;

    // Binds a command id (menu, toolbar, button) to a handler that reports its
    // errors in the error box.
    template <typename F>
    void OnCommand(int id, F handler) {
        // The command is known while it runs: one put off says which waits.
        auto guarded = [this, id, handler](wxCommandEvent&) {
            const int outer = std::exchange(m_givenCommand, id);
            Guarded(handler);
            m_givenCommand = outer;
        };
        Bind(wxEVT_MENU, guarded, id);
        Bind(wxEVT_BUTTON, guarded, id);
    }

    StartupContext m_context;
    ProgramPaths m_paths;
    std::unique_ptr<IniFile> m_settings;
    OptionStrc m_options;
    RegisterDocument m_document;
    // After the document: it goes first, and with it a count it asked for.
    std::unique_ptr<FieldFinder> m_fieldFinder;
    struct ShownMatch {
        FieldFinder::Found found;
        bool forward = true;
        uint64_t version = 0;
    };
    std::optional<ShownMatch> m_shownMatch;     // the last find in all fields, until the rows change
    std::optional<bool> m_fieldStepWaiting;     // a step (forward?) waits for the count
    std::unique_ptr<RegisterWatch> m_watch;
    // What the window does with the register being read once it is in.
    struct PendingLoad {
        std::string path;
        bool atStartUp = false;
        bool keepRowsWithoutFile = false;  // Options' new path: no file there keeps the list
    };
    std::optional<PendingLoad> m_load;
    int m_shownPercent = -1;
    wxString m_lastOutcome;     // the status bar's last panel until the next outcome
    int m_givenCommand = 0;     // the command whose handler runs now (0: none, or not one of the table's)
    bool m_runningPutOff = false;
    std::deque<std::function<void()>> m_boxes;  // boxes outcomes need, not yet opened
    int m_asking = 0;                           // a box or a question is open: what waits, waits on
    std::shared_ptr<wxPrintDialogData> m_printChoices;  // the operator's last print settings
    bool m_closing = false;
    bool m_hintHandlerInstalled = false;
    bool m_windowUp = false;  // shown and drawn once

    wxToolBar* m_toolBar = nullptr;
    wxToolBar* m_toolsBar = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    TFrameList* m_frameList = nullptr;
    TFrameView* m_frameView = nullptr;
    TFormOption* m_formOption = nullptr;
    TFormAbout* m_formAbout = nullptr;

    // The messenger conversation, opened by the first Send and kept.
    DdeClientConversation DdeClientConvTmkey;
    // The hand-over topic this instance serves, and the second instance's client.
    std::unique_ptr<DdeServer> DdeServerConvTmkeyMan;
    DdeClientConversation DdeClientConvTmkeyMan;
};

}  // namespace corv
