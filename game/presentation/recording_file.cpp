/*
 * Converts recordings between their byte layout and S_recording, in both directions. Parsing runs
 * through the header, the registry, the track directory with its data, the camera keys, the events
 * and the speech block, and checks each announced size against the bytes left before reading. A
 * bad track is dropped and counted, while a bad block refuses the whole recording and leaves the
 * result empty. Serializing builds the blocks in separate writers first, because the header in
 * front of them holds their sizes. Reader and writer must list the same fields in the same order,
 * and the entry size constants must agree with both.
 */
#include "game/presentation/recording_file.h"

#include <cstring>

#include "game/framework/data_files.h"
#include "game/framework/rec_track.h"
#include "game/framework/vector_bytes.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"

namespace {

// A name field of `width` bytes, kept to width - 1 characters (the game's
// fields are zero-terminated).
std::string RepName(ByteReader& in, size_t width) {
  std::string s = in.FixedString(width);
  // A 16-byte field with no zero in it comes back as 15 characters.
  if (s.size() >= width) s.resize(width - 1);
  return s;
}

void RepPutName(ByteWriter& out, const std::string& s, size_t width) {
  // Cuts as RepName does, so a written name reads back the same: 40 characters in a 36-byte field
  // are stored as 35, leaving room for the zero.
  out.FixedString(s.size() >= width ? std::string_view(s).substr(0, width - 1) : s, width);
}

// Three words, three vectors and four floats make the 64 bytes of a camera key. A target key lacks
// roll and fov, which gives 56, and both stay 0 in the result.
S_rep_camera_key RepKey(ByteReader& in, bool camera) {
  S_rep_camera_key k;
  k.time = in.U32();
  k.reserved = in.U32();
  k.flags = in.U32();
  k.pos = ReadVector(in);
  k.tangent_out = ReadVector(in);
  k.tangent_in = ReadVector(in);
  if (camera) {
    k.roll = in.F32();
    k.fov = in.F32();
  }
  k.ease_in = in.F32();
  k.ease_out = in.F32();
  return k;
}

void RepPutKey(ByteWriter& out, const S_rep_camera_key& k, bool camera) {
  out.U32(k.time);
  out.U32(k.reserved);
  out.U32(k.flags);
  WriteVector(out, k.pos);
  WriteVector(out, k.tangent_out);
  WriteVector(out, k.tangent_in);
  if (camera) {
    out.F32(k.roll);
    out.F32(k.fov);
  }
  out.F32(k.ease_in);
  out.F32(k.ease_out);
}

// The header values as read, in file order but without the reserved word. Sizes are in bytes and
// counts in elements; none can be relied on until ParseBody has compared it with the bytes left.
struct S_rep_header {
  uint32_t magic = 0;
  uint32_t registry_size = 0;
  uint32_t track_data_size = 0;
  uint32_t track_count = 0;
  uint32_t camera_key_count = 0;
  uint32_t target_key_count = 0;
  uint32_t event_block_size = 0;
  uint32_t speech_block_size = 0;
};

// Works on a reader that covers just the registry block, so it cannot run into the directory. An
// empty block is accepted and leaves next_anim_id at its default.
E_rep_error ParseRegistry(ByteReader in, S_recording& out) {
  if (in.Size() == 0) return E_rep_error::kNone;
  const uint32_t count = in.U32();
  out.next_anim_id = in.U32();
  // Dividing the space avoids an overflow that multiplying the count could cause. With 104 bytes
  // left two entries fit, so a count of 3 is refused before resize allocates for it.
  if (!in.Ok() || count > in.Remaining() / kRepAnimEntrySize) return E_rep_error::kSize;
  out.anims.resize(count);
  for (S_rep_anim& a : out.anims) {
    a.id = in.U32();
    a.name = RepName(in, 48);
  }
  return E_rep_error::kNone;
}

// Reads the directory and keeps the tracks whose range lies in the data
// block and whose entries can be walked.
void ParseTracks(ByteReader dir, std::span<const uint8_t> data, uint32_t count, S_recording& out) {
  for (uint32_t i = 0; i < count; ++i) {
    S_rep_track t;
    t.actor_frame = RepName(dir, 36);
    t.track_name = RepName(dir, 36);
    for (uint32_t& s : t.entry_size) s = dir.U32();
    t.finished = dir.U32();
    t.end_time = dir.S32();
    t.actor_type = dir.S32();
    const uint32_t size = dir.U32();
    const uint32_t offset = dir.U32();
    // The offset is tested first so that the subtraction cannot wrap. With 100 bytes of data,
    // offset 90 and size 20 are refused, as 10 bytes are left. The whole directory entry has been
    // read by now, so skipping a track leaves dir at the next one.
    if (offset > data.size() || size > data.size() - offset) {
      dbgPrintf("C_recorder: track %s lies outside the track data", t.track_name.c_str());
      ++out.dropped_tracks;
      continue;
    }
    // Each track gets its own copy, so it does not depend on the file's bytes staying in memory.
    t.data.assign(data.begin() + offset, data.begin() + offset + size);
    if (!RepTrackDataValid(t)) {
      dbgPrintf("C_recorder: track %s has a bad entry", t.track_name.c_str());
      ++out.dropped_tracks;
      continue;
    }
    out.tracks.push_back(std::move(t));
  }
}

// The block starts with the byte sizes of its four lists, followed by the lists in the same order.
E_rep_error ParseEvents(ByteReader in, S_recording& out) {
  if (in.Size() == 0) return E_rep_error::kNone;
  uint32_t bytes[4];
  for (uint32_t& b : bytes) b = in.U32();
  if (!in.Ok()) return E_rep_error::kSize;
  // Summed in 64 bits: two sizes of 0x80000000 would add up to 0 in 32 bits and pass the check.
  uint64_t total = 0;
  for (uint32_t b : bytes) total += b;
  if (total > in.Remaining()) return E_rep_error::kSize;
  // Set even when all four lists are empty, so that SerializeRecording writes the block again.
  out.has_events = true;
  ByteReader warp = in.Sub(bytes[0]);
  ByteReader portrait = in.Sub(bytes[1]);
  ByteReader script = in.Sub(bytes[2]);
  ByteReader frame = in.Sub(bytes[3]);
  // The division rounds down: 30 bytes of warp keys give two keys, and the 6 bytes left over are
  // ignored. The next list is not shifted by them, because each list has its own reader.
  out.warps.resize(bytes[0] / kRepWarpKeySize);
  for (S_rep_warp_key& k : out.warps) {
    k.time = warp.U32();
    k.play_time = warp.U32();
    k.rate = warp.F32();
  }
  out.portraits.resize(bytes[1] / kRepPortraitKeySize);
  for (S_rep_portrait_key& k : out.portraits) {
    k.word = portrait.U32();
    k.fade_out = portrait.F32();
    k.fade_in = portrait.F32();
    k.value = portrait.U32();
    k.picture = RepName(portrait, 16);
  }
  out.script_events.resize(bytes[2] / kRepScriptEventSize);
  for (S_rep_script_event& e : out.script_events) {
    e.time = script.U32();
    e.name = RepName(script, 36);
  }
  out.frame_events.resize(bytes[3] / kRepFrameEventSize);
  for (S_rep_frame_event& e : out.frame_events) {
    e.time = frame.U32();
    e.action = frame.U32();
    e.frame = RepName(frame, 32);
  }
  return E_rep_error::kNone;
}

// Unlike the event block, this one starts with element counts, and its three lists are read from
// one reader. Each element must therefore be read in full for the next to start in the right
// place.
E_rep_error ParseSpeech(ByteReader in, S_recording& out) {
  if (in.Size() == 0) return E_rep_error::kNone;
  const uint32_t speech = in.U32();
  const uint32_t subtitles = in.U32();
  const uint32_t morphs = in.U32();
  if (!in.Ok()) return E_rep_error::kSize;
  // One speech event, two subtitles and one morph need 36 + 24 + 44 = 104 bytes. The 64-bit
  // products keep large counts from wrapping to a small need.
  const uint64_t need = uint64_t{speech} * kRepSpeechEventSize +
                        uint64_t{subtitles} * kRepSubtitleEventSize +
                        uint64_t{morphs} * kRepMorphEventSize;
  if (need > in.Remaining()) return E_rep_error::kSize;
  out.speech.resize(speech);
  for (S_rep_speech_event& e : out.speech) {
    e.time = in.U32();
    e.slot = in.U32();
    e.mode = in.S32();
    e.frame = RepName(in, 24);
  }
  out.subtitles.resize(subtitles);
  for (S_rep_subtitle_event& e : out.subtitles) {
    e.time = in.U32();
    e.duration = in.U32();
    e.text_id = in.U32();
  }
  out.morphs.resize(morphs);
  for (S_rep_morph_event& e : out.morphs) {
    e.time = in.U32();
    e.duration = in.U32();
    e.visual = RepName(in, 32);
    in.Read(e.targets, sizeof e.targets);
  }
  return E_rep_error::kNone;
}

// Takes the blocks in file order, each starting where the one before ended.
E_rep_error ParseBody(ByteReader& in, const S_rep_header& h, S_recording& out, bool tracks_only) {
  if (!in.Has(h.registry_size)) return E_rep_error::kShort;
  if (E_rep_error e = ParseRegistry(in.Sub(h.registry_size), out); e != E_rep_error::kNone)
    return e;
  // In 32 bits, 40000000 tracks of 108 bytes would wrap to about 25 million, which a large file
  // could hold.
  const uint64_t dir_size = uint64_t{h.track_count} * kRepDirEntrySize;
  if (dir_size > in.Remaining()) return E_rep_error::kShort;
  ByteReader dir = in.Sub(static_cast<size_t>(dir_size));
  if (!in.Has(h.track_data_size)) return E_rep_error::kShort;
  const std::span<const uint8_t> data = in.Bytes(h.track_data_size);
  ParseTracks(dir, data, h.track_count, out);
  // The later blocks are neither read nor checked, so a file that is damaged there still gives its
  // tracks.
  if (tracks_only) return E_rep_error::kNone;

  const uint64_t keys = uint64_t{h.camera_key_count} * kRepCameraKeySize +
                        uint64_t{h.target_key_count} * kRepTargetKeySize;
  if (keys > in.Remaining()) return E_rep_error::kShort;
  out.camera_keys.resize(h.camera_key_count);
  for (S_rep_camera_key& k : out.camera_keys) k = RepKey(in, true);
  out.target_keys.resize(h.target_key_count);
  for (S_rep_camera_key& k : out.target_keys) k = RepKey(in, false);
  if (!in.Has(h.event_block_size)) return E_rep_error::kShort;
  if (E_rep_error e = ParseEvents(in.Sub(h.event_block_size), out); e != E_rep_error::kNone)
    return e;
  if (!in.Has(h.speech_block_size)) return E_rep_error::kShort;
  return ParseSpeech(in.Sub(h.speech_block_size), out);
}

}  // namespace

