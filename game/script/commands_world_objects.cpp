// Bodies of the script commands on world objects.
#include <string>

#include "game/objects/airplane.h"
#include "game/objects/bridge.h"
#include "game/objects/detector.h"
#include "game/objects/door.h"
#include "game/objects/pumper.h"
#include "game/presentation/effect_emitter.h"
#include "game/presentation/effects.h"
#include "game/presentation/recorder.h"
#include "game/rail/elevated_train.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

// The effect type that runs whatever the detail level.
constexpr uint32_t kAlwaysEmittedEffect = 90;
// 1 / 3.6: a script speed of 90 km/h becomes 25 m/s.
constexpr float kWorldCmdKmhToMs = 0.2777778f;
constexpr int32_t kWorldCmdExplosionSound = 18;
// The action numbers given to C_door::Open, which serves for closing as well as opening.
constexpr int32_t kWorldCmdDoorOpenAction = 2;
constexpr int32_t kWorldCmdDoorCloseAction = 3;

// Drops the value when the index is outside the flt array, so callers can pass a script argument
// without checking it.
void SetWorldCmdResult(C_program& p, int32_t index, float value) {
  if (p.IsFltIndex(index)) p.flt[index] = value;
}

// The actor variable when its index is inside the array, else the owner.
C_detector* WorldCmdDetector(const C_program& p, int32_t index) {
  // The choice rests on the index alone: a valid index whose entry is not a detector does not fall
  // back to the owner.
  return AsDetector(p.IsActIndex(index) ? p.GetAct(index) : p.GetOwner());
}

// Unlike the detector commands, the door commands have no fallback to the owner.
C_door* WorldCmdDoor(const C_program& p, int32_t index) { return AsDoor(p.GetAct(index)); }

C_airplane* WorldCmdAirplane(const C_program& p, int32_t index) {
  C_actor* a = p.GetAct(index);
  // The type tag is what makes the static_cast valid; null or another kind of actor gives null,
  // and the command then does nothing.
  return a && a->type == kActorAirplane ? static_cast<C_airplane*>(a) : nullptr;
}

// Looks for a frame of any type by name; gives null when there is no scene or no match.
Y3D_frame* WorldCmdFindFrame(const std::string& name) {
  Y3D_scene* scene = CommandScene();
  return scene ? scene->FindFrame(name.c_str(), Y3DMASK_ANY) : nullptr;
}

// DOOR_OPEN acts only on a door at rest in the other state.
void DoorOpenCommand(C_program& p, C_door& door, bool open) {
  // Read once, before either call, so an Open that changes the state cannot lead to a second
  // action in the same command.
  const int32_t state = door.GetState();
  if (open && state == kDoorClosed)
    door.Open(kWorldCmdDoorOpenAction, p.GetOwner(), 1, 1);
  else if (!open && state == kDoorOpen)
    door.Open(kWorldCmdDoorCloseAction, p.GetOwner(), 1, 1);
}

// EXPLOSION real radius, real strength: at the owner's frame.
void ExplosionCommand(C_program& p, const S_script_args& args) {
  C_mission* mission = CommandMission();
  C_actor* owner = p.GetOwner();
  Y3D_frame* frame = owner ? owner->GetFrame() : nullptr;
  if (!mission || !frame) return;
  // Kept in a local because Explosion takes the centre by address.
  const S_vector centre = frame->GetWorldPos();
  mission->Explosion(owner, &centre, args.a[0].f, args.a[1].f, true, false, true,
                     kWorldCmdExplosionSound);
}

