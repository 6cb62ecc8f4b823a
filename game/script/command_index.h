// Where jumps and events of a command array land: the last LABEL of each name
// (without regard to case) and the last EVENT of each number, looked up in
// constant time. Built whenever a program's command array is compiled or
// replaced; whoever edits an array in place calls C_program::ReindexCommands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct S_command;

class C_command_index {
public:
  C_command_index() = default;
  // A moved-from index is empty and built for no commands.
  C_command_index(C_command_index&& other) noexcept { *this = std::move(other); }
  C_command_index& operator=(C_command_index&& other) noexcept;
  C_command_index(const C_command_index&) = default;
  C_command_index& operator=(const C_command_index&) = default;

  void Build(const std::vector<S_command>& commands);
  void Clear();
  // The array size the index was built for.
  size_t BuiltFor() const { return built_for_; }
  // The index of the last LABEL of that name in commands, -1 for none (also for
  // an index that no longer fits the array).
  int32_t FindLabel(const std::vector<S_command>& commands, const char* name) const;
  // FindLabel for a name held by a command's argument record in commands (an
  // IF's or GOTO's label), remembered by the name's address: the records stay
  // put while the index stands. Names made on the fly go through FindLabel.
  int32_t FindArgumentLabel(const std::vector<S_command>& commands, const char* name) const {
    const S_jump& jump = jumps_[(reinterpret_cast<uintptr_t>(name) >> 3) & (kJumpSlots - 1)];
    return jump.name == name ? jump.index : RememberJump(commands, name);
  }
  // The index of the last EVENT of that number, -1 for none.
  int32_t FindEvent(const std::vector<S_command>& commands, int32_t event) const;

private:
  // Open addressing, a power of two of slots; index -1 marks a free slot.
  struct S_slot {
    uint32_t key = 0;  // a label's hash, an event's number
    int32_t index = -1;
  };
  // Jumps already looked up by FindArgumentLabel, direct-mapped by address.
  struct S_jump {
    const char* name = nullptr;
    int32_t index = -1;
  };
  static constexpr size_t kJumpSlots = 64;
  int32_t RememberJump(const std::vector<S_command>& commands, const char* name) const;

  std::vector<S_slot> labels_;
  std::vector<S_slot> events_;
  mutable std::array<S_jump, kJumpSlots> jumps_{};
  size_t built_for_ = 0;
};

// The hash of a label name after ToUpperAscii.
uint32_t HashLabelName(const char* name);
