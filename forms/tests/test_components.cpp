// Components: owners free what they own (and a component freed first leaves its owner),
// names and FindComponent, Tag, free notifications, the class registry; string lists.
#include <gtest/gtest.h>

#include "forms/TComponent.h"
#include "forms/TStringList.h"

namespace {

// TCounted's destructor runs are counted here because the objects are gone by the time a test
// looks. The count outlives a test, so a test that reads it sets it to zero first.
int g_destroyed = 0;

class TCounted : public TComponent {
 public:
  explicit TCounted(TComponent *owner) : TComponent(owner) {}
  ~TCounted() override { ++g_destroyed; }
};

class TWatcher : public TComponent {
 public:
  explicit TWatcher(TComponent *owner) : TComponent(owner) {}
  TComponent *watched = nullptr;

 protected:
  // The pointer is dropped only when the component being removed is the watched one; notices about
  // other components leave it alone.
  void Notification(TComponent *c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == watched) watched = nullptr;
  }
};

TEST(Components, OwnerFreesWhatItOwnsAndAnEarlyFreeLeavesTheOwner) {
  g_destroyed = 0;
  auto *owner = new TComponent(nullptr);
  auto *a = new TCounted(owner);
  auto *b = new TCounted(owner);
  a->SetName("Button1");
  b->SetName("Edit1");
  // The low 32 bits of this value are all zero, so a tag cut to 32 bits would read back as 0.
  b->SetTag(static_cast<intptr_t>(-1) << 40);  // pointer-sized
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("edit1"), b);
  EXPECT_EQ(owner->FindComponent("Nothing"), nullptr);
  EXPECT_EQ(b->Tag(), static_cast<intptr_t>(-1) << 40);
  EXPECT_EQ(b->ComponentIndex(), 1);
  // The owner has to forget a here. Otherwise deleting the owner would free it a second time and
  // the count would not end at 2.
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(g_destroyed, 1);
  delete owner;
  EXPECT_EQ(g_destroyed, 2);
}

TEST(Components, FreeNotificationClearsReferences) {
  TComponent root(nullptr);
  auto *watcher = new TWatcher(&root);
  auto *other = new TComponent(nullptr);
  watcher->watched = other;
  // The watched component has no owner in common with the watcher, so this registration is what
  // brings it the removal notice.
  other->FreeNotification(watcher);
  TAliveGuard guard(other);
  EXPECT_TRUE(guard.Alive());
  delete other;
  EXPECT_FALSE(guard.Alive());
  EXPECT_EQ(watcher->watched, nullptr);
}

TEST(Components, ClassRegistryFindsRegisteredClassesByName) {
  RegisterComponents("NR Controls", {ClassOf<TCounted>(), ClassOf<TWatcher>()});
  TComponentClass cls = FindClass("TCounted");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->ClassName, "TCounted");
  EXPECT_EQ(cls->Page, "NR Controls");
  EXPECT_EQ(FindClass("tcounted"), cls);
  EXPECT_EQ(FindClass("TNothing"), nullptr);
  TComponent owner(nullptr);
  // The new component belongs to the owner on the stack and is freed with it, so the test does not
  // delete it.
  TComponent *made = cls->Create(&owner);
  EXPECT_EQ(made->ClassName(), "TCounted");
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(ClassesOnPage("NR Controls").size(), 2u);
}

TEST(StringList, ObjectsSortingDuplicatesAndText) {
  TStringList list;
  TComponent a(nullptr), b(nullptr);
  int changes = 0;
  list.OnChange = [&](TObject *) { ++changes; };
  list.AddObject("乙", &a);
  list.AddObject("甲", &b);
  EXPECT_EQ(list.Objects(list.IndexOf("甲")), &b);
  list.SetSorted(true);
  EXPECT_EQ(list[0], "甲");  // GBK byte order: 甲 (BCD7) before 乙 (D2D2)
  // The object moves with its string: &b was added at index 1 and is at 0 after sorting.
  EXPECT_EQ(list.Objects(0), &b);
  EXPECT_EQ(list.Add("甲"), 0);  // dupIgnore keeps one
  EXPECT_EQ(list.Count(), 2);
  list.SetDuplicates(dupError);
  EXPECT_EQ(list.Add("甲"), -1);
  // Sorting goes off first, since a sorted list could not keep the lines in the order given.
  list.SetSorted(false);
  // Three kinds of line ending split the text, and the final one adds no empty fifth line. Reading
  // it back gives CRLF throughout.
  list.SetText("one\r\ntwo\nthree\rfour\r\n");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(list.IndexOf("TWO"), 1);  // letter case ignored
  list.SetCommaText("a,\"b c\",\"x\"\"y\",中文");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[1], "b c");
  EXPECT_EQ(list[2], "x\"y");
  EXPECT_EQ(list.CommaText(), "a,\"b c\",\"x\"\"y\",中文");
  list.SetValues("Port", "3249");
  EXPECT_EQ(list.Values("port"), "3249");
  // Counted just before the update block, so two additions must raise it by exactly one.
  const int before = changes;
  list.BeginUpdate();
  list.Add("1");
  list.Add("2");
  list.EndUpdate();
  EXPECT_EQ(changes, before + 1);
}

}  // namespace
