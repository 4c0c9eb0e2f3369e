// The window layer on FLTK 1.3.
#include "forms-fltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "forms.h"

std::optional<char> TypedCharacter(int key, int state, const char* text) {
  if (state & (FL_ALT | FL_META)) return std::nullopt;
  const bool ctrl = state & FL_CTRL;
  switch (key) {
    case FL_Enter:
    case FL_KP_Enter:
      return ctrl ? '\n' : '\r';
    case FL_Escape:
      return '\x1b';
    case FL_BackSpace:
      return ctrl ? '\x7f' : '\b';
    case FL_Tab:
      if (ctrl) return std::nullopt;
      return '\t';
  }
  // FLTK's other keys from 0xff00 on type nothing, but for the keypad's.
  if (key >= 0xff00 && !(key >= FL_KP && key <= FL_KP_Last)) return std::nullopt;
  if (ctrl) {
    if (key >= 'a' && key <= 'z') return static_cast<char>(key - 'a' + 1);
    // The other control characters of the US layout, which the test displays use.
    const bool shift = state & FL_SHIFT;
    if (key == ' ') return ' ';
    if (!shift && key == '[') return '\x1b';
    if (!shift && key == '\\') return '\x1c';
    if (!shift && key == ']') return '\x1d';
    if (shift && key == '2') return '\0';
    if (shift && key == '6') return '\x1e';
    if (shift && key == '-') return '\x1f';
    return std::nullopt;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (bytes[0] >= 0x20 && bytes[0] < 0x7f) return static_cast<char>(bytes[0]);
  if (bytes[0] == 0xc2 || bytes[0] == 0xc3) {  // U+0080 to U+00FF
    return static_cast<char>((bytes[0] & 0x03) << 6 | (bytes[1] & 0x3f));
  }
  if (bytes[0] >= 0xc4) return '?';
  return std::nullopt;
}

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

// A form's window: a key that types a character raises the form's key-press event, and the
// window manager's close hides it, which ends the message loop.
class FormWindow : public Fl_Window {
 public:
  FormWindow(TForm& form)
      : Fl_Window(form.Left, form.Top, form.Width - 2 * kFrameWidth,
                  form.Height - kCaptionHeight - 2 * kFrameWidth),
        form_(form) {}

 private:
  int handle(int event) override {
    // Every key is taken here, before FLTK's own use of Escape (close, also with Alt) and Tab
    // (navigation); one that types no character does nothing.
    if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
      std::optional<char> key =
          TypedCharacter(Fl::event_key(), Fl::event_state(), Fl::event_text());
      if (key && form_.OnKeyPress) form_.OnKeyPress(&form_, *key);
      return 1;
    }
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

}  // namespace

struct TForm::Native {
  std::unique_ptr<FormWindow> window;
  std::vector<PictureWidget*> pictures;  // children of the window

  // Builds the window from the form's layout, hidden, and takes each image's picture now.
  // The title is the window's icon name (what a taskbar shows; kept by pointer, as the
  // application's Title outlives every window) and its X class.
  void Create(TForm& form, const char* title) {
    window = std::make_unique<FormWindow>(form);
    window->copy_label(form.Caption.c_str());
    window->iconlabel(title);
    window->xclass(title);
    window->color(FL_BACKGROUND_COLOR);
    for (TImage* image : form.images_) {
      pictures.push_back(new PictureWidget(*image));
      pictures.back()->Update();
    }
    // Resizing moves and stretches only this invisible corner box, so the controls stay put.
    auto* corner = new Fl_Box(window->w() - 1, window->h() - 1, 1, 1);
    corner->hide();
    window->resizable(corner);
    window->size_range(1, 1);
    window->end();
  }

  void Refresh(const TImage& image) {
    for (PictureWidget* picture : pictures) {
      if (&picture->Image() == &image) picture->Update();
    }
  }
};

// The display is opened here, before the creation event draws: Xlib then reads its input-method
// tables with getc, byte by byte, which costs a lock a byte, some milliseconds in all, once the
// process has had a second thread (drawing a large scene starts some).
TForm::TForm() : native_(std::make_unique<Native>()) { fl_open_display(); }

TForm::~TForm() {
  native_.reset();  // the widgets refer to the images
  for (TImage* image : images_) delete image;
}

void TImage::Refresh() { parent_->native_->Refresh(*this); }

// The path as started (a link keeps its own name), else the executable's.
TApplication::TApplication() {
  std::string path;
  std::getline(std::ifstream("/proc/self/cmdline", std::ios::binary), path, '\0');
  if (path.empty()) {
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
    if (length > 0) path.assign(target, static_cast<size_t>(length));
  }
  Title = TitleFromPath(path, '/');
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  TForm::Native& native = *main_form_->native_;
  native.Create(*main_form_, Title.c_str());
  native.window->show();
  while (native.window->shown()) Fl::wait();
}

// FLTK's own box: Enter, Space on the focused button, Escape and the close box dismiss it;
// other keys do nothing.
void TApplication::ShowException(const Exception& e) {
  static const Fl_Boxtype stop_icon = [] {
    Fl::set_boxtype(FL_FREE_BOXTYPE, DrawStopIcon, 0, 0, 0, 0);
    return FL_FREE_BOXTYPE;
  }();
  Fl_Widget* icon = fl_message_icon();  // builds the box, not yet shown
  icon->box(stop_icon);
  icon->labeltype(FL_NO_LABEL);
  icon->window()->xclass(Title.c_str());
  fl_close = "OK";
  fl_message_title(Title.c_str());
  fl_alert("%s", ErrorBoxText(e.Message()).c_str());
}
