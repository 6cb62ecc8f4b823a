// Names read from profiles and save games that become file names or cache
// patterns (mission names, model and sound files, music streams) pass this
// check before use: a damaged or hand-made file must not reach outside the
// game's folders or widen a cache search.
#pragma once

#include <string_view>

// True for a non-empty relative name: no leading separator, no drive (':'),
// no ".." element, no wildcard ('*', '?') and no control character.
bool IsSafeDataName(std::string_view name);
