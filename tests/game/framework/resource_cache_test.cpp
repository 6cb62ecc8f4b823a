// The cache algorithm over a fake object kind: what is opened where, what is
// kept, what is dropped, and what the caller hears.
#include "game/framework/resource_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the cache's load, lookup and eviction rules over an in-memory object kind, then checks the
// engine's own caches on real files. The fake cache stands in for file access: it looks paths up
// in a map, logs each open attempt and counts creations and final releases, so a test can tell a
// cache hit from a second read. Load copies a cached object's contents into the caller's object,
// while Get hands out the cached object itself with one more reference. Callback texts collect in
// one global list, which the fixture empties before each test.
struct FakeObject {
  int refs = 1;
  std::string contents;
  bool* freed = nullptr;
};

// Files by full path: the open result and the contents it gives.
struct FakeFile {
  int32_t result;
  std::string contents;
};

class FakeCache : public C_resource_cache<FakeObject> {
public:
  // Clear has to run here, while this class's overrides still exist: once this destructor has
  // finished, virtual calls no longer reach ReleaseObject below.
  ~FakeCache() override { Clear(); }

  FakeObject* CreateObject() override {
    ++created;
    return new FakeObject;
  }
  // Only the contents move. The reference count and the freed flag belong to each object, so a
  // copy never changes who holds the target.
  void CopyInto(FakeObject* target, FakeObject* source) override {
    target->contents = source->contents;
  }

  std::map<std::string, FakeFile> files;
  std::vector<std::string> opened;
  int created = 0;
  int released_to_zero = 0;

protected:
  // The path is logged before the lookup, so missing and failing files show up in opened too. A
  // negative result returns before the object is touched; only a successful open fills it and
  // sends a message.
  int32_t OpenObject(FakeObject* object, const char* path, uint32_t, void* notify) override {
    opened.push_back(path);
    auto it = files.find(path);
    if (it == files.end()) return kResultNoFile;
    if (it->second.result < 0) return it->second.result;
    object->contents = it->second.contents;
    std::string text = "opened " + std::string(path);
    ForwardLoadNotify(Y3DLOAD_MESSAGE, Y3D_arg(text.c_str()), 0, notify);
    return it->second.result;
  }
  int32_t RefCount(const FakeObject* object) const override { return object->refs; }
  void AddRef(FakeObject* object) override { ++object->refs; }
  void ReleaseObject(FakeObject* object) override {
    if (--object->refs == 0) {
      ++released_to_zero;
      // The flag lies outside the object, so a test can still read it after the delete.
      if (object->freed) *object->freed = true;
      delete object;
    }
  }
};

std::vector<std::string> g_messages;
// A plain function has no test object to reach, hence the global list. The context must point to
// an int, which counts the calls.
void Collect(const char* text, void* context) {
  g_messages.push_back(text);
  ++*static_cast<int*>(context);
}

class ResourceCacheTest : public ::testing::Test {
protected:
  // One directory is given without a trailing backslash and one with it; both are joined to file
  // names the same way. Models is searched before Extra.
  void SetUp() override {
    g_messages.clear();
    cache.AddDir("Models");
    cache.AddDir("Extra\\");
  }
  FakeCache cache;
  // This object is not on the heap, so the cache must never take it over: a release down to zero
  // would delete it.
  FakeObject target;
};

TEST_F(ResourceCacheTest, SecondLoadOfANameIsServedFromTheCache) {
  cache.files["Models\\car.y3d"] = {0, "car body"};
  ASSERT_EQ(cache.Load(&target, "car.y3d", 0, nullptr, nullptr), 0);
  EXPECT_EQ(target.contents, "car body");
  FakeObject second;
  EXPECT_EQ(cache.Load(&second, "CAR.Y3D", 0, nullptr, nullptr), 0);
  EXPECT_EQ(second.contents, "car body");
  // A single logged open for two loads shows that the second, in capitals, matched the entry
  // regardless of case.
  EXPECT_EQ(cache.opened, std::vector<std::string>{"Models\\car.y3d"});
  ASSERT_EQ(cache.GetEntries().size(), 1u);
  EXPECT_EQ(cache.GetEntries()[0].name, "car.y3d");
  EXPECT_EQ(cache.GetEntries()[0].object->refs, 1);  // the cache's own copy
}

