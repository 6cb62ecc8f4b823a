// Bodies of the script commands on humans: properties, cars, looking, the
// HUD's wingman slots and waiting for a human to be ready.
#include <algorithm>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/presentation/speech.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "game/vehicle/vehicle.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"

namespace {

// Property 1 is the energy.
constexpr int32_t kHumanCmdEnergy = 1;
// Valid property indexes run from 0 to 14. Both property commands check against this before they
// index live and params.
constexpr int32_t kHumanCmdProperties = 15;
// Hit kinds of a script's fatal energy setting: in a car, on foot.
constexpr int32_t kHumanCmdHitInCar = 5;
// The choice between the two kinds hangs on GetCar, so it is the human's place at the moment of
// the write that counts.
constexpr int32_t kHumanCmdHitOnFoot = 6;
// Indexed by wingman slot, so a slot must be checked to lie in 0 to 3 before it gets here; slot 2,
// for example, selects 0x40000000.
constexpr uint32_t kHumanCmdWingmanBits[4] = {0x10000000u, 0x20000000u, 0x40000000u, 0x80000000u};
// What HUMAN_FORCEFALL adds to the fall counter: enough to start a fall.
constexpr float kHumanCmdForcedFall = 0.1f;
// The animation id of the playing state, without its variant bits.
constexpr int32_t kHumanCmdAnimIdMask = 0x1FF;

// Gives null for an actor that is neither player nor enemy. ExecHumanCommand takes that as nothing
// to do and advances, so a command on a vanished human never blocks its script.
C_human* HumanCmdHuman(C_program& p, int32_t index) { return AsPlayerOrEnemy(p.GetAct(index)); }

// A bad index drops the result without stopping the command, which lets a command still do its
// other work when there is nowhere to store the answer.
void SetHumanCmdResult(C_program& p, int32_t index, float value) {
  if (p.IsFltIndex(index)) p.flt[index] = value;
}

// Applies the same to the wingman health and the player's health display.
void HumanCmdRefreshHud(C_human& human) {
  // The player is recognised by identity with the mission's player and is tested first, so a
  // wingman slot on the player would be ignored. A human that is neither the player nor in a slot
  // leaves the HUD alone.
  C_mission* mission = CommandMission();
  if (mission && mission->GetPlayer() == &human)
    g_hud.SetHealth(HumanHealthPercent(human));
  else if (human.wingman_slot > -1)
    g_hud.SetWingmanHealth(static_cast<uint32_t>(human.wingman_slot), HumanHealthPercent(human));
}

// The script gives a percentage of the human's own maximum in params. With a maximum of 200, a
// value of 50 stores 50 * 0.01 * 200 = 100 in live. There is no clamp, so 150 would store 300.
void HumanCmdSetProperty(C_program& p, C_human& human, const S_script_args& args) {
  const int32_t property = args.a[2].i;
  float value = 0.0f;
  if (property < 0 || property >= kHumanCmdProperties) return;
  // A var of -1 marks a literal operand. An index outside the float variables also falls back to
  // the literal field of the same argument.
  if (args.a[1].var != -1 && p.IsFltIndex(args.a[1].var))
    value = p.flt[args.a[1].var];
  else
    value = args.a[1].f;
  // Taken before the write, because only a fall from above the limit to below it may trigger the
  // hit. A human already under 0.01 is not hit again when a script repeats the setting.
  const bool was_dying = human.live[kHumanCmdEnergy] < 0.01f;
  human.live[property] = value * 0.01f * human.params[property];
  // Other properties leave the energy as it was, so this can hold only when the energy itself was
  // set. An energy maximum of 100 and a value of 0 gives 0, which is under 0.01 and leads to the
  // hit.
  if (!was_dying && human.live[kHumanCmdEnergy] < 0.01f) {
    // The energy goes back to 1 before the call, so that the human enters Hit with some energy
    // left and goes down through the ordinary hit path instead of merely holding an empty counter.
    human.live[kHumanCmdEnergy] = 1.0f;
    S_vector facing, pos{0.0f, 0.0f, 0.0f};
    human.GetWorldDir(&facing);
    // Without a frame the position stays at the origin, so the hit still has a valid point to
    // refer to.
    if (Y3D_frame* frame = human.GetFrame()) pos = frame->GetWorldPos();
    const S_vector back{-facing.x, -facing.y, -facing.z};
    // All three vectors are locals passed by address. The hit runs against the human's facing, at
    // its own world position, and names no actor in the two null arguments.
    human.Hit(human.GetCar() ? kHumanCmdHitInCar : kHumanCmdHitOnFoot, &back, &pos, &facing, 10.0f,
              nullptr, 5, nullptr);
  }
  // Runs after a possible hit, so the HUD shows what Hit left behind and not the value the script
  // wrote.
  HumanCmdRefreshHud(human);
}

// The reverse of HumanCmdSetProperty: live 100 with a maximum of 200 reads as 50. An invalid
// property or result index leaves the script's variable untouched.
void HumanCmdGetProperty(C_program& p, C_human& human, const S_script_args& args) {
  const int32_t property = args.a[2].i;
  if (property < 0 || property >= kHumanCmdProperties || !p.IsFltIndex(args.a[1].i)) return;
  float value = 0.0f;
  // A zero maximum reads as 0 percent, which also keeps the division from running on zero.
  if (human.params[property] != 0.0f)
    value = human.live[property] / human.params[property] * 100.0f;
  // A human that is not alive reads 0 energy whatever live still holds. The other properties keep
  // their last share.
  if (property == kHumanCmdEnergy && !human.IsAlive()) value = 0.0f;
  p.flt[args.a[1].i] = value;
}

// Brings the car to a stop before the human is put at the given frame. If the human has no car or
// the variable holds no frame, nothing happens to either.
void HumanCmdFromCar(C_program& p, C_human& human, const S_script_args& args) {
  C_car* car = human.GetCar();
  Y3D_frame* place = p.GetFrm(args.a[1].i);
  if (!car || !place) return;
  C_vehicle& vehicle = car->GetVehicle();
  // The flags are copied out before the sync and the speed change and written back after both, so
  // the wheels keep the state they had when the command began. The buffer is sized by this
  // vehicle's wheel count, and the same count goes to both calls.
  std::vector<uint8_t> wheel_flags(static_cast<size_t>(vehicle.GetWheelCount()));
  car->GetWheelFlags(wheel_flags.data(), vehicle.GetWheelCount());
  vehicle.SyncToFrame(0);
  car->SetSpeed(0.0f, 1);
  car->SetWheelFlags(wheel_flags.data(), vehicle.GetWheelCount());
  // One tick with the speed at zero and the wheel flags restored comes before LeaveCarAt, so the
  // car has taken in the new state while the human is still in it.
  car->Tick(1);
  human.LeaveCarAt(place);
}

// Serves both look commands, which differ only in where the frame comes from. An index that names
// no variable is how a script ends the look; a valid index whose variable is empty leaves the
// present look as it is.
void HumanCmdLook(C_program& p, C_human& human, const S_script_args& args, bool at_actor) {
  const int32_t target = args.a[1].i;
  Y3D_frame* frame = nullptr;
  float raise = 0.0f;
  if (at_actor) {
    if (!p.IsActIndex(target)) {
      human.ResetLook();
      return;
    }
    C_actor* actor = p.act[target];
    if (!actor) return;
    frame = actor->GetFrame();
    // Lifts the look point above the actor's own origin. It is used only for a fixed point, not
    // when the frame itself is handed over.
    raise = 1.7f;
  } else {
    if (!p.IsFrmIndex(target)) {
      human.ResetLook();
      return;
    }
    frame = p.GetFrm(target);
  }
  if (!frame) return;
  // A nonzero a[2] hands over the frame itself. Zero works out a point once, so later movement of
  // the target does not change it: an actor at height 2 gives a point at 2 + 1.7 = 3.7.
  if (args.a[2].i != 0) {
    human.SetLookFrame(frame);
    return;
  }
  S_vector point = frame->GetWorldPos();
  point.y += raise;
  human.LookAt(point);
}

// The two commands lay out their arguments differently: setting has the state in a[1] and the slot
// in a[2], deleting has the slot in a[1].
void HumanCmdWingman(C_human& human, const S_script_args& args, bool set) {
  const int32_t slot = set ? args.a[2].i : args.a[1].i;
  if (!set) {
    // The human gives up its slot even when the script's number is out of range; the number
    // decides only which HUD element is hidden. With -1 stored, HumanCmdRefreshHud no longer draws
    // this human as a wingman.
    human.wingman_slot = -1;
    human.wingman_state = 0;
    if (slot >= 0 && slot <= 3) g_hud.HideElements(kHumanCmdWingmanBits[slot]);
    return;
  }
  // Checked before anything is stored, so a bad slot changes neither the human nor the HUD and
  // never reaches the bit table.
  if (slot < 0 || slot > 3) return;
  human.wingman_slot = slot;
  human.wingman_state = args.a[1].i;
  // Indicator and health are filled in before the element is shown, so it does not appear with the
  // values of an earlier wingman.
  g_hud.SetWingmanIndicator(static_cast<uint32_t>(slot), args.a[1].i);
  g_hud.SetWingmanHealth(static_cast<uint32_t>(slot), HumanHealthPercent(human));
  g_hud.ShowElements(kHumanCmdWingmanBits[slot]);
}

// The file replacing an animation slot; an empty file removes the replacement.
void HumanCmdChangeAnim(C_human& human, const std::string& slot, const std::string& file) {
  human.ChangeAnim(slot.c_str(), file.empty() ? nullptr : file.c_str());
}

// HUMAN_TALK keeps its speech slot in a[3] (-1 while it has none): the first
// run starts the line and waits, later runs wait until the slot falls silent.
S_command_end HumanCmdTalk(C_program& p, S_script_args& args) {
  // A reference into the command's argument record, which is what carries the slot from one run to
  // the next. A copy would lose it, and each run would start the line again.
  int32_t& slot = args.a[3].i;
  C_mission* mission = CommandMission();
  if (slot == -1) {
    C_human* human = HumanCmdHuman(p, args.a[0].i);
    // No slot has been taken yet at this point, so a missing or dead human needs no clean-up and
    // the script simply goes on.
    if (!human || human->IsDead()) return S_command_end::Advance();
    const int32_t free_slot = FindFreeSpeechSlot();
    SetSpeakerHuman(free_slot, human);
    Speak(free_slot, args.a[1].i, 1, args.a[2].i);
    if (mission) mission->AddSpeech(human, free_slot);
    slot = free_slot;
    return S_command_end::Stay();
  }
  if (IsSpeaking(slot)) return S_command_end::Stay();
  // The human may be gone by now; the mission forgets the slot either way.
  if (mission) mission->RemoveSpeech(p.GetAct(args.a[0].i), slot);
  // Back to the starting value, so the same command can speak again when the script passes it
  // another time.
  slot = -1;
  return S_command_end::Advance();
}

// The enemy's use area out of the mission's list, and its flag cleared; with
// create, made again and the flag set.
void HumanCmdUseArea(C_enemy& enemy, bool create) {
  // The old area goes first in both cases, so creating twice in a row leaves one area and not two.
  enemy.RemoveUseArea();
  enemy.use_area_enabled = 0;
  if (!create) return;
  enemy.CreateUseArea();
  enemy.use_area_enabled = 1;
}

// The enemy leaves the mission; a city pedestrian walks on from where it
// stood, on a copy of its model.
void HumanCmdReturnToTraffic(C_enemy& enemy) {
  // The qualified name picks C_human's version even if C_enemy overrides GetFrame.
  Y3D_frame* own = enemy.C_human::GetFrame();
  Y3D_frame* copy = own ? Y3DNewFrame(Y3DFRAME_MODEL) : nullptr;
  // If the frame cannot be made or duplicated, no pedestrian appears, but the enemy still leaves
  // the mission below.
  if (copy && copy->Duplicate(own) == Y3D_OK) {
    // Position and rotation are relative to the parent, so the copy lands on the same spot only
    // because it is also linked to the same parent.
    copy->pos = own->pos;
    copy->rot = own->rot;
    copy->Update();
    copy->LinkTo(own->GetParent(), 0);
    SpawnPedestrianAtFrame(copy, 0);
  }
  // The link holds the copy now; the pedestrian takes its own reference.
  if (copy) copy->Release();
  if (C_mission* mission = CommandMission()) {
    // The police manager drops the enemy before the mission queues its removal, so it is not left
    // holding an actor on its way out.
    mission->GetPoliceManager()->RemoveDisposableActor(&enemy);
    mission->RemoveActorLater(&enemy);
  }
}

}  // namespace

