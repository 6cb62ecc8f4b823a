#include "game/framework/chunk_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/framework/chunk_writer.h"
#include "platform/bytes.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"

namespace {

class ChunkFile : public fixtures::DataRootTest {
protected:
  // Writes the bytes as "chunks\test.bin" and opens them.
  void OpenBytes(const std::vector<uint8_t>& bytes) {
    Write("chunks\\test.bin", bytes);
    ASSERT_TRUE(f.Open("chunks\\test.bin"));
  }

  C_chunk_file f;
};

// Walks every chunk the way the game's readers do: children of odd ids are
// descended into, a few bytes of every other chunk read. Returns the number of
// chunks entered; fails the test when the walk does not end.
int Walk(C_chunk_file& f, int depth, int& budget) {
  int n = 0;
  while (f.BytesLeft() > 0) {
    if (--budget < 0) {
      ADD_FAILURE() << "chunk walk does not end";
      return n;
    }
    uint16_t id;
    if (!f.ReadChunk(id)) break;
    ++n;
    if ((id & 1) && depth < 64) {
      n += Walk(f, depth + 1, budget);
    } else {
      uint8_t buf[8];
      f.Read(buf, id % 9);
    }
    f.LeaveChunk();
  }
  return n;
}

}  // namespace

TEST_F(ChunkFile, ReaderLoopVisitsKnownChunksAndSkipsTheRest) {
  C_chunk_writer w;
  w.Begin(0x4C53);
  w.Begin(0x0001);
  w.Out().S16(5);
  w.Out().S16(9);
  w.End();
  w.Begin(0x7777);  // unknown: skipped whole, nested chunk included
  w.String(0x0010, "hidden");
  w.Out().U32(0xDEADBEEF);
  w.End();
  w.String(0x0010, "Frame01");
  w.Begin(0x0020);  // read only partly: LeaveChunk skips the rest
  w.Out().U32(11);
  w.Out().U32(12);
  w.End();
  w.Begin(0x4090);
  w.Out().U32(0x1234);
  w.End();
  w.End();
  OpenBytes(w.Take());

  uint16_t id = 0;
  ASSERT_TRUE(f.ReadChunk(id));
  EXPECT_EQ(id, 0x4C53);
  std::vector<uint16_t> seen;
  int16_t major = 0, minor = 0;
  C_string name;
  uint32_t first = 0, dword = 0;
  while (f.BytesLeft() > 0) {
    ASSERT_TRUE(f.ReadChunk(id));
    seen.push_back(id);
    switch (id) {
      case 0x0001:
        EXPECT_TRUE(f.Read(&major, 2));
        EXPECT_TRUE(f.Read(&minor, 2));
        break;
      case 0x0010: f.ReadString(name); continue;  // ReadString leaves the chunk itself
      case 0x0020: EXPECT_TRUE(f.Read(&first, 4)); break;
      case 0x4090: dword = f.ReadDword(); continue;
    }
    EXPECT_TRUE(f.LeaveChunk());
  }
  EXPECT_EQ(f.Depth(), 1u);
  EXPECT_TRUE(f.LeaveChunk());
  EXPECT_FALSE(f.LeaveChunk());  // no chunk entered
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x0001, 0x7777, 0x0010, 0x0020, 0x4090}));
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 9);
  EXPECT_STREQ(name.c_str(), "Frame01");
  EXPECT_EQ(first, 11u);
  EXPECT_EQ(dword, 0x1234u);
  EXPECT_FALSE(f.ReadChunk(id));  // end of the file
  EXPECT_EQ(f.Depth(), 0u);
  EXPECT_EQ(f.Tell(), static_cast<int32_t>(f.FileSize()));
  EXPECT_TRUE(f.Close());
}

