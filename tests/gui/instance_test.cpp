// One instance per executable, with real processes: a first instance under a
// window manager, second starts, copies at two paths, a killed first instance.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/ini_file.h"
#include "gui_harness.h"
#include "platform/dde.h"
#include "platform/instance_lock.h"
#include "process_harness.h"

namespace corv::test {
namespace {

std::string Output(const std::string& command) {
    std::string out = CommandOutput(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class InstanceTest : public ::testing::Test {
protected:
    TempDir dir;
    PrivateRuntime runtime;
    pid_t windowManager = -1;
    std::vector<pid_t> started;

    InstanceTest() {
        // Minimise, restore and activation need a window manager.
        windowManager = Spawn({"/usr/bin/openbox", "--sm-disable"});
        Pump(500);
    }
    ~InstanceTest() override {
        for (pid_t pid : started) {
            ::kill(pid, SIGTERM);
            WaitExit(pid, 2000);
        }
        ::kill(windowManager, SIGTERM);
        WaitExit(windowManager, 2000);
    }

    std::string Program(const std::string& copy = "bin") {
        const std::string path = dir / (copy + "/corvman");
        if (!std::filesystem::exists(path)) CopyProgram(BuildBin("corvman"), path);
        return path;
    }
    // Starts a first instance and waits until it serves the topic and shows its window.
    pid_t StartFirst(const std::string& program) {
        const pid_t pid = Spawn({program});
        started.push_back(pid);
        const std::string socket = runtime.ChannelFolder() + "/corvman." + std::to_string(pid);
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket) && !WindowOf(pid).empty(); }, 8000));
        Pump(300);
        return pid;
    }
    std::string WindowOf(pid_t pid) {
        return Output("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                      " --name '^Corvane Manager$' 2>/dev/null | head -1");
    }
    std::string MainWindowOf(pid_t pid) {
        return Output("xdotool search --all --pid " + std::to_string(pid) +
                      " --name '^Corvane Manager$' 2>/dev/null | head -1");
    }
    bool Viewable(const std::string& window) {
        return Output("xwininfo -id " + window + " | grep 'Map State'").find("IsViewable") != std::string::npos;
    }
    std::string ActiveWindow() { return Output("xdotool getactivewindow 2>/dev/null"); }
    std::string SocketOf(pid_t pid) { return runtime.ChannelFolder() + "/corvman." + std::to_string(pid); }
    // A raw connection to a server's socket that says nothing of itself; -1 when refused.
    static int ConnectRaw(const std::string& socket) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        return -1;
    }
    // A second start: it must end on its own, successfully.
    void StartSecond(const std::string& program) {
        const pid_t second = Spawn({program});
        EXPECT_EQ(WaitExit(second, 8000), std::optional<int>(0));
    }
};

