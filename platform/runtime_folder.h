#pragma once

#include <optional>
#include <string>

namespace corv {

// The folder, private to this user, that holds the conversation sockets and
// the instance locks: $XDG_RUNTIME_DIR/corvman-dde, else /tmp/corvman-dde-<uid>.
// Created with mode 0700 when missing. Nothing when it cannot be made, is not a
// real folder, belongs to somebody else, or others may write into it.
std::optional<std::string> PrivateRuntimeFolder();

}  // namespace corv
