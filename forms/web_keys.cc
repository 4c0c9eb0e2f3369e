#include "web_keys.h"

namespace {

// The one character `key` holds, or none when it is a key's name or more than one character.
std::optional<char32_t> OnlyCharacter(const std::string& key) {
  if (key.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(key[0]);
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xf0 ? 4
                        : lead >= 0xe0 ? 3
                        : lead >= 0xc0 ? 2
                                       : 0;
  if (length == 0 || key.size() != length) return std::nullopt;
  char32_t value = length == 1 ? lead : lead & (0x7f >> length);
  for (size_t k = 1; k < length; ++k) value = value << 6 | (key[k] & 0x3f);
  return value;
}

// What an ANSI window gets for a character: Latin-1 as is, '?' past it.
std::optional<char> AnsiCharacter(char32_t character) {
  if (character < 0x20 || character == 0x7f) return std::nullopt;
  return character <= 0xff ? static_cast<char>(character) : '?';
}

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Ctrl with the key that types `character`: the control characters of the US layout, and the
// characters Windows still types with Ctrl.
std::optional<char> WithCtrl(char32_t character, const KeyboardEvent& event) {
  if (IsAsciiLetter(character)) return static_cast<char>(character & 0x1f);
  if (character >= 0xc0 && character <= 0xff) return static_cast<char>(character);
  // A letter key of a layout whose letters are not Latin: its virtual key is the US layout's.
  if (character > 0xff && event.code.size() == 4 && event.code.starts_with("Key")) {
    return static_cast<char>(event.code[3] & 0x1f);
  }
  if (event.code.starts_with("Numpad")) return AnsiCharacter(character);
  switch (character) {
    case ' ':
      return ' ';
    case '[':
    case '{':
      return '\x1b';
    case '\\':
    case '|':
      return '\x1c';
    case ']':
    case '}':
      return '\x1d';
  }
  if (event.shift) {
    if (character == '@') return '\0';
    if (character == '^' || character == '~') return '\x1e';
    if (character == '_') return '\x1f';
  }
  return std::nullopt;
}

}  // namespace

std::optional<char> TypedCharacter(const KeyboardEvent& event) {
  const std::optional<char32_t> character = OnlyCharacter(event.key);
  if (event.alt_graph) return character ? AnsiCharacter(*character) : std::nullopt;
  if (event.alt || event.meta) return std::nullopt;
  if (event.key == "Enter") {
    if (event.ctrl && event.shift) return std::nullopt;
    return event.ctrl ? '\n' : '\r';
  }
  if (event.key == "Escape") return '\x1b';
  if (event.key == "Backspace") return event.ctrl ? '\x7f' : '\b';
  if (event.key == "Tab") {
    if (event.ctrl) return std::nullopt;
    return '\t';
  }
  if (!character) return std::nullopt;  // a named key
  if (event.ctrl) return WithCtrl(*character, event);
  return AnsiCharacter(*character);
}
