#pragma once
// The web backend's key rule, a pure function so that it is tested without a browser.
#include <optional>
#include <string>

// A browser's keydown event, as KeyboardEvent reports it: `key` (UTF-8: the character the key
// types, or a name such as "Enter" or "ArrowLeft"), `code` (the physical key: "KeyA",
// "Numpad1") and the modifiers; alt_graph is getModifierState("AltGraph").
struct KeyboardEvent {
  std::string key;
  std::string code;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
  bool alt_graph = false;
};

// The character Windows' WM_CHAR gives for that key press, or none, as the FLTK backend's rule
// answers for the same key:
//  - Enter gives '\r' ('\n' with Ctrl, nothing with Ctrl+Shift), Escape 27, Backspace 8 (127
//    with Ctrl), Tab 9 (nothing with Ctrl);
//  - Ctrl with a letter key gives its control code: the letter it types, or on a layout whose
//    letters are not Latin (Cyrillic, Greek) the key's place on the US layout, as Windows' virtual
//    key decides; Ctrl with [ \ ] (also with Shift) gives 27, 28, 29, Ctrl+Shift with 2 6 - `
//    gives 0, 30, 31, 30, with space a space; Ctrl with a keypad key or with a letter of Latin-1
//    past ASCII (ä, é) gives its character; Ctrl with any other key gives nothing;
//  - AltGr gives the character it types (Windows reports it as Ctrl+Alt);
//  - any other key gives the character it types (past Latin-1, '?' as an ANSI window gets);
//  - nothing while Alt (without AltGr) or the Windows key is down, and nothing for the keys the
//    browser names (Delete, arrows, function keys, Home, End, Page Up and Down, Insert, the
//    context menu key, the modifiers alone, dead keys). Shift with a keypad digit while Num Lock
//    is on is named too (End, ArrowUp, ...), as Windows takes it.
std::optional<char> TypedCharacter(const KeyboardEvent& event);
