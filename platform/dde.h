#pragma once

// DDE, or a local stand-in for it where the system has none: a process serves
// topics under its service name, and a client conversation connects to a
// service and topic and sends execute commands. Everything runs on the
// user-interface thread; the server is fed by the event loop.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

// The service a program registers: its file name up to the first ".".
std::string ServiceNameOf(const std::string& executablePath);

// The text of an execute command: its bytes up to the terminating NUL.
std::string_view CommandText(std::string_view data);

// Largest command accepted; anything bigger ends the connection.
inline constexpr size_t kMaxCommandBytes = 64 * 1024;

class DdeServer {
public:
    using ExecuteHandler = std::function<void(std::string_view data)>;

    // Registers this process under service; nothing when the system refuses
    // the registration (or this user's private channel cannot be had).
    static std::unique_ptr<DdeServer> Start(const std::string& service);
    ~DdeServer();

    // Accepts connections on topic (compared without regard to case); each
    // execute command on it calls handler with the command's bytes.
    void Serve(const std::string& topic, ExecuteHandler handler);
    // Stops accepting topic and ends the connections on it.
    void StopServing(const std::string& topic);

    // Where clients find this server: its socket's path, or its service's name
    // where the system keeps the names.
    const std::string& Address() const;

    struct Impl;  // what every system's server keeps; each system adds its own

private:
    explicit DdeServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

class DdeClientConversation {
public:
    DdeClientConversation();
    ~DdeClientConversation();
    DdeClientConversation(const DdeClientConversation&) = delete;
    DdeClientConversation& operator=(const DdeClientConversation&) = delete;

    // An empty service means any server that accepts the topic.
    void SetLink(std::string service, std::string topic);
    // The program started, minimised and not activated, when nobody answers;
    // extraEnv goes to that program only.
    void SetServiceApplication(std::string path, std::vector<std::string> extraEnv = {});
    // How long a started program is given to answer.
    void SetStartWait(int milliseconds) { m_startWaitMs = milliseconds; }

    // Keeps a standing conversation; otherwise connects, starting the service
    // application once when nobody answers. True when a conversation stands.
    bool OpenLink();
    // Sends data followed by a NUL and does not wait for the answer. False at
    // once when no conversation stands or the server has gone.
    bool ExecuteMacro(std::string_view data);
    void CloseLink();
    bool Connected() const { return m_link != nullptr; }

    struct Link;

private:
    bool TryConnect();
    bool StillStanding();

    std::string m_service, m_topic, m_application;
    std::vector<std::string> m_applicationEnv;
    int m_startWaitMs = 5000;
    std::unique_ptr<Link> m_link;  // the standing conversation, if any
};

}  // namespace corv
