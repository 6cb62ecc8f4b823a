/*
 * Maps label names and event numbers to the last command that defines them, using two
 * open-addressing hash tables. Build fills both from a command array, and the lookups probe them
 * and check hits against the array passed in, so that must be the array the index was built for. A
 * differing size makes lookups answer -1, but an edit that keeps the size needs a new Build. Jump
 * results are also cached by the address of the name.
 */
#include "game/script/command_index.h"

#include "game/framework/kstring.h"
#include "game/script/opcodes.h"
#include "game/script/program.h"

namespace {

// At most half of the slots are taken, so probes stay short.
size_t SlotCount(size_t entries) {
  // Five entries get 16 slots. The free slots also end the probe loops, which have no other bound.
  size_t n = 8;
  while (n < entries * 2) n <<= 1;
  return n;
}

const char* LabelOf(const S_command& c) {
  return c.opcode == OP_LABEL && c.args ? c.args->a[0].text.c_str() : nullptr;
}

bool IsEventOf(const S_command& c, int32_t event) {
  return c.opcode == OP_EVENT && c.args && c.args->a[0].i == event;
}

// Brings high bits down, because the table mask keeps only the low ones.
uint32_t Mix(uint32_t key) {
  key ^= key >> 16;
  key *= 0x7feb352du;
  key ^= key >> 15;
  return key;
}

}  // namespace

// FNV-1a over upper-case characters, so names that differ only in case get the same hash, as the
// EqualNoCase check needs.
uint32_t HashLabelName(const char* name) {
  uint32_t h = 2166136261u;
  for (const char* p = name; *p; ++p)
    h = (h ^ static_cast<uint32_t>(ToUpperAscii(static_cast<unsigned char>(*p)))) * 16777619u;
  return h;
}

C_command_index& C_command_index::operator=(C_command_index&& other) noexcept {
  if (this != &other) {
    labels_ = std::move(other.labels_);
    events_ = std::move(other.events_);
    jumps_ = other.jumps_;
    built_for_ = other.built_for_;
    // Resets the size and the cached jumps too, which moving the vectors alone would leave behind.
    other.Clear();
  }
  return *this;
}

void C_command_index::Clear() {
  labels_.clear();
  events_.clear();
  jumps_.fill(S_jump{});
  built_for_ = 0;
}

void C_command_index::Build(const std::vector<S_command>& commands) {
  Clear();
  built_for_ = commands.size();
  size_t label_count = 0, event_count = 0;
  for (const S_command& c : commands) {
    if (LabelOf(c)) ++label_count;
    if (c.opcode == OP_EVENT && c.args) ++event_count;
  }
  // With no labels the table stays empty, and FindLabel returns before it computes a mask.
  if (label_count) labels_.resize(SlotCount(label_count));
  if (event_count) events_.resize(SlotCount(event_count));
  // In command order, so a later LABEL or EVENT of the same key takes the slot.
  for (size_t i = 0; i < commands.size(); ++i) {
    const S_command& c = commands[i];
    if (const char* name = LabelOf(c)) {
      const uint32_t h = HashLabelName(name);
      const size_t mask = labels_.size() - 1;
      for (size_t s = h & mask;; s = (s + 1) & mask) {
        S_slot& slot = labels_[s];
        if (slot.index < 0 || (slot.key == h && EqualNoCase(LabelOf(commands[slot.index]), name))) {
          slot = {h, static_cast<int32_t>(i)};
          break;
        }
      }
    } else if (c.opcode == OP_EVENT && c.args) {
      const uint32_t key = static_cast<uint32_t>(c.args->a[0].i);
      const size_t mask = events_.size() - 1;
      for (size_t s = Mix(key) & mask;; s = (s + 1) & mask) {
        S_slot& slot = events_[s];
        // The key is the whole event number, so equal keys need no further check, unlike label
        // hashes.
        if (slot.index < 0 || slot.key == key) {
          slot = {key, static_cast<int32_t>(i)};
          break;
        }
      }
    }
  }
}

int32_t C_command_index::FindLabel(const std::vector<S_command>& commands, const char* name) const {
  if (labels_.empty() || built_for_ != commands.size()) return -1;
  const uint32_t h = HashLabelName(name);
  const size_t mask = labels_.size() - 1;
  for (size_t s = h & mask;; s = (s + 1) & mask) {
    const S_slot& slot = labels_[s];
    // Slots are never freed one by one, so a free slot proves the name absent.
    if (slot.index < 0) return -1;
    if (slot.key == h && EqualNoCase(LabelOf(commands[slot.index]), name)) return slot.index;
  }
}

int32_t C_command_index::RememberJump(const std::vector<S_command>& commands,
                                      const char* name) const {
  const int32_t at = FindLabel(commands, name);
  // Misses are remembered as -1 too, but nothing is stored for an array of another size.
  if (built_for_ == commands.size())
    jumps_[(reinterpret_cast<uintptr_t>(name) >> 3) & (kJumpSlots - 1)] = {name, at};
  return at;
}

int32_t C_command_index::FindEvent(const std::vector<S_command>& commands, int32_t event) const {
  if (events_.empty() || built_for_ != commands.size()) return -1;
  const uint32_t key = static_cast<uint32_t>(event);
  const size_t mask = events_.size() - 1;
  for (size_t s = Mix(key) & mask;; s = (s + 1) & mask) {
    const S_slot& slot = events_[s];
    if (slot.index < 0) return -1;
    if (slot.key == key) return IsEventOf(commands[slot.index], event) ? slot.index : -1;
  }
}
