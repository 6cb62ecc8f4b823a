/*
 * Builds archives with vorpak_writer or byte by byte, puts them on disk or in memory, registers
 * them through the dta calls and checks what comes back through integer handles. Registered
 * archives, open handles, the data root and the last refusal text are state shared by the whole
 * process, so the fixture resets the library before and after each test. Lookups go through the
 * archives in the order they were registered and then to loose files below the root, which is why
 * many tests plant the same name in several places. The later tests feed in damaged images,
 * release archives under open handles and reset everything while files are open.
 */
#include "platform/vorpak.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/vorpak_format.h"
#include "platform/vorpak_writer.h"
#include "tests/support/data_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Two levels are kept apart on purpose: root_ is the data root where loose files are found, and
// dir_ above it holds archives and files that a relative name must not reach. Archives written to
// dir_ are therefore registered by absolute path.
class Vorpak : public ::testing::Test {
protected:
  void SetUp() override {
    // The counter separates the tests of one process and the process id separates test runs going
    // on side by side, so no two share a folder.
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("kavra_vorpak_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    // A process id can come round again, so a folder left by a run that died is cleared before
    // use.
    fs::remove_all(dir_);
    root_ = dir_ / "root";
    fs::create_directories(root_);
    dtaResetAll();
    dtaSetDataRoot(root_.string());
  }
  void TearDown() override {
    // Archives and handles go first, while their files still exist. The root then returns to the
    // working directory, so later tests do not search a deleted folder.
    dtaResetAll();
    dtaSetDataRoot(".");
    fs::remove_all(dir_);
  }

  // A host file below the test folder (parents created).
  void HostFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<uint8_t> Image(const std::vector<vorpak_writer::Entry>& entries,
                             std::optional<vorpak_writer::KeyPair> key = std::nullopt) {
    // The ASSERT macros return void and cannot be used in a function that returns a value. A
    // failed build is recorded here and the test carries on with whatever is in the vector.
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(vorpak_writer::Build(entries, key, out, &error)) << error;
    return out;
  }
  std::string WriteImage(const std::string& file, const std::vector<uint8_t>& image) {
    fs::path p = dir_ / file;
    // The stream is a temporary, destroyed at the end of the statement. The bytes are flushed and
    // the file closed before the path goes back to a caller that opens it at once. A file of the
    // same name is overwritten.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    return p.string();
  }
  std::string Pack(const std::string& file, const std::vector<vorpak_writer::Entry>& entries,
                   std::optional<vorpak_writer::KeyPair> key = std::nullopt) {
    return WriteImage(file, Image(entries, key));
  }
  // Whole contents through the size idiom, or "<none>" when it does not open.
  static std::string ReadAll(const char* name) {
    std::vector<uint8_t> out;
    if (!dtaReadWhole(name, out)) return "<none>";
    return std::string(out.begin(), out.end());
  }

  fs::path dir_, root_;
};

TEST_F(Vorpak, ResolvesNamesAcrossArchivesInOrderThenLooseFiles) {
  // The path returned by Pack lives until the end of the full expression, which is long enough for
  // dtaCreate to use the pointer.
  ASSERT_TRUE(dtaCreate(Pack("a.dta", {{"Tables/CarIndex.def", fixtures::TextBytes("A-car")},
                                       {"only\\ina.txt", fixtures::TextBytes("A")}})
                            .c_str()));
  ASSERT_TRUE(dtaCreate(Pack("b.dta", {{"tables\\carindex.def", fixtures::TextBytes("B-car")},
                                       {"tables/onlyb.def", fixtures::TextBytes("B")}})
                            .c_str()));
  // The same name now exists in both archives and as a loose file, with different text in each, so
  // the text read back shows which one was chosen.
  HostFile(root_ / "tables" / "carindex.def", "loose-car");
  HostFile(root_ / "Loose" / "Dir" / "File.TXT", "loose");
  HostFile(dir_ / "outside.txt", "outside");  // exists, but above the data root
  const std::string outside_abs = (dir_ / "outside.txt").string();

  struct Case {
    const char* name;
    const char* expect;
  } cases[] = {
      {"tables\\carindex.def", "A-car"},  // first archive wins over the second and the loose file
      {"TABLES/CarIndex.DEF", "A-car"},   // case ignored
      {"tables\\\\//carindex.def", "A-car"},  // repeated separators fold
      {".\\tables\\onlyb.def", "B"},          // second archive
      {"Only/InA.TXT", "A"},
      {"loose\\dir\\file.txt", "loose"},  // loose file, matched without case
      {"tables\\missing.def", "<none>"},
      {"", "<none>"},
      {"..\\outside.txt", "<none>"},  // leaving the root
      {"tables\\..\\tables\\onlyb.def", "<none>"},
      {"\\tables\\onlyb.def", "<none>"},    // absolute
      {"C:\\tables\\onlyb.def", "<none>"},  // drive letter
      {outside_abs.c_str(), "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.name), c.expect) << c.name;
  EXPECT_EQ(dtaOpen(nullptr, 0), -1);
  // A second argument of 1 does not lift the rule against leaving the root.
  EXPECT_EQ(dtaOpen("..\\outside.txt", 1), -1);
}

TEST_F(Vorpak, CreateFindsArchivesBelowTheRootWithoutCaseOrByAbsolutePath) {
  std::string abs = Pack("elsewhere.dta", {{"x.txt", fixtures::TextBytes("abs")}});
  // The copy is stored as A1.dta and asked for as a1.dta below. Path() must then report the
  // spelling found on disk, not the one requested.
  fs::copy_file(Pack("tmp.dta", {{"y.txt", fixtures::TextBytes("rel")}}), root_ / "A1.dta");
  EXPECT_EQ(dtaCreate("missing.dta"), nullptr);
  EXPECT_EQ(dtaCreate(nullptr), nullptr);
  // This file exists one level above the root. The relative way up is refused, while the absolute
  // path to the same file is accepted below.
  EXPECT_EQ(dtaCreate("..\\elsewhere.dta"), nullptr);
  vorpak_archive* rel = dtaCreate("a1.dta");
  ASSERT_TRUE(rel);
  EXPECT_EQ(rel->Path(), (root_ / "A1.dta").string());
  ASSERT_TRUE(dtaCreate(abs.c_str()));
  EXPECT_EQ(ReadAll("y.txt"), "rel");
  EXPECT_EQ(ReadAll("x.txt"), "abs");
}

TEST_F(Vorpak, WrittenFileReadsBackAndReplacesAnOlderOne) {
  // The folders SaveGame and Sub do not exist yet, so opening for writing has to create them. The
  // doubled separator folds as it does for reading.
  int32_t w = dtaOpenWrite("SaveGame\\Sub\\\\mr001.sav", 0x10000);
  ASSERT_GE(w, 0);
  EXPECT_EQ(dtaWrite(w, "0123456789", 10), 10);
  // The third argument picks the base of the offset: 0 is the start, 1 the current position, 2 the
  // end. An offset of 0 from the current position therefore just asks where the handle stands.
  EXPECT_EQ(dtaSeek(w, 0, 1), 10);
  EXPECT_EQ(dtaSeek(w, 2, 0), 2);  // patch a field already written
  // Overwriting two bytes at offset 2 turns 0123456789 into 01ab456789. The size stays 10, as the
  // next seek to the end confirms.
  EXPECT_EQ(dtaWrite(w, "ab", 2), 2);
  EXPECT_EQ(dtaSeek(w, 0, 2), 10);
  EXPECT_EQ(dtaSeek(w, 1, 2), -1);        // no holes past the end
  EXPECT_EQ(dtaRead(w, nullptr, 0), -1);  // not a reading handle
  dtaClose(w);
  EXPECT_TRUE(fs::exists(root_ / "SaveGame" / "Sub" / "mr001.sav"));
  EXPECT_EQ(ReadAll("savegame/sub/MR001.SAV"), "01ab456789");

  w = dtaOpenWrite("savegame\\sub\\mr001.sav", 0);  // existing folders matched without case
  ASSERT_GE(w, 0);
  // Three bytes replace the earlier ten. Reading back exactly "new" shows that the old contents
  // were dropped and not patched from the front.
  EXPECT_EQ(dtaWrite(w, "new", 3), 3);
  dtaClose(w);
  EXPECT_EQ(ReadAll("SaveGame\\Sub\\mr001.sav"), "new");

  for (const char* bad : {"..\\evil.sav", "\\evil.sav", "c:\\evil.sav", "a\\..\\..\\evil.sav", ""})
    EXPECT_EQ(dtaOpenWrite(bad, 0x10000), -1) << bad;
  EXPECT_EQ(dtaOpenWrite(nullptr, 0), -1);
  // From the root, ..\evil.sav and a\..\..\evil.sav would both land here, so this checks that a
  // refused open leaves no file behind.
  EXPECT_FALSE(fs::exists(dir_ / "evil.sav"));
  HostFile(root_ / "plainfile", "x");  // a file where a folder is needed
  EXPECT_EQ(dtaOpenWrite("plainfile\\x.sav", 0), -1);
}

// The seek and read rules are the same for an archive entry, a folder archive
// file and a loose file.
TEST_F(Vorpak, SeekSizeIdiomsAndShortReadsOnEveryKindOfFile) {
  // The packed entry sits between two others: a read must never reach them.
  ASSERT_TRUE(dtaCreate(Pack("p.dta", {{"before.bin", fixtures::TextBytes("<<<<")},
                                       {"packed.bin", fixtures::TextBytes("0123456789")},
                                       {"after.bin", fixtures::TextBytes(">>>>")}})
                            .c_str()));
  HostFile(dir_ / "folder" / "Folder.bin", "0123456789");
  ASSERT_TRUE(dtaCreate((dir_ / "folder").c_str()));
  HostFile(root_ / "loose.bin", "0123456789");

  // One name for each kind of source, all with the same ten bytes, so a single set of expected
  // numbers serves all three.
  for (const char* name : {"packed.bin", "folder.bin", "loose.bin"}) {
    SCOPED_TRACE(name);
    int32_t h = dtaOpen(name, 0);
    // Handles start at 1. That leaves 0 free to count as invalid, which the loop after this one
    // relies on.
    ASSERT_GE(h, 1);
    EXPECT_EQ(dtaSeek(h, 0, 1), 0);
    EXPECT_EQ(dtaSeek(h, 0, 2), 10);  // size
    EXPECT_EQ(dtaSeek(h, 0, 0), 0);
    char buf[32] = {};
    EXPECT_EQ(dtaRead(h, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(dtaSeek(h, 0, 1), 4);
    EXPECT_EQ(dtaSeek(h, 2, 1), 6);
    // Three before the end of ten bytes is position 7, so the next read asks for 20 bytes and gets
    // the last three.
    EXPECT_EQ(dtaSeek(h, -3, 2), 7);
    EXPECT_EQ(dtaRead(h, buf, 20), 3);  // short read at the end, nothing beyond the entry
    EXPECT_EQ(std::string(buf, 3), "789");
    // Reading at the end gives 0, which callers can tell from the -1 of a failed read.
    EXPECT_EQ(dtaRead(h, buf, 1), 0);
    // Out of range seeks fail and keep the position.
    EXPECT_EQ(dtaSeek(h, -1, 0), -1);
    EXPECT_EQ(dtaSeek(h, 11, 0), -1);
    EXPECT_EQ(dtaSeek(h, 1, 2), -1);
    EXPECT_EQ(dtaSeek(h, 0, 3), -1);
    // The last read left the position at 10, and the four failed seeks before this line must not
    // have moved it.
    EXPECT_EQ(dtaSeek(h, 0, 1), 10);
    EXPECT_EQ(dtaSeek(h, 0, 0), 0);
    EXPECT_EQ(dtaRead(h, buf, -1), -1);
    EXPECT_EQ(dtaRead(h, nullptr, 1), -1);
    // A length of zero succeeds with 0 even though the position is at the start and data is
    // waiting. Only the negative length and the null buffer above are errors.
    EXPECT_EQ(dtaRead(h, buf, 0), 0);
    EXPECT_EQ(dtaWrite(h, "x", 1), -1);  // not a writing handle
    dtaClose(h);
    // A closed handle fails for reads and seeks alike, with the same -1 as a number that was never
    // handed out.
    EXPECT_EQ(dtaRead(h, buf, 1), -1);
    EXPECT_EQ(dtaSeek(h, 0, 0), -1);
    dtaClose(h);  // twice is harmless
  }
  char c;
  for (int32_t bad : {-1, 0, 99}) EXPECT_EQ(dtaRead(bad, &c, 1), -1) << bad;
}

TEST_F(Vorpak, HandlesAreSmallAndReusedAfterClose) {
  HostFile(root_ / "f.bin", "x");
  int32_t a = dtaOpen("f.bin", 0), b = dtaOpen("f.bin", 0), c = dtaOpen("f.bin", 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  dtaClose(b);
  // Slot 2 is the lowest free one while 1 and 3 are still open, so it is handed out again before
  // the numbering grows.
  EXPECT_EQ(dtaOpen("f.bin", 0), b);
  // Reading and writing handles draw on the same numbering: with 1, 2 and 3 in use, the file
  // opened for writing gets 4.
  EXPECT_EQ(dtaOpenWrite("g.bin", 0x10000), 4);
}

TEST_F(Vorpak, PackedFilesReadBackExactly) {
  std::vector<vorpak_writer::Entry> entries;
  // The fixed seed gives the same forty files on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 40; ++i) {
    vorpak_writer::Entry e;
    // The running number keeps the names distinct, while i % 5 spreads the files over five folders
    // so that many entries share a path prefix.
    e.name = "Data\\Dir" + std::to_string(i % 5) + "\\file" + std::to_string(i) + ".bin";
    // The first file is empty, to cover an entry of size zero. The others have random sizes up to
    // 2999 bytes.
    e.bytes.resize(i == 0 ? 0 : rng() % 3000);
    for (auto& b : e.bytes) b = static_cast<uint8_t>(rng());
    entries.push_back(std::move(e));
  }
  ASSERT_TRUE(dtaCreate(Pack("big.dta", entries).c_str()));
  for (const auto& e : entries) {
    std::vector<uint8_t> got;
    ASSERT_TRUE(dtaReadWhole(e.name.c_str(), got)) << e.name;
    EXPECT_EQ(got, e.bytes) << e.name;
  }
}

TEST_F(Vorpak, WriterRefusesNamesTheArchiveCannotHold) {
  // One character over the limit and exactly at the limit, so the test pins the boundary itself:
  // the longer name is refused and the shorter one is packed.
  const std::string long_name(vorpak_format::kMaxNameLength + 1, 'n');
  const std::string max_name(vorpak_format::kMaxNameLength, 'n');
  struct Case {
    std::vector<std::string> names;
    bool ok;
  } cases[] = {
      {{"a.txt", "A.TXT"}, false},        // differ only in case
      {{"d\\a.txt", "d//a.txt"}, false},  // differ only in separators
      {{"..\\a.txt"}, false},
      {{"\\a.txt"}, false},
      {{""}, false},
      {{long_name}, false},
      {{max_name, "d/a.txt"}, true},
  };
  for (const auto& c : cases) {
    std::vector<vorpak_writer::Entry> entries;
    for (const auto& n : c.names) entries.push_back({n, fixtures::TextBytes("x")});
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_EQ(vorpak_writer::Build(entries, std::nullopt, out, &error), c.ok) << c.names[0];
    // A refusal must come with a reason, because the caller has nothing else to report.
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST_F(Vorpak, PackFolderSkipsTheArchiveItselfAndReadsBack) {
  HostFile(dir_ / "src" / "Tables" / "Version.txt", "en");
  HostFile(dir_ / "src" / "maps" / "x.bmp", "BM");
  const std::string out = (dir_ / "src" / "out.dta").string();
  HostFile(out, "old archive");  // lies in the folder being packed
  std::string error;
  size_t count = 0;
  ASSERT_TRUE(vorpak_writer::PackFolder((dir_ / "src").string(), out, std::nullopt, &error, &count))
      << error;
  // Three files lie in the folder, but the archive being written is not one of them as far as the
  // count goes. Without that rule the old out.dta would be packed into its own replacement.
  EXPECT_EQ(count, 2u);
  ASSERT_TRUE(dtaCreate(out.c_str()));
  EXPECT_EQ(ReadAll("tables\\version.txt"), "en");
  EXPECT_EQ(ReadAll("MAPS\\X.BMP"), "BM");
  EXPECT_EQ(ReadAll("out.dta"), "<none>");
  // A source folder that does not exist is a failure, not an empty archive.
  EXPECT_FALSE(vorpak_writer::PackFolder((dir_ / "nowhere").string(), out, std::nullopt, &error));
}

TEST_F(Vorpak, KeyedArchiveOpensOnlyWithTheMatchingPair) {
  const vorpak_writer::KeyPair key{0xDEADBEEFu, 0x13572468u};
  auto image = Image({{"secret.txt", fixtures::TextBytes("s")}}, key);
  // The pair itself is not stored, in either byte order.
  for (uint32_t v : {key.key1, key.key2}) {
    ByteWriter w;
    w.U32(v);
    EXPECT_EQ(std::search(image.begin(), image.end(), w.Data().begin(), w.Data().end()),
              image.end());
  }
  vorpak_archive* a = dtaCreate(WriteImage("k.dta", image).c_str());
  ASSERT_TRUE(a);
  // With this loose copy in place, a search that passed over the locked archive would succeed and
  // read "loose". The -1 below shows that the search stops there.
  HostFile(root_ / "secret.txt", "loose");

  EXPECT_EQ(dtaOpen("secret.txt", 0), -1);  // no key yet: refused, not taken from the loose file
  EXPECT_TRUE(a->IsLocked());
  // Wrong by a single bit in the second half of the pair.
  a->SetKey(key.key1, key.key2 ^ 1);
  EXPECT_EQ(dtaOpen("secret.txt", 0), -1);
  // The right values in the wrong order, which shows that the two halves are not interchangeable.
  a->SetKey(key.key2, key.key1);
  EXPECT_EQ(dtaOpen("secret.txt", 0), -1);
  EXPECT_TRUE(a->IsLocked());
  // The right pair still works after two wrong ones, so a failed attempt does not lock the archive
  // for good.
  a->SetKey(key.key1, key.key2);
  EXPECT_FALSE(a->IsLocked());
  EXPECT_EQ(ReadAll("secret.txt"), "s");

  // A key given to an archive without one changes nothing.
  vorpak_archive* plain =
      dtaCreate(Pack("p.dta", {{"plain.txt", fixtures::TextBytes("p")}}).c_str());
  ASSERT_TRUE(plain);
  plain->SetKey(1, 2);
  EXPECT_FALSE(plain->IsLocked());
  EXPECT_EQ(ReadAll("plain.txt"), "p");
}

TEST_F(Vorpak, FolderWorksAsAnArchive) {
  HostFile(dir_ / "dev" / "Tables" / "CarIndex.def", "dev-car");
  vorpak_archive* dev = dtaCreate((dir_ / "dev").c_str());
  ASSERT_TRUE(dev);
  dev->SetKey(1, 2);  // ignored for folders
  ASSERT_TRUE(dtaCreate(Pack("a.dta", {{"tables/carindex.def", fixtures::TextBytes("packed")},
                                       {"x.txt", fixtures::TextBytes("x")}})
                            .c_str()));
  EXPECT_EQ(ReadAll("tables\\carindex.def"), "dev-car");  // registered first
  EXPECT_EQ(ReadAll("x.txt"), "x");
  // Contrast this with a locked archive, which ends the search: a file missing from a folder only
  // makes the lookup move on to the next archive.
  fs::remove(dir_ / "dev" / "Tables" / "CarIndex.def");
  EXPECT_EQ(ReadAll("tables\\carindex.def"), "packed");  // gone since: the search goes on
}

// ---- corrupt archives ----

struct RawEntry {
  // Counted from the start of the file, not from the start of the data, so a valid offset has to
  // include the header and the whole table.
  uint64_t offset;
  uint32_t size;
  std::string name;
  // When false, the zero byte after the name is left out, and a reader looking for it runs into
  // the end of the table.
  bool terminated = true;
};

// Writes an archive without checking anything, so it can produce images that vorpak_writer refuses
// to build. The fields ahead of the table add up to 28 bytes: 8 for the magic, 2 and 2 for version
// and flags, 4 and 4 for count and table size, and 8 zero bytes.
std::vector<uint8_t> RawArchive(const std::vector<RawEntry>& entries,
                                uint32_t count_override = UINT32_MAX, int64_t table_size_delta = 0,
                                uint16_t version = vorpak_format::kVersion, uint16_t flags = 0,
                                size_t data_bytes = 16) {
  // The table is built first because its size has to be written into the header in front of it.
  ByteWriter table;
  for (const auto& e : entries) {
    table.U64(e.offset);
    table.U32(e.size);
    if (e.terminated)
      table.CString(e.name);
    else
      table.Bytes(e.name.data(), e.name.size());
  }
  ByteWriter w;
  w.Bytes(vorpak_format::kMagic, 8);
  w.U16(version);
  w.U16(flags);
  // UINT32_MAX means "use the real count", so that one value cannot itself be forced into the
  // header.
  w.U32(count_override != UINT32_MAX ? count_override : static_cast<uint32_t>(entries.size()));
  w.U32(static_cast<uint32_t>(static_cast<int64_t>(table.Size()) + table_size_delta));
  w.U64(0);
  w.Bytes(table.Data());
  // With the default of 16 data bytes, an entry of size 16 at the data start just fits and one of
  // 17 runs past the end.
  w.Zeros(data_bytes);
  return w.Take();
}

TEST_F(Vorpak, CorruptArchivesAreRefused) {
  // The data start of a table holding names of these lengths.
  auto start = [](std::initializer_list<size_t> lens) {
    uint64_t s = vorpak_format::kHeaderSize;
    // One table record is 8 bytes of offset, 4 of size, the name and its closing zero. A
    // one-letter name takes 14 bytes, so d1 lies 14 bytes after the header.
    for (size_t l : lens) s += 8 + 4 + l + 1;
    return s;
  };
  const uint64_t d1 = start({1});
  const std::string long_name(vorpak_format::kMaxNameLength + 1, 'n');
  // Offsets are worked out from the name lengths so that an "outside" refusal does not hide the
  // reason under test. In the overflow case, UINT64_MAX - 2 plus 8 wraps round to 5, which would
  // look like a valid end if the two were simply added. In the "truncated" case the 20-letter name
  // makes a table of 33 bytes, room for two smallest records of 13, so the false count of 2 only
  // shows when the second record is parsed.
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    const char* why;  // nullptr: accepted
  } cases[] = {
      {"valid", RawArchive({{d1, 16, "a"}}), nullptr},
      {"valid empty", RawArchive({}), nullptr},
      {"count larger than the file", RawArchive({{d1, 1, "a"}}, 0x10000000), "more entries"},
      {"count past the last entry", RawArchive({{start({20}), 1, std::string(20, 'a')}}, 2),
       "truncated"},
      {"table longer than the file", RawArchive({{d1, 1, "a"}}, UINT32_MAX, 1000), "table longer"},
      {"table with trailing bytes", RawArchive({{d1 + 1, 1, "a"}}, UINT32_MAX, 1), "trailing"},
      {"offset past the end", RawArchive({{d1 + 17, 0, "a"}}), "outside"},
      {"size past the end", RawArchive({{d1, 17, "a"}}), "outside"},
      {"offset and size overflowing", RawArchive({{UINT64_MAX - 2, 8, "a"}}), "outside"},
      {"offset inside the table", RawArchive({{d1 - 4, 4, "a"}}), "outside"},
      {"unterminated name", RawArchive({{start({6}), 1, "abcdef", false}}), "unterminated"},
      {"over-long name", RawArchive({{start({long_name.size()}), 1, long_name}}), "over-long"},
      {"empty name", RawArchive({{start({0, 4}), 1, ""}, {start({0, 4}), 1, "abcd"}}),
       "not a normalised"},
      {"duplicate names", RawArchive({{start({1, 1}), 1, "a"}, {start({1, 1}), 1, "A"}}),
       "duplicate"},
      {"backslash name", RawArchive({{start({3}), 1, "a\\b"}}), "not a normalised"},
      {"name leaving the root", RawArchive({{start({4}), 1, "../a"}}), "not a normalised"},
      {"unknown version", RawArchive({{d1, 1, "a"}}, UINT32_MAX, 0, 2), "version"},
      {"unknown flags", RawArchive({{d1, 1, "a"}}, UINT32_MAX, 0, vorpak_format::kVersion, 0x8000),
       "flags"},
      {"bad magic", RawArchive({}), "not an archive"},
  };
  // Not const, because the magic case has one bit of its image flipped just before use; RawArchive
  // has no parameter for the magic.
  for (auto& c : cases) {
    if (std::string(c.what) == "bad magic") c.image[0] ^= 0x20;
    // Without this, a reason logged for an earlier case could satisfy the check for the current
    // one.
    debug_log::Clear();
    vorpak_archive* a = dtaCreate(WriteImage("c.dta", c.image).c_str());
    EXPECT_EQ(a != nullptr, c.why == nullptr) << c.what;
    if (c.why) {
      EXPECT_TRUE(debug_log::Contains(c.why)) << c.what;
      // The reason is there for the caller to tell the player.
      EXPECT_NE(dtaLastRefusal().find(c.why), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(dtaLastRefusal(), "") << c.what;
    }
    // The next case rewrites c.dta, so an accepted archive has to be released before its file
    // changes.
    if (a) a->Release();
  }
  // A file that is not there is missing, not refused.
  EXPECT_EQ(dtaCreate((dir_ / "none.dta").c_str()), nullptr);
  // The last case ended in a refusal, so an empty text here shows that a missing file also clears
  // the earlier reason.
  EXPECT_EQ(dtaLastRefusal(), "");
}
TEST_F(Vorpak, EveryTruncationOfAValidArchiveIsRefused) {
  auto image = Image({{"tables\\a.def", fixtures::TextBytes("alpha")},
                      {"b.bin", fixtures::TextBytes("bravo!")},
                      {"c", {}}});
  // The uncut image must be accepted first. Otherwise the refusals below could have some other
  // cause than the missing bytes.
  ASSERT_TRUE(dtaCreate(WriteImage("whole.dta", image).c_str()));
  dtaResetAll();
  // Runs from an empty file to one that lacks only its last byte, so cuts fall in the header, the
  // table and the data.
  for (size_t n = 0; n < image.size(); ++n) {
    std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(dtaCreate(WriteImage("cut.dta", cut).c_str()), nullptr) << n;
  }
}

TEST_F(Vorpak, RandomMutationsNeverReadOutsideTheArchive) {
  const std::vector<std::string> names = {"tables\\a.def", "b.bin", "dir\\c.txt", "d"};
  std::vector<vorpak_writer::Entry> entries;
  // The entries hold 1, 8, 15 and 22 bytes, each filled with its own letter from a to d.
  for (size_t i = 0; i < names.size(); ++i)
    entries.push_back({names[i], std::vector<uint8_t>(i * 7 + 1, static_cast<uint8_t>('a' + i))});
  const auto image = Image(entries);
  std::mt19937 rng(20240607);
  int accepted = 0;
  for (int iter = 0; iter < 400; ++iter) {
    auto m = image;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // Taken from the current size, not the original one, since an earlier edit in this round may
      // have shortened the image.
      size_t at = rng() % m.size();
      switch (rng() % 4) {
        case 0: m[at] = static_cast<uint8_t>(rng()); break;
        case 1: m[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2: m[at] = (rng() & 1) ? 0xff : 0x00; break;
        // Only shortens the image, and keeps at least one byte so that the remainder by m.size()
        // in the next edit never divides by zero.
        case 3: m.resize(std::max<size_t>(1, at)); break;
      }
    }
    vorpak_archive* a = dtaCreate(WriteImage("fuzz.dta", m).c_str());
    // Refusing a damaged image is a good outcome. What the loop tests is that an image which is
    // accepted stays within its bounds.
    if (!a) continue;
    ++accepted;
    for (const auto& n : names) {
      int32_t h = dtaOpen(n.c_str(), 0);
      // An edit in the table may have changed a name, so an entry that cannot be found is no
      // failure.
      if (h < 0) continue;
      int32_t size = dtaSeek(h, 0, 2);
      ASSERT_GE(size, 0);
      ASSERT_LE(static_cast<size_t>(size), m.size());
      ASSERT_EQ(dtaSeek(h, 0, 0), 0);
      // Asks for eight bytes more than the entry holds. A read that did not stop at the end of the
      // entry would return more than size.
      std::vector<uint8_t> buf(static_cast<size_t>(size) + 8);
      EXPECT_EQ(dtaRead(h, buf.data(), static_cast<int32_t>(buf.size())), size);
      dtaClose(h);
    }
    // Released before the next round, which overwrites fuzz.dta and must search only its own
    // archive.
    a->Release();
  }
  // If each mutated image were refused, the checks inside the loop would never run and the test
  // would pass without testing anything.
  EXPECT_GT(accepted, 0);  // data-only edits keep the archive valid
}

TEST_F(Vorpak, ReleasedArchiveFailsItsOpenHandlesCleanly) {
  vorpak_archive* first =
      dtaCreate(Pack("1.dta", {{"f.txt", fixtures::TextBytes("first")}}).c_str());
  vorpak_archive* second = dtaCreate(
      Pack("2.dta", {{"f.txt", fixtures::TextBytes("second")}, {"g.txt", fixtures::TextBytes("g")}})
          .c_str());
  ASSERT_TRUE(first && second);
  HostFile(root_ / "loose.txt", "loose");
  int32_t h1 = dtaOpen("f.txt", 0);
  int32_t h2 = dtaOpen("g.txt", 0);
  int32_t hl = dtaOpen("loose.txt", 0);
  // h1 belongs to this archive, while h2 and hl read from the second archive and from disk. Only
  // h1 may stop working.
  first->Release();
  char buf[8];
  EXPECT_EQ(dtaRead(h1, buf, 1), -1);
  EXPECT_EQ(dtaSeek(h1, 0, 2), -1);
  EXPECT_EQ(dtaRead(h2, buf, 1), 1);
  EXPECT_EQ(dtaRead(hl, buf, 5), 5);
  // A handle whose archive is gone still occupies its slot until it is closed, as the next line
  // shows by getting the same number.
  dtaClose(h1);
  EXPECT_EQ(dtaOpen("g.txt", 0), h1);     // the slot is free again
  EXPECT_EQ(ReadAll("f.txt"), "second");  // the search no longer sees the released archive
}

TEST_F(Vorpak, ResetAllClosesEverything) {
  ASSERT_TRUE(dtaCreate(Pack("1.dta", {{"f.txt", fixtures::TextBytes("packed")}}).c_str()));
  HostFile(root_ / "f.txt", "loose");
  int32_t h = dtaOpen("f.txt", 0);
  int32_t w = dtaOpenWrite("w.txt", 0x10000);
  ASSERT_GE(h, 0);
  ASSERT_GE(w, 0);
  dtaResetAll();
  char c;
  EXPECT_EQ(dtaRead(h, &c, 1), -1);
  EXPECT_EQ(dtaWrite(w, "x", 1), -1);
  // The packed copy hid the loose one until the reset. Reading "loose" now proves that the archive
  // is no longer registered.
  EXPECT_EQ(ReadAll("f.txt"), "loose");
  EXPECT_EQ(dtaOpen("f.txt", 0), 1);  // numbering starts again
}

}  // namespace

namespace {

// Archives held in memory read as the same archive on disk does, refuse the
// same damage, and fail their open handles once released.
TEST_F(Vorpak, ArchivesHeldInMemory) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(vorpak_writer::Build(
      {{"Tables\\a.def", fixtures::TextBytes("table")}, {"b.txt", fixtures::TextBytes("bee")}},
      vorpak_writer::KeyPair{3, 4}, image, &error))
      << error;
  vorpak_archive* packed = dtaCreateInMemory("mem.dta", image);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(dtaOpen("b.txt", 0), -1);  // keyed: locked until the pair is given
  packed->SetKey(3, 4);
  EXPECT_EQ(ReadAll("TABLES/A.DEF"), "table");
  int32_t h = dtaOpen("b.txt", 0);
  ASSERT_GE(h, 0);
  char buf[8];
  EXPECT_EQ(dtaSeek(h, 1, 0), 1);
  // Eight bytes are asked for, but only the two after position 1 of "bee" are left.
  EXPECT_EQ(dtaRead(h, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ee");

  // The name that climbs out of the folder is left out on its own. The folder is still created and
  // its other two files can be read.
  vorpak_archive* folder =
      dtaCreateMemoryFolder("mem", {{"b.txt", fixtures::TextBytes("folder")},
                                    {"Sub/c.bin", fixtures::TextBytes("c")},
                                    {"../out.txt", fixtures::TextBytes("refused")}});
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(ReadAll("b.txt"), "bee");  // registration order
  EXPECT_EQ(ReadAll("sub\\C.BIN"), "c");
  EXPECT_EQ(dtaOpen("out.txt", 0), -1);
  int32_t hc = dtaOpen("sub/c.bin", 0);
  // Both archives go while h and hc are open on them. The handles then fail like those of a
  // released disk archive and are closed afterwards to free their slots.
  folder->Release();
  packed->Release();
  EXPECT_EQ(dtaRead(h, buf, 1), -1);
  EXPECT_EQ(dtaRead(hc, buf, 1), -1);
  dtaClose(h);
  dtaClose(hc);

  // An empty image, one a byte short of the 28 bytes that come before the table, and one that
  // lacks only its last byte.
  for (size_t cut : {size_t{0}, size_t{27}, image.size() - 1}) {
    std::vector<uint8_t> bad(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(dtaCreateInMemory("cut.dta", bad), nullptr) << cut;
  }
}

}  // namespace
