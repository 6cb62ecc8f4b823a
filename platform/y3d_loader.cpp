/*
 * Turns y3d text into engine objects in two stages. A lexer and a parser first turn the text into
 * a statement tree; reader functions then walk that tree, sharing one Checker for the error text
 * and one Build for the state of the load. Model and scene frames grow below temporary holder
 * frames, and names that may point forward are noted and resolved once all statements are read.
 * Only then do the frames move to their model or scene, and sounds open after that move. Nested
 * records are converted to the same tree and take the same build path.
 */
#include "platform/y3d_loader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_text_tree.h"
#include "platform/y3d_visual.h"

namespace {

// ======================= text to statement tree =======================

// The characters that end a word.
constexpr auto kWordEnd = [] {
  // Indexed by the byte as unsigned char. The zero byte is in the set so that a word stops before
  // it and the next scan reports it. '-' and '.' are not, so "-0.5" stays one word.
  std::array<bool, 256> t{};
  for (unsigned char c : {'{', '}', ';', '"', '#', '\n', ' ', '\t', '\r', '\0'}) t[c] = true;
  return t;
}();

// Tokens are views: into the text, or for a string with escapes into the
// lexer's buffer, valid until the next token is scanned.
struct Token {
  // kEnd stands for a line end and for ';' alike. kError carries the reason in text, which the
  // parser puts into its message.
  enum Type { kWord, kString, kLBrace, kRBrace, kEnd, kEof, kError };
  Type type = kEof;
  std::string_view text;
  // The line the token was made on; a line end carries the number of the line it closes.
  uint32_t line = 1;
};

// Scanner with one token of lookahead, plus shortcuts (TakeNumber, AtEnd, SkipEnds) that work on
// the raw position and spare a token. A peeked token already lies before pos_, so each shortcut
// tests has_peek_ and does nothing while one waits. Tokens point into the text, which has to
// outlive the lexer's use.
class Lexer {
public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // Hands out the waiting token if there is one, else scans. A peeked token is copied out, but its
  // text still points where it did.
  Token Next() {
    if (has_peek_) {
      has_peek_ = false;
      return peek_;
    }
    return Scan();
  }
  // Repeated calls give the same token until Next or Drop takes it. The reference is to peek_, so
  // the first Peek after that overwrites what it refers to.
  const Token& Peek() {
    if (!has_peek_) {
      peek_ = Scan();
      has_peek_ = true;
    }
    return peek_;
  }
  uint32_t Line() const { return line_; }
  size_t Remaining() const { return s_.size() - pos_; }
  // Takes the token Peek returned (its text stays valid until the next scan).
  void Drop() { has_peek_ = false; }
  // Takes a plain decimal number when one comes next (nothing peeked): most
  // values are, and they skip the token and a second pass over the word.
  bool TakeNumber(double& out);
  // After TakeNumber found none: whether a line end or ';' comes next (left
  // for Next), the common end of a statement, without scanning it as a token.
  bool AtEnd() const {
    // TakeNumber has passed the blanks, so one byte decides. At the end of the text this is false,
    // and Peek then reports kEof; a comment before the line end also goes that way.
    return !has_peek_ && pos_ < s_.size() && (s_[pos_] == '\n' || s_[pos_] == ';');
  }
  // Passes statement ends and comments (nothing peeked): a statement list only
  // skips them.
  void SkipEnds() {
    // Text behind a peeked token must not be passed before that token has been taken.
    if (has_peek_) return;
    const char* const data = s_.data();
    const size_t size = s_.size();
    while (pos_ < size) {
      const char c = data[pos_];
      if (c == '\n') {
        // These line ends never become tokens, so they have to be counted here or later error
        // messages would name the wrong line.
        ++line_;
        ++pos_;
      } else if (c == ';' || Blank(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '#') {
        SkipComment(data, size);
      } else {
        break;
      }
    }
  }

private:
  static bool Special(unsigned char c) { return kWordEnd[c]; }

  // Stamps the current line, so a line end must be made into a token before line_ goes up.
  Token Make(Token::Type t, std::string_view text = {}) { return Token{t, text, line_}; }

  // From '#' to the end of its line (the line end stays).
  void SkipComment(const char* data, size_t size) {
    // The line end is left in place so that a comment behind a statement does not swallow the
    // statement's end: "pos 1 2 3 # x" still yields a kEnd. Without a further line end the comment
    // runs to the end of the text.
    const void* nl = std::memchr(data + pos_, '\n', size - pos_);
    pos_ = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) : size;
  }

  // Blanks separate words and nothing more. The line end is not among them, because it ends a
  // statement.
  static bool Blank(unsigned char c) {
    static constexpr auto kTable = [] {
      std::array<bool, 256> t{};
      for (unsigned char c : {' ', '\t', '\r'}) t[c] = true;
      return t;
    }();
    return kTable[c];
  }

  // Passes blanks and comments, then decides by the first byte that is left. Errors for a zero
  // byte leave pos_ where it is, so a further scan reports the same again.
  Token Scan() {
    const char* const data = s_.data();
    const size_t size = s_.size();
    while (pos_ < size) {
      const char c = data[pos_];
      if (Blank(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '#') {
        SkipComment(data, size);
      } else {
        break;
      }
    }
    if (pos_ >= size) return Make(Token::kEof);
    char c = data[pos_];
    if (c == '\0') return Make(Token::kError, "zero byte in the text");
    if (c == '\n') {
      ++pos_;
      // Made before the count goes up: the token belongs to the line it ends.
      Token t = Make(Token::kEnd);
      ++line_;
      return t;
    }
    if (c == ';') {
      ++pos_;
      return Make(Token::kEnd);
    }
    if (c == '{') {
      ++pos_;
      return Make(Token::kLBrace);
    }
    if (c == '}') {
      ++pos_;
      return Make(Token::kRBrace);
    }
    if (c == '"') return ScanString();
    // Whatever comes here is not in kWordEnd, so the word has at least one byte. Words need no
    // blank before a brace or a quote: frame"a"{ gives a word, a string and a brace.
    size_t start = pos_;
    while (pos_ < size && !Special(static_cast<unsigned char>(data[pos_]))) ++pos_;
    if (pos_ - start > kY3DMaxText) return Make(Token::kError, "word too long");
    return Make(Token::kWord, s_.substr(start, pos_ - start));
  }

  // Two passes over a string: the first finds the closing quote and returns a view without
  // copying; the second takes over at the first backslash and builds the text in buffer_. A string
  // may not run over a line end in either.
  Token ScanString() {
    ++pos_;
    const size_t start = pos_;
    // Without escapes the string is a view of the text.
    while (pos_ < s_.size()) {
      char d = s_[pos_];
      if (d == '"') {
        ++pos_;
        // pos_ is already behind the closing quote, hence the one less.
        return Make(Token::kString, s_.substr(start, pos_ - 1 - start));
      }
      if (d == '\n' || d == '\0') return Make(Token::kError, "unterminated string");
      // The backslash itself is not passed; the copying loop below reads it again.
      if (d == '\\') break;
      if (++pos_ - start > kY3DMaxText) return Make(Token::kError, "string too long");
    }
    if (pos_ >= s_.size()) return Make(Token::kError, "unterminated string");
    // The part before the first backslash is taken over as it stands, then the loop adds byte by
    // byte.
    buffer_.assign(s_.substr(start, pos_ - start));
    while (true) {
      if (pos_ >= s_.size()) return Make(Token::kError, "unterminated string");
      char d = s_[pos_++];
      if (d == '"') break;
      if (d == '\n' || d == '\0') return Make(Token::kError, "unterminated string");
      if (d == '\\' && pos_ < s_.size() && (s_[pos_] == '\\' || s_[pos_] == '"')) d = s_[pos_++];
      buffer_.push_back(d);
      // The limit counts the bytes after escapes are resolved, not the bytes in the file.
      if (buffer_.size() > kY3DMaxText) return Make(Token::kError, "string too long");
    }
    return Make(Token::kString, buffer_);
  }

  std::string_view s_;
  // First byte not yet scanned; it lies behind a peeked token.
  size_t pos_ = 0;
  // Line of pos_, counted from 1. It goes up in SkipEnds and Scan, the two places that pass a line
  // end.
  uint32_t line_ = 1;
  Token peek_;
  bool has_peek_ = false;
  // Backs the text of the last string with escapes; the next such string overwrites it.
  std::string buffer_;
};

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Adds the run of digits at p to value (wrapping past 19 digits, which the
// callers refuse) and returns where the run ends; eight digits at a time
// where the text allows.
const char* AddDigits(const char* p, const char* const end, uint64_t& value) {
  // The eight-at-a-time path needs the first character in the lowest byte, so it is built for
  // little-endian targets only. Elsewhere, and for the last few digits, the loop below does the
  // work alone.
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      // Every byte '0'..'9': high nibble 3, and still 3 with 6 added.
      if (((v & 0xF0F0F0F0F0F0F0F0u) | (((v + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
          0x3333333333333333u)
        break;
      // Three steps join neighbours: digits to pairs, pairs to fours, fours to eight. 2561 is 10 *
      // 256 + 1, so each byte gains ten times the one before it. "12345678" goes to 12 34 56 78,
      // then 1234 5678, then 12345678.
      v = (v & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
      v = (v & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
      value = value * 100000000u + ((v & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32);
      p += 8;
    }
  }
  // A character below '0' wraps to a huge unsigned value, so the one comparison tests both ends of
  // the digit range.
  for (unsigned d; p < end && (d = static_cast<unsigned char>(*p) - '0') <= 9; ++p)
    value = value * 10 + d;
  return p;
}

// The common case of a decimal number ("-12", "0.375", "1.5e-05"): a mantissa
// of at most 2^53 and a power of ten up to 1e22 are both exact, so one
// multiplication or division rounds as strtod does. Reads from p as far as
// the number goes and leaves p there; false for anything else.
bool DecimalPrefix(const char*& p, const char* const end, double& out) {
  // On false, p may already have moved, so callers pass a copy of their position.
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  const char* const first = p;
  // Digits before and after the point go into one mantissa, and the point only changes the scale.
  // "0.375" gives mantissa 375 and fraction 3, hence 375 / 1000.
  p = AddDigits(p, end, mantissa);
  ptrdiff_t digits = p - first, fraction = 0;
  if (p < end && *p == '.') {
    const char* const point = ++p;
    p = AddDigits(p, end, mantissa);
    fraction = p - point;
    digits += fraction;
  }
  // Up to 19 digits cannot overflow the mantissa.
  if (digits == 0 || digits > 19) return false;
  // The exponent is added to this: "1.5e-05" has mantissa 15 and scale -1 - 5 = -6, which gives 15
  // / 1e6.
  int scale = -static_cast<int>(fraction);
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool minus = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char* const e_first = p;
    uint64_t e = 0;
    p = AddDigits(p, end, e);
    // An 'e' without digits is no number. More than three digits are left to the slower readers,
    // which also keeps the cast to int below in range.
    if (p == e_first || p - e_first > 3) return false;
    scale += minus ? -static_cast<int>(e) : static_cast<int>(e);
  }
  // Above 2^53 not every whole number fits a double, so the conversion itself could round and the
  // division would round a second time.
  if (mantissa > (uint64_t{1} << 53)) return false;
  double d = static_cast<double>(mantissa);
  // Zero stays zero whatever the exponent says, so "0e300" needs no table entry and skips the
  // range test.
  if (mantissa != 0) {
    if (scale < -22 || scale > 22) return false;
    // A negative scale divides by the exact positive power. Multiplying by 1e-6 would bring in the
    // error of 1e-6, which a double cannot hold exactly.
    d = scale < 0 ? d / kExactPow10[-scale] : d * kExactPow10[scale];
  }
  out = negative ? -d : d;
  return true;
}

#if defined(__SSE2__)
// Up to eight digits at q, len of them (0..8), as a number; reads the eight
// bytes at q whatever len is.
inline uint64_t ShortDigits(const char* q, unsigned len) {
  uint64_t v;
  std::memcpy(&v, q, 8);
  // The digits to the top bytes, zeros (leading zero digits) below them; in
  // two steps, as len 0 shifts by 64.
  const unsigned shift = 8 * (8 - len);
  // For "42" the length is 2 and the shift 48: the two digits land in the top two bytes, and the
  // six zero bytes below them count as leading zeros, giving 42. Bytes read beyond the digits are
  // shifted out.
  v = (v << (shift / 2)) << (shift - shift / 2);
  v = (v & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
  return (v & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
}

// len is at most 15 here. Longer runs than eight are split from the back: twelve digits are the
// first four times 100000000 plus the last eight.
inline uint64_t Digits(const char* q, unsigned len) {
  if (len <= 8) return ShortDigits(q, len);
  return ShortDigits(q, len - 8) * 100000000u + ShortDigits(q + len - 8, 8);
}

// Whole-number powers, to move the whole part left past the fraction digits. ShortDecimal takes at
// most 15 characters after the sign, so no index goes beyond the 16 entries.
constexpr auto kPow10 = [] {
  std::array<uint64_t, 16> t{};
  uint64_t p = 1;
  for (uint64_t& x : t) {
    x = p;
    p *= 10;
  }
  return t;
}();

// A short plain decimal ("-0.610000014", "1280", ".5") whose word ends within
// the 16 bytes at p, with 32 bytes of text there to read: the word's extent,
// its point and its digits found together, without a test per byte. Leaves p
// after the number; false (p as it was) for anything else, for DecimalPrefix.
bool ShortDecimal(const char*& p, double& out) {
  // The caller checks for 32 readable bytes, though the word ends within 16: the digit reads below
  // take eight bytes at once and can reach up to 24 bytes from p.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // One bit per byte, set for a digit. The comparisons are signed, so bytes from 0x80 up count as
  // negative and fail the first one.
  const unsigned digit = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
      _mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)))));
  const unsigned point =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
  const unsigned negative = *p == '-';
  // With the sign shifted out, bit 0 is the first character of the number, and the run of set bits
  // is its length.
  const unsigned run = (digit | point) >> negative;
  const unsigned n = static_cast<unsigned>(std::countr_one(run));  // the word after the sign
  // The byte after the number must also lie in the 16 bytes loaded. This bounds n to 15, which the
  // shifts and the tables below rely on.
  if (negative + n >= 16) return false;
  const unsigned char after = static_cast<unsigned char>(p[negative + n]);
  const unsigned points = (point >> negative) & ((1u << n) - 1);
  // points & (points - 1) is non-zero when there are two points or more. The test of the next byte
  // sends "1.5e-05" and "12abc" elsewhere, as 'e' and 'a' do not end a word.
  if (!kWordEnd[after] || (points & (points - 1)) != 0) return false;
  // For "-0.610000014", n is 11, whole is 1 and fraction is 9; the mantissa becomes 0 * 10^9 +
  // 610000014 and is divided by 1e9. Without a point the whole run counts as whole digits, and the
  // fraction call gets length 0, which yields 0.
  const unsigned whole = points ? static_cast<unsigned>(std::countr_zero(points)) : n;
  const unsigned fraction = points ? n - whole - 1 : 0;
  // A lone "-", "." or "-." has no digit and is not a number.
  if (whole + fraction == 0) return false;
  const char* const first = p + negative;
  // At most 15 digits: below 2^53, as is their power of ten; one division
  // rounds as strtod does.
  const uint64_t mantissa =
      Digits(first, whole) * kPow10[fraction] + Digits(first + whole + 1, fraction);
  // No branch on a zero mantissa or on the sign, which follow no pattern (0
  // divided stays +0; the sign bit gives -0 for "-0").
  const double d = static_cast<double>(static_cast<int64_t>(mantissa)) / kExactPow10[fraction];
  out = std::bit_cast<double>(std::bit_cast<uint64_t>(d) | uint64_t{negative} << 63);
  p = first + n;
  return true;
}
#endif

// For a word already cut out: the number has to fill it, so "12abc" is refused although it starts
// with one.
bool ExactDecimal(std::string_view w, double& out) {
  const char* p = w.data();
  const char* const end = p + w.size();
  return DecimalPrefix(p, end, out) && p == end;
}

// Passes the blanks even when no number follows, which AtEnd counts on. Beyond that, pos_ moves
// only on success, so a word that is refused here is still whole for Scan.
bool Lexer::TakeNumber(double& out) {
  if (has_peek_) return false;
  const char* const data = s_.data();
  const char* const end = data + s_.size();
  while (pos_ < s_.size() && Blank(static_cast<unsigned char>(data[pos_]))) ++pos_;
  const char* p = data + pos_;
  if (p == end) return false;
  const char c = *p;
  // A quick look at the first byte. Words such as "+5" are left to WordNumber, which reads them
  // through strtod.
  if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
    // The number must be the whole word, as WordNumber would read it.
#if defined(__SSE2__)
  if (end - p >= 32 && ShortDecimal(p, out)) {
    pos_ = static_cast<size_t>(p - data);
    return true;
  }
#endif
  // A number followed by further word characters is part of a word: "3ds" must come out as text,
  // not as 3 and "ds".
  if (!DecimalPrefix(p, end, out) || (p != end && !Special(static_cast<unsigned char>(*p))))
    return false;
  pos_ = static_cast<size_t>(p - data);
  return true;
}

// A number by std::from_chars when it reads the whole word and strtod would
// read the same; false leaves the word to strtod (hexadecimal, a leading '+',
// out of range, subnormal).
bool FastNumber(std::string_view w, double& out) {
  // Tries the exact short form first, then from_chars. Each refusal only means that strtod has to
  // look, not that the word is no number.
  if (w.empty()) return false;
  const char c0 = w[0];
  if (!((c0 >= '0' && c0 <= '9') || c0 == '-' || c0 == '.')) return false;
  if (ExactDecimal(w, out)) return true;
  double d = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), d, std::chars_format::general);
  // from_chars also accepts "-inf" and "-nan", which get past the first-byte test above; isfinite
  // turns them away.
  if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(d)) return false;
  if (d == 0) {
    // strtod reports a non-zero mantissa that underflowed to zero.
    for (char c : w) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return false;
    }
  } else if (std::fabs(d) < DBL_MIN) {
    return false;
  }
  out = d;
  return true;
}

