// TStrings and TStringList.
#include "forms/TStringList.h"

#include <algorithm>
#include <cstring>

#include "forms/FormsInternal.h"
#include "platform/Gbk.h"

// ---- TStrings ----

void TStrings::Put(int index, const std::string &text) {
  if (index < 0 || index >= Count()) return;
  // The object is read before Delete removes its entry, so the replacement text keeps the object
  // of the old one.
  TObject *object = GetObject(index);
  BeginUpdate();
  Delete(index);
  InsertObject(index, text, object);
  EndUpdate();
}

TObject *TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject *) {}

int TStrings::Add(const std::string &text) {
  const int index = Count();
  Insert(index, text);
  return index;
}

int TStrings::AddObject(const std::string &text, TObject *object) {
  const int index = Add(text);
  // Add can return -1 when a list refuses the string, and then there is no entry to hold the
  // object.
  if (index >= 0) PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int index, const std::string &text, TObject *object) {
  Insert(index, text);
  if (index >= 0 && index < Count()) PutObject(index, object);
}

void TStrings::AddStrings(const TStrings *strings) {
  if (!strings) return;
  BeginUpdate();
  for (int i = 0; i < strings->Count(); ++i) AddObject(strings->Get(i), strings->GetObject(i));
  EndUpdate();
}

void TStrings::Exchange(int a, int b) {
  if (a == b || a < 0 || b < 0 || a >= Count() || b >= Count()) return;
  BeginUpdate();
  // Texts and objects of both entries are copied before the first Put, which overwrites one of
  // them. The update block makes the four writes count as one change.
  const std::string ta = Get(a), tb = Get(b);
  TObject *oa = GetObject(a), *ob = GetObject(b);
  Put(a, tb);
  PutObject(a, ob);
  Put(b, ta);
  PutObject(b, oa);
  EndUpdate();
}

void TStrings::Move(int from, int to) {
  if (from == to || from < 0 || from >= Count() || to < 0 || to >= Count()) return;
  BeginUpdate();
  const std::string text = Get(from);
  TObject *object = GetObject(from);
  Delete(from);
  InsertObject(to, text, object);
  EndUpdate();
}

// Returns only -1, 0 or 1. This is the single comparison behind IndexOf, IndexOfName, Find and
// Sort, so a change of rule here changes equality and sort order together.
int TStrings::CompareStrings(const std::string &a, const std::string &b) const {
  if (caseSensitive_) {
    const int c = std::strcmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return platform::GbkCompareNoCase(a, b);
}

int TStrings::IndexOf(const std::string &text) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), text) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject *object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::Text() const {
  std::string out;
  // Every line gets its own CR LF, the last one too: "a" and "b" give "a\r\nb\r\n". So an empty
  // list gives an empty text, while a list of one empty string gives "\r\n".
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(const std::string &text) {
  BeginUpdate();
  Clear();
  for (const std::string &line : forms::SplitLines(text)) Add(line);
  EndUpdate();
}

std::string TStrings::CommaText() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    if (i) out += ',';
    const std::string s = Get(i);
    // An empty string is written as "" in quotes, so that it still counts as an item at the end of
    // the text, where SetCommaText would otherwise find nothing to add.
    const bool quote = s.empty() || s.find_first_of(" ,\"") != std::string::npos;
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      // A quote inside a quoted item is doubled: a"b becomes "a""b", which SetCommaText turns back
      // into a"b.
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

void TStrings::SetCommaText(const std::string &text) {
  BeginUpdate();
  Clear();
  size_t i = 0;
  const size_t n = text.size();
  // Each pass reads one item and at most one comma after it. Blanks separate items as commas do,
  // so "a b" gives two items; "a,,b" gives a, an empty string and b; "a," gives only a, because
  // the text ends after the comma.
  while (i < n) {
    while (i < n && text[i] == ' ') ++i;
    if (i >= n) break;
    std::string item;
    if (text[i] == '"') {
      ++i;
      // Inside quotes blanks and commas are plain text, two quotes stand for one, and a single
      // quote ends the item. Without a closing quote the item runs to the end of the text.
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < n && text[i] != ',' && text[i] != ' ') ++i;
    } else {
      while (i < n && text[i] != ',' && text[i] != ' ') {
        // A GBK character is taken whole (its trail byte may look like a separator).
        const size_t len = platform::GbkCharLength(text, i);
        item.append(text, i, len);
        i += len;
      }
    }
    Add(item);
    while (i < n && text[i] == ' ') ++i;
    if (i < n && text[i] == ',') ++i;
  }
  EndUpdate();
}

