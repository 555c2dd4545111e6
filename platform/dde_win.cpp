#include "dde.h"

// The toolkit's header first: it brings the system's headers in the order they need.
#include <wx/app.h>
#include <windows.h>
#include <ddeml.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ascii_case.h"
#include "dde_system.h"
#include "win_text.h"

// The DDE management library, in its 8-bit form as the peers of this program
// speak it: execute commands are text in the system's code page, and the
// library converts them for peers that use the wide form. Callbacks arrive
// through the message loop of the thread that set the library up.
namespace corv {
namespace {

std::string TextOf(DWORD instance, HSZ handle) {
    if (!handle) return {};
    const DWORD n = ::DdeQueryStringA(instance, handle, nullptr, 0, CP_WINANSI);
    std::string text(n + 1, '\0');
    ::DdeQueryStringA(instance, handle, text.data(), n + 1, CP_WINANSI);
    text.resize(n);
    return text;
}

HDDEDATA CALLBACK ServerCallback(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ service, HDDEDATA data,
                                 ULONG_PTR, ULONG_PTR);

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// ----------------------------------------------------------------- server

struct WinServer;
// The library tells its callback nothing of whose it is: one server a process.
WinServer* g_server = nullptr;

struct WinServer final : DdeServer::Impl {
    DWORD instance = 0;
    HSZ service = nullptr;                       // address, as the library's name
    std::map<HCONV, std::string> conversations;  // their topics, in lower case

    ~WinServer() override {
        *alive = false;
        if (g_server == this) g_server = nullptr;
        for (auto& [conversation, topic] : conversations) ::DdeDisconnect(conversation);
        if (service) {
            ::DdeNameService(instance, service, nullptr, DNS_UNREGISTER);
            ::DdeFreeStringHandle(instance, service);
        }
        if (instance) ::DdeUninitialize(instance);
    }

    bool IsOurService(HSZ asked) const { return !asked || AsciiLower(TextOf(instance, asked)) == AsciiLower(address); }

    void EndConversationsOn(const std::string& topic) override {
        std::vector<HCONV> ended;
        for (auto& [conversation, served] : conversations)
            if (served == topic) ended.push_back(conversation);
        for (HCONV conversation : ended) {
            ::DdeDisconnect(conversation);
            conversations.erase(conversation);
        }
    }

    HDDEDATA Callback(UINT type, UINT format, HCONV conversation, HSZ topicHandle, HSZ serviceHandle, HDDEDATA data) {
        switch (type) {
        case XTYP_CONNECT:
            return reinterpret_cast<HDDEDATA>(
                static_cast<INT_PTR>(IsOurService(serviceHandle) && Served(TextOf(instance, topicHandle))));
        case XTYP_WILDCONNECT: return WildConnect(format, topicHandle, serviceHandle);
        case XTYP_CONNECT_CONFIRM:
            conversations[conversation] = AsciiLower(TextOf(instance, topicHandle));
            return nullptr;
        case XTYP_DISCONNECT: conversations.erase(conversation); return nullptr;
        case XTYP_EXECUTE: return Execute(conversation, data);
        default: return nullptr;
        }
    }

    // A client that names no service (or no topic) is told every service and
    // topic pair that would accept it.
    HDDEDATA WildConnect(UINT format, HSZ topicHandle, HSZ serviceHandle) {
        if (!IsOurService(serviceHandle)) return nullptr;
        const std::string asked = AsciiLower(TextOf(instance, topicHandle));
        std::vector<HSZPAIR> pairs;
        std::vector<HSZ> made;
        for (const auto& [topic, handler] : topics) {
            if (topicHandle && topic != asked) continue;
            const HSZ name = ::DdeCreateStringHandleA(instance, topic.c_str(), CP_WINANSI);
            made.push_back(name);
            pairs.push_back({service, name});
        }
        if (pairs.empty()) return nullptr;
        pairs.push_back({nullptr, nullptr});
        const HDDEDATA answer =
            ::DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(pairs.data()),
                                  static_cast<DWORD>(pairs.size() * sizeof(HSZPAIR)), 0, nullptr, format, 0);
        // The data handle holds its own copy; the names go with the library's references.
        for (HSZ name : made) ::DdeFreeStringHandle(instance, name);
        return answer;
    }

