/*
 * Server topics live in Impl's map under lower-case keys, so Serve, StopServing and Served fold
 * case the same way before touching it. The client keeps one link at a time: OpenLink reuses it
 * while it stands; otherwise it reconnects and, failing that, starts the service application and
 * retries until the start wait runs out.
 */
#include "dde.h"

#include <chrono>
#include <thread>

#include "ascii_case.h"
#include "dde_system.h"
#include "path_text.h"
#include "spawn.h"

// What the conversation channel does the same on every system: names, the
// served topics, and opening a client's link, starting the service's program
// once when nobody answers. Listening, connecting and executing are each
// system's own (dde_<system>.cpp).
namespace corv {

std::string ServiceNameOf(const std::string& executablePath) {
    const auto slash = LastSeparator(executablePath);
    const std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    // After the last separator, "Corv.bin.exe" gives "Corv"; a name with no dot gives npos here,
    // and the whole name is kept.
    return name.substr(0, name.find('.'));
}

// Without a NUL, find gives npos and the whole data is the command.
std::string_view CommandText(std::string_view data) { return data.substr(0, data.find('\0')); }

// ----------------------------------------------------------------- server

const DdeServer::ExecuteHandler* DdeServer::Impl::Served(const std::string& topic) const {
    const auto served = topics.find(AsciiLower(topic));
    return served == topics.end() ? nullptr : &served->second;
}

DdeServer::DdeServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
DdeServer::~DdeServer() = default;

void DdeServer::Serve(const std::string& topic, ExecuteHandler handler) {
    // A second Serve on the same topic, in any case, replaces the first handler.
    m_impl->topics[AsciiLower(topic)] = std::move(handler);
}

void DdeServer::StopServing(const std::string& topic) {
    const std::string key = AsciiLower(topic);
    m_impl->topics.erase(key);
    // The topic is erased first, so Served already finds nothing for it while its conversations
    // end.
    m_impl->EndConversationsOn(key);
}

const std::string& DdeServer::Address() const { return m_impl->address; }

// ----------------------------------------------------------------- client

void DdeClientConversation::SetLink(std::string service, std::string topic) {
    CloseLink();
    m_service = std::move(service);
    m_topic = std::move(topic);
}

void DdeClientConversation::SetServiceApplication(std::string path, std::vector<std::string> extraEnv) {
    m_application = std::move(path);
    m_applicationEnv = std::move(extraEnv);
}

bool DdeClientConversation::OpenLink() {
    if (m_link && StillStanding()) return true;
    CloseLink();
    if (TryConnect()) return true;
    if (m_application.empty()) return false;
    StartOptions options;
    options.minimized = true;
    options.extraEnv = m_applicationEnv;
    if (!StartProgram(m_application, {}, options)) return false;
    // Tries again every 50 ms: the default wait of 5000 ms allows about 100 attempts, and the
    // program is started only once in each call.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_startWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (TryConnect()) return true;
    }
    return false;
}

}  // namespace corv
