/*
 * Serves and connects over Unix stream sockets in the user's private runtime folder, one socket
 * for each serving process. On the server side, the event loop calls Accept for each new
 * connection and Read for each peer with input; Read buffers the bytes, TakeFrames splits them,
 * Greet fixes the topic, and the collected handlers run last. On the client side, TryConnect tries
 * each matching socket until one answers '+', and StillStanding discards the '+' answers to
 * earlier commands.
 */
#include "dde.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "ascii_case.h"
#include "dde_system.h"
#include "runtime_folder.h"

// Wire format, both ways over a Unix stream socket: frames of a 4-byte
// little-endian payload length, one kind byte and the payload. A client first
// sends kind 'C' with the greeting and the topic; the server answers one byte,
// '+' accepted or '-' refused. Then each kind 'X' frame is an execute command,
// answered '+' once handled; clients do not wait for that answer.
namespace corv {
namespace {

// Greet compares the payload's first 11 bytes, the array less its NUL, with this text; the topic
// follows directly.
constexpr char kGreeting[] = "corv-dde 1\n";
constexpr size_t kHeaderBytes = 5;
constexpr int kAnswerWaitMs = 1000;
// At this many open peers, Accept drops the quietest before adding a new one.
constexpr size_t kMaxPeers = 64;

// For example, kind 'X' with payload "ab" gives 02 00 00 00 'X' 'a' 'b', with the lowest length
// byte first.
std::string Frame(char kind, std::string_view payload) {
    std::string frame(kHeaderBytes, '\0');
    const auto size = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((size >> (8 * i)) & 0xff);
    frame[4] = kind;
    frame.append(payload);
    return frame;
}

// send may write only part of the bytes, so the loop resends the rest, retries on EINTR, and fails
// on 0 or an error; MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE.
bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// SO_PEERCRED reports the other end's credentials; a failed query counts as a different user.
bool PeerIsThisUser(int fd) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::geteuid();
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its NUL, so a path as long as the array or longer is
    // refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Calls back on the event loop whenever a descriptor has input or hangs up.
class Watch : public wxEventLoopSourceHandler {
public:
    explicit Watch(std::function<void()> onInput) : m_onInput(std::move(onInput)) {}
    void OnReadWaiting() override { m_onInput(); }
    void OnWriteWaiting() override {}
    // Hang-ups and errors also reach the input callback, where recv then reports the end.
    void OnExceptionWaiting() override { m_onInput(); }

private:
    std::function<void()> m_onInput;
};

struct WatchedFd {
    int fd = -1;
    std::unique_ptr<Watch> watch;
    std::unique_ptr<wxEventLoopSource> source;
};

// ----------------------------------------------------------------- server

struct UnixServer final : DdeServer::Impl {
    struct Peer {
        WatchedFd io;
        std::string buffer;
        std::string topic;  // lower case; empty until the greeting was accepted
        std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
    };

    WatchedFd listener;  // on the socket at address
    // Keyed by descriptor: each callback looks its peer up by fd, so one that fires after Drop
    // finds nothing.
    std::map<int, std::unique_ptr<Peer>> peers;
    // Watches of dropped peers: the event loop may still be inside one of them.
    std::vector<std::unique_ptr<Watch>> retired;

    // Clears alive before closing anything, so a Read that is running handlers stops at the next
    // one, and removes the socket file so that scans no longer find it.
    ~UnixServer() override {
        *alive = false;
        for (auto& [fd, peer] : peers) Close(peer->io);
        Close(listener);
        ::unlink(address.c_str());
    }

    void EndConversationsOn(const std::string& topic) override {
        std::vector<int> ended;
        for (auto& [fd, peer] : peers)
            if (peer->topic == topic) ended.push_back(fd);
        for (int fd : ended) Drop(fd);
    }

    void Close(WatchedFd& io) {
        // The event loop stops watching before the descriptor closes and its number can be reused.
        io.source.reset();
        if (io.fd >= 0) ::close(io.fd);
        io.fd = -1;
    }

    void Drop(int fd) {
        auto it = peers.find(fd);
        if (it == peers.end()) return;
        Close(it->second->io);
        // Drop can run from Read, inside this very watch's callback, so the watch is kept until
        // the next Accept or Read clears retired.
        retired.push_back(std::move(it->second->io.watch));
        peers.erase(it);
    }