TEST_F(ResourceCacheTest, PatternRequestTakesTheOldestMatchingEntry) {
  cache.files["Models\\bus.y3d"] = {0, "bus"};
  cache.files["Models\\car2.y3d"] = {0, "car two"};
  cache.files["Models\\car1.y3d"] = {0, "car one"};
  // The load order sets the ages: car2 is older than car1, so "car*" must give "car two" although
  // car1 sorts first.
  for (const char* n : {"bus.y3d", "car2.y3d", "car1.y3d"}) {
    FakeObject o;
    ASSERT_EQ(cache.Load(&o, n, 0, nullptr, nullptr), 0);
  }
  struct Case {
    const char* pattern;
    const char* want;
  } cases[] = {
      {"car*", "car two"}, {"CAR?.y3d", "car two"}, {"b*", "bus"}, {"car1.y3d", "car one"}};
  for (const Case& c : cases) {
    FakeObject o;
    EXPECT_EQ(cache.Load(&o, c.pattern, 0, nullptr, nullptr), 0) << c.pattern;
    EXPECT_EQ(o.contents, c.want) << c.pattern;
  }
  EXPECT_EQ(cache.opened.size(), 3u);  // no pattern went to the files
}

TEST_F(ResourceCacheTest, DirectoriesAreSearchedInOrderAndHardFailuresStop) {
  struct Case {
    // Used only when first_present is true; otherwise the path is left out of the map and the open
    // gives kResultNoFile.
    int32_t first_result;  // result of "Models\x" (absent: no file)
    bool first_present;
    int32_t want;
    std::vector<std::string> want_opened;
    int want_messages;
  } cases[] = {
      // Missing in the first directory, found in the second.
      {0, false, 0, {"Models\\x", "Extra\\x"}, 0},
      // Out of memory and corrupted stop at once, silently.
      {kResultOutOfMemory, true, kResultOutOfMemory, {"Models\\x"}, 0},
      {kResultCorrupted, true, kResultCorrupted, {"Models\\x"}, 0},
      // Any other error goes on to the next directory.
      {static_cast<int32_t>(0x80000005u), true, 0, {"Models\\x", "Extra\\x"}, 0},
  };
  // Each case gets a cache of its own, so neither entries nor logged paths carry over. The cast
  // 0x80000005 is negative and so counts as a failed open, yet the search still reaches Extra and
  // returns 0.
  for (const Case& c : cases) {
    FakeCache fresh;
    fresh.AddDir("Models");
    fresh.AddDir("Extra");
    if (c.first_present) fresh.files["Models\\x"] = {c.first_result, "first"};
    fresh.files["Extra\\x"] = {0, "second"};
    int messages = 0;
    g_messages.clear();
    FakeObject o;
    EXPECT_EQ(fresh.Load(&o, "x", 0, nullptr, &messages), c.want);
    EXPECT_EQ(fresh.opened, c.want_opened);
    EXPECT_EQ(messages, c.want_messages);
  }
}

TEST_F(ResourceCacheTest, FailureTellsTheCallerOnlyWhenItAsked) {
  int messages = 0;
  EXPECT_EQ(cache.Load(&target, "none.y3d", 0, Collect, &messages), kResultNoFile);
  // Two directories were tried but one message arrives, and it carries the name as requested, not
  // a full path.
  ASSERT_EQ(messages, 1);
  EXPECT_EQ(g_messages.back(), "Failed to open file: none.y3d");
  EXPECT_EQ(cache.Load(&target, "none.y3d", 0, nullptr, nullptr), kResultNoFile);
  EXPECT_TRUE(cache.GetEntries().empty());

  // With no directories there is no path to try, so the load fails without a single open.
  FakeCache no_dirs;
  EXPECT_EQ(no_dirs.Load(&target, "a", 0, nullptr, nullptr), kResultNoFile);
  EXPECT_TRUE(no_dirs.opened.empty());
}

TEST_F(ResourceCacheTest, EngineMessage16ReachesTheCallback) {
  cache.files["Models\\a"] = {0, "a"};
  int messages = 0;
  ASSERT_EQ(cache.Load(&target, "a", 0, Collect, &messages), 0);
  EXPECT_EQ(g_messages, std::vector<std::string>{"opened Models\\a"});
  S_load_notify notify{Collect, &messages};
  // The count stays at the 1 from the load: a message numbered 15 is dropped even though the
  // callback is set.
  ForwardLoadNotify(15, Y3D_arg("ignored"), 0, &notify);
  EXPECT_EQ(messages, 1);
}

