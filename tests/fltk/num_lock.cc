// Turns Num Lock on, whatever its state, as a user's keyboard may start. Usage: num_lock (the
// display is $DISPLAY).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "num_lock: cannot open the display\n");
    return 1;
  }
  const unsigned int mask = XkbKeysymToModifiers(display, XK_Num_Lock);
  const bool locked = mask != 0 && XkbLockModifiers(display, XkbUseCoreKbd, mask, mask);
  XCloseDisplay(display);  // flushes the request
  if (!locked) std::fprintf(stderr, "num_lock: no modifier for Num Lock\n");
  return locked ? 0 : 1;
}
