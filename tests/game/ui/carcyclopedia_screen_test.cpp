// The car encyclopedia: which cars the profile sees, the keys that move
// through cars and variants, the turntable and the camera between its two
// viewpoints, and what closing gives back.
#include "game/ui/carcyclopedia_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

// Drives the screen with small tables and a hand-made scene, then reads its public fields and
// controls. The fixture's SetUp writes the menu and two tables whose rows match by position: the
// car index gives the names, the info file gives the admission bits, variants and text ids. Tests
// that need a turntable or viewpoints make those frames before Open pushes the screen, then send
// keys, mouse moves and ticks straight to it. The car tables, the profile and the menu stack are
// globals, so TearDown has to empty them for the next test.
S_car_record CarcTestCar(const char* name, const char* menu_name) {
  S_car_record r{};
  std::strncpy(r.name, name, 32);
  std::strncpy(r.menu_name, menu_name, 32);
  return r;
}

// Text ids run up from first_text, one per variant value, with the description 50 above. For 100,
// variant 0 shows text 100 and the description is 150. The field constants are byte offsets, hence
// the division by 4 to index the 32-bit words.
S_car_info CarcTestInfo(uint32_t bits, uint32_t variants, uint32_t first_text) {
  S_car_info info{};
  info.words[car_info_field::kVariantCount / 4] = variants;
  info.words[car_info_field::kInfoBits / 4] = bits;
  for (uint32_t v = 0; v < car_info_field::kVariantValueCount; ++v)
    info.words[car_info_field::kVariantValues / 4 + v] = first_text + v;
  info.words[car_info_field::kDescriptionText / 4] = first_text + 50;
  return info;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

class CarcyclopediaTest : public GameScreensTest {
protected:
  void SetUp() override {
    GameScreensTest::SetUp();
    Y3D_scene* scene = game_->GetScene();
    camera_ = static_cast<Y3D_frame*>(Y3DNewFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(static_cast<Y3D_camera*>(camera_));
    // The fixture gives up its own reference only after SetCamera and still reads camera_ later,
    // so it counts on the scene to keep the camera alive.
    camera_->Release();

    WriteMenu(
        "carcyclopedia",
        {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kTextTag, kCarcInfoHelp, 0, 0, 100, 20),
         Rec(MenuTag("vscr"), kCarcDragArea, 100, 100, 400, 300),
         Rec(MenuTag("lstc"), kCarcList, 600, 0, 200, 300),
         Rec(kTextTag, kCarcName, 0, 500, 200, 20), Rec(kTextTag, kCarcVariant, 0, 520, 200, 20),
         Rec(kTextTag, kCarcDescription, 0, 540, 200, 20),
         Rec(kItemTag, kCarcVariantHint, 0, 560, 200, 20)});
    // Rows 0..4; the encyclopedia admits rows 1 (always), 2 (letter A), 4
    // (always, three variants); row 3 needs letter B.
    std::vector<uint8_t> rows;
    const char* names[][2] = {{"none", "None"},
                              {"alfa", "Alfa"},
                              {"beta", "Beta"},
                              {"gamma", "Gamma"},
                              {"delta", "Delta"}};
    for (auto& n : names) Append(rows, CarRecordBytes(CarcTestCar(n[0], n[1])));
    g_game_tables.ParseCarIndex(rows);
    std::vector<uint8_t> infos;
    // Info records carry no name and belong to a car by position alone, so this unused row 0 must
    // stay to keep the others in step with the names above.
    Append(infos, CarInfoBytes(CarcTestInfo(0, 0, 0)));
    Append(infos, CarInfoBytes(CarcTestInfo(0x2000000, 1, 100)));
    Append(infos, CarInfoBytes(CarcTestInfo(0x1, 1, 200)));
    Append(infos, CarInfoBytes(CarcTestInfo(0x2, 1, 300)));
    Append(infos, CarInfoBytes(CarcTestInfo(0x2000000, 3, 400)));
    Write("tables\\carcyclopedia.def", infos);
    // Only bit 0x1 is set: row 2 has it and is admitted, while row 3 has 0x2 and drops out, which
    // leaves 1, 2 and 4.
    g_profile.SetCarMask(0x1);
  }
  // Open screens go first because each may still hold a use of the car info; the second loop then
  // drops whatever uses a failed test left behind. The base TearDown comes last, as the screens
  // were built on what it set up.
  void TearDown() override {
    while (g_menu_top) delete g_menu_top;
    while (g_game_tables.CarInfoUses() > 0) g_game_tables.FreeCarInfo();
    g_game_tables.ParseCarIndex({});
    g_profile.SetCarMask(0);
    GameScreensTest::TearDown();
  }
  // The frame is linked before its reference is released, so the scene owns it and the returned
  // pointer is only borrowed.
  Y3D_frame* SceneFrame(const char* name, const S_vector& pos, const S_vector& dir) {
    Y3D_frame* f = static_cast<Y3D_frame*>(Y3DNewFrame(Y3DFRAME_DUMMY));
    f->SetName(name);
    f->LinkTo(game_->GetScene());
    f->Release();
    SetFramePos(f, pos);
    f->SetDir(dir, 0.0f);
    f->Update();
    return f;
  }
  // The pushed screen belongs to the menu stack. The reference is valid until the screen is closed
  // and a frame has run, or until TearDown deletes it.
  C_carcyclopedia_screen& Open() {
    C_menu_screen::PushScreen(new C_carcyclopedia_screen, 0);
    return *static_cast<C_carcyclopedia_screen*>(g_menu_top);
  }
  // A control without text gives null, which must not reach the std::string constructor.
  static std::string Text(C_carcyclopedia_screen& s, int32_t id) {
    const char* t = s.GetControlText(id);
    return t ? t : "";
  }

  Y3D_frame* camera_ = nullptr;
};

TEST_F(CarcyclopediaTest, OpenListsTheCarsOfTheProfileAndShowsTheFirstOnTheTurntable) {
  Y3D_frame* table = SceneFrame("NGon02", S_vector(0, 0, 0), S_vector(0, 0, 1));
  SceneFrame("autosalon", S_vector(0, 2, -8), S_vector(0, 0, 1));
  C_carcyclopedia_screen& s = Open();
  EXPECT_EQ(s.cars, (std::vector<uint32_t>{1, 2, 4})) << "the mask A plus the shown-always bit";
  ASSERT_EQ(s.names.size(), 3u);
  EXPECT_STREQ(s.names[2], "Delta");
  EXPECT_EQ(Text(s, kCarcName), "Alfa");
  // Car 1 was built with first_text 100, so variant 0 is 100 + 0 and the description 100 + 50.
  EXPECT_EQ(s.GetControlTextId(kCarcVariant), 100);
  EXPECT_EQ(s.GetControlTextId(kCarcDescription), 150);
  EXPECT_FALSE(s.IsControlEnabled(kCarcVariantHint)) << "one variant";
  ASSERT_NE(s.model, nullptr);
  EXPECT_STREQ(s.model->GetName(), "CarcCar");
  EXPECT_EQ(s.model->GetParent(), table);
  // Placed 0.01 below the turntable, then lifted 0.13 by the viewer pose.
  EXPECT_NEAR(s.model->GetPos().y, 0.12f, 1e-6f);
  EXPECT_NEAR(camera_->GetWorldPos().z, -8.0f, 1e-5f) << "the camera on viewpoint A";
  // The field of view is in radians: 1.0471976 is pi / 3, or 60 degrees.
  EXPECT_NEAR(static_cast<Y3D_camera*>(camera_)->fov, 1.0471976f, 1e-6f);
  EXPECT_EQ(g_game_tables.CarInfoUses(), 1);
  s.Close(-1);
  // A closed screen leaves the stack during the next frame, so the use count is read after Frame
  // and s is not touched again.
  Frame();
  EXPECT_EQ(g_game_tables.CarInfoUses(), 0) << "the table is given back";
}

TEST_F(CarcyclopediaTest, KeysMoveThroughEntriesAndVariantsWithinTheirEnds) {
  C_carcyclopedia_screen& s = Open();
  struct Step {
    int32_t key;
    int32_t entry, variant;
  };
  // Up on the first and Down on the last change nothing; Page Up from 1
  // goes to 0; Left on variant 0 shows the last, Right on the last variant 0.
  const Step steps[] = {{200, 0, 0}, {208, 1, 0}, {201, 0, 0}, {207, 2, 0}, {208, 2, 0},
                        {203, 2, 2}, {205, 2, 0}, {205, 2, 1}, {199, 0, 0}, {209, 1, 0},
                        {209, 2, 0}, {73, 1, 0},  {73, 0, 0},  {81, 1, 0}};
  // All steps run on one screen, so each starts where the last one ended and their order matters.
  // Key 199 arrives with variant 1 showing and gives entry 0, variant 0: changing the car also
  // resets the variant.
  for (const Step& step : steps) {
    s.OnKey(step.key, 0);
    EXPECT_EQ(s.entry, step.entry) << "key " << step.key;
    EXPECT_EQ(s.variant, step.variant) << "key " << step.key;
  }
  // Writing the field bypasses the key handling, so ShowCar has to bring the controls in line.
  // Entry 2 is car 4, the one with three variants, hence the enabled hint.
  s.entry = 2;
  s.ShowCar();
  EXPECT_TRUE(s.IsControlEnabled(kCarcVariantHint));
  EXPECT_EQ(s.GetControlInt(kCarcList), 2) << "the list follows";
  // Info mode: the browsing keys do nothing, Enter flips back.
  s.OnKey(28, 0);
  EXPECT_EQ(s.info_mode, 1);
  s.OnKey(200, 0);
  EXPECT_EQ(s.entry, 2);
  // Key 57 leaves the mode that key 28 entered; the roof key is tried only after that.
  s.OnKey(57, 0);
  EXPECT_EQ(s.info_mode, 0);
  s.OnKey(46, 0);
  EXPECT_EQ(s.roof_hidden, 1);
}

TEST_F(CarcyclopediaTest, TheTurntableEasesBackToIdleSpeedAndTheBlendStaysInRange) {
  Y3D_frame* table = SceneFrame("NGon02", S_vector(0, 0, 0), S_vector(0, 0, 1));
  SceneFrame("autosalon", S_vector(0, 2, -8), S_vector(0, 0, 1));
  SceneFrame("autosalon2", S_vector(0, 6, -4), S_vector(0, -1, 1));
  C_carcyclopedia_screen& s = Open();
  // A drag over the area: one degree a pixel, the speed of the drag.
  s.OnMouse(200, 200, 0, 0, 16);
  // The pointer goes 10 pixels right and 20 up in 100 ms with the button held. The angle gains 10
  // degrees on top of the 16 ms of idle turning, the speed is 10 / 0.1 = 100 degrees a second, and
  // the blend may pass 1 until the next tick.
  s.OnMouse(210, 180, 0, 1, 100);
  EXPECT_NEAR(s.angle, 0.016f * C_carcyclopedia_screen::kIdleSpeed + 10.0f, 1e-3f);
  EXPECT_NEAR(s.speed, 100.0f, 1e-3f);
  EXPECT_NEAR(s.blend, 1.1f, 1e-5f);
  // Released: half a second brings the idle speed back.
  s.OnMouse(210, 180, 0, 0, 500);
  EXPECT_NEAR(s.speed, C_carcyclopedia_screen::kIdleSpeed, 1e-3f);
  s.OnTick(16);
  EXPECT_FLOAT_EQ(s.blend, 1.0f) << "clamped";
  // The factor turns degrees into radians. At angle 0 the expected direction is (0, -1) in x and
  // z, which faces viewpoint A at z = -8.
  const float a = s.angle * 0.017453292f;
  const S_vector d = table->GetWorldDir();
  EXPECT_NEAR(d.x, std::sin(a), 1e-4f);
  EXPECT_NEAR(d.z, -std::cos(a), 1e-4f);
  s.blend = 0.0f;
  // A tick of 0 ms turns nothing, so it shows only the effect of the field just written.
  s.OnTick(0);
  EXPECT_NEAR(camera_->GetWorldPos().y, 6.0f, 1e-5f) << "at viewpoint B";
  // The angle wraps at a full turn: 365 - 360 = 5.
  s.angle = 365.0f;
  s.OnTick(0);
  EXPECT_NEAR(s.angle, 5.0f, 1e-4f);
}

TEST_F(CarcyclopediaTest, WithoutCarsOrSceneFramesTheScreenStillWorks) {
  g_profile.SetCarMask(0);
  // The single record has bit 0x1 but not the shown-always bit, so an empty mask admits nothing.
  // The car index from SetUp still stands, which is where the name of car 1 comes from.
  Write("tables\\carcyclopedia.def", CarInfoBytes(CarcTestInfo(0x1, 1, 100)));
  C_carcyclopedia_screen& s = Open();
  EXPECT_TRUE(s.cars.empty());
  EXPECT_EQ(Text(s, kCarcName), "Alfa") << "car 1 with an empty list";
  ASSERT_NE(s.model, nullptr);
  EXPECT_EQ(s.model->GetParent(), static_cast<Y3D_frame*>(game_->GetScene()->GetPrimarySector()));
  const S_vector before = camera_->GetWorldPos();
  // With an empty list there is no next entry, so the Down key must leave entry at 0.
  s.OnKey(208, 0);
  s.OnTick(100);
  EXPECT_EQ(s.entry, 0);
  EXPECT_NEAR(camera_->GetWorldPos().x, before.x, 1e-6f) << "no viewpoints: the camera stays";
}

}  // namespace
}  // namespace ui_test