TEST_F(InstanceTest, SecondStartRestoresTheMinimisedFirstAndTouchesNothing) {
    const std::string program = Program();
    const pid_t first = StartFirst(program);
    const std::string window = WindowOf(first);
    ASSERT_FALSE(window.empty());
    // A settings file that a normal start would correct, and no log folder.
    WriteBytes(dir / "bin/CORVMAN.INI", "[RegistrationFile]\r\nFileName=" + dir / "missing.CSV" + "\r\n");
    std::filesystem::remove_all(dir / "LOG");
    Output("xdotool windowminimize --sync " + window);
    ASSERT_FALSE(Viewable(window));

    StartSecond(program);
    EXPECT_TRUE(WaitUntil([&] { return Viewable(window) && ActiveWindow() == window; }, 3000));
    EXPECT_EQ(ReadBytes(dir / "bin/CORVMAN.INI"), "[RegistrationFile]\r\nFileName=" + dir / "missing.CSV" + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "LOG"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.CSV"));
    // Only the first instance has a window.
    EXPECT_EQ(Output("xdotool search --onlyvisible --name '^Corvane Manager$' | wc -l"), "1");
}

TEST_F(InstanceTest, OpenOptionsDialogIsBroughtToTheFront) {
    const std::string program = Program();
    const pid_t first = StartFirst(program);
    const std::string window = WindowOf(first);
    Output("xdotool windowactivate --sync " + window + " key alt+t");
    Pump(300);
    Output("xdotool key o");
    ASSERT_TRUE(
        WaitUntil([&] { return Output("xdotool getactivewindow getwindowname 2>/dev/null") == "Options"; }, 3000));
    // Another program takes the focus.
    const pid_t other = Spawn({BuildBin("corvmsg")});
    started.push_back(other);
    std::string otherWindow;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !(otherWindow = Output("xdotool search --onlyvisible --name '^Corvane Messenger$' | head -1"))
                        .empty();
        },
        5000));
    Output("xdotool windowactivate --sync " + otherWindow);
    ASSERT_EQ(ActiveWindow(), otherWindow);

    StartSecond(program);
    // The dialog, not the frame behind it, is the active window of the first instance.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Output("xdotool getactivewindow getwindowname 2>/dev/null") == "Options" &&
                   Output("xdotool getactivewindow getwindowpid 2>/dev/null") == std::to_string(first);
        },
        3000))
        << Output("xdotool getactivewindow getwindowname");
}

TEST_F(InstanceTest, AnyCommandOnTheTopicRaisesEvenAfterBrokenConnections) {
    const pid_t first = StartFirst(Program());
    const std::string window = WindowOf(first);
    Output("xdotool windowminimize --sync " + window);
    const std::string socket = SocketOf(first);
    // One connection that never speaks, one that announces a huge command, one
    // with a wrong greeting; all stay open while a real client comes.
    std::vector<int> broken;
    for (const std::string& bytes :
         {std::string(), std::string("\xf0\xff\xff\xffX", 5), std::string("\x05\0\0\0Chello", 10)}) {
        const int fd = ConnectRaw(socket);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        broken.push_back(fd);
    }
    Pump(300);

    DdeClientConversation client;
    client.SetLink("CORVMAN", "ddeserverconvtmkeyman");  // names match without regard to case
    ASSERT_TRUE(client.OpenLink());
    EXPECT_TRUE(client.ExecuteMacro("anything at all"));
    EXPECT_TRUE(WaitUntil([&] { return Viewable(window); }, 3000));
    EXPECT_EQ(::kill(first, 0), 0) << "the first instance died";
    for (int fd : broken) ::close(fd);
}

