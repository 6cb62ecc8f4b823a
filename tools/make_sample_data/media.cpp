// Stand-in textures ("texture "maps/1int.tga" W H 0xAARRGGBB { alpha A }": a
// picture of one colour, a BMP or TGA by its ending, with an alpha companion
// "maps/1int+.tga" of grey A when alpha is given).
#include "platform/texture_file.h"
#include "platform/texture_writer.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

std::vector<uint8_t> Picture(const C_args& a, const std::string& name, uint32_t w, uint32_t h,
                             uint32_t argb) {
  const std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, argb);
  const std::string lower = LowerName(name);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".tga") == 0)
    return WriteTga32(w, h, pixels);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0)
    return WriteBmp24(w, h, pixels);
  a.Bad("makes .tga or .bmp pictures only");
}

}  // namespace

void C_data_set::Texture(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(4, 4, true);
  const std::string name = GameName(a.Text(0));
  const uint32_t w = static_cast<uint32_t>(a.Whole(1, 1, 1024));
  const uint32_t h = static_cast<uint32_t>(a.Whole(2, 1, 1024));
  AddFile(name, Picture(a, name, w, h, a.U32(3)), Where(src, n));
  for (const S_y3d_node& s : n.children) {
    C_args sa(src, s);
    if (s.key != "alpha") sa.Bad("is not a statement of a texture (alpha)");
    sa.Expect(1, 1);
    const uint32_t grey = static_cast<uint32_t>(sa.Whole(0, 0, 255));
    const std::string companion = AlphaCompanionName(name);
    AddFile(companion, Picture(sa, companion, w, h, 0xFF000000u | grey * 0x010101u), Where(src, s));
  }
}

}  // namespace sample_data
