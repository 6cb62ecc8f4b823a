// What an index made from one of the mission's tick lists remembers of it:
// its length and its last actor, so that an actor added, removed or swapped
// for another tells the index to make itself again.
#pragma once

#include <cstddef>
#include <vector>

class C_actor;

struct S_tick_list_mark {
  size_t size = 0;
  const C_actor* back = nullptr;

  void Take(const std::vector<C_actor*>& list) {
    size = list.size();
    back = list.empty() ? nullptr : list.back();
  }
  bool Same(const std::vector<C_actor*>& list) const {
    return size == list.size() && back == (list.empty() ? nullptr : list.back());
  }
};
