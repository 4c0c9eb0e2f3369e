// The platform-neutral half of the window layer; each backend supplies the rest.
#include "forms.h"

#include <cctype>

namespace {
TApplication application_object;
}  // namespace

TApplication* Application = &application_object;

std::string TitleFromPath(const std::string& path, char separator) {
  std::string title = path.substr(path.rfind(separator) + 1);  // npos + 1 is 0: the whole path
  title = title.substr(0, title.find('.'));
  for (size_t i = 1; i < title.size(); ++i) {
    title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
  }
  return title;
}

TImage::TImage(TForm* Parent, int Left, int Top, int Width, int Height)
    : PictureArea(Width, Height), Left(Left), Top(Top), parent_(Parent) {
  parent_->images_.push_back(this);
}

void TApplication::Initialize() {}

void TApplication::Created(TForm* form) {
  if (form->OnCreate) {
    try {
      form->OnCreate(form);
    } catch (const Exception& e) {
      ShowException(e);
    }
  }
  if (main_form_ == nullptr) main_form_ = form;
}