// Only the argument is lowered, so kRepNoActor itself must stay in lower case. Just A to Z are
// converted, whatever the locale; "<NONE>" matches.
bool IsNoActorName(const std::string& frame_name) {
  if (frame_name.size() != sizeof kRepNoActor - 1) return false;
  for (size_t i = 0; i < frame_name.size(); ++i) {
    char c = frame_name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kRepNoActor[i]) return false;
  }
  return true;
}

const char* RepErrorText(E_rep_error error) {
  switch (error) {
    case E_rep_error::kNone: return "ok";
    case E_rep_error::kNoFile: return "cannot be read";
    case E_rep_error::kMagic: return "not a recording";
    case E_rep_error::kShort: return "ends inside a block";
    case E_rep_error::kSize: return "a block size does not fit its contents";
    case E_rep_error::kTooLarge: return "too large";
  }
  // Reached by a value outside the enum. Without a default case, compilers can warn when a new
  // error has no text.
  return "?";
}

// Follows the same steps that MakeTrackFrom takes later. An empty track is valid.
bool RepTrackDataValid(const S_rep_track& track) {
  const std::vector<uint8_t>& d = track.data;
  size_t at = 0;
  while (at < d.size()) {
    // The head must be whole before the kind is read from it. With sizes of 8 and 92 for kinds 0
    // and 1, one entry of each fills 100 bytes exactly; a 101st byte is too short for a head, and
    // the track is refused.
    if (d.size() - at < kRecEntryHead) return false;
    const int32_t kind = RecEntryKind(d.data() + at);
    // The kind is signed and indexes entry_size next, so both ends are checked.
    if (kind < 0 || kind >= kRecKinds) return false;
    const uint32_t size = track.entry_size[kind];
    if (!RecEntrySizeFits(size) || size > d.size() - at) return false;
    at += size;
  }
  return true;
}

