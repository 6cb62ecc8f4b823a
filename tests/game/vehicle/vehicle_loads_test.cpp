// Seat loads and the identification of deformable parts across instances
// of a model.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/y3d_frame.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

class VehicleLoads : public vehicle_test::VehicleTest {};

}  // namespace

TEST_F(VehicleLoads, SeatLoadsMoveTheCentreOfMassAndRaiseTheInertia) {
  C_vehicle& v = Bind(fixtures::TestCarParts());
  const S_vector base = v.motion.base_com;
  const float base_inv[3] = {v.motion.base_inv_inertia[0], v.motion.base_inv_inertia[1],
                             v.motion.base_inv_inertia[2]};
  v.SetSeatWeight(0, 0.0f);
  EXPECT_EQ(v.motion.com_local, base);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v.motion.inv_inertia[k], base_inv[k]);
  EXPECT_EQ(v.motion.keep_awake, 1);

  // One person in seat 1 with seat 0 empty: the load point is seat 1's.
  v.SetSeatWeight(1, 80.0f);
  const S_vector seat1(0.4f, 0.7f, -0.1f);
  const S_vector d = (seat1 - base) * 80.0f / (80.0f + 1400.0f);
  EXPECT_EQ(v.motion.com_local, base + d);
  for (int k = 0; k < 3; ++k)
    EXPECT_FLOAT_EQ(v.motion.inv_inertia[k],
                    1.0f / (1.0f / base_inv[k] + 80.0f * d.LengthSquared()));
  EXPECT_EQ(v.motion.mass, 1400.0f);  // the weight stays the empty car's
  EXPECT_EQ(v.motion.weight_force.y, -14000.0f);

  // Two equal loads: halfway between the seats.
  v.SetSeatWeight(0, 80.0f);
  const S_vector middle(0.0f, 0.7f, -0.1f);
  EXPECT_EQ(v.motion.com_local, base + (middle - base) * 160.0f / (160.0f + 1400.0f));
  // A seat that does not exist changes nothing.
  const S_vector before = v.motion.com_local;
  v.SetSeatWeight(2, 500.0f);
  v.SetSeatWeight(-1, 500.0f);
  EXPECT_EQ(v.motion.com_local, before);
  // A load that would cancel the others out, or is no number, is refused:
  // the centre of mass and the inertia stay finite and as they were.
  for (float bad : {-80.0f, std::nanf(""), INFINITY}) {
    v.SetSeatWeight(1, bad);
    EXPECT_EQ(v.motion.com_local, before) << bad;
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(v.motion.inv_inertia[k])) << bad;
  }
  // A negative ballast that cancels the seats leaves the load point in place.
  v.loads.ballast.push_back(S_vehicle_ballast{});
  v.loads.ballast.back().position = S_vector(0, 0, 2);
  v.loads.ballast.back().weight = -160.0f;
  v.SetSeatWeight(0, 80.0f);
  EXPECT_TRUE(std::isfinite(v.motion.com_local.x) && std::isfinite(v.motion.com_local.z));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(v.motion.inv_inertia[k]));
  v.loads.ballast.pop_back();
}

