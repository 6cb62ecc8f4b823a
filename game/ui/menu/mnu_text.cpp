/*
 * Translates menu definitions between a readable text and the flat records of the binary files.
 * CompileMnuText parses the text into statement nodes, checks each menu block and hands its
 * children to CompileMnuStatements, where a C_statement turns each into a record. MnuRecordsToText
 * goes the other way and writes statement lines without the menu block around them. Both
 * directions use kFlagNames, so a change to its words alters what is read as well as what is
 * written. Compiled results are moved to the caller's output after the whole input has passed.
 */
#include "game/ui/menu/mnu_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "game/ui/menu/menu_control.h"

namespace {

struct S_flag_name {
  const char* word;
  uint32_t bit;
};
constexpr S_flag_name kFlagNames[] = {
    {"visible", kMenuVisible},       {"enabled", kMenuEnabled},     {"right", kMenuTextRight},
    {"centre", kMenuTextCentre},     {"mark1", kMenuMark1},         {"mark2", kMenuMark2},
    {"mark3", kMenuMark3},           {"mark4", kMenuMark4},         {"mark5", kMenuMark5},
    {"capture", kMenuCapturesMouse}, {"focusable", kMenuFocusable}, {"focused", kMenuHasFocus},
};

bool IsField(const S_y3d_value& v) {
  if (v.kind != S_y3d_value::kWord) return false;
  for (const char* f : {"at", "size", "text", "flags", "font"})
    if (v.text == f) return true;
  return false;
}

// A tag written as a keyword: four characters that make a word of their own.
bool TagIsWord(uint32_t tag) {
  const std::string t = MenuTagText(tag);
  // A tag spelled "menu" is written in its numeric form, as that word opens a block at the top
  // level. Digits are accepted below anywhere but in first place.
  if (t == "menu" || t == "tag ") return false;
  for (size_t i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!(letter || (i > 0 && digit))) return false;
  }
  return true;
}

// Reads one statement from left to right; at_ is the next argument. The statement and the error
// string are held by reference, so both must outlive the object. Fail records the reason and
// returns false, so callers can return it directly, and the first failure ends the reading.
class C_statement {
public:
  C_statement(const S_y3d_node& n, std::string& error) : n_(n), error_(error) {}

  bool Fail(std::string_view why, std::string_view what = {}) {
    error_ = "line " + std::to_string(n_.line) + ": ";
    error_.append(n_.key).append(": ").append(why).append(what);
    return false;
  }
  bool AtNumber() const {
    return at_ < n_.args.size() && n_.args[at_].kind == S_y3d_value::kNumber;
  }
  bool Done() const { return at_ >= n_.args.size(); }

  bool Number(double lo, double hi, double& out, const char* what) {
    if (!AtNumber()) return Fail("needs a number for ", what);
    out = n_.args[at_++].number;
    // NaN compares false with both bounds, so isfinite has to reject it.
    if (!std::isfinite(out) || out < lo || out > hi) return Fail("value out of range for ", what);
    return true;
  }
  bool Whole(double lo, double hi, int64_t& out, const char* what) {
    double v = 0;
    if (!Number(lo, hi, v, what)) return false;
    if (v != std::floor(v)) return Fail("needs a whole number for ", what);
    // The bounds that callers pass lie within 32 bits, so this conversion from double is exact.
    out = static_cast<int64_t>(v);
    return true;
  }
  bool Float(float& out, const char* what) {
    double v = 0;
    // Everything that rounds to a finite float: the largest, printed with nine
    // digits, reads back a little above it.
    constexpr double kFloatMax = 3.4028235677973362e+38;
    if (!Number(-kFloatMax, kFloatMax, v, what)) return false;
    out = static_cast<float>(v);
    return true;
  }

