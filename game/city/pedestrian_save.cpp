/*
 * Stores the state of walking pedestrians in a save game and reads it back, as a small head
 * followed by fixed-size records. Fields pass one at a time through the byte reader and writer, so
 * padding in the structs never reaches the blob. Each read function must mirror its write function
 * in order and width; a change to one side alone shifts every field after it.
 */
#include "game/city/pedestrian_save.h"

#include "game/framework/vector_bytes.h"
#include "platform/bytes.h"

void WritePedestrianBlobHead(ByteWriter& out, const S_pedestrian_blob_head& head) {
  out.U8(head.version);
  out.U8(head.selected);
  out.S32(head.active_count);
  out.S32(head.spawn_accumulator);
}

bool ReadPedestrianBlobHead(ByteReader& in, S_pedestrian_blob_head& head) {
  // Checked as a whole before the first field is set, so a short blob leaves head unchanged. The
  // size is 1 + 1 + 4 + 4 bytes.
  if (!in.Has(kPedestrianBlobHeadSize)) {
    in.Fail();
    return false;
  }
  head.version = in.U8();
  head.selected = in.U8();
  head.active_count = in.S32();
  head.spawn_accumulator = in.S32();
  return true;
}

void WritePedestrianRecord(ByteWriter& out, const S_pedestrian_save_record& r) {
  out.U16(r.index);
  out.U8(r.dead);
  WriteVector(out, r.pos);
  WriteVector(out, r.dir);
  WriteVector(out, r.step);
  WriteVector(out, r.prev_pos);
  out.U8(r.in_camera_sector);
  out.F32(r.camera_distance_sq);
  out.S32(r.spawn_grace);
  out.S32(r.node);
  WriteVector(out, r.target);
  out.F32(r.path_width);
  out.S32(r.prev_node);
  // Four points of 12 bytes each take the record from offset 84 to 132, where path_mode follows.
  for (const S_vector& p : r.path_points) WriteVector(out, p);
  out.S32(r.path_mode);
  out.F32(r.opacity);
  out.S32(r.fade);
  out.F32(r.health);
  out.S32(r.anim_state);
  out.S32(r.anim_next);
  out.U8(r.anim_once);
  out.U8(r.anim_next_once);
  out.S32(r.anim_once_left);
  out.S32(r.ground_timer);
  out.S32(r.wait_time);
  out.U8(r.side_step);
  out.S32(r.spare_word);
  out.U8(r.running);
  out.U8(r.standing_point);
  out.U8(r.fleeing);
  out.S32(r.flight_time);
  out.U8(r.cower_kind);
  out.U8(r.reserved);
  out.S32(r.awaited_car_id);
}

bool ReadPedestrianRecord(ByteReader& in, S_pedestrian_save_record& r) {
  // The full 188 bytes must be there before anything is read: the last field starts at 184 and
  // takes 4. A cut record therefore never overwrites part of r.
  if (!in.Has(kPedestrianRecordSize)) {
    in.Fail();
    return false;
  }
  r.index = in.U16();
  r.dead = in.U8();
  r.pos = ReadVector(in);
  r.dir = ReadVector(in);
  r.step = ReadVector(in);
  r.prev_pos = ReadVector(in);
  r.in_camera_sector = in.U8();
  r.camera_distance_sq = in.F32();
  r.spawn_grace = in.S32();
  r.node = in.S32();
  r.target = ReadVector(in);
  r.path_width = in.F32();
  r.prev_node = in.S32();
  for (S_vector& p : r.path_points) p = ReadVector(in);
  r.path_mode = in.S32();
  r.opacity = in.F32();
  r.fade = in.S32();
  r.health = in.F32();
  r.anim_state = in.S32();
  r.anim_next = in.S32();
  r.anim_once = in.U8();
  r.anim_next_once = in.U8();
  r.anim_once_left = in.S32();
  r.ground_timer = in.S32();
  r.wait_time = in.S32();
  r.side_step = in.U8();
  r.spare_word = in.S32();
  r.running = in.U8();
  r.standing_point = in.U8();
  r.fleeing = in.U8();
  r.flight_time = in.S32();
  r.cower_kind = in.U8();
  r.reserved = in.U8();
  r.awaited_car_id = in.S32();
  return in.Ok();
}
