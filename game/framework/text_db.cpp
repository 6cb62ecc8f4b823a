/*
 * Keeps a language's text file as one block of bytes and answers id lookups with pointers into it.
 * Parse checks the file, copies it and turns its offsets into pointers; FindText searches the
 * entries and GetText adds a fallback for a missing id.
 */
#include "game/framework/text_db.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/bytes.h"

C_text_db g_text_db;

bool C_text_db::Parse(std::span<const uint8_t> bytes) {
  ByteReader r(bytes.data(), bytes.size());
  uint32_t count = r.U32();
  r.U32();
  // Dividing the bytes left avoids the overflow that count * 8 could give.
  if (!r.Ok() || count > r.Remaining() / 8) return false;

  std::vector<Entry> entries(count);
  std::vector<uint32_t> offsets(count);
  for (uint32_t i = 0; i < count; ++i) {
    entries[i].id = r.U32();
    offsets[i] = r.U32();
    if (offsets[i] >= bytes.size()) return false;
  }

  // One zero byte after the file ends every text, even an unterminated last one.
  std::unique_ptr<char[]> block(new (std::nothrow) char[bytes.size() + 1]);
  if (!block) return false;
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
  block[bytes.size()] = 0;
  for (uint32_t i = 0; i < count; ++i) entries[i].text = block.get() + offsets[i];

  // The members change only after the checks and the allocation have succeeded, so a failed parse
  // keeps the old texts.
  block_ = std::move(block);
  entries_ = std::move(entries);
  return true;
}

const char* C_text_db::FindText(uint32_t id) const {
  // Needs ascending ids, an order Parse takes from the file as it is.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const Entry& e, uint32_t v) { return e.id < v; });
  return it != entries_.end() && it->id == id ? it->text : nullptr;
}

const char* C_text_db::GetText(uint32_t id) const {
  const char* t = FindText(id);
  return t ? t : " ";
}

void C_text_db::Free() {
  block_.reset();
  // The swap gives the memory back, which clear() need not do.
  std::vector<Entry>().swap(entries_);
}

void TextDbFileName(uint16_t code, char (&out)[21]) {
  // The literal fills the 21 bytes exactly, its zero included; the two x are at 14 and 15.
  std::memcpy(out, "tables\\textdb_xx.def", sizeof(out));
  out[14] = static_cast<char>(code >> 8);
  out[15] = static_cast<char>(code & 0xff);
}
