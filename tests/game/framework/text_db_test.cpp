/*
 * Tests the id-to-text table from Parse to lookup. FindText reports a missing id as nullptr, while
 * GetText answers with a single space, so its result can always be printed. Parse must refuse
 * damaged input without losing the loaded texts.
 */
#include "game/framework/text_db.h"

#include <gtest/gtest.h>

#include "game/framework/table_writer.h"
#include "platform/bytes.h"
#include "tests/support/data_fixtures.h"

TEST(TextDb, FindsStoredIdsAndAnswersMissingOnes) {
  C_text_db db;
  EXPECT_STREQ(db.GetText(1), " ");
  EXPECT_EQ(db.FindText(1), nullptr);

  // The ids are given out of order, and id 20 has an empty text, which must stay distinct from a
  // missing one.
  ASSERT_TRUE(db.Parse(BuildTextDb({{30, "thirty"}, {10, "ten"}, {20, ""}})));
  EXPECT_EQ(db.Count(), 3u);
  struct Case {
    uint32_t id;
    const char* text;
  } cases[] = {{10, "ten"},  {20, ""},      {30, "thirty"},       {25, nullptr},
               {0, nullptr}, {31, nullptr}, {0xFFFFFFFF, nullptr}};
  for (const auto& c : cases) {
    if (c.text) {
      EXPECT_STREQ(db.FindText(c.id), c.text) << c.id;
      EXPECT_STREQ(db.GetText(c.id), c.text) << c.id;
    } else {
      EXPECT_EQ(db.FindText(c.id), nullptr) << c.id;
      EXPECT_STREQ(db.GetText(c.id), " ") << c.id;
    }
  }

  ASSERT_TRUE(db.Parse(BuildTextDb({})));  // n = 0
  EXPECT_EQ(db.FindText(10), nullptr);
  EXPECT_STREQ(db.GetText(0), " ");
  db.Free();
  EXPECT_EQ(db.Count(), 0u);
}

TEST(TextDb, BinarySearchFindsEveryEntryOfALargeTable) {
  std::vector<std::pair<uint32_t, std::string>> texts;
  for (uint32_t i = 0; i < 5000; ++i) texts.emplace_back(i * 3 + 7, "t" + std::to_string(i));
  C_text_db db;
  ASSERT_TRUE(db.Parse(BuildTextDb(texts)));
  // 4095 and 4096 lie on either side of a power of two, and 0 and 4999 are the ends of the table.
  for (uint32_t i : {0u, 4095u, 4096u, 4999u, 1234u})
    EXPECT_STREQ(db.FindText(i * 3 + 7), ("t" + std::to_string(i)).c_str());
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_NE(db.FindText(i * 3 + 7), nullptr) << i;
  // Ids run 7, 10, 13 up to 15004, so 8 falls in a gap and 15007 lies just past the last.
  EXPECT_EQ(db.FindText(8), nullptr);
  EXPECT_EQ(db.FindText(5000 * 3 + 7), nullptr);
}

TEST(TextDb, CorruptFilesAreRefusedAndKeepTheOldTexts) {
  C_text_db db;
  auto valid = BuildTextDb({{1, "one"}, {2, "two"}});
  ASSERT_TRUE(db.Parse(valid));

  auto count_too_big = valid;
  count_too_big[0] = 4;
  auto count_huge = valid;
  // Makes the count 0x80000002; times 8 bytes per entry, a 32-bit product would wrap to 16 and
  // seem to fit.
  count_huge[3] = 0x80;
  auto offset_at_end = valid;
  // Byte 20 is the low byte of the second entry's offset: 8 header bytes, one 8-byte entry, then a
  // 4-byte id.
  offset_at_end[20] = static_cast<uint8_t>(valid.size());
  auto offset_huge = valid;
  offset_huge[15] = 0xFF;
  std::vector<std::vector<uint8_t>> bad = {count_too_big, count_huge, offset_at_end,
                                           offset_huge,   {},         {1, 0, 0}};
  // Each prefix shorter than 24 bytes cuts into the header or the two entries.
  for (size_t n = 0; n < 8 + 2 * 8; ++n) bad.emplace_back(valid.begin(), valid.begin() + n);
  for (const auto& b : bad) {
    EXPECT_FALSE(db.Parse(b)) << b.size();
    EXPECT_STREQ(db.GetText(2), "two");
  }

  // The last text without its terminator still ends at the end of the file.
  auto unterminated = valid;
  unterminated.pop_back();
  ASSERT_TRUE(db.Parse(unterminated));
  EXPECT_STREQ(db.FindText(2), "two");
}

TEST(TextDb, TruncatedAndMutatedFilesNeverReadOutsideTheBlock) {
  std::vector<std::pair<uint32_t, std::string>> texts;
  for (uint32_t i = 0; i < 12; ++i) texts.emplace_back(100 + i, std::string(i, 'a' + i));
  auto valid = BuildTextDb(texts);
  std::vector<std::vector<uint8_t>> inputs;
  for (size_t n = 0; n < valid.size(); ++n) inputs.emplace_back(valid.begin(), valid.begin() + n);
  // The fixed seed makes a failing mutation repeatable.
  fixtures::Lcg rng(99);
  for (int i = 0; i < 400; ++i) inputs.push_back(fixtures::Mutate(valid, rng));
  for (const auto& bytes : inputs) {
    C_text_db db;
    // Some damaged inputs may still parse; for those, each lookup must give a string whose
    // terminator strlen can reach.
    if (!db.Parse(bytes)) continue;
    for (uint32_t id = 95; id < 120; ++id) {
      const char* t = db.GetText(id);
      ASSERT_NE(t, nullptr);
      (void)std::strlen(t);
    }
  }
}

TEST(TextDb, LanguageFileNames) {
  struct Case {
    // The first letter is in the high byte: 0x65 is 'e', 0x6E is 'n'. Letter case is kept.
    uint16_t code;
    const char* name;
  } cases[] = {{0x656E, "tables\\textdb_en.def"},
               {MakeLanguageCode('c', 'z'), "tables\\textdb_cz.def"},
               {MakeLanguageCode('E', 'N'), "tables\\textdb_EN.def"}};
  for (const auto& c : cases) {
    // Exactly 20 characters plus the terminator.
    char name[21];
    TextDbFileName(c.code, name);
    EXPECT_STREQ(name, c.name);
  }
}
