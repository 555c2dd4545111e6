// Starts a program and prints the seconds until a top-level window with the
// given title is mapped, told by the X server itself (no polling), then ends
// the program.
//   map_time TITLE PROGRAM [ARGS...]
#include "x_program.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = bench::Start(argv + 2);
    pid_t owner = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify) continue;
        if (bench::NameOf(display, event.xmap.window) != argv[1]) continue;
        owner = bench::PidOf(display, event.xmap.window);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.4f\n", seconds);
        break;
    }
    bench::End(child, owner);
    XCloseDisplay(display);
    return 0;
}