    void WatchInput(WatchedFd& io, std::function<void()> onInput) {
        io.watch = std::make_unique<Watch>(std::move(onInput));
        io.source.reset(
            wxEventLoopBase::AddSourceForFD(io.fd, io.watch.get(), wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
    }

    void Accept() {
        retired.clear();
        // A failed accept, such as EAGAIN after a spurious wakeup, just waits for the next
        // callback.
        const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            return;
        }
        // A full table gives way to the newcomer: the peer heard from longest ago
        // goes, so that idle connections cannot lock real clients out.
        if (peers.size() >= kMaxPeers) {
            // For example, with 64 peers, one last heard ten minutes ago goes before one heard a
            // second ago.
            const auto quietest = std::min_element(peers.begin(), peers.end(), [](const auto& a, const auto& b) {
                return a.second->lastHeard < b.second->lastHeard;
            });
            Drop(quietest->first);
        }
        auto peer = std::make_unique<Peer>();
        peer->io.fd = fd;
        WatchInput(peer->io, [this, fd] { Read(fd); });
        peers[fd] = std::move(peer);
    }

    void Read(int fd) {
        retired.clear();
        auto it = peers.find(fd);
        if (it == peers.end()) return;
        Peer& peer = *it->second;
        peer.lastHeard = std::chrono::steady_clock::now();
        bool ended = false;
        char chunk[4096];
        // Reads until the socket is drained, stopping early once the buffer passes 5 + 65536 + 12
        // = 65553 bytes; TakeFrames then drops a peer whose leftover stays too large.
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                peer.buffer.append(chunk, static_cast<size_t>(n));
                if (peer.buffer.size() > kHeaderBytes + kMaxCommandBytes + sizeof kGreeting) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // recv returning 0 is an orderly close, and any error but EAGAIN or EWOULDBLOCK also
            // ends the peer; those two mean the socket is drained.
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        std::vector<std::pair<DdeServer::ExecuteHandler, std::string>> commands;
        // Frames are taken even from a peer that has ended, so commands sent just before a hang-up
        // still run.
        if (!TakeFrames(peer, commands)) ended = true;
        if (ended) Drop(fd);
        // Handlers run last: one of them may end the server.
        const auto stillAlive = alive;
        for (auto& [handler, data] : commands) {
            if (!*stillAlive) return;
            handler(data);
        }
    }

    // Consumes the complete frames in the peer's buffer; false when the peer
    // broke the protocol and must be dropped.
    bool TakeFrames(Peer& peer, std::vector<std::pair<DdeServer::ExecuteHandler, std::string>>& commands) {
        size_t at = 0;
        bool ok = true;
        while (ok && peer.buffer.size() - at >= kHeaderBytes) {
            uint32_t size = 0;
            for (int i = 0; i < 4; ++i)
                size |= static_cast<uint32_t>(static_cast<unsigned char>(peer.buffer[at + i])) << (8 * i);
            // A declared length over the cap drops the peer before its payload is buffered.
            if (size > kMaxCommandBytes) return false;
            if (peer.buffer.size() - at < kHeaderBytes + size) break;
            const char kind = peer.buffer[at + 4];
            const std::string_view payload(peer.buffer.data() + at + kHeaderBytes, size);
            at += kHeaderBytes + size;
            // Before the greeting is accepted only a 'C' frame is allowed; after it, only 'X'.
            if (peer.topic.empty())
                ok = kind == 'C' && Greet(peer, payload);
            else if (kind == 'X') {
                const DdeServer::ExecuteHandler* handler = Served(peer.topic);
                if (!handler) return false;
                // The handler is copied, so a later Serve or StopServing does not change what this
                // command calls.
                commands.emplace_back(*handler, std::string(payload));
                SendAll(peer.io.fd, "+");
            } else
                ok = false;
        }
        peer.buffer.erase(0, at);
        if (peer.buffer.size() > kHeaderBytes + kMaxCommandBytes) return false;
        return ok;
    }

    bool Greet(Peer& peer, std::string_view payload) {
        const std::string_view greeting(kGreeting, sizeof kGreeting - 1);
        if (payload.substr(0, greeting.size()) != greeting) return false;
        const std::string topic = AsciiLower(payload.substr(greeting.size()));
        // An empty or unserved topic gets '-', and the peer is then dropped.
        if (topic.empty() || !Served(topic)) {
            SendAll(peer.io.fd, "-");
            return false;
        }
        peer.topic = topic;
        return SendAll(peer.io.fd, "+");
    }
};

}  // namespace

std::unique_ptr<DdeServer> DdeServer::Start(const std::string& service) {
    const auto folder = PrivateRuntimeFolder();
    if (!folder || service.empty()) return nullptr;
    auto impl = std::make_unique<UnixServer>();
    // One socket per process, so a server never takes over another's path.
    impl->address = *folder + "/" + service + "." + std::to_string(::getpid());
    sockaddr_un address;
    if (!FillAddress(impl->address, address)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    // Failures after this return with impl destroyed, which closes the descriptor and unlinks the
    // address.
    impl->listener.fd = fd;
    ::unlink(impl->address.c_str());
    // The unlink above removes a file left at this path, such as a dead process's socket with the
    // same id, which would make bind fail; mask 077 during bind creates the socket file for its
    // owner only.
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 16) != 0) return nullptr;
    UnixServer* raw = impl.get();
    raw->WatchInput(raw->listener, [raw] { raw->Accept(); });
    if (!raw->listener.source) return nullptr;
    return std::unique_ptr<DdeServer>(new DdeServer(std::move(impl)));
}

// ----------------------------------------------------------------- client

struct DdeClientConversation::Link {
    explicit Link(int socket) : fd(socket) {}
    ~Link() { ::close(fd); }
    int fd;
};

DdeClientConversation::DdeClientConversation() = default;
DdeClientConversation::~DdeClientConversation() { CloseLink(); }

bool DdeClientConversation::TryConnect() {
    const auto folder = PrivateRuntimeFolder();
    if (!folder) return false;
    DIR* dir = ::opendir(folder->c_str());
    if (!dir) return false;
    std::vector<std::string> candidates;
    const std::string service = AsciiLower(m_service);
    const std::string self = "." + std::to_string(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const auto dot = name.rfind('.');
        // A candidate must be base, dot, then only digits after the last dot, a process id as
        // Start writes it; ".123" and "Corv." are skipped.
        if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) continue;
        if (name.find_first_not_of("0123456789", dot + 1) != std::string::npos) continue;
        if (name.compare(dot, std::string::npos, self) == 0) continue;  // never ourselves
        if (!service.empty() && AsciiLower(name.substr(0, dot)) != service) continue;
        candidates.push_back(*folder + "/" + name);
    }
    ::closedir(dir);

