/*
 * Scripted keyboard, mouse and joystick input is played frame by frame, and the action values that
 * C_controls makes of it are compared with worked-out tables. Start feeds the script, creates the
 * devices it declares and passes them to Init; bindings come after that, since a joystick binding
 * is refused when its device does not exist. Frame then reads the input, updates the devices and
 * lets the controls work out held and pressed values. The detection test leaves out that last step
 * and asks DetectInput directly.
 */
#include "game/presentation/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/text_db.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

constexpr uint16_t kUp = 200, kDown = 208, kKeyI = 23;

S_binding Key(uint16_t code) { return S_binding{0, kBindKeyboard, code, 0}; }
S_binding Mouse(uint16_t code, uint32_t mode = 0) { return S_binding{mode, kBindMouse, code, 0}; }
// Codes for a device fall into ranges: axes from 0, button n at 256 + n, and hats at 512 + 16 *
// hat + direction bits. Joy(512 + 2) is thus the right direction of hat 0.
S_binding Joy(uint16_t code, uint32_t mode = 0, uint32_t device = 0) {
  return S_binding{mode, kBindDevice, code, device};
}

class ControlsTest : public Platform2dTest {
protected:
  void TearDown() override {
    // The controls let go of the devices before the fixture drops its own references, and the base
    // that created the devices is released after them.
    controls_.ReleaseDevices();
    for (YJoy_device* d : devices_) d->Release();
    if (base_) base_->Release();
    Platform2dTest::TearDown();
  }
  // The devices the script declares, handed to Init.
  void Start(std::string_view script) {
    Feed(script);
    ASSERT_TRUE(CreateJoyBase(&base_, nullptr, Graph().GetHWND(), 0, 0));
    for (int i = 0; i < base_->GetNumDevices(); ++i) {
      YJoy_device* d = nullptr;
      ASSERT_TRUE(base_->CreateDevice(&d, i, 1));
      devices_.push_back(d);
    }
    ASSERT_TRUE(controls_.Init(&Graph(), devices_.data(), static_cast<int32_t>(devices_.size())));
  }
  // One frame as the game's loops run it.
  void Frame() {
    // The order matters: the devices and then the controls work on the state that ReadInput has
    // just brought in for this frame.
    Graph().ReadInput();
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) (*it)->Update(1);
    controls_.Update(false);
  }
  float Held(int32_t action) const { return controls_.GetValue(action, 0); }
  float Pressed(int32_t action) const { return controls_.GetValue(action, 1); }

  C_controls controls_;
  YJoy_base* base_ = nullptr;
  std::vector<YJoy_device*> devices_;
};

TEST_F(ControlsTest, InitRefusesAMissingGraphOrDevice) {
  C_controls c;
  EXPECT_FALSE(c.Init(nullptr, nullptr, 0));
  YJoy_device* none[1] = {nullptr};
  EXPECT_FALSE(c.Init(&Graph(), none, 1));
  EXPECT_EQ(c.DeviceCount(), 0);
  EXPECT_TRUE(c.Init(&Graph(), nullptr, 0));
}

TEST_F(ControlsTest, EveryActionOnAKeySeesOnePressedFramePerPress) {
  // The key is already down at the first frame: that counts as one press.
  Start("frame hold=UP repeat=3\nframe\nframe hold=UP,DOWN repeat=2\n");
  const S_binding up = Key(kUp), down = Key(kDown);
  ASSERT_TRUE(controls_.Bind(&up, 0));
  ASSERT_TRUE(controls_.Bind(&up, 33));
  ASSERT_TRUE(controls_.Bind(&down, 2));
  struct Row {
    float held, pressed, down_pressed;
  };
  // UP is down in frames 0 to 2 and again in 4 and 5, so pressed is 1 only in frames 0 and 4.
  // Actions 0 and 33 share the key and must both see it, which fails if reading one action uses up
  // the press.
  const Row rows[] = {{1, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}};
  for (size_t f = 0; f < std::size(rows); ++f) {
    SCOPED_TRACE(f);
    Frame();
    for (int32_t a : {0, 33}) {
      EXPECT_EQ(Held(a), rows[f].held);
      EXPECT_EQ(Pressed(a), rows[f].pressed);
    }
    EXPECT_EQ(Pressed(2), rows[f].down_pressed);
  }
}