TEST_F(ChunkFile, ReadsAreBoundedByTheChunkAndTheFile) {
  C_chunk_writer w;
  w.Begin(0x0100);
  w.Out().U32(0x11223344);
  w.Out().U8(0x55);
  w.End();
  w.Begin(0x0101);  // size 6: nothing inside
  w.End();
  OpenBytes(w.Take());

  ASSERT_TRUE(f.ReadChunk());
  EXPECT_EQ(f.BytesLeft(), 5);
  uint8_t buf[8];
  std::memset(buf, 0xAA, sizeof(buf));
  EXPECT_FALSE(f.Read(buf, 6));  // one more than is left: nothing read
  EXPECT_EQ(buf[0], 0xAA);
  EXPECT_EQ(f.BytesLeft(), 5);
  EXPECT_TRUE(f.Read(buf, 5));
  EXPECT_EQ(buf[0], 0x44);
  EXPECT_EQ(buf[4], 0x55);
  EXPECT_EQ(f.BytesLeft(), 0);
  EXPECT_TRUE(f.Read(buf, 0));
  EXPECT_FALSE(f.Read(buf, 1));
  EXPECT_TRUE(f.LeaveChunk());

  ASSERT_TRUE(f.ReadChunk());
  EXPECT_EQ(f.BytesLeft(), 0);
  C_string s("old");
  f.ReadString(s);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(f.Depth(), 0u);

  // Outside every chunk the file bounds the read.
  ASSERT_EQ(dtaSeek(f.GetHandle(), 0, 0), 0);
  EXPECT_EQ(f.BytesLeft(), static_cast<int32_t>(f.FileSize()));
  EXPECT_FALSE(f.Read(buf, f.FileSize() + 1));
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_TRUE(f.Read(buf, 6));
}

TEST_F(ChunkFile, NestedChunkLongerThanItsParent) {
  C_chunk_writer w;
  w.RawHeader(0x0001, 6 + 6 + 4);  // parent claims 4 bytes of child contents
  w.RawHeader(0x0002, 6 + 10);     // child claims 10
  for (int i = 0; i < 10; ++i) w.Out().U8(static_cast<uint8_t>(i));
  w.RawHeader(0x0003, 6);
  OpenBytes(w.Take());

  ASSERT_TRUE(f.ReadChunk());
  ASSERT_TRUE(f.ReadChunk());
  uint8_t buf[10];
  EXPECT_TRUE(f.Read(buf, 10));
  EXPECT_TRUE(f.LeaveChunk());
  EXPECT_EQ(f.BytesLeft(), -6);
  EXPECT_FALSE(f.Read(buf, 1));
  EXPECT_TRUE(f.LeaveChunk());
  EXPECT_EQ(f.Tell(), 16);  // the parent's end, inside the child's contents
  uint16_t id;
  ASSERT_TRUE(f.ReadChunk(id));  // bytes 16..21 of the file read as a header
  EXPECT_EQ(id, 0x0504);
}

TEST_F(ChunkFile, LongStringKeeps999CharactersAndEndsAtTheChunkEnd) {
  C_chunk_writer w;
  w.String(0x0010, std::string(1500, 'z'));
  w.Begin(0x0011);
  w.Out().Bytes("abc", 3);  // no terminator: the chunk's end ends the text
  w.End();
  w.RawHeader(0x0012, 6 + 50);  // past the end of the file
  w.Out().Bytes("truncated", 9);
  auto bytes = w.Take();
  OpenBytes(bytes);

  ASSERT_TRUE(f.ReadChunk());
  C_string s = f.ReadString();
  EXPECT_EQ(s.Length(), 999u);
  EXPECT_EQ(f.Tell(), 6 + 1501);
  ASSERT_TRUE(f.ReadChunk());
  EXPECT_STREQ(f.ReadString().c_str(), "abc");
  ASSERT_TRUE(f.ReadChunk());
  EXPECT_STREQ(f.ReadString().c_str(), "");  // a read the file cannot satisfy reads nothing
  EXPECT_EQ(f.Tell(), static_cast<int32_t>(bytes.size()));
}

TEST_F(ChunkFile, HeadersThatWouldRunBackwardsEndTheWalk) {
  // A size below 6 would put the chunk's end before its contents: the usual
  // loop would seek back and read the same header forever.
  for (uint32_t size : {0u, 1u, 5u, 0xFFFFFFFFu, 0x80000000u}) {
    SCOPED_TRACE(size);
    C_chunk_writer w;
    w.Begin(0x4C53);
    w.String(0x0010, "a");
    w.RawHeader(0x0020, size);
    w.Out().U32(0);
    w.End();
    C_chunk_file g;
    Write("bad.bin", w.Take());
    ASSERT_TRUE(g.Open("bad.bin"));
    ASSERT_TRUE(g.ReadChunk());
    int chunks = 0;
    while (g.BytesLeft() > 0 && chunks < 10) {
      int32_t at = g.Tell();
      if (!g.ReadChunk()) {
        EXPECT_EQ(g.Tell(), at);
        break;
      }
      ++chunks;
      g.LeaveChunk();
    }
    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(g.Depth(), 1u);
  }
}

