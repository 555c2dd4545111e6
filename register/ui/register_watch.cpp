#include "register_watch.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include "platform/folder_watch.h"

namespace corv {

class RegisterWatch::Handler : public wxEventLoopSourceHandler {
public:
    explicit Handler(RegisterWatch& watch) : m_watch(watch) {}
    void OnReadWaiting() override {
        // A writer makes several events (create, write, rename): look once they settle.
        if (m_watch.m_folder->Drain()) m_watch.m_settle.StartOnce(kSettleMs);
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    RegisterWatch& m_watch;
};

RegisterWatch::RegisterWatch(std::function<void()> look) : m_look(std::move(look)) {
    m_settle.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
}

RegisterWatch::~RegisterWatch() { Stop(); }

void RegisterWatch::Watch(const std::string& path) {
    Stop();
    m_folder = std::make_unique<FolderWatch>(path);
    if (m_folder->Fd() >= 0) {
        m_handler = std::make_unique<Handler>(*this);
        m_source.reset(wxEventLoopBase::AddSourceForFD(m_folder->Fd(), m_handler.get(), wxEVENT_SOURCE_INPUT));
    }
    m_poll.Start(kPollMs);
}

void RegisterWatch::Stop() {
    m_poll.Stop();
    m_settle.Stop();
    m_source.reset();
    m_handler.reset();
    m_folder.reset();
}

void RegisterWatch::Look() {
    if (m_look) m_look();
}

}  // namespace corv