TEST_F(ControlsTest, SixtyFourKeysAtMostAndUnbindingFreesASlot) {
  Start("");
  for (uint16_t k = 0; k < kWatchedKeySlots; ++k) {
    // Code 0 is refused as a key, so action k gets key k + 1 and fills slot k. Action 10 therefore
    // holds key 11 in slot 10, the slot that key 100 takes over at the end.
    const S_binding b = Key(static_cast<uint16_t>(k + 1));
    ASSERT_TRUE(controls_.Bind(&b, k));
  }
  const S_binding one_more = Key(100);
  EXPECT_FALSE(controls_.Bind(&one_more, 70));
  S_binding got = one_more;
  EXPECT_TRUE(controls_.GetBinding(&got, 70));
  EXPECT_EQ(got, S_binding{}) << "a failed bind leaves the action unbound";
  const S_binding same = Key(5);
  EXPECT_TRUE(controls_.Bind(&same, 71)) << "a watched key takes no new slot";
  ASSERT_TRUE(controls_.Bind(nullptr, 10));
  EXPECT_TRUE(controls_.Bind(&one_more, 70));
  EXPECT_EQ(controls_.WatchedKeys()[10], 100);
}

TEST_F(ControlsTest, BindingsNoInputCanProduceAreRefusedAndLeaveTheActionUnbound) {
  Start("device axes=2 buttons=4 hats=1\n");
  // 0x1C8 is 256 + 200, so it would pass as UP if the code were cut to its low byte. 512 is a hat
  // without a direction, and device 1 does not exist when the script declares one device. The last
  // two entries have a mode and a kind outside their ranges.
  const S_binding cases[] = {
      Key(0),
      Key(256),
      Key(0x1C8),
      Mouse(3),
      Mouse(5),
      Mouse(1024),
      Joy(8),
      Joy(255),
      Joy(256 + 32),
      Joy(512),
      Joy(512 + 16 * 4 + 1),
      Joy(0, 0, 1),
      S_binding{4, kBindKeyboard, 30, 0},
      S_binding{0, 4, 1, 0},
  };
  for (const S_binding& b : cases) {
    SCOPED_TRACE(testing::Message() << b.kind << " " << b.code << " " << b.direction);
    const S_binding key = Key(30);
    // A valid key goes in first so that the refused binding has something to clear.
    ASSERT_TRUE(controls_.Bind(&key, 3));
    EXPECT_FALSE(controls_.Bind(&b, 3));
    S_binding got = key;
    controls_.GetBinding(&got, 3);
    EXPECT_EQ(got, S_binding{});
    EXPECT_EQ(controls_.WatchedKeys()[0], 0) << "the old key is released once";
  }
  // Binding a key again after those failures still counts it once.
  const S_binding key = Key(30);
  ASSERT_TRUE(controls_.Bind(&key, 3));
  ASSERT_TRUE(controls_.Bind(nullptr, 3));
  EXPECT_EQ(controls_.WatchedKeys()[0], 0);
}

TEST_F(ControlsTest, MouseMovementIsScaledAndSplitByMode) {
  Start("frame mouse=-200,900 wheel=3\nframe mouse=250,0 buttons=3\nframe buttons=3\n");
  controls_.SetAxisScales(400, 400, 400);
  const S_binding x_left = Mouse(kMouseX, 2), x_right = Mouse(kMouseX, 1), y = Mouse(kMouseY),
                  wheel = Mouse(kMouseWheel), b1 = Mouse(kMouseButton1), b2 = Mouse(kMouseButton2);
  for (auto [b, a] :
       {std::pair{&x_left, 0}, {&x_right, 1}, {&y, 2}, {&wheel, 3}, {&b1, 4}, {&b1, 5}, {&b2, 6}})
    ASSERT_TRUE(controls_.Bind(b, a));
  struct Row {
    float x_left, x_right, y, wheel, b1_held, b1_pressed, b2_pressed;
  };
  // With a scale of 400, -200 gives 0.5 in mode 2, 250 gives 0.625 in mode 1, 900 is cut to 1 and
  // a wheel move of 3 gives 0.0075. Both buttons are down for two frames, but pressed shows only
  // in the first of them.
  const Row rows[] = {
      {0.5f, 0, 1, 0.0075f, 0, 0, 0}, {0, 0.625f, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 1, 0, 0}};
  for (size_t f = 0; f < std::size(rows); ++f) {
    SCOPED_TRACE(f);
    Frame();
    EXPECT_FLOAT_EQ(Held(0), rows[f].x_left);
    EXPECT_FLOAT_EQ(Held(1), rows[f].x_right);
    EXPECT_FLOAT_EQ(Held(2), rows[f].y);
    EXPECT_FLOAT_EQ(Pressed(3), rows[f].wheel);
    EXPECT_EQ(Held(4), rows[f].b1_held);
    EXPECT_EQ(Pressed(4), rows[f].b1_pressed);
    EXPECT_EQ(Pressed(5), rows[f].b1_pressed) << "both actions on the button";
    EXPECT_EQ(Pressed(6), rows[f].b2_pressed);
  }
}

