#include "fltk_keys.h"

#include <FL/Enumerations.H>

#include <string_view>

namespace {

bool IsKeypad(int key) { return key >= FL_KP && key <= FL_KP_Last; }

// What an ANSI window gets for the character `text` types: Latin-1 as is, '?' past it.
std::optional<char> AnsiCharacter(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (bytes[0] >= 0x20 && bytes[0] < 0x7f) return static_cast<char>(bytes[0]);
  if (bytes[0] == 0xc2 || bytes[0] == 0xc3) {  // U+0080 to U+00FF
    return static_cast<char>((bytes[0] & 0x03) << 6 | (bytes[1] & 0x3f));
  }
  if (bytes[0] >= 0xc4) return '?';
  return std::nullopt;
}

// Ctrl with `key`: the control characters of the US layout, and the characters Windows still
// types with Ctrl.
std::optional<char> WithCtrl(int key, bool shift, const char* text) {
  if (key >= 'a' && key <= 'z') return static_cast<char>(key - 'a' + 1);
  if (key == ' ') return ' ';
  if (key == '[') return '\x1b';
  if (key == '\\') return '\x1c';
  if (key == ']') return '\x1d';
  if (shift && key == '2') return '\0';
  if (shift && (key == '6' || key == '`')) return '\x1e';
  if (shift && key == '-') return '\x1f';
  if (IsKeypad(key) || (key >= 0xc0 && key <= 0xff)) return AnsiCharacter(text);
  return std::nullopt;
}

bool IsLatin1Character(unsigned keysym) {
  return (keysym >= 0x20 && keysym < 0x7f) || (keysym >= 0xa0 && keysym <= 0xff);
}

// Keysyms of characters past Latin-1: the older sets of other scripts (Latin-2 on, Cyrillic,
// Greek, ...), which stop below the dead keys at 0xfe00, and the Unicode ones, 0x1000000 plus the
// code point.
bool IsCharacterPastLatin1(unsigned keysym) {
  return (keysym > 0xff && keysym < 0xfe00) || (keysym > 0x10000ff && keysym <= 0x110ffff);
}

// The letter of the US layout's letter key with this X key code (scan code + 8), or 0.
char UsLetter(unsigned keycode) {
  struct Row {
    unsigned first_keycode;
    std::string_view letters;
  };
  static constexpr Row kRows[] = {{24, "qwertyuiop"}, {38, "asdfghjkl"}, {52, "zxcvbnm"}};
  for (const Row& row : kRows) {
    if (keycode >= row.first_keycode && keycode - row.first_keycode < row.letters.size()) {
      return row.letters[keycode - row.first_keycode];
    }
  }
  return 0;
}

}  // namespace

int KeyInUse(int key, unsigned keysym, unsigned keycode) {
  if (IsLatin1Character(keysym)) return static_cast<int>(keysym);
  if (IsCharacterPastLatin1(keysym) && UsLetter(keycode) != 0) return UsLetter(keycode);
  return key;
}

std::optional<char> TypedCharacter(int key, int state, const char* text) {
  if (state & (FL_ALT | FL_META)) return std::nullopt;
  const bool ctrl = state & FL_CTRL;
  const bool shift = state & FL_SHIFT;
  switch (key) {
    case FL_Enter:
    case FL_KP_Enter:
      if (ctrl && shift) return std::nullopt;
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
  if (key >= 0xff00 && !IsKeypad(key)) return std::nullopt;
  if (shift && (state & FL_NUM_LOCK) &&
      ((key >= FL_KP + '0' && key <= FL_KP + '9') || key == FL_KP + '.')) {
    return std::nullopt;
  }
  if (ctrl) return WithCtrl(key, shift, text);
  return AnsiCharacter(text);
}
