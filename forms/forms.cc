// The platform-neutral half of the window layer; the backend supplies forms_backend.
#include "forms.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
TApplication application_object;
}  // namespace

TApplication* Application = &application_object;

std::string TitleFromPath(const std::string& path, char separator) {
  std::string title = path.substr(path.rfind(separator) + 1);  // npos + 1 is 0: the whole path
  return forms_backend::LowerAfterFirst(title.substr(0, title.find('.')));
}

void WindowFailure(const std::string& reason) {
  std::fprintf(stderr, "nevrikplot: %s\n", reason.c_str());
  std::exit(1);
}

TImage::TImage(TForm* Parent, int Left, int Top, int Width, int Height)
    : PictureArea(Width, Height), Left(Left), Top(Top), parent_(Parent) {
  parent_->images_.push_back(this);
}

void TImage::Refresh() { parent_->window_->Refresh(*this); }

TForm::TForm() : window_(forms_backend::NewFormWindow(*this)) {}

TForm::~TForm() {
  window_.reset();  // the window refers to the images
  for (TImage* image : images_) delete image;
}

void TApplication::Initialize() {
  Title = TitleFromPath(forms_backend::ProgramPath(), forms_backend::kPathSeparator);
}

void TApplication::Created(TForm* form) {
  if (form->OnCreate) {
    try {
      form->OnCreate(form);
    } catch (const Exception& e) {
      ShowException(e);
    } catch (const std::bad_alloc&) {
      // As the framework's EOutOfMemory shows it; the box is shown if it still can be.
      ShowException(Exception("Out of memory"));
    }
  }
  if (main_form_ == nullptr) main_form_ = form;
}

void TApplication::Run() {
  if (main_form_ != nullptr) main_form_->window_->Run(Title);
}

void TApplication::ShowException(const Exception& e) {
  forms_backend::ShowErrorBox(ErrorBoxText(e.Message()), Title);
}
