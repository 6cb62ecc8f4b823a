// The ".y3d" text format (docs/y3d-format.md): one format for scenes, models,
// animation sets and shadow templates. A file is a header line and a tree of
// statements; Y3DParseText turns text into that tree (S_y3d_doc), the loaders
// below turn a tree into engine objects. Files are read through the archive
// layer. Results: Y3DERR_NOFILE (missing), Y3DERR_FILECORRUPTED (malformed,
// truncated, out of limits, wrong content kind), Y3DERR_BADVERSION.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/y3d_types.h"

class Y3D_text_tree;

// Both have constructors of their own so that a vector makes one in place
// without first zeroing it (a reader makes millions).
struct S_y3d_value {
  enum Kind : uint8_t { kNumber, kString, kWord };
  S_y3d_value() {}
  Kind kind = kNumber;
  double number = 0;
  std::string text;  // string or word
};

struct S_y3d_node {
  S_y3d_node() {}
  std::string key;
  std::vector<S_y3d_value> args;
  bool block = false;  // a statement with { ... }
  std::vector<S_y3d_node> children;
  uint32_t line = 0;
};

struct S_y3d_doc {
  uint32_t version = 1;
  std::string kind;  // "scene", "model", "anim", "shadow"
  std::vector<S_y3d_node> body;
};

inline constexpr uint32_t kY3DFormatVersion = 1;
// Limits every reader keeps (a file beyond them is corrupt).
inline constexpr size_t kY3DMaxFileSize = 64u << 20;
inline constexpr uint32_t kY3DMaxDepth = 32;
inline constexpr size_t kY3DMaxStatements = 4u << 20;
inline constexpr size_t kY3DMaxText = 1023;

// Parses text. Y3DERR_FILECORRUPTED with a reason ("line 12: ...") or
// Y3DERR_BADVERSION. The loaders read the flat tree (y3d_text_tree.h); the
// nested records cost some ten times the text.
Y3DRESULT Y3DParseText(std::string_view text, Y3D_text_tree& out, std::string* error = nullptr);
Y3DRESULT Y3DParseText(std::string_view text, S_y3d_doc& out, std::string* error = nullptr);
// Reads a whole file through the archive layer (at most kY3DMaxFileSize).
Y3DRESULT Y3DReadFile(const char* file_name, std::string& out);

// The loaders behind the Open operations. A failed load leaves the object
// empty (a scene keeps only its fixed frames).
Y3DRESULT Y3DLoadModelFile(Y3D_model* model, const char* file_name, uint32_t open_flags,
                           Y3D_LOAD_CALLBACK callback, void* context);
Y3DRESULT Y3DLoadSceneFile(Y3D_scene* scene, const char* file_name, uint32_t open_flags,
                           Y3D_LOAD_CALLBACK callback, void* context);
// Why the last Y3DLoadSceneFile failed: the file and what of it could not be
// read ("missions\\freeride\\scene.y3d: line 12: frame: expected a number");
// empty after a scene that loaded.
const std::string& Y3DLastSceneError();
Y3DRESULT Y3DLoadAnimSetFile(Y3D_anim_set* set, const char* file_name, uint32_t open_flags,
                             Y3D_LOAD_CALLBACK callback, void* context);
Y3DRESULT Y3DLoadShadowFile(Y3D_shadow* shadow, const char* file_name, uint32_t open_flags,
                            Y3D_LOAD_CALLBACK callback, void* context);

// The same from a parsed document (name = the file name to remember), flat
// or nested.
Y3DRESULT Y3DBuildModel(Y3D_model* model, const Y3D_text_tree& doc, const char* name,
                        uint32_t open_flags, Y3D_LOAD_CALLBACK callback, void* context,
                        std::string* error = nullptr);
Y3DRESULT Y3DBuildModel(Y3D_model* model, const S_y3d_doc& doc, const char* name,
                        uint32_t open_flags, Y3D_LOAD_CALLBACK callback, void* context,
                        std::string* error = nullptr);
Y3DRESULT Y3DBuildScene(Y3D_scene* scene, const Y3D_text_tree& doc, uint32_t open_flags,
                        Y3D_LOAD_CALLBACK callback, void* context, std::string* error = nullptr);
Y3DRESULT Y3DBuildScene(Y3D_scene* scene, const S_y3d_doc& doc, uint32_t open_flags,
                        Y3D_LOAD_CALLBACK callback, void* context, std::string* error = nullptr);
Y3DRESULT Y3DBuildAnimSet(Y3D_anim_set* set, const Y3D_text_tree& doc, const char* name,
                          std::string* error = nullptr);
Y3DRESULT Y3DBuildAnimSet(Y3D_anim_set* set, const S_y3d_doc& doc, const char* name,
                          std::string* error = nullptr);
Y3DRESULT Y3DBuildShadow(Y3D_shadow* shadow, const Y3D_text_tree& doc, const char* name,
                         std::string* error = nullptr);
Y3DRESULT Y3DBuildShadow(Y3D_shadow* shadow, const S_y3d_doc& doc, const char* name,
                         std::string* error = nullptr);
