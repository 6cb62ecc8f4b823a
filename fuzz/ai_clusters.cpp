// The AI clusters (clusters.seg) read through the archives, then asked which
// clusters hold nodes and points, and written back.
#include "game/navigation/ai_clusters.h"

#include "fuzz/support/fuzz_support.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("missions\\m\\clusters.seg", data, size);
  C_ai_clusters table;
  if (!table.LoadFile("missions\\m\\clusters.seg")) return 0;
  const uint32_t count = table.GetCount();
  // Runs four past the count, so with 2 clusters indices 2 to 5 ask GetCluster for ones beyond the
  // end; 64 caps the work per input.
  for (uint32_t i = 0; i < count + 4 && i < 64; ++i) {
    C_ai_cluster* c = table.GetCluster(i);
    if (!c) continue;
    if (!c->nodes.empty()) {
      // The last index, inclusive; on an empty list the subtraction would wrap, hence the check
      // above.
      const uint32_t hi = static_cast<uint32_t>(c->nodes.size() - 1);
      c->ContainsNode(c->nodes[hi / 2], 0, hi);
      c->ContainsNode(c->nodes[0] + 1, 0, hi);
    }
    for (uint32_t s = 0; s < c->GetSubCount(); ++s) {
      uint32_t kind = 0;
      S_ai_sub_object* sub = nullptr;
      c->GetSub(s, kind, sub);
      if (sub) c->IsInside(sub->position);
    }
    uint32_t kind = 0;
    const std::vector<uint8_t>* shape = nullptr;
    c->GetShape(kind, shape);
  }
  ByteWriter out;
  table.Serialize(out);
  // Loads into the table that is already filled; the result is ignored, so only a crash or
  // sanitizer report counts.
  table.LoadBytes(out.Data(), "written");
  return 0;
}
