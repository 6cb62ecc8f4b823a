// Blend weight of a fraction 0..1 with ease-in and ease-out lengths.
#pragma once

// The lengths are scaled down when their sum exceeds 1; u is returned as it is
// when their sum is below 0.001.
float EaseInOut(float u, float ease_out, float ease_in);
