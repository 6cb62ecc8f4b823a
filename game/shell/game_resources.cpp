/*
 * Holds the game's constant caption and icon tables and hands them out by reference.
 */
#include "game/shell/game_resources.h"

namespace {
const StringResource kStrings[] = {
    {kCaptionStringId, "Kavra"},
};
const IconResource kIcons[] = {
    {kWindowIconId, 32, 32},
};
const ProgramResources kResources{kStrings, kIcons};
}  // namespace

const ProgramResources& GameResources() { return kResources; }
