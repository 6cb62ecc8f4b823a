// Script commands on variables and math, run from inline scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/framework/vector_helpers.h"
#include "game/objects/detector.h"
#include "tests/game/script/command_fixture.h"

namespace {

using fixtures::Slots;

// Runs short inline scripts and compares the float, frame and actor slots they leave with values
// worked out by hand or by the engine's own vector, quaternion and matrix types. RunMission takes
// a whole script. Where actors must sit in the variables first, a first script sizes the arrays,
// the test fills them from C++, and RunKeeping runs a second text on the same program. The float
// stack and the clock belong to the mission, not to a program, so in those tests the order of the
// runs matters.
class VariableCommands : public fixtures::CommandTest {};

TEST_F(VariableCommands, DimKeepsValuesUntilItGrows) {
  C_program& p = RunMission(
      "DIM_FLT 5\nLET flt[4] = 7\nDIM_FLT 3\nDIM_FLT 2000000000\n"
      "DIM_FRM 2\nDIM_ACT 1\nEND");
  ASSERT_EQ(p.flt.size(), 5u);  // never shrinks, and a huge count is refused
  EXPECT_FLOAT_EQ(p.flt[4], 7.0f);
  EXPECT_EQ(p.frm.size(), 2u);
  EXPECT_EQ(p.act.size(), 1u);

  // Growing starts over: the 7 in flt[4] is not carried from the five-slot array into the
  // eight-slot one, so a script must size its array before it stores anything.
  C_program& q = RunMission("DIM_FLT 5\nLET flt[4] = 7\nDIM_FLT 8\nEND");
  EXPECT_EQ(Slots(q, 0, 8), std::vector<float>(8, 0.0f));

  // Zero is the exception to never shrinking: DIM_FLT 3 leaves five slots alone, but DIM_FLT 0
  // empties them. A negative count leaves the frame array empty.
  C_program& r = RunMission("DIM_FLT 5\nDIM_FLT 0\nDIM_FRM -4\nEND");
  EXPECT_TRUE(r.flt.empty());
  EXPECT_TRUE(r.frm.empty());
}

TEST_F(VariableCommands, LetComputesInFloat) {
  struct {
    const char* line;
    float expected;  // flt[0], which starts at 5; flt[1] is 2
  } cases[] = {
      {"LET flt[0] = 3", 3.0f},
      {"LET flt[0] = -3", -3.0f},
      {"LET flt[0] = flt[1] + 0.5", 2.5f},
      {"LET flt[0] = flt[0] - flt[1]", 3.0f},
      {"LET flt[0] = flt[1] * flt[1]", 4.0f},
      {"LET flt[0] = 1 / flt[1]", 0.5f},
      {"LET flt[0] = 1 / 0", 0.0f},
      {"LET flt[0] = flt[1] / 0.000000001", 0.0f},
      {"LET flt[0] = flt[7]", 5.0f},       // operand outside: nothing
      {"LET flt[0] = 1 + flt[-2]", 5.0f},  // likewise
      {"LET flt[9] = 1", 5.0f},            // target outside: nothing
  };
  // A divisor near zero counts as zero and the quotient becomes 0, so 2 / 0.000000001 gives 0 and
  // not 2000000000. A bad index differs: it abandons the whole LET, and flt[0] keeps its 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text =
        std::string("DIM_FLT 2\nLET flt[0] = 5\nLET flt[1] = 2\n") + c.line + "\nEND";
    C_program& p = RunMission(text.c_str());
    EXPECT_FLOAT_EQ(p.flt[0], c.expected);
    // The LET to flt[9] must not grow the array either.
    EXPECT_EQ(p.flt.size(), 2u);
  }
}

