// A mission's cache.bin (docs/city-cache-format.md): the street objects the
// city cache shows near the camera, written with the game's writer.
#include <cmath>

#include "game/world/city_cache_format.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

// Turns each sector statement, with the model statements nested in it, into one record, and passes
// the list to WriteCityCacheFile for the bytes. Everything the writer needs about an area is
// derived from two corners: the four corner points, the side directions, the centre and the
// radius. Frames and models are checked against the names passed in, so those sets must be
// complete before the call.
std::vector<uint8_t> CityCache(const S_source& src, const S_y3d_node& n,
                               const std::set<std::string>& frames,
                               const std::set<std::string>& models) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  std::vector<S_cache_file_sector> sectors;
  for (const S_y3d_node& s : n.children) {
    C_args sa(src, s);
    if (s.key != "sector") sa.Bad("is not a statement of a city cache (sector)");
    sa.Expect(5, 5, true);
    S_cache_file_sector sector;
    sector.frame = sa.Text(0);
    // Frame names must match exactly as written, whereas model names below are looked up in lower
    // case.
    if (!frames.count(sector.frame))
      sa.Bad("names no frame of the scene: \"" + sector.frame + "\"");
    const float x0 = sa.Float(1), z0 = sa.Float(2), x1 = sa.Float(3), z1 = sa.Float(4);
    // Written as a negated "less than", so an area of zero width or depth is refused too, and so
    // is a NaN.
    if (!(x0 < x1 && z0 < z1)) sa.Bad("needs its area's lower corner before its upper one");
    // The area's sides x = x0 and x = x1 through corners 3 and 2, z = z1 and
    // z = z0 through corners 3 and 1.
    const float corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    // Directions in x, z: a side of constant x runs along z, hence (0, 1).
    const float edges[4][2] = {{0, 1}, {0, 1}, {1, 0}, {1, 0}};
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 2; ++j) {
        sector.corners[k][j] = corners[k][j];
        sector.edges[k][j] = edges[k][j];
      }
    sector.centre_x = (x0 + x1) * 0.5f;
    sector.centre_z = (z0 + z1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f, hz = (z1 - z0) * 0.5f;
    // Half the diagonal, so the circle reaches all four corners: an area from (0, 0) to (6, 8) has
    // centre (3, 4) and radius 5.
    sector.radius = std::sqrt(hx * hx + hz * hz);
    for (const S_y3d_node& m : s.children) {
      C_args ma(src, m);
      if (m.key != "model") ma.Bad("is not a statement of a cache sector (model)");
      ma.Expect(4, 4, true);
      if (!models.count(LowerName(ma.Text(0))))
        ma.Bad("names no model of the data set: \"" + ma.Text(0) + "\"");
      S_cache_file_model model;
      model.file = ma.Text(0) + ".y3d";
      model.pos = S_vector(ma.Float(1), ma.Float(2), ma.Float(3));
      // These statements are optional and may come in any order; a repeated one replaces the
      // earlier value.
      for (const S_y3d_node& p : m.children) {
        C_args pa(src, p);
        if (p.key == "rot") {
          pa.Expect(4, 4);
          model.rot = S_quat(pa.Float(0), pa.Float(1), pa.Float(2), pa.Float(3));
        } else if (p.key == "scale" || p.key == "visualscale") {
          pa.Expect(3, 3);
          (p.key == "scale" ? model.scale : model.visual_scale) =
              S_vector(pa.Float(0), pa.Float(1), pa.Float(2));
        } else {
          pa.Bad("is not a statement of a cached model (rot, scale, visualscale)");
        }
      }
      sector.models.push_back(model);
    }
    sectors.push_back(std::move(sector));
  }
  // A sector without models passes; only a cache without sectors is refused.
  if (sectors.empty()) a.Bad("needs at least one sector");
  return WriteCityCacheFile(sectors);
}

}  // namespace sample_data
