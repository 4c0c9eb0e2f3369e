// The window layer in a web browser (emscripten): a form's window is a part of the page, made and
// drawn by forms-web.js; the browser's own event loop is the message loop.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "forms.h"
#include "number_reader.h"
#include "scene_file.h"
#include "web_keys.h"

// forms-web.js
extern "C" {
void nevrik_window_create(const char* title, int client_width, int client_height);
void nevrik_window_add_picture(int left, int top, int width, int height);
void nevrik_window_paint(int index, const uint32_t* rgba, int width, int height,
                         const char* description);
void nevrik_window_show();
void nevrik_error_box(const char* text, const char* title);
char* nevrik_lower_after_first(const char* name);  // malloc'd
}

namespace {

// A classic window frame, as on the desktop: the designed outer size less these gives the client
// area; the page draws its own caption above it.
constexpr int kFrameWidth = 4;
constexpr int kCaptionHeight = 19;

// A screen reader's text for the picture: the counts that the scene file the command line names
// begins with, read by the core's own number rules (the picture is drawn, so they read well).
std::string Description() {
  const auto counted = [](int32_t count, const char* what) {
    const int32_t drawn = std::max(count, int32_t{0});
    return std::to_string(drawn) + " " + what + (drawn == 1 ? "" : "s");
  };
  try {
    SceneFile file(ChooseFileName(ProcessCommandLine()));
    NumberReader reader(file);
    const int32_t points = reader.Next();
    const int32_t segments = reader.Next();
    return "The scene: " + counted(points, "point") + " and " + counted(segments, "segment");
  } catch (const Exception&) {
    return "The scene";
  }
}

class WebFormWindow;
WebFormWindow* shown_window = nullptr;  // the main form's, which takes the keys

class WebFormWindow : public forms_backend::FormWindow {
 public:
  explicit WebFormWindow(TForm& form) : form_(form) {}

  void Refresh(const TImage& image) override {
    if (!created_) return;  // Run paints every picture
    const std::vector<TImage*>& images = form_.Images();
    for (size_t i = 0; i < images.size(); ++i) {
      if (images[i] == &image) Paint(static_cast<int>(i));
    }
  }

  // Puts the window on the page, shown once every error box is dismissed, and leaves main to the
  // browser: from here on the page's events drive the program, until a key ends it.
  void Run(const std::string& title) override {
    nevrik_window_create(title.c_str(), form_.Width - 2 * kFrameWidth,
                         form_.Height - kCaptionHeight - 2 * kFrameWidth);
    const std::vector<TImage*>& images = form_.Images();
    for (size_t i = 0; i < images.size(); ++i) {
      nevrik_window_add_picture(images[i]->Left, images[i]->Top, images[i]->Width(),
                                images[i]->Height());
    }
    created_ = true;
    description_ = Description();
    for (size_t i = 0; i < images.size(); ++i) Paint(static_cast<int>(i));
    shown_window = this;
    nevrik_window_show();
    emscripten_exit_with_live_runtime();
  }

  void KeyPress(char key) {
    if (form_.OnKeyPress) form_.OnKeyPress(&form_, key);
  }

 private:
  // The picture as the canvas takes it: red, green, blue and an opaque alpha byte per pixel, which
  // a framework colour (0x00BBGGRR) is in little-endian memory once its top byte is set.
  void Paint(int index) {
    const RasterCanvas* picture = form_.Images()[static_cast<size_t>(index)]->Picture();
    if (picture == nullptr) return;
    std::vector<uint32_t> rgba(picture->Pixels().begin(), picture->Pixels().end());
    for (uint32_t& pixel : rgba) pixel |= 0xFF000000;
    nevrik_window_paint(index, rgba.data(), picture->Width(), picture->Height(),
                        description_.c_str());
  }

  TForm& form_;
  bool created_ = false;
  std::string description_;  // read once, when the window is made: the file does not change
};

}  // namespace

// What forms-web.js calls for a key pressed in the window: the character it types, or -1; then,
// for a character, the key-press event.
extern "C" EMSCRIPTEN_KEEPALIVE int nevrik_typed_character(const char* key, const char* code,
                                                           int modifiers) {
  const std::optional<char> typed =
      TypedCharacter({key, code, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0,
                      (modifiers & 8) != 0, (modifiers & 16) != 0});
  return typed ? static_cast<unsigned char>(*typed) : -1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void nevrik_key_press(int key) {
  if (shown_window != nullptr) shown_window->KeyPress(static_cast<char>(key));
}

namespace forms_backend {

std::unique_ptr<FormWindow> NewFormWindow(TForm& form) {
  return std::make_unique<WebFormWindow>(form);
}

// The page gives the program its own path, decoded, as the path it was started by.
std::string ProgramPath() {
  const std::vector<std::string> arguments = ProcessArguments();
  return arguments.empty() ? std::string() : arguments[0];
}

const char kPathSeparator = '/';

// The browser's own lowering (String.prototype.toLowerCase), after the first character.
std::string LowerAfterFirst(const std::string& name) {
  char* lowered = nevrik_lower_after_first(name.c_str());
  std::string result = lowered;
  std::free(lowered);
  return result;
}

// A browser's thread cannot wait for a dialog: the box is shown at once and this returns, and the
// window, made next, is shown only once every box is dismissed, so the user sees the same order.
void ShowErrorBox(const std::string& text, const std::string& title) {
  nevrik_error_box(text.c_str(), title.c_str());
}

}  // namespace forms_backend
