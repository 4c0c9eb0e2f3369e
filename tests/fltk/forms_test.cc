/*
 * Pins down in tables how a window title is made from a program's path and which single character
 * a key press types. One key table gives TypedCharacter the key, modifier state and text directly.
 * The other first passes the key through KeyInUse, together with the X keysym and keycode, so that
 * the result follows the keyboard layout in use.
 */
#include "forms.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fltk_keys.h"

// The folder has to go before the name is cut at a dot: cutting "/opt/v1.2/Nevrik-VIEW.x.y" at its
// first dot would leave "v1". The first letter keeps its case, so "nevrikplot" is not capitalized.
TEST(TitleFromPath, NameBeforeFirstDotWithLaterLettersLowered) {
  struct Case {
    const char* path;
    char separator;
    const char* title;
  };
  // In the row of broken UTF-8, the B after \xc3 is no continuation byte, so it still counts as a
  // letter and is lowered. The literals are split there because a hex escape would otherwise take
  // in the B, C or D after it.
  const Case cases[] = {
      {"C:\\Tools\\MYVIEW.EXE", '\\', "Myview"},
      {"/usr/bin/nevrikplot", '/', "nevrikplot"},
      {"/opt/v1.2/Nevrik-VIEW.x.y", '/', "Nevrik-view"},  // dots before the last separator
      {"plain", '/', "plain"},
      {"/tmp/.hidden", '/', ""},
      {"C:\\a/b\\X", '\\', "X"},  // only the given separator splits
      {"C:\\a/b\\", '\\', ""},
      // Every letter, not only ASCII's; bytes that are not UTF-8 stay as they are.
      {"/bin/ÄBÇDÉ.exe", '/', "Äbçdé"},
      {"/bin/ВИД.EXE", '/', "Вид"},
      {"/bin/ÉÉ", '/', "Éé"},
      {"/bin/A\xff\xc3"
       "B\xc0\x80"
       "C\xed\xa0\x80"
       "D",
       '/',
       "A\xff\xc3"
       "b\xc0\x80"
       "c\xed\xa0\x80"
       "d"},
      {"/bin/AB\xc3", '/', "Ab\xc3"},  // a cut sequence at the end
  };
  for (const Case& c : cases) EXPECT_EQ(TitleFromPath(c.path, c.separator), c.title) << c.path;
}