TEST_F(ResourceCacheTest, FullCacheDropsOnlyTheOldestEntryHeldByTheCacheAlone) {
  // 256 entries, all held elsewhere as well: a new load makes a 257th.
  std::vector<std::unique_ptr<FakeObject>> objects;
  for (int i = 0; i < kResourceCacheLimit; ++i) {
    std::string n = "m" + std::to_string(i);
    cache.files["Models\\" + n] = {0, n};
    FakeObject o;
    ASSERT_EQ(cache.Load(&o, n.c_str(), 0, nullptr, nullptr), 0);
    // A second reference stands for a holder outside the cache, which keeps the newest entry from
    // being dropped by later loads.
    cache.GetEntries().back().object->refs = 2;
  }
  cache.files["Models\\extra"] = {0, "extra"};
  ASSERT_EQ(cache.Load(&target, "extra", 0, nullptr, nullptr), 0);
  EXPECT_EQ(cache.GetEntries().size(), 257u);

  // Two entries become held by the cache alone: the next load drops the
  // older of them only.
  cache.GetEntries()[10].object->refs = 1;
  cache.GetEntries()[3].object->refs = 1;
  cache.files["Models\\more"] = {0, "more"};
  FakeObject o;
  ASSERT_EQ(cache.Load(&o, "more", 0, nullptr, nullptr), 0);
  ASSERT_EQ(cache.GetEntries().size(), 257u);
  // One entry out and one in keeps the size at 257. With m3 gone, every later entry moves down one
  // place, so m4 is at 3 and m10 at 9; m10 survives although the cache alone holds it.
  EXPECT_EQ(cache.GetEntries()[3].name, "m4");
  EXPECT_EQ(cache.GetEntries()[9].name, "m10");
  EXPECT_EQ(cache.GetEntries().back().name, "more");
  for (const auto& e : cache.GetEntries()) e.object->refs = 1;  // let Clear free them
}

TEST_F(ResourceCacheTest, LoadIntoACachedObjectDropsItsEntryFirst) {
  cache.files["Models\\anim"] = {0, "anim"};
  FakeObject* shared = nullptr;
  ASSERT_EQ(cache.Get("anim", &shared, nullptr, nullptr), 0);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->refs, 2);  // the cache's and the caller's
  cache.files["Models\\other"] = {0, "other"};
  // Loading overwrites the shared object. Had its entry stayed, a later request for "anim" would
  // be given the contents of "other".
  EXPECT_EQ(cache.Load(shared, "other", 0, nullptr, nullptr), 0);
  for (const auto& e : cache.GetEntries()) EXPECT_NE(e.object, shared);
  EXPECT_EQ(shared->refs, 1);  // the cache let its reference go
  EXPECT_EQ(shared->contents, "other");
  delete shared;
}

TEST_F(ResourceCacheTest, GetSharesTheCachedObjectAndReleasesFailedOnes) {
  cache.files["Extra\\walk"] = {0, "walk"};
  FakeObject* a = nullptr;
  FakeObject* b = nullptr;
  ASSERT_EQ(cache.Get("walk", &a, nullptr, nullptr), 0);
  ASSERT_EQ(cache.Get("WALK", &b, nullptr, nullptr), 0);
  EXPECT_EQ(a, b);
  // One reference for the cache and one for each of the two callers.
  EXPECT_EQ(a->refs, 3);
  EXPECT_EQ(cache.created, 1);
  // Gives back both callers' references by hand, leaving the cache's own for Clear to release.
  a->refs -= 2;

  int messages = 0;
  // A non-null start value shows that a failed Get writes null itself; the pointer is never
  // followed.
  FakeObject* missing = reinterpret_cast<FakeObject*>(1);
  EXPECT_EQ(cache.Get("gone", &missing, Collect, &messages), kResultNoFile);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(g_messages.back(), "Failed to load file: gone");
  EXPECT_EQ(cache.released_to_zero, 1);  // the new object went again

  cache.files["Models\\big"] = {kResultOutOfMemory, ""};
  EXPECT_EQ(cache.Get("big", &missing, Collect, &messages), kResultOutOfMemory);
  // Still the 1 from "gone": running out of memory is reported by the result alone, though the new
  // object is released as before.
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(cache.released_to_zero, 2);
}

