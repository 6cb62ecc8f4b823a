// What an index made from a list of the mission (a tick list, the traffic's
// slots) remembers of it: its length and its last entry, so that an entry
// added, removed or swapped for another tells the index to make itself again.
#pragma once

#include <cstddef>
#include <vector>

struct S_tick_list_mark {
  size_t size = 0;
  const void* back = nullptr;

  template <class T>
  void Take(const std::vector<T*>& list) {
    size = list.size();
    back = list.empty() ? nullptr : list.back();
  }
  template <class T>
  bool Same(const std::vector<T*>& list) const {
    return size == list.size() && back == (list.empty() ? nullptr : list.back());
  }
};