// Whether a word is a number, and which: by FastNumber, else as strtod reads
// it whole (spare holds the word's copy with its end).
bool WordNumber(std::string_view w, std::string& spare, double& out) {
  // A word that no reader takes is kept by the parser as text. "1e999" is out of range and "inf"
  // is not finite, so both stay words.
  if (FastNumber(w, out)) return true;
  spare.assign(w);
  const char* b = spare.c_str();
  char* e = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // make a good number look bad.
  errno = 0;
  double d = std::strtod(b, &e);
  if (e && e != b && *e == '\0' && errno == 0 && std::isfinite(d)) {
    out = d;
    return true;
  }
  return false;
}

// Recursive descent over the lexer: Run reads the header, and Statements calls itself for each
// block. The tree is fed in text order, each statement before its children, with the depth it
// belongs to. After a failure the tree holds what was read so far; Y3DParseText clears that.
class Parser {
public:
  Parser(std::string_view text, std::string* error, Y3D_text_tree& out)
      : lex_(text), error_(error), tree_(out) {}

  Y3DRESULT Run() {
    // Header: "y3d <version> <kind>".
    Token t = lex_.Next();
    while (t.type == Token::kEnd) t = lex_.Next();
    if (t.type != Token::kWord || t.text != "y3d") return Fail(t.line, "not a y3d file");
    Token v = lex_.Next();
    double version = 0;
    // Worked out before the next token is scanned, because a token's text is only good until then.
    // The token type is still tested below, after the third header word is there.
    const bool numeric = v.type == Token::kWord && WordNumber(v.text, spare_, version);
    // Copied for the version message, since the scan of the next token may end the life of this
    // text.
    const std::string version_text(v.text);
    Token k = lex_.Next();
    if (v.type != Token::kWord || k.type != Token::kWord) return Fail(t.line, "bad header");
    if (!numeric || version != std::floor(version) || version < 0 || version > 1e6)
      return Fail(t.line, "bad version");
    tree_.version = static_cast<uint32_t>(version);
    // A result of its own, so that a caller can tell a file of another format version from a
    // damaged one. The version is already stored in the tree by now.
    if (tree_.version != kY3DFormatVersion) {
      if (error_) *error_ = "line " + std::to_string(t.line) + ": version " + version_text;
      return Y3DERR_BADVERSION;
    }
    // Any word is accepted as the kind; LoadDoc and the build functions compare it with what they
    // expect.
    tree_.kind = k.text;
    // The header has its line to itself: a fourth word or a brace behind it is an error.
    Token end = lex_.Next();
    if (end.type != Token::kEnd && end.type != Token::kEof) return Fail(end.line, "bad header");
    return Statements(0, false);
  }

private:
  Y3DRESULT Fail(uint32_t line, std::string_view why) {
    if (error_) *error_ = "line " + std::to_string(line) + ": " + std::string(why);
    return Y3DERR_FILECORRUPTED;
  }

  // Reads statements until the closing brace of its block, which it takes itself, or until the end
  // of the text at the top level. A brace at the top level, or the end of the text inside a block,
  // is an error.
  Y3DRESULT Statements(uint32_t depth, bool in_block) {
    while (true) {
      lex_.SkipEnds();
      Token t = lex_.Next();
      switch (t.type) {
        case Token::kError: return Fail(t.line, t.text);
        case Token::kEof: return in_block ? Fail(t.line, "missing }") : Y3D_OK;
        // SkipEnds leaves a peeked token alone, so a line end that was peeked to finish the last
        // statement arrives here.
        case Token::kEnd: continue;
        case Token::kRBrace:
          if (in_block) return Y3D_OK;
          return Fail(t.line, "unexpected }");
        case Token::kWord: break;
        default: return Fail(t.line, "expected a keyword");
      }
      // Counted over all depths together, not for each block.
      if (++statements_ > kY3DMaxStatements) return Fail(t.line, "too many statements");
      tree_.Begin(t.text, t.line, depth);
      while (true) {
        // Values are read until something else comes. Most are plain decimals, so that shortcut
        // goes first, then the common statement end, and only then a full token.
        if (double number; lex_.TakeNumber(number)) {
          tree_.AddNumber(number);
          continue;
        }
        if (lex_.AtEnd()) break;
        const Token& p = lex_.Peek();
        if (p.type == Token::kWord) {
          double number;
          // Catches the numbers that TakeNumber leaves alone, such as "+5" or hexadecimal ones;
          // the rest is a word value.
          if (WordNumber(p.text, spare_, number))
            tree_.AddNumber(number);
          else
            tree_.AddText(S_y3d_value::kWord, p.text);
          // Only now: the text of a peeked token lasts until the next scan, and the tree has taken
          // it by this point.
          lex_.Drop();
        } else if (p.type == Token::kString) {
          tree_.AddText(S_y3d_value::kString, p.text);
          lex_.Drop();
        } else if (p.type == Token::kLBrace) {
          Token open = lex_.Next();
          // The limit on nesting also limits how deep this function calls itself.
          if (depth + 1 >= kY3DMaxDepth) return Fail(open.line, "nested too deep");
          tree_.OpenBlock(depth);
          Y3DRESULT r = Statements(depth + 1, true);
          if (Y3D_FAILED(r)) return r;
          tree_.CloseBlock(depth);
          // After a block the statement is over. "a { } b" is an error, while in "a { b { } }" the
          // second closing brace belongs to the outer block. The token stays peeked for the
          // statement loop.
          const Token& after = lex_.Peek();
          if (after.type != Token::kEnd && after.type != Token::kEof &&
              after.type != Token::kRBrace)
            return Fail(after.line, "expected the end of the statement after }");
          break;
        } else if (p.type == Token::kError) {
          return Fail(p.line, p.text);
        } else {
          break;  // end of statement, }, end of file
        }
      }
    }
  }

