#include "dde.h"

// The toolkit's header first: it brings the system's headers in the order they need.
#include <wx/app.h>
#include <windows.h>
#include <ddeml.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "spawn.h"
#include "win_text.h"

// The DDE management library, in its 8-bit form as the peers of this program
// speak it: execute commands are text in the system's code page, and the
// library converts them for peers that use the wide form. Callbacks arrive
// through the message loop of the thread that set the library up.
namespace corv {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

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

}  // namespace

std::string ServiceNameOf(const std::string& executablePath) {
    const auto slash = win::LastSeparator(executablePath);
    const std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

std::string_view CommandText(std::string_view data) { return data.substr(0, data.find('\0')); }

// ----------------------------------------------------------------- server

struct DdeServer::Impl {
    DWORD instance = 0;
    HSZ service = nullptr;
    std::string path;                                 // the service's name
    std::map<std::string, ExecuteHandler> topics;     // keys in lower case
    std::map<HCONV, std::string> conversations;       // their topics, in lower case
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ~Impl() {
        *alive = false;
        for (auto& [conversation, topic] : conversations) ::DdeDisconnect(conversation);
        if (service) {
            ::DdeNameService(instance, service, nullptr, DNS_UNREGISTER);
            ::DdeFreeStringHandle(instance, service);
        }
        if (instance) ::DdeUninitialize(instance);
    }

    bool IsOurService(HSZ asked) const { return !asked || Lower(TextOf(instance, asked)) == Lower(path); }

    HDDEDATA Callback(UINT type, UINT format, HCONV conversation, HSZ topicHandle, HSZ serviceHandle, HDDEDATA data) {
        switch (type) {
        case XTYP_CONNECT:
            return reinterpret_cast<HDDEDATA>(
                static_cast<INT_PTR>(IsOurService(serviceHandle) && topics.count(Lower(TextOf(instance, topicHandle)))));
        case XTYP_WILDCONNECT: return WildConnect(format, topicHandle, serviceHandle);
        case XTYP_CONNECT_CONFIRM: conversations[conversation] = Lower(TextOf(instance, topicHandle)); return nullptr;
        case XTYP_DISCONNECT: conversations.erase(conversation); return nullptr;
        case XTYP_EXECUTE: return Execute(conversation, data);
        default: return nullptr;
        }
    }

    // A client that names no service (or no topic) is told every service and
    // topic pair that would accept it.
    HDDEDATA WildConnect(UINT format, HSZ topicHandle, HSZ serviceHandle) {
        if (!IsOurService(serviceHandle)) return nullptr;
        const std::string asked = Lower(TextOf(instance, topicHandle));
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
        const HDDEDATA answer = ::DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(pairs.data()),
                                                      static_cast<DWORD>(pairs.size() * sizeof(HSZPAIR)), 0, nullptr, format, 0);
        // The data handle holds its own copy; the names go with the library's references.
        for (HSZ name : made) ::DdeFreeStringHandle(instance, name);
        return answer;
    }

    HDDEDATA Execute(HCONV conversation, HDDEDATA data) {
        const auto topic = conversations.find(conversation);
        if (topic == conversations.end()) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        const auto served = topics.find(topic->second);
        if (served == topics.end()) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        const DWORD size = ::DdeGetData(data, nullptr, 0, 0);
        if (size > kMaxCommandBytes) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        std::string bytes(size, '\0');
        if (size) ::DdeGetData(data, reinterpret_cast<LPBYTE>(bytes.data()), size, 0);
        // The handler runs after the library's call has returned: it may end
        // this server, which the library must not see from inside its callback.
        ExecuteHandler handler = served->second;
        std::weak_ptr<bool> stillAlive = alive;
        if (wxTheApp)
            wxTheApp->CallAfter([handler, bytes = std::move(bytes), stillAlive] {
                if (auto alive = stillAlive.lock(); alive && *alive) handler(bytes);
            });
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
};

namespace {
// The library tells its callback nothing of whose it is: one server a process.
DdeServer::Impl* g_server = nullptr;

HDDEDATA CALLBACK ServerCallback(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ service, HDDEDATA data,
                                 ULONG_PTR, ULONG_PTR) {
    return g_server ? g_server->Callback(type, format, conversation, topic, service, data) : nullptr;
}
}  // namespace

DdeServer::DdeServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { g_server = m_impl.get(); }

DdeServer::~DdeServer() {
    if (g_server == m_impl.get()) g_server = nullptr;
}

std::unique_ptr<DdeServer> DdeServer::Start(const std::string& service) {
    if (service.empty() || g_server) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->path = service;
    const DWORD filters = APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS | CBF_FAIL_POKES |
                          CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS;
    if (::DdeInitializeA(&impl->instance, ServerCallback, filters, 0) != DMLERR_NO_ERROR) {
        impl->instance = 0;
        return nullptr;
    }
    impl->service = ::DdeCreateStringHandleA(impl->instance, service.c_str(), CP_WINANSI);
    if (!impl->service || !::DdeNameService(impl->instance, impl->service, nullptr, DNS_REGISTER)) return nullptr;
    return std::unique_ptr<DdeServer>(new DdeServer(std::move(impl)));
}

void DdeServer::Serve(const std::string& topic, ExecuteHandler handler) {
    m_impl->topics[Lower(topic)] = std::move(handler);
}

void DdeServer::StopServing(const std::string& topic) {
    const std::string key = Lower(topic);
    m_impl->topics.erase(key);
    std::vector<HCONV> ended;
    for (auto& [conversation, served] : m_impl->conversations)
        if (served == key) ended.push_back(conversation);
    for (HCONV conversation : ended) {
        ::DdeDisconnect(conversation);
        m_impl->conversations.erase(conversation);
    }
}

const std::string& DdeServer::SocketPath() const { return m_impl->path; }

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
    const HSZ service = m_service.empty() ? nullptr : ::DdeCreateStringHandleA(link->instance, m_service.c_str(), CP_WINANSI);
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
