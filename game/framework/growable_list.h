// The game's growable lists: searched from the last element to the first, and
// an element is removed by moving the last one into its place, so the order of
// the others is not kept.
#pragma once

#include <cstddef>
#include <vector>

template <class T, class V>
bool ListContains(const std::vector<T>& list, const V& value) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == value) return true;
  return false;
}

// Moves the last element into place i and shortens the list.
template <class T>
void ListEraseAt(std::vector<T>& list, size_t i) {
  if (i + 1 != list.size()) list[i] = std::move(list.back());
  list.pop_back();
}

// Removes the last element equal to value; false when there is none.
template <class T, class V>
bool ListRemove(std::vector<T>& list, const V& value) {
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] == value) {
      ListEraseAt(list, i);
      return true;
    }
  }
  return false;
}

// Removes every element the predicate accepts; returns how many went.
template <class T, class P>
size_t ListRemoveIf(std::vector<T>& list, P accept) {
  size_t removed = 0;
  for (size_t i = list.size(); i-- > 0;) {
    if (accept(list[i])) {
      ListEraseAt(list, i);
      ++removed;
    }
  }
  return removed;
}

// Removes every element equal to value.
template <class T, class V>
size_t ListRemoveAll(std::vector<T>& list, const V& value) {
  return ListRemoveIf(list, [&](const T& e) { return e == value; });
}