E_rep_error ParseRecording(std::span<const uint8_t> bytes, S_recording& out, bool tracks_only) {
  out = S_recording{};
  if (bytes.size() > kMaxRecordingFileSize) return E_rep_error::kTooLarge;
  ByteReader in(bytes);
  S_rep_header h;
  h.magic = in.U32();
  // Tested before anything else in the header, so a file under four bytes counts as no recording,
  // not as a short one.
  if (!in.Ok() || h.magic != kRepMagic) return E_rep_error::kMagic;
  h.registry_size = in.U32();
  h.track_data_size = in.U32();
  h.track_count = in.U32();
  in.U32();  // reserved
  h.camera_key_count = in.U32();
  h.target_key_count = in.U32();
  h.event_block_size = in.U32();
  h.speech_block_size = in.U32();
  // Nine words, 36 bytes, have been read; the skip covers the other 60 of the 96 and also catches
  // a header that is cut short.
  if (!in.Skip(kRepHeaderSize - 36)) return E_rep_error::kShort;
  const E_rep_error e = ParseBody(in, h, out, tracks_only);
  if (e == E_rep_error::kNone && !in.Ok()) {
    out = S_recording{};
    return E_rep_error::kShort;
  }
  // Blocks before the bad one may have been filled in already, so the result is emptied.
  if (e != E_rep_error::kNone) out = S_recording{};
  return e;
}

