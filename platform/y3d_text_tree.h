// The statement tree of a ".y3d" text as the loaders read it: every
// statement, value and text of a document in a few flat arrays that grow in
// blocks taken from one arena, so that a parsed document takes less than
// twice its text, no allocation per statement and, when large, a few huge
// pages rather than thousands of small ones (docs/y3d-format.md). Y3DParseText fills one;
// S_y3d_doc (y3d_loader.h) is the same tree as nested records, for the code
// that builds or edits documents, and the two convert both ways.
//
// The views (Y3D_statement, Y3D_statements, Y3D_values) hold the tree's
// address: they are valid while the tree lives and takes no more statements.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/y3d_loader.h"

class Y3D_text_tree;

// One value, by value: a number, or the text of a word or a string.
struct S_y3d_value_ref {
  S_y3d_value::Kind kind = S_y3d_value::kNumber;
  double number = 0;      // 0 for a word or a string
  std::string_view text;  // empty for a number
};

// The values of one statement.
class Y3D_values {
public:
  class iterator {
  public:
    iterator(const Y3D_values* values, size_t at) : values_(values), at_(at) {}
    S_y3d_value_ref operator*() const { return (*values_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

  private:
    const Y3D_values* values_;
    size_t at_;
  };

  Y3D_values() = default;
  Y3D_values(const Y3D_text_tree* tree, uint32_t first, uint32_t count)
      : tree_(tree), first_(first), count_(count) {}
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  S_y3d_value_ref operator[](size_t i) const;
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }

private:
  const Y3D_text_tree* tree_ = nullptr;
  uint32_t first_ = 0, count_ = 0;
};

struct Y3D_statement;

// The statements of a block (or of the document) in their order.
class Y3D_statements {
public:
  class iterator {
  public:
    iterator(const Y3D_text_tree* tree, uint32_t at) : tree_(tree), at_(at) {}
    Y3D_statement operator*() const;
    iterator& operator++();
    bool operator==(const iterator& o) const { return at_ == o.at_; }

  private:
    const Y3D_text_tree* tree_;
    uint32_t at_;
  };

  Y3D_statements() = default;
  Y3D_statements(const Y3D_text_tree* tree, uint32_t first) : tree_(tree), first_(first) {}
  iterator begin() const { return iterator(tree_, first_); }
  iterator end() const;
  bool empty() const { return begin() == end(); }
  // Counts them (a walk along the block).
  size_t size() const;

private:
  const Y3D_text_tree* tree_ = nullptr;
  uint32_t first_ = UINT32_MAX;
};

// One statement: its key, values, whether it has a { } block (and what it
// holds) and the line it starts on.
struct Y3D_statement {
  std::string_view key;
  Y3D_values args;
  bool block = false;
  uint32_t line = 0;
  Y3D_statements children;
};

class Y3D_text_tree {
public:
  Y3D_text_tree();
  ~Y3D_text_tree();
  Y3D_text_tree(Y3D_text_tree&&) noexcept;
  Y3D_text_tree& operator=(Y3D_text_tree&&) noexcept;

  uint32_t version = 1;
  std::string kind;  // "scene", "model", "anim", "shadow"

  Y3D_statements Body() const { return Y3D_statements(this, nodes_.size ? 0 : kNone); }
  size_t StatementCount() const { return nodes_.size; }
  // The bytes the tree holds in memory mapped from the system, outside the
  // heap that malloc reports.
  size_t MappedBytes() const { return arena_.MappedBytes(); }
  void Clear();

  // The same tree as nested records, and back.
  void ToDoc(S_y3d_doc& out) const;
  static Y3D_text_tree FromDoc(const S_y3d_doc& doc);

  // ---- building, statement by statement in text order ----
  // A statement at depth (0 the document, 1 inside a top-level block...) and
  // its values; a block statement's own statements follow at depth + 1 after
  // OpenBlock, until CloseBlock.
  void Begin(std::string_view key, uint32_t line, uint32_t depth) {
    if (depth >= last_at_.size()) Deepen(depth);
    const uint32_t at = nodes_.size;
    S_node& n = nodes_.Push(arena_);
    n.key = Intern(key);
    n.first_value = values_.size;
    n.next = kNone;
    n.line = line;
    if (last_at_[depth] != kNone)
      nodes_[last_at_[depth]].next = at;
    else if (parent_at_[depth] != kNone)
      nodes_[parent_at_[depth]].key |= kChildrenBit;  // its first statement, right after it
    last_at_[depth] = at;
  }
  void AddNumber(double number) {
    values_.Push(arena_) = std::bit_cast<uint64_t>(number);
    kinds_.Push(arena_) = S_y3d_value::kNumber;
  }
  void AddText(S_y3d_value::Kind kind, std::string_view text);
  // block false: statements below one that has no { } (a document built in
  // code may hold such).
  void OpenBlock(uint32_t depth, bool block = true);
  void CloseBlock(uint32_t depth);

private:
  friend class Y3D_values;
  friend class Y3D_statements;

  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint32_t kBlockBit = 1u << 31;
  static constexpr uint32_t kChildrenBit = 1u << 30;