TEST_F(VariableCommands, RndRanges) {
  // RND 0, 6 puts a whole number from 0 to 5 in slot 0, so the limit itself is never drawn. A
  // limit of 1 is held only to the range 0 to 1, with no check for whole numbers.
  C_program& p = RunMission("DIM_FLT 2\nRND 0, 6\nRND 1, 1\nEND");
  bool seen_top = false;
  for (int i = 0; i < 300; ++i) {
    // Restart runs the script again from the top, which gives two new draws for each pass.
    p.Restart();
    float whole = p.flt[0], fraction = p.flt[1];
    EXPECT_GE(whole, 0.0f);
    EXPECT_LE(whole, 5.0f);
    EXPECT_EQ(whole, std::floor(whole));
    seen_top |= whole == 5.0f;
    EXPECT_GE(fraction, 0.0f);
    EXPECT_LE(fraction, 1.0f);
  }
  // With six equally likely results, 300 draws miss the 5 with a chance of about 1e-24, so a
  // failure here means the range is wrong.
  EXPECT_TRUE(seen_top);
}

TEST_F(VariableCommands, MathFunctionsWorkInDegrees) {
  // Each function replaces the slot it reads. Slot 2 is never set, so MATH_ACOS takes 0 and gives
  // 90. MATH_COS 9 names a slot beyond the seven and must disturb none of them.
  C_program& p = RunMission(
      "DIM_FLT 7\nLET flt[0] = 90\nMATH_COS 0\nLET flt[1] = 30\nMATH_SIN 1\nMATH_ACOS 2\n"
      "LET flt[3] = 1\nMATH_ASIN 3\nLET flt[4] = 1\nMATH_ATAN 4\nLET flt[5] = -3\nMATH_ABS 5\n"
      "MATH_COS 9\nEND");
  EXPECT_NEAR(p.flt[0], 0.0f, 1e-6f);
  EXPECT_NEAR(p.flt[1], 0.5f, 1e-6f);
  EXPECT_NEAR(p.flt[2], 90.0f, 1e-4f);
  EXPECT_NEAR(p.flt[3], 90.0f, 1e-4f);
  EXPECT_NEAR(p.flt[4], 45.0f, 1e-4f);
  EXPECT_FLOAT_EQ(p.flt[5], 3.0f);
}

TEST_F(VariableCommands, NormalizeTurnsShortVectorsIntoAxes) {
  struct {
    const char* set;
    S_vector expected;
  } cases[] = {
      {"VECT_SET 0, 0, 0, 0", {0, 1, 0}},
      {"VECT_SET 0, 0.00001, 0, 0", {1, 0, 0}},
      {"VECT_SET 0, -0.00001, 0.00001, 0", {-1, 0.00001f, 0}},
      {"VECT_SET 0, 0, 0.00002, -0.00001", {0, 0.00002f, -1}},
      {"VECT_SET 0, 0, -0.00001, 0", {0, -1, 0}},
      {"VECT_SET 0, 3, 0, 4", {0.6f, 0, 0.8f}},
      {"VECT_SET 0, 0, 1, 0", {0, 1, 0}},
  };
  // When the vector is too short to divide by its length, one component becomes 1 or -1 and the
  // others stay as they were. x is tried first, then z, and y comes last: (0, 0.00002, -0.00001)
  // turns into (0, 0.00002, -1), and the zero vector points up. A normal one is divided: (3, 0, 4)
  // has length 5 and gives (0.6, 0, 0.8).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    std::string text = std::string("DIM_FLT 3\n") + c.set + "\nVECT_NORMALIZE 0\nEND";
    C_program& p = RunMission(text.c_str());
    EXPECT_FLOAT_EQ(p.flt[0], c.expected.x);
    EXPECT_FLOAT_EQ(p.flt[1], c.expected.y);
    EXPECT_FLOAT_EQ(p.flt[2], c.expected.z);
  }
}

