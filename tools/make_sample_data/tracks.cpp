// Motion tracks: `motion "walk1" { interval MS; length MS; position X Y Z ...;
// direction X Y Z ... }` makes "anims\walk1.tck" (docs/track-format.md) with
// the game's track writer. Start and end are the first and last positions;
// the length defaults to the span of the positions.
#include "game/presentation/track_file.h"
#include "platform/bytes.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

void C_data_set::Motion(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& name = a.Text(0);
  if (!IsWordsName(name))
    a.Bad("needs a plain name (letters, digits, '_', '-'; single spaces between them)");
  S_track t;
  bool length_given = false;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "interval") {
      ca.Expect(1, 1);
      t.interval = static_cast<uint32_t>(ca.Whole(0, 1, 60000));
    } else if (c.key == "length") {
      ca.Expect(1, 1);
      t.length = static_cast<uint32_t>(ca.Whole(0, 1, 3600000));
      length_given = true;
    } else if (c.key == "position" || c.key == "direction") {
      ca.Expect(3, 3);
      const S_vector v(ca.Float(0), ca.Float(1), ca.Float(2));
      (c.key == "position" ? t.positions : t.directions).push_back(v);
    } else {
      ca.Bad("is not a statement of a motion track");
    }
  }
  if (t.interval == 0) a.Bad("needs an interval");
  if (t.positions.empty()) a.Bad("needs at least one position");
  if (!t.directions.empty() && t.directions.size() != t.positions.size())
    a.Bad("needs a direction for every position, or none");
  if (!length_given) t.length = t.interval * static_cast<uint32_t>(t.positions.size() - 1);
  t.start = t.positions.front();
  t.end = t.positions.back();
  t.has_directions = t.directions.empty() ? 0 : 1;
  ByteWriter out;
  SerializeTrack(out, t);
  AddFile("anims/" + name + ".tck", out.Take(), Where(src, n));
}

}  // namespace sample_data
