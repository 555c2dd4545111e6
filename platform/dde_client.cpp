#include <chrono>
#include <thread>

#include "dde.h"
#include "spawn.h"

// The client conversation's steps that are the same on every system: the
// link's names, and opening it, starting the service's program once when
// nobody answers. Connecting and executing are each system's own.
namespace corv {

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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_startWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (TryConnect()) return true;
    }
    return false;
}

}  // namespace corv