TEST_F(VariableCommands, GroupsThatRunPastTheArrayDoNothing) {
  // Ten slots hold 1..10; each line's group reaches one slot too far.
  const char* lines[] = {
      "VECT_SET 8, 0, 0, 0",    "VECT_COPY 8, 0",       "VECT_COPY 0, 8",
      "VECT_NORMALIZE 8",       "VECT_INVERSE -1",      "VECT_MAGNITUDE 8, 0",
      "VECT_MUL_QUAT 0, 7",     "VECT_MUL_MATRIX 0, 0", "VECT_ANGLETO 0, 3, 10",
      "QUAT_COPY 7, 0",         "QUAT_NORMALIZE 7",     "QUAT_DOT 0, 4, 10",
      "QUAT_SLERP 0, 4, 7, 1",  "MATRIX_IDENTITY 0",    "MATRIX_ZERO -1",
      "QUAT_GETROTMATRIX 0, 0", "VECT_MUL_SCL 8, 2",    "QUAT_MUL_SCL 0, flt[10]",
      "VECT_ROTATE_2D 8, 1",    "QUAT_EXTRACT 0, 8, 1",
  };
  // A vector takes 3 slots, a quaternion 4 and a matrix 16, so in ten slots a vector can start at
  // 7 at the latest, a quaternion at 6, and a matrix fits nowhere. Sources, targets and single
  // result slots are all tried.
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    std::string text = "DIM_FLT 10\n";
    // Ten different values make a partial write visible, such as one that fills slots 8 and 9
    // before it finds 10 missing.
    for (int i = 0; i < 10; ++i)
      text += "LET flt[" + std::to_string(i) + "] = " + std::to_string(i + 1) + "\n";
    text += std::string(line) + "\nEND";
    C_program& p = RunMission(text.c_str());
    EXPECT_EQ(Slots(p, 0, 10), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  }
}

TEST_F(VariableCommands, VectorsAndMatricesFollowTheEngine) {
  // Slots: 0 v, 3 w, 6 result, 10 q, 14 q2, 20 matrix m, 36 matrix n, 52 angle.
  C_program& p = RunMission(
      "DIM_FLT 60\n"
      "VECT_SET 0, 1, 0, 0\nVECT_SET 3, 0, 1, 0\nVECT_CROSS 0, 3\n"          // (0, 0, 1)
      "VECT_SET 6, 1, 2, 3\nVECT_MUL_VECT 6, 6\nVECT_SUB_VECT 6, 3\n"        // (1, 3, 9)
      "VECT_ADD_VECT 6, 0\nVECT_MUL_SCL 6, 2\nVECT_INVERSE 6\n"              // (-2, -6, -20)
      "LET flt[52] = 1.5707964\nVECT_SET 3, 0, 1, 0\nQUAT_MAKE 10, 3, 52\n"  // a quarter turn about
                                                                             // y
      "QUAT_GETROTMATRIX 10, 20\nMATRIX_COPY 36, 20\nMATRIX_INVERSE 36\n"
      "MATRIX_MUL 36, 20\n"  // n = m^-1 m
      "VECT_SET 56, 1, 0, 0\nVECT_MUL_QUAT 56, 10\n"
      "QUAT_COPY 14, 10\nQUAT_MUL_QUAT 14, 10\nQUAT_DOT 10, 10, 53\nEND");
  EXPECT_EQ(Slots(p, 0, 3), (std::vector<float>{0, 0, 1}));
  // VECT_CROSS writes over its first operand, so slot 0 holds (0, 0, 1) by the time it is added:
  // (1, 3, 9) becomes (1, 3, 10), and doubling and negating give (-2, -6, -20).
  EXPECT_EQ(Slots(p, 6, 3), (std::vector<float>{-2, -6, -20}));

  S_quat q = S_quat::Make(S_vector(0, 1, 0), 1.5707964f);
  // Quaternions lie in the slots with w first, then x, y and z.
  EXPECT_EQ(Slots(p, 10, 4), (std::vector<float>{q.w, q.x, q.y, q.z}));
  S_matrix m = q.RotationMatrix();
  // Matrices are stored row by row: slot 26 is i = 6, which is m[1][2].
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(p.flt[20 + i], m.m[i / 4][i % 4]) << i;
  // i % 5 == 0 picks the diagonal, elements 0, 5, 10 and 15, so the product must be the identity.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p.flt[36 + i], i % 5 == 0 ? 1.0f : 0.0f, 1e-6f) << i;
  S_vector turned = S_vector(1, 0, 0) * m;
  EXPECT_EQ(Slots(p, 56, 3), (std::vector<float>{turned.x, turned.y, turned.z}));
  S_quat qq = q * q;
  EXPECT_EQ(Slots(p, 14, 4), (std::vector<float>{qq.w, qq.x, qq.y, qq.z}));
  EXPECT_FLOAT_EQ(p.flt[53], q.Dot(q));
}

