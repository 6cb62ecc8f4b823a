// Bodies of the script commands on variables and math: the three variable
// arrays, float arithmetic, copies between programs, and vector, matrix and
// quaternion arithmetic on groups of flt slots (x, y, z; w, x, y, z; the
// sixteen matrix floats row by row, row 3 the translation). Every command
// completes in its step.
#include <cmath>

#include "game/framework/actor.h"
#include "game/framework/vector_helpers.h"
#include "game/script/commands.h"
#include "game/script/flt_groups.h"
#include "game/script/opcodes.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// The trigonometric script commands take and return angles in degrees, while the C library works
// in radians, so an angle is scaled on the way in and a result on the way out.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// The program embedded in act[index] when that is a Detector or an Enemy.
C_program* RemoteProgram(const C_program& p, int32_t index) {
  // Callers must test the result for null, since not every actor variable leads to a program.
  return GetActorProgram(p.GetAct(index));
}

// Replaces the slot's value with the function of that value, so the script loses the input unless
// it copied it first. For example, 90 under OP_MATH_SIN becomes about 1.5708 radians and the slot
// ends up holding 1. An index outside the flt array changes nothing.
void ScalarFunction(C_program& p, int32_t opcode, int32_t n) {
  if (!p.IsFltIndex(n)) return;
  float& v = p.flt[n];
  switch (opcode) {
    case OP_MATH_COS: v = std::cos(v * kDegToRad); break;
    case OP_MATH_SIN: v = std::sin(v * kDegToRad); break;
    // Arc cosine gives 0 to 180 degrees, arc sine and arc tangent -90 to 90: an input of 0.5
    // becomes 60 here and 30 under OP_MATH_ASIN.
    case OP_MATH_ACOS: v = std::acos(v) * kRadToDeg; break;
    case OP_MATH_ASIN: v = std::asin(v) * kRadToDeg; break;
    case OP_MATH_ATAN: v = std::atan(v) * kRadToDeg; break;
    case OP_MATH_ABS: v = std::fabs(v); break;
    default: break;
  }
}

// Argument 0 is a slot of the calling program, argument 1 the act slot that names the other actor,
// and argument 2 a slot of that actor's program. The local index is checked here; the remote one
// is left to the remote program's own Get and Set methods. When there is no remote program a GET
// leaves the local slot with its old value.
void RemoteCommand(C_program& p, int32_t opcode, const S_script_args& args) {
  int32_t n = args.a[0].i, m = args.a[2].i;
  C_program* remote = RemoteProgram(p, args.a[1].i);
  if (!remote) return;
  switch (opcode) {
    case OP_GET_REMOTE_FLOAT:
      if (p.IsFltIndex(n)) p.flt[n] = remote->GetFlt(m);
      break;
    case OP_GET_REMOTE_FRAME:
      if (p.IsFrmIndex(n)) p.frm[n] = remote->GetFrm(m);
      break;
    case OP_GET_REMOTE_ACTOR:
      if (p.IsActIndex(n)) p.act[n] = remote->GetAct(m);
      break;
    case OP_SET_REMOTE_FLOAT:
      if (p.IsFltIndex(n)) remote->SetFlt(m, p.flt[n]);
      break;
    case OP_SET_REMOTE_FRAME:
      // Read through GetFrm and not straight from the array, so that a destroyed frame is handed
      // over as null.
      if (p.IsFrmIndex(n)) remote->SetFrm(m, p.GetFrm(n));
      break;
    case OP_SET_REMOTE_ACTOR:
      if (p.IsActIndex(n)) remote->SetAct(m, p.act[n]);
      break;
    default: break;
  }
}

