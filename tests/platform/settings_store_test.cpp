/*
 * Drives a store of named byte values, addressed by backslash-separated keys, in a version backed
 * by files and one held in memory. Where both are tested they get the same calls and must give the
 * same answers, so the memory store can stand in for the file store. Checks go through the public
 * Read and Write, and for the file store also through the folder tree on disk, which shows stray
 * or leftover files that a read would miss. Each test works in a temporary folder of its own.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/program_folder.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string kKey = "Software\\Varlowen Kelmtides\\Kavra";

// Bytes rise by 7 and wrap at 256, so seed 20 gives 20, 27, 34 and so on. As 7 is odd, the
// sequence repeats only after 256 bytes, which makes a shifted or truncated value show up in a
// comparison.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

// Every entry below root, as paths relative to it.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(e.path(), root).string());
  // Directory iteration has no defined order, so the list is sorted before it is compared with a
  // literal one.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(SettingsStore, BothStoresKeepExactLengthsAndIgnoreCase) {
  TempFolder tmp("settings");
  FileSettingsStore file_store((tmp.Path() / "registry").string());
  MemorySettingsStore memory_store;
  SettingsStore* stores[] = {&file_store, &memory_store};
  for (SettingsStore* store : stores) {
    // Size 0 checks that an empty value is still found and is not taken for a missing one. The
    // seed is the size modulo 256, so 300000 starts at 224.
    for (size_t size : {size_t{0}, size_t{62}, size_t{63}, size_t{64}, size_t{300000}}) {
      auto data = Pattern(size, static_cast<uint8_t>(size));
      ASSERT_TRUE(store->Write(kKey, "VX3D_setup", data)) << size;
      // Filled beforehand so that a Read that appends, or leaves the buffer alone for an empty
      // value, fails the comparison.
      std::vector<uint8_t> back{1, 2, 3};
      ASSERT_TRUE(store->Read("software\\VARLOWEN KELMTIDES\\kavra", "vx3d_SETUP", back)) << size;
      EXPECT_EQ(back, data) << size;
    }
    // A failed Read must clear the buffer, not leave the caller with its earlier contents.
    std::vector<uint8_t> out{9};
    EXPECT_FALSE(store->Read(kKey, "missing", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(store->Read("Software\\Nobody", "VX3D_setup", out));
    // One byte over the limit is refused by both stores, and the tree check below shows that no
    // file named "big" was left behind.
    EXPECT_FALSE(store->Write(kKey, "big", std::vector<uint8_t>(kMaxSettingsValueSize + 1)));
  }
  // One file for the value, whatever case it was written in.
  EXPECT_EQ(Tree(tmp.Path()),
            (std::vector<std::string>{"registry", "registry/Software",
                                      "registry/Software/Varlowen Kelmtides",
                                      "registry/Software/Varlowen Kelmtides/Kavra",
                                      "registry/Software/Varlowen Kelmtides/Kavra/VX3D_setup"}));
}

TEST(SettingsStore, DefaultStoreLivesInTheProgramFolder) {
  TempFolder tmp("settings_default");
  SetProgramFolder(tmp.Str());
  auto data = Pattern(63, 20);
  EXPECT_TRUE(GetSettingsStore().Write(kKey, "VX3D_setup", data));
  SetProgramFolder("");
  fs::path value =
      tmp.Path() / "registry" / "Software" / "Varlowen Kelmtides" / "Kavra" / "VX3D_setup";
  // Asserted first because file_size throws when the file does not exist.
  ASSERT_TRUE(fs::exists(value));
  EXPECT_EQ(fs::file_size(value), 63u);
}

TEST(SettingsStore, NamesNeverLeaveTheStore) {
  TempFolder tmp("settings_names");
  // The store sits two levels down, so a key such as "Software\\..\\.." that got through would
  // land in "store", still inside the tree that is checked at the end.
  fs::path folder = tmp.Path() / "store" / "registry";
  FileSettingsStore file_store(folder.string());
  MemorySettingsStore memory_store;
  std::vector<uint8_t> data{1, 2, 3};
  // The length limit applies to the name as stored, not as given: 255 plain characters pass, while
  // 100 slashes, at three stored characters each, do not.
  struct Case {
    std::string key, value;
    bool accepted;
  } cases[] = {
      {"..", "v", false},
      {"Software\\..\\..", "v", false},
      {"Software\\.", "v", false},
      {kKey, "", false},
      {kKey, "..", false},
      {kKey, ".", false},
      {kKey, std::string(256, 'x'), false},
      {kKey, std::string(100, '/'), false},  // 300 characters as stored
      {"\\Software\\\\Kavra\\", "v", true},  // empty elements are skipped
      {"a/../../b", "../../escape", true},   // '/' is an ordinary character of a name
      {"..x", "/etc/passwd", true},
      {kKey, ".hidden", true},
      {kKey, std::string(255, 'x'), true},
  };
  for (const auto& c : cases) {
    SettingsStore* stores[] = {&file_store, &memory_store};
    for (SettingsStore* store : stores) {
      EXPECT_EQ(store->Write(c.key, c.value, data), c.accepted) << c.key << " / " << c.value;
      std::vector<uint8_t> back;
      // A refused name must also read as missing, in the memory store as well, where no path is
      // involved.
      EXPECT_EQ(store->Read(c.key, c.value, back), c.accepted) << c.key << " / " << c.value;
      if (c.accepted) {
        EXPECT_EQ(back, data);
      }
    }
  }
  // Nothing was written beside the store folder, and no stored name starts with '.'.
  for (const std::string& rel : Tree(tmp.Path())) {
    EXPECT_TRUE(rel == "store" || rel.starts_with("store/registry")) << rel;
    // Accepted names such as ".hidden" and "..x" must therefore be stored in a changed form.
    EXPECT_NE(fs::path(rel).filename().string()[0], '.') << rel;
  }
}

TEST(SettingsStore, FailedWriteKeepsTheOldValue) {
  TempFolder tmp("settings_fail");
  FileSettingsStore store(tmp.Str());
  auto old_value = Pattern(63, 20);
  ASSERT_TRUE(store.Write(kKey, "VX3D_setup", old_value));
  {
    // The limit lasts only for this block. The 5000-byte write runs into it, and the read below
    // happens without it.
    FileSizeLimit limit(1000);
    EXPECT_FALSE(store.Write(kKey, "VX3D_setup", Pattern(5000, 1)));
  }
  std::vector<uint8_t> back;
  ASSERT_TRUE(store.Read(kKey, "VX3D_setup", back));
  EXPECT_EQ(back, old_value);
  // The temporary file is gone.
  EXPECT_EQ(Tree(tmp.Path() / "Software" / "Varlowen Kelmtides" / "Kavra"),
            std::vector<std::string>{"VX3D_setup"});

  MemorySettingsStore memory;
  ASSERT_TRUE(memory.Write(kKey, "VX3D_setup", old_value));
  memory.SetFailWrites(true);
  EXPECT_FALSE(memory.Write(kKey, "VX3D_setup", Pattern(63, 1)));
  ASSERT_TRUE(memory.Read(kKey, "VX3D_setup", back));
  EXPECT_EQ(back, old_value);
  // The refused write is counted too: one success and one failure make 2.
  EXPECT_EQ(memory.WriteCount(), 2);
}

TEST(SettingsStore, DamagedStoreReadsAsMissing) {
  TempFolder tmp("settings_damaged");
  FileSettingsStore store(tmp.Str());
  std::string key_folder = "Software/Varlowen Kelmtides/Kavra/";
  // Written straight to disk, since the store itself would refuse a value of this size.
  tmp.Write(key_folder + "huge", std::string(kMaxSettingsValueSize + 1, 'x'));
  fs::create_directories(tmp.Path() / (key_folder + "folder"));
  std::vector<uint8_t> out;
  EXPECT_FALSE(store.Read(kKey, "huge", out));
  EXPECT_FALSE(store.Read(kKey, "folder", out));
  // A value cannot be written where a subkey of that name exists, nor a subkey below a value.
  EXPECT_FALSE(store.Write(kKey, "folder", {1}));
  // "huge" is a plain file here, so no folder for a subkey can be made in its place.
  EXPECT_FALSE(store.Write(kKey + "\\huge", "v", {1}));
  EXPECT_TRUE(out.empty());
}

TEST(SettingsStore, TemporaryFilesOfAnEarlierCrashCanGo) {
  TempFolder tmp("settings_stale");
  FileSettingsStore store(tmp.Str());
  ASSERT_TRUE(store.Write(kKey, "VX3D_setup", Pattern(63, 1)));
  // Lies in the key's own folder, three levels below the root, so the clean-up has to descend to
  // find it.
  tmp.Write("Software/Varlowen Kelmtides/Kavra/.kavra-tmp-99999999-7", "half");
  EXPECT_EQ(store.RemoveStaleTemporaryFiles(), 1);
  EXPECT_EQ(Tree(tmp.Path()),
            (std::vector<std::string>{"Software", "Software/Varlowen Kelmtides",
                                      "Software/Varlowen Kelmtides/Kavra",
                                      "Software/Varlowen Kelmtides/Kavra/VX3D_setup"}));
  MemorySettingsStore memory;
  EXPECT_EQ(memory.RemoveStaleTemporaryFiles(), 0);
}
