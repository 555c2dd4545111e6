// A plain DDE server for the tests, written against the system's DDE
// management library alone (no toolkit, none of corvman's code), as another
// vendor's messenger would be. It registers a service, accepts one topic and
// appends the bytes of every execute command, as they arrived, to a file.
//
// usage: dde_peer_server SERVICE TOPIC OUT_FILE
//        dde_peer_server      (as a started messenger: its own file name up to
//                              the first "." as service, "DdeServerConvTmkey",
//                              and the file named by DDE_PEER_OUT)
// Also writes OUT_FILE.ready once it serves, holding how it was asked to show
// itself (the start-up show command: 7 is minimised and not activated). It ends
// on its own after ten minutes, should a test leave it behind.
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DWORD g_instance = 0;
HSZ g_service = nullptr;
HSZ g_topic = nullptr;
std::string g_out;

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ topic, HSZ service, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    switch (type) {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(DdeCmpStringHandles(topic, g_topic) == 0));
    case XTYP_EXECUTE: {
        const DWORD size = DdeGetData(data, nullptr, 0, 0);
        std::string bytes(size, '\0');
        if (size) DdeGetData(data, reinterpret_cast<LPBYTE>(&bytes[0]), size, 0);
        if (FILE* out = std::fopen(g_out.c_str(), "ab")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    default: (void)service; return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string service, topic;
    if (argc == 4) {
        service = argv[1];
        topic = argv[2];
        g_out = argv[3];
    } else if (argc == 1 && std::getenv("DDE_PEER_OUT")) {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        const char* name = std::strrchr(path, '\\') ? std::strrchr(path, '\\') + 1 : path;
        service.assign(name, std::strcspn(name, "."));
        topic = "DdeServerConvTmkey";
        g_out = std::getenv("DDE_PEER_OUT");
    } else {
        std::fprintf(stderr, "usage: dde_peer_server [SERVICE TOPIC OUT_FILE]\n");
        return 2;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;

    if (DdeInitializeA(&g_instance, Callback, APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS | CBF_FAIL_POKES,
                       0) != DMLERR_NO_ERROR)
        return 1;
    g_service = DdeCreateStringHandleA(g_instance, service.c_str(), CP_WINANSI);
    g_topic = DdeCreateStringHandleA(g_instance, topic.c_str(), CP_WINANSI);
    if (!DdeNameService(g_instance, g_service, nullptr, DNS_REGISTER)) return 1;
    if (FILE* ready = std::fopen((g_out + ".ready").c_str(), "wb")) {
        std::fprintf(ready, "%d", show);
        std::fclose(ready);
    }
    SetTimer(nullptr, 0, 10 * 60 * 1000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        DispatchMessageA(&msg);
    }
    DdeNameService(g_instance, g_service, nullptr, DNS_UNREGISTER);
    DdeUninitialize(g_instance);
    return 0;
}
