/*
 * Holds a text document as flat arrays in an arena and reads it back as statements, values and
 * nested records. Nodes lie in document order: a first child directly follows its parent, next
 * links siblings, and a statement's values run up to the first value of the following node. Keys
 * are interned, so equal keys share one number. A tree is built by Begin, then the values, then
 * OpenBlock, the children and CloseBlock, in the order AddDocNodes shows.
 */
#include "platform/y3d_text_tree.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#endif

Y3D_text_tree::Y3D_text_tree() { Clear(); }
Y3D_text_tree::~Y3D_text_tree() = default;
Y3D_text_tree::Y3D_text_tree(Y3D_text_tree&&) noexcept = default;
Y3D_text_tree& Y3D_text_tree::operator=(Y3D_text_tree&&) noexcept = default;

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// A chunk of 2 MB on a 2 MB boundary mapped from the system and marked for
// a huge page, or null where there is none to be had.
char* MapHugeChunk() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Twice the size is mapped because mmap promises only page alignment, and any 4 MB range
  // contains an aligned 2 MB. A base at 3 MB keeps 4 to 6 MB and hands back 1 MB on either side.
  void* raw = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  // The aligned 2 MB kept, what stands before and after handed back.
  char* const base = static_cast<char*>(raw);
  char* const at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) &
                                           ~uintptr_t{kHugePage - 1});
  if (at > base) munmap(base, static_cast<size_t>(at - base));
  if (at + kHugePage < base + 2 * kHugePage)
    munmap(at + kHugePage, static_cast<size_t>(base + 2 * kHugePage - (at + kHugePage)));
  // Only a hint: if it is refused the chunk still works with ordinary pages, so the result is not
  // checked.
  madvise(at, kHugePage, MADV_HUGEPAGE);
  return at;
#else
  return nullptr;
#endif
}

}  // namespace

// Frees its own chunks first, then leaves the source empty; otherwise both arenas would free the
// same memory.
Y3D_text_tree::S_arena& Y3D_text_tree::S_arena::operator=(S_arena&& o) noexcept {
  if (this != &o) {
    Clear();
    chunks_ = std::move(o.chunks_);
    cursor_ = o.cursor_;
    limit_ = o.limit_;
    taken_ = o.taken_;
    mapped_ = o.mapped_;
    o.chunks_.clear();
    o.cursor_ = o.limit_ = nullptr;
    o.taken_ = o.mapped_ = 0;
  }
  return *this;
}

void Y3D_text_tree::S_arena::Clear() {
  for (const S_chunk& c : chunks_) {
#if defined(__linux__)
    // A chunk must go back the way it came: mapped ones through munmap, the others through
    // operator delete.
    if (c.mapped) {
      munmap(c.data, c.size);
      continue;
    }
#endif
    ::operator delete(c.data);
  }
  chunks_.clear();
  cursor_ = limit_ = nullptr;
  taken_ = mapped_ = 0;
}

// With small requests the sizes run 64, 64, 128, 256, 512 KB, 1 MB, then 2 MB each. What is left
// of the chunk before is given up.
void Y3D_text_tree::S_arena::NewChunk(size_t bytes) {
  // Each chunk as large as all before it, from 64 KB: a small document takes
  // a little heap; past 2 MB the chunks are huge pages of their own.
  const size_t size = std::max({bytes, size_t{64} << 10, std::min(taken_, kHugePage)});
  S_chunk c{nullptr, size, false};
  // Only a chunk of exactly 2 MB is mapped. A larger request, or a mapping that fails, is served
  // from the heap.
  if (size == kHugePage) c.data = MapHugeChunk();
  if (c.data)
    c.mapped = true;
  else
    c.data = static_cast<char*>(::operator new(size));
  chunks_.push_back(c);
  taken_ += size;
  if (c.mapped) mapped_ += size;
  cursor_ = c.data;
  limit_ = c.data + size;
}