    HDDEDATA Execute(HCONV conversation, HDDEDATA data) {
        const auto topic = conversations.find(conversation);
        if (topic == conversations.end()) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        const DdeServer::ExecuteHandler* served = Served(topic->second);
        if (!served) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        const DWORD size = ::DdeGetData(data, nullptr, 0, 0);
        if (size > kMaxCommandBytes) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        std::string bytes(size, '\0');
        if (size) ::DdeGetData(data, reinterpret_cast<LPBYTE>(bytes.data()), size, 0);
        // The handler runs after the library's call has returned: it may end
        // this server, which the library must not see from inside its callback.
        DdeServer::ExecuteHandler handler = *served;
        std::weak_ptr<bool> stillAlive = alive;
        if (wxTheApp)
            wxTheApp->CallAfter([handler, bytes = std::move(bytes), stillAlive] {
                if (auto alive = stillAlive.lock(); alive && *alive) handler(bytes);
            });
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
};

HDDEDATA CALLBACK ServerCallback(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ service, HDDEDATA data,
                                 ULONG_PTR, ULONG_PTR) {
    return g_server ? g_server->Callback(type, format, conversation, topic, service, data) : nullptr;
}
}  // namespace

std::unique_ptr<DdeServer> DdeServer::Start(const std::string& service) {
    if (service.empty() || g_server) return nullptr;
    auto impl = std::make_unique<WinServer>();
    impl->address = service;
    const DWORD filters = APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS | CBF_FAIL_POKES |
                          CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS;
    if (::DdeInitializeA(&impl->instance, ServerCallback, filters, 0) != DMLERR_NO_ERROR) {
        impl->instance = 0;
        return nullptr;
    }
    impl->service = ::DdeCreateStringHandleA(impl->instance, service.c_str(), CP_WINANSI);
    if (!impl->service || !::DdeNameService(impl->instance, impl->service, nullptr, DNS_REGISTER)) return nullptr;
    g_server = impl.get();
    return std::unique_ptr<DdeServer>(new DdeServer(std::move(impl)));
}

// ----------------------------------------------------------------- client

struct DdeClientConversation::Link {
    DWORD instance = 0;
    HCONV conversation = nullptr;
    ~Link() {
        if (conversation) ::DdeDisconnect(conversation);
        if (instance) ::DdeUninitialize(instance);
    }
};

DdeClientConversation::DdeClientConversation() = default;
DdeClientConversation::~DdeClientConversation() { CloseLink(); }

bool DdeClientConversation::TryConnect() {
    auto link = std::make_unique<Link>();
    if (::DdeInitializeA(&link->instance, ClientCallback, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0) !=
        DMLERR_NO_ERROR) {
        link->instance = 0;
        return false;
    }
    // No service name: any server that accepts the topic (the wild connect).
    const HSZ service =
        m_service.empty() ? nullptr : ::DdeCreateStringHandleA(link->instance, m_service.c_str(), CP_WINANSI);
    const HSZ topic = ::DdeCreateStringHandleA(link->instance, m_topic.c_str(), CP_WINANSI);
    link->conversation = ::DdeConnect(link->instance, service, topic, nullptr);
    if (service) ::DdeFreeStringHandle(link->instance, service);
    if (topic) ::DdeFreeStringHandle(link->instance, topic);
    if (!link->conversation) return false;
    m_link = std::move(link);
    return true;
}

bool DdeClientConversation::StillStanding() {
    CONVINFO info{};
    info.cb = sizeof info;
    return ::DdeQueryConvInfo(m_link->conversation, QID_SYNC, &info) && (info.wStatus & ST_CONNECTED);
}

bool DdeClientConversation::ExecuteMacro(std::string_view data) {
    if (!m_link || data.size() >= kMaxCommandBytes) return false;
    std::string payload(data);
    payload.push_back('\0');  // text format, with its terminating NUL
    DWORD transaction = 0;
    if (StillStanding() &&
        ::DdeClientTransaction(reinterpret_cast<LPBYTE>(payload.data()), static_cast<DWORD>(payload.size()),
                               m_link->conversation, nullptr, CF_TEXT, XTYP_EXECUTE, TIMEOUT_ASYNC, &transaction))
        return true;
    CloseLink();  // the server has gone; the next OpenLink connects afresh
    return false;
}

void DdeClientConversation::CloseLink() { m_link.reset(); }

}  // namespace corv
