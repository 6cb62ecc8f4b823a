// Bodies of the script commands on the camera and input: the lock and the
// dialog view of the mission camera, its swing, the scene camera's range and
// field of view, and reading the input actions.
#include <vector>

#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/presentation/controls.h"
#include "game/presentation/game_camera.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/ui/hud.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"

namespace {

// Scripts work with the field of view in degrees, the camera in radians: 90 goes in as about
// 1.5708, and CAMERA_GETFOV turns it back.
constexpr float kCameraCmdDegToRad = 0.017453292f;
constexpr float kCameraCmdRadToDeg = 57.295776f;
// CAMERA_LOCK in the first ticks keeps the scene camera's rotation for the
// tick that puts it back.
constexpr uint32_t kCameraCmdLockSaveTicks = 6;

Y3D_camera* CameraCmdScene() {
  Y3D_scene* scene = CommandScene();
  return scene ? scene->GetCamera() : nullptr;
}

void CameraCmdLock(const C_program& p, C_mission& mission, const S_script_args& args) {
  // Without a frame the camera is not locked anew, yet the saving of the rotation and the light
  // cache update below still run.
  if (Y3D_frame* place = p.GetFrm(args.a[0].i)) {
    const S_matrix& world = place->GetWorldMatrix();
    // The third row of the world matrix is the frame's Z axis, taken as the direction to look in.
    S_vector dir = world.GetRow(2);
    mission.GetCamera()->Lock(world.GetPos(), dir);
  }
  if (mission.ticks < kCameraCmdLockSaveTicks) mission.SaveCameraRotation();
  mission.UpdateLightCache();
}

void CameraCmdDialogBegin(const C_program& p, C_mission& mission, const S_script_args& args) {
  const int32_t first = args.a[0].i, count = args.a[1].i;
  // The actors sit in consecutive variables, so testing the ends covers the run: first 4 and count
  // 3 test 4 and 6. A count under 1 is turned away first, as its last index would lie before the
  // first.
  if (count < 1 || !p.IsActIndex(first) || !p.IsActIndex(first + count - 1)) return;
  std::vector<C_actor*> actors;
  for (int32_t i = first; i < first + count; ++i) {
    // One actor who is neither player nor enemy calls the whole dialog off, before the camera or
    // the HUD has been touched.
    if (!AsPlayerOrEnemy(p.GetAct(i))) return;
    actors.push_back(p.GetAct(i));
  }
  mission.GetCamera()->DialogBegin(actors.data(), count);
  g_hud.HideElements(0x2000);
  g_hud.HideElements(0x20);
  // Stays off until CameraCmdDialogEnd switches it on again, so a script has to pair the two
  // commands.
  if (C_human* player = AsHuman(mission.GetPlayer())) player->SetIdleAnims(false);
}

void CameraCmdDialogEnd(C_mission& mission) {
  mission.GetCamera()->DialogEnd();
  if (C_player* player = AsPlayer(mission.GetPlayer())) {
    player->UpdateHudFlags();
    player->SetIdleAnims(true);
  }
}

void CameraCmdReadControl(C_program& p, const S_script_args& args, int32_t set) {
  const int32_t action = args.a[1].i;
  // A negative action is refused before it reaches the controls, and the variable keeps its value.
  if (!p.IsFltIndex(args.a[0].i) || action < 0) return;
  p.flt[args.a[0].i] = g_controls.GetValue(action, set);
}

}  // namespace

S_command_end ExecCameraCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_mission* mission = CommandMission();
  C_program& p = program;
  // The cases below use the record without a null check and rely on the promise in commands.h that
  // opcodes with arguments bring one.
  switch (opcode) {
    case OP_CAMERA_LOCK:
      if (mission) CameraCmdLock(p, *mission, *args);
      break;
    case OP_CAMERA_UNLOCK:
      if (mission) {
        mission->GetCamera()->Unlock(false);
        mission->UpdateLightCache();
      }
      break;
    case OP_CAMERA_SETSWING: {
      const bool on = args->a[0].i != 0;
      Y3D_frame* frame = p.GetFrm(args->a[2].i);
      // Switching the swing on needs a frame; switching it off works without one. The second
      // argument counts in hundredths, so 50 is passed on as 0.5.
      if (mission && (frame || !on))
        mission->GetCamera()->SetSwing(on, args->a[1].f * 0.01f, frame);
      break;
    }
    case OP_CAMERA_SETRANGE:
      if (Y3D_camera* camera = CameraCmdScene()) camera->SetRange(args->a[0].f, args->a[1].f);
      break;
    case OP_CAMERA_SETFOV: {
      float degrees = 0.0f;
      Y3D_camera* camera = CameraCmdScene();
      // When the operand cannot be read, the camera keeps its field of view.
      if (camera && p.ReadOperand(args->a[0], &degrees))
        g_hud.SetCameraFov(camera, degrees * kCameraCmdDegToRad);
      break;
    }
    case OP_CAMERA_GETFOV:
      if (Y3D_camera* camera = CameraCmdScene(); camera && p.IsFltIndex(args->a[0].i))
        p.flt[args->a[0].i] = camera->fov * kCameraCmdRadToDeg;
      break;
    case OP_GETACTIVECAMERA:
      // Without a scene or a camera the variable is given null, so a script does not go on using
      // an earlier camera.
      if (p.IsFrmIndex(args->a[0].i)) p.SetFrm(args->a[0].i, CameraCmdScene());
      break;
    case OP_DIALOG_BEGIN:
      if (mission) CameraCmdDialogBegin(p, *mission, *args);
      break;
    case OP_DIALOG_END:
      if (mission) CameraCmdDialogEnd(*mission);
      break;
    case OP_DIALOG_CAMSWITCH: {
      C_actor* a = AsPlayerOrEnemy(p.GetAct(args->a[0].i));
      C_actor* b = AsPlayerOrEnemy(p.GetAct(args->a[1].i));
      // Switching needs a dialog already running and two actors who are each player or enemy;
      // otherwise the view stays as it is.
      if (mission && a && b && mission->GetCamera()->IsDialog())
        mission->GetCamera()->DialogSwitch(a, b);
      break;
    }
    // The two read commands differ just in the set of controls they ask for, 0 here and 1 in the
    // next.
    case OP_CTRL_READ: CameraCmdReadControl(p, *args, 0); break;
    case OP_CTRL_READEX: CameraCmdReadControl(p, *args, 1); break;
    default: break;
  }
  return S_command_end::Advance();
}
