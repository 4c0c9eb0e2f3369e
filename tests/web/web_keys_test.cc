/*
 * Feeds TypedCharacter a table of browser key events and checks which single character, if any,
 * each event types. A row gives the event's strings, the modifiers held and the expected answer;
 * the loop after the table packs them into a KeyboardEvent and compares. Rows share no state, and
 * a mismatch does not stop the ones after it. Expected characters are single bytes: Latin-1 values
 * above ASCII, and '?' for a character past Latin-1.
 */
#include "web_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every flag defaults to false, so a constant or a row names only what is down. Designated
// initializers must follow the declaration order, so reordering these fields breaks the constants
// below.
struct Modifiers {
  bool ctrl = false, shift = false, alt = false, meta = false, alt_graph = false;
};
constexpr Modifiers kNone{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kCtrlShift{.ctrl = true, .shift = true};
// Alt by itself suppresses the character, while AltGr on Windows also has Alt down and still types
// one. The alt_graph flag tells the two apart.
constexpr Modifiers kAlt{.alt = true};
// AltGr as a browser on Windows reports it: Ctrl and Alt down, and the AltGraph state.
constexpr Modifiers kAltGrOnWindows{.ctrl = true, .alt = true, .alt_graph = true};

}  // namespace

// As Chromium reports each key in keydown: key, code and the modifiers. The answers are those of
// the FLTK backend's rule for the same keys (forms_test.cc), which are Windows' WM_CHAR.
TEST(TypedCharacter, AsWindowsWmChar) {
  struct Case {
    // Only labels a failure; it plays no part in the event.
    const char* key_name;
    // Either the character itself in UTF-8 or the name of a key. Byte length does not separate the
    // two: "ä" and "F5" are both two bytes, yet only the first types something.
    const char* key;
    // The physical key, named by its US layout position. It tells the keypad from the main keys:
    // Ctrl with Numpad1 types '1', while Ctrl with Digit2 types nothing.
    const char* code;
    Modifiers modifiers;
    // Empty means that nothing is typed. That differs from '\0', which Ctrl+Shift+2 does type.
    std::optional<char> typed;
  };
  const std::optional<char> none;
  // Many Ctrl rows expect the low five bits of the character: 'c' is 0x63 and gives 0x03, '~' is
  // 0x7E and gives 0x1E. This is no general rule, since Ctrl with 2, 6 or the backquote gives
  // nothing and Ctrl+space stays a space. A Latin letter in the key wins over the code, so "a" on
  // KeyQ gives 0x01; a Cyrillic or Greek letter takes its letter from the code instead.
  const Case cases[] = {
      {"a", "a", "KeyA", kNone, 'a'},
      {"Shift+a", "A", "KeyA", kShift, 'A'},
      {"7", "7", "Digit7", kNone, '7'},
      {"Shift+1", "!", "Digit1", kShift, '!'},
      {"comma", ",", "Comma", kNone, ','},
      {"space", " ", "Space", kNone, ' '},
      {"Enter", "Enter", "Enter", kNone, '\r'},
      {"keypad Enter", "Enter", "NumpadEnter", kNone, '\r'},
      {"Ctrl+Enter", "Enter", "Enter", kCtrl, '\n'},
      {"Ctrl+Shift+Enter", "Enter", "Enter", kCtrlShift, none},
      {"Escape", "Escape", "Escape", kNone, '\x1b'},
      {"Backspace", "Backspace", "Backspace", kNone, '\b'},
      {"Ctrl+Backspace", "Backspace", "Backspace", kCtrl, '\x7f'},
      {"Tab", "Tab", "Tab", kNone, '\t'},
      {"Shift+Tab", "Tab", "Tab", kShift, '\t'},
      {"Ctrl+Tab", "Tab", "Tab", kCtrl, none},
      {"Ctrl+c", "c", "KeyC", kCtrl, '\x03'},
      {"Ctrl+Shift+z", "Z", "KeyZ", kCtrlShift, '\x1a'},
      {"Ctrl+space", " ", "Space", kCtrl, ' '},
      {"Ctrl+2", "2", "Digit2", kCtrl, none},
      {"Ctrl+[", "[", "BracketLeft", kCtrl, '\x1b'},
      {"Ctrl+\\", "\\", "Backslash", kCtrl, '\x1c'},
      {"Ctrl+]", "]", "BracketRight", kCtrl, '\x1d'},
      {"Ctrl+Shift+[", "{", "BracketLeft", kCtrlShift, '\x1b'},
      {"Ctrl+Shift+\\", "|", "Backslash", kCtrlShift, '\x1c'},
      {"Ctrl+Shift+]", "}", "BracketRight", kCtrlShift, '\x1d'},
      {"Ctrl+Shift+2", "@", "Digit2", kCtrlShift, '\0'},
      {"Ctrl+Shift+6", "^", "Digit6", kCtrlShift, '\x1e'},
      {"Ctrl+Shift+-", "_", "Minus", kCtrlShift, '\x1f'},
      {"Ctrl+Shift+`", "~", "Backquote", kCtrlShift, '\x1e'},
      {"Ctrl+6", "6", "Digit6", kCtrl, none},
      {"Ctrl+`", "`", "Backquote", kCtrl, none},
      {"Ctrl+keypad 1", "1", "Numpad1", kCtrl, '1'},
      {"Ctrl+keypad .", ".", "NumpadDecimal", kCtrl, '.'},
      {"Ctrl+keypad *", "*", "NumpadMultiply", kCtrl, '*'},
      {"Ctrl+keypad /", "/", "NumpadDivide", kCtrl, '/'},
      {"Ctrl+a umlaut (German layout)", "ä", "Quote", kCtrl, '\xe4'},
      {"Ctrl+Shift+a umlaut (German layout)", "Ä", "Quote", kCtrlShift, '\xc4'},
      {"Ctrl+e acute (French layout)", "é", "Digit2", kCtrl, '\xe9'},
      {"Ctrl+a (French layout, the US q key)", "a", "KeyQ", kCtrl, '\x01'},
      {"Ctrl+comma (French layout, the US m key)", ",", "KeyM", kCtrl, none},
      // Windows' virtual key of a Cyrillic or Greek letter key is the US layout's letter there.
      {"Ctrl+Cyrillic ef (Russian layout)", "ф", "KeyA", kCtrl, '\x01'},
      {"Ctrl+Shift+Cyrillic ya (Russian layout)", "Я", "KeyZ", kCtrlShift, '\x1a'},
      {"Ctrl+Greek alpha (Greek layout)", "α", "KeyA", kCtrl, '\x01'},
      {"Ctrl+Cyrillic ha (Russian layout, the US [ key)", "х", "BracketLeft", kCtrl, none},
      {"keypad 5, Num Lock on", "5", "Numpad5", kNone, '5'},
      {"keypad +", "+", "NumpadAdd", kNone, '+'},
      // With Num Lock on, Shift turns the keypad's digits and point into End, Up, Clear, ...
      {"Shift+keypad 1, Num Lock on", "End", "Numpad1", kShift, none},
      {"Shift+keypad 5, Num Lock on", "Clear", "Numpad5", kShift, none},
      {"Shift+keypad 0, Num Lock on", "Insert", "Numpad0", kShift, none},
      {"Shift+keypad ., Num Lock on", "Delete", "NumpadDecimal", kShift, none},
      {"Shift+keypad +, Num Lock on", "+", "NumpadAdd", kShift, '+'},
      {"keypad 7, Num Lock off", "Home", "Numpad7", kNone, none},
      {"e acute", "é", "Digit2", kNone, '\xe9'},
      {"Cyrillic a", "а", "KeyF", kNone, '?'},
      {"A macron, the first character past Latin-1", "Ā", "KeyA", kShift, '?'},
      {"an emoji, four bytes of UTF-8", "\xf0\x9f\x98\x80", "", kNone, '?'},
      {"AltGr+q (German layout) on Windows", "@", "KeyQ", kAltGrOnWindows, '@'},
      {"AltGr+q (German layout) on Linux", "@", "KeyQ", {.alt_graph = true}, '@'},
      {"AltGr alone", "AltGraph", "AltRight", kAltGrOnWindows, none},
      {"dead acute", "Dead", "Equal", kNone, none},
      {"Delete", "Delete", "Delete", kNone, none},
      {"Alt+x", "x", "KeyX", kAlt, none},
      {"Alt+Enter", "Enter", "Enter", kAlt, none},
      {"Alt+Escape", "Escape", "Escape", kAlt, none},
      {"Ctrl+Alt+q (US layout)", "q", "KeyQ", {.ctrl = true, .alt = true}, none},
      {"Windows key+e", "e", "KeyE", {.meta = true}, none},
      {"Left", "ArrowLeft", "ArrowLeft", kNone, none},
      {"F5", "F5", "F5", kNone, none},
      {"Home", "Home", "Home", kNone, none},
      {"Page Up", "PageUp", "PageUp", kNone, none},
      {"Insert", "Insert", "Insert", kNone, none},
      {"Shift alone", "Shift", "ShiftLeft", kShift, none},
      {"Ctrl alone", "Control", "ControlLeft", kCtrl, none},
      {"Alt alone", "Alt", "AltLeft", kAlt, none},
      {"Menu", "ContextMenu", "ContextMenu", kNone, none},
      {"a key the browser cannot name", "Unidentified", "", kNone, none},
      {"an empty key", "", "", kNone, none},
  };
  for (const Case& c : cases) {
    const Modifiers& m = c.modifiers;
    // The flags go by position and are all bool here, so a swapped pair would be no type error and
    // would only show as wrong answers.
    const KeyboardEvent event{c.key, c.code, m.ctrl, m.shift, m.alt, m.meta, m.alt_graph};
    // All rows fail at this same source line, so the label is what identifies the row. An empty
    // optional equals only another empty one, never '\0'.
    EXPECT_EQ(TypedCharacter(event), c.typed) << c.key_name;
  }
}