  Lexer lex_;
  std::string* error_;
  Y3D_text_tree& tree_;
  // Copy of a word for strtod, which needs a terminating zero; kept as a member so that its
  // storage is used again.
  std::string spare_;
  size_t statements_ = 0;
};

// ======================= statement tree to objects =======================

class Checker {
public:
  // The readers' checks of a statement's values. Each check answers false after noting the reason
  // with key and line, so the caller only has to return Y3DERR_FILECORRUPTED. An out value is
  // written on success alone.
  explicit Checker(std::string* error) : error_(error) {}

  Y3DRESULT Fail(const Y3D_statement& n, const std::string& why) {
    return Fail(n.key, n.line, why);
  }
  // For a statement that is not at hand (the line 0 when there is none).
  Y3DRESULT Fail(std::string_view key, uint32_t line, const std::string& why) {
    // The first reason stays. A reader may add a broader message after a check has failed
    // ("expected a string", then "expected \"name\""), and the precise one is kept.
    if (error_ && error_->empty())
      *error_ = "line " + std::to_string(line) + ": " + std::string(key) + ": " + why;
    return Y3DERR_FILECORRUPTED;
  }
  // The exact number of values and no block behind them; a count of 0 serves for bare keywords
  // such as "hidden".
  bool Count(const Y3D_statement& n, size_t count) {
    if (n.args.size() == count && !n.block) return true;
    Fail(n, "expected " + std::to_string(count) + " value(s)");
    return false;
  }
  bool Num(const Y3D_statement& n, size_t i, float& out) {
    // The bound lies just under the largest float, so the cast below cannot overflow to infinity.
    // An index past the last value counts as a missing number.
    if (i >= n.args.size() || n.args[i].kind != S_y3d_value::kNumber ||
        std::fabs(n.args[i].number) > 3.0e38) {
      Fail(n, "expected a number");
      return false;
    }
    out = static_cast<float>(n.args[i].number);
    return true;
  }
  bool Int(const Y3D_statement& n, size_t i, int64_t lo, int64_t hi, int64_t& out) {
    if (i >= n.args.size() || n.args[i].kind != S_y3d_value::kNumber) {
      Fail(n, "expected a whole number");
      return false;
    }
    double d = n.args[i].number;
    // The comparison is made in double. The widest bounds used here, INT32_MIN and 0xffffffff, are
    // exact there, and a value with a fraction fails the floor test.
    if (d != std::floor(d) || d < double(lo) || d > double(hi)) {
      Fail(n, "whole number out of range");
      return false;
    }
    out = static_cast<int64_t>(d);
    return true;
  }
  bool Str(const Y3D_statement& n, size_t i, std::string& out) {
    if (i >= n.args.size() || n.args[i].kind != S_y3d_value::kString) {
      Fail(n, "expected a string");
      return false;
    }
    out = n.args[i].text;
    return true;
  }
  // Three values in a row from first on. Num tests each index, so a list that is too short fails
  // here even when the caller did not count.
  bool Vec(const Y3D_statement& n, size_t first, S_vector& out) {
    float x, y, z;
    if (!Num(n, first, x) || !Num(n, first + 1, y) || !Num(n, first + 2, z)) return false;
    out = S_vector(x, y, z);
    return true;
  }
  // A block with no values before it, as in "mesh { ... }".
  bool Block(const Y3D_statement& n) {
    if (n.block && n.args.empty()) return true;
    Fail(n, "expected a block");
    return false;
  }
  // ReadMesh leaves its inner loops by this test, so the text must start out empty and must exist.
  // The build functions clear it and pass a local string when their caller gives none.
  bool Failed() const { return error_ && !error_->empty(); }

private:
  std::string* error_;
};

// A frame statement's keyword and the frame kind it makes.
struct KindWord {
  const char* word;
  uint32_t kind;
};
// The keywords that open a frame. A scene has none, so a file cannot nest one, and the variants of
// a visual are told apart by its "type" statement instead.
constexpr KindWord kKindWords[] = {
    {"frame", Y3DFRAME_NULL},        {"visual", Y3DFRAME_VISUAL}, {"light", Y3DFRAME_LIGHT},
    {"camera", Y3DFRAME_CAMERA},     {"sound", Y3DFRAME_SOUND},   {"sector", Y3DFRAME_SECTOR},
    {"dummy", Y3DFRAME_DUMMY},       {"joint", Y3DFRAME_JOINT},   {"model", Y3DFRAME_MODEL},
    {"geometry", Y3DFRAME_GEOMETRY}, {"zone", Y3DFRAME_VOLUME},   {"particle", Y3DFRAME_PARTICLE},
    {"shadow", Y3DFRAME_SHADOW},
};

// Serves as a test as well: false, with kind untouched, means that the statement is not a frame.
bool KindOf(std::string_view word, uint32_t& kind) {
  for (const KindWord& k : kKindWords)
    if (word == k.word) {
      kind = k.kind;
      return true;
    }
  return false;
}

// Limits for one load. Frames and keys are counted over the whole file, tracks for each animation
// set.
constexpr size_t kMaxFrames = 200000;
constexpr uint32_t kMaxAnimLength = 86400000;  // a day
constexpr size_t kMaxKeys = 2000000;
constexpr size_t kMaxTracks = 4096;

// The state of one load, handed to every reader. It fills in a fixed order: materials first, since
// face groups look them up by name; then frames, with forward names and sound files set aside;
// Resolve and OpenSounds work through those afterwards.
struct Build {
  Checker& chk;
  // Set for scene files. It permits models, sectors and cameras, which a model file may not hold.
  bool scene = false;
  uint32_t open_flags = 0;
  Y3D_LOAD_CALLBACK callback = nullptr;
  void* context = nullptr;
  // By name, one reference each, dropped when the load ends.
  std::map<std::string, Y3D_material*> materials;
  std::vector<Y3D_frame*> frames;  // every frame made, in file order (no references)
  // A statement that names sectors or a zone. The named frame may stand further down in the file,
  // so the names wait for Resolve.
  struct Deferred {
    Y3D_frame* frame;
    std::vector<std::string> names;
    uint32_t line;
    int what;  // 0 light sectors, 1 sound sectors, 2 sound zone, 3 a portal's sector
    std::vector<S_vector> points;  // a portal's
  };
  std::vector<Deferred> deferred;
  // Kept apart because the scene already owns it: the load does not make it, so it is not in
  // frames. None for a model file.
  Y3D_sector* primary = nullptr;  // a scene's, which portals may name
  // A sound's file, opened by OpenSounds once the frames hang in their final place.
  struct SoundFile {
    Y3D_sound* sound;
    std::string file;
    bool play;
  };
  std::vector<SoundFile> sound_files;
  std::vector<std::pair<Y3D_model*, Y3D_anim_set*>> animations;  // references held
  // Keys of all animations of this load together, tested against kMaxKeys.
  size_t keys = 0;

  explicit Build(Checker& c) : chk(c) {}
  // Runs on each way out of a build function, the early returns included, and drops only the
  // references that the load took itself. An animated model of a failed scene lives until here,
  // after its holder has gone.
  ~Build() {
    for (auto& m : materials) m.second->Release();
    for (auto& a : animations) {
      a.first->Release();
      a.second->Release();
    }
  }

  bool Report() const { return callback && (open_flags & Y3DOPEN_REPORT); }

  // Exact comparison, no wildcards. With two frames of one kind and name, the first in the file
  // wins. A model's part has to be named in full, as in "model.part".
  Y3D_frame* FindByName(const std::string& name, uint32_t kind) const {
    for (Y3D_frame* f : frames)
      if (f->GetType() == kind && name == f->GetName()) return f;
    return nullptr;
  }
};

// The material joins the map before its body is read, so after an error in the body the Build
// still releases it.
Y3DRESULT ReadMaterial(Build& b, const Y3D_statement& n) {
  std::string name;
  if (n.args.size() != 1 || !b.chk.Str(n, 0, name) || !n.block)
    return b.chk.Fail(n, "expected \"name\" { ... }");
  if (b.materials.count(name)) return b.chk.Fail(n, "material defined twice");
  auto* m = new Y3D_material();
  m->SetName(name.c_str());
  b.materials[name] = m;
  for (const Y3D_statement& s : n.children) {
    if (s.key == "color" || s.key == "color2") {
      S_vector c;
      if (!b.chk.Count(s, 3) || !b.chk.Vec(s, 0, c)) return Y3DERR_FILECORRUPTED;
      (s.key == "color" ? m->color : m->color2) = c;
    } else if (s.key == "alpha") {
      if (!b.chk.Count(s, 1) || !b.chk.Num(s, 0, m->alpha)) return Y3DERR_FILECORRUPTED;
    } else if (s.key == "flags") {
      int64_t v;
      if (!b.chk.Count(s, 1) || !b.chk.Int(s, 0, 0, 0xffffffffLL, v)) return Y3DERR_FILECORRUPTED;
      // Read as a 64-bit number first, so that the whole unsigned 32-bit range passes the check.
      m->flags = static_cast<uint32_t>(v);
    } else if (s.key == "scroll") {
      float u, v;
      if (!b.chk.Count(s, 2) || !b.chk.Num(s, 0, u) || !b.chk.Num(s, 1, v))
        return Y3DERR_FILECORRUPTED;
      m->scroll = S_vector2(u, v);
    } else if (s.key == "texture") {
      std::string file;
      if (!b.chk.Count(s, 1) || !b.chk.Str(s, 0, file)) return Y3DERR_FILECORRUPTED;
      // The name only: the picture is YGraph's to load.
      Y3D_texture* t = Y3D_texture::Create(file, "", 0, 0, 0, 0, false);
      m->SetTexture(t);
      // The load's own reference goes once the material has been given the texture.
      t->Release();
    } else {
      return b.chk.Fail(s, "unknown material statement");
    }
  }
  return Y3D_OK;
}