void Y3D_text_tree::Clear() {
  version = 1;
  kind.clear();
  nodes_.Clear();
  values_.Clear();
  kinds_.Clear();
  texts_.clear();
  arena_.Clear();
  // Marks the current block as full, so the first text stored opens a new one.
  text_used_ = 1u << kTextShift;
  keys_.clear();
  key_slots_.clear();
  last_key_ = kNone;
  // Deep enough for any text (its depth is held to kY3DMaxDepth).
  last_at_.assign(kY3DMaxDepth + 1, kNone);
  parent_at_.assign(kY3DMaxDepth + 1, kNone);
}

Y3D_text_tree::S_text_ref Y3D_text_tree::StoreText(std::string_view text) {
  constexpr uint32_t kBlock = 1u << kTextShift;
  const auto size = static_cast<uint32_t>(text.size());
  if (size == 0) return {0, 0};
  // A text is never split over two blocks, so it can be read back as one view.
  if (texts_.empty() || size > kBlock - text_used_) {
    // A text longer than a block (a document built in code) gets a block of
    // its own, which nothing else shares.
    texts_.push_back(static_cast<char*>(arena_.Take(std::max(size, kBlock))));
    text_used_ = 0;
  }
  // The block number sits above the low kTextShift bits and the offset within them: offset 40 in
  // the third block is (2 << kTextShift) | 40.
  const S_text_ref ref{(static_cast<uint32_t>(texts_.size() - 1) << kTextShift) | text_used_, size};
  std::memcpy(texts_.back() + text_used_, text.data(), size);
  // The cap matters for a text longer than a block: the next one then opens a new block, and
  // offsets stay within their bits.
  text_used_ = std::min(text_used_ + size, kBlock);
  return ref;
}

uint32_t Y3D_text_tree::InternNew(std::string_view key) {
  uint32_t hash = 2166136261u;
  for (char c : key) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  // Keeping the table at most half full ensures that probing meets an empty slot and ends. Its
  // size is a power of two, so the mask acts as a modulo. With 32 keys, 64 slots are fewer than 66
  // and the table grows to 128.
  if (key_slots_.size() < 2 * (keys_.size() + 1)) {
    // Twice the keys at least: the table is made again, twice as large.
    std::vector<uint32_t> slots(std::max<size_t>(64, 2 * key_slots_.size()), kNone);
    for (uint32_t k = 0; k < keys_.size(); ++k) {
      // Must match the hash computed for the new key, or keys placed here would not be found
      // again.
      uint32_t h = 2166136261u;
      for (char c : Text(keys_[k])) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
      size_t at = h & (slots.size() - 1);
      while (slots[at] != kNone) at = (at + 1) & (slots.size() - 1);
      slots[at] = k;
    }
    key_slots_.swap(slots);
  }
  size_t at = hash & (key_slots_.size() - 1);
  for (; key_slots_[at] != kNone; at = (at + 1) & (key_slots_.size() - 1))
    if (Text(keys_[key_slots_[at]]) == key) return last_key_ = key_slots_[at];
  keys_.push_back(StoreText(key));
  key_slots_[at] = last_key_ = static_cast<uint32_t>(keys_.size() - 1);
  return last_key_;
}

// Clear has already made room down to kY3DMaxDepth, so this is needed only for deeper trees.
void Y3D_text_tree::Deepen(uint32_t depth) {
  last_at_.resize(depth + 1, kNone);
  parent_at_.resize(depth + 1, kNone);
}

void Y3D_text_tree::AddText(S_y3d_value::Kind value_kind, std::string_view text) {
  const S_text_ref ref = StoreText(text);
  // Position in the low half, length in the high half; operator[] of Y3D_values takes them apart.
  // values_ and kinds_ grow in step, so one index serves both.
  values_.Push(arena_) = ref.at | uint64_t{ref.size} << 32;
  kinds_.Push(arena_) = value_kind;
}

// Acts on the node added last, so it must come after that node's values and before its first
// child.
void Y3D_text_tree::OpenBlock(uint32_t depth, bool block) {
  const uint32_t at = nodes_.size - 1;
  if (block) nodes_.Last().key |= kBlockBit;
  if (depth + 1 >= last_at_.size()) Deepen(depth + 1);
  // The level below starts with no previous statement, so the new children are not tied to those
  // of an earlier block.
  last_at_[depth + 1] = kNone;
  parent_at_[depth + 1] = at;
}

