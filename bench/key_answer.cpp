// Starts corvman (natively or under Wine) on a register and works it from the
// X keyboard, timing what the operator waits for, each told by the X server
// (a window mapped), never by polling:
//   mapped     start to the main window mapped
//   menu       Alt+F pressed at once after that, to the File menu mapped: how
//              long the window takes to answer a key while the register loads
//   all rows   start to the answer of a Find for an ID no row has, typed at
//              once: the box comes only after the last row is in and searched
//   store menu with FOUND given: that row found, put on the screen and stored
//              (its overwrite question answered Yes), Alt+F pressed at once,
//              to the menu mapped: how long the window answers a key during a store
//   key_answer TITLE MISSING_ID [FOUND_ID] -- PROGRAM [ARGS...]
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "x_program.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

Display* display;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string NameOf(Window window) { return bench::NameOf(display, window); }

// Waits for a window other than except to be mapped: any (a menu), one with
// a name (a box), or one named title.
enum class Wanted { Any, Named, Titled };
Window WaitForMap(Wanted wanted, const char* title = nullptr, Window except = 0) {
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify) continue;
        const Window w = event.xmap.window;
        if (w == except) continue;
        if (wanted == Wanted::Any || (wanted == Wanted::Named && !NameOf(w).empty()) || NameOf(w) == title) return w;
    }
}

void Key(KeySym symbol, KeySym modifier = NoSymbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const KeyCode mod = modifier != NoSymbol ? XKeysymToKeycode(display, modifier) : 0;
    if (mod) XTestFakeKeyEvent(display, mod, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (mod) XTestFakeKeyEvent(display, mod, False, CurrentTime);
    XFlush(display);
}

void Type(const char* text) {
    for (const char* c = text; *c; ++c) {
        const bool upper = *c >= 'A' && *c <= 'Z';
        const KeySym symbol = *c == '-' ? XK_minus : static_cast<KeySym>(upper ? *c - 'A' + 'a' : *c);
        Key(symbol, upper ? XK_Shift_L : NoSymbol);
    }
}

// A click on the window's status bar, as an operator's first click: Wine
// takes the keyboard focus from a click, not from the X server alone.
void ClickToFocus(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x + attributes.width / 2, y + attributes.height - 6, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
}

// Alt+F, then the time until a menu window maps; the menu is closed again.
double MenuAnswer(Window main) {
    ClickToFocus(main);
    const auto pressed = Clock::now();
    Key(XK_f, XK_Alt_L);
    WaitForMap(Wanted::Any, nullptr, main);
    const double seconds = Since(pressed);
    Key(XK_Escape);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int separator = 1;
    while (separator < argc && std::strcmp(argv[separator], "--") != 0) ++separator;
    if (separator < 3 || separator + 1 >= argc) {
        std::fprintf(stderr, "usage: %s TITLE MISSING_ID [FOUND_ID] -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const char* title = argv[1];
    const char* missing = argv[2];
    const char* found = separator > 3 ? argv[3] : nullptr;
    setvbuf(stdout, nullptr, _IONBF, 0);  // each figure as soon as it is there
    display = XOpenDisplay(nullptr);
    if (!display) return 2;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = bench::Start(argv + separator + 1);
    const Window main = WaitForMap(Wanted::Titled, title);
    const double mapped = Since(start);
    XSetInputFocus(display, main, RevertToParent, CurrentTime);
    const double menu = MenuAnswer(main);
    usleep(100000);
    ClickToFocus(main);
    std::printf("mapped %.4f menu %.4f", mapped, menu);

    Key(XK_f, XK_Control_L);  // Find Item: the search box
    Type(missing);
    Key(XK_Return);
    const Window box = WaitForMap(Wanted::Named, nullptr, main);
    const double allRows = Since(start);
    usleep(100000);
    ClickToFocus(box);
    Key(XK_Return);
    std::printf(" allrows %.4f", allRows);

    if (found) {
        usleep(300000);
        ClickToFocus(main);
        Key(XK_f, XK_Control_L);
        Key(XK_a, XK_Control_L);
        Type(found);
        Key(XK_Return);  // found: the list has the focus on its row
        usleep(300000);
        Key(XK_Return);  // the row on the screen
        usleep(300000);
        Key(XK_s, XK_Control_L);
        const Window question = WaitForMap(Wanted::Named, nullptr, main);  // the overwrite question
        usleep(100000);
        ClickToFocus(question);
        Key(XK_Return);  // Yes: the store begins
        std::printf(" storemenu %.4f", MenuAnswer(main));
    }
    std::printf("\n");
    bench::End(child, bench::PidOf(display, main));
    XCloseDisplay(display);
    return 0;
}
