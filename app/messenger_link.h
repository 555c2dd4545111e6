#pragma once

// The conversation between Send and the companion messenger, corvmsg: the
// service it registers (its file name, matched without regard to case) and the
// topic it serves. Each execute command is one License Key.
namespace corv {

inline constexpr const char* kMessengerService = "CorvMsg";
inline constexpr const char* kMessengerTopic = "DdeServerConvTmkey";

}  // namespace corv
