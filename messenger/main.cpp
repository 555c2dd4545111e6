// corvmsg: receives License Keys from Corvane Manager over the "CorvMsg"
// conversation and hands them to the operator through the clipboard.
#include <wx/app.h>

#include <memory>

#include "app/messenger_link.h"
#include "messenger_frame.h"
#include "platform/dde.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "register/text_encoding.h"

namespace corv {

class MessengerApp : public wxApp {
public:
    explicit MessengerApp(bool startMinimized) : m_startMinimized(startMinimized) {}

    bool OnInit() override {
        SetAppName("corvmsg");
        // One messenger per user, whatever copy of it was started.
        if (AnotherProcessHoldsLock("corvmsg.lock")) return false;
        m_server = DdeServer::Start(ServiceNameOf(ExecutablePath()));
        if (!m_server) return false;
        auto* frame = new MessengerFrame;
        m_server->Serve(kMessengerTopic, [frame](std::string_view data) {
            // The key comes as its register holds it: in UTF-8, or in the code page.
            const std::string_view key = CommandText(data);
            const auto utf8 = Encode(Decode(key, DetectEncoding(key)), Encoding::Utf8);
            frame->Receive(wxString::FromUTF8(utf8 ? *utf8 : std::string()));
        });
        // Started by Send it stays in the background: minimised, not activated.
        if (m_startMinimized) frame->Iconize(true);
        frame->ShowWithoutActivating();
        return true;
    }

    int OnExit() override {
        m_server.reset();
        return wxApp::OnExit();
    }

private:
    bool m_startMinimized;
    std::unique_ptr<DdeServer> m_server;
};

}  // namespace corv

int main(int argc, char** argv) {
    const bool minimized = corv::TakeEnvironmentFlag(corv::kStartMinimizedVariable);
    wxApp::SetInstance(new corv::MessengerApp(minimized));
    return wxEntry(argc, argv);
}