// Commands on one or two vectors (v or a, b) and an optional result slot.
void VectorCommand(C_program& p, int32_t opcode, const S_script_args& args) {
  // Slot a is both the first operand and the destination. b is a slot index only for some opcodes:
  // SET, MUL_SCL and ROTATE_2D take the same argument as a float or an operand, and ignore b.
  const int32_t a = args.a[0].i, b = args.a[1].i;
  if (!IsGroup(p, a, 3)) return;
  // The work is done on a local copy that goes back only at the end. A return on a bad operand
  // therefore leaves the script's slots untouched, and groups that overlap are fully read before
  // anything is written.
  S_vector v = LoadVector(p, a);
  switch (opcode) {
    case OP_VECT_SET: v = S_vector(args.a[1].f, args.a[2].f, args.a[3].f); break;
    case OP_VECT_MUL_SCL: {
      float s = 0.0f;
      // ReadOperand reports whether it could supply a number; on failure the vector is not stored
      // back.
      if (!p.ReadOperand(args.a[1], &s)) return;
      v *= s;
      break;
    }
    case OP_VECT_ROTATE_2D: {
      float angle = 0.0f;
      if (!p.ReadOperand(args.a[1], &angle)) return;
      RotateY(v, angle);
      break;
    }
    case OP_VECT_NORMALIZE: v.Normalize(); break;
    case OP_VECT_INVERSE: v = -v; break;
    case OP_VECT_MAGNITUDE:
      // The length goes to slot b, and the return skips the final store because the vector itself
      // has not changed.
      if (!p.IsFltIndex(b)) return;
      p.flt[b] = v.Length();
      return;
    case OP_VECT_MUL_QUAT:
      if (!IsGroup(p, b, 4)) return;
      // The quaternion is turned into a rotation matrix first, so this case uses the same
      // vector-by-matrix product as the next one.
      v *= LoadQuat(p, b).RotationMatrix();
      break;
    case OP_VECT_MUL_MATRIX:
      if (!IsGroup(p, b, 16)) return;
      v *= LoadMatrix(p, b);
      break;
    // The remaining opcodes share one check and one load of the second vector, then branch again.
    // An opcode unknown to the inner switch returns without storing.
    default: {
      // The commands of two vectors.
      if (!IsGroup(p, b, 3)) return;
      const S_vector w = LoadVector(p, b);
      switch (opcode) {
        case OP_VECT_COPY: v = w; break;
        case OP_VECT_MUL_VECT: VecMulComponents(v, w); break;
        case OP_VECT_ADD_VECT: v += w; break;
        case OP_VECT_SUB_VECT: v -= w; break;
        case OP_VECT_CROSS: v = v.Cross(w); break;
        case OP_VECT_ANGLETO:
        case OP_VECT_ANGLETO_2D: {
          // The angle commands need a third slot for their result; both vectors stay as they were.
          const int32_t r = args.a[2].i;
          if (!p.IsFltIndex(r)) return;
          p.flt[r] =
              opcode == OP_VECT_ANGLETO ? v.AngleTo(w) : AngleBetween2D(S_vector2(v), S_vector2(w));
          return;
        }
        default: return;
      }
      break;
    }
  }
  // Reached only by the opcodes that change the vector; those with a separate result have already
  // returned.
  StoreVector(p, a, v);
}

void MatrixCommand(C_program& p, int32_t opcode, const S_script_args& args) {
  const int32_t a = args.a[0].i, b = args.a[1].i;
  // All sixteen slots from a must lie in the array, even for ZERO and IDENTITY, which ignore the
  // old contents.
  if (!IsGroup(p, a, 16)) return;
  S_matrix m = LoadMatrix(p, a);
  switch (opcode) {
    case OP_MATRIX_ZERO: m.Zero(); break;
    case OP_MATRIX_IDENTITY: m.Identity(); break;
    // A singular matrix stays as it is.
    case OP_MATRIX_INVERSE: m.Invert(); break;
    case OP_MATRIX_COPY:
    case OP_MATRIX_MUL:
      if (!IsGroup(p, b, 16)) return;
      // The product is a times b, in that order, and replaces a. b is loaded as a separate matrix,
      // so a script may pass the same group twice to square it.
      m = opcode == OP_MATRIX_COPY ? LoadMatrix(p, b) : m * LoadMatrix(p, b);
      break;
    default: return;
  }
  StoreMatrix(p, a, m);
}