TEST_F(VariableCommands, AnglesAndQuaternionQueries) {
  C_program& p = RunMission(
      "DIM_FLT 40\n"
      "VECT_SET 0, 1, 0, 0\nVECT_SET 3, 0, 0, 1\nVECT_ANGLETO 0, 3, 6\nVECT_ANGLETO_2D 0, 3, 7\n"
      "VECT_MAGNITUDE 3, 8\n"
      "VECT_SET 10, 1, 0, 0\nVECT_ROTATE_2D 10, flt[6]\n"
      "VECT_SET 13, 0, 0, 1\nLET flt[16] = 0\nQUAT_SETDIR 20, 13, 16\n"
      "QUAT_EXTRACT 20, 24, 27\n"
      "QUAT_COPY 28, 20\nQUAT_INVERSE 28\nQUAT_ADD 28, 20\n"  // zero
      "VECT_SET 3, 0, 1, 0\nLET flt[6] = 3.1415927\nQUAT_MAKE 32, 3, 6\n"
      "LET flt[36] = 0.5\nQUAT_SLERP 20, 20, 32, 36\nEND");
  EXPECT_FLOAT_EQ(p.flt[6], 3.1415927f);  // overwritten by the last LET
  EXPECT_FLOAT_EQ(p.flt[7], AngleBetween2D(S_vector2(1, 0), S_vector2(0, 1)));
  EXPECT_FLOAT_EQ(p.flt[8], 1.0f);
  S_vector rotated(1, 0, 0);
  // Slot 6 still held the angle from VECT_ANGLETO when VECT_ROTATE_2D read it, so that angle is
  // worked out again here.
  RotateY(rotated, S_vector(1, 0, 0).AngleTo(S_vector(0, 0, 1)));
  EXPECT_EQ(Slots(p, 10, 3), (std::vector<float>{rotated.x, rotated.y, rotated.z}));
  S_quat dir;
  dir.SetDir(S_vector(0, 0, 1), 0.0f);
  S_vector axis;
  float angle = 0;
  dir.Inverse(axis, angle);
  // QUAT_EXTRACT ran before QUAT_SLERP wrote over slot 20, so it saw the plain direction: axis in
  // 24 to 26, angle in 27.
  EXPECT_EQ(Slots(p, 24, 4), (std::vector<float>{axis.x, axis.y, axis.z, angle}));
  // The sum vanishes because QUAT_INVERSE negates all four parts; a conjugate would keep w and
  // leave 2w in slot 28.
  EXPECT_EQ(Slots(p, 28, 4), (std::vector<float>(4, 0.0f)));
  S_quat half = S_quat::Slerp(dir, S_quat::Make(S_vector(0, 1, 0), 3.1415927f), 0.5f, false);
  EXPECT_EQ(Slots(p, 20, 4), (std::vector<float>{half.w, half.x, half.y, half.z}));
}