void Y3D_text_tree::CloseBlock(uint32_t depth) {
  last_at_[depth + 1] = kNone;
  parent_at_[depth + 1] = kNone;
}

Y3D_statement Y3D_text_tree::Statement(uint32_t at) const {
  const S_node& n = nodes_[at];
  Y3D_statement s;
  // The key word also carries the two flag bits, which must be masked off before it serves as an
  // index.
  s.key = Text(keys_[n.key & ~(kBlockBit | kChildrenBit)]);
  // No count is stored: if this node starts at value 3 and the next at 5, it owns values 3 and 4.
  // The last node runs to the end of values_.
  const uint32_t end = at + 1 < nodes_.size ? nodes_[at + 1].first_value : values_.size;
  s.args = Y3D_values(this, n.first_value, end - n.first_value);
  s.block = (n.key & kBlockBit) != 0;
  s.line = n.line;
  // The children bit is separate from the block bit because a block can be empty; at + 1 would
  // then be a node from elsewhere.
  s.children = Y3D_statements(this, (n.key & kChildrenBit) ? at + 1 : kNone);
  return s;
}

S_y3d_value_ref Y3D_values::operator[](size_t i) const {
  const uint32_t at = first_ + static_cast<uint32_t>(i);
  S_y3d_value_ref v;
  v.kind = static_cast<S_y3d_value::Kind>(tree_->kinds_[at]);
  const uint64_t bits = tree_->values_[at];
  if (v.kind == S_y3d_value::kNumber)
    v.number = std::bit_cast<double>(bits);
  else
    v.text = tree_->Text({static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)});
  return v;
}

Y3D_statement Y3D_statements::iterator::operator*() const { return tree_->Statement(at_); }

Y3D_statements::iterator& Y3D_statements::iterator::operator++() {
  // Steps over all descendants of the statement, which lie between it and its next sibling.
  at_ = tree_->nodes_[at_].next;
  return *this;
}

size_t Y3D_statements::size() const {
  size_t n = 0;
  // Counted by following the links, so the cost grows with the number of siblings.
  for (auto it = begin(); it != end(); ++it) ++n;
  return n;
}

// ---- nested records ----

void Y3D_text_tree::DocNodes(uint32_t first, std::vector<S_y3d_node>& out) const {
  for (uint32_t at = first; at != kNone; at = nodes_[at].next) {
    const Y3D_statement s = Statement(at);
    S_y3d_node& n = out.emplace_back();
    n.key = s.key;
    n.line = s.line;
    n.block = s.block;
    n.args.reserve(s.args.size());
    for (const S_y3d_value_ref v : s.args) {
      S_y3d_value& d = n.args.emplace_back();
      d.kind = v.kind;
      d.number = v.number;
      d.text = v.text;
    }
    // The recursion fills n.children, not out, so the reference n stays valid.
    if (nodes_[at].key & kChildrenBit) DocNodes(at + 1, n.children);
  }
}

void Y3D_text_tree::ToDoc(S_y3d_doc& out) const {
  out.version = version;
  out.kind = kind;
  out.body.clear();
  // An empty tree has no node 0 to start from.
  if (nodes_.size) DocNodes(0, out.body);
}

void Y3D_text_tree::AddDocNodes(const std::vector<S_y3d_node>& nodes, uint32_t depth) {
  for (const S_y3d_node& n : nodes) {
    Begin(n.key, n.line, depth);
    for (const S_y3d_value& v : n.args) {
      if (v.kind == S_y3d_value::kNumber)
        AddNumber(v.number);
      else
        AddText(v.kind, v.text);
    }
    if (n.block || !n.children.empty()) {
      OpenBlock(depth, n.block);
      AddDocNodes(n.children, depth + 1);
      CloseBlock(depth);
    }
  }
}

Y3D_text_tree Y3D_text_tree::FromDoc(const S_y3d_doc& doc) {
  Y3D_text_tree tree;
  tree.version = doc.version;
  tree.kind = doc.kind;
  tree.AddDocNodes(doc.body, 0);
  return tree;
}