// As FLTK reports each key on X11: event_key, event_state and event_text.
TEST(TypedCharacter, AsWindowsWmChar) {
  struct Case {
    const char* key_name;
    // Keypad keys are FL_KP plus their character, which keeps them apart from the main keys:
    // Ctrl+2 types nothing, but Ctrl+keypad 1 types '1'.
    int key;
    // The lock keys appear here beside the real modifiers and must not be taken for them: keypad
    // Enter with Num Lock on still types '\r'. Alt or the Windows key stops the typing even when
    // the text is a plain "x".
    int state;
    // UTF-8, so e acute comes as two bytes but types the single Latin-1 byte 0xe9. Characters past
    // Latin-1 type '?'.
    const char* text;
    // Optional, because Ctrl+Shift+2 types a zero byte, which differs from typing nothing.
    std::optional<char> typed;
  };
  const std::optional<char> none;
  // The text alone does not settle the result. Ctrl+Enter brings "\r" but types '\n',
  // Ctrl+Backspace brings "\b" but types '\x7f', and Shift+Tab and Ctrl+space bring no text yet
  // type a character.
  const Case cases[] = {
      {"a", 'a', 0, "a", 'a'},
      {"Shift+a", 'a', FL_SHIFT, "A", 'A'},
      {"Caps Lock a", 'a', FL_CAPS_LOCK, "A", 'A'},
      {"7", '7', 0, "7", '7'},
      {"Shift+1", '1', FL_SHIFT, "!", '!'},
      {"comma", ',', 0, ",", ','},
      {"space", ' ', 0, " ", ' '},
      {"Enter", FL_Enter, 0, "\r", '\r'},
      {"keypad Enter", FL_KP_Enter, FL_NUM_LOCK, "\r", '\r'},
      {"Ctrl+Enter", FL_Enter, FL_CTRL, "\r", '\n'},
      {"Escape", FL_Escape, 0, "\x1b", '\x1b'},
      {"Backspace", FL_BackSpace, 0, "\b", '\b'},
      {"Ctrl+Backspace", FL_BackSpace, FL_CTRL, "\b", '\x7f'},
      {"Tab", FL_Tab, 0, "\t", '\t'},
      {"Shift+Tab", FL_Tab, FL_SHIFT, "", '\t'},
      {"Ctrl+c", 'c', FL_CTRL, "\x03", '\x03'},
      {"Ctrl+Shift+z", 'z', FL_CTRL | FL_SHIFT, "\x1a", '\x1a'},
      {"Ctrl+space", ' ', FL_CTRL, "", ' '},
      {"Ctrl+2", '2', FL_CTRL, "", none},
      {"Ctrl+[", '[', FL_CTRL, "\x1b", '\x1b'},
      {"Ctrl+\\", '\\', FL_CTRL, "\x1c", '\x1c'},
      {"Ctrl+]", ']', FL_CTRL, "\x1d", '\x1d'},
      {"Ctrl+Shift+2", '2', FL_CTRL | FL_SHIFT, "", '\0'},
      {"Ctrl+Shift+6", '6', FL_CTRL | FL_SHIFT, "\x1e", '\x1e'},
      {"Ctrl+Shift+-", '-', FL_CTRL | FL_SHIFT, "\x1f", '\x1f'},
      {"Ctrl+6", '6', FL_CTRL, "", none},
      {"Ctrl+Shift+[", '[', FL_CTRL | FL_SHIFT, "\x1b", '\x1b'},
      {"Ctrl+Shift+\\", '\\', FL_CTRL | FL_SHIFT, "\x1c", '\x1c'},
      {"Ctrl+Shift+]", ']', FL_CTRL | FL_SHIFT, "\x1d", '\x1d'},
      {"Ctrl+Shift+`", '`', FL_CTRL | FL_SHIFT, "\x1e", '\x1e'},
      {"Ctrl+`", '`', FL_CTRL, "", none},
      {"Ctrl+Shift+Enter", FL_Enter, FL_CTRL | FL_SHIFT, "\r", none},
      {"Ctrl+keypad 1", FL_KP + '1', FL_CTRL | FL_NUM_LOCK, "1", '1'},
      {"Ctrl+keypad .", FL_KP + '.', FL_CTRL | FL_NUM_LOCK, ".", '.'},
      {"Ctrl+keypad *", FL_KP + '*', FL_CTRL | FL_NUM_LOCK, "*", '*'},
      {"Ctrl+keypad /", FL_KP + '/', FL_CTRL | FL_NUM_LOCK, "/", '/'},
      {"Ctrl+a umlaut (German layout)", 0xe4, FL_CTRL, "\xc3\xa4", '\xe4'},
      {"Ctrl+e acute (French layout)", 0xe9, FL_CTRL, "\xc3\xa9", '\xe9'},
      {"Ctrl+Tab", FL_Tab, FL_CTRL, "\t", none},
      {"keypad 5, Num Lock on", FL_KP + '5', FL_NUM_LOCK, "5", '5'},
      {"keypad +", FL_KP + '+', 0, "+", '+'},
      {"keypad =", FL_KP + '=', FL_NUM_LOCK, "=", '='},
      // With Num Lock, Shift turns the keypad's digits and point into End, Up, Clear, ...
      {"Shift+keypad 1, Num Lock on", FL_KP + '1', FL_SHIFT | FL_NUM_LOCK, "1", none},
      {"Shift+keypad 5, Num Lock on", FL_KP + '5', FL_SHIFT | FL_NUM_LOCK, "5", none},
      {"Shift+keypad 0, Num Lock on", FL_KP + '0', FL_SHIFT | FL_NUM_LOCK, "0", none},
      {"Shift+keypad 9, Num Lock on", FL_KP + '9', FL_SHIFT | FL_NUM_LOCK, "9", none},
      {"Shift+keypad ., Num Lock on", FL_KP + '.', FL_SHIFT | FL_NUM_LOCK, ".", none},
      {"Shift+keypad +, Num Lock on", FL_KP + '+', FL_SHIFT | FL_NUM_LOCK, "+", '+'},
      {"e acute", 0xe9, 0, "\xc3\xa9", '\xe9'},
      {"Cyrillic a", 0x6c1, 0, "\xd0\xb0", '?'},
      {"A macron, the first character past Latin-1", 0x3c0, FL_SHIFT, "\xc4\x80", '?'},
      {"dead acute", 0xfe51, 0, "", none},
      {"Delete", FL_Delete, 0, "\x7f", none},
      {"Alt+x", 'x', FL_ALT, "x", none},
      {"Alt+Enter", FL_Enter, FL_ALT, "\r", none},
      {"Windows key+e", 'e', FL_META, "e", none},
      {"Left", FL_Left, 0, "", none},
      {"F5", FL_F + 5, 0, "", none},
      {"Home", FL_Home, 0, "", none},
      {"End", FL_End, 0, "", none},
      {"Page Up", FL_Page_Up, 0, "", none},
      {"Page Down", FL_Page_Down, 0, "", none},
      {"Insert", FL_Insert, 0, "", none},
      {"keypad 7, Num Lock off", FL_Home, 0, "", none},
      {"Shift alone", FL_Shift_L, FL_SHIFT, "", none},
      {"Ctrl alone", FL_Control_L, FL_CTRL, "", none},
      {"Alt alone", FL_Alt_L, FL_ALT, "", none},
      {"Menu", FL_Menu, 0, "", none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypedCharacter(c.key, c.state, c.text), c.typed) << c.key_name;
  }
}

