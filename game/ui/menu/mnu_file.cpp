/*
 * Converts between the bytes of a menu file and a list of control records. ParseMnu and
 * SerializeMnu handle the record fields in the same order, so a change to one needs the same
 * change in the other. Parsed records are built in a local vector and reach the caller when
 * everything has been read and checked.
 */
#include "game/ui/menu/mnu_file.h"

#include <cmath>

#include "platform/bytes.h"

std::string MenuTagText(uint32_t tag) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(tag >> (24 - 8 * i) & 0xFF);
  return text;
}

bool ParseMnu(std::span<const uint8_t> bytes, std::vector<S_mnu_record>& out, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (bytes.size() > kMaxMnuFileSize) return fail("larger than 1 MiB");
  ByteReader r(bytes);
  if (!r.Skip(8)) return fail("shorter than its 16-byte header");
  const uint32_t count = r.U32();
  if (!r.Skip(4)) return fail("shorter than its 16-byte header");
  // Compares by division, which cannot overflow as a 32-bit count * 32 could, and runs before the
  // vector is sized from the file's count.
  if (count > r.Remaining() / kMnuRecordSize)
    return fail("claims " + std::to_string(count) + " records, the file holds " +
                std::to_string(r.Remaining() / kMnuRecordSize));
  std::vector<S_mnu_record> records(count);
  for (uint32_t i = 0; i < count; ++i) {
    S_mnu_record& rec = records[i];
    rec.id = r.S32();
    rec.tag = r.U32();
    rec.x = r.F32();
    rec.y = r.F32();
    rec.width = r.F32();
    rec.height = r.F32();
    rec.text_id = r.S32();
    rec.flags = r.U32();
    for (float v : {rec.x, rec.y, rec.width, rec.height})
      if (!std::isfinite(v))
        return fail("record " + std::to_string(i) + " has a position or size that is no number");
  }
  if (!r.Ok()) return fail("cut short");
  out = std::move(records);
  return true;
}

std::vector<uint8_t> SerializeMnu(std::span<const S_mnu_record> records) {
  ByteWriter w;
  // The six characters and the 16-bit version fill the eight bytes that ParseMnu skips first.
  for (char c : {'K', 'V', 'M', 'N', 'U', '\0'}) w.U8(static_cast<uint8_t>(c));
  w.U16(1);
  w.U32(static_cast<uint32_t>(records.size()));
  w.U32(kMnuRecordSize);
  for (const S_mnu_record& rec : records) {
    w.S32(rec.id);
    w.U32(rec.tag);
    w.F32(rec.x);
    w.F32(rec.y);
    w.F32(rec.width);
    w.F32(rec.height);
    w.S32(rec.text_id);
    w.U32(rec.flags);
  }
  return w.Take();
}
