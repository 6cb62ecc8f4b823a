// The mouse cursor over the game window. Headless there is no pointer to draw;
// the state is kept as the game sets it, so tests can check it. As on the
// original system the pointer shows while it has an image and the display
// count is 0 or more; each hide lowers the count and each show raises it.
#pragma once

// Removes the pointer's image (the pointer disappears whatever the count).
void ClearCursorImage();
void RestoreCursorImage();
// Raises (show) or lowers the display count; returns the new count.
int ChangeCursorDisplayCount(bool show);
bool IsCursorVisible();
int CursorDisplayCount();
// Back to a visible pointer with count 0 (tests).
void ResetCursorState();
