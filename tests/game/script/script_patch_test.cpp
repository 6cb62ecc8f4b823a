// Script patch files: loading, overriding order, matching and damaged files.
#include "game/script/script_patch.h"

#include <gtest/gtest.h>

#include "game/framework/chunk_writer.h"
#include "platform/bytes.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"

namespace {

S_script_patch Patch(const char* mission, const char* program, const char* owner,
                     const char* text) {
  S_script_patch p;
  if (mission) p.mission_file = mission;
  if (program) p.program_name = program;
  if (owner) p.owner_frame = owner;
  if (text) p.text = text;
  return p;
}

class ScriptPatch : public fixtures::DataRootTest {};

TEST_F(ScriptPatch, LaterFilesOverrideEarlierOnesAndMissingFilesAreSkipped) {
  Write("patch\\a1.bin", BuildScriptPatchFile({Patch("missions\\m01", "intro", nullptr, "WAIT 1"),
                                               Patch("m02", "intro", nullptr, "WAIT 2")}));
  Write("patch\\a3.bin", BuildScriptPatchFile({Patch("other\\M01", "INTRO", nullptr, "WAIT 3")}));
  LoadAllScriptPatches();
  ASSERT_EQ(g_script_patches.size(), 3u);
  EXPECT_EQ(g_script_patches[1].mission_file, "m02");
  EXPECT_FALSE(g_script_patches[0].owner_frame.has_value());

  const S_script_patch* p = FindScriptPatch("m01", "intro", nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->text, "WAIT 3");
  EXPECT_EQ(FindScriptPatch("m02", "intro", nullptr)->text, "WAIT 2");
  EXPECT_EQ(FindScriptPatch("m03", "intro", nullptr), nullptr);
}

TEST_F(ScriptPatch, MatchingByNameAndOwnerFrame) {
  g_script_patches = {Patch("m01", "main", nullptr, "mission program"),
                      Patch("m01", nullptr, "det01", "detector program"),
                      Patch("m01", nullptr, "", "unnamed owner frame"),
                      Patch(nullptr, "main", nullptr, "no mission"),
                      Patch("m01", "quiet", nullptr, nullptr)};
  struct {
    const char* program;
    const char* owner;
    const char* text;  // null: no record applies
  } cases[] = {
      {"main", nullptr, "mission program"},
      {"MAIN", nullptr, "mission program"},
      {"main", "det01", nullptr},  // an owner needs a record with an owner frame
      {nullptr, "det01", "detector program"},
      {"", "DET01", "detector program"},
      {nullptr, nullptr, nullptr},  // a record with an owner frame needs an owner
      {nullptr, "", "unnamed owner frame"},
      {"quiet", nullptr, ""},  // absent replacement empties the text
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.program ? c.program : "(none)") + "/" +
                 (c.owner ? c.owner : "(none)"));
    const S_script_patch* p = FindScriptPatch("Missions\\M01", c.program, c.owner);
    if (!c.text) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->text.value_or(""), c.text);
    }
  }
  EXPECT_TRUE(IsSameMissionFile("a\\b\\Mission", "MISSION"));
  EXPECT_FALSE(IsSameMissionFile("mission\\", "mission"));
}

TEST_F(ScriptPatch, StringsAreScrambledPerRecordAndBoundedByTheirLength) {
  std::vector<uint8_t> file =
      BuildScriptPatchFile({Patch("m", "a", nullptr, "x"), Patch("m", "b", nullptr, "y")});
  // The second record's first string: u32 2, then "m" and its zero XOR-ed with key 1.
  size_t second = 6 + (4 + 2) + (4 + 2) + 4 + (4 + 2);
  EXPECT_EQ(file[second], 2);
  EXPECT_EQ(file[second + 4], 'm' ^ PatchKeyByte(1));
  EXPECT_EQ(file[second + 5], PatchKeyByte(1));
  EXPECT_NE(PatchKeyByte(0), PatchKeyByte(1));

  // A string whose stored bytes hold no zero keeps exactly its n bytes.
  C_chunk_writer w;
  w.Begin(kScriptPatchChunk);
  for (const char* s : {"m", "p"}) {
    w.Out().U32(1);
    w.Out().U8(static_cast<uint8_t>(s[0] ^ PatchKeyByte(0)));
  }
  w.Out().U32(0);
  w.Out().U32(3);
  for (char c : std::string("abc")) w.Out().U8(static_cast<uint8_t>(c ^ PatchKeyByte(0)));
  w.End();
  Write("patch\\raw.bin", w.Take());
  ASSERT_TRUE(LoadScriptPatches("patch\\raw.bin"));
  ASSERT_EQ(g_script_patches.size(), 1u);
  EXPECT_EQ(g_script_patches[0].program_name, "p");
  EXPECT_EQ(g_script_patches[0].text, "abc");
}

TEST_F(ScriptPatch, OtherChunksAndDamagedFilesLoadWhatIsWhole) {
  C_chunk_writer other;
  other.Begin(7);
  other.Out().U32(1);
  other.End();
  Write("patch\\other.bin", other.Take());
  EXPECT_TRUE(LoadScriptPatches("patch\\other.bin"));
  EXPECT_TRUE(g_script_patches.empty());
  EXPECT_FALSE(LoadScriptPatches("patch\\missing.bin"));

  std::vector<uint8_t> valid =
      BuildScriptPatchFile({Patch("m", "a", nullptr, "WAIT 1"), Patch("m", nullptr, "f", "END"),
                            Patch("m", "c", nullptr, "")});
  fixtures::Lcg rng(99);
  for (int i = 0; i < 300; ++i) {
    FreeScriptPatches();
    Write("patch\\bad.bin", fixtures::Mutate(valid, rng));
    LoadScriptPatches("patch\\bad.bin");
    EXPECT_LE(g_script_patches.size(), valid.size());
    for (const S_script_patch& p : g_script_patches) {
      if (p.text) {
        EXPECT_LE(p.text->size(), valid.size());
      }
    }
  }
  // A record cut in its middle is dropped; the ones before it stay.
  FreeScriptPatches();
  std::vector<uint8_t> cut(valid.begin(), valid.end() - 3);
  cut[2] = static_cast<uint8_t>(cut.size());  // chunk size fits what is left
  Write("patch\\cut.bin", cut);
  EXPECT_TRUE(LoadScriptPatches("patch\\cut.bin"));
  EXPECT_EQ(g_script_patches.size(), 2u);
}

// A chunk that claims more than the file holds does not make a string's
// length believable: found by the fuzzer (fuzz/corpus/script_patch), it asked
// for a 2 GB string from a 17-byte file.
TEST_F(ScriptPatch, AStringLongerThanTheFileEndsTheRecords) {
  ByteWriter w;
  w.U16(kScriptPatchChunk);
  w.U32(0x7fffffff);  // the chunk runs far past the file's end
  w.U32(0x7ffffff0);  // and so would the mission name
  w.Bytes("abcdefg", 7);
  Write("patch\\huge.bin", w.Take());
  EXPECT_TRUE(LoadScriptPatches("patch\\huge.bin"));
  EXPECT_TRUE(g_script_patches.empty());
}

}  // namespace
