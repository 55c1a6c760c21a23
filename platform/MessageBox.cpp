// Message boxes, answered by the test script while the screen is headless.
#include "platform/MessageBox.h"

#include <deque>
#include <mutex>

#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {

// The newest boxes kept for Records(): a program that runs for days shows boxes without
// end, and the record must not grow with them.
constexpr size_t kKeptRecords = 256;

struct ScriptState {
  std::mutex lock;
  std::deque<MessageBoxScript::Answer> answers;
  std::deque<MessageBoxRecord> records;
  uint64_t shown = 0;  // boxes since the last Clear; box n is records[n - (shown - size)]
  MessageBoxHandler handler;
  MessageBoxScope scope;
};

ScriptState &S() {
  static ScriptState *s = new ScriptState;
  return *s;
}

}  // namespace

void MessageBoxScript::QueueAnswer(int result) {
  Answer a;
  a.result = result;
  Queue(std::move(a));
}

void MessageBoxScript::Queue(Answer answer) {
  std::lock_guard<std::mutex> lk(S().lock);
  S().answers.push_back(std::move(answer));
}

std::vector<MessageBoxRecord> MessageBoxScript::Records() {
  std::lock_guard<std::mutex> lk(S().lock);
  return std::vector<MessageBoxRecord>(S().records.begin(), S().records.end());
}

size_t MessageBoxScript::Count() {
  std::lock_guard<std::mutex> lk(S().lock);
  return static_cast<size_t>(S().shown);
}

void MessageBoxScript::Clear() {
  std::lock_guard<std::mutex> lk(S().lock);
  S().records.clear();
  S().shown = 0;
  S().answers.clear();
}

int MessageBoxScript::DefaultButton(UINT type) {
  static const int kSets[][3] = {{IDOK, 0, 0},          {IDOK, IDCANCEL, 0},       {IDABORT, IDRETRY, IDIGNORE},
                                 {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},          {IDRETRY, IDCANCEL, 0},
                                 {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
  UINT set = type & MB_TYPEMASK;
  if (set > 6) set = 0;
  UINT index = (type & MB_DEFMASK) >> 8;
  if (index > 2 || kSets[set][index] == 0) index = 0;
  return kSets[set][index];
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lk(S().lock);
  S().handler = std::move(handler);
}

void SetMessageBoxScope(MessageBoxScope scope) {
  std::lock_guard<std::mutex> lk(S().lock);
  S().scope = std::move(scope);
}

}  // namespace platform

using platform::MessageBoxScript;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  platform::ScriptState &s = platform::S();
  MessageBoxScript::Answer answer;
  platform::MessageBoxHandler handler;
  platform::MessageBoxScope scope;
  uint64_t serial;
  {
    std::lock_guard<std::mutex> lk(s.lock);
    if (!s.answers.empty()) {
      answer = std::move(s.answers.front());
      s.answers.pop_front();
    } else {
      handler = s.handler;
    }
    if (!handler) scope = s.scope;
    platform::MessageBoxRecord r;
    r.owner = owner;
    r.text = text ? text : "";
    r.caption = caption ? caption : "错误";
    r.type = type;
    r.threadId = GetCurrentThreadId();
    serial = s.shown++;
    if (s.records.size() >= platform::kKeptRecords) s.records.pop_front();
    s.records.push_back(std::move(r));
  }
  int result = answer.result ? answer.result : MessageBoxScript::DefaultButton(type);
  // With the screen lost no one can answer: the default button at once.
  if (platform::ScreenLost()) return MessageBoxScript::DefaultButton(type);

  // The box is modal to its owner's top-level window: that window is disabled while the
  // box's loop runs. A child window given as owner stays enabled, so that it can take the
  // focus back when the box closes.
  bool reenable = false;
  HWND top = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (!top) top = owner;
  if (top && IsWindow(top)) reenable = !EnableWindow(top, FALSE);
  platform::win::AdjustModalDepth(1);
  if (handler) {
    const int shown = handler(owner, text ? text : "", caption ? caption : "错误", type);
    if (shown) result = shown;
  } else {
    if (scope) scope(true);
    if (answer.onShow) answer.onShow();
    platform::PumpUntilIdle();
    if (answer.until) platform::PumpUntil(answer.until, answer.realTimeoutMs);
    if (scope) scope(false);
  }
  platform::win::AdjustModalDepth(-1);
  if (reenable && IsWindow(top)) EnableWindow(top, TRUE);

  std::lock_guard<std::mutex> lk(s.lock);
  const uint64_t first = s.shown - s.records.size();
  if (serial >= first && serial < s.shown) s.records[static_cast<size_t>(serial - first)].result = result;
  return result;
}

