// Bodies of the script commands on engine frames and models: finding frames
// into frm variables, switching, linking and placing them through groups of
// flt slots, and creating, animating and destroying model frames. Every
// command completes in its step. A frm variable holds no reference: a frame
// destroyed since it was stored reads as null, and the command does nothing.
#include <algorithm>
#include <string>

#include "game/framework/actor.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/presentation/game_camera.h"
#include "game/script/commands.h"
#include "game/script/flt_groups.h"
#include "game/script/opcodes.h"
#include "game/vehicle/car.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"

namespace {

// Kinds FINDFRAME looks for: every kind, with the option bit the game adds.
constexpr uint32_t kFindFrameMask = 0x4ffff;

// The engine frame of the program's owner; none for a mission program.
Y3D_frame* OwnFrame(const C_program& p) {
  return p.GetOwner() ? p.GetOwner()->GetFrame() : nullptr;
}

// Null counts as no sector here, so a caller that treats a missing parent like a sector has to
// test for it separately, as FRM_SETPOS does.
bool IsSectorFrame(const Y3D_frame* f) { return f && f->GetType() == Y3DFRAME_SECTOR; }

// The car the player sits in, if any.
const C_actor* PlayerCar() {
  // Without a mission AsHuman is handed null, and the vehicle field goes through AsCar, so the
  // result is null as well when the player sits in something that is not a car.
  C_mission* mission = CommandMission();
  const C_human* player = AsHuman(mission ? mission->GetPlayer() : nullptr);
  return player ? AsCar(player->car.vehicle) : nullptr;
}

// Shared by FRM_SETON and FRM_SETON1, which differ only in keep_chase_car: the first passes true
// and leaves the player's car hidden in the bumper view, the second passes false and shows it
// regardless. Sound frames are played or stopped instead of switched and return early, so neither
// the mission nor an actor hears of them.
void SetFrameOn(Y3D_frame* frame, bool on, bool keep_chase_car) {
  if (!frame) return;
  if (frame->GetType() == Y3DFRAME_SOUND) {
    static_cast<Y3D_sound*>(frame)->Play(on ? 1 : 0, 1);
    return;
  }
  C_mission* mission = CommandMission();
  C_actor* actor = GetFrameActor(frame);
  // The player's car stays hidden while the chase view looks from inside it.
  bool chase_car = keep_chase_car && on && actor && actor->GetType() == kActorCar &&
                   actor == PlayerCar() && mission && mission->GetCamera()->GetMode() == kCamBumper;
  if (!chase_car) {
    // The mission is told before the switch, while the frame still has its old state; swapping
    // these two calls would show it the new one.
    if (mission) mission->RememberFrameState(frame);
    frame->SetOn(on);
  }
  // Reached even when the switch above was skipped, but that skip needs on to be true, so a frame
  // being hidden has really been switched off by now.
  if (!on && mission) mission->HideMarksOf(frame);
  if (!actor) return;
  if (const C_human* human = AsHuman(actor)) {
    if (!mission) return;
    // A human's frame effect follows the frame. On switching on, only a human outside a vehicle
    // gets it back.
    if (!on)
      mission->DetachFrameEffect(frame, 0);
    else if (!human->car.vehicle)
      mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr);
  } else if (actor->GetType() == kActorCar) {
    // The car is ticked at once after either switch, and also when its frame was deliberately left
    // hidden for the bumper view.
    actor->Tick(1);
  }
}

// Expects a non-null frame. Anything but a lightmap visual is passed over silently, which lets the
// recursive walk call it on every kind of child.
void SetVisualLightmapLevel(Y3D_frame* frame, int32_t level) {
  if (frame->GetType() != Y3DFRAME_VISUAL) return;
  auto* visual = static_cast<Y3D_visual*>(frame);
  // Only a level the visual has is taken.
  if (visual->GetVisualType() == Y3DVISUAL_LIGHTMAP) visual->SetLightmapLevel(level);
}

// Every frame below, but not into the sectors below.
void SetLightmapLevelBelow(Y3D_frame* frame, int32_t level) {
  // The starting frame itself is not set, only what hangs below it. The walk also descends through
  // children that are no visuals, so a lightmap visual under a plain model is still reached, while
  // a nested sector is skipped together with its whole subtree.
  for (Y3D_frame* child : frame->Children()) {
    if (IsSectorFrame(child)) continue;
    SetVisualLightmapLevel(child, level);
    SetLightmapLevelBelow(child, level);
  }
}

