// The mesh morph animator. Each group wanders through periods: at the start
// of one, new target mixes are chosen (a random blend or a rotation of the
// targets), and over the period the weights move to them.
#include "game/world/rmorph.h"

#include <cmath>
#include <string>

#include "game/world/game.h"
#include "game/world/rmorph_format.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/vorpak.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"

namespace {

// The largest morph file read: far beyond any scene's groups.
constexpr int32_t kRmorphMaxFileBytes = 16 << 20;
constexpr float kRmorphPi = 3.14159265f;

Y3D_morph* MorphVisualOf(Y3D_frame* frame) {
  if (!frame || frame->GetType() != Y3DFRAME_VISUAL) return nullptr;
  auto* visual = static_cast<Y3D_visual*>(frame);
  // Scene morphs are 'SMMR' visuals; plain 'MRPH' morphs (as the sample scenes
  // make them) move the same way.
  const uint32_t type = visual->GetVisualType();
  return type == Y3DVISUAL_SINGLEMORPH || type == Y3DVISUAL_MORPH ? static_cast<Y3D_morph*>(visual)
                                                                  : nullptr;
}

uint32_t MorphRandomBelow(uint32_t range) {
  return range > 1 ? static_cast<uint32_t>(GameRand()) % range : 0;
}

// New mixes of one channel: chosen targets blend to shares summing to 1, the
// others to 0. T is at least 1, so the choices always end.
void BlendMorphChannel(S_morph_group& g, uint32_t c) {
  const uint32_t T = g.targets;
  bool busy[kMorphMaxTargets] = {};
  bool chosen[kMorphMaxTargets] = {};
  uint32_t free = 0;
  for (uint32_t t = 0; t < T; ++t) {
    g.weights[c][t] += g.deltas[c][t];
    busy[t] = g.weights[c][t] > 0.0f;
    if (!busy[t]) ++free;
  }
  uint32_t n = g.active_count + MorphRandomBelow(g.active_range);
  if (n < 1) n = 1;
  if (n > T) n = T;
  bool among_free = false;
  if (free <= n) {
    for (uint32_t t = 0; t < T; ++t)
      if (!busy[t]) chosen[t] = true;
    n -= free;
  } else {
    among_free = true;
  }
  for (; n > 0; --n) {
    uint32_t t;
    do {
      t = static_cast<uint32_t>(GameRand()) % T;
    } while (chosen[t] || (among_free && busy[t]));
    chosen[t] = true;
  }
  int32_t shares[kMorphMaxTargets] = {};
  int32_t sum = 0;
  for (uint32_t t = 0; t < T; ++t)
    if (chosen[t]) {
      shares[t] = GameRand() % 10 + 1;
      sum += shares[t];
    }
  for (uint32_t t = 0; t < T; ++t)
    g.deltas[c][t] = chosen[t]
                         ? static_cast<float>(shares[t]) / static_cast<float>(sum) - g.weights[c][t]
                         : -g.weights[c][t];
}

// Every target takes over the weight of the one before it (the first the
// last one's) over the coming period.
void RotateMorphChannel(S_morph_group& g, uint32_t c) {
  const uint32_t T = g.targets;
  for (uint32_t t = 0; t < T; ++t) g.weights[c][t] += g.deltas[c][t];
  g.deltas[c][0] = g.weights[c][T - 1] - g.weights[c][0];
  for (uint32_t t = 1; t < T; ++t) g.deltas[c][t] = g.weights[c][t - 1] - g.weights[c][t];
}

void TickMorphGroup(S_morph_group& g, uint32_t dt) {
  g.time += dt;
  if (g.time >= g.period) {
    g.time = g.period ? g.time % g.period : 0;
    g.period = g.base_period + MorphRandomBelow(g.period_range);
    if (g.time >= g.period) g.time = 0;
    const bool rotation = (g.mode & 0x80) != 0;
    for (uint32_t c = 0; c < g.channels; ++c) {
      if (rotation)
        RotateMorphChannel(g, c);
      else
        BlendMorphChannel(g, c);
    }
  }
  float f = g.period ? static_cast<float>(g.time) / static_cast<float>(g.period) : 0.0f;
  if (g.mode == 1) f = (1.0f - std::cos(f * kRmorphPi)) * 0.5f;
  float current[kMorphMaxChannels][kMorphMaxTargets];
  for (uint32_t c = 0; c < g.channels; ++c)
    for (uint32_t t = 0; t < g.targets; ++t) current[c][t] = g.weights[c][t] + f * g.deltas[c][t];
  for (const Y3D_frame_handle& handle : g.frames) {
    Y3D_morph* morph = MorphVisualOf(handle.Get());
    if (!morph) continue;
    uint32_t channels = morph->GetChannelCount();
    if (channels > g.channels) channels = g.channels;
    for (uint32_t c = 0; c < channels; ++c)
      for (uint32_t t = 0; t < g.targets; ++t) morph->SetWeight(c, t, current[c][t]);
  }
}

}  // namespace

C_rmorph::~C_rmorph() { Clear(); }

void C_rmorph::Tick(int32_t dt_ms) {
  if (dt_ms < 1) return;
  for (S_morph_group& g : groups) TickMorphGroup(g, static_cast<uint32_t>(dt_ms));
}

void C_rmorph::Load() {
  if (!g_game) return;
  const std::string name = "missions\\" + g_game->GetMissionName() + "\\rmorf.bin";
  const int32_t h = dtaOpen(name.c_str(), 0);
  if (h == -1) return;
  const int32_t size = dtaSeek(h, 0, 2);
  std::vector<uint8_t> bytes;
  if (size > 0 && size <= kRmorphMaxFileBytes && dtaSeek(h, 0, 0) == 0) {
    bytes.resize(static_cast<size_t>(size));
    if (dtaRead(h, bytes.data(), size) != size) bytes.clear();
  }
  dtaClose(h);
  LoadFrom(bytes, g_game->GetScene());
  if (!groups.empty())
    dbgPrintf("C_rmorph::Load(%s): %zu group%s", name.c_str(), groups.size(),
              groups.size() == 1 ? "" : "s");
}

void C_rmorph::LoadFrom(std::span<const uint8_t> bytes, Y3D_scene* scene) {
  if (!scene) return;
  for (const S_rmorph_file_group& file_group : ParseRmorphFile(bytes)) {
    S_morph_group g;
    for (const std::string& frame_name : file_group.frames) {
      Y3D_morph* morph = MorphVisualOf(scene->FindFrame(frame_name.c_str(), Y3DMASK_ANY));
      if (!morph) continue;
      if (g.frames.empty()) g.targets = morph->GetTargetCount();
      if (morph->GetChannelCount() > g.channels) g.channels = morph->GetChannelCount();
      g.frames.emplace_back(morph);
    }
    if (g.frames.empty() || g.targets < 1 || g.targets > kMorphMaxTargets) continue;
    if (g.channels > kMorphMaxChannels) g.channels = kMorphMaxChannels;
    for (uint32_t c = 0; c < kMorphMaxChannels; ++c) g.weights[c][0] = 1.0f;
    g.mode = file_group.mode;
    g.base_period = file_group.base_period;
    g.period_range = file_group.period_range;
    g.active_count = file_group.active_count;
    g.active_range = file_group.active_range;
    // The file's last group is ticked first.
    groups.insert(groups.begin(), std::move(g));
  }
}

void C_rmorph::Clear() { groups.clear(); }
