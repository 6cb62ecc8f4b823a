/*
 * Keeps one constant table of keys and answers lookups on it in both directions: code to key,
 * script token to code, key and shift state to character, and character back to key. Lookups by
 * code go through a 256-entry index built on first use, while those by token or character scan the
 * rows in order and take the first match. The pointers handed out lead into the table itself, so
 * callers neither free them nor see them change.
 */
#include "platform/scan_codes.h"

#include <cctype>

namespace {

// Each row needs a code of its own: the index holds one row per code, and a later duplicate would
// replace the earlier. Tokens must be upper case, because SameNoCase folds only the text compared
// with them. Letter rows keep the lower-case character in the plain column, which is how
// ScanCodeChar knows a letter.
const S_scan_code kKeys[] = {
    {0x01, "ESC", L"Esc", 27, 27},
    {0x02, "1", L"1", '1', '!'},
    {0x03, "2", L"2", '2', '@'},
    {0x04, "3", L"3", '3', '#'},
    {0x05, "4", L"4", '4', '$'},
    {0x06, "5", L"5", '5', '%'},
    {0x07, "6", L"6", '6', '^'},
    {0x08, "7", L"7", '7', '&'},
    {0x09, "8", L"8", '8', '*'},
    {0x0A, "9", L"9", '9', '('},
    {0x0B, "0", L"0", '0', ')'},
    {0x0C, "MINUS", L"-", '-', '_'},
    {0x0D, "EQUALS", L"=", '=', '+'},
    {0x0E, "BACKSPACE", L"Backspace", 8, 8},
    {0x0F, "TAB", L"Tab", '\t', '\t'},
    {0x10, "Q", L"Q", 'q', 'Q'},
    {0x11, "W", L"W", 'w', 'W'},
    {0x12, "E", L"E", 'e', 'E'},
    {0x13, "R", L"R", 'r', 'R'},
    {0x14, "T", L"T", 't', 'T'},
    {0x15, "Y", L"Y", 'y', 'Y'},
    {0x16, "U", L"U", 'u', 'U'},
    {0x17, "I", L"I", 'i', 'I'},
    {0x18, "O", L"O", 'o', 'O'},
    {0x19, "P", L"P", 'p', 'P'},
    {0x1A, "LBRACKET", L"[", '[', '{'},
    {0x1B, "RBRACKET", L"]", ']', '}'},
    {0x1C, "ENTER", L"Enter", '\r', '\r'},
    {0x1D, "LCTRL", L"Left Ctrl", 0, 0},
    {0x1E, "A", L"A", 'a', 'A'},
    {0x1F, "S", L"S", 's', 'S'},
    {0x20, "D", L"D", 'd', 'D'},
    {0x21, "F", L"F", 'f', 'F'},
    {0x22, "G", L"G", 'g', 'G'},
    {0x23, "H", L"H", 'h', 'H'},
    {0x24, "J", L"J", 'j', 'J'},
    {0x25, "K", L"K", 'k', 'K'},
    {0x26, "L", L"L", 'l', 'L'},
    {0x27, "SEMICOLON", L";", ';', ':'},
    {0x28, "APOSTROPHE", L"'", '\'', '"'},
    {0x29, "GRAVE", L"`", '`', '~'},
    {0x2A, "LSHIFT", L"Left Shift", 0, 0},
    {0x2B, "BACKSLASH", L"\\", '\\', '|'},
    {0x2C, "Z", L"Z", 'z', 'Z'},
    {0x2D, "X", L"X", 'x', 'X'},
    {0x2E, "C", L"C", 'c', 'C'},
    {0x2F, "V", L"V", 'v', 'V'},
    {0x30, "B", L"B", 'b', 'B'},
    {0x31, "N", L"N", 'n', 'N'},
    {0x32, "M", L"M", 'm', 'M'},
    {0x33, "COMMA", L",", ',', '<'},
    {0x34, "PERIOD", L".", '.', '>'},
    {0x35, "SLASH", L"/", '/', '?'},
    {0x36, "RSHIFT", L"Right Shift", 0, 0},
    {0x37, "NUMSTAR", L"Num *", '*', '*'},
    {0x38, "LALT", L"Left Alt", 0, 0},
    {0x39, "SPACE", L"Space", ' ', ' '},
    {0x3A, "CAPSLOCK", L"Caps Lock", 0, 0},
    {0x3B, "F1", L"F1", 0, 0},
    {0x3C, "F2", L"F2", 0, 0},
    {0x3D, "F3", L"F3", 0, 0},
    {0x3E, "F4", L"F4", 0, 0},
    {0x3F, "F5", L"F5", 0, 0},
    {0x40, "F6", L"F6", 0, 0},
    {0x41, "F7", L"F7", 0, 0},
    {0x42, "F8", L"F8", 0, 0},
    {0x43, "F9", L"F9", 0, 0},
    {0x44, "F10", L"F10", 0, 0},
    {0x45, "NUMLOCK", L"Num Lock", 0, 0},
    {0x46, "SCROLLLOCK", L"Scroll Lock", 0, 0},
    {0x47, "NUM7", L"Num 7", '7', '7'},
    {0x48, "NUM8", L"Num 8", '8', '8'},
    {0x49, "NUM9", L"Num 9", '9', '9'},
    {0x4A, "NUMMINUS", L"Num -", '-', '-'},
    {0x4B, "NUM4", L"Num 4", '4', '4'},
    {0x4C, "NUM5", L"Num 5", '5', '5'},
    {0x4D, "NUM6", L"Num 6", '6', '6'},
    {0x4E, "NUMPLUS", L"Num +", '+', '+'},
    {0x4F, "NUM1", L"Num 1", '1', '1'},
    {0x50, "NUM2", L"Num 2", '2', '2'},
    {0x51, "NUM3", L"Num 3", '3', '3'},
    {0x52, "NUM0", L"Num 0", '0', '0'},
    {0x53, "NUMPERIOD", L"Num .", '.', '.'},
    {0x57, "F11", L"F11", 0, 0},
    {0x58, "F12", L"F12", 0, 0},
    {0x9C, "NUMENTER", L"Num Enter", '\r', '\r'},
    {0x9D, "RCTRL", L"Right Ctrl", 0, 0},
    {0xB5, "NUMSLASH", L"Num /", '/', '/'},
    {0xB7, "PRINTSCREEN", L"Print Screen", 0, 0},
    {0xB8, "RALT", L"Right Alt", 0, 0},
    {0xC5, "PAUSE", L"Pause", 0, 0},
    {0xC7, "HOME", L"Home", 0, 0},
    {0xC8, "UP", L"Up", 0, 0},
    {0xC9, "PGUP", L"Page Up", 0, 0},
    {0xCB, "LEFT", L"Left", 0, 0},
    {0xCD, "RIGHT", L"Right", 0, 0},
    {0xCF, "END", L"End", 0, 0},
    {0xD0, "DOWN", L"Down", 0, 0},
    {0xD1, "PGDN", L"Page Down", 0, 0},
    {0xD2, "INSERT", L"Insert", 0, 0},
    {0xD3, "DELETE", L"Delete", 0, 0},
    {0xDB, "LWIN", L"Left Windows", 0, 0},
    {0xDC, "RWIN", L"Right Windows", 0, 0},
    {0xDD, "APPS", L"Application", 0, 0},
};

struct Alias {
  const char* token;
  uint8_t code;
};
// Second names for keys that kKeys already has, tried only after its own tokens have failed:
// "RETURN" gives 0x1C, just as "ENTER" does. These must be upper case too.
const Alias kAliases[] = {
    {"ESCAPE", 0x01},   {"RETURN", 0x1C},  {"BACK", 0x0E},  {"LCONTROL", 0x1D},
    {"RCONTROL", 0x9D}, {"CAPITAL", 0x3A}, {"PRIOR", 0xC9}, {"NEXT", 0xD1},
};

struct Table {
  // Covers the full range of uint8_t, so FindScanCode needs no bounds check; codes without a row
  // stay null.
  const S_scan_code* by_code[256] = {};
  Table() {
    for (const auto& k : kKeys) by_code[k.code] = &k;
  }
};

const Table& GetTable() {
  static const Table table;
  return table;
}

// Only a is folded to upper case; b must be upper case already and end in a zero.
bool SameNoCase(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
      return false;
  // Both must end together, so "F1" does not match "F10", nor "F10" match "F1".
  return i == a.size() && b[i] == 0;
}

}  // namespace