// The box commands; a missing frame name does nothing.
void BoxCommand(C_program& p, int32_t opcode, const S_script_args& args) {
  // Without a mission even the two counting commands return early, and their result slot keeps its
  // old value.
  C_mission* mission = CommandMission();
  if (!mission) return;
  const auto& a = args.a;
  switch (opcode) {
    case OP_FUCKINGBOX_ADD:
      if (Y3D_frame* frame = WorldCmdFindFrame(a[1].text)) mission->AddBox(frame, a[0].i);
      break;
    case OP_FUCKINGBOX_RECOMPILE: mission->RefreshBoxAreas(); break;
    case OP_FUCKINGBOX_ADD_DEST:
      if (Y3D_frame* frame = WorldCmdFindFrame(a[1].text))
        mission->AddBoxDestination(frame, a[0].i);
      break;
    case OP_FUCKINGBOX_GETNUMBOX:
      // Script variables are floats, so the count is converted: 3 boxes are stored as 3.0.
      SetWorldCmdResult(p, a[1].i, static_cast<float>(mission->CountBoxes(a[0].i)));
      break;
    case OP_FUCKINGBOX_GETNUMDEST:
      SetWorldCmdResult(p, a[1].i, static_cast<float>(mission->CountBoxDestinations(a[0].i)));
      break;
    case OP_FUCKINGBOX_MOVE: mission->MoveBox(a[0].i); break;
    default: break;
  }
}

// Null when the mission or its game is missing, so a non-null result also proves that
// mission->game may be used.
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
  // With the detail level below 1 only type 90 gets through. A skipped effect leaves the id slot
  // as it was, as does a missing parent.
  if (mission->game->GetOptions().detail_level3 < 1 && type != kAlwaysEmittedEffect) return;
  Y3D_frame* parent = p.GetFrm(args.a[0].i);
  if (!parent) return;
  const S_vector position(0, 0, 0), direction(0, 0, 1);
  const int32_t id = effects->Emit(type, &position, &direction, 0, parent);
  if (g_recorder.IsPlaying()) mission->AddCutsceneEffect(id);
  // The id slot is optional; an index outside the array simply means that the id is not reported.
  if (p.IsFltIndex(args.a[2].i)) p.flt[args.a[2].i] = static_cast<float>(id);
}

// STOPPARTICLE flt id.
void StopParticleCommand(C_program& p, const S_script_args& args) {
  C_effects* effects = CommandEffects();
  // The script holds the id as a float, so it goes through EffectWhole before it reaches Stop.
  if (effects && p.IsFltIndex(args.a[0].i)) effects->Stop(EffectWhole(p.flt[args.a[0].i]));
}

}  // namespace