void QuatCommand(C_program& p, int32_t opcode, const S_script_args& args) {
  // The meaning of b and c depends on the opcode: an axis and an angle slot, a matrix, a second
  // quaternion with a result slot, or the two ends of a slerp. Each case checks the group size it
  // needs before it reads.
  const int32_t a = args.a[0].i, b = args.a[1].i, c = args.a[2].i;
  if (!IsGroup(p, a, 4)) return;
  S_quat q = LoadQuat(p, a);
  switch (opcode) {
    case OP_QUAT_INVERSE: q = -q; break;
    case OP_QUAT_NORMALIZE: q.Normalize(); break;
    case OP_QUAT_MUL_SCL: {
      float s = 0.0f;
      if (!p.ReadOperand(args.a[1], &s)) return;
      q = q * s;
      break;
    }
    case OP_QUAT_MAKE:
    case OP_QUAT_SETDIR:
      // Both opcodes read a vector at b and a float at c. MAKE builds a new quaternion from them,
      // while SETDIR is called on the one loaded from a.
      if (!IsGroup(p, b, 3) || !p.IsFltIndex(c)) return;
      if (opcode == OP_QUAT_MAKE)
        q = S_quat::Make(LoadVector(p, b), p.flt[c]);
      else
        q.SetDir(LoadVector(p, b), p.flt[c]);
      break;
    case OP_QUAT_EXTRACT: {
      if (!IsGroup(p, b, 3) || !p.IsFltIndex(c)) return;
      S_vector axis;
      float angle = 0.0f;
      // Here b and c are outputs and the quaternion at a is kept. The angle is written after the
      // axis, so if c lies within the three slots at b the angle wins.
      q.Inverse(axis, angle);
      StoreVector(p, b, axis);
      p.flt[c] = angle;
      return;
    }
    case OP_QUAT_GETROTMATRIX:
      if (!IsGroup(p, b, 16)) return;
      StoreMatrix(p, b, q.RotationMatrix());
      return;
    case OP_QUAT_ROTBYMATRIX:
      if (!IsGroup(p, b, 16)) return;
      q = q.RotateByMatrix(LoadMatrix(p, b));
      break;
    case OP_QUAT_SLERP: {
      const int32_t t = args.a[3].i;
      // For SLERP a is only the destination; its loaded value is replaced. The blend factor is
      // read from slot t, not given as a literal.
      if (!IsGroup(p, b, 4) || !IsGroup(p, c, 4) || !p.IsFltIndex(t)) return;
      q = S_quat::Slerp(LoadQuat(p, b), LoadQuat(p, c), p.flt[t], false);
      break;
    }
    default: {
      // The commands of two quaternions.
      if (!IsGroup(p, b, 4)) return;
      const S_quat r = LoadQuat(p, b);
      switch (opcode) {
        case OP_QUAT_COPY: q = r; break;
        case OP_QUAT_ADD: q = q + r; break;
        case OP_QUAT_SUB: q = q - r; break;
        // The order matters, since quaternion products do not commute: a is the left factor.
        case OP_QUAT_MUL_QUAT: q = q * r; break;
        case OP_QUAT_DOT:
          if (!p.IsFltIndex(c)) return;
          p.flt[c] = q.Dot(r);
          return;
        default: return;
      }
      break;
    }
  }
  StoreQuat(p, a, q);
}

}  // namespace