// The share is cut to a whole number, then lifted to 1 for anyone not dead: energy 0.5 of 200 is
// 0.25 percent, which cuts to 0 and shows as 1. The living therefore never read as empty, even
// with a zero maximum.
int32_t HumanHealthPercent(const C_human& human) {
  const float maximum = human.params[kHumanCmdEnergy];
  int32_t percent =
      maximum != 0.0f ? static_cast<int32_t>(human.live[kHumanCmdEnergy] / maximum * 100.0f) : 0;
  if (!human.IsDead() && percent < 1) percent = 1;
  return percent;
}

// A car with a seat assigned counts as owned only while the human is in the seated state; until
// then the answer is null. Vehicles of other types, and cars without a seat index, are returned as
// they are.
C_actor* HumanOwnedCar(const C_human& human) {
  C_actor* vehicle = human.car.vehicle;
  if (vehicle && vehicle->type == kActorCar && human.move.move_state != kMoveSeated &&
      human.car.seat >= 0)
    return nullptr;
  return vehicle;
}

// Commands whose first argument is not a human, or which must run without one, are handled first.
// After the lookup every case can rely on a non-null human. Stay makes the program run the same
// command again; Advance moves on.
S_command_end ExecHumanCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_program& p = program;
  if (opcode == OP_HUMAN_CANDIE || !args) return S_command_end::Advance();
  const auto& a = args->a;
  if (opcode == OP_GETACTIVEPLAYER) {
    if (p.IsActIndex(a[0].i)) {
      // Without a mission the variable is set to null, so the script does not keep an actor from
      // before.
      C_mission* mission = CommandMission();
      p.act[a[0].i] = mission ? mission->GetPlayer() : nullptr;
    }
    return S_command_end::Advance();
  }
  if (opcode == OP_NPC_SHUTUP) {
    // The sense turns round here: a script value of 1 asks for silence and so passes 0 as the talk
    // switch.
    SetNpcTalk(a[0].i == 0 ? 1 : 0);
    return S_command_end::Advance();
  }
  if (opcode == OP_ENEMY_CHANGEANIM) {
    // Works on the program's owner, so the slot and file sit in a[0] and a[1], one place earlier
    // than in HUMAN_CHANGEANIM.
    if (C_enemy* enemy = AsEnemy(p.GetOwner())) HumanCmdChangeAnim(*enemy, a[0].text, a[1].text);
    return S_command_end::Advance();
  }
  // Has to come before the human lookup below. A human that vanishes in mid-sentence would
  // otherwise end the command there, and its speech slot would never be given back to the mission.
  if (opcode == OP_HUMAN_TALK) return HumanCmdTalk(p, *args);
  if (opcode == OP_PLAYER_LOCKCONTROLS) {
    C_mission* mission = CommandMission();
    if (C_player* player = mission ? AsPlayer(mission->GetPlayer()) : nullptr) {
      // The player is stopped on unlocking as well as on locking.
      player->LockControls(a[0].i != 0);
      player->Stop();
    }
    return S_command_end::Advance();
  }
  C_human* human = HumanCmdHuman(p, a[0].i);
  if (!human) return S_command_end::Advance();
  if (opcode == OP_COMPAREOWNERWITHEX) {
    // A bad index falls through to the next command without taking either label. Two nulls count
    // as equal, so a human without a car matches an empty actor variable and jumps to a[2].
    if (!p.IsActIndex(a[1].i)) return S_command_end::Advance();
    return S_command_end::Jump(HumanOwnedCar(*human) == p.act[a[1].i] ? a[2].text.c_str()
                                                                      : a[3].text.c_str());
  }
  switch (opcode) {
    case OP_HUMAN_SETPROPERTY: HumanCmdSetProperty(p, *human, *args); break;
    case OP_HUMAN_GETPROPERTY: HumanCmdGetProperty(p, *human, *args); break;
    case OP_HUMAN_GETOWNER:
      if (p.IsActIndex(a[1].i)) p.act[a[1].i] = HumanOwnedCar(*human);
      break;
    case OP_HUMAN_FORCE_SETTOCAR:
      if (C_car* car = AsCar(p.GetAct(a[1].i))) human->SitInCar(car, a[2].i);
      break;
    case OP_HUMAN_FROMCAR: HumanCmdFromCar(p, *human, *args); break;
    case OP_HUMAN_GETSEATIDX:
      // Seat numbers start at 0, so -1 is free to mean that the human is in no car.
      SetHumanCmdResult(p, a[1].i, human->GetCar() ? static_cast<float>(human->car.seat) : -1.0f);
      break;
    case OP_HUMAN_LOOKTOACTOR: HumanCmdLook(p, *human, *args, true); break;
    case OP_HUMAN_LOOKTOFRAME: HumanCmdLook(p, *human, *args, false); break;
    case OP_WINGMAN_SETINDICATOR: HumanCmdWingman(*human, *args, true); break;
    case OP_WINGMAN_DELINDICATOR: HumanCmdWingman(*human, *args, false); break;
    case OP_HUMAN_CHANGEMODEL: human->ChangeModel(a[1].text.c_str()); break;
    case OP_HUMAN_SHUTUP: human->SetSilent(a[1].i != 0); break;
    case OP_HUMAN_RESET: human->Reset(); break;
    case OP_SETNOANIMHIT: human->SetNoHitAnim(a[1].i != 0); break;
    case OP_HUMAN_HAVEBOX:
      // The flag is the required result: without a variable for it the box id is not stored
      // either. The id in a[2] is optional and reads -1 when no box is carried.
      if (!p.IsFltIndex(a[1].i)) break;
      p.flt[a[1].i] = human->carry.carried_box ? 1.0f : 0.0f;
      SetHumanCmdResult(
          p, a[2].i,
          human->carry.carried_box ? static_cast<float>(human->carry.carried_box_id) : -1.0f);
      break;
    case OP_HUMAN_HAVEBODY:
      SetHumanCmdResult(p, a[1].i, human->carry.carried_body ? 1.0f : 0.0f);
      break;
    case OP_PERSON_STOPANIM: human->StopAnim(); break;
    case OP_PERSON_PLAYANIM: {
      // SIMPLE plays once; the flag lets the animation's motion track move the person.
      const int32_t length =
          human->PlayAnim(a[1].text.c_str(), a[3].i != 0 ? 1 : 0, a[4].i != 0 ? 1 : 0);
      SetHumanCmdResult(p, a[2].i, static_cast<float>(length));
      break;
    }
    case OP_HUMAN_DEATH:
      // The mission makes the queued humans corpses at its next tick.
      if (C_mission* mission = CommandMission()) mission->QueueDeath(human);
      break;
    // Repeats each step until the human is ready. If the human disappears meanwhile, the lookup
    // above fails and the command advances, so the wait cannot hang on it.
    case OP_HUMAN_WAITTOREADY:
      if (!human->IsReady()) return S_command_end::Stay();
      break;
    case OP_HUMAN_CHANGEANIM: HumanCmdChangeAnim(*human, a[1].text, a[2].text); break;
    case OP_HUMAN_GETACTANIMID:
      // Only the low nine bits are reported: a state of 0x205 gives 0x005, so a script compares
      // one number for every variant of an animation.
      SetHumanCmdResult(p, a[1].i,
                        static_cast<float>(human->anim.anim_state & kHumanCmdAnimIdMask));
      break;
    case OP_HUMAN_STOPTALK:
      if (C_mission* mission = CommandMission()) mission->StopSpeechOf(human);
      break;
    case OP_HUMAN_ENTERTOTRUCK:
      // Without a rider spot or a deck nobody rides it.
      if (C_truck* truck = AsTruck(AsCar(p.GetAct(a[1].i))); truck && truck->CanTakeRiders())
        human->RideTruck(truck, a[2].i != 0);
      break;
    // Adds instead of setting, so a fall already under way is not slowed, and repeated commands
    // add up.
    case OP_HUMAN_FORCEFALL: human->move.fall_speed += kHumanCmdForcedFall; break;
    case OP_HUMAN_ERASEAB:
    case OP_HUMAN_CREATEAB:
      // Only enemies have a use area; on the player both commands do nothing.
      if (C_enemy* enemy = AsEnemy(human)) HumanCmdUseArea(*enemy, opcode == OP_HUMAN_CREATEAB);
      break;
    case OP_HUMAN_RETURNFROMPANIC:
      if (C_enemy* enemy = AsEnemy(human)) enemy->Enable(a[1].i != 0);
      break;
    case OP_HUMAN_RETURNTOTRAFF:
      if (C_enemy* enemy = AsEnemy(human)) HumanCmdReturnToTraffic(*enemy);
      break;
    default: break;
  }
  return S_command_end::Advance();
}
