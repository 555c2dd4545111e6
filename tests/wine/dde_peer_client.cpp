// A plain DDE client for the tests, written against the system's DDE
// management library alone (no toolkit, none of corvman's code), as another
// vendor's program would be. It connects to a topic, naming no service unless
// told one, and executes a text synchronously, so that the server's
// acknowledgement is seen.
//
// usage: dde_peer_client [--service NAME] [--background WINDOW_TITLE]
//                        [--expect-front TITLE] [--expect-clipboard TEXT] TOPIC TEXT
//        dde_peer_client --background WINDOW_TITLE [--expect-front TITLE] --run COMMAND_LINE
//   --background    first minimises the window of that title and takes the
//                   foreground with a window of its own; afterwards it waits
//                   for that window to be restored and in the foreground
//                   (or the window titled as --expect-front says: a dialog of it).
//   --run           instead of a conversation, starts the command line as the
//                   desktop would and waits for it to end (30 s at most).
//   --expect-clipboard TEXT  after the execute, waits for the clipboard to hold
//                   TEXT (as text in the ANSI code page).
// Exit 0 when all went as asked; it prints what it saw.
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HDDEDATA CALLBACK Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

void Pump(DWORD milliseconds) {
    const DWORD until = GetTickCount() + milliseconds;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(20);
    } while (static_cast<LONG>(until - GetTickCount()) > 0);
}

std::string TitleOf(HWND window) {
    char title[256] = "";
    if (window) GetWindowTextA(window, title, sizeof title);
    return title;
}

// The foreground's owner is the window itself or the dialog it owns.
bool InFront(HWND window, const char* expectedTitle) {
    const HWND front = GetForegroundWindow();
    if (expectedTitle) return TitleOf(front) == expectedTitle;
    return front == window || (front && GetWindow(front, GW_OWNER) == window);
}

// Starts a command line and waits for its process to end. True when it ended.
bool RunAndWait(const char* commandLine) {
    std::string line = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("could not start %s\n", commandLine);
        return false;
    }
    CloseHandle(process.hThread);
    const DWORD until = GetTickCount() + 30000;
    bool ended = false;
    while (!ended && static_cast<LONG>(until - GetTickCount()) > 0) {
        ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        if (!ended) Pump(50);  // the started program's broadcasts reach this window too
    }
    CloseHandle(process.hProcess);
    std::printf("%s: %s\n", commandLine, ended ? "ended" : "still running after 30 s");
    return ended;
}

// Connects (to any service when none is named) and executes text, waiting for
// the server's answer. True when the execute was acknowledged.
bool Execute(const char* service, const char* topicName, const char* text) {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, Callback, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0) != DMLERR_NO_ERROR) {
        std::printf("DdeInitialize failed\n");
        return false;
    }
    const HSZ serviceHandle = service ? DdeCreateStringHandleA(instance, service, CP_WINANSI) : nullptr;
    const HSZ topic = DdeCreateStringHandleA(instance, topicName, CP_WINANSI);
    const HCONV conversation = DdeConnect(instance, serviceHandle, topic, nullptr);
    if (!conversation) {
        std::printf("nobody answered on \"%s\" (error 0x%x)\n", topicName, DdeGetLastError(instance));
        return false;
    }
    DWORD result = 0;
    const HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text)),
                                               static_cast<DWORD>(std::strlen(text) + 1), conversation, nullptr,
                                               CF_TEXT, XTYP_EXECUTE, 5000, &result);
    std::printf("execute \"%s\": %s\n", text, done ? "acknowledged" : "not acknowledged");
    DdeDisconnect(conversation);
    DdeUninitialize(instance);
    return done != nullptr;
}

std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (const HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const char* service = nullptr;
    const char* background = nullptr;
    const char* expectFront = nullptr;
    const char* run = nullptr;
    const char* expectClipboard = nullptr;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        if (!std::strcmp(argv[i], "--service"))
            service = argv[i + 1];
        else if (!std::strcmp(argv[i], "--background"))
            background = argv[i + 1];
        else if (!std::strcmp(argv[i], "--expect-front"))
            expectFront = argv[i + 1];
        else if (!std::strcmp(argv[i], "--run"))
            run = argv[i + 1];
        else if (!std::strcmp(argv[i], "--expect-clipboard"))
            expectClipboard = argv[i + 1];
    }
    if (run ? (argc != i || !background) : argc - i != 2) {
        std::fprintf(stderr, "usage: see the head of dde_peer_client.cpp\n");
        return 2;
    }

    HWND target = nullptr;
    if (background) {
        target = FindWindowA(nullptr, background);
        if (!target) {
            std::printf("no window \"%s\"\n", background);
            return 1;
        }
        ShowWindow(target, SW_MINIMIZE);
        const HWND own = CreateWindowExA(0, "STATIC", "DDE peer client", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                                         120, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(own);
        Pump(500);
        std::printf("before: front \"%s\", target minimised %d\n", TitleOf(GetForegroundWindow()).c_str(),
                    IsIconic(target) ? 1 : 0);
    }

    if (run ? !RunAndWait(run) : !Execute(service, argv[i], argv[i + 1])) return 1;

    if (expectClipboard) {
        const DWORD until = GetTickCount() + 8000;
        while (ClipboardText() != expectClipboard && static_cast<LONG>(until - GetTickCount()) > 0) Pump(100);
        std::printf("clipboard: \"%s\"\n", ClipboardText().c_str());
        if (ClipboardText() != expectClipboard) return 1;
    }

    if (target) {
        const DWORD until = GetTickCount() + 5000;
        auto done = [&] { return InFront(target, expectFront) && !IsIconic(target); };
        while (!done() && static_cast<LONG>(until - GetTickCount()) > 0) Pump(100);
        std::printf("after: front \"%s\", target minimised %d\n", TitleOf(GetForegroundWindow()).c_str(),
                    IsIconic(target) ? 1 : 0);
        if (!done()) return 1;
    }
    return 0;
}
