// Race end: records and progress, the result screens, the podium scene and
// the championship movie. Least form until the results are built: the race's
// times are saved and nothing is shown.
#pragma once

#include <cstdint>

int32_t PlayChampionshipMovie();
void StartPodium();
void EndPodium();
