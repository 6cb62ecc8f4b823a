// Animation sets: `animation "walk1" { length MS; mode 1|2; track "part" { ... } }`
// makes "anims\walk1.y3d" (docs/y3d-format.md, kind anim), built as the
// engine builds it so that a set the game cannot read is refused here.
#include "platform/y3d_loader.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

void C_data_set::Animation(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& name = a.Text(0);
  if (!IsWordsName(name))
    a.Bad("needs a plain name (letters, digits, '_', '-'; single spaces between them)");
  S_y3d_doc doc;
  doc.kind = "anim";
  CopyY3d(src, n.children, doc.body);
  Y3D_anim_set* set = new Y3D_anim_set;
  std::string error;
  const Y3DRESULT r = Y3DBuildAnimSet(set, doc, name.c_str(), &error);
  const uint32_t length = set->GetLength();
  set->Release();
  if (Y3D_FAILED(r)) a.Bad("does not make an animation set: " + error);
  if (length == 0) a.Bad("needs a length above 0");
  const std::string text = Y3DWriteText(doc);
  AddFile("anims/" + name + ".y3d", std::vector<uint8_t>(text.begin(), text.end()), Where(src, n));
}

}  // namespace sample_data
