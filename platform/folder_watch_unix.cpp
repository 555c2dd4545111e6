#include "folder_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "folder_watch_state.h"

namespace corv {

struct FolderWatch::Impl : FolderWatchState {
    int inotify = -1;
    int stop[2] = {-1, -1};  // a pipe: its write end closed tells the thread to end

    ~Impl() {
        for (const int fd : {inotify, stop[0], stop[1]})
            if (fd >= 0) ::close(fd);
    }
};

namespace {

// Takes what happened without waiting; true when it concerned name's entry.
bool Drain(int fd, const std::string& name) {
    bool concerned = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t pos = 0; pos < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            if (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) concerned = true;
            if (event->len && name == event->name) concerned = true;
            pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return concerned;
}

void Watch(const std::shared_ptr<FolderWatch::Impl>& impl, const std::string& name) {
    for (;;) {
        pollfd waits[2] = {{impl->inotify, POLLIN, 0}, {impl->stop[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents) return;
        if (waits[0].revents & (POLLERR | POLLNVAL)) return;
        if (Drain(impl->inotify, name)) impl->Tell();
    }
}

// The folder is looked up here, not by the watch's maker: on a share whose
// server does not answer that lookup waits for it.
void Run(std::shared_ptr<FolderWatch::Impl> impl, std::string folder, std::string name) {
    constexpr uint32_t kMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_MODIFY | IN_DELETE |
                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch(impl->inotify, folder.c_str(), kMask) >= 0) Watch(impl, name);
    impl->Ended();
}

}  // namespace

FolderWatch::FolderWatch(const std::string& path, std::function<void()> onChange) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    auto impl = std::make_shared<Impl>();
    impl->onChange = std::move(onChange);
    impl->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl->inotify < 0 || ::pipe2(impl->stop, O_CLOEXEC) != 0) return;
    impl->thread = std::thread(Run, impl, std::move(folder), std::move(name));
    m_impl = std::move(impl);
}

FolderWatch::~FolderWatch() {
    if (!m_impl) return;
    // The pipe's read end turns readable: the thread ends.
    m_impl->Stop([this] { ::close(std::exchange(m_impl->stop[1], -1)); });
}

}  // namespace corv
