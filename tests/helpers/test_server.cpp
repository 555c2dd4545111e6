// A conversation server for process tests. It registers under its own file
// name, serves one topic and appends the raw bytes of every execute command to
// a file, so tests see exactly what arrived, terminating NUL included.
//   CORV_TEST_SERVER_OUT    file the commands are appended to
//   CORV_TEST_SERVER_TOPIC  topic served (default "DdeServerConvTmkey")
// It also writes <out>.env with the start-up hint it was given.
#include <wx/app.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/dde.h"
#include "platform/process.h"
#include "platform/spawn.h"

class TestServerApp : public wxAppConsole {
public:
    bool OnInit() override {
        const char* out = std::getenv("CORV_TEST_SERVER_OUT");
        const char* topic = std::getenv("CORV_TEST_SERVER_TOPIC");
        if (!out) return false;
        m_out = out;
        m_server = corv::DdeServer::Start(corv::ServiceNameOf(corv::ExecutablePath()));
        if (!m_server) return false;
        const char* minimized = std::getenv(corv::kStartMinimizedVariable);
        std::ofstream(m_out + ".env") << (minimized ? minimized : "");
        m_server->Serve(topic ? topic : "DdeServerConvTmkey", [this](std::string_view data) {
            std::ofstream(m_out, std::ios::binary | std::ios::app).write(data.data(), data.size());
        });
        return true;
    }

private:
    std::string m_out;
    std::unique_ptr<corv::DdeServer> m_server;
};

wxIMPLEMENT_APP_CONSOLE(TestServerApp);
