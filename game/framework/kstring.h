// The game's own text type: a pointer to a shared, reference-counted body.
//
// Names of frames, models, files and script objects are held in C_string,
// compared with its wildcard match and built with + and Format. Copies share
// the body; only GetBuffer copies it. Counts are plain integers (one thread).
#pragma once

#include <cstddef>
#include <cstdint>

// 'a' to 'z' become 'A' to 'Z'; every other value (bytes above 127 too) is kept.
inline int ToUpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Equality of two names without regard to case (ToUpperAscii on both); null
// compares like "".
bool EqualNoCase(const char* a, const char* b);

// The wildcard comparison of names: '*' in the pattern accepts the rest of the
// text whatever follows, '?' one character, anything else one character equal
// after ToUpperAscii. An empty text (or null) matches only an empty pattern.
bool WildcardMatch(const char* text, const char* pattern);
bool WildcardMatch(const char* text, size_t text_len, const char* pattern, size_t pattern_len);

class C_string {
public:
  C_string() = default;
  // A null text gives none; an empty text a body of length 0 (compares like none).
  C_string(const char* text);  // NOLINT: implicit like a plain text
  C_string(const char* text, size_t length);
  C_string(const C_string& other);
  C_string(C_string&& other) noexcept;
  ~C_string();

  // Builds the new body before the old one is released, so assigning a
  // string's own characters is safe.
  C_string& operator=(const char* text);
  C_string& operator=(const C_string& other);
  C_string& operator=(C_string&& other) noexcept;

  // This string's characters followed by the text.
  C_string operator+(const char* text) const;
  C_string operator+(const C_string& other) const { return *this + other.c_str(); }

  // The characters, "" for none.
  const char* c_str() const;
  size_t Length() const;
  bool IsEmpty() const { return Length() == 0; }

  // Drops this string's reference to its body; the string becomes none.
  void ReleaseBody();

  // Replaces the body with a new one holding the bytes; the two-piece form
  // joins two buffers. False (string none) when memory runs out.
  bool InitBody(const void* data, size_t length);
  bool InitBody(const void* data1, size_t length1, const void* data2, size_t length2);

  // printf-style; at most 1023 characters are kept.
  C_string& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Makes the body unique and returns its characters from the offset on, for
  // editing in place. Null for none or an offset past the end.
  char* GetBuffer(size_t offset = 0);

  // This string as the text, the argument as the pattern (see WildcardMatch).
  bool Match(const char* pattern) const;
  bool Match(const C_string& pattern) const;

  // Reference count of the body (0 for none); for tests and diagnostics.
  int32_t RefCount() const;

private:
  struct Body;
  static Body* NewBody(size_t length);

  Body* body_ = nullptr;
};

// A 32-bit number or an object's address paired with a name, as kept in name
// lists. The key is pointer-wide here so that an address fits.
struct S_keyed_string {
  uintptr_t key = 0;
  C_string text;

  void Release() { text.ReleaseBody(); }
};