TEST_F(VehicleLoads, PackedPointsRoundTripWithinAQuantum) {
  C_vehicle& v = Bind(fixtures::TestCarParts());
  const S_vector size = v.box_size;
  const S_vector low = -v.box_offset;
  // 32 bits: 10 for x and y, 12 for z; the far corner sets them all.
  const S_vector high = low + size;
  EXPECT_EQ(v.PackPoint(32, &high), 0xFFFFFFFFu);
  EXPECT_EQ(v.PackPoint(32, &low), 0u);
  const struct {
    int32_t bits;
    S_vector point;
  } cases[] = {
      {32, {0.3f, 0.6f, -1.7f}},
      {32, {-0.85f, 1.1f, 2.0f}},
      {24, {0.1f, 0.2f, 0.3f}},
      {16, {0.5f, 0.9f, -1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    const uint32_t n = static_cast<uint32_t>(c.bits / 3), m = n + static_cast<uint32_t>(c.bits % 3);
    const S_vector quantum(size.x / static_cast<float>((1u << n) - 1),
                           size.y / static_cast<float>((1u << n) - 1),
                           size.z / static_cast<float>((1u << m) - 1));
    S_vector back;
    v.UnpackPoint(&back, c.bits, v.PackPoint(c.bits, &c.point));
    // Truncation: the point unpacks at or below itself, within one step.
    EXPECT_LE(back.x, c.point.x + 1e-5f);
    EXPECT_GT(back.x, c.point.x - quantum.x);
    EXPECT_GT(back.y, c.point.y - quantum.y);
    EXPECT_GT(back.z, c.point.z - quantum.z);
    EXPECT_LE(back.z, c.point.z + 1e-5f);
  }
  // A point outside the box is not clamped; an unbound vehicle gives no crash.
  const S_vector far(100.0f, 0, 0);
  EXPECT_NE(v.PackPoint(32, &far), v.PackPoint(32, &high));
  C_vehicle unbound;  // no box: each coordinate truncates to the lowest word
  EXPECT_EQ(unbound.PackPoint(32, &far), 0x80000000u);
}

TEST_F(VehicleLoads, PartNamesHashToWhatFollowsTheLastPoint) {
  C_vehicle& v = Bind(fixtures::TestCarParts());
  std::vector<S_deform_part>& parts = v.damage.deform_parts;
  auto word = [](const char* s) {
    uint32_t w = 0;
    for (int i = 0; i < 4 && s[i]; ++i)
      w |= static_cast<uint32_t>(static_cast<uint8_t>(s[i])) << (8 * i);
    return w;
  };
  const struct {
    const char* name;
    uint32_t hash;
  } cases[] = {
      {"testcar.l", 0x6Cu},
      {"a.b.lamp", word("lamp")},  // only after the last point
      {"DOORS", word("DOOR") ^ word("S")},
      {"testcar.WINDOW00", word("WIND") ^ word("OW00")},
      {"testcar.", C_vehicle::kNoPartHash},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    parts[0].frame->SetName(c.name);
    EXPECT_EQ(v.GetPartNameHash(0), c.hash);
  }
  EXPECT_EQ(v.GetPartNameHash(-1), C_vehicle::kNoPartHash);
  EXPECT_EQ(v.GetPartNameHash(static_cast<int32_t>(parts.size())), C_vehicle::kNoPartHash);

  // The same part of another car of the model; of two equal names the
  // higher index.
  C_vehicle& a = Bind(fixtures::TestCarParts());
  C_vehicle& b = Bind(fixtures::TestCarParts());
  const int32_t count = static_cast<int32_t>(a.damage.deform_parts.size());
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(a.FindPartByNameHash(b.GetPartNameHash(i)), i);
  a.damage.deform_parts.back().frame->SetName("testcar.BODY");
  EXPECT_EQ(a.FindPartByNameHash(word("BODY")), count - 1);
  EXPECT_EQ(a.FindPartByNameHash(C_vehicle::kNoPartHash), -1);
  EXPECT_EQ(a.FindPartByNameHash(word("none")), -1);
}

TEST_F(VehicleLoads, APackedPointFindsTheNearestPart) {
  C_vehicle& v = Bind(fixtures::TestCarParts());
  std::vector<S_deform_part>& parts = v.damage.deform_parts;
  // Each part is found by its own packed origin, on another car too.
  C_vehicle& other = Bind(fixtures::TestCarParts());
  for (int32_t i = 0; i < static_cast<int32_t>(parts.size()); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v.FindPartByPackedPoint(32, other.PackPartPosition(32, i), 0, false), i);
  }
  // Of two parts at the same distance the higher index wins; kinds and broken
  // parts are skipped when asked.
  const int32_t last = static_cast<int32_t>(parts.size()) - 1;
  SetFramePos(parts[static_cast<size_t>(last)].frame, parts[0].frame->GetPos());
  parts[static_cast<size_t>(last)].frame->Update();
  const uint32_t at_first = v.PackPartPosition(32, 0);
  EXPECT_EQ(v.FindPartByPackedPoint(32, at_first, 0, false), last);
  EXPECT_EQ(v.FindPartByPackedPoint(32, at_first, kPartBody, false), 0);
  parts[static_cast<size_t>(last)].flags = kPartBroken;
  EXPECT_EQ(v.FindPartByPackedPoint(32, at_first, 0, true), 0);
  // Nothing within sqrt(1000) m.
  for (S_deform_part& p : parts) SetFramePos(p.frame, S_vector(0, 0, 40.0f));
  EXPECT_EQ(v.FindPartByPackedPoint(32, at_first, 0, false), -1);
}
