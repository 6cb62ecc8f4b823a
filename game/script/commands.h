// The bodies of the script commands, one function per family of commands
// (opcode_info.cpp gives each opcode its family). The executor calls the
// family's function with the command's opcode and argument record (never null
// for opcodes whose shape has a record); the function runs the body and says
// how the command ends. A family function that does not know an opcode yet
// lets the command do nothing and advance.
//
// Conventions of every body: an invalid variable index, a null frame or actor,
// or an actor of the wrong kind makes the command do nothing and advance;
// nothing is reported.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/script/opcode_info.h"
#include "game/script/program.h"
#include "platform/math3d.h"

// Variables and math (commands_variables.cpp).
S_command_end ExecVariableCommand(C_program& program, int32_t opcode, S_script_args* args);
// LET's body, inline: the executor runs it without the family's dispatch.
inline void LetCommand(C_program& p, const S_script_args& args) {
  const int32_t target = args.a[0].i;
  float a = 0.0f, b = 0.0f;
  if (!p.IsFltIndex(target) || !p.ReadOperand(args.a[1], &a) || !p.ReadOperand(args.a[2], &b))
    return;
  float result = a;
  switch (args.a[3].i) {
    case 1: result = a + b; break;
    case 2: result = a - b; break;
    case 3: result = a * b; break;
    case 4: result = std::fabs(b) < 1e-8f ? 0.0f : a / b; break;
    default: break;
  }
  p.flt[target] = result;
}
// Frames and models (commands_frames.cpp).
S_command_end ExecFrameCommand(C_program& program, int32_t opcode, S_script_args* args);
// The recorder and cut-scenes (commands_recorder.cpp).
S_command_end ExecRecorderCommand(C_program& program, int32_t opcode, S_script_args* args);
// The mission and the world (commands_mission.cpp).
S_command_end ExecMissionCommand(C_program& program, int32_t opcode, S_script_args* args);
// Humans (commands_human.cpp).
S_command_end ExecHumanCommand(C_program& program, int32_t opcode, S_script_args* args);
// The health percentage a human shows on the HUD: energy over its maximum,
// cut to a whole number, at least 1 while the human is not dead.
class C_human;
int32_t HumanHealthPercent(const C_human& human);
// The human's car, or null while it is still getting into a car.
C_actor* HumanOwnedCar(const C_human& human);
// Cars (commands_car.cpp).
S_command_end ExecCarCommand(C_program& program, int32_t opcode, S_script_args* args);
// Actors and physics (commands_actor.cpp).
S_command_end ExecActorCommand(C_program& program, int32_t opcode, S_script_args* args);
// ACTOR_SETDIR's direction: a unit vector stays; a vector shorter than 1e-4
// gets a sign in place of its first non-zero component of X, Z, Y (zero gives
// (0, 1, 0)); any other is divided by its length.
S_vector NormalizeActorCmdDir(const S_vector& v);
// World objects (commands_world_objects.cpp).
S_command_end ExecWorldObjectCommand(C_program& program, int32_t opcode, S_script_args* args);
// Sounds (commands_sound.cpp).
S_command_end ExecSoundCommand(C_program& program, int32_t opcode, S_script_args* args);
// The camera and input (commands_camera.cpp).
S_command_end ExecCameraCommand(C_program& program, int32_t opcode, S_script_args* args);
// The HUD and texts (commands_hud.cpp).
S_command_end ExecHudCommand(C_program& program, int32_t opcode, S_script_args* args);
// The police and traffic (commands_police.cpp).
S_command_end ExecPoliceCommand(C_program& program, int32_t opcode, S_script_args* args);
// AI characters (commands_ai.cpp).
S_command_end ExecAiCommand(C_program& program, int32_t opcode, S_script_args* args);
// The garage, free ride and saving (commands_garage.cpp).
S_command_end ExecGarageCommand(C_program& program, int32_t opcode, S_script_args* args);
// Human weapons and inventory (commands_weapons.cpp).
S_command_end ExecWeaponCommand(C_program& program, int32_t opcode, S_script_args* args);
// HUMAN_THROWGRENADE's throw: the horizontal facing (a vanishing one falls
// back as in NormalizeActorCmdDir) times the speed, raised by the elevation
// about the axis across it; below -45 degrees it throws at +45, above 80 at 80.
S_vector GrenadeThrowVelocity(const S_vector& facing, float elevation_deg, float speed);

class C_mission;
class Y3D_scene;
// The running mission and the game's scene, for the bodies; null without a game.
C_mission* CommandMission();
Y3D_scene* CommandScene();

// Calls the family's function; a family without one advances.
S_command_end RunCommandFamily(E_command_family family, C_program& program, int32_t opcode,
                               S_script_args* args);
