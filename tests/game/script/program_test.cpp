// The program object, the compiler and the executor over inline script texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/detector.h"
#include "game/script/opcodes.h"
#include "game/script/program.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/global_state_fixture.h"

namespace {

// Counts the execution steps that Run takes.
class CountingProgram : public C_program {
public:
  void Execute(uint32_t ms) override {
    ++steps;
    C_program::Execute(ms);
  }
  int steps = 0;
};

void CompileFrom(C_program& p, const char* text) {
  p.Clear();
  p.SetText(text);
  p.Compile();
}

std::vector<int32_t> Opcodes(const C_program& p) {
  std::vector<int32_t> ops;
  for (const S_command& c : p.GetCommands()) ops.push_back(c.opcode);
  return ops;
}

// Every test runs with a mission whose clock it can move.
class Script : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    g_game->Init();
    mission = g_game->GetMission();
    ASSERT_NE(mission, nullptr);
    mission->time_ms = 0;
  }
  C_mission* mission = nullptr;
};

TEST_F(Script, CompilerRules) {
  struct {
    const char* text;
    std::vector<int32_t> ops;
    int32_t failures;
  } cases[] = {
      {"wait 100", {OP_WAIT}, 0},
      {"WAIT 1\nEND", {OP_WAIT, OP_END}, 0},
      {"ENDOFMISSION 1, 0\r\nEND\r\n", {OP_ENDOFMISSION, OP_END}, 0},
      {"\nWAIT 1", {OP_WAIT}, 1},
      {"   // a remark\nEND", {OP_END}, 0},
      {"/ / not a remark\nEND", {OP_END}, 1},
      {"BEEP\nEND", {OP_END}, 1},
      {"WAIT\t100", {}, 1},
      {"WAIT 1\nWAT 2\nEND\nRETURN", {OP_WAIT, OP_END, OP_RETURN}, 1},
      {"WAIT 1\r\n\r\n\t\tEND", {OP_WAIT, OP_END}, 0},
      {"   \nEND", {OP_END}, 1},
      {"", {}, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    C_program p;
    EXPECT_EQ(p.CompileText(c.text), c.failures);
    EXPECT_EQ(Opcodes(p), c.ops);
  }
  C_program p;
  int32_t offset = -1, length = -1;
  EXPECT_EQ(p.CompileText("WAIT 1\nFOO 2\nEND", &offset, &length), 1);
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(length, 5);

  // Compile keeps the stored text and sets the AI priority by the result.
  CompileFrom(p, "WAIT 1");
  EXPECT_STREQ(p.GetText(), "WAIT 1");
  EXPECT_FLOAT_EQ(p.GetAIPriority(), 0.5f);
  CompileFrom(p, "");
  EXPECT_TRUE(p.GetCommands().empty());
  EXPECT_FLOAT_EQ(p.GetAIPriority(), 0.0f);
  p.Run(10);
  EXPECT_EQ(p.pc, 0u);
}

TEST_F(Script, ProgramsLongerThanTheReturnAddressesAreRefused) {
  std::string text;
  for (uint32_t i = 0; i < kMaxProgramCommands; ++i) text += "RETURN\n";
  C_program p;
  EXPECT_EQ(p.CompileText(text.c_str()), 0);
  EXPECT_EQ(p.GetCommands().size(), kMaxProgramCommands);
  debug_log::Clear();
  text += "END";
  EXPECT_EQ(p.CompileText(text.c_str()), static_cast<int32_t>(kMaxProgramCommands) + 1);
  EXPECT_TRUE(p.GetCommands().empty());
  EXPECT_TRUE(debug_log::Contains("at most 16383"));
}

TEST_F(Script, VariablesAreRangeTested) {
  C_program p;
  p.DimFlt(3);
  p.SetFlt(1, 2.5f);
  p.SetFlt(-1, 9.0f);
  p.SetFlt(3, 9.0f);
  EXPECT_FLOAT_EQ(p.GetFlt(1), 2.5f);
  EXPECT_FLOAT_EQ(p.GetFlt(-1), 0.0f);
  EXPECT_FLOAT_EQ(p.GetFlt(3), 0.0f);
  p.DimFlt(2);  // never shrinks
  EXPECT_FLOAT_EQ(p.GetFlt(1), 2.5f);
  p.DimFlt(kMaxScriptVariables + 1);
  EXPECT_EQ(p.flt.size(), 3u);
  p.DimFlt(5);  // grows with fresh zeros
  EXPECT_FLOAT_EQ(p.GetFlt(1), 0.0f);

  C_detector a, b;
  p.DimAct(4);
  p.SetAct(0, &a);
  p.SetAct(1, &b);
  p.SetAct(3, &a);
  p.ForgetActor(&a);
  EXPECT_EQ(p.GetAct(0), nullptr);
  EXPECT_EQ(p.GetAct(1), &b);
  EXPECT_EQ(p.GetAct(3), nullptr);
  EXPECT_EQ(p.GetAct(4), nullptr);
}

TEST_F(Script, WaitTimingInFramesAndInAMissionRun) {
  C_detector detector;
  CompileFrom(detector.program, "WAIT 1000\nEND");
  int frames = 0;
  while (detector.program.pc == 0 && frames < 100) {
    detector.program.Run(30);
    ++frames;
  }
  EXPECT_EQ(frames, 34);
  detector.program.Run(30);
  EXPECT_EQ(detector.program.pc, 1u);  // stays on END
  EXPECT_EQ(detector.mode, kModeHeld);

  CountingProgram mission_program;
  CompileFrom(mission_program, "WAIT 1000\nEND");
  mission_program.Restart();
  EXPECT_EQ(mission_program.pc, 1u);
  EXPECT_EQ(mission_program.steps, 1001);  // 1000 one-millisecond steps, then END

  struct {
    const char* text;
    bool done;
  } waits[] = {{"WAIT -2\nEND", false},
               {"WAIT -1\nEND", true},
               {"WAIT 0.4\nEND", true},
               {"WAIT flt[9]\nEND", true},
               {"WAIT 2\nEND", false}};
  for (auto& w : waits) {
    SCOPED_TRACE(w.text);
    C_program p;
    CompileFrom(p, w.text);
    p.Run(1);
    EXPECT_EQ(p.pc == 1, w.done);
  }
}

TEST_F(Script, AnEventDuringAWaitResumesTheWait) {
  for (bool use_cb : {true, false}) {
    SCOPED_TRACE(use_cb);
    C_detector detector;
    std::string text = "WAIT 5000\nEND\nEVENT 7\n";
    text += use_cb ? "" : "EVENT_USE_CB 0\n";
    text += "WAIT 1000\nRETURN";
    CompileFrom(detector.program, text.c_str());
    C_program& p = detector.program;
    p.Run(1000);
    p.Run(1000);
    EXPECT_EQ(p.command_ms, 2000u);
    mission->time_ms = 50000;
    EXPECT_TRUE(p.SendEvent(7));
    EXPECT_EQ(p.return_stack.size(), 1u);
    EXPECT_FALSE(p.SendEvent(7));  // a second event is refused
    EXPECT_TRUE(p.SendEvent(99));  // no handler: accepted, nothing changes
    // The handler: EVENT, (EVENT_USE_CB,) WAIT 1000 in one step, RETURN.
    while (p.pc != 0) {
      mission->time_ms += 1000;
      p.Run(1000);
    }
    EXPECT_TRUE(p.return_stack.empty());
    EXPECT_EQ(p.command_ms, use_cb ? 2000u + (mission->time_ms - 50000) : 0u);
    if (use_cb) {
      EXPECT_EQ(p.command_ms, 2000u + 3000u);
    }
  }
}

TEST_F(Script, SetEventTakesItsLabelWhenTheTargetIsBusy) {
  C_detector target;
  CompileFrom(target.program, "WAIT 100000\nEVENT 5\nWAIT 100000\nRETURN");
  C_program p;
  CompileFrom(p, "SETEVENT 0, 5, busy\nSETEVENT 0, 5, busy\nEND\nLABEL busy\nEND");
  p.DimAct(1);
  p.SetAct(0, &target);
  p.Run(1);
  EXPECT_EQ(p.pc, 1u);  // delivered
  EXPECT_EQ(target.program.pc, 1u);
  p.Run(1);
  EXPECT_EQ(p.pc, 3u);  // refused: jumps to busy
}

TEST_F(Script, BlocksRestartOrFinishAfterAnEvent) {
  struct {
    const char* brace;
    uint32_t resume;
  } cases[] = {{"{", 1u}, {"{ DOWN", 4u}, {"{ UP", 1u}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.brace);
    C_detector d;
    std::string text =
        std::string("WAIT 1\n") + c.brace + "\nWAIT 1\nWAIT 100000\n}\nEND\nEVENT 3\nRETURN";
    CompileFrom(d.program, text.c_str());
    C_program& p = d.program;
    for (int i = 0; i < 4; ++i) p.Run(1);
    ASSERT_EQ(p.pc, 3u);
    EXPECT_TRUE(p.SendEvent(3));
    p.Run(1);  // EVENT
    p.Run(1);  // RETURN
    EXPECT_EQ(p.pc, c.resume);
    EXPECT_EQ(p.command_ms, 0u);
  }
}

