// Times a window program's start-up: from starting COMMAND to the first top-level window mapped
// on $DISPLAY, which should have no other clients. Prints the seconds, then ends the program.
// Usage: map_timer COMMAND [ARGS...]
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: map_timer COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "map_timer: cannot open the display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);  // selected before the program can map anything

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror("map_timer: exec");
    _exit(127);
  }
  // Waits on the connection in short slices so that a program that ends without a window is seen.
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify) continue;
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      std::printf("%.4f\n", elapsed.count());
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
      XCloseDisplay(display);
      return 0;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "map_timer: %s ended without mapping a window\n", argv[1]);
      return 1;
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 10);
  }
}
