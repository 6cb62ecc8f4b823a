#include "game/framework/frame_tree.h"

#include <string>
#include <vector>

#include "tests/platform/y3d_test_util.h"

namespace {

class FrameTree : public y3d_test::EngineTest {
protected:
  // A frame of the kind under the parent, named, with its user text; the link
  // keeps it, so the creator's reference goes.
  Y3D_frame* Add(Y3D_frame* parent, uint32_t kind, const char* name, const char* user_text) {
    Y3D_frame* f = New(kind);
    f->SetName(name);
    f->SetUserText(user_text);
    f->LinkTo(parent);
    f->Release();
    return f;
  }
};

}  // namespace

TEST_F(FrameTree, RoofTagNeedsTheBracketedTextAtFullLength) {
  struct Case {
    const char* text;
    bool collected;
  } cases[] = {
      {"[DEFORM ROOF]", true},  // exactly 11 characters between the brackets
      {"xx [DEFORM ROOF 2] y", true},
      {"[DEFORM ROOFTOP]", true},     // the tag only has to begin the bracket
      {"[DEFORM ROO]", false},        // 12 characters: too short
      {"[DEFORM ROOF", false},        // no closing bracket
      {"[DEFORM ROO]F]xxxx", false},  // the first ']' comes too early
      {"[deform roof]", false},
      {"[DEFORM GLASS]", false},
      {"DEFORM ROOF []", false},
      {"", false},
  };
  Y3D_frame* f = New(Y3DFRAME_VISUAL);
  for (const auto& c : cases) {
    f->SetUserText(c.text);
    std::vector<Y3D_frame*> list;
    EXPECT_EQ(CollectRoofFrames(f, &list), 0) << c.text;
    EXPECT_EQ(list.size(), c.collected ? 1u : 0u) << c.text;
  }
  f->Release();
}

TEST_F(FrameTree, HidesAndShowsOnlyTheRoofVisualsBelow) {
  Y3D_frame* car = New(Y3DFRAME_DUMMY);
  car->SetName("car");
  Y3D_frame* roof = Add(car, Y3DFRAME_VISUAL, "car.roof", "[DEFORM ROOF]");
  Y3D_frame* body = Add(car, Y3DFRAME_DUMMY, "car.body", "[DEFORM ROOF]");  // not a visual
  Y3D_frame* inner = Add(body, Y3DFRAME_VISUAL, "car.roof_in", "[DEFORM ROOF 2]");
  Y3D_frame* glass = Add(car, Y3DFRAME_VISUAL, "car.glass", "[DEFORM GLASS]");

  EXPECT_TRUE(SetFrameTreeVisible(car, true));
  EXPECT_FALSE(roof->IsOn());
  EXPECT_FALSE(inner->IsOn());
  EXPECT_TRUE(body->IsOn());
  EXPECT_TRUE(glass->IsOn());
  EXPECT_TRUE(car->IsOn());

  EXPECT_TRUE(SetFrameTreeVisible(car, false));
  EXPECT_TRUE(roof->IsOn());
  EXPECT_TRUE(inner->IsOn());

  // Nothing tagged below: false, nothing switched.
  glass->SetOn(false);
  EXPECT_FALSE(SetFrameTreeVisible(glass, false));
  EXPECT_FALSE(glass->IsOn());
  EXPECT_FALSE(SetFrameTreeVisible(nullptr, true));
  car->Release();
}
