// Weak handles to engine frames.
#include <gtest/gtest.h>

#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"

namespace {

TEST(FrameHandle, GivesTheFrameOnlyWhileItLives) {
  const int32_t live = Y3D_object::LiveCount();
  Y3D_frame_handle none;
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_EQ(Y3D_frame_handle(nullptr).Get(), nullptr);

  Y3D_frame* parent = Y3DNewFrame(Y3DFRAME_DUMMY);
  Y3D_frame* child = Y3DNewFrame(Y3DFRAME_MODEL);
  Y3D_frame_handle a = child, b = child, p = parent;
  ASSERT_EQ(child->LinkTo(parent), Y3D_OK);
  child->Release();  // the link holds it now
  Y3D_frame_handle copy = a;
  EXPECT_EQ(a.Get(), child);
  EXPECT_EQ(static_cast<Y3D_frame*>(b), child);
  EXPECT_EQ(copy->GetType(), Y3DFRAME_MODEL);

  // Holding handles keeps nothing alive: the parent takes the child with it.
  parent->Release();
  EXPECT_EQ(Y3D_object::LiveCount(), live);
  for (const Y3D_frame_handle* h : {&a, &b, &copy, &p}) EXPECT_EQ(h->Get(), nullptr);

  // A new frame at the same address is not the old one.
  Y3D_frame* next = Y3DNewFrame(Y3DFRAME_MODEL);
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(Y3D_frame_handle(next).Get(), next);
  next->Release();
}

}  // namespace
