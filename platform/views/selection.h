#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/views/index_path.h"

namespace views {

// What a list does around a change of its selection.
struct SelectionHooks {
  std::function<bool()> shouldSelect;
  std::function<void(const IndexPath&, bool)> apply;  // shows the new state of one path
  std::function<void(const IndexPath&)> didSelect;
  std::function<void(const IndexPath&)> didDeselect;
};

// A tap on `ip`: with multiple selection a selected path is deselected and any other is added;
// otherwise the path becomes the only selected one (told again when it already was), the others
// deselected first. The delegate may refuse a selection.
inline void tapSelect(std::set<IndexPath>& selected, const IndexPath& ip, bool multiple,
                      const SelectionHooks& hooks) {
  if (multiple && selected.count(ip) != 0) {
    selected.erase(ip);
    hooks.apply(ip, false);
    hooks.didDeselect(ip);
    return;
  }
  if (hooks.shouldSelect && !hooks.shouldSelect()) return;
  if (!multiple) {
    for (IndexPath p : std::vector<IndexPath>(selected.begin(), selected.end())) {
      if (p == ip) continue;
      selected.erase(p);
      hooks.apply(p, false);
      hooks.didDeselect(p);
    }
  }
  selected.insert(ip);
  hooks.apply(ip, true);
  hooks.didSelect(ip);
}

// A selection made by the program, which tells the delegate nothing; nullopt clears it.
inline void selectQuietly(std::set<IndexPath>& selected, std::optional<IndexPath> ip, bool multiple,
                          const std::function<void(const IndexPath&, bool)>& apply) {
  for (IndexPath p : std::vector<IndexPath>(selected.begin(), selected.end())) {
    if ((ip && p == *ip) || (ip && multiple)) continue;
    selected.erase(p);
    apply(p, false);
  }
  if (!ip) return;
  selected.insert(*ip);
  apply(*ip, true);
}

}  // namespace views
