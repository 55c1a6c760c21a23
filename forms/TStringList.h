// Lists of strings: TStrings (the interface that edits, memos, list boxes and menus share)
// and TStringList (a list kept in memory, optionally sorted, with an object per string).
//
// Strings are GBK. Lookups (IndexOf, Find, Values) ignore the case of ASCII letters unless
// CaseSensitive is set; a GBK character is compared by its bytes.
#pragma once

#include <string>
#include <vector>

#include "forms/TComponent.h"

class TStrings : public TPersistent {
 public:
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string &text);
  virtual TObject *GetObject(int index) const;
  virtual void PutObject(int index, TObject *object);
  virtual void Insert(int index, const std::string &text) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  std::string Strings(int index) const { return Get(index); }
  void SetStrings(int index, const std::string &text) { Put(index, text); }
  std::string operator[](int index) const { return Get(index); }
  TObject *Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TObject *object) { PutObject(index, object); }

  // Appends (or, for a sorted list, inserts in order) and returns the index.
  virtual int Add(const std::string &text);
  int AddObject(const std::string &text, TObject *object);
  void InsertObject(int index, const std::string &text, TObject *object);
  void AddStrings(const TStrings *strings);
  void Append(const std::string &text) { Add(text); }
  virtual void Exchange(int a, int b);
  virtual void Move(int from, int to);
  virtual int IndexOf(const std::string &text) const;
  int IndexOfObject(const TObject *object) const;

  // The lines joined by CR LF (each line followed by one); SetText splits at CR LF, LF or
  // CR.
  std::string Text() const;
  virtual void SetText(const std::string &text);
  // Comma-separated, with strings that hold blanks, commas or quotes in double quotes.
  std::string CommaText() const;
  void SetCommaText(const std::string &text);

  // "name=value" lines.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(const std::string &name) const;
  void SetValues(const std::string &name, const std::string &value);
  int IndexOfName(const std::string &name) const;

  bool CaseSensitive() const { return caseSensitive_; }
  virtual void SetCaseSensitive(bool value) { caseSensitive_ = value; }

  // Changes inside BeginUpdate/EndUpdate are reported once, at the outer EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // Reads a text file (lines as SetText), or writes the lines each ended by CR LF; false
  // when the file cannot be read or written. Paths in Windows or POSIX spelling.
  bool LoadFromFile(const std::string &path);
  bool SaveToFile(const std::string &path) const;

  void Assign(TPersistent *source) override;

 protected:
  // Called when an update block begins (true) and ends (false).
  virtual void SetUpdateState(bool updating);
  int CompareStrings(const std::string &a, const std::string &b) const;

 private:
  int updateCount_ = 0;
  bool caseSensitive_ = false;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
 public:
  using TStringListSortCompare = int (*)(TStringList *list, int index1, int index2);

  TStringList() = default;

  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string &text) override;
  TObject *GetObject(int index) const override;
  void PutObject(int index, TObject *object) override;
  // In a sorted list, Add finds the place; a duplicate is ignored (dupIgnore, returning
  // the existing index), added (dupAccept) or refused with -1 (dupError).
  int Add(const std::string &text) override;
  void Insert(int index, const std::string &text) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int a, int b) override;
  int IndexOf(const std::string &text) const override;

  // Binary search of a sorted list: true when found; index receives the place where the
  // string is or would go.
  bool Find(const std::string &text, int &index) const;
  void Sort();
  void CustomSort(TStringListSortCompare compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  void SetCaseSensitive(bool value) override;
  // Frees the objects when strings are deleted or the list is freed.
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool value) { ownsObjects_ = value; }

  ~TStringList() override;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool updating) override;
  void Changing();
  void Changed();

 private:
  struct Item {
    std::string text;
    TObject *object = nullptr;
  };
  void InsertItem(int index, const std::string &text, TObject *object);

  std::vector<Item> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = dupIgnore;
  bool ownsObjects_ = false;
};