TEST_F(Script, SubroutinesJumpsAndConditions) {
  C_program p;
  // GOSUB to a missing label pushes and goes on; RETURN comes back after it.
  CompileFrom(p, "GOSUB nowhere\nRETURN\nEND");
  p.Run(1);
  EXPECT_EQ(p.pc, 1u);
  EXPECT_EQ(p.return_stack.size(), 1u);
  p.Run(1);
  EXPECT_EQ(p.pc, 1u);
  EXPECT_TRUE(p.return_stack.empty());
  p.Run(1);  // empty stack: RETURN advances
  EXPECT_EQ(p.pc, 2u);

  // GOTO through a float variable, rounded to the label's number.
  CompileFrom(p, "GOTO flt[2]\nLABEL 4\nEND\nLABEL 3\nEND");
  p.DimFlt(3);
  p.SetFlt(2, 3.4f);
  p.Run(1);
  EXPECT_EQ(p.pc, 3u);
  p.pc = 0;
  p.SetFlt(2, 1e30f);  // no such label: the next command
  p.Run(1);
  EXPECT_EQ(p.pc, 1u);

  // IF with an operand outside the array advances without comparing.
  CompileFrom(p, "IF flt[9] = 0, yes, no\nLABEL no\nEND\nLABEL yes\nEND");
  p.DimFlt(5);
  p.Run(1);
  EXPECT_EQ(p.pc, 1u);
  struct {
    const char* cond;
    uint32_t pc;
  } conds[] = {{"flt[0] < 1", 4u}, {"flt[0] > 1", 2u}, {"flt[0] = 0", 4u}, {"flt[0] ! 0", 2u}};
  for (auto& c : conds) {
    SCOPED_TRACE(c.cond);
    std::string text =
        std::string("IF ") + c.cond + ", yes, no\nEND\nLABEL no\nEND\nLABEL yes\nEND";
    CompileFrom(p, text.c_str());
    p.DimFlt(1);
    p.Run(1);
    EXPECT_EQ(p.pc, c.pc);
  }
  CompileFrom(p, "IFFLTINRANGE 0, 1, 2, in\nEND\nLABEL in\nEND");
  p.DimFlt(1);
  p.SetFlt(0, 2.0f);
  p.Run(1);
  EXPECT_EQ(p.pc, 2u);

  // The later of two labels with the same name wins, without regard to case.
  CompileFrom(p, "GOTO Here\nLABEL here\nLABEL HERE\nEND");
  p.Run(1);
  EXPECT_EQ(p.pc, 2u);
}

