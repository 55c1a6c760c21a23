// Message boxes, answered by the test script while the screen is headless.
#include "platform/MessageBox.h"

#include <deque>
#include <mutex>

#include "platform/Message.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {

struct ScriptState {
  std::mutex lock;
  std::deque<MessageBoxScript::Answer> answers;
  std::vector<MessageBoxRecord> records;
  MessageBoxHandler handler;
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
  return S().records;
}

size_t MessageBoxScript::Count() {
  std::lock_guard<std::mutex> lk(S().lock);
  return S().records.size();
}

void MessageBoxScript::Clear() {
  std::lock_guard<std::mutex> lk(S().lock);
  S().records.clear();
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

}  // namespace platform

using platform::MessageBoxScript;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  platform::ScriptState &s = platform::S();
  MessageBoxScript::Answer answer;
  platform::MessageBoxHandler handler;
  size_t index;
  {
    std::lock_guard<std::mutex> lk(s.lock);
    if (!s.answers.empty()) {
      answer = std::move(s.answers.front());
      s.answers.pop_front();
    } else {
      handler = s.handler;
    }
    platform::MessageBoxRecord r;
    r.owner = owner;
    r.text = text ? text : "";
    r.caption = caption ? caption : "错误";
    r.type = type;
    r.threadId = GetCurrentThreadId();
    index = s.records.size();
    s.records.push_back(std::move(r));
  }
  int result = answer.result ? answer.result : MessageBoxScript::DefaultButton(type);

  // The box is modal to its owner: the owner is disabled while the box's loop runs.
  bool reenable = false;
  if (owner && IsWindow(owner)) reenable = !EnableWindow(owner, FALSE);
  platform::win::AdjustModalDepth(1);
  if (handler) {
    const int shown = handler(owner, text ? text : "", caption ? caption : "错误", type);
    if (shown) result = shown;
  } else {
    if (answer.onShow) answer.onShow();
    platform::PumpUntilIdle();
    if (answer.until) platform::PumpUntil(answer.until, answer.realTimeoutMs);
  }
  platform::win::AdjustModalDepth(-1);
  if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);

  std::lock_guard<std::mutex> lk(s.lock);
  if (index < s.records.size()) s.records[index].result = result;
  return result;
}

