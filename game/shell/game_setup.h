// The game's side of the settings record: the copy it keeps for the run
// (g_setup), what its fields switch in the engine (display flags, render
// states, sound flags, game options), the write-back at exit, the
// video-memory callback and the W-buffer switch.
#pragma once

#include <cstdint>

#include "game/framework/setup_record.h"
#include "platform/entry.h"
#include "platform/ygraph.h"

class Y3D_driver;
struct S_game_options;

// The record of this run; the defaults until GameMain takes the stored one.
extern S_setup_record g_setup;

// Display flags of the YGraph initialisation record.
uint32_t SetupDisplayFlags(const S_setup_record& record);
// Flags of YSnd_driver::Init.
uint32_t SetupSoundFlags(const S_setup_record& record);
// The YGraph initialisation record for the settings.
S_ygraph_init MakeYGraphInit(const S_setup_record& record, InstanceHandle instance);

// The fixed and settings-dependent 3D render states, in their order.
struct S_render_state {
  uint32_t state;
  uint32_t value;
};
inline constexpr int kSetupRenderStateCount = 16;
void SetupRenderStates(const S_setup_record& record, S_render_state (&out)[kSetupRenderStateCount]);
// Sets them on the driver, then YGraph render mode 11 to 200, then state 21
// once more.
void ApplySetupRenderStates(Y3D_driver* driver, YGraph* graph, const S_setup_record& record);

// The six option fields and the W-buffer permission into the game options
// (their setters clamp), and the six back.
void ApplySetupGameOptions(const S_setup_record& record, S_game_options& options);
void StoreSetupGameOptions(const S_game_options& options, S_setup_record& record);

// Writes g_setup to the settings store; false when it was not written.
bool WriteSetupRecord();
// The write-back at exit: the mission is closed, the options are copied into
// g_setup and the record is written. False when it could not be written (the
// game goes on to end all the same).
bool WriteBackSetup();

// Called by the graphics driver with an engine result code. On "out of
// memory" (0x80000002) the next start is made to run without true-colour
// textures, the player is told and the process ends with kVideoMemoryExitCode.
void VideoMemoryCallback(int32_t code);
// Not 0: the run ended on a failure.
inline constexpr int kVideoMemoryExitCode = kExitStartFailed;
