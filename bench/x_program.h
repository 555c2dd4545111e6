#pragma once
// What the start-up timers share: starting a program, naming X windows, and
// ending the program again, also when a starter (Wine's) handed it to a
// process of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace bench {

inline std::string NameOf(Display* display, Window window) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(display, window, &name) && name) result = name;
    if (name) XFree(name);
    return result;
}

// The process that owns a window, as it tells the window manager; 0 if it does not.
inline pid_t PidOf(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None) return 0;
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
            Success &&
        data && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

inline pid_t Start(char** argv) {
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execv(argv[0], argv);
        _exit(127);
    }
    return child;
}

// Ends the started program, its group and the process that owns its window.
inline void End(pid_t child, pid_t owner) {
    for (int signal : {SIGTERM, SIGKILL}) {
        kill(-child, signal);
        if (owner > 0) kill(owner, signal);
        usleep(200000);
    }
    waitpid(child, nullptr, 0);
}

}  // namespace bench
