/*
 * Splits a message file into its text and an optional link, and sends both stored links and links
 * clicked inside a rich edit to OpenTextLink. A control has to pass through EnableTextLinks before
 * HandleTextLink can receive link notices from it.
 */
#include "quoteviews/MessageText.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/RichEdit.h"
#include "forms/TRichEdit.h"
#include "quoteviews/TextPane.h"

const char *const kBrowserFailedText = "无法启动浏览器。  ";
const char *const kLinkTooLongText = "链接地址太长。  ";

namespace {
constexpr size_t kMaxLink = 511;
}

bool ReadMessageFile(const char *path, bool linkConvention, std::string *text, std::string *link) {
  text->clear();
  link->clear();
  std::ifstream in(platform::ResolvePath(path), std::ios::binary);
  if (!in) return false;
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (linkConvention) {
    const size_t end = all.find('\n');
    std::string first = all.substr(0, end);
    // The CR of a CRLF ending is dropped here, otherwise it would end up as the last byte of the
    // link.
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first.size() > 3 && first.compare(0, 4, "URL:") == 0) {
      *link = first.substr(4, kMaxLink);
      // "URL:abc" CRLF "Hi" leaves link "abc" and text "Hi"; without a line feed the whole file is
      // the link line and the text is empty.
      all.erase(0, end == std::string::npos ? all.size() : end + 1);
    }
  }
  *text = std::move(all);
  return true;
}

void OpenMessageLink(HWND owner, const std::string &link) {
  OpenTextLink(owner, link, static_cast<int>(link.size()));
}

void EnableTextLinks(TWinControl *richEdit) {
  HWND h = richEdit->Handle();
  SendMessage(h, EM_AUTOURLDETECT, TRUE, 0);
  // The current mask is read first so that adding ENM_LINK keeps the notifications already
  // enabled.
  const LRESULT mask = SendMessage(h, EM_GETEVENTMASK, 0, 0);
  SendMessage(h, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask | ENM_LINK));
}

bool HandleTextLink(TMessage &m, TWinControl *richEdit, HWND owner) {
  auto *edit = dynamic_cast<TRichEdit *>(richEdit);
  return edit != nullptr && HandleTextLinkNotice(m, edit, owner);
}
