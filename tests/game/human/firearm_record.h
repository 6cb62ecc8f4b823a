// The item record the human tests give their firearms: 8 rounds with 40
// spare, 100 m/s, 30 damage, accuracy 0.9 (flag 0x20 always set). The caller
// adds the animation groups, recoil and action list its test needs.
#pragma once

#include <cstdint>

#include "game/framework/item_tables.h"
#include "game/framework/table_writer.h"

inline C_record_builder& FirearmRecord(C_record_builder& row, const char* model, int32_t kind,
                                       uint32_t flags) {
  return row.Text(item_field::kModelName, item_field::kModelNameWidth, model)
      .U32(item_field::kFlags, flags | 0x20)
      .S32(item_field::kWeaponKind, kind)
      .U32(item_field::kCapacity, 8)
      .U32(item_field::kAmmo2, 40)
      .F32(item_field::kMuzzleSpeed, 100.0f)
      .F32(item_field::kDamage, 30.0f)
      .F32(item_field::kAccuracy, 0.9f);
}