// Connections that are held open and never speak, more than the server keeps:
// a second start still hands over within a second.
TEST_F(InstanceTest, IdleConnectionsDoNotLockTheHandOverOut) {
    const pid_t first = StartFirst(Program());
    const std::string window = WindowOf(first);
    Output("xdotool windowminimize --sync " + window);
    std::vector<int> idle;
    for (int i = 0; i < 70; ++i) {
        const int fd = ConnectRaw(SocketOf(first));
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    Pump(500);
    const auto start = std::chrono::steady_clock::now();
    const pid_t second = Spawn({Program()});
    EXPECT_TRUE(WaitUntil([&] { return Viewable(window); }, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_EQ(WaitExit(second, 5000), std::optional<int>(0));
    for (int fd : idle) ::close(fd);
}

TEST_F(InstanceTest, CopiesAtTwoPathsRunSideBySide) {
    const pid_t a = StartFirst(Program("a"));
    const pid_t b = StartFirst(Program("b"));
    EXPECT_EQ(runtime.Servers("corvman").size(), 2u);
    EXPECT_NE(InstanceLockName(Program("a")), InstanceLockName(Program("b")));
    StartSecond(Program("a"));
    EXPECT_EQ(::kill(a, 0), 0);
    EXPECT_EQ(::kill(b, 0), 0);
}

// The first GTK program on a display looks for OpenGL as it starts (later ones
// find the answer on the display) and loads a whole renderer for it, which
// this program never draws with.
TEST_F(InstanceTest, AStartAsTheDisplaysFirstProgramLoadsNoGlRenderer) {
    ::unsetenv("GDK_GL");
    Output("xprop -root -remove GDK_VISUALS");
    const pid_t first = StartFirst(Program());
    const std::string maps = ReadBytes("/proc/" + std::to_string(first) + "/maps");
    ASSERT_NE(maps.find("libgtk-3"), std::string::npos);
    EXPECT_EQ(maps.find("libGL"), std::string::npos);
    EXPECT_EQ(maps.find("_dri.so"), std::string::npos);
}

TEST_F(InstanceTest, StartAfterTheFirstWasKilledIsAFirstInstance) {
    const std::string program = Program();
    const pid_t first = StartFirst(program);
    ::kill(first, SIGKILL);
    WaitExit(first, 2000);
    const pid_t next = StartFirst(program);
    EXPECT_FALSE(WindowOf(next).empty());
    EXPECT_FALSE(WaitExit(next, 1000).has_value()) << "it handed over to nobody and ended";
}

TEST_F(InstanceTest, UnansweredHandOverStartsOneCopyAtMost) {
    const std::string program = Program();
    // A live process holds the lock but serves nothing: every start is a second instance.
    const std::string lock = runtime.ChannelFolder() + "/" + InstanceLockName(program);
    std::filesystem::create_directories(runtime.ChannelFolder());
    std::filesystem::permissions(runtime.ChannelFolder(), std::filesystem::perms::owner_all);
    const pid_t holder = Spawn({"/usr/bin/flock", "--no-fork", lock, "/bin/sleep", "60"});
    started.push_back(holder);
    Pump(300);

    StartSecond(program);
    // The copy it started has no one to start: soon no process of this path is left.
    EXPECT_TRUE(WaitUntil([&] { return Output("pgrep -f '^" + program + "' | wc -l") == "0"; }, 10000));
    EXPECT_FALSE(std::filesystem::exists(dir / "LOG"));
}

// The register is read from the program's first moment while the window comes
// up: one that cannot be read (a FIFO, which would block a plain open for ever)
// is reported in the error box over the main window, which then goes back to
// its design size (not maximised) with an empty list, as a start-up that failed.
TEST_F(InstanceTest, ARegisterThatCannotBeReadIsReportedOverTheWindowAsAtAPlainStart) {
    const std::string program = Program();
    const std::string fifo = dir / "register.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteBytes(dir / "bin/CORVMAN.INI", "[RegistrationFile]\nFileName=" + fifo + "\n");
    const pid_t pid = Spawn({program});
    started.push_back(pid);
    // The window and the box over it, both titled as the program; the box is
    // the one that stands for another (its only button OK).
    const std::string visible =
        "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^Corvane Manager$'";
    std::string box, window;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::istringstream windows(Output(visible));
            box.clear();
            window.clear();
            for (std::string w; windows >> w;)
                (Output("xprop -id " + w + " WM_TRANSIENT_FOR").find("window id") != std::string::npos ? box : window) =
                    w;
            return !box.empty() && !window.empty();
        },
        8000));
    Output("xdotool windowactivate --sync " + box + " key Return");
    ASSERT_TRUE(WaitUntil([&] { return Output(visible + " | wc -l") == "1"; }, 5000));
    EXPECT_EQ(WindowOf(pid), window);
    Pump(300);
    const int width =
        std::stoi(Output("xdotool getwindowgeometry " + window + " | sed -n 's/.*Geometry: \\([0-9]*\\)x.*/\\1/p'"));
    EXPECT_LT(width, 1000) << "a start-up that failed leaves the window at its design size, not maximised";
    EXPECT_FALSE(WaitExit(pid, 300).has_value());
}

}  // namespace
}  // namespace corv::test
