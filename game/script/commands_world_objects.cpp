// Bodies of the script commands on world objects.
#include "game/presentation/effect_emitter.h"
#include "game/presentation/effects.h"
#include "game/presentation/recorder.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// The effect type that runs whatever the detail level.
constexpr uint32_t kAlwaysEmittedEffect = 90;

C_effects* CommandEffects() {
  C_mission* mission = CommandMission();
  return mission && mission->game ? mission->game->GetEffects() : nullptr;
}

// EMITPARTICLE frm parent, int type [, flt id]: the effect under the frame;
// an effect started while a cut-scene plays ends with it.
void EmitParticleCommand(C_program& p, const S_script_args& args) {
  C_mission* mission = CommandMission();
  C_effects* effects = CommandEffects();
  if (!mission || !effects || !p.IsFrmIndex(args.a[0].i)) return;
  const auto type = static_cast<uint32_t>(args.a[1].i);
  if (mission->game->GetOptions().detail_level3 < 1 && type != kAlwaysEmittedEffect) return;
  Y3D_frame* parent = p.GetFrm(args.a[0].i);
  if (!parent) return;
  const S_vector position(0, 0, 0), direction(0, 0, 1);
  const int32_t id = effects->Emit(type, &position, &direction, 0, parent);
  if (g_recorder.IsPlaying()) mission->AddCutsceneEffect(id);
  if (p.IsFltIndex(args.a[2].i)) p.flt[args.a[2].i] = static_cast<float>(id);
}

// STOPPARTICLE flt id.
void StopParticleCommand(C_program& p, const S_script_args& args) {
  C_effects* effects = CommandEffects();
  if (effects && p.IsFltIndex(args.a[0].i)) effects->Stop(EffectWhole(p.flt[args.a[0].i]));
}

}  // namespace

S_command_end ExecWorldObjectCommand(C_program& program, int32_t opcode, S_script_args* args) {
  switch (opcode) {
    case OP_EMITPARTICLE: EmitParticleCommand(program, *args); break;
    case OP_STOPPARTICLE: StopParticleCommand(program, *args); break;
    default: break;
  }
  return S_command_end::Advance();
}
