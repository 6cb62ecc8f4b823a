// The credits roll.
#pragma once

class C_profile;

// Reads the credits table and runs the roll with its own draw loop.
void ShowCredits(C_profile* profile);
