// Reports on another process's windows, as any Windows program sees them. Waits up to 30 s for
// the window it is asked about. Usage:
//   window_probe box CAPTION     the message box captioned CAPTION: "text=...", "buttons=...",
//                                "form=none" when no window captioned Form1 exists yet, and
//                                "rect=LEFT,TOP,WIDTH,HEIGHT" on the screen
//   window_probe form CAPTION    the top-level window captioned CAPTION: "class=...",
//                                "style=overlapped" or the style in hex,
//                                "rect=LEFT,TOP,WIDTH,HEIGHT", "client=X,Y,WIDTH,HEIGHT" on the
//                                screen
//   window_probe repaint CAPTION  has that window erase and repaint all of itself, and waits
//                                until it has
//   window_probe button-face     the system's button-face colour as RRGGBB
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

HWND WaitFor(const std::string& caption, bool box) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    // FindWindowA compares captions without sending messages to windows that may be busy.
    const HWND window = FindWindowA(box ? "#32770" : nullptr, caption.c_str());
    if (window != nullptr && IsWindowVisible(window)) {
      return window;
    }
    Sleep(100);
  }
  std::printf("no window captioned %s\n", caption.c_str());
  std::exit(1);
}

BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
  reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  return TRUE;
}

void PrintRect(HWND window) {
  RECT outer;
  GetWindowRect(window, &outer);
  std::printf("rect=%ld,%ld,%ld,%ld\n", outer.left, outer.top, outer.right - outer.left,
              outer.bottom - outer.top);
}

void PrintClient(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("client=%ld,%ld,%ld,%ld\n", origin.x, origin.y, client.right, client.bottom);
}

int Box(const std::string& caption) {
  const HWND box = WaitFor(caption, true);
  std::vector<HWND> children;
  EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&children));
  std::string buttons;
  for (HWND child : children) {
    const std::string kind = ClassOf(child);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (kind == "Static" && (style & SS_TYPEMASK) != SS_ICON && !TextOf(child).empty()) {
      std::printf("text=%s\n", TextOf(child).c_str());
    }
    if (kind == "Button" && IsWindowVisible(child)) {
      if (!buttons.empty()) buttons += ',';
      buttons += TextOf(child);
    }
  }
  std::printf("buttons=%s\n", buttons.c_str());
  std::printf("form=%s\n", FindWindowA(nullptr, "Form1") != nullptr ? "exists" : "none");
  PrintRect(box);
  return 0;
}

int Form(const std::string& caption) {
  const HWND window = WaitFor(caption, false);
  std::printf("class=%s\n", ClassOf(window).c_str());
  const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  if ((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW) {
    std::printf("style=overlapped\n");
  } else {
    std::printf("style=%08lX\n", style);
  }
  PrintRect(window);
  PrintClient(window);
  return 0;
}

int Repaint(const std::string& caption) {
  const HWND window = WaitFor(caption, false);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  for (int attempt = 0; attempt < 100 && GetUpdateRect(window, nullptr, FALSE); ++attempt) {
    Sleep(50);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "box" && argc == 3) return Box(argv[2]);
  if (mode == "form" && argc == 3) return Form(argv[2]);
  if (mode == "repaint" && argc == 3) return Repaint(argv[2]);
  if (mode == "button-face" && argc == 2) {
    const COLORREF color = GetSysColor(COLOR_BTNFACE);
    std::printf("%02X%02X%02X\n", GetRValue(color), GetGValue(color), GetBValue(color));
    return 0;
  }
  std::fprintf(stderr, "usage: window_probe box|form|repaint CAPTION, or button-face\n");
  return 2;
}
