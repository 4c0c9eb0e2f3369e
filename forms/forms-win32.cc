// The window layer on the plain Win32 API.
#include <windows.h>

#include <string>
#include <typeinfo>
#include <vector>
#if defined(__GNUC__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "forms.h"

namespace {

// Registers a window class of the program, with its icon: the exe's icon resource 1, else the
// system's application icon.
void RegisterWindowClass(const std::string& name, WNDPROC procedure, HBRUSH background) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  if (window_class.hIcon == nullptr) window_class.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  window_class.hbrBackground = background;
  window_class.lpszClassName = name.c_str();
  RegisterClassExA(&window_class);
}

// The reason the system gives for the last failure, if any.
std::string LastError(const char* what) {
  const DWORD code = GetLastError();
  std::string reason = what;
  char text[512] = {};
  if (code != 0 && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr) > 0) {
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
      message.pop_back();
    }
    reason += ": " + message;
  }
  return reason;
}

// The application window carries the program's taskbar button, labelled with the title, and
// owns the forms (an owned window gets no button of its own) and the error boxes. A taskbar
// shows a button only for a shown window, so it is shown; the system maps it for a desktop only
// when it covers some of the screen, so it has a size, at the screen's corner, and a window
// region that holds nothing, so it never shows a pixel nor takes a click. Minimising the main
// form minimises this window, which hides the form until the button restores it.
HWND application_window = nullptr;
HWND main_window = nullptr;  // the shown main form, which follows this window's state
constexpr UINT kActivateMainForm = WM_APP;

LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (main_window != nullptr && wparam == SIZE_MINIMIZED) ShowWindow(main_window, SW_HIDE);
      if (main_window != nullptr && wparam == SIZE_RESTORED) {
        ShowWindow(main_window, SW_SHOW);
        PostMessageA(window, kActivateMainForm, 0, 0);
      }
      return DefWindowProcA(window, message, wparam, lparam);
    case WM_ACTIVATE:
      // Clicking the button of a restored program, or a window manager's focus, activates this
      // window: pass it on, once the activation is over, to the form, which takes the keys.
      if (LOWORD(wparam) != WA_INACTIVE && !IsIconic(window)) {
        PostMessageA(window, kActivateMainForm, 0, 0);
      }
      return DefWindowProcA(window, message, wparam, lparam);
    case kActivateMainForm:
      if (main_window != nullptr && IsWindowVisible(main_window)) SetActiveWindow(main_window);
      return 0;
    case WM_CLOSE:
      // The taskbar button's Close closes the main form; until it exists there is nothing to
      // close (an error box is up, and it has disabled this window).
      if (main_window != nullptr) PostMessageA(main_window, WM_CLOSE, 0, 0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

// Made on first use, captioned `title`: an error box may come before the main form.
HWND ApplicationWindow(const std::string& title) {
  if (application_window != nullptr) return application_window;
  RegisterWindowClass("TApplication", ApplicationProcedure, nullptr);
  SetLastError(0);  // the creation may fail without saying why
  application_window = CreateWindowExA(0, "TApplication", title.c_str(),
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 1,
                                       1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (application_window == nullptr) WindowFailure(LastError("cannot create the window"));
  SetWindowRgn(application_window, CreateRectRgn(0, 0, 0, 0), FALSE);
  ShowWindow(application_window, SW_SHOWNOACTIVATE);
  return application_window;
}

// A form's window class is named after the form's class, as the framework does ("TForm1"):
// its dynamic type, so only once the derived form's constructor has run. The type's name is
// the compiler's: mangled under the Itanium ABI (GCC, Clang), "class TForm1" under MSVC.
std::string ClassNameOf(const TForm& form) {
  const char* name = typeid(form).name();
#if defined(__GNUC__)
  int status = 0;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  const std::string result = status == 0 ? demangled : name;
  std::free(demangled);
  return result;
#else
  const std::string result = name;
  const size_t blank = result.rfind(' ');
  return blank == std::string::npos ? result : result.substr(blank + 1);
#endif
}

// An image control's picture as a 32-bit top-down DIB, taken from the picture when it changes
// so that painting only copies it.
struct ShownPicture {
  explicit ShownPicture(const TImage& shown) : image(&shown) {}

  const TImage* image;
  BITMAPINFO info{};
  std::vector<uint32_t> pixels;  // 0x00RRGGBB: the DIB's blue, green, red, unused bytes

  void Update() {
    const RasterCanvas* picture = image->Picture();
    if (picture == nullptr) return;
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture->Width();
    info.bmiHeader.biHeight = -picture->Height();  // negative: the top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.clear();
    pixels.reserve(picture->Pixels().size());
    for (const TColor color : picture->Pixels()) {
      pixels.push_back((color & 0x0000FF) << 16 | (color & 0x00FF00) | (color & 0xFF0000) >> 16);
    }
  }

  // Without a picture nothing is drawn, so the window's background shows.
  void Paint(HDC dc) const {
    if (pixels.empty()) return;
    const int width = info.bmiHeader.biWidth;
    const int height = -info.bmiHeader.biHeight;
    SetDIBitsToDevice(dc, image->Left, image->Top, width, height, 0, 0, 0, height, pixels.data(),
                      &info, DIB_RGB_COLORS);
  }
};

class Win32FormWindow : public forms_backend::FormWindow {
 public:
  explicit Win32FormWindow(TForm& form) : form_(form) {}

  ~Win32FormWindow() override {
    if (window_ != nullptr) DestroyWindow(window_);
  }

  void Refresh(const TImage& image) override {
    for (ShownPicture& picture : pictures_) {
      if (picture.image != &image) continue;
      picture.Update();
      if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
    }
  }

  // The window where designed, owned by the application window.
  void Run(const std::string& title) override {
    const std::string class_name = ClassNameOf(form_);
    RegisterWindowClass(class_name, WindowProcedure, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    for (TImage* image : form_.Images()) {
      pictures_.emplace_back(*image);
      pictures_.back().Update();
    }
    const HWND owner = ApplicationWindow(title);
    SetLastError(0);
    window_ = CreateWindowExA(0, class_name.c_str(), form_.Caption.c_str(), WS_OVERLAPPEDWINDOW,
                              form_.Left, form_.Top, form_.Width, form_.Height, owner, nullptr,
                              GetModuleHandleA(nullptr), this);
    if (window_ == nullptr) WindowFailure(LastError("cannot create the window"));
    main_window = window_;
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      SetWindowLongPtrA(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32FormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        for (const ShownPicture& picture : self->pictures_) picture.Paint(dc);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_CHAR: {
        // Every typed character; keys that type none (arrows, function keys) never get here.
        TForm& form = self->form_;
        char key = static_cast<char>(wparam);
        if (form.OnKeyPress) form.OnKeyPress(&form, key);
        return 0;
      }
      case WM_SYSCOMMAND:
        // The main form minimises to the taskbar button, which is the application window's.
        if ((wparam & 0xFFF0) == SC_MINIMIZE && window == main_window) {
          ShowWindow(application_window, SW_MINIMIZE);
          return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
      case WM_DESTROY:
        if (window == main_window) main_window = nullptr;
        self->window_ = nullptr;
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
  }

  TForm& form_;
  HWND window_ = nullptr;
  std::vector<ShownPicture> pictures_;
};

// The ANSI code page's text as UTF-16, and back.
std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');  // never more UTF-16 units than bytes
  wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}

std::string Ansi(const std::wstring& wide) {
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(length, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

}  // namespace

namespace forms_backend {

std::unique_ptr<FormWindow> NewFormWindow(TForm& form) {
  return std::make_unique<Win32FormWindow>(form);
}

std::string ProgramPath() {
  std::string path(MAX_PATH, '\0');
  DWORD length;
  // A full buffer may have cut the path short.
  while ((length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  return path;
}

const char kPathSeparator = '\\';

// The system's own lowering of wide characters, after the first (a surrogate pair counts as
// one), on the name in the ANSI code page (UTF-8 under the program's manifest).
std::string LowerAfterFirst(const std::string& name) {
  std::wstring wide = Wide(name);
  const size_t first = wide.size() > 1 && IS_HIGH_SURROGATE(wide[0]) ? 2 : 1;
  if (wide.size() <= first) return name;
  CharLowerBuffW(wide.data() + first, static_cast<DWORD>(wide.size() - first));
  return Ansi(wide);
}

void ShowErrorBox(const std::string& text, const std::string& title) {
  MessageBoxA(ApplicationWindow(title), text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace forms_backend
