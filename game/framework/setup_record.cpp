/*
 * Provides default settings and converts the record to and from its packed byte image. Both
 * directions go field by field, because the struct in memory may hold padding that the image
 * lacks, and they must keep the same field order. FromBytes checks the length but not the version,
 * so stored bytes need IsSetupRecordValid first.
 */
#include "game/framework/setup_record.h"

#include "platform/bytes.h"

// These constants have external linkage only because the header declares them extern first;
// without that include they would be local to this file.
const char kSetupKeyPath[] = "Software\\Varlowen Kelmtides\\Kavra";
const char kSetupValueName[] = "VX3D_setup";

// The struct has no initializers of its own, so a new field needs a line here or
// DefaultSetupRecord returns it unset.
void SetupRecordDefaults(S_setup_record& r) {
  r.version = kSetupRecordVersion;
  r.adapter = 0;
  r.width = 800;
  r.height = 600;
  r.bpp = 32;
  r.refresh = 0;
  r.antialias = 0;
  r.multipass = 0;
  r.clip_always = 0;
  r.fullscreen = 0;
  r.hw_tnl = 1;
  r.vsync = 0;
  r.tex_low_detail = 0;
  r.triple_buffer = 0;
  r.lightmap_truecolor = 1;
  r.tex_compressed = 1;
  r.tex_truecolor = 0;
  r.no_sound = 0;
  r.no_eax = 1;
  r.suspend_inactive = 1;
  r.sw_mixing = 0;
  r.speakers = 1;
  r.language = 0;
  r.wbuffer = 1;
  r.option_float1 = 1.0f;
  r.option_float2 = 1.0f;
  r.option_level1 = 2;
  r.option_level2 = 2;
  r.option_density = 3;
  r.option_level3 = 2;
}

S_setup_record DefaultSetupRecord() {
  S_setup_record r;
  SetupRecordDefaults(r);
  return r;
}

// The widths add up to 2 + 16 + 16 + 4 + 1 + 8 + 16 = 63; a changed field must change
// kSetupRecordSize too, as the copy loop cuts off anything beyond it.
std::array<uint8_t, kSetupRecordSize> S_setup_record::ToBytes() const {
  ByteWriter w;
  w.U8(version);
  w.U8(adapter);
  w.U32(width);
  w.U32(height);
  w.U32(bpp);
  w.U32(refresh);
  for (uint8_t b : {antialias, multipass, clip_always, fullscreen, hw_tnl, vsync, tex_low_detail,
                    triple_buffer, lightmap_truecolor, tex_compressed, tex_truecolor, no_sound,
                    no_eax, suspend_inactive, sw_mixing, speakers})
    w.U8(b);
  w.U32(language);
  w.U8(wbuffer);
  w.F32(option_float1);
  w.F32(option_float2);
  w.S32(option_level1);
  w.S32(option_level2);
  w.S32(option_density);
  w.S32(option_level3);
  std::array<uint8_t, kSetupRecordSize> out{};
  for (size_t i = 0; i < kSetupRecordSize && i < w.Size(); ++i) out[i] = w.Data()[i];
  return out;
}

bool S_setup_record::FromBytes(const uint8_t* data, size_t size) {
  if (size != kSetupRecordSize) return false;
  ByteReader r(data, size);
  // Fields go into a temporary so that a failed read leaves the caller's record as it was.
  S_setup_record t;
  t.version = r.U8();
  t.adapter = r.U8();
  t.width = r.U32();
  t.height = r.U32();
  t.bpp = r.U32();
  t.refresh = r.U32();
  // This order must match the byte list in ToBytes, or flags would silently trade values.
  for (uint8_t* b :
       {&t.antialias, &t.multipass, &t.clip_always, &t.fullscreen, &t.hw_tnl, &t.vsync,
        &t.tex_low_detail, &t.triple_buffer, &t.lightmap_truecolor, &t.tex_compressed,
        &t.tex_truecolor, &t.no_sound, &t.no_eax, &t.suspend_inactive, &t.sw_mixing, &t.speakers})
    *b = r.U8();
  t.language = r.U32();
  t.wbuffer = r.U8();
  t.option_float1 = r.F32();
  t.option_float2 = r.F32();
  t.option_level1 = r.S32();
  t.option_level2 = r.S32();
  t.option_density = r.S32();
  t.option_level3 = r.S32();
  if (!r.Ok() || !r.AtEnd()) return false;
  *this = t;
  return true;
}

bool IsSetupRecordValid(const std::vector<uint8_t>& stored) {
  // The size test comes first so that stored[0] is not touched when nothing was stored.
  return stored.size() == kSetupRecordSize && stored[0] == kSetupRecordVersion;
}