  // One statement (16 bytes): the key's number (with the block and children
  // bits on top), its first value (the next statement's first ends them),
  // the next statement of its block, and its line.
  struct S_node {
    uint32_t key;
    uint32_t first_value;
    uint32_t next;
    uint32_t line;
  };

  // The memory of the arrays below, taken in chunks and handed back whole.
  // A large document's chunks are of 2 MB, each one huge page where the
  // system offers them: the parse then faults in a few pages, not thousands.
  class S_arena {
  public:
    S_arena() = default;
    S_arena(S_arena&& o) noexcept { *this = std::move(o); }
    S_arena& operator=(S_arena&& o) noexcept;
    ~S_arena() { Clear(); }
    void* Take(size_t bytes) {
      bytes = (bytes + 15) & ~size_t{15};
      if (static_cast<size_t>(limit_ - cursor_) < bytes) NewChunk(bytes);
      void* at = cursor_;
      cursor_ += bytes;
      return at;
    }
    void Clear();
    // Bytes of the chunks mapped from the system (the others are heap).
    size_t MappedBytes() const { return mapped_; }

  private:
    struct S_chunk {
      char* data;
      size_t size;
      bool mapped;
    };
    void NewChunk(size_t bytes);
    std::vector<S_chunk> chunks_;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    size_t taken_ = 0;   // bytes of all chunks
    size_t mapped_ = 0;  // of the mapped ones
  };

  // An array that grows in blocks of 2^Shift elements from the arena: none
  // is moved or copied as it grows, and at most one block stands part empty.
  template <class T, unsigned Shift>
  struct S_blocks {
    std::vector<T*> blocks;
    T* cursor = nullptr;  // where the next one goes, in the last block
    T* end = nullptr;
    uint32_t size = 0;
    S_blocks() = default;
    // Moved from, it is empty (its blocks went with the arena).
    S_blocks(S_blocks&& o) noexcept { *this = std::move(o); }
    S_blocks& operator=(S_blocks&& o) noexcept {
      blocks = std::move(o.blocks);
      cursor = o.cursor;
      end = o.end;
      size = o.size;
      o.Clear();
      return *this;
    }
    T& operator[](uint32_t i) { return blocks[i >> Shift][i & ((1u << Shift) - 1)]; }
    const T& operator[](uint32_t i) const { return blocks[i >> Shift][i & ((1u << Shift) - 1)]; }
    T& Push(S_arena& arena) {
      if (cursor == end) [[unlikely]]
        Grow(arena);
      ++size;
      return *cursor++;
    }
    [[gnu::noinline]] void Grow(S_arena& arena) {
      blocks.push_back(static_cast<T*>(arena.Take(sizeof(T) << Shift)));
      cursor = blocks.back();
      end = cursor + (size_t{1} << Shift);
    }
    T& Last() { return cursor[-1]; }
    void Clear() {
      blocks.clear();
      cursor = end = nullptr;
      size = 0;
    }
  };

  // Texts (keys, words and strings) in blocks too; a text never spans two,
  // and is found by its block and place as one number.
  struct S_text_ref {
    uint32_t at;
    uint32_t size;
  };
  static constexpr unsigned kTextShift = 14;
  S_text_ref StoreText(std::string_view text);
  std::string_view Text(S_text_ref ref) const {
    if (!ref.size) return {};
    return std::string_view(texts_[ref.at >> kTextShift] + (ref.at & ((1u << kTextShift) - 1)),
                            ref.size);
  }
  uint32_t Intern(std::string_view key) {
    // Statements come in runs of one key (a mesh's vertices, its faces).
    if (last_key_ != kNone && Text(keys_[last_key_]) == key) return last_key_;
    return InternNew(key);
  }
  uint32_t InternNew(std::string_view key);
  void Deepen(uint32_t depth);

  Y3D_statement Statement(uint32_t at) const;
  void AddDocNodes(const std::vector<S_y3d_node>& nodes, uint32_t depth);
  void DocNodes(uint32_t first, std::vector<S_y3d_node>& out) const;

  S_arena arena_;
  S_blocks<S_node, 10> nodes_;
  S_blocks<uint64_t, 11> values_;  // a number's bits, or a text's S_text_ref
  S_blocks<uint8_t, 11> kinds_;
  std::vector<char*> texts_;
  uint32_t text_used_ = 1u << kTextShift;  // in the last text block
  // The keys once each, and an open-addressed table of their numbers.
  std::vector<S_text_ref> keys_;
  std::vector<uint32_t> key_slots_;
  uint32_t last_key_ = kNone;
  // While building: the statement last begun at each depth, and the block
  // statement that the statements of each depth belong to.
  std::vector<uint32_t> last_at_, parent_at_;
};

inline Y3D_statements::iterator Y3D_statements::end() const {
  return iterator(tree_, Y3D_text_tree::kNone);
}