TEST_F(ResourceCacheTest, DirectoriesGetABackslashAndMoveToTheEndWhenAddedAgain) {
  // The directory is already listed as "Models\", so adding it again changes only the order: Extra
  // now comes first.
  cache.AddDir("Models\\");
  EXPECT_EQ(cache.GetDirs(), (std::vector<std::string>{"Extra\\", "Models\\"}));
  cache.RemoveDir("extra");  // case matters
  EXPECT_EQ(cache.GetDirs().size(), 2u);
  // The name matches the stored "Extra\" even without its backslash.
  cache.RemoveDir("Extra");
  EXPECT_EQ(cache.GetDirs(), std::vector<std::string>{"Models\\"});
}

TEST_F(ResourceCacheTest, ClearReleasesEveryEntry) {
  bool freed = false;
  cache.files["Models\\a"] = {0, "a"};
  ASSERT_EQ(cache.Load(&target, "a", 0, nullptr, nullptr), 0);
  // The flag goes on the cache's own copy, not on target, since that copy is what Clear must free.
  cache.GetEntries()[0].object->freed = &freed;
  cache.Clear();
  EXPECT_TRUE(freed);
  EXPECT_TRUE(cache.GetEntries().empty());
}

}  // namespace

// ---- the three caches on the engine ----

#include "platform/vorpak.h"
#include "platform/y3d_model.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_writer.h"
#include "tests/support/archive_dir.h"

namespace {

// Writes a model with one child, hub, at height 0.5; the tests recognise a good copy by that child
// and its position.
class EngineCacheTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    g_model_cache.AddDir("Models");
    Y3D_writer w("model");
    w.Root().Frame("dummy", "hub").Pos({0, 0.5f, 0});
    std::string text = w.Text();
    Write("Models\\wheel.y3d", std::vector<uint8_t>(text.begin(), text.end()));
  }
};

TEST_F(EngineCacheTest, AModelIsReadOnceAndItsCopiesLeadToNoActor) {
  Y3D_frame* first = Y3DNewFrame(Y3DFRAME_MODEL);
  // Reading the file may give any non-negative result, whereas the later hit must return exactly
  // 0.
  ASSERT_GE(g_model_cache.Load(first, "wheel.y3d", 0, nullptr, nullptr), 0);
  ASSERT_EQ(g_model_cache.GetEntries().size(), 1u);
  Y3D_frame* cached = g_model_cache.GetEntries()[0].object;
  ASSERT_EQ(cached->NumChildren(), 1u);
  int cell = 0;
  cached->Children()[0]->SetUserData(&cell);  // as if an actor owned a part

  Remove("Models\\wheel.y3d");  // a hit needs no file
  Y3D_frame* second = Y3DNewFrame(Y3DFRAME_MODEL);
  EXPECT_EQ(g_model_cache.Load(second, "WHEEL.Y3D", 0, nullptr, nullptr), 0);
  ASSERT_EQ(second->NumChildren(), 1u);
  // The child's user data was set on the cached frame, so null here shows that copying leaves it
  // behind.
  EXPECT_EQ(second->Children()[0]->GetUserData(), nullptr);
  EXPECT_EQ(second->Children()[0]->GetPos(), S_vector(0, 0.5f, 0));
  // cell ends with this test, so the cached frame must not keep its address.
  cached->Children()[0]->SetUserData(nullptr);

  int messages = 0;
  Y3D_frame* third = Y3DNewFrame(Y3DFRAME_MODEL);
  EXPECT_EQ(g_model_cache.Load(third, "tyre.y3d", 0, Collect, &messages), Y3DERR_NOFILE);
  EXPECT_EQ(messages, 1);
  for (Y3D_frame* f : {first, second, third}) f->Release();
  EXPECT_EQ(cached->ref_count, 1);  // the cache's own
}

TEST_F(EngineCacheTest, AnimationSetsAreSharedWithTheCaller) {
  g_anim_cache.AddDir("Anims");
  Y3D_writer w("anim");
  w.Root().Set("length", {500});
  std::string text = w.Text();
  Write("Anims\\walk.y3d", std::vector<uint8_t>(text.begin(), text.end()));
  Y3D_anim_set* a = nullptr;
  Y3D_anim_set* b = nullptr;
  ASSERT_GE(g_anim_cache.Get("walk.y3d", &a, nullptr, nullptr), 0);
  // The pattern finds the set already cached by the first call, so both pointers are equal and the
  // count is 3: the cache, a and b.
  ASSERT_EQ(g_anim_cache.Get("walk*", &b, nullptr, nullptr), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->ref_count, 3);
  a->Release();
  b->Release();
}

}  // namespace
