/*
 * Builds a statement tree in memory and prints it as indented text. A handle stores the index path
 * from the top of the document to its block, not a pointer, and walks that path again on each
 * access, so growth of the vectors cannot break it. This relies on statements being appended, not
 * removed or reordered. The mesh helpers come down to the same appends: BoxMesh computes corners
 * and triangles and hands them to Mesh, which writes vertex and face statements.
 */
#include "platform/y3d_writer.h"

#include <cmath>
#include <cstdio>

namespace {

void PutValue(std::string& out, const S_y3d_value& v) {
  switch (v.kind) {
    case S_y3d_value::kNumber: {
      char buf[64];
      double d = v.number;
      // Whole numbers below 2 to the 53rd print without fraction or exponent, so 3.0 becomes 3;
      // the limit also keeps the cast in range. Other values get nine significant digits, enough
      // to restore a 32-bit float: 0.1f prints as 0.100000001.
      if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
      else
        std::snprintf(buf, sizeof buf, "%.9g", d);
      out += buf;
      break;
    }
    case S_y3d_value::kWord: out += v.text; break;
    case S_y3d_value::kString:
      out += '"';
      for (char c : v.text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      out += '"';
      break;
  }
}

void PutNodes(std::string& out, const std::vector<S_y3d_node>& nodes, int depth) {
  for (const S_y3d_node& n : nodes) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += n.key;
    for (const S_y3d_value& v : n.args) {
      out += ' ';
      PutValue(out, v);
    }
    // The flag decides, not the number of children, so an empty block still prints its braces.
    if (n.block) {
      out += " {\n";
      PutNodes(out, n.children, depth + 1);
      out.append(static_cast<size_t>(depth) * 2, ' ');
      out += '}';
    }
    out += '\n';
  }
}

}  // namespace

std::string Y3DWriteText(const S_y3d_doc& doc) {
  std::string out = "y3d " + std::to_string(doc.version) + " " + doc.kind + "\n";
  PutNodes(out, doc.body, 0);
  return out;
}

Y3D_writer::Y3D_writer(const char* kind) { doc_.kind = kind ? kind : ""; }

std::string Y3D_writer::Text() const { return Y3DWriteText(doc_); }

// The reference is good until a statement is added to this list or to one that holds an ancestor;
// fetch it again after that.
std::vector<S_y3d_node>& Y3D_text_node::Body() {
  std::vector<S_y3d_node>* body = &doc_->body;
  for (size_t i : path_) body = &(*body)[i].children;
  return *body;
}

S_y3d_node& Y3D_text_node::Node() {
  // The block itself: the last element of the path inside its parent.
  std::vector<S_y3d_node>* body = &doc_->body;
  S_y3d_node* node = nullptr;
  for (size_t i : path_) {
    node = &(*body)[i];
    body = &node->children;
  }
  static S_y3d_node top;  // the top level has no node of its own
  return node ? *node : top;
}

Y3D_text_node& Y3D_text_node::Set(const char* key, std::initializer_list<Y3D_text_arg> args) {
  return Set(key, std::vector<Y3D_text_arg>(args));
}

Y3D_text_node& Y3D_text_node::Set(const char* key, const std::vector<Y3D_text_arg>& args) {
  S_y3d_node n;
  n.key = key;
  for (const Y3D_text_arg& a : args) n.args.push_back(a.value);
  Body().push_back(std::move(n));
  return *this;
}

Y3D_text_node Y3D_text_node::Block(const char* key, std::initializer_list<Y3D_text_arg> args) {
  S_y3d_node n;
  n.key = key;
  n.block = true;
  for (const Y3D_text_arg& a : args) n.args.push_back(a.value);
  auto& body = Body();
  body.push_back(std::move(n));
  std::vector<size_t> path = path_;
  // Right after the push the new block is the last element, so its index is the size minus one.
  path.push_back(body.size() - 1);
  return Y3D_text_node(doc_, std::move(path));
}

