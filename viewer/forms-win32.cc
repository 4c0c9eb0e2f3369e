// The window layer on the plain Win32 API.
#include <cxxabi.h>
#include <windows.h>

#include <cstdlib>
#include <typeinfo>
#include <vector>

#include "forms.h"

namespace {

// The application window: hidden from view (no size, off the screen) but visible to the shell,
// so that it carries the program's taskbar button, labelled with the title. It owns the forms
// (an owned window gets no button of its own) and the error boxes. Minimising the main form
// minimises this window, which hides the form until the button restores it.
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
      // Clicking the button of a restored program activates this window: pass it on, once
      // the activation is over, to the form, which takes the keys.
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

// Made on first use: an error box may come before the main form.
HWND ApplicationWindow() {
  if (application_window != nullptr) return application_window;
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = ApplicationProcedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  window_class.lpszClassName = "TApplication";
  RegisterClassExA(&window_class);
  // A popup keeps its zero size (an overlapped window would be given a minimum one).
  application_window =
      CreateWindowExA(0, window_class.lpszClassName, Application->Title.c_str(),
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, -32000, -32000, 0, 0,
                      nullptr, nullptr, window_class.hInstance, nullptr);
  if (application_window != nullptr) ShowWindow(application_window, SW_SHOWNOACTIVATE);
  return application_window;
}

// A form's window class is named after the form's class, as the framework does ("TForm1"):
// its dynamic type, so only once the derived form's constructor has run.
std::string ClassNameOf(const TForm& form) {
  const char* mangled = typeid(form).name();
  int status = 0;
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string result = status == 0 ? name : mangled;
  std::free(name);
  return result;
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

}  // namespace

struct TForm::Native {
  TForm& form;
  HWND window = nullptr;
  std::vector<ShownPicture> pictures;

  explicit Native(TForm& owner) : form(owner) {}

  // Registers the form's window class and creates the window where designed, hidden, owned by
  // the application window.
  bool Create() {
    const std::string class_name = ClassNameOf(form);
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProcedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = class_name.c_str();
    RegisterClassExA(&window_class);
    for (TImage* image : form.images_) {
      pictures.emplace_back(*image);
      pictures.back().Update();
    }
    window = CreateWindowExA(0, window_class.lpszClassName, form.Caption.c_str(),
                             WS_OVERLAPPEDWINDOW, form.Left, form.Top, form.Width, form.Height,
                             ApplicationWindow(), nullptr, window_class.hInstance, this);
    return window != nullptr;
  }

  void Refresh(const TImage& image) {
    for (ShownPicture& picture : pictures) {
      if (picture.image != &image) continue;
      picture.Update();
      if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
    }
  }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      SetWindowLongPtrA(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* native = reinterpret_cast<Native*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (native == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        for (const ShownPicture& picture : native->pictures) picture.Paint(dc);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_CHAR: {
        // Every typed character; keys that type none (arrows, function keys) never get here.
        TForm& form = native->form;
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
        native->window = nullptr;
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
  }
};

TForm::TForm() : native_(std::make_unique<Native>(*this)) {}

TForm::~TForm() {
  if (native_->window != nullptr) DestroyWindow(native_->window);
  native_.reset();  // the shown pictures refer to the images
  for (TImage* image : images_) delete image;
}

void TImage::Refresh() { parent_->native_->Refresh(*this); }

TApplication::TApplication() {
  std::string path(MAX_PATH, '\0');
  DWORD length;
  // A full buffer may have cut the path short.
  while ((length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  Title = TitleFromPath(path, '\\');
}

void TApplication::Run() {
  if (main_form_ == nullptr || !main_form_->native_->Create()) return;
  main_window = main_form_->native_->window;
  ShowWindow(main_window, SW_SHOWNORMAL);
  UpdateWindow(main_window);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void TApplication::ShowException(const Exception& e) {
  MessageBoxA(ApplicationWindow(), ErrorBoxText(e.Message()).c_str(), Title.c_str(),
              MB_OK | MB_ICONERROR);
}