    const std::string greeting = Frame('C', std::string(kGreeting) + m_topic);
    for (const auto& path : candidates) {
        struct stat st {};
        sockaddr_un address;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || !FillAddress(path, address)) continue;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // A refused connect means no one listens on the path; the file is removed so that
            // later scans skip it.
            if (errno == ECONNREFUSED) ::unlink(path.c_str());  // its server has died
            ::close(fd);
            continue;
        }
        pollfd wait{fd, POLLIN, 0};
        char answer = 0;
        // The first candidate in directory order that belongs to this user and answers '+' within
        // a second becomes the link.
        if (PeerIsThisUser(fd) && SendAll(fd, greeting) && ::poll(&wait, 1, kAnswerWaitMs) == 1 &&
            ::recv(fd, &answer, 1, 0) == 1 && answer == '+') {
            m_link = std::make_unique<Link>(fd);
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool DdeClientConversation::StillStanding() {
    char drain[256];
    for (;;) {
        const ssize_t n = ::recv(m_link->fd, drain, sizeof drain, MSG_DONTWAIT);
        if (n > 0) continue;  // answers to earlier commands
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN means the link is open with nothing pending; 0, a closed connection, or any other
        // error means it is gone.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool DdeClientConversation::ExecuteMacro(std::string_view data) {
    // The NUL adds a byte: 65535 bytes of data make a 65536-byte payload, the server's cap, while
    // 65536 bytes are refused.
    if (!m_link || data.size() >= kMaxCommandBytes) return false;
    std::string payload(data);
    payload.push_back('\0');
    if (StillStanding() && SendAll(m_link->fd, Frame('X', payload))) return true;
    CloseLink();  // the server has gone; the next OpenLink connects afresh
    return false;
}

void DdeClientConversation::CloseLink() { m_link.reset(); }

}  // namespace corv
