/*
 * Checks a reference-counted string, its wildcard match and its case-insensitive compare. Copies
 * share one body until GetBuffer asks for write access, and the tests follow this through RefCount
 * and the addresses of the characters. A string without a body reports a count of 0 but reads as
 * empty text.
 */
#include "game/framework/kstring.h"

#include <gtest/gtest.h>

#include <string>

TEST(CString, WildcardMatchTable) {
  // A '?' needs a character to stand for, and a '*' ends the comparison: what follows it in the
  // pattern is ignored, so "abc*xyz" matches "abcdef". Empty text does not match "*", though "ab"
  // matches "ab*".
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "ABC", true},
      {"abc", "a?c", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"ab", "ab?", false},
      {"abcdef", "abc*xyz", true},
      {"ab", "ab*", true},
      {"a", "*", true},
      {"", "*", false},
      {"", "", true},
      {nullptr, nullptr, true},
      {"x", "", false},
      {"Model.Y3D", "model.y3d", true},
      {"\xe9", "\xc9", false},  // no folding above 127
      {"a_b", "A_B", true},
      {"abc", "?bc*", true},
      {"abc", "abcd*", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " vs " +
                 (c.pattern ? c.pattern : "(null)"));
    EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match);
    EXPECT_EQ(C_string(c.text).Match(c.pattern), c.match);
  }
}

TEST(CString, EmptyBodyAndNoneBehaveAlike) {
  C_string none;
  C_string empty("");
  C_string null_text(static_cast<const char*>(nullptr));
  EXPECT_STREQ(none.c_str(), "");
  EXPECT_STREQ(null_text.c_str(), "");
  EXPECT_EQ(null_text.RefCount(), 0);
  EXPECT_EQ(empty.RefCount(), 1);  // a body of length 0
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_TRUE(empty.Match(none));
  EXPECT_TRUE(none.Match(""));
  EXPECT_EQ(ToUpperAscii('a'), 'A');
  EXPECT_EQ(ToUpperAscii('z'), 'Z');
  EXPECT_EQ(ToUpperAscii('{'), '{');
  EXPECT_EQ(ToUpperAscii(0xe9), 0xe9);
  EXPECT_TRUE(EqualNoCase("Car01", "cAR01"));
  EXPECT_FALSE(EqualNoCase("car", "car0"));
  EXPECT_TRUE(EqualNoCase(nullptr, ""));
}

TEST(CString, CopiesShareTheBodyAndGetBufferUnshares) {
  C_string a("frame");
  C_string b = a;
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(a.RefCount(), 2);

  // GetBuffer takes the index of a character, not a size, and returns its address, so p[0] is the
  // second letter of b. It gives b a body of its own first; otherwise the write would change a
  // too.
  char* p = b.GetBuffer(1);
  ASSERT_NE(p, nullptr);
  p[0] = 'R';
  EXPECT_STREQ(a.c_str(), "frame");
  EXPECT_STREQ(b.c_str(), "fRame");
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(b.RefCount(), 1);

  EXPECT_EQ(C_string().GetBuffer(0), nullptr);
  EXPECT_EQ(a.GetBuffer(6), nullptr);
  EXPECT_NE(a.GetBuffer(5), nullptr);  // the terminator

  b = a;  // shares again and releases the old body
  EXPECT_EQ(a.RefCount(), 2);
  C_string& same = b;
  b = same;  // assigned to itself
  EXPECT_EQ(a.RefCount(), 2);
  b.ReleaseBody();
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_STREQ(b.c_str(), "");
}

TEST(CString, AssigningItsOwnCharactersIsSafe) {
  C_string s("abcdef");
  // The source lies inside the body being replaced, so it must be copied before that body is
  // released.
  s = s.c_str() + 2;
  EXPECT_STREQ(s.c_str(), "cdef");
  // InitBody joins two pieces: the first 2 characters of "cdef" and 3 from its second character
  // on, "cd" + "def".
  s.InitBody(s.c_str(), 2, s.c_str() + 1, 3);
  EXPECT_STREQ(s.c_str(), "cddef");
}

TEST(CString, ConcatenationAndFormat) {
  EXPECT_STREQ((C_string() + "x").c_str(), "x");
  EXPECT_EQ((C_string() + nullptr).RefCount(), 0);
  EXPECT_STREQ((C_string("ab") + nullptr).c_str(), "ab");
  C_string dir("models\\");
  C_string full = dir + "car01.y3d";
  EXPECT_STREQ(full.c_str(), "models\\car01.y3d");
  EXPECT_EQ(full.Length(), 16u);
  EXPECT_STREQ(dir.c_str(), "models\\");

  C_string f;
  f.Format("%s%02d.y3d", "car", 3);
  EXPECT_STREQ(f.c_str(), "car03.y3d");
  std::string big(2000, 'q');
  f.Format("%s", big.c_str());
  // Format cuts its result at 1023 characters, so the other 977 of the 2000 are dropped.
  EXPECT_EQ(f.Length(), 1023u);
  EXPECT_EQ(std::string(f.c_str()), big.substr(0, 1023));
}

TEST(CString, KeyedStringReleasesItsText) {
  S_keyed_string k;
  EXPECT_EQ(k.key, 0u);
  EXPECT_EQ(k.text.RefCount(), 0);
  C_string name("sound");
  k.key = 42;
  k.text = name;
  EXPECT_EQ(name.RefCount(), 2);
  k.Release();
  EXPECT_EQ(name.RefCount(), 1);
}
