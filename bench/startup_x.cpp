// Time from starting a program to the mapping of its first top-level window whose title begins
// with a given text, on a bare X server (no window manager), by X events, as a teacher sees it:
// the libraries, the X connection, the splash and the day window's build and map are all in it.
//
//   startup_x PREFIX TIMEOUT_S -- COMMAND ARGS...
//
// Prints "mapped_ms <ms> <title>" and ends the program with SIGTERM (its own process group).
// bench/startup_x.sh runs it against a bare Qt window (bareqt.cpp) in one run.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A window mapped and gone before its title is read (the splash) is no error of ours.
int ignoreVanishedWindows(Display*, XErrorEvent*) { return 0; }

// The window's title, from _NET_WM_NAME or WM_NAME; empty when it has none (or is gone).
std::string titleOf(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* property = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &property) == Success
        && property) {
        title = reinterpret_cast<const char*>(property);
        XFree(property);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: startup_x PREFIX TIMEOUT_S -- COMMAND ARGS...\n");
        return 2;
    }
    const std::string prefix = argv[1];
    const double timeout = std::atof(argv[2]) * 1e3;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    XSetErrorHandler(ignoreVanishedWindows);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    setpgid(pid, pid);
    const bool debug = std::getenv("STARTUP_X_DEBUG") != nullptr;
    bool found = false;
    bool ended = false;
    while (!found && !ended && nowMs() - start < timeout) {
        while (!found && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.event != root)
                continue;
            const double at = nowMs() - start;
            const std::string title = titleOf(display, event.xmap.window);
            if (debug)
                std::fprintf(stderr, "map %.1f %s\n", at, title.c_str());
            if (title.compare(0, prefix.size(), prefix) == 0) {
                std::printf("mapped_ms %.1f %s\n", at, title.c_str());
                found = true;
            }
        }
        if (found)
            break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);
        int status = 0;
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (ended) {
        std::fprintf(stderr, "the program ended first\n");
        return 1;
    }
    if (!found)
        std::printf("timeout\n");
    kill(-pid, SIGTERM);
    // A program that does not end on SIGTERM within a second is killed: a round never leaves
    // one behind to hold the next round's diary.
    for (int tries = 0; tries < 100; ++tries) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return found ? 0 : 1;
        usleep(10000);
    }
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return found ? 0 : 1;
}