// A visual's mesh, or the shape of a particle emitter's particles.
Y3DRESULT ReadMesh(Build& b, const Y3D_statement& n, Y3D_frame* owner) {
  // Builds a mesh object level by level and hands it to the owner only when all levels are good.
  // Errors inside a level leave the statement loop without a result of their own; the Failed tests
  // after the loops pick them up.
  if (!b.chk.Block(n)) return Y3DERR_FILECORRUPTED;
  auto* mo = new Y3D_mesh_object();
  uint32_t level = 0;
  Y3DRESULT r = Y3D_OK;
  for (const Y3D_statement& lod : n.children) {
    if (lod.key != "lod" || !b.chk.Block(lod)) {
      r = b.chk.Fail(lod, "expected lod { ... }");
      break;
    }
    // Levels are numbered in file order from 0.
    if (level >= Y3D_mesh_object::kMaxLevels) {
      r = b.chk.Fail(lod, "at most two levels of detail");
      break;
    }
    std::vector<S_y3d_vertex> verts;
    std::vector<uint32_t> colors;
    std::vector<S_vector2> lightmap_uvs;
    auto* mesh = new Y3D_mesh();
    for (const Y3D_statement& s : lod.children) {
      if (s.key == "vertex") {
        // 8 values, 12 with a colour, 14 with lightmap coordinates as well;
        // every vertex of a level has the same count.
        float f[14];
        const size_t count = s.args.size();
        if (s.block || (count != 8 && count != 12 && count != 14)) {
          b.chk.Fail(s, "expected 8, 12 or 14 values");
          break;
        }
        // The first vertex decides for its level: if it had a colour, colors is no longer empty
        // and the others must bring one too. The lightmap test below works the same way.
        if (!verts.empty() && (count >= 12) != !colors.empty()) {
          b.chk.Fail(s, "every vertex of a level has a colour or none has");
          break;
        }
        if (!verts.empty() && (count == 14) != !lightmap_uvs.empty()) {
          b.chk.Fail(s, "every vertex of a level has lightmap coordinates or none has");
          break;
        }
        bool ok = true;
        for (size_t i = 0; i < count && ok; ++i) ok = b.chk.Num(s, i, f[i]);
        if (!ok) break;
        // Faces use 16-bit indices, which reach 65536 vertices.
        if (verts.size() >= 65536) {
          b.chk.Fail(s, "more than 65536 vertices");
          break;
        }
        verts.push_back(
            S_y3d_vertex{S_vector(f[0], f[1], f[2]), S_vector(f[3], f[4], f[5]), f[6], f[7]});
        if (count >= 12) {
          // The file gives red, green, blue, alpha in values 8 to 11, and the word wants alpha on
          // top. "1 0.5 0 1" becomes 0xFFFF8000: 0.5 * 255 is 127.5, rounded to 128.
          uint32_t argb = 0;
          for (int c : {11, 8, 9, 10}) {  // alpha, red, green, blue
            if (!(f[c] >= 0.0f && f[c] <= 1.0f)) {
              b.chk.Fail(s, "colour values run from 0 to 1");
              break;
            }
            argb = (argb << 8) | static_cast<uint32_t>(std::lround(f[c] * 255.0f));
          }
          // The break above leaves only the loop over the four colour values; this one leaves the
          // statement loop.
          if (b.chk.Failed()) break;
          colors.push_back(argb);
        }
        if (count == 14) lightmap_uvs.push_back(S_vector2(f[12], f[13]));
      } else if (s.key == "group") {
        std::string mat;
        if (s.args.size() != 1 || !b.chk.Str(s, 0, mat) || !s.block) {
          b.chk.Fail(s, "expected \"material\" { face ... }");
          break;
        }
        // Materials are read in a pass of their own before any frame, so one that is defined
        // further down in the file is found here as well.
        auto it = b.materials.find(mat);
        if (it == b.materials.end()) {
          b.chk.Fail(s, "unknown material \"" + mat + "\"");
          break;
        }
        std::vector<uint16_t> idx;
        for (const Y3D_statement& f : s.children) {
          int64_t a, bb, c;
          if (f.key != "face") {
            b.chk.Fail(f, "expected face");
            break;
          }
          // Only the 16-bit range is tested here. Whether the vertex exists is known when the
          // level is complete, so a group may stand before the vertices it uses.
          if (!b.chk.Count(f, 3) || !b.chk.Int(f, 0, 0, 65535, a) ||
              !b.chk.Int(f, 1, 0, 65535, bb) || !b.chk.Int(f, 2, 0, 65535, c))
            break;
          if (idx.size() / 3 >= 65535) {
            b.chk.Fail(f, "too many faces");
            break;
          }
          idx.push_back(static_cast<uint16_t>(a));
          idx.push_back(static_cast<uint16_t>(bb));
          idx.push_back(static_cast<uint16_t>(c));
        }
        // An error in a face broke only the face loop; no group is made then.
        if (b.chk.Failed()) break;
        auto* g = new Y3D_face_group();
        // Room for three indices per face, filled in file order.
        uint16_t* dst = g->AllocFaces(static_cast<uint32_t>(idx.size() / 3));
        std::copy(idx.begin(), idx.end(), dst);
        g->SetMaterial(it->second);
        mesh->AddFaceGroup(g);
        g->Release();
      } else {
        b.chk.Fail(s, "unknown mesh statement");
        break;
      }
    }
    if (!b.chk.Failed()) {
      mesh->SetVertices(verts.data(), static_cast<uint32_t>(verts.size()));
      mesh->SetColors(colors.data(), static_cast<uint32_t>(colors.size()));
      mesh->SetLightmapUVs(lightmap_uvs.data(), static_cast<uint32_t>(lightmap_uvs.size()));
      // Needs vertices and groups both in place; a failure is put down to a face that points past
      // the last vertex.
      if (Y3D_FAILED(mesh->Build())) b.chk.Fail(lod, "a face uses a vertex that does not exist");
    }
    // Covers errors from the statement loop and from Build alike. The level was not attached yet,
    // so releasing it here is enough.
    if (b.chk.Failed()) {
      mesh->Release();
      r = Y3DERR_FILECORRUPTED;
      break;
    }
    mo->SetMesh(mesh, level++);
    mesh->Release();
  }
  // After a failure the owner keeps what it had, and the half-filled object goes with the release
  // below.
  if (Y3D_SUCCEEDED(r)) {
    // Only visuals and particle emitters have a mesh statement, so the other branch is a visual.
    if (owner->GetType() == Y3DFRAME_PARTICLE)
      static_cast<Y3D_particle*>(owner)->SetShape(mo);
    else
      static_cast<Y3D_visual*>(owner)->SetMeshObject(mo);
  }
  mo->Release();
  return r;
}

// Fills a set from an animation's statements, for anim files, model files and the anim block of a
// scene's model. An error leaves the set partly filled; the callers release or clear it.
Y3DRESULT ReadAnimBody(Build& b, const Y3D_statements& body, Y3D_anim_set* set) {
  set->Clear();
  bool have_length = false;
  for (const Y3D_statement& s : body) {
    int64_t v;
    if (s.key == "length") {
      if (!b.chk.Count(s, 1) || !b.chk.Int(s, 0, 0, kMaxAnimLength, v)) return Y3DERR_FILECORRUPTED;
      set->SetLength(static_cast<uint32_t>(v));
      have_length = true;
    } else if (s.key == "mode") {
      if (!b.chk.Count(s, 1) || !b.chk.Int(s, 0, 1, 2, v)) return Y3DERR_FILECORRUPTED;
      set->play_mode = static_cast<uint32_t>(v);
    } else if (s.key == "track") {
      std::string name;
      if (s.args.size() != 1 || !b.chk.Str(s, 0, name) || !s.block)
        return b.chk.Fail(s, "expected \"name\" { ... }");
      // Key times are checked against the length as they are read, so it has to be known first.
      if (!have_length) return b.chk.Fail(s, "length must come before the tracks");
      if (set->Tracks().size() >= kMaxTracks) return b.chk.Fail(s, "too many tracks");
      int32_t ti = set->AddTrack(name.c_str());
      // The reference points into the set's track list. It stays good because the loop adds keys
      // to this track and no further tracks.
      auto& tr = set->Tracks()[static_cast<size_t>(ti)];
      for (const Y3D_statement& k : s.children) {
        int64_t t;
        if (++b.keys > kMaxKeys) return b.chk.Fail(k, "too many keys");
        if (k.key == "rot") {
          float q[4];
          // A key may lie exactly on the length, but not beyond it.
          if (!b.chk.Count(k, 5) || !b.chk.Int(k, 0, 0, set->GetLength(), t))
            return Y3DERR_FILECORRUPTED;
          for (int i = 0; i < 4; ++i)
            if (!b.chk.Num(k, static_cast<size_t>(i + 1), q[i])) return Y3DERR_FILECORRUPTED;
          // Times may repeat but not go back, so each track ends up sorted by time.
          if (!tr.rot.empty() && uint32_t(t) < tr.rot.back().time)
            return b.chk.Fail(k, "keys out of time order");
          S_quat r(q[0], q[1], q[2], q[3]);
          // Rotations come from text with rounded digits; normalising brings them back to unit
          // length.
          r.Normalize();
          tr.rot.push_back({static_cast<uint32_t>(t), r});
        } else if (k.key == "pos") {
          S_vector p;
          if (!b.chk.Count(k, 4) || !b.chk.Int(k, 0, 0, set->GetLength(), t) || !b.chk.Vec(k, 1, p))
            return Y3DERR_FILECORRUPTED;
          if (!tr.pos.empty() && uint32_t(t) < tr.pos.back().time)
            return b.chk.Fail(k, "keys out of time order");
          tr.pos.push_back({static_cast<uint32_t>(t), p});
        } else if (k.key == "note") {
          int64_t value;
          if (!b.chk.Count(k, 2) || !b.chk.Int(k, 0, 0, set->GetLength(), t) ||
              !b.chk.Int(k, 1, 0, 0xffffffffLL, value))
            return Y3DERR_FILECORRUPTED;
          if (!tr.notes.empty() && uint32_t(t) < tr.notes.back().time)
            return b.chk.Fail(k, "keys out of time order");
          // The value is a free 32-bit word that goes into the track unchanged.
          tr.notes.push_back({static_cast<uint32_t>(t), static_cast<uint32_t>(value)});
        } else {
          return b.chk.Fail(k, "unknown key kind");
        }
      }
    } else {
      return b.chk.Fail(s, "unknown animation statement");
    }
  }
  if (!have_length) return b.chk.Fail("anim", 0, "no length");
  return Y3D_OK;
}

// Declared ahead because frames nest: ReadFrame reads its body through ReadFrameBody, which comes
// back here through ReadChildFrame.
Y3DRESULT ReadFrame(Build& b, const Y3D_statement& n, Y3D_frame* parent, Y3D_model* model);

// A shadow template statement; false (with the reason noted) when it is none or bad.
bool ReadShadowStatement(Checker& chk, const Y3D_statement& s, Y3D_shadow* shadow) {
  // Takes the Checker alone, so that it serves a shadow file, which has no Build, as well as a
  // shadow frame inside a model or scene.
  if (s.key == "color") return chk.Count(s, 3) && chk.Vec(s, 0, shadow->color);
  if (s.key == "size") return chk.Count(s, 3) && chk.Vec(s, 0, shadow->size);
  if (s.key == "offset") return chk.Count(s, 3) && chk.Vec(s, 0, shadow->offset);
  if (s.key == "intensity") return chk.Count(s, 1) && chk.Num(s, 0, shadow->intensity);
  if (s.key == "length") return chk.Count(s, 1) && chk.Num(s, 0, shadow->length);
  chk.Fail(s, "unknown shadow statement");
  return false;
}

// The statement readers of ReadFrameBody, one per group of statements: each
// gives nothing when the statement is not of its group, else the result of
// reading it.
using StatementResult = std::optional<Y3DRESULT>;

// A frame nested in this one (a model's parts name the model as theirs).
StatementResult ReadChildFrame(Build& b, const Y3D_statement& s, Y3D_frame* f, Y3D_model* model) {
  uint32_t child_kind;
  // No frame keyword: the statement goes on to the next reader.
  if (!KindOf(s.key, child_kind)) return std::nullopt;
  // Below a model frame, that model is passed on; deeper frames inherit it, so each frame at any
  // depth becomes a part of the model.
  return ReadFrame(b, s, f, f->GetType() == Y3DFRAME_MODEL ? static_cast<Y3D_model*>(f) : model);
}