TEST_F(ChunkFile, ClosedAndMissingFilesRefuseEverything) {
  uint8_t buf[4] = {1, 2, 3, 4};
  C_string s("kept");
  EXPECT_FALSE(f.Open("no\\such.bin"));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.GetHandle(), -1);
  EXPECT_FALSE(f.ReadChunk());
  EXPECT_FALSE(f.Read(buf, 1));
  EXPECT_EQ(f.BytesLeft(), 0);
  f.ReadString(s);
  EXPECT_STREQ(s.c_str(), "kept");
  EXPECT_FALSE(f.LeaveChunk());
  EXPECT_FALSE(f.Write(buf, 1));
  EXPECT_FALSE(f.Close());
  EXPECT_FALSE(f.Open(nullptr));

  Write("a.bin", {1, 0, 6, 0, 0, 0});
  ASSERT_TRUE(f.Open("A.BIN"));
  EXPECT_NE(f.GetHandle(), -1);
  EXPECT_FALSE(f.Open("a.bin"));  // refused while open
  EXPECT_FALSE(f.Write(buf, 1));  // not open for writing
  ASSERT_TRUE(f.ReadChunk());
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.Close());
  ASSERT_TRUE(f.Open("a.bin"));
  EXPECT_EQ(f.Depth(), 0u);      // nothing left of the earlier walk
  EXPECT_EQ(f.ReadDword(), 0u);  // no chunk entered: reads nothing
  EXPECT_EQ(f.Tell(), 0);
}

TEST_F(ChunkFile, WriteModeWritesBytesThatReadBack) {
  C_chunk_writer w;
  w.Begin(0x0042);
  w.Out().U32(99);
  w.End();
  auto bytes = w.Take();
  {
    C_chunk_file out;
    ASSERT_TRUE(out.Open("saved\\out.bin", true));
    EXPECT_TRUE(out.IsWriting());
    EXPECT_FALSE(out.ReadChunk());
    EXPECT_TRUE(out.Write(bytes.data(), 4));
    EXPECT_TRUE(out.Write(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4)));
    EXPECT_FALSE(out.Write(nullptr, 3));
  }  // the destructor closes
  ASSERT_TRUE(f.Open("saved\\out.bin"));
  EXPECT_FALSE(f.IsWriting());
  uint16_t id;
  ASSERT_TRUE(f.ReadChunk(id));
  EXPECT_EQ(id, 0x42);
  EXPECT_EQ(f.ReadDword(), 99u);
}

TEST_F(ChunkFile, DeepNestingGrowsTheStack) {
  C_chunk_writer w;
  for (int i = 0; i < 100; ++i) w.Begin(static_cast<uint16_t>(i));
  w.Out().U8(7);
  OpenBytes(w.Take());
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(f.ReadChunk());
  EXPECT_EQ(f.Depth(), 100u);
  EXPECT_EQ(f.BytesLeft(), 1);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(f.LeaveChunk());
  EXPECT_EQ(f.Tell(), static_cast<int32_t>(f.FileSize()));
}

TEST_F(ChunkFile, TruncatedAndMutatedFilesEndTheWalkCleanly) {
  C_chunk_writer w;
  w.Begin(0x0003);
  w.String(0x0010, "name");
  w.Begin(0x0005);
  w.Chunk(0x0022, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  w.Begin(0x0008);
  w.Out().U32(42);
  w.End();
  w.End();
  w.Chunk(0x0030, std::vector<uint8_t>(20, 9));
  w.End();
  auto valid = w.Take();

  auto walk = [&](const std::vector<uint8_t>& bytes) {
    C_chunk_file g;
    Write("walk.bin", bytes);
    ASSERT_TRUE(g.Open("walk.bin"));
    // Header positions differ at every depth, so a walk that ends enters at
    // most depth x size chunks.
    int budget = 64 * static_cast<int>(bytes.size() + 1);
    Walk(g, 0, budget);
    while (g.LeaveChunk()) {
    }
    EXPECT_TRUE(g.Close());
  };
  {
    C_chunk_file g;
    Write("walk.bin", valid);
    ASSERT_TRUE(g.Open("walk.bin"));
    int budget = 100;
    EXPECT_EQ(Walk(g, 0, budget), 6);
  }
  for (size_t n = 0; n <= valid.size(); ++n)
    walk(std::vector<uint8_t>(valid.begin(), valid.begin() + n));
  fixtures::Lcg rng(4242);
  for (int i = 0; i < 300; ++i) walk(fixtures::Mutate(valid, rng));
}