// What FLTK and X report for a key on a layout of one or two groups (setxkbmap LAYOUT): `key` is
// Fl::event_key() (the first group's symbol), `keysym` the symbol in the group in use.
TEST(TypedCharacter, CtrlWithALetterKeyOnAnyLayout) {
  struct Case {
    const char* key_name;
    int key;
    // Decides when two groups differ: for "de,us with us: Ctrl+y", FLTK's key is 'z' but the
    // keysym is 'y', and the result is \x19, the 25th letter, not \x1a.
    unsigned keysym;
    // Tells the physical key whatever the layout. Keycode 38 is the A key, so Ctrl gives \x01
    // there for both Russian ef and Greek alpha, and keycode 55 is the V key, the 22nd letter,
    // hence \x16.
    unsigned keycode;
    int state;
    const char* text;
    std::optional<char> typed;
  };
  const std::optional<char> none;
  // The keycode helps only with Ctrl held, as plain ef types '?', and only on letter keys, as
  // Ctrl+ha on keycode 34 types nothing. The keypad row has keysym 0xff9c but must still type '1',
  // so its keypad key has to survive KeyInUse. A Latin-1 letter outside the letter keys, such as a
  // umlaut on keycode 48, types itself.
  const Case cases[] = {
      {"ru: Ctrl+ef", 0x6c6, 0x6c6, 38, FL_CTRL, "\xd1\x84", '\x01'},
      {"ru: Ctrl+ya", 0x6d1, 0x6d1, 52, FL_CTRL, "\xd1\x8f", '\x1a'},
      {"ru: Ctrl+es", 0x6d3, 0x6d3, 54, FL_CTRL, "\xd1\x81", '\x03'},
      {"ru: Ctrl+Shift+ef", 0x6c6, 0x6c6, 38, FL_CTRL | FL_SHIFT, "\xd0\xa4", '\x01'},
      {"ru: Ctrl+ha, not a letter key", 0x6c8, 0x6c8, 34, FL_CTRL, "\xd1\x85", none},
      {"ru: Ctrl+1", '1', '1', 10, FL_CTRL, "1", none},
      {"ru: Ctrl+keypad 1", FL_KP + '1', 0xff9c, 87, FL_CTRL | FL_NUM_LOCK, "1", '1'},
      {"ru: ef", 0x6c6, 0x6c6, 38, 0, "\xd1\x84", '?'},
      {"gr: Ctrl+alpha", 0x7e1, 0x7e1, 38, FL_CTRL, "\xce\xb1", '\x01'},
      {"gr: Ctrl+omega, on the V key", 0x7f9, 0x7f9, 55, FL_CTRL, "\xcf\x89", '\x16'},
      {"cz: Ctrl+e caron, a digit key", 0x1ec, 0x1ec, 11, FL_CTRL, "\xc4\x9b", none},
      {"Ctrl+Armenian ayb, a Unicode keysym", 0x1000531, 0x1000531, 39, FL_CTRL, "\xd4\xb1",
       '\x13'},
      // Two groups: Windows reads the layout in use, FLTK's key is the first group's.
      {"us,ru with ru: Ctrl+ef", 'a', 0x6c6, 38, FL_CTRL, "\x01", '\x01'},
      {"ru,us with us: Ctrl+a", 0x6c6, 'a', 38, FL_CTRL, "\x01", '\x01'},
      {"ru,us with us: Ctrl+[", 0x6c8, '[', 34, FL_CTRL, "\x1b", '\x1b'},
      {"de,us with us: Ctrl+y", 'z', 'y', 29, FL_CTRL, "\x19", '\x19'},
      {"de,us with us: Ctrl+[", 0xfc, '[', 34, FL_CTRL, "\x1b", '\x1b'},
      {"us,de with de: Ctrl+a umlaut", '\'', 0xe4, 48, FL_CTRL, "\xc3\xa4", '\xe4'},
  };
  for (const Case& c : cases) {
    // TypedCharacter takes neither keysym nor keycode, so what it learns of the layout has to come
    // through the key that KeyInUse returns.
    EXPECT_EQ(TypedCharacter(KeyInUse(c.key, c.keysym, c.keycode), c.state, c.text), c.typed)
        << c.key_name;
  }
}
