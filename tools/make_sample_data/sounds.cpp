// Sound files: `sound "sounds/name.wav" HZ MS` makes a WAVE file of a tone
// (platform/sound_file.h writes it; the game decodes it with libsndfile).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "game/presentation/sound_table.h"
#include "game/presentation/speech.h"
#include "platform/sound_file.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {
constexpr uint32_t kSoundRate = 22050;
constexpr double kFadeMs = 10.0;  // the tone fades in and out so that a loop does not click
}  // namespace

void C_data_set::Sound(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(3, 3);
  const std::string& name = a.Text(0);
  const double hz = static_cast<double>(a.Whole(1, 20, 10000));
  const double ms = static_cast<double>(a.Whole(2, 20, 60000));
  const size_t frames = static_cast<size_t>(ms * kSoundRate / 1000.0);
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const double edge = std::min(t, ms / 1000.0 - t) * 1000.0 / kFadeMs;
    const double gain = std::min(1.0, std::max(0.0, edge));
    samples[i] = static_cast<int16_t>(std::lround(std::sin(2.0 * M_PI * hz * t) * 12000.0 * gain));
  }
  AddFile(name, WriteWavBytes(kSoundRate, 1, samples), Where(src, n));
  ++sounds_;
}

}  // namespace sample_data

namespace sample_data {

// The sound table: `soundtable { entry ID "name" { variant "file" THRESHOLD;
// params TYPE R0 R1 R2 R3 INNER OUTER VOLUME LOOP } }` gives
// "tables\sounds.dat" (docs/sound-table-format.md).
void C_data_set::SoundTable(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  C_sound_table table;
  for (const S_y3d_node& e : n.children) {
    C_args ea(src, e);
    if (e.key != "entry") ea.Bad("is not a statement of soundtable (entry ID \"name\" { ... })");
    ea.Expect(2, 2, true);
    const uint32_t id = ea.U32(0);
    if (table.FindEntry(id)) ea.Bad("repeats the id " + std::to_string(id));
    table.AddEntry(ea.Text(1).c_str(), 0);
    S_sound_entry* entry = &table.GetEntries()[table.GetEntryCount() - 1];
    entry->id = id;
    for (const S_y3d_node& c : e.children) {
      C_args ca(src, c);
      if (c.key == "variant") {
        ca.Expect(2, 2);
        if (entry->variant_count >= kSoundVariants) ca.Bad("is a seventh variant (six at most)");
        table.SetVariantName(entry, entry->variant_count, ca.Text(0).c_str());
        entry->variant_thresholds[entry->variant_count++] =
            static_cast<int32_t>(ca.Whole(1, 0, 100));
      } else if (c.key == "params") {
        ca.Expect(9, 9);
        if (entry->param_count >= kSoundParamSets)
          ca.Bad("is a fifth parameter set (four at most)");
        S_sound_params& p = entry->params[entry->param_count++];
        p.sound_type = static_cast<uint8_t>(ca.Whole(0, 0, 3));
        for (size_t i = 0; i < 4; ++i) p.range[i] = ca.Float(1 + i);
        p.cone[0] = ca.Float(5);
        p.cone[1] = ca.Float(6);
        p.volume = ca.Float(7);
        p.loop = ca.U32(8);
      } else {
        ca.Bad("is not a statement of a sound entry (variant, params)");
      }
    }
    if (entry->variant_count == 0 || entry->param_count == 0)
      ea.Bad("needs a variant and a parameter set");
  }
  AddFile(kSoundTableFile, table.Write(), Where(src, n));
}

}  // namespace sample_data

namespace sample_data {

// A line's mouth table: `lipsync LINE { frame A B C D E F ... }` gives
// "tables\dat\%08d.dat" (docs/lip-sync-format.md), one frame of mouth values
// (0..255) per 40 ms; a table needs two frames at least.
void C_data_set::LipSync(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const uint32_t line = static_cast<uint32_t>(a.Whole(0, 0, 99999999));
  std::vector<std::array<uint8_t, 6>> frames;
  for (const S_y3d_node& f : n.children) {
    C_args fa(src, f);
    if (f.key != "frame") fa.Bad("is not a statement of lipsync (frame A B C D E F)");
    fa.Expect(6, 6);
    std::array<uint8_t, 6> v{};
    for (size_t i = 0; i < 6; ++i) v[i] = static_cast<uint8_t>(fa.Whole(i, 0, 255));
    frames.push_back(v);
  }
  if (frames.size() < 2) a.Bad("needs two frames at least");
  char name[32];
  std::snprintf(name, sizeof(name), "tables/dat/%08u.dat", line);
  AddFile(name, WriteLipSyncTable(frames), Where(src, n));
}

}  // namespace sample_data
