// Starts a program and watches the X display for its window: prints how long
// the window named TITLE took to be mapped, optionally holds it open for a
// while, closes it as a window manager does (WM_DELETE_WINDOW) and reports
// how the program ended. Used by the start-up benchmark and the tests of the
// morvel binary.
//
//   mv_window_probe [--title TITLE] [--hold-ms N] [--no-close] -- PROGRAM ARGS...
//
// Output lines: "mapped_ms=…", then "alive_after_hold=0|1", then "exit=N"
// (or "signal=N"). Exit status: 0 when the window was mapped and the program
// ended after it; 2 on a usage error; 3 when the program ended before any
// window was mapped; 4 when no window came within 30 s or the program would
// not end within 30 s after the close (it is killed then).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr auto kTimeout = std::chrono::seconds(30);

struct Options {
    std::string title = "Morvel";
    int holdMs = 0;
    bool close = true;
    std::vector<char*> argv;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--title" && i + 1 < argc) {
            options.title = argv[++i];
        } else if (arg == "--hold-ms" && i + 1 < argc) {
            options.holdMs = std::atoi(argv[++i]);
        } else if (arg == "--no-close") {
            options.close = false;
        } else {
            return false;
        }
    }
    for (; i < argc; ++i) {
        options.argv.push_back(argv[i]);
    }
    options.argv.push_back(nullptr);
    return options.argv.size() > 1;
}

// Windows come and go while the tree is read; a request about one that has
// just gone fails, which only means it is not the one looked for.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The title as the window set it in UTF-8 (_NET_WM_NAME); GTK writes WM_NAME,
// which XFetchName reads, only for a Latin-1 title.
bool HasUtf8Title(Display* display, Window window, const std::string& title)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) !=
            Success ||
        data == nullptr) {
        return false;
    }
    const bool same = type == utf8 && format == 8 && title == std::string(reinterpret_cast<char*>(data), count);
    XFree(data);
    return same;
}

bool HasTitle(Display* display, Window window, const std::string& title)
{
    if (HasUtf8Title(display, window, title)) {
        return true;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) {
        return false;
    }
    const bool same = title == name;
    XFree(name);
    return same;
}

bool IsShown(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Top-level windows sit right below the root, or one level further down when
// a window manager has put a frame around them.
Window FindMapped(Display* display, Window parent, const std::string& title, int depth)
{
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (HasTitle(display, children[i], title) && IsShown(display, children[i])) {
            found = children[i];
        } else if (depth > 0) {
            found = FindMapped(display, children[i], title, depth - 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

void SendDelete(Display* display, Window window)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// True when the child has ended; status then holds its wait status.
bool Ended(pid_t child, int& status)
{
    return waitpid(child, &status, WNOHANG) == child;
}

bool WaitForEnd(pid_t child, int& status, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (Ended(child, status)) {
            return true;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return false;
}

int Report(int status)
{
    if (WIFEXITED(status)) {
        std::printf("exit=%d\n", WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        std::printf("signal=%d\n", WTERMSIG(status));
    }
    return 0;
}

int Kill(pid_t child, const char* why)
{
    std::printf("%s\n", why);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return 4;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: mv_window_probe [--title TITLE] [--hold-ms N] [--no-close] -- PROGRAM ARGS...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "mv_window_probe: no X display\n");
        return 2;
    }
    XSetErrorHandler(&IgnoreXError);
    const Window root = DefaultRootWindow(display);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, options.argv[0], nullptr, nullptr, options.argv.data(), environ) != 0) {
        std::fprintf(stderr, "mv_window_probe: cannot start %s\n", options.argv[0]);
        return 2;
    }

    int status = 0;
    Window window = 0;
    while (window == 0) {
        if (Ended(child, status)) {
            std::printf("ended_before_map=1\n");
            Report(status);
            return 3;
        }
        if (Clock::now() - start > kTimeout) {
            return Kill(child, "no_window=1");
        }
        window = FindMapped(display, root, options.title, 1);
        if (window == 0) {
            std::this_thread::sleep_for(kPoll);
        }
    }
    const double mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("mapped_ms=%.1f\n", mappedMs);
    std::fflush(stdout);

    if (options.holdMs > 0) {
        const bool endedEarly = WaitForEnd(child, status, std::chrono::milliseconds(options.holdMs));
        std::printf("alive_after_hold=%d\n", endedEarly ? 0 : 1);
        if (endedEarly) {
            return Report(status);
        }
    }
    if (options.close) {
        SendDelete(display, window);
    }
    if (!WaitForEnd(child, status, kTimeout)) {
        return Kill(child, "not_ended=1");
    }
    XCloseDisplay(display);
    return Report(status);
}