// Placement, user text, visibility, lock and bounding box: every kind has them.
StatementResult ReadPlacementStatement(Build& b, const Y3D_statement& s, Y3D_frame* f) {
  S_vector v;
  std::string str;
  if (s.key == "pos") {
    if (!b.chk.Count(s, 3) || !b.chk.Vec(s, 0, v)) return Y3DERR_FILECORRUPTED;
    // The field is written directly, so the flags must be set to match, or the matrices would not
    // be recomputed.
    f->pos = v;
    f->flags = (f->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
  } else if (s.key == "rot") {
    float q[4];
    if (!b.chk.Count(s, 4)) return Y3DERR_FILECORRUPTED;
    for (size_t i = 0; i < 4; ++i)
      if (!b.chk.Num(s, i, q[i])) return Y3DERR_FILECORRUPTED;
    // Normalises the rotation, so the file's digits need not give an exact unit quaternion.
    SetFrameRot(f, S_quat(q[0], q[1], q[2], q[3]));
  } else if (s.key == "scale") {
    if (!b.chk.Count(s, 3) || !b.chk.Vec(s, 0, v)) return Y3DERR_FILECORRUPTED;
    f->SetScale(v);
  } else if (s.key == "user") {
    if (!b.chk.Count(s, 1) || !b.chk.Str(s, 0, str)) return Y3DERR_FILECORRUPTED;
    f->SetUserText(str.c_str());
  } else if (s.key == "hidden") {
    if (!b.chk.Count(s, 0)) return Y3DERR_FILECORRUPTED;
    // Clears the bit alone; SetOn would also start or stop a sound.
    f->flags &= ~Y3DFF_ON;
  } else if (s.key == "locked") {
    if (!b.chk.Count(s, 0)) return Y3DERR_FILECORRUPTED;
    // The order of "pos" and "locked" does not matter: the position is written straight to its
    // field above, while SetFramePos would leave a locked frame where it is.
    f->flags |= Y3DFF_LOCKED;
  } else if (s.key == "box") {
    S_vector lo, hi;
    if (!b.chk.Count(s, 6) || !b.chk.Vec(s, 0, lo) || !b.chk.Vec(s, 3, hi))
      return Y3DERR_FILECORRUPTED;
    // Equal minimum and maximum pass, so a flat box is accepted. An all-zero box means that the
    // frame has none.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return b.chk.Fail(s, "minimum above maximum");
    f->box.min = lo;
    f->box.max = hi;
  } else {
    return std::nullopt;
  }
  return Y3D_OK;
}

// A morph target's weight ("weight c t w") or its vertex moves ("target c t
// { move vertex dx dy dz ... }"), after the "morph" statement that sizes them.
Y3DRESULT ReadMorphTarget(Build& b, const Y3D_statement& s, Y3D_morph* morph) {
  int64_t c, t;
  const bool weight = s.key == "weight";
  // A weight has three values and no block, a target two values and a block; s.block == weight is
  // true in both wrong cases.
  if (s.args.size() != (weight ? 3u : 2u) || s.block == weight)
    return b.chk.Fail(
        s, weight ? "expected channel target weight" : "expected channel target { move ... }");
  if (!b.chk.Int(s, 0, 0, 63, c) || !b.chk.Int(s, 1, 0, 63, t)) return Y3DERR_FILECORRUPTED;
  const auto channel = static_cast<uint32_t>(c), target = static_cast<uint32_t>(t);
  // The counts come from the "morph" statement, so that one has to stand before the first weight
  // or target.
  if (channel >= morph->GetChannelCount() || target >= morph->GetTargetCount())
    return b.chk.Fail(s, "no such channel and target (the morph statement sizes them)");
  if (weight) {
    float w;
    if (!b.chk.Num(s, 2, w)) return Y3DERR_FILECORRUPTED;
    morph->SetWeight(channel, target, w);
    return Y3D_OK;
  }
  std::vector<S_y3d_morph_move> moves;
  for (const Y3D_statement& m : s.children) {
    int64_t vertex;
    S_vector offset;
    if (m.key != "move") return b.chk.Fail(m, "expected move");
    if (!b.chk.Count(m, 4) || !b.chk.Int(m, 0, 0, 65535, vertex) || !b.chk.Vec(m, 1, offset))
      return Y3DERR_FILECORRUPTED;
    if (moves.size() >= 65536) return b.chk.Fail(m, "more than 65536 moves");
    moves.push_back(S_y3d_morph_move{static_cast<uint16_t>(vertex), offset});
  }
  // The moves are handed over in one go after all of them passed, so an error in the block leaves
  // the target as it was.
  morph->SetTargetMoves(channel, target, std::move(moves));
  return Y3D_OK;
}

StatementResult ReadVisualStatement(Build& b, const Y3D_statement& s, Y3D_visual* visual) {
  float x;
  int64_t w;
  if (s.key == "type") {
    // Read before the frame was made (ReadFrame); only checked here.
  } else if (s.key == "mesh") {
    // The mesh reader reports its own errors, so its result is passed on as it is.
    return ReadMesh(b, s, visual);
  } else if (s.key == "alpha") {
    if (!b.chk.Count(s, 1) || !b.chk.Num(s, 0, x)) return Y3DERR_FILECORRUPTED;
    visual->SetAlpha(x);
  } else if (s.key == "lightmap") {
    // The count is tested before the levels are collected; each level is a signed 32-bit number.
    if (s.block || s.args.empty() || s.args.size() > 64)
      return b.chk.Fail(s, "expected 1 to 64 levels");
    std::vector<int32_t> levels;
    for (size_t i = 0; i < s.args.size(); ++i) {
      if (!b.chk.Int(s, i, INT32_MIN, INT32_MAX, w)) return Y3DERR_FILECORRUPTED;
      levels.push_back(static_cast<int32_t>(w));
    }
    visual->SetLightmapLevels(levels);
  } else if (s.key == "morph" && visual->GetVisualType() == Y3DVISUAL_MORPH) {
    int64_t c, t;
    // Counts run up to 64, which fits the indices 0 to 63 that weights and targets accept.
    if (!b.chk.Count(s, 2) || !b.chk.Int(s, 0, 0, 64, c) || !b.chk.Int(s, 1, 0, 64, t))
      return Y3DERR_FILECORRUPTED;
    static_cast<Y3D_morph*>(visual)->SetCounts(static_cast<uint32_t>(c), static_cast<uint32_t>(t));
  } else if ((s.key == "weight" || s.key == "target") &&
             visual->GetVisualType() == Y3DVISUAL_MORPH) {
    return ReadMorphTarget(b, s, static_cast<Y3D_morph*>(visual));
  } else {
    // "morph", "weight" and "target" on a visual of another type also end here and are reported as
    // unknown.
    return std::nullopt;
  }
  return Y3D_OK;
}

// Every statement of a light is its own: an unknown one is an error.
Y3DRESULT ReadLightStatement(Build& b, const Y3D_statement& s, Y3D_light* l) {
  S_vector v;
  float x;
  int64_t w;
  std::string str;
  if (s.key == "lighttype") {
    if (!b.chk.Count(s, 1) || !b.chk.Int(s, 0, 0, 0xffffffffLL, w)) return Y3DERR_FILECORRUPTED;
    l->SetLightType(static_cast<uint32_t>(w));
  } else if (s.key == "color") {
    if (!b.chk.Count(s, 3) || !b.chk.Vec(s, 0, v)) return Y3DERR_FILECORRUPTED;
    l->SetColor(v.x, v.y, v.z);
  } else if (s.key == "power") {
    if (!b.chk.Count(s, 1) || !b.chk.Num(s, 0, x)) return Y3DERR_FILECORRUPTED;
    l->SetPower(x);
  } else if (s.key == "range" || s.key == "cone") {
    float a, c;
    if (!b.chk.Count(s, 2) || !b.chk.Num(s, 0, a) || !b.chk.Num(s, 1, c))
      return Y3DERR_FILECORRUPTED;
    // Both statements carry two numbers and differ only in where they go.
    if (s.key == "range")
      l->SetRange(a, c);
    else
      l->SetCone(a, c);
  } else if (s.key == "mode") {
    if (!b.chk.Count(s, 1) || !b.chk.Int(s, 0, 0, 0xffffffffLL, w)) return Y3DERR_FILECORRUPTED;
    l->SetMode(static_cast<uint32_t>(w));
  } else if (s.key == "dir") {
    if (!b.chk.Count(s, 3) || !b.chk.Vec(s, 0, v)) return Y3DERR_FILECORRUPTED;
    // Sets the light's own direction vector, not the frame's rotation; the three floats are read
    // during the call, so a local will do.
    l->SetDir(&v);
  } else if (s.key == "sectors") {
    // The 0 marks a light's sectors for Resolve. The sectors may stand further down in the file,
    // so only their names are kept. An empty list is accepted and files the light nowhere.
    Build::Deferred d{l, {}, s.line, 0, {}};
    for (size_t i = 0; i < s.args.size(); ++i) {
      if (!b.chk.Str(s, i, str)) return Y3DERR_FILECORRUPTED;
      d.names.push_back(str);
    }
    if (s.block) return b.chk.Fail(s, "unexpected block");
    b.deferred.push_back(std::move(d));
  } else {
    return b.chk.Fail(s, "unknown light statement");
  }
  return Y3D_OK;
}

// Every statement of a camera is its own: an unknown one is an error.
Y3DRESULT ReadCameraStatement(Build& b, const Y3D_statement& s, Y3D_camera* c) {
  float x;
  if (s.key == "range") {
    float a, d;
    if (!b.chk.Count(s, 2) || !b.chk.Num(s, 0, a) || !b.chk.Num(s, 1, d))
      return Y3DERR_FILECORRUPTED;
    c->SetRange(a, d);
  } else if (s.key == "fov" || s.key == "aspect") {
    if (!b.chk.Count(s, 1) || !b.chk.Num(s, 0, x)) return Y3DERR_FILECORRUPTED;
    // Field of view and aspect share the check of one number.
    if (s.key == "fov")
      c->SetFov(x);
    else
      c->SetAspect(x);
  } else {
    return b.chk.Fail(s, "unknown camera statement");
  }
  return Y3D_OK;
}

// Every statement of a sound is its own: an unknown one is an error.
Y3DRESULT ReadSoundStatement(Build& b, const Y3D_statement& s, Y3D_sound* snd) {
  float x;
  int64_t w;
  std::string str;
  if (s.key == "file") {
    if (!b.chk.Count(s, 1) || !b.chk.Str(s, 0, str)) return Y3DERR_FILECORRUPTED;
    // Only noted: OpenSounds opens the file when the whole load has succeeded, so a damaged file
    // opens no sound.
    b.sound_files.push_back({snd, str, false});
  } else if (s.key == "play") {
    if (!b.chk.Count(s, 0)) return Y3DERR_FILECORRUPTED;
    // "play" belongs to the file noted last, which must be this sound's. It therefore has to come
    // after "file" and before any nested sound that notes a file of its own.
    if (b.sound_files.empty() || b.sound_files.back().sound != snd)
      return b.chk.Fail(s, "play without a file");
    b.sound_files.back().play = true;
  } else if (s.key == "soundtype") {
    if (!b.chk.Count(s, 1) || !b.chk.Int(s, 0, 0, 0xffffffffLL, w)) return Y3DERR_FILECORRUPTED;
    snd->SetSoundType(static_cast<uint32_t>(w));
  } else if (s.key == "volume") {
    if (!b.chk.Count(s, 1) || !b.chk.Num(s, 0, x)) return Y3DERR_FILECORRUPTED;
    snd->SetVolume(x);
  } else if (s.key == "loopword") {
    if (!b.chk.Count(s, 1) || !b.chk.Int(s, 0, 0, 0xffffffffLL, w)) return Y3DERR_FILECORRUPTED;
    // Handed on as a raw 32-bit word, not as a number to convert.
    snd->SetLoop(Y3D_arg::Word(static_cast<uint32_t>(w)));
  } else if (s.key == "looping") {
    if (!b.chk.Count(s, 1) || !b.chk.Int(s, 0, 0, 1, w)) return Y3DERR_FILECORRUPTED;
    snd->SetLooping(static_cast<int32_t>(w));
  } else if (s.key == "cone") {
    float a, c;
    if (!b.chk.Count(s, 2) || !b.chk.Num(s, 0, a) || !b.chk.Num(s, 1, c))
      return Y3DERR_FILECORRUPTED;
    snd->SetCone(a, c);
  } else if (s.key == "range") {
    float r[4];
    if (!b.chk.Count(s, 4)) return Y3DERR_FILECORRUPTED;
    for (size_t i = 0; i < 4; ++i)
      if (!b.chk.Num(s, i, r[i])) return Y3DERR_FILECORRUPTED;
    snd->SetRange(r[0], r[1], r[2], r[3]);
  } else if (s.key == "sectors" || s.key == "inzone") {
    // One reader for both: 2 marks a zone and 1 a list of sectors for Resolve. A sound lies in one
    // zone, so "inzone" takes exactly one name.
    Build::Deferred d{snd, {}, s.line, s.key == "inzone" ? 2 : 1, {}};
    if (s.block || s.args.empty() || (d.what == 2 && s.args.size() != 1))
      return b.chk.Fail(s, "expected names");
    for (size_t i = 0; i < s.args.size(); ++i) {
      if (!b.chk.Str(s, i, str)) return Y3DERR_FILECORRUPTED;
      d.names.push_back(str);
    }
    b.deferred.push_back(std::move(d));
  } else {
    return b.chk.Fail(s, "unknown sound statement");
  }
  return Y3D_OK;
}

// The word parameters of a sector or a particle system, and a sector's two
// vector parameters.
StatementResult ReadParamStatement(Build& b, const Y3D_statement& s, Y3D_frame* f) {
  const uint32_t kind = f->GetType();
  // An emitter's mesh is the shape of its particles; ReadMesh tells the two owners apart by kind.
  if (kind == Y3DFRAME_PARTICLE && s.key == "mesh") return ReadMesh(b, s, f);
  if (kind == Y3DFRAME_PARTICLE && s.key == "paramf") {
    int64_t id;
    float x;
    if (!b.chk.Count(s, 2) || !b.chk.Int(s, 0, 0, 31, id) || !b.chk.Num(s, 1, x))
      return Y3DERR_FILECORRUPTED;
    // "paramf" passes a float as a float. "param" below passes a whole number as a raw word, so
    // the two are not interchangeable.
    static_cast<Y3D_particle*>(f)->SetParam(static_cast<uint32_t>(id), Y3D_arg(x));
    return Y3D_OK;
  }
  if (s.key == "param") {
    int64_t id, val;
    if (!b.chk.Count(s, 2)) return Y3DERR_FILECORRUPTED;
    if (!b.chk.Int(s, 0, 0, kind == Y3DFRAME_PARTICLE ? 31 : 0xffffffffLL, id))
      return Y3DERR_FILECORRUPTED;
    // The value may be written signed or unsigned: -1 and 4294967295 both pass and give the same
    // word 0xffffffff.
    if (!b.chk.Int(s, 1, INT32_MIN, 0xffffffffLL, val)) return Y3DERR_FILECORRUPTED;
    // These two are passed as the address of a vector (the "vector" statement below), so a plain
    // word must not be given in their place.
    if (kind == Y3DFRAME_SECTOR && (id == 20 || id == 21))
      return b.chk.Fail(s, "parameters 20 and 21 are vectors");
    Y3D_arg a = Y3D_arg::Word(static_cast<uint32_t>(val));
    // The caller sends only sectors and emitters here, so the other branch is an emitter.
    if (kind == Y3DFRAME_SECTOR)
      static_cast<Y3D_sector*>(f)->SetParam(static_cast<uint32_t>(id), a);
    else
      static_cast<Y3D_particle*>(f)->SetParam(static_cast<uint32_t>(id), a);
    return Y3D_OK;
  }
  if (kind == Y3DFRAME_SECTOR && s.key == "portal") {
    // "portal "sector" x y z x y z x y z ...": resolved once every frame exists.
    Build::Deferred d{f, {""}, s.line, 3, {}};
    const size_t n = s.args.size();
    // One name and three numbers per point: a portal with four corners has 13 values, and (13 - 1)
    // / 3 is 4. Fewer than three points make no opening.
    if (s.block || n < 1 + 9 || (n - 1) % 3 != 0 || (n - 1) / 3 > Y3D_sector::kMaxPortalPoints)
      return b.chk.Fail(s, "expected \"sector\" and 3 to 32 points");
    // Replaces the empty name that the record was made with.
    if (!b.chk.Str(s, 0, d.names[0])) return Y3DERR_FILECORRUPTED;
    for (size_t i = 1; i < n; i += 3) {
      S_vector p;
      if (!b.chk.Vec(s, i, p)) return Y3DERR_FILECORRUPTED;
      d.points.push_back(p);
    }
    b.deferred.push_back(std::move(d));
    return Y3D_OK;
  }
  if (kind == Y3DFRAME_SECTOR && s.key == "vector") {
    int64_t id;
    S_vector v;
    if (!b.chk.Count(s, 4) || !b.chk.Int(s, 0, 20, 21, id) || !b.chk.Vec(s, 1, v))
      return Y3DERR_FILECORRUPTED;
    // The address is that of a local, good only while the call runs.
    static_cast<Y3D_sector*>(f)->SetParam(static_cast<uint32_t>(id), Y3D_arg(&v));
    return Y3D_OK;
  }
  return std::nullopt;
}

// A scene model's own animation block.
StatementResult ReadModelStatement(Build& b, const Y3D_statement& s, Y3D_model* model) {
  if (s.key != "anim") return std::nullopt;
  if (!b.scene) return b.chk.Fail(s, "a model file animates through its top-level anim block");
  if (!b.chk.Block(s)) return Y3DERR_FILECORRUPTED;
  auto* set = new Y3D_anim_set();
  Y3DRESULT r = ReadAnimBody(b, s.children, set);
  if (Y3D_FAILED(r)) {
    // The set is not in the Build's list yet, so it has to be released here.
    set->Release();
    return r;
  }
  // The reference keeps the model alive even if its holder is dropped. The animation is attached
  // only when the scene is complete, and the Build releases both at the end.
  model->AddRef();
  b.animations.emplace_back(model, set);
  return Y3D_OK;
}

// The statements that belong to the frame's kind.
StatementResult ReadKindStatement(Build& b, const Y3D_statement& s, Y3D_frame* f) {
  // The casts rest on the kind that ReadFrame made the frame with. Lights, cameras, sounds and
  // shadows report an unknown statement themselves, with a message that names the kind; the others
  // give nothing and leave that to ReadFrameBody.
  switch (f->GetType()) {
    case Y3DFRAME_VISUAL: return ReadVisualStatement(b, s, static_cast<Y3D_visual*>(f));
    case Y3DFRAME_LIGHT: return ReadLightStatement(b, s, static_cast<Y3D_light*>(f));
    case Y3DFRAME_CAMERA: return ReadCameraStatement(b, s, static_cast<Y3D_camera*>(f));
    case Y3DFRAME_SOUND: return ReadSoundStatement(b, s, static_cast<Y3D_sound*>(f));
    case Y3DFRAME_SECTOR:
    case Y3DFRAME_PARTICLE: return ReadParamStatement(b, s, f);
    case Y3DFRAME_VOLUME:
    case Y3DFRAME_GEOMETRY:
      // Read together by ReadZoneShape.
      if (s.key == "points" || s.key == "faces") return Y3D_OK;
      return std::nullopt;
    case Y3DFRAME_SHADOW:
      if (!ReadShadowStatement(b.chk, s, static_cast<Y3D_shadow*>(f))) return Y3DERR_FILECORRUPTED;
      return Y3D_OK;
    case Y3DFRAME_MODEL: return ReadModelStatement(b, s, static_cast<Y3D_model*>(f));
    // Kinds without statements of their own, such as dummies and joints.
    default: return std::nullopt;
  }
}

// The points and faces of a zone or a collision geometry, from all of its
// "points" and "faces" statements together.
Y3DRESULT ReadZoneShape(Build& b, const Y3D_statement& n, Y3D_frame* f) {
  // Gathers all statements first, so points and faces may be split and mixed freely: indices count
  // through the points of the whole frame.
  std::vector<S_vector> pts;
  std::vector<uint16_t> faces;
  for (const Y3D_statement& s : n.children) {
    if (s.key == "points") {
      if (s.block || s.args.size() % 3 != 0 || s.args.size() / 3 > 65536)
        return b.chk.Fail(s, "expected x y z triples");
      for (size_t i = 0; i < s.args.size(); i += 3) {
        S_vector p;
        if (!b.chk.Vec(s, i, p)) return Y3DERR_FILECORRUPTED;
        pts.push_back(p);
      }
    } else if (s.key == "faces") {
      if (s.block || s.args.size() % 3 != 0 || s.args.size() / 3 > 65536)
        return b.chk.Fail(s, "expected index triples");
      for (size_t i = 0; i < s.args.size(); ++i) {
        int64_t idx;
        if (!b.chk.Int(s, i, 0, 65535, idx)) return Y3DERR_FILECORRUPTED;
        faces.push_back(static_cast<uint16_t>(idx));
      }
    }
  }
  // The tests above limit each statement; this one limits their sum.
  if (pts.size() > 65536 || faces.size() / 3 > 65536) return b.chk.Fail(n, "zone too large");
  // The points are packed S_vector values, so their size is the stride. A failure is reported as
  // an index past the last point, since the range test above allows any 16-bit value.
  if (Y3D_FAILED(f->Op20(pts.data(), static_cast<uint32_t>(pts.size()), faces.data(),
                         static_cast<uint32_t>(faces.size() / 3), sizeof(S_vector))))
    return b.chk.Fail(n, "a face uses a point that does not exist");
  return Y3D_OK;
}

Y3DRESULT ReadFrameBody(Build& b, const Y3D_statement& n, Y3D_frame* f, Y3D_model* model) {
  for (const Y3D_statement& s : n.children) {
    // Each reader gets the statement only if the ones before it gave nothing: nested frames first,
    // then the placement that all kinds share, then the kind's own statements. A new keyword for a
    // kind must not reuse one of the earlier two groups.
    StatementResult r = ReadChildFrame(b, s, f, model);
    if (!r) r = ReadPlacementStatement(b, s, f);
    if (!r) r = ReadKindStatement(b, s, f);
    if (!r) return b.chk.Fail(s, "unknown statement for this kind of frame");
    if (Y3D_FAILED(*r)) return *r;
  }
  const uint32_t kind = f->GetType();
  // After the loop, because the shape needs every points and faces statement, and because all
  // other statements have been checked by then.
  if (kind == Y3DFRAME_VOLUME || kind == Y3DFRAME_GEOMETRY) return ReadZoneShape(b, n, f);
  return Y3D_OK;
}

// Makes one frame, links it below parent and reads its body. model is the model whose part it is,
// or none. After an error the frame stays linked, and the build function drops it together with
// the holder.
Y3DRESULT ReadFrame(Build& b, const Y3D_statement& n, Y3D_frame* parent, Y3D_model* model) {
  uint32_t kind = 0;
  // The callers have already matched the keyword, so the lookup finds it.
  KindOf(n.key, kind);
  std::string name;
  if (n.args.size() != 1 || !b.chk.Str(n, 0, name)) return b.chk.Fail(n, "expected \"name\"");
  if (b.frames.size() >= kMaxFrames) return b.chk.Fail(n, "too many frames");
  // A model given here means that the frame already lies inside one.
  if (kind == Y3DFRAME_MODEL && (!b.scene || model))
    return b.chk.Fail(n, "models nest only in scenes, one level");
  if (kind == Y3DFRAME_SECTOR && (!b.scene || model))
    return b.chk.Fail(n, "sectors belong to scenes");
  if (kind == Y3DFRAME_CAMERA && !b.scene) return b.chk.Fail(n, "cameras belong to scenes");

  Y3D_frame* f = nullptr;
  if (kind == Y3DFRAME_VISUAL) {
    // The type has to be known before the visual is made, so the children are searched for it
    // ahead of the body. If it is given twice, the last one counts.
    uint32_t type = Y3DVISUAL_OBJECT;
    for (const Y3D_statement& s : n.children)
      if (s.key == "type") {
        // A code made of digits is refused too: it reads as a number and not as a word.
        if (s.args.size() != 1 || s.block || s.args[0].kind != S_y3d_value::kWord ||
            s.args[0].text.size() != 4)
          return b.chk.Fail(s, "expected a four-letter code");
        const std::string_view c = s.args[0].text;
        // The first letter goes into the top byte, so "ABCD" gives 0x41424344. The casts to
        // uint8_t keep bytes from 0x80 up from spreading their sign into the others.
        type = (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
               (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
      }
    f = Y3DNewVisual(type);
  } else {
    f = Y3DNewFrame(kind);
  }
  if (!f) return b.chk.Fail(n, "cannot make the frame");
  // Parts carry their model's name in front: part "wheel" of model "car" is "car.wheel".
  // FindByName therefore needs that full form.
  std::string full = model ? std::string(model->GetName()) + "." + name : name;
  f->SetName(full.c_str());
  f->LinkTo(parent);
  // From here on the frame lives through its parent, and the pointers kept in the Build hold no
  // reference.
  f->Release();  // the link holds it
  b.frames.push_back(f);
  // The callback sees the frame named and linked, but its placement and contents are still to be
  // read.
  if (b.Report()) b.callback(Y3DLOAD_FRAME, Y3D_arg(static_cast<const void*>(f)), 0, b.context);
  if (!n.block) return b.chk.Fail(n, "expected { ... }");
  Y3DRESULT r = ReadFrameBody(b, n, f, model);
  if (Y3D_FAILED(r)) return r;
  if (model) model->AddPart(f);  // after its placement: the rest pose
  return Y3D_OK;
}

Y3DRESULT Resolve(Build& b) {
  // Runs after the last statement, so the order of frames in the file does not matter.
  for (const Build::Deferred& d : b.deferred) {
    for (const std::string& nm : d.names) {
      const char* where = d.what == 3 ? "portal" : d.what == 2 ? "inzone" : "sectors";
      if (d.what == 3) {
        auto* to = static_cast<Y3D_sector*>(b.FindByName(nm, Y3DFRAME_SECTOR));
        // A sector from the file goes before the scene's primary sector when both have the name.
        if (!to && b.primary && nm == b.primary->GetName()) to = b.primary;
        if (!to) return b.chk.Fail(where, d.line, "no sector \"" + nm + "\"");
        if (!static_cast<Y3D_sector*>(d.frame)->AddPortal(to, d.points))
          return b.chk.Fail(where, d.line,
                            "a portal leads into another sector, at most 256 a sector");
        continue;
      }
      if (d.what == 2) {
        Y3D_frame* z = b.FindByName(nm, Y3DFRAME_VOLUME);
        if (!z) return b.chk.Fail(where, d.line, "no zone \"" + nm + "\"");
        // Slot 21 of a zone takes the sound that plays inside it.
        z->Op21(d.frame);
        continue;
      }
      auto* s = static_cast<Y3D_sector*>(b.FindByName(nm, Y3DFRAME_SECTOR));
      if (!s) return b.chk.Fail(where, d.line, "no sector \"" + nm + "\"");
      // Only 0 and 1 are left by now: a light or a sound, each filed in all the sectors named.
      if (d.what == 0)
        s->AddLight(static_cast<Y3D_light*>(d.frame));
      else
        s->AddSound(d.frame);
    }
  }
  return Y3D_OK;
}

void OpenSounds(Build& b) {
  for (const Build::SoundFile& sf : b.sound_files) {
    // A sound that cannot be opened does not fail the load: the frame stays and is just not
    // switched on.
    Y3DRESULT r = sf.sound->Open(sf.file.c_str(), b.open_flags, b.callback, b.context);
    if (Y3D_SUCCEEDED(r) && sf.play) sf.sound->SetOn(true);
  }
}

// phase is 0 at the start of a scene, 1 after each top-level statement and 2 at the end, while
// value runs from 0 to 1.
void Progress(Build& b, float value, uint32_t phase) {
  if (b.Report()) b.callback(Y3DLOAD_PROGRESS, Y3D_arg(value), phase, b.context);
}

// Unlinks and drops everything below a holding frame.
void DropHolder(Y3D_frame* holder) {
  // A link holds one reference to its child, so unlinking lets go of every frame that nothing else
  // holds; then the holder itself goes.
  DetachChildren(holder);
  holder->Release();
}

}  // namespace

// ======================= interface =======================

Y3DRESULT Y3DParseText(std::string_view text, Y3D_text_tree& out, std::string* error) {
  out.Clear();
  if (error) error->clear();
  // Tested before anything is scanned; such a text gives no header either.
  if (text.size() > kY3DMaxFileSize) {
    if (error) *error = "file too large";
    return Y3DERR_FILECORRUPTED;
  }
  Parser p(text, error, out);
  Y3DRESULT r = p.Run();
  if (Y3D_FAILED(r)) {
    // The header read stays; no statement does.
    const uint32_t version = out.version;
    // Saved across Clear, so that a caller can still see what kind and version of file was
    // refused.
    std::string kind = std::move(out.kind);
    out.Clear();
    out.version = version;
    out.kind = std::move(kind);
  }
  return r;
}

Y3DRESULT Y3DParseText(std::string_view text, S_y3d_doc& out, std::string* error) {
  out = S_y3d_doc();
  Y3D_text_tree tree;
  const Y3DRESULT r = Y3DParseText(text, tree, error);
  // Converted after a failure as well: the record then holds the header that was read and no
  // statements.
  tree.ToDoc(out);
  return r;
}

// Reads a whole file through the dta calls. Whatever goes wrong, the handle is closed and out is
// left empty.
Y3DRESULT Y3DReadFile(const char* file_name, std::string& out) {
  out.clear();
  if (!file_name || !*file_name) return Y3DERR_NOFILE;
  int32_t h = dtaOpen(file_name, 0);
  if (h < 0) return Y3DERR_NOFILE;
  // The position after seeking to the end is the size; the next seek goes back to the start for
  // the read.
  int32_t size = dtaSeek(h, 0, 2);
  Y3DRESULT r = Y3D_OK;
  if (size < 0 || dtaSeek(h, 0, 0) != 0) {
    r = Y3DERR_FILESYSTEM;
  } else if (static_cast<size_t>(size) > kY3DMaxFileSize) {
    r = Y3DERR_FILECORRUPTED;
  } else {
    out.resize(static_cast<size_t>(size));
    // A read that comes up short counts as a damaged file. An empty file needs no read and passes
    // here.
    if (size > 0 && dtaRead(h, out.data(), size) != size) r = Y3DERR_FILECORRUPTED;
  }
  dtaClose(h);
  if (Y3D_FAILED(r)) out.clear();
  return r;
}

namespace {

// Reads, parses and checks the kind in the header, with a reason for each failure when error is
// given. doc is meant for use only after Y3D_OK.
Y3DRESULT LoadDoc(const char* file_name, const char* kind, Y3D_text_tree& doc,
                  std::string* error = nullptr) {
  std::string text;
  Y3DRESULT r = Y3DReadFile(file_name, text);
  if (Y3D_FAILED(r)) {
    if (error)
      *error = r == Y3DERR_NOFILE ? "the file is missing" : "the file cannot be read whole";
    return r;
  }
  r = Y3DParseText(text, doc, error);
  if (Y3D_FAILED(r)) return r;
  if (doc.kind == kind) return Y3D_OK;
  if (error) *error = "line 1: the file holds a " + doc.kind + ", not a " + kind;
  return Y3DERR_FILECORRUPTED;
}

// Why the last scene file failed, set by Y3DLoadSceneFile and read through Y3DLastSceneError.
std::string g_last_scene_error;

void ClearModel(Y3D_model* model) {
  // The frames that hang below the model go with its old contents.
  std::vector<Y3D_frame*> old = model->Parts();
  // The list is a copy and each part is held, so that none can vanish while Op21 empties the model
  // and the loop unlinks them.
  for (Y3D_frame* p : old) p->AddRef();
  model->Op21();
  for (Y3D_frame* p : old) {
    // Only parts directly below the model are unlinked; deeper ones stay with their parents and go
    // with them.
    if (p->GetParent() == model) p->LinkTo(nullptr);
    p->Release();
  }
}

}  // namespace

Y3DRESULT Y3DBuildModel(Y3D_model* model, const Y3D_text_tree& doc, const char* name,
                        uint32_t open_flags, Y3D_LOAD_CALLBACK callback, void* context,
                        std::string* error) {
  if (!model) return Y3DERR_INVALIDPARAM;
  // Cleared before the kind is tested, so a failed build leaves an empty model and not the old
  // contents.
  ClearModel(model);
  if (doc.kind != "model") return Y3DERR_FILECORRUPTED;
  std::string local_error;
  Checker chk(error ? error : &local_error);
  // The Checker keeps the first message only, so old text left here would hide the new reason.
  if (error) error->clear();
  Build b(chk);
  b.open_flags = open_flags;
  b.callback = callback;
  b.context = context;
  // A pass of its own, so that a mesh can use a material defined below it. Nothing but the
  // materials exists yet, and the Build releases those on the early return.
  for (const Y3D_statement& n : doc.Body())
    if (n.key == "material" && Y3D_FAILED(ReadMaterial(b, n))) return Y3DERR_FILECORRUPTED;
  // Parts are built below a holder and moved to the model once all is well.
  Y3D_frame* holder = Y3DNewFrame(Y3DFRAME_NULL);
  Y3D_anim_set* anim = nullptr;
  Y3DRESULT r = Y3D_OK;
  for (const Y3D_statement& n : doc.Body()) {
    uint32_t kind;
    if (n.key == "material") continue;
    if (KindOf(n.key, kind)) {
      // The holder is the parent, but the model is passed along: parts take its name and are
      // entered in its part list while they still hang elsewhere.
      r = ReadFrame(b, n, holder, model);
    } else if (n.key == "anim" && !anim) {
      if (!chk.Block(n)) {
        r = Y3DERR_FILECORRUPTED;
      } else {
        anim = new Y3D_anim_set();
        r = ReadAnimBody(b, n.children, anim);
      }
    } else {
      r = chk.Fail(n, "unknown model statement");
    }
    if (Y3D_FAILED(r)) break;
  }
  // Names are resolved only when every frame exists.
  if (Y3D_SUCCEEDED(r)) r = Resolve(b);
  if (Y3D_FAILED(r)) {
    if (anim) anim->Release();
    // The parts read before the error are already in the model's list, so the model lets go of
    // them before the holder drops the frames.
    model->Op21();
    DropHolder(holder);
    return Y3DERR_FILECORRUPTED;
  }
  while (holder->NumChildren()) holder->GetChild(0)->LinkTo(model);
  // Empty by now: linking child 0 to the model took each one away in turn, in file order.
  holder->Release();
  // After the move, so that a sound starts where it belongs.
  OpenSounds(b);
  model->SetFileName(name);
  if (anim) {
    anim->SetFileName(name);
    model->SetAnimation(anim, 0, 1.0f, 0);
    anim->Release();
  }
  // The contents have changed, and UpdateHRBoundVol recomputes only where this bit is set.
  model->flags |= Y3DFF_BOUNDS_STALE;
  return Y3D_OK;
}

Y3DRESULT Y3DLoadModelFile(Y3D_model* model, const char* file_name, uint32_t open_flags,
                           Y3D_LOAD_CALLBACK callback, void* context) {
  if (!model) return Y3DERR_INVALIDPARAM;
  Y3D_text_tree doc;
  Y3DRESULT r = LoadDoc(file_name, "model", doc);
  if (Y3D_FAILED(r)) {
    // A file that cannot be read also leaves the model empty, as a failed build does.
    ClearModel(model);
    return r;
  }
  return Y3DBuildModel(model, doc, file_name, open_flags, callback, context);
}

Y3DRESULT Y3DBuildScene(Y3D_scene* scene, const Y3D_text_tree& doc, uint32_t open_flags,
                        Y3D_LOAD_CALLBACK callback, void* context, std::string* error) {
  // The scene is not cleared: its frames stay, and the new ones are added below its roots.
  if (!scene) return Y3DERR_INVALIDPARAM;
  if (doc.kind != "scene") return Y3DERR_FILECORRUPTED;
  std::string local_error;
  Checker chk(error ? error : &local_error);
  if (error) error->clear();
  Build b(chk);
  b.scene = true;
  // Known before any statement is read, so that portals can lead to it by name.
  b.primary = scene->GetPrimarySector();
  b.open_flags = open_flags;
  b.callback = callback;
  b.context = context;
  Progress(b, 0.0f, 0);
  for (const Y3D_statement& n : doc.Body())
    if (n.key == "material" && Y3D_FAILED(ReadMaterial(b, n))) return Y3DERR_FILECORRUPTED;

  // One for plain frames, one for "backdrop", one for "secondary"; the roots below stand in the
  // same order.
  Y3D_frame* holders[3] = {Y3DNewFrame(Y3DFRAME_NULL), Y3DNewFrame(Y3DFRAME_NULL),
                           Y3DNewFrame(Y3DFRAME_NULL)};
  // Only the name: the camera may follow later in the file.
  std::string camera_name;
  struct Weather {
    uint32_t id;
    Y3D_arg value;
  };
  // Weather, fog, ambient and back colour are kept aside and reach the scene after everything has
  // passed, so a damaged file does not change them.
  std::vector<Weather> weather;
  float fog[2] = {0, 0};
  bool have_fog = false, have_ambient = false, have_back = false;
  float ambient = 0;
  S_vector back(0, 0, 0);
  Y3DRESULT r = Y3D_OK;
  const size_t count = doc.Body().size();
  size_t i = 0;
  for (auto it = doc.Body().begin(); it != doc.Body().end() && Y3D_SUCCEEDED(r); ++it, ++i) {
    const Y3D_statement& n = *it;
    uint32_t kind;
    int64_t id, w;
    float x;
    // Read in the pass above. It still counts as a statement for the progress value.
    if (n.key == "material") {
    } else if (KindOf(n.key, kind)) {
      r = ReadFrame(b, n, holders[0], nullptr);
    } else if (n.key == "backdrop" || n.key == "secondary") {
      if (!chk.Block(n)) {
        r = Y3DERR_FILECORRUPTED;
        break;
      }
      for (const Y3D_statement& c : n.children) {
        if (!KindOf(c.key, kind)) {
          r = chk.Fail(c, "expected a frame");
          break;
        }
        // Frames in these two blocks obey the same rules as those at the top level and share the
        // same name lookup.
        r = ReadFrame(b, c, holders[n.key == "backdrop" ? 1 : 2], nullptr);
        if (Y3D_FAILED(r)) break;
      }
    } else if (n.key == "activecamera") {
      // If it is given more than once, the last name counts.
      if (!chk.Count(n, 1) || !chk.Str(n, 0, camera_name)) r = Y3DERR_FILECORRUPTED;
    } else if (n.key == "weather") {
      if (!chk.Count(n, 2) || !chk.Int(n, 0, 0, 0xffffffffLL, id) ||
          !chk.Int(n, 1, INT32_MIN, 0xffffffffLL, w))
        r = Y3DERR_FILECORRUPTED;
      else
        weather.push_back({static_cast<uint32_t>(id), Y3D_arg::Word(static_cast<uint32_t>(w))});
    } else if (n.key == "weatherf") {
      if (!chk.Count(n, 2) || !chk.Int(n, 0, 0, 0xffffffffLL, id) || !chk.Num(n, 1, x))
        r = Y3DERR_FILECORRUPTED;
      else
        weather.push_back({static_cast<uint32_t>(id), Y3D_arg(x)});
    } else if (n.key == "fog") {
      if (!chk.Count(n, 2) || !chk.Num(n, 0, fog[0]) || !chk.Num(n, 1, fog[1]))
        r = Y3DERR_FILECORRUPTED;
      have_fog = true;
    } else if (n.key == "ambient") {
      if (!chk.Count(n, 1) || !chk.Num(n, 0, ambient)) r = Y3DERR_FILECORRUPTED;
      have_ambient = true;
    } else if (n.key == "backcolor") {
      if (!chk.Count(n, 3) || !chk.Vec(n, 0, back)) r = Y3DERR_FILECORRUPTED;
      have_back = true;
    } else {
      r = chk.Fail(n, "unknown scene statement");
    }
    // The share of statements done: after the second of four, (1 + 1) / 4 = 0.5.
    if (Y3D_SUCCEEDED(r)) Progress(b, float(i + 1) / float(count), 1);
  }
  Y3D_camera* camera = nullptr;
  if (Y3D_SUCCEEDED(r)) r = Resolve(b);
  if (Y3D_SUCCEEDED(r) && !camera_name.empty()) {
    // The lookup by kind makes the cast valid: a frame of another kind with this name is not
    // taken.
    camera = static_cast<Y3D_camera*>(b.FindByName(camera_name, Y3DFRAME_CAMERA));
    if (!camera) {
      r = chk.Fail("activecamera", 0, "no camera \"" + camera_name + "\"");
    }
  }
  if (Y3D_FAILED(r)) {
    // All three go, whichever of them the failed statement belonged to. The scene's own settings
    // have not been touched.
    for (Y3D_frame* h : holders) DropHolder(h);
    return Y3DERR_FILECORRUPTED;
  }
  Y3D_frame* roots[3] = {scene->GetPrimarySector(), scene->GetBackdropSector(),
                         scene->GetSecondaryRoot()};
  // Each link takes the first child away from its holder, so the loop ends with the holder empty
  // and the file's order kept.
  for (int i = 0; i < 3; ++i) {
    while (holders[i]->NumChildren()) holders[i]->GetChild(0)->LinkTo(roots[i]);
    holders[i]->Release();
  }
  // The camera is made active once it hangs below its root in the scene.
  if (camera) scene->SetCamera(camera);
  for (const Weather& wp : weather) scene->SetWeatherParam(wp.id, wp.value);
  if (have_fog) scene->SetFogRange(fog[0], fog[1]);
  if (have_ambient) scene->ambient = ambient;
  if (have_back) scene->back_color = back;
  for (auto& a : b.animations) {
    // Held back until now, so that the model has all its parts and its place in the scene when the
    // animation begins.
    a.first->SetAnimation(a.second, 0, 1.0f, 0);
    scene->AddAnimatedModel(a.first);
  }
  OpenSounds(b);
  // Brings the world matrices up to date before the emitters are added below.
  scene->Update();
  // Walks the frames in file order; the pointers are still good because the roots now hold the
  // frames.
  for (Y3D_frame* f : b.frames)
    if (f->GetType() == Y3DFRAME_PARTICLE) scene->AddEmitter(static_cast<Y3D_particle*>(f));
  Progress(b, 1.0f, 2);
  return Y3D_OK;
}

Y3DRESULT Y3DLoadSceneFile(Y3D_scene* scene, const char* file_name, uint32_t open_flags,
                           Y3D_LOAD_CALLBACK callback, void* context) {
  if (!scene) return Y3DERR_INVALIDPARAM;
  // Cleared first, so that the text is empty after a load that succeeds.
  g_last_scene_error.clear();
  Y3D_text_tree doc;
  std::string why;
  Y3DRESULT r = LoadDoc(file_name, "scene", doc, &why);
  if (Y3D_SUCCEEDED(r)) {
    r = Y3DBuildScene(scene, doc, open_flags, callback, context, &why);
    // Done whether or not the build succeeded. Boxes are written straight to their fields, which
    // the index of sectors does not notice by itself.
    Y3D_frame::SectorLayoutChanged();  // the sectors' boxes were written as they came
  }
  // The message starts with the file name; a failure without a reason gets a general one.
  if (Y3D_FAILED(r))
    g_last_scene_error = std::string(file_name ? file_name : "") +
                         " is damaged: " + (why.empty() ? "the file cannot be used" : why);
  return r;
}

const std::string& Y3DLastSceneError() { return g_last_scene_error; }

Y3DRESULT Y3DBuildAnimSet(Y3D_anim_set* set, const Y3D_text_tree& doc, const char* name,
                          std::string* error) {
  if (!set) return Y3DERR_INVALIDPARAM;
  set->Clear();
  if (doc.kind != "anim") return Y3DERR_FILECORRUPTED;
  std::string local_error;
  Checker chk(error ? error : &local_error);
  if (error) error->clear();
  Build b(chk);
  // Of the Build, only the key count and the Checker matter here; an anim file has no frames.
  Y3DRESULT r = ReadAnimBody(b, doc.Body(), set);
  if (Y3D_FAILED(r)) {
    // Takes away the tracks read before the error, so that the caller never gets half an
    // animation.
    set->Clear();
    return Y3DERR_FILECORRUPTED;
  }
  set->SetFileName(name);
  return Y3D_OK;
}

// Has the same parameters as the other loaders, but an animation has nothing to report, so the
// flags and the callback go unused.
Y3DRESULT Y3DLoadAnimSetFile(Y3D_anim_set* set, const char* file_name, uint32_t, Y3D_LOAD_CALLBACK,
                             void*) {
  if (!set) return Y3DERR_INVALIDPARAM;
  Y3D_text_tree doc;
  Y3DRESULT r = LoadDoc(file_name, "anim", doc);
  if (Y3D_FAILED(r)) {
    set->Clear();
    return r;
  }
  return Y3DBuildAnimSet(set, doc, file_name);
}

Y3DRESULT Y3DBuildShadow(Y3D_shadow* shadow, const Y3D_text_tree& doc, const char* name,
                         std::string* error) {
  if (!shadow) return Y3DERR_INVALIDPARAM;
  if (doc.kind != "shadow") return Y3DERR_FILECORRUPTED;
  std::string local_error;
  Checker chk(error ? error : &local_error);
  if (error) error->clear();
  // Read into a scratch shadow so that a bad file changes nothing.
  Y3D_frame* scratch = Y3DNewFrame(Y3DFRAME_SHADOW);
  for (const Y3D_statement& s : doc.Body())
    if (!ReadShadowStatement(chk, s, static_cast<Y3D_shadow*>(scratch))) {
      scratch->Release();
      return Y3DERR_FILECORRUPTED;
    }
  const auto* t = static_cast<const Y3D_shadow*>(scratch);
  // Exactly the fields that a shadow statement can set. One that the file leaves out gets the
  // value of a newly made shadow, not the one it had before.
  shadow->color = t->color;
  shadow->size = t->size;
  shadow->offset = t->offset;
  shadow->intensity = t->intensity;
  shadow->length = t->length;
  scratch->Release();
  shadow->SetFileName(name);
  return Y3D_OK;
}

Y3DRESULT Y3DLoadShadowFile(Y3D_shadow* shadow, const char* file_name, uint32_t, Y3D_LOAD_CALLBACK,
                            void*) {
  if (!shadow) return Y3DERR_INVALIDPARAM;
  Y3D_text_tree doc;
  Y3DRESULT r = LoadDoc(file_name, "shadow", doc);
  // Unlike a model or an animation set, the shadow keeps its old values when the file cannot be
  // read.
  if (Y3D_FAILED(r)) return r;
  return Y3DBuildShadow(shadow, doc, file_name);
}

// ---- the same from nested records ----

Y3DRESULT Y3DBuildModel(Y3D_model* model, const S_y3d_doc& doc, const char* name,
                        uint32_t open_flags, Y3D_LOAD_CALLBACK callback, void* context,
                        std::string* error) {
  // The converted tree is a temporary that lives until the call returns. The result and the error
  // text are those of the tree version.
  return Y3DBuildModel(model, Y3D_text_tree::FromDoc(doc), name, open_flags, callback, context,
                       error);
}

Y3DRESULT Y3DBuildScene(Y3D_scene* scene, const S_y3d_doc& doc, uint32_t open_flags,
                        Y3D_LOAD_CALLBACK callback, void* context, std::string* error) {
  // Line numbers in messages are those that the records carry into the tree.
  return Y3DBuildScene(scene, Y3D_text_tree::FromDoc(doc), open_flags, callback, context, error);
}

Y3DRESULT Y3DBuildAnimSet(Y3D_anim_set* set, const S_y3d_doc& doc, const char* name,
                          std::string* error) {
  return Y3DBuildAnimSet(set, Y3D_text_tree::FromDoc(doc), name, error);
}

Y3DRESULT Y3DBuildShadow(Y3D_shadow* shadow, const S_y3d_doc& doc, const char* name,
                         std::string* error) {
  return Y3DBuildShadow(shadow, Y3D_text_tree::FromDoc(doc), name, error);
}
