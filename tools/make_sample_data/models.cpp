// .y3d files: "model" statements (models\<name>.y3d) and the statement copying
// that scenes share, with the "boxmesh" shorthand: "boxmesh x0 y0 z0 x1 y1 z1
// "material" [TILE [0xBOTTOM 0xTOP]]", the texture repeating every TILE metres
// (0: once a face) and the colours shading it from bottom to top.
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

void CopyY3d(const S_source& src, const std::vector<S_y3d_node>& from,
             std::vector<S_y3d_node>& to) {
  for (const S_y3d_node& n : from) {
    if (n.key != "boxmesh") {
      S_y3d_node copy = n;
      copy.children.clear();
      CopyY3d(src, n.children, copy.children);
      to.push_back(std::move(copy));
      continue;
    }
    C_args a(src, n);
    a.Expect(7, 10);
    if (a.Count() == 9) a.Bad("takes both colours or none");
    const float tile = a.Count() >= 8 ? a.Float(7) : 0.0f;
    if (tile < 0.0f) a.Bad("needs a tile of 0 or more metres");
    const uint32_t bottom = a.Count() == 10 ? a.U32(8) : 0xFFFFFFFFu;
    const uint32_t top = a.Count() == 10 ? a.U32(9) : 0xFFFFFFFFu;
    Y3D_writer w("model");
    w.Root()
        .Frame("visual", "box")
        .BoxMesh(S_vector(a.Float(0), a.Float(1), a.Float(2)),
                 S_vector(a.Float(3), a.Float(4), a.Float(5)), a.Text(6).c_str(), tile, bottom,
                 top);
    to.push_back(w.Doc().body[0].children.back());
  }
}

namespace {

bool IsFrameKeyword(const std::string& key) {
  static const std::set<std::string> kinds = {"frame",  "visual", "light",   "camera", "sound",
                                              "sector", "dummy",  "joint",   "model",  "geometry",
                                              "zone",   "shadow", "particle"};
  return kinds.count(key) != 0;
}

}  // namespace

void FrameNames(const std::vector<S_y3d_node>& nodes, std::set<std::string>& out) {
  for (const S_y3d_node& n : nodes) {
    if (IsFrameKeyword(n.key) && !n.args.empty() && n.args[0].kind == S_y3d_value::kString)
      out.insert(n.args[0].text);
    FrameNames(n.children, out);
  }
}

void C_data_set::Model(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 2, true);
  const std::string& name = a.Text(0);
  // Spaces may stand between words: the game asks for "cars low shadow.Y3D".
  std::string joined = name;
  for (char& c : joined)
    if (c == ' ') c = '_';
  if (!IsPlainName(joined) || name.front() == ' ' || name.back() == ' ')
    a.Bad("needs a plain name (letters, digits, '_', '-'; spaces only between them)");
  S_y3d_doc doc;
  doc.kind = "model";
  // model "name" "other" { ... }: a copy of an earlier model, then its own statements.
  if (a.Count() == 2) {
    auto it = model_bodies_.find(LowerName(a.Text(1)));
    if (it == model_bodies_.end()) a.Bad("copies \"" + a.Text(1) + "\", which no earlier model is");
    doc.body = it->second;
  }
  CopyY3d(src, n.children, doc.body);
  Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
  std::string error;
  const Y3DRESULT r =
      Y3DBuildModel(static_cast<Y3D_model*>(model), doc, name.c_str(), 0, nullptr, nullptr, &error);
  model->Release();
  if (Y3D_FAILED(r)) a.Bad("does not make a model: " + error);
  const std::string text = Y3DWriteText(doc);
  AddFile("models/" + name + ".y3d", std::vector<uint8_t>(text.begin(), text.end()), Where(src, n));
  models_.insert(LowerName(name));
  model_bodies_[LowerName(name)] = doc.body;
}

}  // namespace sample_data
