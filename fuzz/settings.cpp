// The values of the settings store: the input is stored as the settings
// record and as the archive keys, then read the ways the game and the setup
// program read them.
#include "fuzz/support/fuzz_support.h"
#include "game/framework/setup_record.h"
#include "game/shell/game_startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  std::vector<uint8_t> value(data, data + size);
  fuzz::Store().Clear();
  fuzz::Store().Write(kSetupKeyPath, kSetupValueName, value);
  fuzz::Store().Write(kSetupKeyPath, kArchiveKeysValueName, value);
  std::vector<uint8_t> stored;
  if (fuzz::Store().Read(kSetupKeyPath, kSetupValueName, stored)) {
    S_setup_record record = DefaultSetupRecord();
    if (IsSetupRecordValid(stored) && record.FromBytes(stored.data(), stored.size())) {
      auto bytes = record.ToBytes();
      if (!std::equal(bytes.begin(), bytes.end(), stored.begin())) __builtin_trap();
    }
  }
  if (fuzz::Store().Read(kSetupKeyPath, kArchiveKeysValueName, stored)) {
    S_archive_key keys[kArchiveCount];
    if (ParseArchiveKeys(stored, keys) && ArchiveKeysBytes(keys) != stored) __builtin_trap();
  }
  return 0;
}
