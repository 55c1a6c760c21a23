// The frame's skinned menu bar as the user works it: a click on a title where the bar draws
// it opens that menu (its opening handler runs first), and the popup's answer is scripted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elib/EMenuBar.h"
#include "forms/FormsDriver.h"
#include "mainframe/TMFrame.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/Menu.h"
#include "platform/ScreenBackend.h"

// A caption without its '&' markers and without the key text after a run of blanks.
inline std::string ShownItemName(const std::string &caption) {
  const std::string plain = platform::PlainMenuText(caption);
  return plain.substr(0, plain.find("  "));
}

// An item of a shown popup menu, found by its name.
inline const platform::ShownMenuItem *FindShownItem(const std::vector<platform::ShownMenuItem> &items,
                                                    const std::string &text) {
  for (const auto &i : items) {
    if (ShownItemName(i.text) == ShownItemName(text)) return &i;
  }
  return nullptr;
}

// Clicks a title of the menu bar where it is drawn. The popup that opens chooses the item
// at `choose` (captions from the top down, joined by '/'), or nothing when it is empty; it
// is returned as shown.
inline platform::ShownPopupMenu OpenBarMenu(forms::FormsDriver &driver, TMFrame *frame, const std::string &title,
                                            const std::string &choose = "") {
  // The bar's titles are found where they are drawn; the recording is left as it was.
  const bool recording = platform::RecordingDrawnTexts();
  struct Restore {
    bool on;
    ~Restore() { platform::RecordDrawnTexts(on); }
  } restore{recording};
  platform::RecordDrawnTexts(true);
  InvalidateRect(frame->menuBar->m_hWnd, nullptr, TRUE);
  driver.Pump();
  const platform::DrawnText *drawn = nullptr;
  const auto texts = platform::DrawnTexts(frame->menuBar->m_hWnd);
  for (const auto &t : texts)
    if (t.text == title) drawn = &t;
  if (!drawn) {
    ADD_FAILURE() << "the menu bar shows no " << platform::GbkToUtf8(title);
    return {};
  }
  POINT p{(drawn->rect.left + drawn->rect.right) / 2, (drawn->rect.top + drawn->rect.bottom) / 2};
  ClientToScreen(frame->menuBar->m_hWnd, &p);
  platform::PopupMenuScript::Clear();
  if (choose.empty()) platform::PopupMenuScript::ChooseNothing();
  else platform::PopupMenuScript::ChoosePath(choose);
  platform::ForgetLastClick();  // a click, not the second half of a double click
  driver.MouseAt(WM_MOUSEMOVE, p);
  driver.MouseAt(WM_LBUTTONDOWN, p);
  driver.MouseAt(WM_LBUTTONUP, p);
  driver.Pump();
  const auto shown = platform::PopupMenuScript::Shown();
  if (shown.empty()) {
    ADD_FAILURE() << "no menu opened at " << p.x << "," << p.y << " window " << WindowFromPoint(p) << " bar "
                  << frame->menuBar->m_hWnd;
    return {};
  }
  return shown.back();
}
