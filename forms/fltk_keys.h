#pragma once
// The FLTK backend's key rule, a pure function so that it is tested without a display.
#include <optional>

// The key that TypedCharacter reads for a key press, as Windows reads the keyboard layout in use
// where FLTK's Fl::event_key() (`key`) gives a typing key's symbol in the layout's first group.
// `keysym` is the key's symbol in the group in use with no modifier, `keycode` its X key code
// (on a PC keyboard its scan code + 8):
//  - a key whose symbol in use is a Latin-1 character is that character: Ctrl+y with the US
//    group of "de,us" in use is Ctrl+y, not the German Ctrl+z;
//  - a letter key whose symbol in use is a character past Latin-1 (Russian, Greek) is its
//    letter on the US layout, by key code, as Windows' layouts of those scripts give those keys
//    the virtual keys A to Z by place: Ctrl+Ф on the Russian layout is Ctrl+a;
//  - any other key is `key`.
int KeyInUse(int key, unsigned keysym, unsigned keycode);

// The character Windows' WM_CHAR gives for a key press that FLTK reports as `key`
// (Fl::event_key(), or KeyInUse's), `state` (Fl::event_state()) and `text` (Fl::event_text(),
// UTF-8), or none:
//  - Enter gives '\r' ('\n' with Ctrl, nothing with Ctrl+Shift), Escape 27, Backspace 8 (127
//    with Ctrl), Tab 9 (nothing with Ctrl);
//  - Ctrl with a letter gives its control code, and so do the other control keys of the US
//    layout: Ctrl with [ \ ] (also with Shift) gives 27, 28, 29, Ctrl+Shift with 2 6 - ` gives
//    0, 30, 31, 30, with space a space; Ctrl with a keypad key or with a letter past ASCII (ä,
//    é) gives its character; Ctrl with any other key gives nothing;
//  - Shift with a keypad digit or the keypad's point (Num Lock on) gives nothing: Windows takes
//    it as the navigation key, as FLTK does without Num Lock;
//  - any other key gives the character it types (`text`; past Latin-1, '?' as an ANSI window
//    gets);
//  - nothing while Alt is down (a system character on Windows) or the Windows key is, and
//    nothing for Delete, arrows, function keys, Home, End, Page Up and Down, Insert, the Menu
//    key and the modifiers alone.
std::optional<char> TypedCharacter(int key, int state, const char* text);
