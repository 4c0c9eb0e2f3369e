// The window layer on FLTK 1.3.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <memory>
#include <vector>

#include "command_line.h"
#include "fltk_icons.h"
#include "fltk_keys.h"
#include "forms.h"

namespace {

// A classic window frame: the designed outer size less these gives the client area.
constexpr int kFrameWidth = 4;
constexpr int kCaptionHeight = 19;

// An image control's picture, unscaled at the control's top-left. Without a picture it draws
// nothing, so the window's background shows.
class PictureWidget : public Fl_Widget {
 public:
  explicit PictureWidget(const TImage& image)
      : Fl_Widget(image.Left, image.Top, image.Width(), image.Height()), image_(image) {}

  const TImage& Image() const { return image_; }

  // Takes a copy of the picture as RGB bytes, the form FLTK paints from, and repaints.
  void Update() {
    const RasterCanvas* picture = image_.Picture();
    if (picture == nullptr) return;
    picture_width_ = picture->Width();
    picture_height_ = picture->Height();
    rgb_ = picture->RgbBytes();
    redraw();
  }

 private:
  void draw() override {
    if (rgb_.empty()) return;
    fl_draw_image(rgb_.data(), x(), y(), picture_width_, picture_height_, 3);
  }

  const TImage& image_;
  int picture_width_ = 0;
  int picture_height_ = 0;
  std::vector<unsigned char> rgb_;
};

// Gives every window that the program shows from now on its icon (_NET_WM_ICON), as each window
// of the Windows build takes the executable's: Form1, and the error box, which a taskbar lists
// on its own. FLTK converts the pictures at once.
void UseProgramIcon() {
  std::vector<std::unique_ptr<Fl_RGB_Image>> pictures;
  std::vector<const Fl_RGB_Image*> icon;
  for (int i = 0; i < kProgramIconSizes; ++i) {
    const IconPicture& picture = kProgramIcon[i];
    pictures.push_back(std::make_unique<Fl_RGB_Image>(picture.rgba, picture.size, picture.size, 4));
    icon.push_back(pictures.back().get());
  }
  Fl_Window::default_icons(icon.data(), kProgramIconSizes);
}

// Asks the window manager to place the window's outer frame, not its client area, at the
// window's position, as Windows places a window. FLTK has just asked to map the window with its
// own hints (the client area's place); these replace them whole, with no round trip, so that
// they reach the server with the map request, before a window manager can read the first ones.
void AskNorthWestGravity(Fl_Window& window) {
  XSizeHints hints{};
  hints.flags = USPosition | PMinSize | PWinGravity;
  hints.x = window.x();
  hints.y = window.y();
  hints.min_width = 1;  // as size_range(1, 1) asks
  hints.min_height = 1;
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(fl_display, fl_xid(&window), &hints);
}

// The key of the key press being handled, read in the keyboard group in use (KeyInUse).
int PressedKey() {
  if (fl_xevent == nullptr || fl_xevent->type != KeyPress) return Fl::event_key();
  const XKeyEvent& press = fl_xevent->xkey;
  KeySym keysym = NoSymbol;
  unsigned int consumed = 0;
  const unsigned int group_alone = XkbBuildCoreState(0, XkbGroupForCoreState(press.state));
  XkbLookupKeySym(press.display, static_cast<KeyCode>(press.keycode), group_alone, &consumed,
                  &keysym);
  return KeyInUse(Fl::event_key(), static_cast<unsigned>(keysym), press.keycode);
}

// A form's window: a key that types a character raises the form's key-press event, and the
// window manager's close hides it, which ends the message loop.
class KeyWindow : public Fl_Window {
 public:
  explicit KeyWindow(TForm& form)
      : Fl_Window(form.Left, form.Top, form.Width - 2 * kFrameWidth,
                  form.Height - kCaptionHeight - 2 * kFrameWidth),
        form_(form) {}

 private:
  int handle(int event) override {
    // Every key is taken here, before FLTK's own use of Escape (close, also with Alt) and Tab
    // (navigation); one that types no character does nothing.
    if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
      std::optional<char> key = TypedCharacter(PressedKey(), Fl::event_state(), Fl::event_text());
      if (key && form_.OnKeyPress) form_.OnKeyPress(&form_, *key);
      return 1;
    }
    // FLTK raises this right after its map request, the first moment the X window exists.
    if (event == FL_SHOW && shown()) AskNorthWestGravity(*this);
    return Fl_Window::handle(event);
  }

  TForm& form_;
};

// The error box's icon restyled as the stop icon: a red disc with a white cross.
void DrawStopIcon(int x, int y, int w, int h, Fl_Color) {
  const int size = std::min(w, h) * 4 / 5;
  x += (w - size) / 2;
  y += (h - size) / 2;
  fl_color(FL_RED);
  fl_pie(x, y, size, size, 0, 360);
  fl_color(FL_WHITE);
  fl_line_style(FL_SOLID | FL_CAP_ROUND, size / 8);
  const int inset = size * 3 / 10;
  fl_line(x + inset, y + inset, x + size - inset, y + size - inset);
  fl_line(x + size - inset, y + inset, x + inset, y + size - inset);
  fl_line_style(0);
}

