// Blend weight of a fraction 0..1 with ease lengths: the motion speeds up
// over the first ease_out of the way and slows down over the last ease_in,
// at a steady speed between.
#pragma once

// The lengths are scaled down when their sum exceeds 1; u is returned as it is
// when their sum is below 0.001.
float EaseInOut(float u, float ease_out, float ease_in);
