/*
 * Turns the settings record into what the engine takes at start-up and back into bytes at exit.
 * GameStartup draws the graphics, sound and render-state values from g_setup, and RunMainMenu
 * copies the option fields into the game. At the end WriteBackSetup collects those options and
 * stores the record. The video-memory callback changes and saves the same g_setup, then ends the
 * process.
 */
#include "game/shell/game_setup.h"

#include "game/shell/game_startup.h"
#include "game/shell/shell_services.h"
#include "game/world/game.h"
#include "game/world/game_options.h"
#include "platform/engine_result.h"
#include "platform/ysnd_driver.h"

S_setup_record g_setup = DefaultSetupRecord();

uint32_t SetupDisplayFlags(const S_setup_record& r) {
  // Hardware transform (0x10), 3D rendering (0x80) and the depth buffer
  // (0x10000) are always asked for; the hw_tnl field does not change them.
  uint32_t flags = kYgHardwareTnl | kYgRender3d | kYgDepthBuffer;
  if (r.fullscreen) flags |= kYgFullscreen;
  if (r.triple_buffer) flags |= kYgTripleBuffer;
  if (r.suspend_inactive) flags |= kYgSuspendInactive;
  if (r.vsync) flags |= kYgVsync;
  // Only 2 and 4 add an antialiasing flag; another value, such as 3, leaves it off.
  if (r.antialias == 2) flags |= kYgAntialias2;
  if (r.antialias == 4) flags |= kYgAntialias4;
  if (r.multipass) flags |= kYgMultipass;
  if (r.clip_always) flags |= kYgClipAlways;
  return flags;
}

uint32_t SetupSoundFlags(const S_setup_record& r) {
  uint32_t flags = kSndBase;
  if (r.sw_mixing) flags |= kSndSoftwareMixing;
  if (r.no_eax) flags |= kSndNoEax;
  // A number outside 0 to 3 adds no speaker flag, and the others still apply.
  switch (r.speakers) {
    case 0: flags |= kSndHeadphones; break;
    case 1: flags |= kSndStereoSpeakers; break;
    case 2: flags |= kSndQuadSpeakers; break;
    case 3: flags |= kSndSurround51; break;
    default: break;
  }
  return flags;
}

S_ygraph_init MakeYGraphInit(const S_setup_record& r, InstanceHandle instance) {
  S_ygraph_init init{};
  init.instance = instance;
  init.adapter = static_cast<int8_t>(r.adapter);
  const auto w = static_cast<int32_t>(r.width), h = static_cast<int32_t>(r.height);
  init.window = {50, 50, w, h};
  init.screen = {0, 0, w, h};
  // Only the low byte is kept, so depth and refresh rate pass unchanged up to 255.
  init.bpp = static_cast<uint8_t>(r.bpp & 0xFF);
  init.refresh = static_cast<uint8_t>(r.refresh & 0xFF);
  init.flags = SetupDisplayFlags(r);
  init.video_memory_callback = VideoMemoryCallback;
  return init;
}

void SetupRenderStates(const S_setup_record& r, S_render_state (&out)[kSetupRenderStateCount]) {
  // The table must have exactly kSetupRenderStateCount rows: one more does not compile, while one
  // fewer leaves a {0, 0} row that would be sent to the driver as state 0.
  const S_render_state states[kSetupRenderStateCount] = {
      {49, 1},
      {13, 1},
      {19, 1},
      {54, 8},
      {55, 8},
      {43, 1},
      {44, 0},
      {45, 0},
      {46, 0},
      {47, 0},
      {39, 1},
      {17, r.tex_truecolor},
      {21, r.tex_low_detail},
      {25, r.tex_compressed},
      {34, r.lightmap_truecolor},
      {2, 2},
  };
  for (int i = 0; i < kSetupRenderStateCount; ++i) out[i] = states[i];
}

void ApplySetupRenderStates(Y3D_driver* driver, YGraph* graph, const S_setup_record& r) {
  C_shell_services& s = Shell();
  S_render_state states[kSetupRenderStateCount];
  SetupRenderStates(r, states);
  for (const S_render_state& st : states) s.Y3dSetState(driver, st.state, st.value);
  s.GraphSetRenderMode(graph, 11, 200);
  // State 21 was already in the table; this makes the record's value the last one written after
  // the render mode call.
  s.Y3dSetState(driver, 21, r.tex_low_detail);
}

void ApplySetupGameOptions(const S_setup_record& r, S_game_options& o) {
  o.SetFloat1(r.option_float1);
  o.SetFloat2(r.option_float2);
  o.SetLevel1(r.option_level1);
  o.SetLevel2(r.option_level2);
  o.SetDensityIndex(r.option_density);
  o.SetLevel3(r.option_level3);
  o.wbuffer_allowed = r.wbuffer ? 1 : 0;
}

// The W-buffer permission is not copied back, so the record keeps the value it had.
void StoreSetupGameOptions(const S_game_options& o, S_setup_record& r) {
  r.option_float1 = o.view_factor_a;
  r.option_float2 = o.view_factor_b;
  r.option_level1 = o.detail_level1;
  r.option_level2 = o.detail_level2;
  r.option_density = o.GetDensityIndex();
  r.option_level3 = o.detail_level3;
}

bool WriteSetupRecord() {
  const auto bytes = g_setup.ToBytes();
  return Shell().WriteSettings(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Reads the options out of g_game, so it has to run before GameShutdown, as GameMain does it.
bool WriteBackSetup() {
  Shell().CloseMission();
  StoreSetupGameOptions(g_game->GetOptions(), g_setup);
  return WriteSetupRecord();
}

void VideoMemoryCallback(int32_t code) {
  if (code != yres::kOutOfMemory) return;
  C_shell_services& s = Shell();
  s.Note("VideoMemoryCallback");
  // Saved before the box is shown, so the next start has the lower setting even if the process is
  // ended while the box waits.
  g_setup.tex_truecolor = 0;
  WriteSetupRecord();
  YGraph* graph = g_ygraph;
  if (graph) {
    s.GraphClear(graph, 0, 1.0f, 3);
    s.GraphFlip(graph);
  }
  s.ShowBox(graph ? s.GraphGetHWND(graph) : nullptr, "error: #8888\r\nVideo memory overflow...", "",
            BoxButtons::kOk, BoxIcon::kError);
  // Closed only after the box, which is owned by the graph's window.
  if (graph) s.GraphClose(graph);
  // The original ended with 0 here, which reported the failure as success.
  s.ExitProcess(kVideoMemoryExitCode);
}
