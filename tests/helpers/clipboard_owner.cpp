// Another program on the X display that owns the clipboard, as an editor does
// after Copy: it offers text (or only a picture) and answers every request
// after a delay of its choosing, as a busy or hung program would. It touches
// the ready file once it owns the clipboard and ends when another takes it.
//   corv_test_clipboard_owner <ready file> text|picture <text> <answer delay ms>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Offer {
    std::vector<Atom> kinds;  // what is offered besides TARGETS
    std::string bytes;
};

// Answers one request: the kinds on offer for TARGETS, the bytes for a kind
// on offer, a refusal for anything else.
void Answer(Display* display, const XSelectionRequestEvent& request, Atom targets, const Offer& offer) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients name no property: the target's name is theirs then.
    reply.property = request.property != None ? request.property : request.target;
    if (request.target == targets) {
        std::vector<Atom> list = offer.kinds;
        list.insert(list.begin(), targets);
        XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    } else if (std::find(offer.kinds.begin(), offer.kinds.end(), request.target) != offer.kinds.end()) {
        XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offer.bytes.data()),
                        static_cast<int>(offer.bytes.size()));
    } else {
        reply.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <ready file> text|picture <text> <answer delay ms>\n", argv[0]);
        return 2;
    }
    const std::string readyFile = argv[1];
    const bool text = std::strcmp(argv[2], "text") == 0;
    const int delayMs = std::atoi(argv[4]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    Offer offer;
    offer.bytes = argv[3];
    if (text)
        offer.kinds = {XInternAtom(display, "UTF8_STRING", False), XA_STRING, XInternAtom(display, "TEXT", False),
                       XInternAtom(display, "text/plain;charset=utf-8", False)};
    else
        offer.kinds = {XInternAtom(display, "image/png", False)};

    // Ownership is taken with a real server time (got from a property change), as ICCCM asks.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("clipboard owner"), 15);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != PropertyNotify);
    XSetSelectionOwner(display, clipboard, window, event.xproperty.time);
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "could not take the clipboard\n");
        return 1;
    }
    if (FILE* ready = std::fopen(readyFile.c_str(), "w")) std::fclose(ready);

    for (;;) {
        XNextEvent(display, &event);
        if (event.type == SelectionClear) break;  // another program took the clipboard
        if (event.type != SelectionRequest) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        Answer(display, event.xselectionrequest, targets, offer);
    }
    XCloseDisplay(display);
    return 0;
}