TEST_F(ControlsTest, HatAnglesGiveTheirDirectionBits) {
  // Angles are radians clockwise from up, and the bits are 1 up, 2 right, 4 down and 8 left.
  // Between two main directions both bits are set: 0.8 gives 1 + 2 = 3 and 5.5 gives 8 + 1 = 9.
  const struct {
    float angle;
    uint32_t bits;
  } rows[] = {{0.0f, 1},  {0.05f, 1}, {0.8f, 3}, {1.55f, 2}, {2.0f, 6}, {3.14f, 4},
              {4.0f, 12}, {4.7f, 8},  {5.5f, 9}, {0.1f, 1},  {1.6f, 2}, {4.72f, 8}};
  for (const auto& r : rows) EXPECT_EQ(ClassifyHat(r.angle), r.bits) << r.angle;
}

TEST_F(ControlsTest, DeviceAxesButtonsAndHats) {
  Start(
      "device name=\"Wheel\" axes=3 buttons=8 hats=1 axisflags=1,4,4\n"
      "frame joy0.axis0=-0.5 joy0.axis1=0.4 joy0.button3=1 joy0.hat0=1.55\n"
      "frame joy0.hat0=0.8\n"
      "frame joy0.hat0=off joy0.button3=0\n");
  const S_binding left = Joy(0, 2), right = Joy(0, 1), gas = Joy(1, 3), button = Joy(256 + 3),
                  hat_right = Joy(512 + 2), hat_up = Joy(512 + 1), missing = Joy(0, 0, 3);
  for (auto [b, a] :
       {std::pair{&left, 0}, {&right, 1}, {&gas, 2}, {&button, 3}, {&hat_right, 4}, {&hat_up, 5}})
    ASSERT_TRUE(controls_.Bind(b, a));
  EXPECT_FALSE(controls_.Bind(&missing, 6));
  EXPECT_EQ(devices_[0]->GetInputMode(1), kJoyInputOneDirection);
  struct Row {
    float left, right, button_held, button_pressed, hat_right, hat_up;
  };
  // Device values in the script stay until changed, so axis 0 keeps -0.5 in all three frames: 0.5
  // through mode 2, 0 through mode 1. The hat goes from 1.55 (right) to 0.8 (right and up) to off.
  const Row rows[] = {{0.5f, 0, 1, 1, 1, 0}, {0.5f, 0, 1, 0, 1, 1}, {0.5f, 0, 0, 0, 0, 0}};
  for (size_t f = 0; f < std::size(rows); ++f) {
    SCOPED_TRACE(f);
    Frame();
    EXPECT_FLOAT_EQ(Held(0), rows[f].left);
    EXPECT_FLOAT_EQ(Held(1), rows[f].right);
    EXPECT_FLOAT_EQ(Held(2), 0.4f) << "a pedal reads 0..1";
    EXPECT_EQ(Held(3), rows[f].button_held);
    EXPECT_EQ(Pressed(3), rows[f].button_pressed);
    EXPECT_EQ(Held(4), rows[f].hat_right);
    EXPECT_EQ(Held(5), rows[f].hat_up);
  }
}

TEST_F(ControlsTest, ValuesOutsideTheActionsReadZero) {
  Start("frame hold=UP\n");
  const float* values = nullptr;
  // Before the first binding there are no values and the result is -1. Binding action 4 makes room
  // for actions 0 to 4, so the count becomes 5 and action 5 reads 0.
  EXPECT_EQ(controls_.GetValues(&values, 0), -1);
  EXPECT_EQ(controls_.GetValues(&values, 1), -1);
  const S_binding up = Key(kUp);
  ASSERT_TRUE(controls_.Bind(&up, 4));
  EXPECT_FALSE(controls_.Bind(&up, -1));
  Frame();
  EXPECT_EQ(controls_.GetValues(&values, 3), 5);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values[4], 1.0f);
  EXPECT_EQ(controls_.GetValue(-1, 0), 0.0f);
  EXPECT_EQ(controls_.GetValue(5, 0), 0.0f);
  EXPECT_FALSE(controls_.GetBinding(nullptr, 4));
  controls_.ZeroValues();
  EXPECT_EQ(Held(4), 0.0f);
  controls_.ClearValues();
  EXPECT_EQ(controls_.GetValues(&values, 0), -1);
}