// The inverse of ParseRecording. Tracks the parser dropped are not in rec, so they are missing
// from the output.
std::vector<uint8_t> SerializeRecording(const S_recording& rec) {
  ByteWriter registry;
  // No animations and a next id of 256 is what the parser yields for an absent registry, so
  // nothing needs writing then.
  if (!rec.anims.empty() || rec.next_anim_id != 256) {
    registry.U32(static_cast<uint32_t>(rec.anims.size()));
    registry.U32(rec.next_anim_id);
    for (const S_rep_anim& a : rec.anims) {
      registry.U32(a.id);
      RepPutName(registry, a.name, 48);
    }
  }
  ByteWriter dir, data;
  for (const S_rep_track& t : rec.tracks) {
    RepPutName(dir, t.actor_frame, 36);
    RepPutName(dir, t.track_name, 36);
    for (uint32_t s : t.entry_size) dir.U32(s);
    dir.U32(t.finished);
    dir.S32(t.end_time);
    dir.S32(t.actor_type);
    dir.U32(static_cast<uint32_t>(t.data.size()));
    // The offset is taken before the data is appended: the first track gets 0, and after 200 bytes
    // the second gets 200.
    dir.U32(static_cast<uint32_t>(data.Size()));
    data.Bytes(t.data.data(), t.data.size());
  }
  ByteWriter events;
  if (rec.has_events || !rec.warps.empty() || !rec.portraits.empty() ||
      !rec.script_events.empty() || !rec.frame_events.empty()) {
    events.U32(static_cast<uint32_t>(rec.warps.size() * kRepWarpKeySize));
    events.U32(static_cast<uint32_t>(rec.portraits.size() * kRepPortraitKeySize));
    events.U32(static_cast<uint32_t>(rec.script_events.size() * kRepScriptEventSize));
    events.U32(static_cast<uint32_t>(rec.frame_events.size() * kRepFrameEventSize));
    for (const S_rep_warp_key& k : rec.warps) {
      events.U32(k.time);
      events.U32(k.play_time);
      events.F32(k.rate);
    }
    for (const S_rep_portrait_key& k : rec.portraits) {
      events.U32(k.word);
      events.F32(k.fade_out);
      events.F32(k.fade_in);
      events.U32(k.value);
      RepPutName(events, k.picture, 16);
    }
    for (const S_rep_script_event& e : rec.script_events) {
      events.U32(e.time);
      RepPutName(events, e.name, 36);
    }
    for (const S_rep_frame_event& e : rec.frame_events) {
      events.U32(e.time);
      events.U32(e.action);
      RepPutName(events, e.frame, 32);
    }
  }
  ByteWriter speech;
  // With all three lists empty not even the counts are written; the header then says 0, which
  // ParseSpeech accepts as an absent block.
  if (!rec.speech.empty() || !rec.subtitles.empty() || !rec.morphs.empty()) {
    speech.U32(static_cast<uint32_t>(rec.speech.size()));
    speech.U32(static_cast<uint32_t>(rec.subtitles.size()));
    speech.U32(static_cast<uint32_t>(rec.morphs.size()));
    for (const S_rep_speech_event& e : rec.speech) {
      speech.U32(e.time);
      speech.U32(e.slot);
      speech.S32(e.mode);
      RepPutName(speech, e.frame, 24);
    }
    for (const S_rep_subtitle_event& e : rec.subtitles) {
      speech.U32(e.time);
      speech.U32(e.duration);
      speech.U32(e.text_id);
    }
    for (const S_rep_morph_event& e : rec.morphs) {
      speech.U32(e.time);
      speech.U32(e.duration);
      RepPutName(speech, e.visual, 32);
      speech.Bytes(e.targets, sizeof e.targets);
    }
  }
  ByteWriter out;
  out.U32(kRepMagic);
  out.U32(static_cast<uint32_t>(registry.Size()));
  out.U32(static_cast<uint32_t>(data.Size()));
  out.U32(static_cast<uint32_t>(rec.tracks.size()));
  out.U32(0);
  out.U32(static_cast<uint32_t>(rec.camera_keys.size()));
  out.U32(static_cast<uint32_t>(rec.target_keys.size()));
  out.U32(static_cast<uint32_t>(events.Size()));
  out.U32(static_cast<uint32_t>(speech.Size()));
  out.Zeros(kRepHeaderSize - 36);
  // The blocks must follow in the order ParseBody reads them, since the header stores no positions
  // for them.
  out.Bytes(registry.Data());
  out.Bytes(dir.Data());
  out.Bytes(data.Data());
  for (const S_rep_camera_key& k : rec.camera_keys) RepPutKey(out, k, true);
  for (const S_rep_camera_key& k : rec.target_keys) RepPutKey(out, k, false);
  out.Bytes(events.Data());
  out.Bytes(speech.Data());
  return out.Take();
}

E_rep_error LoadRecordingFile(const char* path, S_recording& out, bool tracks_only) {
  // Emptied here too, because a file that cannot be read does not get as far as ParseRecording.
  out = S_recording{};
  std::vector<uint8_t> bytes;
  if (!path || !ReadDataFile(path, bytes, kMaxRecordingFileSize + 1)) return E_rep_error::kNoFile;
  return ParseRecording(bytes, out, tracks_only);
}

// Sets the size for every kind-1 entry of the track, so earlier ones must be 92 bytes too or the
// walk goes wrong. end_time is left to the caller.
void AppendRepPose(S_rep_track& track, const S_rec_pose& pose) {
  track.entry_size[1] = kRecPoseEntrySize;
  const size_t at = track.data.size();
  track.data.resize(at + kRecPoseEntrySize);
  // The address is taken after resize, which may have moved the data.
  pose.Write(track.data.data() + at);
}

// A dot anywhere counts as an extension: "intro" gets ".rep", "part1.2" does not. A null name
// gives "records\.rep".
std::string RecordingPath(const char* name) {
  std::string path = "records\\";
  path += name ? name : "";
  if (!name || !std::strchr(name, '.')) path += ".rep";
  return path;
}