TEST_F(Script, ReturnInsideACommandBlockGoesOnInTheSameRun) {
  CountingProgram p;
  CompileFrom(p, "COMMANDBLOCK 1\nGOSUB sub\nCOMMANDBLOCK 0\nWAIT 5\nEND\nLABEL sub\nRETURN");
  p.Run(1);
  EXPECT_EQ(p.pc, 3u);  // one call: block on, GOSUB, LABEL, RETURN, block off
  EXPECT_EQ(p.steps, 5);
  p.Run(1);
  EXPECT_EQ(p.steps, 6);
}

TEST_F(Script, AiPriority) {
  C_program p;
  CompileFrom(p, "SETAIPRIORITY 150\nSETAIPRIORITY -5\nSETAIPRIORITY 40\nEND");
  p.Run(1);
  EXPECT_FLOAT_EQ(p.GetCommands()[0].args->a[0].f, 100.0f);
  EXPECT_FLOAT_EQ(p.GetAIPriority(), 0.0f);
  p.Run(1);
  EXPECT_FLOAT_EQ(p.GetCommands()[1].args->a[0].f, 0.0f);
  EXPECT_FLOAT_EQ(p.GetAIPriority(), 1.0f);
  p.Run(1);
  EXPECT_FLOAT_EQ(p.GetAIPriority(), 0.6f);
}