// Guards the cast to Y3D_visual in FRM_SETALPHA as well as choosing the kinds: a frame that is no
// visual is refused before its visual type is read.
bool TakesAlpha(const Y3D_frame* frame) {
  if (frame->GetType() != Y3DFRAME_VISUAL) return false;
  switch (static_cast<const Y3D_visual*>(frame)->GetVisualType()) {
    case Y3DVISUAL_LIGHTMAP:
    case Y3DVISUAL_BILLBOARD:
    case Y3DVISUAL_MORPH:
    case Y3DVISUAL_SINGLEMESH:
    case Y3DVISUAL_SINGLEMORPH:
    case Y3DVISUAL_LENSFLARE:
    case Y3DVISUAL_OBJECT: return true;
    default: return false;
  }
}

// The placement commands: a frame and a group of slots.
void TransformCommand(C_program& p, int32_t opcode, Y3D_frame* f, int32_t b) {
  // Here f is never null, as the caller has tested it, and b names the group of slots. Each case
  // checks the group for the size of its value first: 3 for a vector, 4 for a quaternion, 16 for a
  // matrix. If the check fails, neither the frame nor the variables change.
  switch (opcode) {
    case OP_FRM_GETPOS:
      if (IsGroup(p, b, 3)) StoreVector(p, b, f->GetPos());
      break;
    case OP_FRM_SETPOS:
      if (!IsGroup(p, b, 3)) break;
      SetFramePos(f, LoadVector(p, b));
      f->Update();
      // Only a frame with no parent or directly below a sector is handed to the scene after a
      // move. One linked under any other frame just gets its own update.
      if (!f->GetParent() || IsSectorFrame(f->GetParent()))
        if (Y3D_scene* scene = CommandScene()) scene->UpdateFrame(f);
      break;
    case OP_FRM_GETDIR:
      if (IsGroup(p, b, 3)) StoreVector(p, b, f->GetDir());
      break;
    case OP_FRM_SETDIR:
      if (!IsGroup(p, b, 3)) break;
      f->SetDir(LoadVector(p, b), 0.0f);
      f->Update();
      break;
    case OP_FRM_GETSCALE:
      if (IsGroup(p, b, 3)) StoreVector(p, b, f->scale);
      break;
    case OP_FRM_SETSCALE:
      if (!IsGroup(p, b, 3)) break;
      f->SetScale(LoadVector(p, b));
      f->Update();
      break;
    case OP_FRM_GETROT:
      if (!IsGroup(p, b, 4)) break;
      // A rotation written as matrix rows leaves the quaternion stale.
      if (!(f->flags & Y3DFF_QUAT_OK)) SyncFrameMatrix(f);
      StoreQuat(p, b, f->rot);
      break;
    case OP_FRM_SETROT:
      if (!IsGroup(p, b, 4)) break;
      SetFrameRot(f, LoadQuat(p, b));
      f->Update();
      break;
    case OP_FRM_GETWORLDDIR:
      if (IsGroup(p, b, 3)) StoreVector(p, b, f->GetWorldDir());
      break;
    case OP_FRM_GETWORLDPOS:
      if (IsGroup(p, b, 3)) StoreVector(p, b, f->GetWorldPos());
      break;
    case OP_FRM_GETWORLDSCALE:
      // FRM_GETSCALE copies the frame's own scale field; this one takes the scale out of the world
      // matrix, so the scaling of the frames above counts too.
      if (IsGroup(p, b, 3)) StoreVector(p, b, f->GetWorldMatrix().GetScale());
      break;
    case OP_FRM_GETWORLDROT:
      if (IsGroup(p, b, 4)) StoreQuat(p, b, S_quat::Make(f->GetWorldMatrix()));
      break;
    case OP_FRM_GETLOCALMATRIX:
      if (!IsGroup(p, b, 16)) break;
      // The matrix is read straight from the field, so it is synchronised first in every case, not
      // just when a flag asks for it as in FRM_GETROT.
      SyncFrameMatrix(f);
      StoreMatrix(p, b, f->local_matrix);
      break;
    case OP_FRM_GETWORLDMATRIX:
      if (IsGroup(p, b, 16)) StoreMatrix(p, b, f->GetWorldMatrix());
      break;
    default: break;
  }
}

// A new model frame loaded through the model cache, or none.
Y3D_frame* LoadModel(const char* file) {
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!frame) return nullptr;
  // A negative result means the load failed. The new frame is then released here, so the caller
  // gets either a loaded model whose one reference it owns, or null.
  if (g_model_cache.Load(frame, file, 0, nullptr, nullptr) < 0) {
    frame->Release();
    return nullptr;
  }
  return frame;
}