// Each opcode goes to its own case or to one of the helpers above. A refused command, such as one
// with an index out of range, still advances, so the script gets no error and its slots keep their
// old values.
S_command_end ExecVariableCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_program& p = program;
  switch (opcode) {
    case OP_DIM_FLT: p.DimFlt(args->a[0].i); break;
    case OP_DIM_FRM: p.DimFrm(args->a[0].i); break;
    case OP_DIM_ACT: p.DimAct(args->a[0].i); break;
    case OP_LET: LetCommand(p, *args); break;
    case OP_RND: {
      const int32_t n = args->a[0].i, max = args->a[1].i;
      // A max above 1 asks RandomInt for a whole number, as with 6; a max of 1, 0 or less selects
      // RandomFloat instead.
      if (p.IsFltIndex(n)) p.flt[n] = max > 1 ? static_cast<float>(RandomInt(max)) : RandomFloat();
      break;
    }
    case OP_GETTICKTIME:
      if (p.IsFltIndex(args->a[0].i)) p.flt[args->a[0].i] = static_cast<float>(p.step_ms);
      break;
    case OP_GETGAMETIME:
      if (p.IsFltIndex(args->a[0].i))
        p.flt[args->a[0].i] = static_cast<float>(ScriptMissionClock());
      break;
    case OP_COMPAREACTORS: {
      const int32_t a = args->a[0].i, b = args->a[1].i, r = args->a[2].i;
      // The entries are compared as pointers, so two null actors count as equal.
      if (p.IsActIndex(a) && p.IsActIndex(b) && p.IsFltIndex(r))
        p.flt[r] = p.act[a] == p.act[b] ? 1.0f : 0.0f;
      break;
    }
    case OP_COMPAREFRAMES: {
      // A destroyed frame reads as null, so it equals a null entry.
      const int32_t a = args->a[0].i, b = args->a[1].i, r = args->a[2].i;
      if (p.IsFrmIndex(a) && p.IsFrmIndex(b) && p.IsFltIndex(r))
        p.flt[r] = p.GetFrm(a) == p.GetFrm(b) ? 1.0f : 0.0f;
      break;
    }
    case OP_SETNULLACTOR: p.SetAct(args->a[0].i, nullptr); break;
    case OP_SETNULLFRAME: p.SetFrm(args->a[0].i, nullptr); break;
    case OP_FLOATREG_PUSH: {
      C_mission* mission = CommandMission();
      // The value is kept by the mission and not by this program. Without a mission nothing is
      // pushed.
      if (mission && p.IsFltIndex(args->a[0].i)) mission->PushFloat(p.flt[args->a[0].i]);
      break;
    }
    case OP_FLOATREG_POP: {
      C_mission* mission = CommandMission();
      // PopFloat receives the address of the slot itself, so the index must be checked before the
      // call.
      if (mission && p.IsFltIndex(args->a[0].i)) mission->PopFloat(&p.flt[args->a[0].i]);
      break;
    }
    case OP_VERSION_IS_GERMANY:
    // Both version questions are answered with a constant 0.
    case OP_VERSION_IS_EDITOR: p.SetFlt(args->a[0].i, 0.0f); break;
    case OP_GET_REMOTE_FLOAT:
    case OP_GET_REMOTE_FRAME:
    case OP_GET_REMOTE_ACTOR:
    case OP_SET_REMOTE_FLOAT:
    case OP_SET_REMOTE_FRAME:
    case OP_SET_REMOTE_ACTOR: RemoteCommand(p, opcode, *args); break;
    case OP_MATH_COS:
    case OP_MATH_SIN:
    case OP_MATH_ACOS:
    case OP_MATH_ASIN:
    case OP_MATH_ATAN:
    case OP_MATH_ABS: ScalarFunction(p, opcode, args->a[0].i); break;
    case OP_VECT_SET:
    case OP_VECT_COPY:
    case OP_VECT_MUL_SCL:
    case OP_VECT_MUL_VECT:
    case OP_VECT_MUL_QUAT:
    case OP_VECT_MUL_MATRIX:
    case OP_VECT_ADD_VECT:
    case OP_VECT_SUB_VECT:
    case OP_VECT_CROSS:
    case OP_VECT_NORMALIZE:
    case OP_VECT_MAGNITUDE:
    case OP_VECT_INVERSE:
    case OP_VECT_ANGLETO:
    case OP_VECT_ANGLETO_2D:
    case OP_VECT_ROTATE_2D: VectorCommand(p, opcode, *args); break;
    case OP_MATRIX_ZERO:
    case OP_MATRIX_IDENTITY:
    case OP_MATRIX_COPY:
    case OP_MATRIX_INVERSE:
    case OP_MATRIX_MUL: MatrixCommand(p, opcode, *args); break;
    case OP_QUAT_COPY:
    case OP_QUAT_MAKE:
    case OP_QUAT_SETDIR:
    case OP_QUAT_EXTRACT:
    case OP_QUAT_INVERSE:
    case OP_QUAT_GETROTMATRIX:
    case OP_QUAT_ADD:
    case OP_QUAT_SUB:
    case OP_QUAT_MUL_SCL:
    case OP_QUAT_MUL_QUAT:
    case OP_QUAT_DOT:
    case OP_QUAT_NORMALIZE:
    case OP_QUAT_ROTBYMATRIX:
    case OP_QUAT_SLERP: QuatCommand(p, opcode, *args); break;
    default: break;
  }
  return S_command_end::Advance();
}
