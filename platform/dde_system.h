#pragma once

// For the conversation channel's own files: what every system's server keeps,
// which the shared file serves topics from and each system's file extends.
#include <map>
#include <memory>
#include <string>

#include "dde.h"

namespace corv {

struct DdeServer::Impl {
    virtual ~Impl() { *alive = false; }
    // Ends the conversations on topic (in lower case), which is no longer served.
    virtual void EndConversationsOn(const std::string& topic) = 0;

    // Whether the topic a client asked for is served: the handler, or nothing.
    const ExecuteHandler* Served(const std::string& topic) const;

    std::string address;
    std::map<std::string, ExecuteHandler> topics;  // keys in lower case
    // Cleared when the server ends: a handler called later finds it false.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace corv