  bool Record(S_mnu_record& rec) {
    if (n_.block) return Fail("takes no { block }");
    // After the word "tag" the first number is the tag and the next the id, so "tag 0x01020304 7"
    // has id 7. Any other key is itself the tag, and a number right after it is the id.
    if (n_.key == "tag") {
      int64_t tag = 0;
      if (!Whole(0, 0xFFFFFFFFu, tag, "the tag")) return false;
      rec.tag = static_cast<uint32_t>(tag);
    } else if (n_.key.size() == 4) {
      rec.tag = MenuTag({n_.key[0], n_.key[1], n_.key[2], n_.key[3], '\0'});
    } else {
      return Fail("a tag has four characters");
    }
    if (AtNumber()) {
      int64_t id = 0;
      // Takes both spellings of the same 32 bits: 4294967295 and -1 store the same id.
      if (!Whole(INT32_MIN, UINT32_MAX, id, "the id")) return false;
      rec.id = static_cast<int32_t>(static_cast<uint32_t>(id));
    }
    while (!Done()) {
      const S_y3d_value& field = n_.args[at_++];
      if (!IsField(field)) return Fail("unknown field '" + field.text + "'");
      if (field.text == "at") {
        if (!Float(rec.x, "x") || !Float(rec.y, "y")) return false;
      } else if (field.text == "size") {
        if (!Float(rec.width, "the width") || !Float(rec.height, "the height")) return false;
      } else if (field.text == "text") {
        int64_t text = 0;
        if (!Whole(INT32_MIN, INT32_MAX, text, "the text id")) return false;
        rec.text_id = static_cast<int32_t>(text);
      } else if (field.text == "font") {
        int64_t font = 0;
        if (!Whole(0, 15, font, "the font")) return false;
        // font replaces the font bits while flags ORs into them, so their order counts: "flags 2"
        // written after "font 5" leaves 7.
        rec.flags = (rec.flags & ~kMenuFontMask) | static_cast<uint32_t>(font);
      } else if (!Flags(rec.flags)) {
        return false;
      }
    }
    return true;
  }

private:
  bool Flags(uint32_t& flags) {
    bool any = false;
    // Takes arguments until the next field word or the end, so a flag word must not share a
    // field's name. Whole moves at_ past a number; a known word is stepped over by hand.
    while (!Done() && !IsField(n_.args[at_])) {
      const S_y3d_value& v = n_.args[at_];
      if (v.kind == S_y3d_value::kNumber) {
        int64_t bits = 0;
        if (!Whole(0, 0xFFFFFFFFu, bits, "flags")) return false;
        flags |= static_cast<uint32_t>(bits);
      } else {
        bool known = false;
        for (const S_flag_name& f : kFlagNames)
          if (v.kind == S_y3d_value::kWord && v.text == f.word) {
            flags |= f.bit;
            known = true;
          }
        if (!known) return Fail("unknown flag '" + v.text + "'");
        ++at_;
      }
      any = true;
    }
    return any || Fail("flags needs names or numbers");
  }

  const S_y3d_node& n_;
  std::string& error_;
  size_t at_ = 0;
};

std::string Number(float v) {
  char buf[32];
  // Nine significant digits identify a float exactly, so the text reads back to the same value.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

}  // namespace

bool IsMnuName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  return true;
}

bool CompileMnuStatements(const std::vector<S_y3d_node>& body, std::vector<S_mnu_record>& out,
                          std::string& error) {
  // Records gather in a local vector, so a bad statement leaves out as it was.
  std::vector<S_mnu_record> records;
  for (const S_y3d_node& n : body) {
    S_mnu_record rec;
    if (!C_statement(n, error).Record(rec)) return false;
    records.push_back(rec);
  }
  out = std::move(records);
  return true;
}

bool CompileMnuText(std::string_view text, std::vector<S_mnu_menu>& out, std::string& error) {
  // The header shares the first line, so line numbers stay the text's.
  const std::string full = "y3d 1 menus;" + std::string(text);
  S_y3d_doc doc;
  if (Y3D_FAILED(Y3DParseText(full, doc, &error))) return false;
  std::vector<S_mnu_menu> menus;
  for (const S_y3d_node& n : doc.body) {
    C_statement s(n, error);
    if (n.key != "menu") return s.Fail("only menu blocks stand at the top");
    if (n.args.size() != 1 || n.args[0].kind != S_y3d_value::kString || !n.block)
      return s.Fail("needs a name and a { block }");
    if (!IsMnuName(n.args[0].text)) return s.Fail("a menu name has letters, digits, '_' and '-'");
    for (const S_mnu_menu& m : menus)
      if (m.name == n.args[0].text) return s.Fail("\"" + m.name + "\" is given twice");
    S_mnu_menu menu{n.args[0].text, {}};
    if (!CompileMnuStatements(n.children, menu.records, error)) return false;
    menus.push_back(std::move(menu));
  }
  out = std::move(menus);
  return true;
}

std::string MnuRecordsToText(std::span<const S_mnu_record> records) {
  std::string text;
  for (const S_mnu_record& r : records) {
    std::string line = "  ";
    char buf[32];
    if (TagIsWord(r.tag)) {
      line += MenuTagText(r.tag);
    } else {
      std::snprintf(buf, sizeof buf, "tag 0x%08" PRIX32, r.tag);
      line += buf;
    }
    line += " " + std::to_string(r.id);
    // Fields left at zero are not written, as a new record starts with zeros; "at" and "size"
    // write both numbers if either is not zero.
    if (r.x != 0 || r.y != 0) line += " at " + Number(r.x) + " " + Number(r.y);
    if (r.width != 0 || r.height != 0) line += " size " + Number(r.width) + " " + Number(r.height);
    if (r.text_id != 0) line += " text " + std::to_string(r.text_id);
    // The font bits go out under their own word. Named bits are cleared from rest as they are
    // written, and whatever remains follows as one hex number, so bits without a name are kept.
    uint32_t rest = r.flags & ~kMenuFontMask;
    if (rest != 0) {
      line += " flags";
      for (const S_flag_name& f : kFlagNames)
        if (rest & f.bit) {
          line += std::string(" ") + f.word;
          rest &= ~f.bit;
        }
      if (rest != 0) {
        std::snprintf(buf, sizeof buf, " 0x%" PRIX32, rest);
        line += buf;
      }
    }
    if (r.flags & kMenuFontMask) line += " font " + std::to_string(r.flags & kMenuFontMask);
    text += line + "\n";
  }
  return text;
}
