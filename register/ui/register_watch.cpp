#include "register_watch.h"

#include "platform/folder_watch.h"

namespace corv {

RegisterWatch::RegisterWatch(std::function<void()> look) : m_look(std::move(look)) {
    m_settle.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    // A writer makes several events (create, write, rename): look once they settle.
    m_news.Bind(wxEVT_THREAD, [this](wxThreadEvent&) { m_settle.StartOnce(kSettleMs); });
}

RegisterWatch::~RegisterWatch() { Stop(); }

void RegisterWatch::Watch(const std::string& path) {
    Stop();
    // Told on the watch's own thread: the news crosses to this one as an event.
    m_folder = std::make_unique<FolderWatch>(path, [this] { m_news.QueueEvent(new wxThreadEvent()); });
    m_poll.Start(kPollMs);
}

void RegisterWatch::Stop() {
    m_poll.Stop();
    m_settle.Stop();
    m_folder.reset();  // its thread has ended when this returns; news it sent may still
                       // come, and costs one look at the file
}

void RegisterWatch::Look() {
    if (m_look) m_look();
}

}  // namespace corv
