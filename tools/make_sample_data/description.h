// Reading the description files: each parsed into the statement tree of the
// .y3d syntax, values read with their place ("file line N: key: ...") in
// every message. A failure ends the tool; nothing is written before the whole
// description has passed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/y3d_loader.h"

namespace sample_data {

// Ends the tool with the message on standard error and exit code 1.
[[noreturn]] void Fail(const std::string& text);

// One description file parsed into the statement tree of the .y3d syntax
// (keyword, values, optional { block }), so every file shares one grammar.
struct S_source {
  std::string path;  // relative to the description folder, for messages
  S_y3d_doc doc;
};

class C_description {
public:
  explicit C_description(std::filesystem::path root) : root_(std::move(root)) {}

  // A file of the description folder, at most 4 MiB.
  std::string ReadText(const std::string& relative) const;
  S_source Parse(const std::string& relative) const;

private:
  std::filesystem::path root_;
};

// "file line N: key", the place of a statement in messages.
std::string Where(const S_source& src, const S_y3d_node& n);

// Value access with the statement's place in every message.
class C_args {
public:
  C_args(const S_source& src, const S_y3d_node& node) : src_(src), node_(node) {}

  [[noreturn]] void Bad(const std::string& why) const;
  size_t Count() const { return node_.args.size(); }
  void Expect(size_t lo, size_t hi, bool block = false) const;
  const std::string& Text(size_t i) const;
  const std::string& Word(size_t i) const;
  bool IsNumber(size_t i) const {
    return i < node_.args.size() && node_.args[i].kind == S_y3d_value::kNumber;
  }
  double Number(size_t i) const;
  float Float(size_t i) const;
  int64_t Whole(size_t i, int64_t lo, int64_t hi) const;
  uint32_t U32(size_t i) const { return static_cast<uint32_t>(Whole(i, INT32_MIN, UINT32_MAX)); }

private:
  const S_source& src_;
  const S_y3d_node& node_;
};

// A name for a file inside the data set: the relative form the archives hold.
std::string GameName(std::string name);
std::string LowerName(std::string name);
// Names the data set makes files of: letters, digits, '_' and '-'.
bool IsPlainName(const std::string& name);
// A plain name whose words may also be parted by single spaces ("AutoSmNas FL").
bool IsWordsName(const std::string& name);

}  // namespace sample_data
