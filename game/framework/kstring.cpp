/*
 * Keeps text in heap blocks that several strings can share by count, and compares names without
 * regard to case. Characters enter a string through InitBody, which copies them into a block from
 * NewBody, while copies and moves pass the body pointer on. ReleaseBody gives up one share and
 * frees the block with the last. A null body pointer stands for no text, and the reading functions
 * turn it into "" or 0. Both Match functions hand their characters and lengths to the free
 * wildcard comparison.
 */
#include "game/framework/kstring.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// One block: count, length, the characters and a terminating zero.
struct C_string::Body {
  int32_t refs;
  int32_t length;
  char text[1];
};

bool EqualNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    if (ToUpperAscii(static_cast<unsigned char>(*a)) !=
        ToUpperAscii(static_cast<unsigned char>(*b)))
      return false;
    // The two characters are equal here, so a zero in one is the end of both.
    if (*a == 0) return true;
  }
}

bool WildcardMatch(const char* text, size_t text_len, const char* pattern, size_t pattern_len) {
  if (text_len == 0 || pattern_len == 0) return text_len == 0 && pattern_len == 0;
  size_t t = 0;
  // With the text "abcd" the pattern "ab*" passes a and b, and '*' then accepts "cd". The pattern
  // "ab?" runs out with t at 3 of 4, so the test after the loop refuses it.
  for (size_t p = 0; p < pattern_len; ++p) {
    char pc = pattern[p];
    if (pc == '*') return true;
    if (t >= text_len) return false;
    if (pc != '?' && ToUpperAscii(static_cast<unsigned char>(pc)) !=
                         ToUpperAscii(static_cast<unsigned char>(text[t])))
      return false;
    ++t;
  }
  return t == text_len;
}

bool WildcardMatch(const char* text, const char* pattern) {
  return WildcardMatch(text ? text : "", text ? std::strlen(text) : 0, pattern ? pattern : "",
                       pattern ? std::strlen(pattern) : 0);
}

C_string::Body* C_string::NewBody(size_t length) {
  if (length > static_cast<size_t>(INT32_MAX) - sizeof(Body)) return nullptr;
  // The size counts from the offset of text, since the struct declares just one character of it: 5
  // characters take 8 + 5 + 1 = 14 bytes. The limit above also keeps the length within int32_t.
  void* block = std::malloc(offsetof(Body, text) + length + 1);
  if (!block) return nullptr;
  Body* b = static_cast<Body*>(block);
  b->refs = 1;
  b->length = static_cast<int32_t>(length);
  b->text[length] = 0;
  return b;
}

C_string::C_string(const char* text) {
  if (text) InitBody(text, std::strlen(text));
}

C_string::C_string(const char* text, size_t length) {
  if (text) InitBody(text, length);
}

C_string::C_string(const C_string& other) : body_(other.body_) {
  if (body_) ++body_->refs;
}

C_string::C_string(C_string&& other) noexcept : body_(other.body_) { other.body_ = nullptr; }

C_string::~C_string() { ReleaseBody(); }

void C_string::ReleaseBody() {
  if (!body_) return;
  if (--body_->refs <= 0) std::free(body_);
  body_ = nullptr;
}

bool C_string::InitBody(const void* data, size_t length) {
  return InitBody(data, length, nullptr, 0);
}

bool C_string::InitBody(const void* data1, size_t length1, const void* data2, size_t length2) {
  Body* b = nullptr;
  if (length1 <= SIZE_MAX - length2) b = NewBody(length1 + length2);
  if (b) {
    if (length1) std::memcpy(b->text, data1, length1);
    if (length2) std::memcpy(b->text + length1, data2, length2);
  }
  // The old body goes only now: the data may have been its own characters.
  ReleaseBody();
  body_ = b;
  return b != nullptr;
}

C_string& C_string::operator=(const char* text) {
  if (!text) {
    ReleaseBody();
  } else {
    InitBody(text, std::strlen(text));
  }
  return *this;
}

C_string& C_string::operator=(const C_string& other) {
  if (other.body_) ++other.body_->refs;
  // On self-assignment ReleaseBody clears other.body_ too, so the pointer is saved first. The
  // count raised above keeps the block alive: it goes from 1 to 2 and back to 1.
  Body* keep = other.body_;
  ReleaseBody();
  body_ = keep;
  return *this;
}

C_string& C_string::operator=(C_string&& other) noexcept {
  if (this != &other) {
    ReleaseBody();
    body_ = other.body_;
    other.body_ = nullptr;
  }
  return *this;
}

C_string C_string::operator+(const char* text) const {
  C_string r;
  if (!body_) {
    if (text) r.InitBody(text, std::strlen(text));
    return r;
  }
  size_t n = text ? std::strlen(text) : 0;
  r.InitBody(body_->text, static_cast<size_t>(body_->length), text, n);
  return r;
}

const char* C_string::c_str() const { return body_ ? body_->text : ""; }

size_t C_string::Length() const { return body_ ? static_cast<size_t>(body_->length) : 0; }

int32_t C_string::RefCount() const { return body_ ? body_->refs : 0; }

C_string& C_string::Format(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  int n = format ? std::vsnprintf(buf, sizeof(buf), format, ap) : 0;
  va_end(ap);
  if (!format) buf[0] = 0;
  if (n < 0) buf[0] = 0;
  buf[sizeof(buf) - 1] = 0;
  // The text is complete in buf before the old body goes, so an argument may point at this
  // string's own characters. A null format or a formatting error gives an empty text, not none.
  return *this = buf;
}

// An offset equal to the length is accepted and points at the terminating zero. The stored length
// does not follow edits, so they must stay within it.
char* C_string::GetBuffer(size_t offset) {
  if (!body_ || offset > static_cast<size_t>(body_->length)) return nullptr;
  if (body_->refs > 1) {
    Body* copy = NewBody(static_cast<size_t>(body_->length));
    if (!copy) return nullptr;
    std::memcpy(copy->text, body_->text, static_cast<size_t>(body_->length));
    ReleaseBody();
    body_ = copy;
  }
  return body_->text + offset;
}

bool C_string::Match(const char* pattern) const {
  return WildcardMatch(c_str(), Length(), pattern ? pattern : "",
                       pattern ? std::strlen(pattern) : 0);
}

bool C_string::Match(const C_string& pattern) const {
  return WildcardMatch(c_str(), Length(), pattern.c_str(), pattern.Length());
}
