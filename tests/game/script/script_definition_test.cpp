// Script definitions in chunk files and the saved run state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/objects/detector.h"
#include "game/script/program.h"
#include "game/script/script_definition.h"
#include "game/script/script_patch.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/global_state_fixture.h"

namespace {

// Checks how a program's name and text travel through a chunk and how its run state survives a
// save. The definition tests build bytes, enter them as a chunk through OpenChunk and let
// ReadDefinition fill a program, with the mission name and g_script_patches able to replace the
// text. The run state tests compile a text, set its fields, pass them through SaveState and load
// them into a second program compiled from the same text. Both halves also feed damaged input,
// which must leave empty values.
class ScriptDefinition : public fixtures::DataRootTest {
protected:
  // Opens a file holding one chunk with the bytes and enters it.
  void OpenChunk(C_chunk_file& f, const std::vector<uint8_t>& contents) {
    C_chunk_writer w;
    w.Chunk(0x0020, contents);
    Write("defs\\def.bin", w.Take());
    // ASSERT_TRUE can only be used in a function that returns void, so the caller passes the file
    // in. ReadDefinition expects ReadChunk to have entered the chunk already.
    ASSERT_TRUE(f.Open("defs\\def.bin"));
    ASSERT_TRUE(f.ReadChunk());
  }
};

std::vector<uint8_t> Definition(const std::string& name, const std::string& text) {
  ByteWriter w;
  WriteScriptDefinition(w, name, text);
  return w.Take();
}

TEST_F(ScriptDefinition, WrittenBytesAndReadBack) {
  C_program p;
  p.name = "intro";
  p.SetText("WAIT 1");
  C_chunk_file out;
  ASSERT_TRUE(out.Open("defs\\out.bin", true));
  EXPECT_TRUE(p.WriteDefinition(out));
  out.Close();
  // WriteDefinition adds no chunk header. The layout is a version byte, then name and text, each
  // after a 32-bit little-endian length: 1 + 4 + 5 + 4 + 6 = 20 bytes. The explicit 20 keeps the
  // string constructor from stopping at the first zero.
  std::string bytes = dir_.Read("defs/out.bin");
  EXPECT_EQ(bytes, std::string("\x01\x05\0\0\0intro\x06\0\0\0WAIT 1", 20));

  C_program unnamed;
  unnamed.SetText("END");
  ASSERT_TRUE(out.Open("defs\\out2.bin", true));
  unnamed.WriteDefinition(out);
  out.Close();
  EXPECT_EQ(dir_.Read("defs/out2.bin"), std::string("\x01\0\0\0\0\x03\0\0\0END", 12));

  C_chunk_file in;
  OpenChunk(in, Definition("intro", "WAIT 1\nEND"));
  C_program q;
  q.SetText("old");
  EXPECT_TRUE(q.ReadDefinition(in));
  EXPECT_STREQ(q.GetName(), "intro");
  EXPECT_STREQ(q.GetText(), "WAIT 1\nEND");
}

TEST_F(ScriptDefinition, ADefinitionCutByItsChunkKeepsWhatFits) {
  // The whole definition has 20 bytes. With 19, the text claims 6 bytes and only 5 remain, so it
  // comes back empty rather than shortened. With 8, only 3 of the name's 5 bytes are there. Even 0
  // bytes count as success, and the old name "before" is still cleared.
  std::vector<uint8_t> def = Definition("intro", "WAIT 1");
  struct {
    size_t keep;
    const char* name;
    const char* text;
  } cases[] = {
      {def.size(), "intro", "WAIT 1"}, {def.size() - 1, "intro", ""}, {8, "", ""}, {0, "", ""}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.keep);
    C_chunk_file in;
    OpenChunk(in, std::vector<uint8_t>(def.begin(), def.begin() + c.keep));
    C_program p;
    p.name = "before";
    EXPECT_TRUE(p.ReadDefinition(in));
    EXPECT_STREQ(p.GetName(), c.name);
    EXPECT_STREQ(p.GetText(), c.text);
  }
  // A length far beyond the file reads nothing and allocates nothing.
  ByteWriter w;
  w.U8(kScriptDefinitionVersion);
  w.U32(0xFFFFFFF0u);
  C_chunk_file in;
  OpenChunk(in, w.Take());
  C_program p;
  p.ReadDefinition(in);
  EXPECT_STREQ(p.GetName(), "");