// The length of the UTF-8 sequence at text[at] (its character into `character`), or 0 when the
// bytes there are not UTF-8 (a stray continuation, a cut sequence, an overlong form, a
// surrogate, past U+10FFFF).
size_t DecodeUtf8(const std::string& text, size_t at, wchar_t& character) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  char32_t value = lead & (0x7f >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    if ((byte & 0xc0) != 0x80) return 0;
    value = value << 6 | (byte & 0x3f);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    return 0;
  }
  character = static_cast<wchar_t>(value);
  return length;
}

void AppendUtf8(std::string& text, wchar_t character) {
  const auto value = static_cast<char32_t>(character);
  if (value < 0x80) {
    text += static_cast<char>(value);
  } else if (value < 0x800) {
    text += static_cast<char>(0xc0 | value >> 6);
    text += static_cast<char>(0x80 | (value & 0x3f));
  } else if (value < 0x10000) {
    text += static_cast<char>(0xe0 | value >> 12);
    text += static_cast<char>(0x80 | (value >> 6 & 0x3f));
    text += static_cast<char>(0x80 | (value & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | value >> 18);
    text += static_cast<char>(0x80 | (value >> 12 & 0x3f));
    text += static_cast<char>(0x80 | (value >> 6 & 0x3f));
    text += static_cast<char>(0x80 | (value & 0x3f));
  }
}

// Puts the shown error box in the middle of the screen, as a box with no visible owner is.
void CentreOnScreen(void* box) {
  auto* window = static_cast<Fl_Window*>(box);
  int x, y, w, h;
  Fl::screen_xywh(x, y, w, h, 0);
  window->position(x + (w - window->w()) / 2, y + (h - window->h()) / 2);
}

// A form's window, made of the form's layout when Run creates it. The display is opened when the
// form is made, before its creation event draws: Xlib then reads its input-method tables with
// getc, byte by byte, which costs a lock a byte, some milliseconds in all, once the process has
// had a second thread (drawing a large scene starts some).
class FltkFormWindow : public forms_backend::FormWindow {
 public:
  explicit FltkFormWindow(TForm& form) : form_(form) { fl_open_display(); }

  void Refresh(const TImage& image) override {
    for (PictureWidget* picture : pictures_) {
      if (&picture->Image() == &image) picture->Update();
    }
  }

  // The title is the window's icon name (what a taskbar shows; kept by pointer, as the
  // application's Title outlives every window) and its X class.
  void Run(const std::string& title) override {
    UseProgramIcon();
    window_ = std::make_unique<KeyWindow>(form_);
    window_->copy_label(form_.Caption.c_str());
    window_->iconlabel(title.c_str());
    window_->xclass(title.c_str());
    window_->color(FL_BACKGROUND_COLOR);
    for (TImage* image : form_.Images()) {
      pictures_.push_back(new PictureWidget(*image));
      pictures_.back()->Update();
    }
    // Resizing moves and stretches only this invisible corner box, so the controls stay put.
    auto* corner = new Fl_Box(window_->w() - 1, window_->h() - 1, 1, 1);
    corner->hide();
    window_->resizable(corner);
    window_->size_range(1, 1);
    window_->end();
    window_->show();
    while (window_->shown()) Fl::wait();
  }

 private:
  TForm& form_;
  std::unique_ptr<KeyWindow> window_;
  std::vector<PictureWidget*> pictures_;  // children of the window
};

}  // namespace

namespace forms_backend {

std::unique_ptr<FormWindow> NewFormWindow(TForm& form) {
  return std::make_unique<FltkFormWindow>(form);
}

// The path as started (a link keeps its own name), else the executable's.
std::string ProgramPath() {
  const std::vector<std::string> arguments = ProcessArguments();
  if (!arguments.empty() && !arguments[0].empty()) return arguments[0];
  char target[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

const char kPathSeparator = '/';

// The name as UTF-8: each character after the first is lowered by the Unicode case rules of the
// C.UTF-8 locale, and bytes that do not form UTF-8 stay as they are.
std::string LowerAfterFirst(const std::string& name) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string lowered;
  bool first = true;
  for (size_t i = 0; i < name.size();) {
    wchar_t character = 0;
    const size_t length = DecodeUtf8(name, i, character);
    if (length == 0) {  // not UTF-8: this byte as it is
      lowered += name[i++];
      first = false;
      continue;
    }
    if (!first && unicode != static_cast<locale_t>(0)) {
      character = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(character), unicode));
    }
    AppendUtf8(lowered, character);
    i += length;
    first = false;
  }
  return lowered;
}

// FLTK's own box: Enter, Space on the focused button, Escape and the close box dismiss it;
// other keys do nothing.
void ShowErrorBox(const std::string& text, const std::string& title) {
  static const Fl_Boxtype stop_icon = [] {
    Fl::set_boxtype(FL_FREE_BOXTYPE, DrawStopIcon, 0, 0, 0, 0);
    return FL_FREE_BOXTYPE;
  }();
  UseProgramIcon();
  Fl_Widget* icon = fl_message_icon();  // builds the box, not yet shown
  icon->box(stop_icon);
  icon->labeltype(FL_NO_LABEL);
  Fl_Window* box = icon->window();
  box->xclass(title.c_str());
  fl_close = "OK";
  fl_message_title(title.c_str());
  fl_message_hotspot(0);
  Fl::add_timeout(0.0, CentreOnScreen, box);  // once shown, when its size fits the text
  fl_alert("%s", text.c_str());
  Fl::remove_timeout(CentreOnScreen, box);
}

}  // namespace forms_backend
