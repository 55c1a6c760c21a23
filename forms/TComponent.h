// The roots of the class library: TObject (class name, run-time type), TPersistent,
// TComponent (owner, name, tag, the components it owns and frees) and the registry of
// component classes (RegisterComponents, FindClass).
//
// Events are plain closures with the sender first (TNotifyEvent and the event types of
// the other headers). Assign a handler with a lambda or with Method():
//   Button1->OnClick = Method(this, &TForm1::Button1Click);
//   Button1->OnClick = [this](TObject *Sender) { Close(); };
// and clear it with nullptr. A handler may be replaced or cleared at run time, also by
// the handler itself while it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

class TComponent;

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject &) = delete;
  TObject &operator=(const TObject &) = delete;

  // The class name as written in the source ("TButton", "TIndexEditorDlg"), without
  // namespaces.
  std::string ClassName() const;
  template <class T>
  bool InheritsFrom() const {
    return dynamic_cast<const T *>(this) != nullptr;
  }
};

using TNotifyEvent = std::function<void(TObject *Sender)>;

// A handler made of an object and one of its methods.
template <class C, class R, class... A>
std::function<R(A...)> Method(C *object, R (C::*method)(A...)) {
  return [object, method](A... args) -> R { return (object->*method)(std::forward<A>(args)...); };
}

// Runs a closure when it is set. The closure is copied first, so a handler that replaces
// or clears itself while it runs is safe.
template <class F, class... A>
void Fire(const F &event, A &&...args) {
  if (!event) return;
  F copy = event;
  copy(std::forward<A>(args)...);
}

class TPersistent : public TObject {
 public:
  // Copies what source holds into this object; the default asks source->AssignTo and
  // does nothing when neither knows the other's class.
  virtual void Assign(TPersistent *source);

 protected:
  virtual bool AssignTo(TPersistent *dest);
};

enum TComponentStateFlag : uint32_t {
  csLoading = 0x1,
  csDestroying = 0x8,
  csDesigning = 0x10,
};

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  // The owner, when given, frees this component when it is freed itself.
  explicit TComponent(TComponent *AOwner);
  ~TComponent() override;

  TComponent *Owner() const { return owner_; }
  const std::string &Name() const { return name_; }
  virtual void SetName(const std::string &name);
  // A pointer-sized value for the program's own use.
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t tag) { tag_ = tag; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent *Components(int index) const;
  // This component's place among its owner's components (-1 without owner).
  int ComponentIndex() const;
  // The owned component of that name (letter case ignored), or null.
  TComponent *FindComponent(const std::string &name) const;
  void InsertComponent(TComponent *component);
  void RemoveComponent(TComponent *component);
  // Frees every owned component, the last one first.
  void DestroyComponents();

  // Asks to be told (Notification with opRemove) when component is freed.
  void FreeNotification(TComponent *component);
  void RemoveFreeNotification(TComponent *component);

  uint32_t ComponentState() const { return state_; }
  bool Destroying() const { return (state_ & csDestroying) != 0; }

  // A token that expires when the component is freed: code that runs a handler which may
  // free the component checks it afterwards (see TAliveGuard).
  std::weak_ptr<void> AliveToken() const { return alive_; }

 protected:
  // A component that this one owns or asked to be told about is inserted or removed.
  virtual void Notification(TComponent *component, TOperation operation);
  // Marks the component as being destroyed (the destructors of derived classes call it
  // first, so that nothing reacts to the changes the teardown makes).
  void BeginDestroy() { state_ |= csDestroying; }
  void SetComponentState(uint32_t flags, bool on) { state_ = on ? (state_ | flags) : (state_ & ~flags); }

 private:
  void Insert(TComponent *component);
  void Remove(TComponent *component);

  TComponent *owner_ = nullptr;
  std::string name_;
  intptr_t tag_ = 0;
  uint32_t state_ = 0;
  std::vector<TComponent *> components_;
  std::vector<TComponent *> freeNotifies_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Tells whether a component still exists after running something that may have freed it.
class TAliveGuard {
 public:
  explicit TAliveGuard(const TComponent *component)
      : token_(component ? component->AliveToken() : std::weak_ptr<void>()) {}
  bool Alive() const { return !token_.expired(); }

 private:
  std::weak_ptr<void> token_;
};

// ---- Component classes ----

// A registered component class: its name, the palette page and how to make one.
struct TMetaClass {
  std::string ClassName;
  std::string Page;
  std::function<TComponent *(TComponent *owner)> Create;
};
using TComponentClass = const TMetaClass *;

// The class record of T (made on first use; T needs a constructor taking its owner).
template <class T>
TComponentClass ClassOf();

// Registers component classes under a palette page ("NR Controls").
void RegisterComponents(const std::string &page, std::initializer_list<TComponentClass> classes);
// Registers classes without a page, so that FindClass knows them.
void RegisterClasses(std::initializer_list<TComponentClass> classes);
// The registered class of that name, or null.
TComponentClass FindClass(const std::string &name);
// The classes registered under a page, in registration order.
std::vector<TComponentClass> ClassesOnPage(const std::string &page);

namespace forms {
// The class name of a run-time type name, without namespaces ("TButton").
std::string PlainClassName(const char *mangledName);
}  // namespace forms

template <class T>
TComponentClass ClassOf() {
  static const TMetaClass meta{forms::PlainClassName(typeid(T).name()), std::string(),
                               [](TComponent *owner) -> TComponent * { return new T(owner); }};
  return &meta;
}
