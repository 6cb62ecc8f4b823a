// Reader and writer of the morph-group file; see rmorph_format.h.
#include <bit>

#include "game/world/rmorph_format.h"
#include "platform/bytes.h"

std::vector<S_rmorph_file_group> ParseRmorphFile(std::span<const uint8_t> bytes) {
  std::vector<S_rmorph_file_group> groups;
  ByteReader head(bytes);
  const uint32_t total = head.U32();
  const uint32_t version_bits = head.U32();
  const int32_t count = head.S32();
  // Compared as bits: only 0.1 itself passes (not its neighbours, not -0.1).
  if (!head.Ok() || version_bits != std::bit_cast<uint32_t>(kRmorphVersion) ||
      total <= kRmorphHeaderSize)
    return groups;
  // The file names its own size; bytes it does not reach make a short read.
  if (total > bytes.size()) return groups;
  ByteReader r(bytes.subspan(kRmorphHeaderSize, total - kRmorphHeaderSize));
  for (int32_t g = 0; g < count && r.Ok() && !r.AtEnd(); ++g) {
    S_rmorph_file_group group;
    const int32_t n = r.S32();
    group.mode = r.S32();
    group.base_period = r.U32();
    group.period_range = r.U32();
    group.active_count = r.U32();
    group.active_range = r.U32();
    // Every name takes at least its terminator: a count beyond the bytes left
    // cannot be met.
    if (n > 0 && static_cast<uint32_t>(n) > r.Remaining()) r.Fail();
    for (int32_t i = 0; r.Ok() && i < n; ++i) group.frames.push_back(r.CString());
    if (!r.Ok()) break;
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<uint8_t> WriteRmorphFile(const std::vector<S_rmorph_file_group>& groups) {
  ByteWriter body;
  for (const S_rmorph_file_group& g : groups) {
    body.S32(static_cast<int32_t>(g.frames.size()));
    body.S32(g.mode);
    body.U32(g.base_period);
    body.U32(g.period_range);
    body.U32(g.active_count);
    body.U32(g.active_range);
    for (const std::string& name : g.frames) body.CString(name);
  }
  ByteWriter out;
  out.U32(static_cast<uint32_t>(kRmorphHeaderSize + body.Size()));
  out.F32(kRmorphVersion);
  out.S32(static_cast<int32_t>(groups.size()));
  out.Bytes(body.Data().data(), body.Size());
  return out.Take();
}