TEST_F(ControlsTest, DetectInputReportsTheFirstActiveInputInOrder) {
  Start(
      "device name=\"Pad\" axes=4 buttons=4 hats=1 axisflags=1,5,0,8\n"
      "frame\n"
      "frame joy0.axis0=-0.6\n"
      "frame joy0.axis0=0 joy0.axis1=0.35\n"
      "frame joy0.axis1=0 joy0.axis2=0.8\n"
      "frame joy0.axis2=0 joy0.axis3=0.25\n"
      "frame\n"
      "frame joy0.hat0=4.0 joy0.buttons=0x6\n"
      "frame\n"
      "frame joy0.hat0=off joy0.buttons=0 mouse=0,-11 buttons=6\n"
      "frame mouse=0,-11\n"
      "frame hold=RSHIFT,LCTRL key=A\n"
      "frame key=A\n");
  // The reference of the axes: their positions before the first frame.
  controls_.AcquireAll();
  struct Row {
    uint32_t flags;
    S_binding want;  // kind 0: nothing
  };
  // Row n belongs to frame n of the script. Axis 3 stands at 0.25 in rows 4 and 5, yet is reported
  // only in row 5, where the flags lack 0x80. In row 6 two buttons are down and the lower index
  // wins; the angle 4.0 in row 7 means bits 4 and 8, and the lower bit is reported. In row 10 code
  // 54 comes ahead of the A key, which gives 30 in row 11.
  const Row rows[] = {
      {0, {}},
      {0x3D, Joy(0, 2)},
      {0x3D, Joy(1, 1)},  // a single-direction axis reports from 0.3
      {0x3D, Joy(2, 1)},  // an uncentred axis reports its move from the reference
      {0xBD, {}},
      {0x3D, Joy(3, 1)},  // a stepped axis reports any change
      {0x80, Joy(256 + 1)},
      {0x88, Joy(512 + 4)},
      {0x80, Mouse(kMouseButton2)},
      {0x80, Mouse(kMouseY, 2)},
      {0x80, Key(54)},
      {0x80, Key(30)},
  };
  for (size_t f = 0; f < std::size(rows); ++f) {
    SCOPED_TRACE(f);
    Graph().ReadInput();
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) (*it)->Update(1);
    const S_binding* got = controls_.DetectInput(rows[f].flags, false);
    if (rows[f].want.kind == kBindNone) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(*got, rows[f].want);
    }
  }
}

TEST_F(ControlsTest, BindingNames) {
  Start("device name=\"Wheel\" axes=3 buttons=8 hats=1 axisnames=\"Wheel|Gas|Brake\"\n");
  const S_binding key = Key(kKeyI), gas = Joy(1, 3), button = Joy(256 + 2), hat = Joy(512 + 4),
                  stepped = Joy(255), other = Joy(0, 0, 2), mouse_x = Mouse(kMouseX),
                  wheel = Mouse(kMouseWheel), bad_mouse = Mouse(3), none;
  // Names count from 1 while codes count from 0: 256 + 2 is Button 3, and 512 + 4, the down
  // direction of hat 0, is Hat 1 with no word on the direction. An axis of a device that is not
  // there still gets a text from the database, but axis code 255 and mouse code 3 give null.
  EXPECT_STREQ(controls_.GetBindingName(&key), "I");
  EXPECT_STREQ(controls_.GetBindingName(&gas), "Gas");
  EXPECT_STREQ(controls_.GetBindingName(&button), "Button 3");
  EXPECT_STREQ(controls_.GetBindingName(&hat), "Hat 1");
  EXPECT_EQ(controls_.GetBindingName(&stepped), nullptr);
  EXPECT_EQ(controls_.GetBindingName(&other), g_text_db.GetText(7409));
  EXPECT_EQ(controls_.GetBindingName(&mouse_x), g_text_db.GetText(7406));
  EXPECT_EQ(controls_.GetBindingName(&wheel), g_text_db.GetText(7408));
  EXPECT_EQ(controls_.GetBindingName(&bad_mouse), nullptr);
  EXPECT_EQ(controls_.GetBindingName(&none), nullptr);
  EXPECT_EQ(controls_.GetBindingName(nullptr), nullptr);
}
}  // namespace
