// Least form until the thrown objects are built.
#include "game/objects/shell_case.h"

Y3D_frame* g_shell_case_sounds[3] = {};

C_shell_case::C_shell_case() { type = kActorShellCase; }
C_shell_case::~C_shell_case() = default;

void C_shell_case::SetActive(bool second) { second_pool = second ? 1 : 0; }
