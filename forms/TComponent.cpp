// TObject, TPersistent, TComponent and the registry of component classes.
#include "forms/TComponent.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <typeinfo>

#include "platform/Gbk.h"

namespace forms {

// Provides class names at run time, the ownership of components and the registry of component
// classes. A component has at most one owner, and the owner's list and the component's owner_
// pointer are changed together. Free notifications are links stored on both sides, so whichever
// end goes first can take itself out of the other. The registry keeps its own copies of the class
// records and finds them by upper-cased name.
std::string PlainClassName(const char *mangledName) {
  int status = 0;
  char *demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangledName;
  // The demangler allocates with malloc; after a failure the pointer is null, which free accepts.
  std::free(demangled);
  // Only the last part of a qualified name, ignoring "::" inside template arguments.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    // For "forms::List<std::string>" start becomes 7, and the "::" inside the angle brackets is
    // skipped at depth 1, giving "List<std::string>".
    if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

}  // namespace forms

std::string TObject::ClassName() const { return forms::PlainClassName(typeid(*this).name()); }

// ---- TPersistent ----

void TPersistent::Assign(TPersistent *source) {
  // The source is asked to write itself into this object, so a class can support a copy from
  // either side by overriding Assign or AssignTo.
  if (source) source->AssignTo(this);
}

bool TPersistent::AssignTo(TPersistent *) { return false; }

// ---- TComponent ----

TComponent::TComponent(TComponent *AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  state_ |= csDestroying;
  // Expires the tokens before any other code is called, so a TAliveGuard already reports the
  // component as gone during the notifications.
  alive_.reset();
  // Those who asked are told first, while this component is still whole enough to be
  // compared by address.
  std::vector<TComponent *> notify;
  // The loop walks a local list because a Notification may call RemoveFreeNotification, which
  // would change the member during the walk.
  notify.swap(freeNotifies_);
  for (TComponent *c : notify) {
    auto &back = c->freeNotifies_;
    // Drops the link back to this object; otherwise c would notify a freed component when it goes
    // itself.
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  // owner_ is null here when the owner is deleting its components, since DestroyComponents unlinks
  // each one first.
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string &name) { name_ = name; }

TComponent *TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) return nullptr;
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  const auto &list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent *TComponent::FindComponent(const std::string &name) const {
  // Unnamed components hold an empty name, so an empty search must not match them.
  if (name.empty()) return nullptr;
  for (TComponent *c : components_)
    if (platform::GbkEqualNoCase(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent *component) {
  if (!component || component == this) return;
  // Leaving the old owner first sends its opRemove notice and keeps the component out of two
  // lists.
  if (component->owner_) component->owner_->RemoveComponent(component);
  Insert(component);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent *component) {
  if (!component || component->owner_ != this) return;
  // The notice goes out while the component is still listed and owned, so handlers can still ask
  // for its owner or index.
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent *component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent *component) {
  components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  // The list is read afresh each time round, because a destructor may remove or free other owned
  // components.
  while (!components_.empty()) {
    TComponent *c = components_.back();
    Remove(c);
    delete c;
  }
}

void TComponent::FreeNotification(TComponent *component) {
  if (!component || component == this) return;
  // Both links are added and removed together, so testing one side is enough to prevent
  // duplicates.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
    component->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent *component) {
  if (!component) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
  auto &back = component->freeNotifies_;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Notification(TComponent *component, TOperation operation) {
  // Insertions stop at the owner; only removals are passed down to the owned components.
  if (operation != opRemove) return;
  // Children of this component (when it owns them) hear about each other's removal too.
  for (TComponent *c : components_)
    if (c != component) c->Notification(component, operation);
}

// ---- Component classes ----

namespace {

struct ClassRegistry {
  std::deque<TMetaClass> classes;  // copies, with the page filled in (stable addresses)
  std::map<std::string, size_t> byName;
};

ClassRegistry &Registry() {
  // Made on first use, so classes can be registered during static initialisation, and never freed,
  // so the records outlast static destruction.
  static ClassRegistry *r = new ClassRegistry;
  return *r;
}

void Register(const std::string &page, TComponentClass cls) {
  if (!cls) return;
  ClassRegistry &r = Registry();
  const std::string key = platform::GbkUpper(cls->ClassName);
  auto it = r.byName.find(key);
  if (it != r.byName.end()) {
    // A repeated name keeps its first record and Create function. Only a non-empty page replaces
    // the old one, so RegisterClasses after RegisterComponents does not clear it.
    if (!page.empty()) r.classes[it->second].Page = page;
    return;
  }
  TMetaClass copy = *cls;
  copy.Page = page;
  r.classes.push_back(std::move(copy));
  r.byName[key] = r.classes.size() - 1;
}

}  // namespace

void RegisterComponents(const std::string &page, std::initializer_list<TComponentClass> classes) {
  for (TComponentClass c : classes) Register(page, c);
}

void RegisterClasses(std::initializer_list<TComponentClass> classes) {
  for (TComponentClass c : classes) Register(std::string(), c);
}

TComponentClass FindClass(const std::string &name) {
  ClassRegistry &r = Registry();
  auto it = r.byName.find(platform::GbkUpper(name));
  // The address stays valid as more classes register, because a deque does not move its elements
  // on push_back.
  return it == r.byName.end() ? nullptr : &r.classes[it->second];
}

std::vector<TComponentClass> ClassesOnPage(const std::string &page) {
  std::vector<TComponentClass> out;
  // The page must match exactly, letter case included; an empty page returns the classes
  // registered without one.
  for (const TMetaClass &c : Registry().classes)
    if (c.Page == page) out.push_back(&c);
  return out;
}
