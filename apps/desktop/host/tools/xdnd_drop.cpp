// Drops files on whatever window lies at a point of an X display, as a file manager does: the
// drag-and-drop protocol's source side (enter, position, drop, the selection's text/uri-list, the
// target's status and finish). The end-to-end tests use it to drop onto the real window.
//
//   corvane-xdnd-drop [--action=copy|move|link] X Y PATH...
//
// Prints one line for each step the target answered and ends with 0 when the target took the
// drop, 1 when it refused or did not answer, 2 on bad usage.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr long kVersion = 5;

Display* display = nullptr;
Window source = 0;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

std::string uri_of(const char* path) {
    std::string uri = "file://";
    for (const unsigned char c : std::string(path)) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

// The XdndAware version of a window, or 0 when it takes no drops.
long aware_version(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(display, window, atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32 && count == 1) version = static_cast<long>(*reinterpret_cast<Atom*>(data));
        XFree(data);
    }
    return version;
}

// The window at a root point that advertises drops, walking down from the top-level.
Window target_at(int x, int y, long* version) {
    const Window root = DefaultRootWindow(display);
    Window at = root;
    for (;;) {
        int cx = 0, cy = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display, root, at, x, y, &cx, &cy, &child) || child == 0) break;
        at = child;
        if ((*version = aware_version(at)) > 0) return at;
    }
    *version = 0;
    return at == root ? 0 : at;
}

void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// A server time stamp, from a property change on the source's own window.
Time server_time() {
    XChangeProperty(display, source, atom("CORVANE_XDND_TIME"), XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    do XWindowEvent(display, source, PropertyChangeMask, &event);
    while (event.type != PropertyNotify);
    return event.xproperty.time;
}

bool pending_within(std::chrono::steady_clock::time_point deadline) {
    while (!XPending(display)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The action a file manager suggests: copy by default, move with Shift, link with Ctrl+Shift.
    std::string action = "XdndActionCopy";
    if (argc > 1 && std::strncmp(argv[1], "--action=", 9) == 0) {
        const std::string name = argv[1] + 9;
        action = name == "move" ? "XdndActionMove" : name == "link" ? "XdndActionLink" : "XdndActionCopy";
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: corvane-xdnd-drop [--action=copy|move|link] X Y PATH...\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    std::string uris;
    for (int i = 3; i < argc; ++i) uris += uri_of(argv[i]) + "\r\n";

    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    source = XCreateWindow(display, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                           &attributes);
    const Time time = server_time();
    const Atom selection = atom("XdndSelection");
    const Atom uri_list = atom("text/uri-list");
    XSetSelectionOwner(display, selection, source, time);

    long version = 0;
    const Window target = target_at(x, y, &version);
    std::printf("target 0x%lx XdndAware %ld\n", static_cast<unsigned long>(target), version);
    if (version == 0) return 1;
    const long used = version < kVersion ? version : kVersion;
    send(target, "XdndEnter", used << 24, static_cast<long>(uri_list), 0, 0);
    send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | (y & 0xffff), static_cast<long>(time),
         static_cast<long>(atom(action.c_str())));

    bool accepted = false, dropped = false;
    int positions = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pending_within(deadline)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            char* name = XGetAtomName(display, request.target);
            std::printf("asked for %s\n", name ? name : "?");
            if (name) XFree(name);
            if (request.target == uri_list) {
                const Atom property = request.property ? request.property : request.target;
                XChangeProperty(display, request.requestor, property, uri_list, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
                reply.xselection.property = property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
            continue;
        }
        if (event.type != ClientMessage) continue;
        const Atom type = event.xclient.message_type;
        const long* l = event.xclient.data.l;
        if (type == atom("XdndStatus")) {
            accepted = (l[1] & 1) != 0;
            char* answered = l[4] ? XGetAtomName(display, static_cast<Atom>(l[4])) : nullptr;
            std::printf("status accept=%d action=%s\n", accepted ? 1 : 0, answered ? answered : "none");
            if (answered) XFree(answered);
            if (dropped) continue;
            if (accepted) {
                send(target, "XdndDrop", 0, static_cast<long>(time), 0, 0);
                dropped = true;
            } else if (positions < 20) {
                // A target may answer "not yet" while it finds out what it takes: ask again.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | (y & 0xffff), static_cast<long>(time),
                     static_cast<long>(atom(action.c_str())));
                ++positions;
            } else {
                send(target, "XdndLeave", 0, 0, 0, 0);
                std::printf("refused\n");
                return 1;
            }
        } else if (type == atom("XdndFinished")) {
            const bool taken = (l[1] & 1) != 0;
            char* performed = l[2] ? XGetAtomName(display, static_cast<Atom>(l[2])) : nullptr;
            std::printf("finished accept=%d action=%s\n", taken ? 1 : 0, performed ? performed : "none");
            if (performed) XFree(performed);
            XCloseDisplay(display);
            return taken ? 0 : 1;
        }
    }
    std::printf(dropped ? "no XdndFinished\n" : "no XdndStatus\n");
    if (!dropped) send(target, "XdndLeave", 0, 0, 0, 0);
    XCloseDisplay(display);
    return 1;
}
