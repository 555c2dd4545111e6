#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/file_timings.h"

namespace corv {

class FolderWatch;

// Calls back soon after the register file may have changed on disk: at once
// (after a short settling pause) when its folder reports a change of its entry,
// and once a second in any case, for shared folders that report nothing. The
// callback compares the file itself; a call without a change is cheap.
class RegisterWatch {
public:
    explicit RegisterWatch(std::function<void()> look);
    ~RegisterWatch();
    RegisterWatch(const RegisterWatch&) = delete;
    RegisterWatch& operator=(const RegisterWatch&) = delete;

    // Watches the folder of path instead of any earlier one.
    void Watch(const std::string& path);
    void Stop();

    static constexpr int kSettleMs = kWatchSettleMs, kPollMs = kWatchPollMs;

private:
    void Look();

    std::function<void()> m_look;
    std::unique_ptr<FolderWatch> m_folder;
    wxTimer m_settle, m_poll;
    wxEvtHandler m_news;  // changes told from another thread arrive here
};

}  // namespace corv