std::string TStrings::Names(int index) const {
  const std::string s = Get(index);
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStrings::ValueFromIndex(int index) const {
  const std::string s = Get(index);
  // Only the first '=' divides the line, so "a=b=c" has the name a and the value "b=c".
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStrings::IndexOfName(const std::string &name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string s = Get(i);
    const size_t eq = s.find('=');
    // A line without '=' has no name and is passed over, even when the name asked for is empty. Of
    // several lines with the same name the first is found.
    if (eq != std::string::npos && CompareStrings(s.substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::Values(const std::string &name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(const std::string &name, const std::string &value) {
  const int i = IndexOfName(name);
  // An empty value removes the line instead of storing "name=". Values returns an empty string for
  // a name that is absent, so reading it back gives the same result.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i >= 0)
    Put(i, name + "=" + value);
  else
    Add(name + "=" + value);
}

void TStrings::BeginUpdate() {
  // The state is reported before the count rises: TStringList::Changing fires only at count 0, so
  // OnChanging would be lost if the two lines were swapped. Nested blocks report nothing.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ <= 0) return;
  // The count drops first, so that Changed, called through SetUpdateState, sees 0 and fires
  // OnChange once for the whole block.
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

bool TStrings::LoadFromFile(const std::string &path) {
  std::string data;
  // The file is read completely before SetText clears the list, so a failed read leaves the
  // strings as they were.
  if (!forms::ReadFileBytes(path, &data)) return false;
  SetText(data);
  return true;
}

bool TStrings::SaveToFile(const std::string &path) const { return forms::WriteFileBytes(path, Text()); }

void TStrings::Assign(TPersistent *source) {
  if (auto *src = dynamic_cast<TStrings *>(source)) {
    // Assigning a list to itself must stop here, since Clear would empty the source before it is
    // copied.
    if (src == this) return;
    BeginUpdate();
    Clear();
    AddStrings(src);
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

// ---- TStringList ----

TStringList::~TStringList() {
  // The handlers go first, so that an owned object whose destructor changes this list cannot set
  // off an event during destruction.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (ownsObjects_)
    for (Item &it : items_) delete it.object;
}

std::string TStringList::Get(int index) const {
  if (index < 0 || index >= Count()) return std::string();
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::Put(int index, const std::string &text) {
  if (index < 0 || index >= Count()) return;
  if (sorted_) {  // a sorted list keeps its order: the string moves to its place
    TObject *object = items_[static_cast<size_t>(index)].object;
    Changing();
    // The old entry is taken out before the search, so that Find works on the remaining ordered
    // strings and its place is valid for the insertion. The object moves along with the new text.
    items_.erase(items_.begin() + index);
    int place = 0;
    Find(text, place);
    items_.insert(items_.begin() + place, Item{text, object});
    Changed();
    return;
  }
  Changing();
  items_[static_cast<size_t>(index)].text = text;
  Changed();
}

TObject *TStringList::GetObject(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject *object) {
  if (index < 0 || index >= Count()) return;
  Changing();
  items_[static_cast<size_t>(index)].object = object;
  Changed();
}

int TStringList::Add(const std::string &text) {
  int index = Count();
  // An unsorted list skips the search, keeps index at the end and ignores the duplicates setting.
  // In a sorted list Find also sets index when nothing matches, to the place where the string
  // belongs.
  if (sorted_ && Find(text, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) return -1;
  }
  InsertItem(index, text, nullptr);
  return index;
}

void TStringList::Insert(int index, const std::string &text) {
  if (index < 0 || index > Count()) return;
  if (sorted_) {  // the place of a string in a sorted list is its order
    Add(text);
    return;
  }
  InsertItem(index, text, nullptr);
}

// Does no range check: callers pass an index from 0 to Count().
void TStringList::InsertItem(int index, const std::string &text, TObject *object) {
  Changing();
  items_.insert(items_.begin() + index, Item{text, object});
  Changed();
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Changing();
  TObject *object = items_[static_cast<size_t>(index)].object;
  items_.erase(items_.begin() + index);
  // Freed after the entry is erased, so the object's destructor does not meet a list that still
  // points to it.
  if (ownsObjects_) delete object;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  // The entries move to a local vector first, so the list is already empty while the owned objects
  // are destroyed.
  std::vector<Item> old;
  old.swap(items_);
  if (ownsObjects_)
    for (Item &it : old) delete it.object;
  Changed();
}

void TStringList::Exchange(int a, int b) {
  if (a == b || a < 0 || b < 0 || a >= Count() || b >= Count()) return;
  Changing();
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  Changed();
}

int TStringList::IndexOf(const std::string &text) const {
  if (!sorted_) return TStrings::IndexOf(text);
  int index = 0;
  return Find(text, index) ? index : -1;
}

// Needs the strings in CompareStrings order. Without a match, lo ends at the first greater string:
// "b" in a, c gives index 1.
bool TStringList::Find(const std::string &text, int &index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)].text, text);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Setting lo above hi ends the search at this match. With dupAccept it goes on to the
        // left, to the first of the equal strings: b in a, b, b, c is met at 1, then a at 0 moves
        // lo back to 1.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  Changing();
  // The stable sort leaves strings that compare equal in their former order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item &a, const Item &b) { return CompareStrings(a.text, b.text) < 0; });
  Changed();
}

void TStringList::CustomSort(TStringListSortCompare compare) {
  if (!compare || Count() < 2) return;
  Changing();
  // Insertion sort through the list itself, so the callback sees the list as it stands.
  for (int i = 1; i < Count(); ++i)
    for (int j = i; j > 0 && compare(this, j - 1, j) > 0; --j) std::swap(items_[static_cast<size_t>(j - 1)], items_[static_cast<size_t>(j)]);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (sorted_ == value) return;
  // The strings are put in order before the flag is set, because Find relies on that order.
  // Switching the flag off leaves them where they are.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == CaseSensitive()) return;
  TStrings::SetCaseSensitive(value);
  // The order depends on the case rule, so it is rebuilt after the new rule is set; otherwise
  // binary search would miss strings.
  if (sorted_) Sort();
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changing() {
  // Within an update block the count is above 0 and single changes stay silent; SetUpdateState
  // reports at the block's two ends.
  if (UpdateCount() == 0) Fire(OnChanging, this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0) Fire(OnChange, this);
}