TEST_F(Script, CallRunsTheCalleesListAndEndReturns) {
  auto* callee = new C_detector;
  CompileFrom(callee->program, "WAIT 2\nLABEL x\nEND");
  C_program p;
  CompileFrom(p, "CALL 0\nWAIT 1\nEND");
  p.DimAct(1);
  p.SetAct(0, callee);
  p.Run(1);
  EXPECT_EQ(p.pc, 0u);
  EXPECT_TRUE(p.IsInCall());
  // The callee goes away while its list runs in the caller.
  callee->program.Clear();
  delete callee;
  p.ForgetActor(p.GetAct(0));
  p.Run(1);  // WAIT 2 (2 ms with the CALL's millisecond)
  p.Run(1);
  EXPECT_EQ(p.pc, 2u);
  p.Run(1);  // END of the called list
  EXPECT_EQ(p.pc, 1u);
  EXPECT_FALSE(p.IsInCall());
  EXPECT_EQ(p.GetCommands().size(), 3u);
  p.Run(1);
  EXPECT_EQ(p.pc, 2u);
}

// Jumps and events land in the list that runs: inside a CALL the callee's
// labels and handlers count, after END the caller's again; the last LABEL of a
// name wins in each, and a list grown in place finds its new label.
TEST_F(Script, JumpsAndEventsLandInTheListThatRuns) {
  auto* callee = new C_detector;
  CompileFrom(callee->program, "GOTO there\nLABEL there\nEVENT 5, 1\nLABEL THERE\nWAIT 100\nEND");
  C_program p;
  CompileFrom(p, "CALL 0\nGOTO there\nLABEL there\nEND\nEVENT 5, 2\nLABEL There\nWAIT 100");
  p.DimAct(1);
  p.SetAct(0, callee);
  int32_t value = 0;
  p.Run(1);  // CALL
  ASSERT_TRUE(p.IsInCall());
  p.Run(1);  // GOTO there, in the callee's list
  EXPECT_EQ(p.pc, 3u);
  ASSERT_TRUE(p.FindEvent(5, &value));
  EXPECT_EQ(value, 1);
  p.pc = 5;
  p.Run(1);  // END of the called list
  ASSERT_FALSE(p.IsInCall());
  EXPECT_EQ(p.pc, 1u);
  p.Run(1);  // GOTO there, in the caller's list
  EXPECT_EQ(p.pc, 5u);
  ASSERT_TRUE(p.FindEvent(5, &value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(p.FindEvent(6));

  C_program extra;
  CompileFrom(extra, "EVENT 6, 7\nLABEL there");
  for (const S_command& c : extra.GetCommands()) p.GetCommands().push_back(c);
  p.GotoLabel("THERE");
  EXPECT_EQ(p.pc, 8u);
  ASSERT_TRUE(p.FindEvent(6, &value));
  EXPECT_EQ(value, 7);
  p.ForgetActor(callee);
  delete callee;
}

TEST_F(Script, AMissionRunThatNeverEndsIsCut) {
  debug_log::Clear();
  C_program p;
  CompileFrom(p, "LABEL a\nGOTO a\nEND");
  p.Restart();
  EXPECT_LT(p.pc, 2u);
  EXPECT_TRUE(debug_log::Contains("without reaching END"));
  CompileFrom(p, "WAIT -2\nEND");
  p.Restart();
  EXPECT_EQ(p.pc, 0u);
}

// A mission program that starts itself by name (or two that start each
// other) nests only so deep and then goes on with the next command.
TEST_F(Script, SubroutinesThatStartThemselvesStopNesting) {
  debug_log::Clear();
  auto* self = new C_program;
  self->SetName("Again");
  CompileFrom(*self, "DIM_FLT 1\nLET flt[0] = flt[0] + 1\nCALLSUBROUTINE \"Again\"\nEND");
  g_game->AddProgram(self);
  self->Restart();
  EXPECT_GE(self->pc, 3u);  // the outer runs went on after the inner ones ended
  EXPECT_GT(self->GetFlt(0), 1.0f);
  EXPECT_TRUE(debug_log::Contains("CALLSUBROUTINE"));
  std::vector<C_program*>& programs = g_game->GetPrograms();
  ASSERT_EQ(programs.back(), self);
  programs.pop_back();
  self->Clear();
  delete self;
}

// Two looping programs that keep starting each other share one step budget
// with the run that started them, so the whole run still ends.
TEST_F(Script, LoopingSubroutinesShareTheRunsStepBudget) {
  debug_log::Clear();
  C_program* ping = new C_program;
  C_program* pong = new C_program;
  ping->SetName("Ping");
  pong->SetName("Pong");
  CompileFrom(*ping,
              "DIM_FLT 1\nLABEL a\nLET flt[0] = flt[0] + 1\nCALLSUBROUTINE \"Pong\"\nGOTO a\nEND");
  CompileFrom(*pong, "LABEL b\nCALLSUBROUTINE \"Ping\"\nGOTO b\nEND");
  g_game->AddProgram(ping);
  g_game->AddProgram(pong);
  ping->Restart();
  EXPECT_TRUE(debug_log::Contains("without reaching END"));
  std::vector<C_program*>& programs = g_game->GetPrograms();
  programs.resize(programs.size() - 2);
  for (C_program* p : {ping, pong}) {
    p->Clear();
    delete p;
  }
}

TEST_F(Script, StoredEventTargets) {
  C_detector d;
  CompileFrom(d.program, "WAIT 1\nEVENT 4\nRETURN");
  C_program p;
  CompileFrom(
      p,
      "SETTIMEOUTEVENT 0, 4\nSETPLAYERFIREEVENT 0, 5\nSETPLAYERHORNEVENT 0, 6\n"
      "SETPLAYERWFALLEVENT 0, 7\nSETNPCKILLEVENT 0, 4, \"civil.i3d\"\nSETTIMEOUTEVENT 1, 1\nEND");
  p.DimAct(1);
  p.SetAct(0, &d);
  for (int i = 0; i < 5; ++i) p.Run(1);
  EXPECT_EQ(mission->timeout_event.program, &d.program);
  EXPECT_EQ(mission->timeout_event.event, 4);
  EXPECT_EQ(mission->fire_event.event, 5);
  EXPECT_EQ(mission->horn_event.event, 6);
  EXPECT_EQ(mission->water_fall_event.event, 7);
  ASSERT_EQ(mission->kill_events.size(), 1u);
  mission->SendKillEvents("models\\CIVIL.I3D");
  EXPECT_EQ(d.program.pc, 1u);
  p.Run(1);  // an invalid index clears the target
  EXPECT_EQ(mission->timeout_event.program, nullptr);
  mission->ForgetProgram(&d.program);
  EXPECT_EQ(mission->fire_event.program, nullptr);
  EXPECT_TRUE(mission->kill_events.empty());
}

// Random damage of script texts: compiling and running never crash.
TEST_F(Script, RandomScriptTextsNeverCrash) {
  const std::string valid =
      "DIM_FLT 4\nLET flt[1] = flt[0] + 2\nLABEL top\nIF flt[1] > 5, top, next\nLABEL next\n{ "
      "DOWN\n"
      "WAIT flt[2]\n}\nGOSUB sub\nGOTO flt[3]\nLABEL out\nEVENT death, 2\nRETURN\n"
      "SETAIPRIORITY 30\nPLAYSOUND \"a.wav\", 1, 2, 3\nCOMMANDBLOCK 1\nLABEL sub\nRETURN\nEND";
  fixtures::Lcg rng(7);
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bytes(valid.begin(), valid.end());
    bytes = fixtures::Mutate(bytes, rng);
    std::string text(bytes.begin(), bytes.end());
    C_detector d;
    d.program.SetText(text.c_str());
    d.program.Compile();
    for (int step = 0; step < 50; ++step) {
      d.program.Run(7);
      if (step == 10) d.program.SendEvent(60001);
    }
    d.program.Clear();
  }
}

}  // namespace