// Each case finds its object from the first argument and does nothing when the lookup fails. Of
// all these commands only DETECTOR_ISSIGNAL can jump; the rest go on to the next command.
S_command_end ExecWorldObjectCommand(C_program& program, int32_t opcode, S_script_args* args) {
  if (!args) return S_command_end::Advance();
  C_program& p = program;
  const auto& a = args->a;
  switch (opcode) {
    case OP_DETECTOR_ISSIGNAL: {
      const C_detector* detector = WorldCmdDetector(p, a[0].i);
      // With no detector neither label is taken and the script simply continues.
      if (!detector) break;
      // Argument 1 is the label for a signal that is set, argument 2 for one that is not. An empty
      // label means carry on with the next command, so a script can branch on one outcome only.
      // The reference points into args, so the c_str pointer given to Jump is good only while args
      // lives.
      const std::string& label = detector->GetSignal() ? a[1].text : a[2].text;
      return label.empty() ? S_command_end::Advance() : S_command_end::Jump(label.c_str());
    }
    case OP_DETECTOR_SETSIGNAL:
      if (C_detector* detector = WorldCmdDetector(p, a[0].i)) detector->SetSignal(a[1].i != 0);
      break;
    case OP_DOOR_LOCK:
      // Any non-zero argument is stored as exactly 1.
      if (C_door* door = WorldCmdDoor(p, a[0].i)) door->locked = a[1].i != 0 ? 1 : 0;
      break;
    case OP_DOOR_OPEN:
      if (C_door* door = WorldCmdDoor(p, a[0].i)) DoorOpenCommand(p, *door, a[1].i != 0);
      break;
    case OP_DOOR_ENABLEUS:
      if (C_door* door = WorldCmdDoor(p, a[0].i)) door->EnableUse(a[1].i != 0);
      break;
    case OP_DOOR_SETOPENPOSE:
      if (C_door* door = WorldCmdDoor(p, a[0].i)) {
        // The script gives a percentage, the door takes a fraction from 0 to 1. 25 becomes 0.25,
        // 150 is cut to 1 and -10 is raised to 0.
        float opening = a[1].f * 0.01f;
        if (opening < 0.0f) opening = 0.0f;
        if (opening > 1.0f) opening = 1.0f;
        door->SetOpenPose(opening);
      }
      break;
    case OP_DOOR_GETSTATE:
      // The script receives the door's state number unchanged; if the actor is not a door, the
      // result slot is not written.
      if (const C_door* door = WorldCmdDoor(p, a[0].i))
        SetWorldCmdResult(p, a[1].i, static_cast<float>(door->GetState()));
      break;
    case OP_EXPLOSION: ExplosionCommand(p, *args); break;
    case OP_AIRPLANE_START:
      // The script's speed is in km/h and is converted on the way: 360 arrives as about 100 m/s.
      if (C_airplane* plane = WorldCmdAirplane(p, a[0].i))
        plane->Start(a[1].i, a[2].f * kWorldCmdKmhToMs);
      break;
    case OP_AIRPLANE_START2:
      if (C_airplane* plane = WorldCmdAirplane(p, a[0].i)) plane->Start2();
      break;
    case OP_AIRPLANE_ISDESTROYED:
      if (const C_airplane* plane = WorldCmdAirplane(p, a[0].i))
        SetWorldCmdResult(p, a[1].i, plane->IsDestroyed() ? 1.0f : 0.0f);
      break;
    case OP_AIRPLANESHOWDAMAGE:
      if (C_airplane* plane = WorldCmdAirplane(p, a[0].i)) plane->ShowDamage(a[1].i != 0);
      break;
    case OP_EMITPARTICLE: EmitParticleCommand(p, *args); break;
    case OP_STOPPARTICLE: StopParticleCommand(p, *args); break;
    case OP_FUCKINGBOX_ADD:
    case OP_FUCKINGBOX_RECOMPILE:
    case OP_FUCKINGBOX_ADD_DEST:
    case OP_FUCKINGBOX_GETNUMBOX:
    case OP_FUCKINGBOX_GETNUMDEST:
    case OP_FUCKINGBOX_MOVE: BoxCommand(p, opcode, *args); break;
    case OP_WAGON_SETEVENT:
      // The train is given the address of this program together with the event number.
      if (C_elevated_train* train = AsElevatedTrain(p.GetAct(a[0].i)))
        train->SetWagonEvent(&p, a[1].i);
      break;
    case OP_WAGON_GETLASTNODE:
      if (const C_elevated_train* train = AsElevatedTrain(p.GetAct(a[0].i)))
        SetWorldCmdResult(p, a[1].i, static_cast<float>(train->GetLastNode()));
      break;
    case OP_BRIDGE_SHUTDOWN: {
      C_actor* actor = p.GetAct(a[0].i);
      // The type must be checked before the cast, as the act slot can hold any kind of actor.
      if (actor && actor->type == kActorBridge) {
        // One flag, reduced to 0 or 1, fills both parameters of Shutdown: an argument of 5 gives
        // Shutdown(1, 1).
        const int32_t off = a[1].i != 0 ? 1 : 0;
        static_cast<C_bridge*>(actor)->Shutdown(off, off);
      }
      break;
    }
    case OP_PUMPER_CANWORK:
      // Here argument 0 is passed on as a plain number and not looked up in the act array, so the
      // result is written whenever its slot is valid.
      SetWorldCmdResult(p, a[1].i, static_cast<float>(PumperCanWork(a[0].i)));
      break;
    default: break;
  }
  return S_command_end::Advance();
}
