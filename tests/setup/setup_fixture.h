// Doubles and a fixture for the setup program's tests: an in-memory settings
// store, recorded message boxes, and display tables built by each test.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings_store.h"
#include "setup/display_source.h"
#include "setup/setup_dialog.h"

// The platform's in-memory store with the record's value at hand.
struct TestStore {
  // Writes under the key and value name the dialog reads, and counts the write. Tests must store
  // through here or PutRecord, or Writes would take their writes for the program's.
  void PutBytes(const std::vector<uint8_t>& bytes) {
    memory.Write(kSetupKeyPath, kSetupValueName, bytes);
    ++puts;
  }
  void PutRecord(const S_setup_record& r) {
    auto b = r.ToBytes();
    PutBytes(std::vector<uint8_t>(b.begin(), b.end()));
  }
  // Gives nullopt when there is no value to read, so callers must check before they dereference.
  std::optional<std::vector<uint8_t>> Stored() {
    std::vector<uint8_t> out;
    if (!memory.Read(kSetupKeyPath, kSetupValueName, out)) return std::nullopt;
    return out;
  }
  // Writes made by the program, not by the test.
  int Writes() const { return memory.WriteCount() - puts; }

  MemorySettingsStore memory;
  int puts = 0;
};

class RecordingMessages final : public SetupMessages {
public:
  // Records the question, then takes the next queued answer. With an empty queue the answer is
  // Yes, so a test that expects No has to queue it.
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    questions.push_back(caption + "|" + text);
    if (answers.empty()) return true;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowError(const std::string& caption, const std::string& text) override {
    errors.push_back(caption + "|" + text);
  }

  std::deque<bool> answers;
  std::vector<std::string> questions;
  std::vector<std::string> errors;
};

constexpr uint32_t kAllSamples =
    kSamples2Windowed | kSamples4Windowed | kSamples2Fullscreen | kSamples4Fullscreen;

inline DisplayTableAdapter MakeAdapter(const std::string& name, std::vector<DisplayMode> modes,
                                       uint32_t samples = kAllSamples) {
  DisplayTableAdapter a;
  a.id.description = name;
  for (const DisplayMode& m : modes) {
    a.modes.push_back({m, true});
    // Keyed by format, so the modes of one adapter that share a format also share their sample
    // flags.
    a.multisample[m.format] = samples;
  }
  return a;
}

inline DisplayTable MakeTable(std::vector<DisplayTableAdapter> adapters, uint64_t video_mb) {
  DisplayTable t;
  t.adapters = std::move(adapters);
  t.video_memory_bytes = video_mb << 20;
  return t;
}

inline std::vector<std::string> ItemTexts(const SetupDialog& d, int id) {
  std::vector<std::string> out;
  for (const SetupListItem& item : d.Control(id)->items) out.push_back(item.text);
  return out;
}

struct SetupFixture {
  explicit SetupFixture(DisplayTable table = DefaultDisplayTable()) : display(std::move(table)) {}

  // The record must be read before Start, because a found record keeps Start from detecting
  // settings. A second call replaces the dialog and leaves references from the first one dangling.
  SetupDialog& Open() {
    dialog = std::make_unique<SetupDialog>(display, store.memory, strings, messages);
    dialog->ReadRecord();
    dialog->Start();
    return *dialog;
  }
  // Selects the item with this text (blanks and all) of a list.
  bool Select(int id, const std::string& text) {
    // Works on a copy of the texts, because a selection may rebuild the lists. False means either
    // that no item has this text or that the list refused the selection.
    auto items = ItemTexts(*dialog, id);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == text) return dialog->UserSelect(id, static_cast<int>(i));
    return false;
  }
  bool Checked(int id) const { return dialog->Control(id)->checked; }
  bool Enabled(int id) const { return dialog->Control(id)->enabled; }

  TableDisplaySource display;
  TestStore store;
  BuiltInSetupStrings strings;
  RecordingMessages messages;
  // Declared last, so that it is destroyed first, while the display, store, strings and messages
  // it was built with still exist.
  std::unique_ptr<SetupDialog> dialog;
};
