// corvhelp: the help viewer of Corvane Manager. It is given what the Windows
// help viewer is given, "mk:@MSITStore:<help file>::/<page>", or a help file's
// path. One viewer runs per user: a further start hands its request to the
// running one, which shows the page and comes to the front.
#include <wx/app.h>

#include <chrono>
#include <memory>
#include <thread>

#include "help_frame.h"
#include "platform/dde.h"
#include "platform/instance_lock.h"
#include "platform/process.h"

namespace corv {

inline constexpr const char* kHelpTopic = "HelpViewer";

class HelpApp : public wxApp {
public:
    bool OnInit() override {
        SetAppName("corvhelp");
        const std::string request = argc > 1 ? argv[1].utf8_string() : std::string();
        const std::string service = ServiceNameOf(ExecutablePath());
        if (AnotherProcessHoldsLock("corvhelp.lock")) {
            HandOver(service, request);
            return false;
        }
        m_server = DdeServer::Start(service);
        m_frame = new HelpFrame;
        if (m_server)
            m_server->Serve(kHelpTopic, [this](std::string_view data) {
                const std::string text(CommandText(data));
                if (!text.empty()) m_frame->Open(text);
                if (m_frame->IsIconized()) m_frame->Iconize(false);
                m_frame->Raise();
            });
        m_frame->Show();
        if (!request.empty()) m_frame->Open(request);
        return true;
    }

    int OnExit() override {
        m_server.reset();
        return wxApp::OnExit();
    }

private:
    // The running viewer may still be starting: it is given a moment to answer.
    static void HandOver(const std::string& service, const std::string& request) {
        DdeClientConversation conversation;
        conversation.SetLink(service, kHelpTopic);
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (conversation.OpenLink()) {
                conversation.ExecuteMacro(request);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    HelpFrame* m_frame = nullptr;
    std::unique_ptr<DdeServer> m_server;
};

}  // namespace corv

wxIMPLEMENT_APP(corv::HelpApp);
