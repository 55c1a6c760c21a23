/*
 * Keeps one constructor per view kind in a map created on first use; registering a kind again
 * replaces its constructor.
 */
#include "pages/ViewFactory.h"

#include <map>
#include <utility>

namespace {

std::map<int16_t, ViewConstructor> &Registry() {
  static std::map<int16_t, ViewConstructor> registry;
  return registry;
}

}  // namespace

void RegisterViewKind(int16_t kind, ViewConstructor make) {
  if (make) {
    Registry()[kind] = std::move(make);
  } else {
    Registry().erase(kind);
  }
}

// The pointer leads into the map and is valid until that kind is erased or the map cleared.
const ViewConstructor *RegisteredViewKind(int16_t kind) {
  auto it = Registry().find(kind);
  return it == Registry().end() ? nullptr : &it->second;
}

void ClearViewKinds() { Registry().clear(); }