const S_scan_code* FindScanCode(uint8_t code) { return GetTable().by_code[code]; }

int ScanCodeFromToken(std::string_view token) {
  for (const auto& k : kKeys)
    if (SameNoCase(token, k.token)) return k.code;
  for (const auto& a : kAliases)
    if (SameNoCase(token, a.token)) return a.code;
  return -1;
}

// The control and alt bits have no effect on the result.
char ScanCodeChar(uint8_t code, uint32_t shift_state) {
  const S_scan_code* k = FindScanCode(code);
  if (!k) return 0;
  bool shift = (shift_state & kShiftStateShift) != 0;
  bool letter = k->plain >= 'a' && k->plain <= 'z';
  // Caps lock inverts shift instead of setting it: on the A key it gives 'A' alone and 'a'
  // together with shift. Digits and punctuation ignore it.
  if (letter && (shift_state & kShiftStateCapsLock)) shift = !shift;
  return shift ? k->shifted : k->plain;
}

// code and shift are written only when a key is found; on false they keep the caller's values.
bool ScanCodeForChar(char c, uint8_t& code, bool& shift) {
  // The main block first, so '1' is the top-row key rather than the keypad's.
  for (const auto& k : kKeys) {
    // Passes over the keypad and everything else from 0x37 up, except space. So '*' comes back as
    // 0x09 with shift, not as the keypad key 0x37.
    if (k.code >= 0x37 && k.code != 0x39) continue;
    if (k.plain == c) {
      code = k.code;
      shift = false;
      return true;
    }
    // Tested after the plain character, so a key with the same character in both columns, such as
    // Tab, is reported without shift.
    if (k.shifted == c) {
      code = k.code;
      shift = true;
      return true;
    }
  }
  if (c == ' ') {
    code = 0x39;
    shift = false;
    return true;
  }
  return false;
}
