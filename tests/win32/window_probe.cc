// Reports on another process's windows, as any Windows program sees them. Waits up to 30 s for
// the window it is asked about. Usage:
//   window_probe box CAPTION     the message box captioned CAPTION: "text=...", "buttons=...",
//                                "form=none" when no window captioned Form1 exists yet,
//                                "rect=LEFT,TOP,WIDTH,HEIGHT" on the screen, and its owner
//   window_probe form CAPTION    the top-level window captioned CAPTION: "class=...",
//                                "style=overlapped" or the style in hex,
//                                "rect=LEFT,TOP,WIDTH,HEIGHT", "client=X,Y,WIDTH,HEIGHT" on the
//                                screen, "taskbar=yes|no" (whether it has a taskbar button),
//                                and its owner
//   window_probe state CAPTION   that window, shown or not: "shown=yes|no", "iconic=yes|no",
//                                "owner.iconic=yes|no"
//   window_probe send CAPTION form|owner minimize|restore|close
//                                posts that window or its owner what the minimise box, the
//                                taskbar button or its Close send: WM_SYSCOMMAND
//   window_probe repaint CAPTION  has that window erase and repaint all of itself, and waits
//                                until it has
//   window_probe button-face     the system's button-face colour as RRGGBB
// The owner's facts: "owner=HANDLE" (or "owner=none"), "owner.caption=...", "owner.class=...",
// "owner.process=same|other" (the owned window's process or another) and "owner.taskbar=yes|no".
// Captions are read and written in UTF-8, whatever the ANSI code page.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(length > 0 ? length - 1 : 0);
  return utf8;
}

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size() + 1, L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(),
                                  static_cast<int>(wide.size())));
  if (!wide.empty()) wide.pop_back();  // the terminating zero
  return wide;
}

std::string ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return Utf8(name);
}

std::string TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return Utf8(text);
}

HWND Find(const std::string& caption, bool box = false) {
  // FindWindow compares captions without sending messages to windows that may be busy.
  return FindWindowW(box ? L"#32770" : nullptr, Wide(caption).c_str());
}

HWND WaitFor(const std::string& caption, bool box) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    const HWND window = Find(caption, box);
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

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

// The shell's rule: a shown window gets a taskbar button when it asks for one, or when it is
// neither owned nor a tool window.
bool HasTaskbarButton(HWND window) {
  const auto extended = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  if (!IsWindowVisible(window)) return false;
  if (extended & WS_EX_APPWINDOW) return true;
  return GetWindow(window, GW_OWNER) == nullptr && !(extended & WS_EX_TOOLWINDOW);
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

void PrintOwner(HWND window) {
  const HWND owner = GetWindow(window, GW_OWNER);
  if (owner == nullptr) {
    std::printf("owner=none\n");
    return;
  }
  std::printf("owner=%p\n", static_cast<void*>(owner));
  std::printf("owner.caption=%s\n", TextOf(owner).c_str());
  std::printf("owner.class=%s\n", ClassOf(owner).c_str());
  std::printf("owner.process=%s\n", ProcessOf(owner) == ProcessOf(window) ? "same" : "other");
  std::printf("owner.taskbar=%s\n", YesNo(HasTaskbarButton(owner)));
}

HWND Existing(const std::string& caption) {
  const HWND window = Find(caption);
  if (window == nullptr) {
    std::printf("no window captioned %s\n", caption.c_str());
    std::exit(1);
  }
  return window;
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
  std::printf("form=%s\n", Find("Form1") != nullptr ? "exists" : "none");
  PrintRect(box);
  PrintOwner(box);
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
  std::printf("taskbar=%s\n", YesNo(HasTaskbarButton(window)));
  PrintOwner(window);
  return 0;
}

int State(const std::string& caption) {
  const HWND window = Existing(caption);
  std::printf("shown=%s\n", YesNo(IsWindowVisible(window)));
  std::printf("iconic=%s\n", YesNo(IsIconic(window)));
  const HWND owner = GetWindow(window, GW_OWNER);
  std::printf("owner.iconic=%s\n", YesNo(owner != nullptr && IsIconic(owner)));
  return 0;
}

int Send(const std::string& caption, const std::string& target, const std::string& command) {
  const HWND form = Existing(caption);
  const HWND window = target == "owner" ? GetWindow(form, GW_OWNER) : form;
  const WPARAM code = command == "minimize"  ? SC_MINIMIZE
                      : command == "restore" ? SC_RESTORE
                                             : SC_CLOSE;
  return window != nullptr && PostMessageA(window, WM_SYSCOMMAND, code, 0) ? 0 : 1;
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

int main() {
  int argc = 0;
  wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(wide_argv[i]));
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "box" && argc == 3) return Box(argv[2]);
  if (mode == "form" && argc == 3) return Form(argv[2]);
  if (mode == "state" && argc == 3) return State(argv[2]);
  if (mode == "send" && argc == 5) return Send(argv[2], argv[3], argv[4]);
  if (mode == "repaint" && argc == 3) return Repaint(argv[2]);
  if (mode == "button-face" && argc == 2) {
    const COLORREF color = GetSysColor(COLOR_BTNFACE);
    std::printf("%02X%02X%02X\n", GetRValue(color), GetGValue(color), GetBValue(color));
    return 0;
  }
  std::fprintf(stderr,
               "usage: window_probe box|form|state|repaint CAPTION, send CAPTION form|owner "
               "minimize|restore|close, or button-face\n");
  return 2;
}