Y3D_text_node& Y3D_text_node::Mesh(const std::vector<S_y3d_vertex>& vertices,
                                   const std::vector<uint16_t>& faces, const char* material,
                                   const std::vector<uint32_t>& colors,
                                   const std::vector<S_vector2>& lightmap_uvs) {
  Y3D_text_node lod = Block("mesh").Block("lod");
  // Lightmap coordinates come after the colour, as values 13 and 14 of a vertex, so a mesh that
  // has them writes colours too; a vertex without a colour gets opaque white.
  const bool coloured = colors.size() == vertices.size() || !lightmap_uvs.empty();
  auto channel = [](uint32_t argb, int shift) {
    return static_cast<float>((argb >> shift) & 255) / 255.0f;
  };
  for (size_t i = 0; i < vertices.size(); ++i) {
    const S_y3d_vertex& v = vertices[i];
    std::vector<Y3D_text_arg> args = {v.pos.x,    v.pos.y,    v.pos.z, v.normal.x,
                                      v.normal.y, v.normal.z, v.u,     v.v};
    if (coloured) {
      const uint32_t c = i < colors.size() ? colors[i] : 0xFFFFFFFFu;
      // Written as red, green, blue, alpha: 0xFF800000 gives about 0.502, 0, 0, 1.
      for (int shift : {16, 8, 0, 24}) args.emplace_back(channel(c, shift));
    }
    if (i < lightmap_uvs.size() && lightmap_uvs.size() == vertices.size()) {
      args.emplace_back(lightmap_uvs[i].x);
      args.emplace_back(lightmap_uvs[i].y);
    }
    lod.Set("vertex", args);
  }
  Y3D_text_node group = lod.Block("group", {material});
  // One or two indices left over at the end are dropped. Adding to i avoids the unsigned wrap that
  // size() - 2 would have on an empty list.
  for (size_t i = 0; i + 2 < faces.size(); i += 3)
    group.Set("face", {faces[i], faces[i + 1], faces[i + 2]});
  return *this;
}

Y3D_text_node& Y3D_text_node::BoxMesh(const S_vector& lo, const S_vector& hi, const char* material,
                                      float tile, uint32_t bottom_argb, uint32_t top_argb) {
  std::vector<S_y3d_vertex> v;
  std::vector<uint16_t> f;
  std::vector<uint32_t> colors;
  // Each face: normal, and two in-plane axes (u, w) with u x w = normal.
  struct Side {
    S_vector n, u, w;
  };
  const Side sides[6] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  const S_vector c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
  auto mul = [](const S_vector& a, const S_vector& b) {
    return S_vector(a.x * b.x, a.y * b.y, a.z * b.z);
  };
  // A colour between bottom and top by height (per channel, rounded).
  auto shade = [&](float y) {
    // A box without height takes the bottom colour throughout, which also avoids dividing by zero.
    const float t = hi.y > lo.y ? (y - lo.y) / (hi.y - lo.y) : 0.0f;
    uint32_t out = 0;
    for (int shift : {24, 16, 8, 0}) {
      const float a = static_cast<float>((bottom_argb >> shift) & 255);
      const float b = static_cast<float>((top_argb >> shift) & 255);
      out |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return out;
  };
  for (const Side& s : sides) {
    // Faces do not share corners, because each needs its own normal and texture coordinates; base
    // runs 0, 4, ... 20.
    const uint16_t base = static_cast<uint16_t>(v.size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Metres along the face's two axes, for repeating textures.
    const float along_u = mul(s.u, h).Length() * 2.0f, along_w = mul(s.w, h).Length() * 2.0f;
    for (const auto& k : corners) {
      // For a box from (-1, 0, -2) to (1, 1, 2), c is (0, 0.5, 0) and h is (1, 0.5, 2); the first
      // corner of the +x face is then (1, 0, -2).
      S_vector p = c + mul(s.n, h) + mul(s.u, h) * k[0] + mul(s.w, h) * k[1];
      float tu = (k[0] + 1) * 0.5f, tv = (k[1] + 1) * 0.5f;
      // A face side of 4 metres with a tile of 2 runs from 0 to 2, so the texture repeats twice.
      if (tile > 0.0f) {
        tu *= along_u / tile;
        tv *= along_w / tile;
      }
      v.push_back(S_y3d_vertex{p, s.n, tu, tv});
      colors.push_back(shade(p.y));
    }
    // Both triangles turn from u towards w, so their cross product points along the outward
    // normal.
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) f.push_back(static_cast<uint16_t>(base + i));
  }
  if (bottom_argb == 0xFFFFFFFFu && top_argb == 0xFFFFFFFFu) colors.clear();
  return Mesh(v, f, material, colors);
}