  // Nor does a length within a chunk that claims far more than the file holds
  // (found by the fuzzer through a scene object file, fuzz/corpus/scene2: it
  // asked for 2 GB from a file of a few hundred bytes).
  ByteWriter big;
  big.U16(0xAE51);
  big.U32(0x7fffffff);
  big.U8(1);
  // This length is below the chunk's claimed 0x7fffffff, so a check against the chunk alone would
  // accept it. Only the five bytes really left in the file rule it out.
  big.U32(0x7ffffff0u);
  big.Bytes("intro", 5);
  Write("defs\\big.bin", big.Take());
  C_chunk_file file;
  ASSERT_TRUE(file.Open("defs\\big.bin"));
  ASSERT_TRUE(file.ReadChunk());
  C_program q;
  q.ReadDefinition(file);
  EXPECT_STREQ(q.GetName(), "");
}

TEST_F(ScriptDefinition, ReadingAppliesTheScriptPatches) {
  // Patches are applied while ReadDefinition runs, so the mission name and the list must be set
  // first. The folder and the case of the mission name don't count: both "m01" and "M01" match
  // "missions\m01".
  g_game->SetMissionName("missions\\m01");
  S_script_patch mission_patch;
  mission_patch.mission_file = "m01";
  mission_patch.program_name = "intro";
  mission_patch.text = "END";
  S_script_patch detector_patch;
  detector_patch.mission_file = "M01";
  detector_patch.owner_frame = "gate";
  detector_patch.text = "WAIT 2";
  g_script_patches = {mission_patch, detector_patch};

  C_chunk_file in;
  OpenChunk(in, Definition("intro", "WAIT 1"));
  C_program p;
  p.ReadDefinition(in);
  EXPECT_STREQ(p.GetText(), "END");

  // The detector's definition has no name, so its record is found by the owner frame, again
  // without regard to case.
  Y3D_frame* frame = Y3DGetDriver()->CreateFrame(Y3DFRAME_DUMMY);
  frame->SetName("GATE");
  C_detector d;
  ASSERT_TRUE(d.SetFrame(frame));
  C_chunk_file in2;
  OpenChunk(in2, Definition("", "WAIT 1"));
  d.program.ReadDefinition(in2);
  EXPECT_STREQ(d.program.GetText(), "WAIT 2");
  // The detector outlives this Release, so it gives up its pointer first and its destructor finds
  // no frame.
  d.frame = nullptr;
  frame->Release();
}

class RunState : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    g_game->Init();
    scene_ = g_game->GetScene();
    door_ = Y3DNewFrame(Y3DFRAME_DUMMY);
    // The loaded state must find this same frame again, so it gets a name and a place in the
    // game's scene before any test saves.
    door_->SetName("door");
    door_->LinkTo(scene_);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the door leaves the scene before the base fixture cleans up.
    door_->LinkTo(nullptr);
    door_->Release();
    GlobalStateTest::TearDown();
  }
  Y3D_scene* scene_ = nullptr;
  Y3D_frame* door_ = nullptr;
};

