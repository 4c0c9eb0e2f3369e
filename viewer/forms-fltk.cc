// The window layer on FLTK 1.3.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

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
    rgb_.clear();
    rgb_.reserve(picture->Pixels().size() * 3);
    for (TColor color : picture->Pixels()) {
      rgb_.push_back(static_cast<uchar>(color));
      rgb_.push_back(static_cast<uchar>(color >> 8));
      rgb_.push_back(static_cast<uchar>(color >> 16));
    }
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
  std::vector<uchar> rgb_;
};

// A form's window: every typed character goes to the form's key-press event, and the window
// manager's close hides it, which ends the message loop.
class FormWindow : public Fl_Window {
 public:
  FormWindow(TForm& form)
      : Fl_Window(form.Left, form.Top, form.Width - 2 * kFrameWidth,
                  form.Height - kCaptionHeight - 2 * kFrameWidth),
        form_(form) {}

 private:
  int handle(int event) override {
    // Handled before FLTK's own use of Escape (close) and Tab (navigation).
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_length() > 0) {
      char key = Fl::event_text()[0];
      if (form_.OnKeyPress) form_.OnKeyPress(&form_, key);
      return 1;
    }
    return Fl_Window::handle(event);
  }

  TForm& form_;
};

// The stop icon: a red disc with a white cross.
class StopIcon : public Fl_Widget {
 public:
  StopIcon(int x, int y, int size) : Fl_Widget(x, y, size, size) {}

 private:
  void draw() override {
    fl_color(FL_RED);
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, w() / 8);
    const int inset = w() * 3 / 10;
    fl_line(x() + inset, y() + inset, x() + w() - inset, y() + h() - inset);
    fl_line(x() + w() - inset, y() + inset, x() + inset, y() + h() - inset);
    fl_line_style(0);
  }
};

void HideWindowOf(Fl_Widget* widget, void*) { widget->window()->hide(); }

}  // namespace

struct TForm::Native {
  std::unique_ptr<FormWindow> window;
  std::vector<PictureWidget*> pictures;  // children of the window

  // Builds the window from the form's layout and shows it where designed.
  void Show(TForm& form, const char* window_class) {
    window = std::make_unique<FormWindow>(form);
    window->copy_label(form.Caption.c_str());
    window->xclass(window_class);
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
    window->show();
  }

  void Refresh(const TImage& image) {
    for (PictureWidget* picture : pictures) {
      if (&picture->Image() == &image) picture->Update();
    }
  }
};

TForm::TForm() : native_(std::make_unique<Native>()) {}

TForm::~TForm() {
  native_.reset();  // the widgets refer to the images
  for (TImage* image : images_) delete image;
}

void TImage::Refresh() { parent_->native_->Refresh(*this); }

TApplication::TApplication() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  Title = TitleFromPath(std::string(path, length > 0 ? static_cast<size_t>(length) : 0), '/');
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  TForm::Native& native = *main_form_->native_;
  native.Show(*main_form_, Title.c_str());
  while (native.window->shown()) Fl::wait();
}

void TApplication::ShowException(const Exception& e) {
  const std::string text = ErrorBoxText(e.Message());
  constexpr int kMargin = 12;
  constexpr int kIconSize = 32;
  constexpr int kButtonWidth = 75;
  constexpr int kButtonHeight = 25;

  fl_open_display();  // for the font's measures
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int text_width = 0;
  int text_height = 0;
  fl_measure(text.c_str(), text_width, text_height, 0);
  text_height = std::max(text_height, kIconSize);
  const int width = std::max(3 * kMargin + kIconSize + text_width, 2 * kMargin + kButtonWidth);
  const int height = 3 * kMargin + text_height + kButtonHeight;

  Fl_Window box((Fl::w() - width) / 2, (Fl::h() - height) / 2, width, height);
  box.copy_label(Title.c_str());
  box.xclass(Title.c_str());
  new StopIcon(kMargin, kMargin, kIconSize);
  auto* message = new Fl_Box(2 * kMargin + kIconSize, kMargin, text_width, text_height);
  message->copy_label(text.c_str());
  message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* ok = new Fl_Return_Button((width - kButtonWidth) / 2, height - kMargin - kButtonHeight,
                                  kButtonWidth, kButtonHeight, "OK");
  ok->callback(HideWindowOf);
  box.end();
  // Escape and the window manager's close run the window's default callback, which hides it.
  box.set_modal();
  box.show();
  while (box.shown()) Fl::wait();
}