// With a bad index or no mission nothing is loaded and the variable keeps its value. Once loading
// has been tried the variable is always written, so a script can tell a failure by the null in it.
void ModelCreate(C_program& p, int32_t n, const char* file) {
  C_mission* mission = CommandMission();
  if (!p.IsFrmIndex(n) || !mission) return;
  Y3D_frame* frame = LoadModel(file);
  // The list takes over the reference only when it accepts the frame; on refusal it is still held
  // here and has to be released.
  if (frame && !mission->AddCreatedModel(frame)) {
    frame->Release();
    frame = nullptr;
  }
  if (frame) frame->SetName("created_model");
  // The mission's list holds the frame's one reference.
  p.frm[n] = frame;
}

void ModelDestroy(C_program& p, int32_t n) {
  C_mission* mission = CommandMission();
  Y3D_frame* frame = p.GetFrm(n);
  // RemoveCreatedModel is both the test and the handover: a frame that is not in the mission's
  // list of created models is left alone, and for one that is, the list's reference now belongs to
  // this function, which gives it up below.
  if (!frame || !mission || !mission->RemoveCreatedModel(frame)) return;
  // Nothing the game keeps may point at the frame once it is released.
  if (g_game) g_game->RemoveTicked(frame);
  mission->DetachFrameFromList(frame);
  // Unlinked from its parent while the reference is still held, so the frame is alive during the
  // call.
  frame->LinkTo(nullptr, 0);
  frame->Release();
  p.frm[n] = nullptr;
}

void ModelPlayAnim(Y3D_frame* frame, const char* file) {
  if (frame->GetType() != Y3DFRAME_MODEL) return;
  Y3D_anim_set* set = nullptr;
  // The cache's return value is not used; a set left null is what marks a failed load.
  g_anim_cache.Get(file, &set, nullptr, nullptr);
  if (!set) return;
  set->play_mode = 2;
  static_cast<Y3D_model*>(frame)->SetAnimation(set, 0, 1.0f, 0);
  // Puts the model among the frames the game ticks. MODEL_STOPANIM and ModelDestroy take it out
  // again, and a new way of ending an animation has to do the same.
  if (g_game) g_game->AddTicked(frame, 1);
  // Drops the reference obtained from the cache, and only after the model has been given the set.
  set->Release();
}

}  // namespace

