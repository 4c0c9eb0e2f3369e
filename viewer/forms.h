#pragma once
// Our small stand-in for the window framework the viewer is written against:
//  - TApplication: the title from the executable's name, the main form, the message loop and
//    the error box for an exception that leaves a form's creation event;
//  - TForm: a top-level window with its layout, creation event and key-press event;
//  - TImage: an image control that shows its picture unscaled at its top-left corner.
//
// The library `forms` is forms.cc, shared, and one backend: forms-fltk.cc (FLTK 1.3) or
// forms-win32.cc (plain Win32). A backend defines these seven:
//  - struct TForm::Native: the form's window. Its Create builds the window from the form's
//    layout, hidden, and takes each image's picture then;
//  - TForm() and ~TForm(): make and free the Native; the destructor also deletes the images;
//  - TImage::Refresh(): hands the picture to the form's window, once it has one. The creation
//    event runs before the window exists, so a Refresh there does nothing: the picture drawn
//    in OnCreate is taken when Run creates the window;
//  - TApplication(): sets Title from the path the program was started by;
//  - TApplication::Run(): creates the main form's window (Native::Create), shows it and runs
//    the message loop until it is closed;
//  - TApplication::ShowException(): the modal error box.
// A key press reaches OnKeyPress exactly when Windows would send the window WM_CHAR.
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

  struct Native;  // the backend's window, defined by each backend

 private:
  friend class TApplication;
  friend class TImage;
  std::vector<TImage*> images_;  // owned by the form
  std::unique_ptr<Native> native_;
};

// The application object.
class TApplication : public TObject {
 public:
  TApplication();  // computes Title from the executable's path

  void Initialize();
  // Creates a form of class T into `form` and raises its OnCreate; an exception leaving the
  // handler is shown by ShowException and creation goes on. The first form is the main form.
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
