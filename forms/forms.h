#pragma once
// Our small stand-in for the window framework the viewer is written against:
//  - TApplication: the title from the executable's name, the main form, the message loop and
//    the error box for an exception that leaves a form's creation event;
//  - TForm: a top-level window with its layout, creation event and key-press event;
//  - TImage: an image control that shows its picture unscaled at its top-left corner.
// forms.cc holds what is the same everywhere; a backend (forms-fltk.cc or forms-win32.cc)
// defines the block `forms_backend` at the end, and nothing else.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing_area.h"
#include "exceptions.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TForm;
namespace forms_backend {
class FormWindow;
}

// An image control, a child of its form at (Left, Top) of the client area. Its picture is
// created white at the control's size when first drawn on; until then it shows the form's
// background.
class TImage : public TObject, public PictureArea {
 public:
  TImage(TForm* Parent, int Left, int Top, int Width, int Height);
  void Refresh() override;

  const int Left;
  const int Top;

 private:
  TForm* parent_;
};

// A top-level window. A derived form sets its layout and events and creates its controls in
// its constructor; TApplication::CreateForm then raises OnCreate. The background is the
// system's button-face colour.
class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;

  int Left = 0;
  int Top = 0;
  int Width = 0;  // outer size, frame and caption included
  int Height = 0;
  std::string Caption;
  bool KeyPreview = false;  // the form sees every typed character before its controls
  TNotifyEvent OnCreate;
  TKeyPressEvent OnKeyPress;

  const std::vector<TImage*>& Images() const { return images_; }

 private:
  friend class TApplication;
  friend class TImage;
  std::vector<TImage*> images_;  // owned by the form
  std::unique_ptr<forms_backend::FormWindow> window_;
};

// The application object.
class TApplication : public TObject {
 public:
  // Computes Title from the path the program was started by.
  void Initialize();
  // Creates a form of class T into `form` and raises its OnCreate; an exception leaving the
  // handler is shown by ShowException (memory that ran out as "Out of memory") and creation goes
  // on. The first form is the main form.
  template <class T>
  void CreateForm(T*& form) {
    form = new T();
    Created(form);
  }
  // Creates the main form's window, shows it and runs the message loop until it is closed.
  void Run();
  // A modal error box owned by the application: ErrorBoxText(message), captioned with Title,
  // the stop icon and one OK button.
  void ShowException(const Exception& e);

  std::string Title;

 private:
  void Created(TForm* form);
  TForm* main_form_ = nullptr;
};

extern TApplication* Application;

// The title for an executable's path: the part after the last `separator`, cut before its first
// ".", every letter after the first in lower case ("C:\Tools\MYVIEW.EXE" gives "Myview").
std::string TitleFromPath(const std::string& path, char separator);

// Ends the program with status 1 and "nevrikplot: " + reason on standard error, for a window
// that cannot be created (no display, no desktop): without it nothing at all would be shown.
[[noreturn]] void WindowFailure(const std::string& reason);

// What a backend defines. A missing or misspelt definition fails to compile (a FormWindow that
// leaves a function pure) or to link, by the name below.
namespace forms_backend {

// A form's window. It is made with the form, but creates the platform's window only in Run, so
// the creation event (which runs before) draws into the images alone.
class FormWindow {
 public:
  virtual ~FormWindow() = default;
  // Takes the image's picture again and repaints it, once the platform's window exists.
  virtual void Refresh(const TImage& image) = 0;
  // Creates the window from the form's layout, hidden, taking each image's picture; shows it
  // with `title` on the program's taskbar entry and runs the message loop until it is closed.
  // Calls WindowFailure when the window cannot be created.
  virtual void Run(const std::string& title) = 0;
};
std::unique_ptr<FormWindow> NewFormWindow(TForm& form);

// The path the program was started by, and the separator of its folders.
std::string ProgramPath();
extern const char kPathSeparator;
// `name` with every letter after the first in lower case, by the platform's own rules.
std::string LowerAfterFirst(const std::string& name);
// The modal error box: `text`, captioned `title`, the stop icon and one OK button.
void ShowErrorBox(const std::string& text, const std::string& title);

}  // namespace forms_backend
