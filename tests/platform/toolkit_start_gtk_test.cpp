// What the toolkit is told for its start lasts only as long as the start, and
// never overrides the user's own setting.
#include "platform/toolkit_start.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ToolkitStart, GlIsLeftOutOfTheStartOnlyAndTheUsersChoiceStands) {
    struct Case {
        std::optional<std::string> before, during;
    };
    const Case cases[] = {
        {std::nullopt, "disable"},  // nothing set: the start goes without GL, the programs we start do not
        {"always", "always"},       // the user's setting
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.value_or("(unset)"));
        if (c.before)
            ::setenv("GDK_GL", c.before->c_str(), 1);
        else
            ::unsetenv("GDK_GL");
        corv::PrepareToolkitStart();
        EXPECT_EQ(Variable("GDK_GL"), c.during);
        corv::EndToolkitStart();
        EXPECT_EQ(Variable("GDK_GL"), c.before);
        corv::EndToolkitStart();  // twice is harmless
        EXPECT_EQ(Variable("GDK_GL"), c.before);
    }
}

// The register is read beside the window on threads that give way to it: the
// reading thread and those it starts, never the window's own.
TEST(ToolkitStart, AReaderAndTheThreadsItStartsGiveWayButNotTheRest) {
    auto niceness = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    const int before = niceness();
    int reader = before, started = before;
    std::thread([&] {
        corv::GiveWayToTheWindow();
        reader = niceness();
        std::thread([&] { started = niceness(); }).join();
    }).join();
    EXPECT_GE(reader, 10);
    EXPECT_GE(reader, before);
    EXPECT_EQ(started, reader);
    EXPECT_EQ(niceness(), before);
}

}  // namespace