TEST_F(RunState, RoundTripWithItsByteCount) {
  C_program p;
  p.SetText("WAIT 5000\nGOSUB a\nEND\nLABEL a\nRETURN");
  p.Compile();
  p.DimFlt(3);
  p.DimAct(1);
  p.DimFrm(1);
  p.SetFlt(0, 1.5f);
  p.SetFlt(2, -7.0f);
  p.SetFrm(0, door_);
  // The fields are set directly, without running the program. The times differ from each other, so
  // two of them swapped between saving and loading would show.
  p.pc = 1;
  p.command_ms = 123;
  p.saved_command_ms = 456;
  p.event_start_ms = 789;
  p.return_stack = {0xC001, 0x0002};
  p.SetAIPriority(0.25f);
  p.command_block = 1;
  p.brace_skip = 1;
  p.brace_direction = 2;

  // GetStateSize must agree with what SaveState writes, so a field added to one has to be counted
  // in the other. The first byte, 2, is the state's version.
  EXPECT_EQ(p.GetStateSize(), 70);
  ByteWriter out;
  p.SaveState(out);
  ASSERT_EQ(out.Size(), 70u);
  EXPECT_EQ(out.Data()[0], 2);

  C_program q;
  // pc is an index into the commands, and 1 means GOSUB only with the same text compiled.
  q.SetText(p.GetText());
  q.Compile();
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(q.LoadState(in));
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(q.pc, 1u);
  EXPECT_EQ(q.command_ms, 123u);
  EXPECT_EQ(q.saved_command_ms, 456u);
  EXPECT_EQ(q.event_start_ms, 789u);
  EXPECT_EQ(q.return_stack, p.return_stack);
  EXPECT_EQ(q.flt, p.flt);
  ASSERT_EQ(q.act.size(), 1u);
  // An unset actor keeps its slot as null, so the indexes used by the script stay valid.
  EXPECT_EQ(q.act[0], nullptr);
  ASSERT_EQ(q.frm.size(), 1u);
  EXPECT_EQ(q.frm[0], door_);
  EXPECT_FLOAT_EQ(q.GetAIPriority(), 0.25f);
  EXPECT_EQ(q.command_block, 1);
  EXPECT_EQ(q.brace_direction, 2);

  // Another version is refused and nothing else is read.
  std::vector<uint8_t> bytes = out.Data();
  bytes[0] = 3;
  ByteReader bad(bytes.data(), bytes.size());
  EXPECT_FALSE(q.LoadState(bad));
  EXPECT_EQ(bad.Pos(), 1u);
  // q still held three floats from the load before, so a refused load also clears the old state.
  EXPECT_TRUE(q.flt.empty());
}

// Random damage of a saved run state: loading and running never crash.
TEST_F(RunState, RandomMutationsNeverCrash) {
  C_program p;
  p.SetText("LABEL 1\nWAIT 10\n{\nGOSUB 1\n}\nEVENT 4\nRETURN\nEND");
  p.Compile();
  p.DimFlt(4);
  p.DimFrm(2);
  p.DimAct(2);
  p.SetFrm(1, door_);
  p.return_stack = {0xC003, 0x0001, 0x4002};
  ByteWriter out;
  p.SaveState(out);
  // The fixed seed repeats the same 400 damaged states on each run.
  fixtures::Lcg rng(2024);
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> bytes = fixtures::Mutate(out.Data(), rng);
    C_program q;
    q.SetText(p.GetText());
    q.Compile();
    ByteReader in(bytes.data(), bytes.size());
    if (q.LoadState(in)) {
      // A damaged count must not size the array beyond what the input could hold.
      EXPECT_LE(q.flt.size(), bytes.size());
    } else {
      // A load that fails partway must not leave the part already read behind.
      EXPECT_TRUE(q.flt.empty());
      EXPECT_TRUE(q.return_stack.empty());
    }
    // One step per call: a damaged command-block flag would make every call
    // run to the step cap of a program that loops.
    q.command_block = 0;
    for (int step = 0; step < 20; ++step) {
      q.Run(5);
      // The event arrives after four steps, so its handler also runs on top of whatever return
      // stack and position the damaged state left.
      if (step == 3) q.SendEvent(4);
    }
  }
}

}  // namespace
