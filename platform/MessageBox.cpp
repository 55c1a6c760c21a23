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

// A box asked for on another thread than the box thread, waiting to be shown there.
struct HandedOverBox {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
};

struct ScriptState {
  std::mutex lock;
  std::deque<MessageBoxScript::Answer> answers;
  std::deque<MessageBoxRecord> records;
  uint64_t shown = 0;  // boxes since the last Clear; box n is records[n - (shown - size)]
  MessageBoxHandler handler;
  MessageBoxScope scope;
  DWORD boxThread = 0;  // 0: every thread shows its own boxes
  std::deque<HandedOverBox> handedOver;
};

ScriptState &S() {
  static ScriptState *s = new ScriptState;
  return *s;
}

// Hands a box of another thread to the box thread; false when there is none.
bool HandOver(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  ScriptState &s = S();
  DWORD boxThread;
  {
    std::lock_guard<std::mutex> lk(s.lock);
    boxThread = s.boxThread;
    if (boxThread == 0 || boxThread == GetCurrentThreadId()) return false;
    s.handedOver.push_back(HandedOverBox{owner, text ? text : "", caption ? caption : "错误", type});
  }
  // Without a queue on the box thread the box waits for its next ShowHandedOverBoxes.
  PostThreadMessage(boxThread, win::HandedOverBoxesMessage(), 0, 0);
  return true;
}

thread_local bool t_showingHandedOver = false;

}  // namespace

void SetMessageBoxThread(bool thisThread) {
  ScriptState &s = S();
  if (!thisThread) {
    // The boxes still waiting are shown before this thread stops showing other threads'.
    ShowHandedOverBoxes();
    std::lock_guard<std::mutex> lk(s.lock);
    if (s.boxThread == GetCurrentThreadId()) s.boxThread = 0;
    return;
  }
  bool waiting;
  {
    std::lock_guard<std::mutex> lk(s.lock);
    s.boxThread = GetCurrentThreadId();
    waiting = !s.handedOver.empty();
  }
  if (waiting) PostThreadMessage(GetCurrentThreadId(), win::HandedOverBoxesMessage(), 0, 0);
}

UINT win::HandedOverBoxesMessage() {
  static const UINT message = RegisterWindowMessage("platform.HandedOverBoxes");
  return message;
}

void ShowHandedOverBoxes() {
  if (t_showingHandedOver) return;
  ScriptState &s = S();
  t_showingHandedOver = true;
  for (;;) {
    HandedOverBox box;
    {
      std::lock_guard<std::mutex> lk(s.lock);
      if (s.boxThread != GetCurrentThreadId() || s.handedOver.empty()) break;
      box = std::move(s.handedOver.front());
      s.handedOver.pop_front();
    }
    // The owner named on the other thread may have gone meanwhile.
    HWND owner = box.owner && IsWindow(box.owner) ? box.owner : nullptr;
    MessageBox(owner, box.text.c_str(), box.caption.c_str(), box.type);
  }
  t_showingHandedOver = false;
}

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
  S().handedOver.clear();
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
  // Only the box thread shows boxes: another thread's box is handed to it.
  if (platform::HandOver(owner, text, caption, type)) return MessageBoxScript::DefaultButton(type);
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

