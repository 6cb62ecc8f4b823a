// Builds ".y3d" files in code (test fixtures and the sample data). The
// writer fills the same statement tree that the parser reads
// (platform/y3d_loader.h) and prints it as text; docs/y3d-format.md lists the
// statements of each kind of file.
//
//   Y3D_writer w("model");
//   w.Root().Block("material", {"paint"}).Set("color", {1, 0, 0});
//   auto body = w.Root().Frame("visual", "body");
//   body.Pos({0, 0.5f, 0}).BoxMesh({-1, 0, -2}, {1, 1, 2}, "paint");
//   std::string text = w.Text();
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/y3d_loader.h"

struct Y3D_text_arg {
  S_y3d_value value;
  Y3D_text_arg(int v) : Y3D_text_arg(static_cast<double>(v)) {}
  Y3D_text_arg(unsigned v) : Y3D_text_arg(static_cast<double>(v)) {}
  Y3D_text_arg(long v) : Y3D_text_arg(static_cast<double>(v)) {}
  Y3D_text_arg(unsigned long v) : Y3D_text_arg(static_cast<double>(v)) {}
  Y3D_text_arg(long long v) : Y3D_text_arg(static_cast<double>(v)) {}
  Y3D_text_arg(float v) : Y3D_text_arg(static_cast<double>(v)) {}
  Y3D_text_arg(double v) {
    value.kind = S_y3d_value::kNumber;
    value.number = v;
  }
  // A quoted string.
  Y3D_text_arg(const char* s) {
    value.kind = S_y3d_value::kString;
    value.text = s ? s : "";
  }
  Y3D_text_arg(const std::string& s) : Y3D_text_arg(s.c_str()) {}
  // A bare word (a four-letter visual type).
  static Y3D_text_arg Word(std::string_view w) {
    Y3D_text_arg a(0);
    a.value.kind = S_y3d_value::kWord;
    a.value.text = std::string(w);
    a.value.number = 0;
    return a;
  }
};

class Y3D_writer;

// A handle on one block of the tree (the top level or a { ... } block). It
// stays valid while more statements are added anywhere.
class Y3D_text_node {
public:
  // Adds a statement with values; returns this block for chaining.
  Y3D_text_node& Set(const char* key, std::initializer_list<Y3D_text_arg> args = {});
  Y3D_text_node& Set(const char* key, const std::vector<Y3D_text_arg>& args);
  // Adds a block statement and returns it.
  Y3D_text_node Block(const char* key, std::initializer_list<Y3D_text_arg> args = {});
  // A frame block: a kind word ("frame", "visual", "light", "camera",
  // "sound", "sector", "dummy", "joint", "model", "geometry", "zone",
  // "particle") and its name.
  Y3D_text_node Frame(const char* kind_word, const char* name) { return Block(kind_word, {name}); }

  Y3D_text_node& Pos(const S_vector& p) { return Set("pos", {p.x, p.y, p.z}); }
  Y3D_text_node& Rot(const S_quat& q) { return Set("rot", {q.w, q.x, q.y, q.z}); }
  Y3D_text_node& Scale(const S_vector& s) { return Set("scale", {s.x, s.y, s.z}); }
  Y3D_text_node& User(const char* text) { return Set("user", {text}); }
  Y3D_text_node& Box(const S_vector& lo, const S_vector& hi) {
    return Set("box", {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z});
  }
  Y3D_text_node& Hidden() { return Set("hidden"); }
  Y3D_text_node& Type(const char* four_letters) {
    return Set("type", {Y3D_text_arg::Word(four_letters)});
  }
  // A mesh of one level of detail: vertices and index triples in one group;
  // with colours (0xAARRGGBB) and lightmap coordinates when given (one per
  // vertex each).
  Y3D_text_node& Mesh(const std::vector<S_y3d_vertex>& vertices, const std::vector<uint16_t>& faces,
                      const char* material, const std::vector<uint32_t>& colors = {},
                      const std::vector<S_vector2>& lightmap_uvs = {});
  // A box mesh (24 vertices, 12 triangles, outward normals). Texture
  // coordinates run 0..1 over each face, or repeat every `tile` metres when
  // tile is above 0; colours shade it from bottom to top when either is not
  // white.
  Y3D_text_node& BoxMesh(const S_vector& lo, const S_vector& hi, const char* material,
                         float tile = 0, uint32_t bottom_argb = 0xFFFFFFFFu,
                         uint32_t top_argb = 0xFFFFFFFFu);

  S_y3d_node& Node();

private:
  friend class Y3D_writer;
  Y3D_text_node(S_y3d_doc* doc, std::vector<size_t> path) : doc_(doc), path_(std::move(path)) {}
  std::vector<S_y3d_node>& Body();
  S_y3d_doc* doc_;
  std::vector<size_t> path_;  // empty: the top level
};

class Y3D_writer {
public:
  // kind: "scene", "model", "anim" or "shadow".
  explicit Y3D_writer(const char* kind);
  Y3D_text_node Root() { return Y3D_text_node(&doc_, {}); }
  const S_y3d_doc& Doc() const { return doc_; }
  std::string Text() const;

private:
  S_y3d_doc doc_;
};

// Prints a statement tree as ".y3d" text (numbers round-trip exactly as floats).
std::string Y3DWriteText(const S_y3d_doc& doc);