TEST_F(VariableCommands, FloatStackIsSharedAndAPopOnEmptyChangesNothing) {
  C_program& a = RunMission(
      "DIM_FLT 2\nLET flt[0] = 4\nFLOATREG_PUSH 0\nLET flt[0] = 6\nFLOATREG_PUSH 0\nEND");
  EXPECT_EQ(mission->float_stack, (std::vector<float>{4, 6}));
  C_program& b = RunMission(
      "DIM_FLT 3\nLET flt[2] = 9\nFLOATREG_POP 0\nFLOATREG_POP 1\nFLOATREG_POP 2\nFLOATREG_POP "
      "5\nEND");
  // The second program pops what the first one pushed, last value first. The third pop finds the
  // stack empty and leaves the 9.
  EXPECT_EQ(Slots(b, 0, 3), (std::vector<float>{6, 4, 9}));
  EXPECT_TRUE(mission->float_stack.empty());

  // The first push after the mission's start empties what earlier missions left.
  mission->float_stack = {1, 2};
  mission->stacks_stale = 1;
  // The rerun pushes twice: the first push sees the stale mark, drops {1, 2} and clears the mark,
  // so the second adds to the 4.
  a.Restart();
  EXPECT_EQ(mission->float_stack, (std::vector<float>{4, 6}));
  EXPECT_EQ(mission->stacks_stale, 0);
}

TEST_F(VariableCommands, RemoteVariablesOfDetectorsAndEnemiesOnly) {
  C_detector detector;
  detector.program.DimFlt(2);
  detector.program.SetFlt(1, 3.5f);
  C_actor door;
  door.type = kActorDoor;
  C_program& p = RunMission("DIM_FLT 4\nDIM_ACT 2\nEND");
  // The 8 marks slots that no command wrote, to tell them from a remote read that gives 0.
  p.flt.assign(4, 8.0f);
  p.act = {&detector, &door};
  RunKeeping(p,
             "GET_REMOTE_FLOAT 0, 0, 1\nGET_REMOTE_FLOAT 1, 0, 2\nGET_REMOTE_FLOAT 2, 1, 1\n"
             "LET flt[3] = 2.5\nSET_REMOTE_FLOAT 3, 0, 0\nSET_REMOTE_FLOAT 3, 0, 5\n"
             "SET_REMOTE_FLOAT 3, 1, 0\nGET_REMOTE_ACTOR 1, 0, 0\nEND");
  // Outside the remote array reads 0; a door has no program.
  EXPECT_EQ(Slots(p, 0, 4), (std::vector<float>{3.5f, 0, 8, 2.5f}));
  EXPECT_EQ(detector.program.flt, (std::vector<float>{2.5f, 3.5f}));
  // This read comes last in the script because it overwrites the door that the earlier lines need
  // in act[1].
  EXPECT_EQ(p.act[1], nullptr);  // the detector has no actor variables
}

TEST_F(VariableCommands, ComparesTimesAndFixedAnswers) {
  C_detector detector;
  Compile(detector.program,
          "DIM_FLT 6\nDIM_ACT 2\nDIM_FRM 2\nCOMPAREACTORS 0, 1, 0\nCOMPAREFRAMES 0, 1, 1\n"
          "GETTICKTIME 2\nGETGAMETIME 3\nLET flt[4] = 7\nVERSION_IS_GERMANY 4\nLET flt[5] = 7\n"
          "VERSION_IS_EDITOR 5\nCOMPAREACTORS 0, 2, 0\nEND");
  mission->time_ms = 1234;
  // The program is started by hand instead of through RunMission so that the step of 30 can be
  // chosen; GETTICKTIME must return it.
  detector.program.command_block = 1;
  detector.program.Run(30);
  // Two nulls are the same; a Detector's step is its frame time.
  EXPECT_EQ(Slots(detector.program, 0, 6), (std::vector<float>{1, 1, 30, 1234, 0, 0}));

  C_program& p = RunMission("DIM_FLT 3\nDIM_ACT 2\nEND");
  p.act = {&detector, &detector};
  RunKeeping(p, "COMPAREACTORS 0, 1, 0\nSETNULLACTOR 0\nCOMPAREACTORS 0, 1, 1\nGETTICKTIME 2\nEND");
  EXPECT_EQ(Slots(p, 0, 3), (std::vector<float>{1, 0, 1}));
}

}  // namespace
