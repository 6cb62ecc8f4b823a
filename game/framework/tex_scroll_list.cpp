// Least form until the texture scrolls are built: the list stays empty.
#include "game/framework/tex_scroll_list.h"

C_tex_scroll_list::C_tex_scroll_list() = default;
C_tex_scroll_list::~C_tex_scroll_list() = default;

void C_tex_scroll_list::Tick(int32_t) {}
void C_tex_scroll_list::Clear() { count = 0; }