// Commands with operands read args directly, while the mission switches and CITYCACHING_TICK at
// the end never touch it. Anything added to those must not assume a record.
S_command_end ExecFrameCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_program& p = program;
  C_mission* mission = CommandMission();
  switch (opcode) {
    case OP_FINDFRAME: {
      const int32_t n = args->a[0].i;
      if (!p.IsFrmIndex(n)) break;
      const std::string& name = args->a[1].text;
      // An empty name selects the owner's frame, which is null for a mission program. Either way
      // the variable is overwritten, so an old frame never survives a search without a result.
      if (name.empty()) {
        p.frm[n] = OwnFrame(p);
      } else {
        Y3D_scene* scene = CommandScene();
        p.frm[n] = scene ? scene->FindFrame(name.c_str(), kFindFrameMask) : nullptr;
      }
      break;
    }
    case OP_GETFRAMEFROMACTOR: {
      C_actor* actor = p.GetAct(args->a[1].i);
      // Unlike FINDFRAME, a missing actor leaves the variable as it was.
      if (actor) p.SetFrm(args->a[0].i, actor->GetFrame());
      break;
    }
    case OP_FRM_GETPARENT: {
      const int32_t b = args->a[1].i;
      if (!p.IsFrmIndex(b)) break;
      Y3D_frame* f = p.GetFrm(args->a[0].i);
      p.frm[b] = f ? f->GetParent() : nullptr;
      break;
    }
    case OP_FRM_GETNUMCHILDREN: {
      Y3D_frame* f = p.GetFrm(args->a[0].i);
      const int32_t r = args->a[1].i;
      if (f && p.IsFltIndex(r)) p.flt[r] = static_cast<float>(f->NumChildren());
      break;
    }
    case OP_FRM_GETCHILD: {
      const int32_t n = args->a[0].i;
      float value = 0.0f;
      if (!p.IsFrmIndex(n) || !p.ReadOperand(args->a[1], &value)) break;
      // One variable is both the parent going in and the child coming out, so the parent is
      // fetched before the slot is cleared. With three children, index 2 gives the last one and
      // index 3 leaves null. A script walking several children needs the parent in a second
      // variable.
      Y3D_frame* f = p.GetFrm(n);
      p.frm[n] = nullptr;
      const int32_t i = ScriptFloatToInt(value);
      if (f && i >= 0 && static_cast<uint32_t>(i) < f->NumChildren()) p.frm[n] = f->GetChild(i);
      break;
    }
    case OP_FRM_LINKTO: {
      Y3D_frame* f = p.GetFrm(args->a[0].i);
      if (!f) break;
      if (Y3D_frame* parent = p.GetFrm(args->a[1].i)) {
        f->LinkTo(parent, 1);
      } else if (Y3D_scene* scene = CommandScene()) {
        // An empty parent variable does not leave the frame loose: it goes under the scene's
        // primary sector, and the scene then updates it.
        f->LinkTo(scene->GetPrimarySector(), 1);
        scene->UpdateFrame(f);
      }
      break;
    }
    case OP_FRM_ISON: {
      Y3D_frame* f = p.GetFrm(args->a[0].i);
      const int32_t r = args->a[1].i;
      if (f && p.IsFltIndex(r)) p.flt[r] = f->IsOn() ? 1.0f : 0.0f;
      break;
    }
    case OP_FRM_SETON: {
      const int32_t n = args->a[0].i;
      // Only an index outside the frm array means the owner's own frame. A valid index whose frame
      // is gone gives null, and SetFrameOn then does nothing.
      SetFrameOn(p.IsFrmIndex(n) ? p.GetFrm(n) : OwnFrame(p), args->a[1].i != 0, true);
      break;
    }
    case OP_FRM_SETON1: {
      if (!p.IsFltIndex(args->a[0].i)) break;
      // The frm index comes out of a flt variable, so a script can compute which frame to switch.
      const int32_t n = ScriptFloatToInt(p.flt[args->a[0].i]);
      SetFrameOn(p.IsFrmIndex(n) ? p.GetFrm(n) : OwnFrame(p), args->a[1].i != 0, false);
      break;
    }
    case OP_SETLMLEVEL:
      if (Y3D_frame* f = p.GetFrm(args->a[0].i)) {
        // For a sector the level goes to the visuals below it; for any other frame to that frame
        // alone, not to its children.
        if (IsSectorFrame(f))
          SetLightmapLevelBelow(f, args->a[1].i);
        else
          SetVisualLightmapLevel(f, args->a[1].i);
      }
      break;
    case OP_FRM_SETALPHA: {
      Y3D_frame* f = p.GetFrm(args->a[0].i);
      const int32_t a = args->a[1].i;
      if (f && p.IsFltIndex(a) && TakesAlpha(f))
        static_cast<Y3D_visual*>(f)->SetAlpha(std::clamp(p.flt[a], 0.0f, 1.0f));
      break;
    }
    case OP_FRM_GETPOS:
    case OP_FRM_SETPOS:
    case OP_FRM_GETDIR:
    case OP_FRM_SETDIR:
    case OP_FRM_GETSCALE:
    case OP_FRM_SETSCALE:
    case OP_FRM_GETROT:
    case OP_FRM_SETROT:
    case OP_FRM_GETWORLDDIR:
    case OP_FRM_GETWORLDPOS:
    case OP_FRM_GETWORLDSCALE:
    case OP_FRM_GETWORLDROT:
    case OP_FRM_GETLOCALMATRIX:
    case OP_FRM_GETWORLDMATRIX:
      if (Y3D_frame* f = p.GetFrm(args->a[0].i)) TransformCommand(p, opcode, f, args->a[1].i);
      break;
    case OP_PRELOADMODEL:
      // The model stays in the cache for later use.
      if (Y3D_frame* frame = LoadModel(args->a[0].text.c_str())) frame->Release();
      break;
    case OP_MODEL_CREATE: ModelCreate(p, args->a[0].i, args->a[1].text.c_str()); break;
    case OP_MODEL_DESTROY: ModelDestroy(p, args->a[0].i); break;
    case OP_MODEL_PLAYANIM:
      if (Y3D_frame* f = p.GetFrm(args->a[0].i)) ModelPlayAnim(f, args->a[1].text.c_str());
      break;
    case OP_MODEL_STOPANIM: {
      Y3D_frame* f = p.GetFrm(args->a[0].i);
      if (!f || f->GetType() != Y3DFRAME_MODEL) break;
      static_cast<Y3D_model*>(f)->StopAnimation(0);
      // Undoes the AddTicked of ModelPlayAnim.
      if (g_game) g_game->RemoveTicked(f);
      break;
    }
    case OP_NOANIMPRELOAD:
      if (mission) mission->anim_preload = 0;
      break;
    case OP_USE_LIGHTCACHE:
      if (mission) mission->BuildLightCache();
      break;
    case OP_ACTORLIGHTNESSON:
      if (mission) mission->actor_lightness_on = 1;
      break;
    case OP_CITYCACHING_TICK:
      // With the city cache switched off the whole command is skipped, the finishing of fades
      // included.
      if (g_game && g_game->city_cache.IsEnabled()) {
        // Long enough for the cache's update interval to have passed.
        g_game->city_cache.Tick(268435455u);
        if (g_game) g_game->FinishFades();
      }
      break;
    default: break;
  }
  // Every case breaks to here, also on a bad index or a missing frame, so a failed command never
  // holds up the program.
  return S_command_end::Advance();
}
