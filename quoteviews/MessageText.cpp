#include "quoteviews/MessageText.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/RichEdit.h"

const char *const kBrowserFailedText = "无法启动浏览器。  ";
const char *const kLinkTooLongText = "链接地址太长。  ";

std::function<bool(const std::string &url)> OpenMessageUrl = [](const std::string &url) {
  return platform::OpenUrlInBrowser(url);
};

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
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first.size() > 3 && first.compare(0, 4, "URL:") == 0) {
      *link = first.substr(4, kMaxLink);
      all.erase(0, end == std::string::npos ? all.size() : end + 1);
    }
  }
  *text = std::move(all);
  return true;
}

void OpenMessageLink(HWND owner, const std::string &link) {
  if (!OpenMessageUrl || !OpenMessageUrl(link))
    MessageBox(owner, kBrowserFailedText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void EnableTextLinks(TWinControl *richEdit) {
  HWND h = richEdit->Handle();
  SendMessage(h, EM_AUTOURLDETECT, TRUE, 0);
  const LRESULT mask = SendMessage(h, EM_GETEVENTMASK, 0, 0);
  SendMessage(h, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask | ENM_LINK));
}

bool HandleTextLink(TMessage &m, TWinControl *richEdit, HWND owner) {
  if (m.Msg != WM_NOTIFY || !richEdit->HandleAllocated()) return false;
  const auto *hdr = reinterpret_cast<const NMHDR *>(m.LParam);
  if (hdr == nullptr || hdr->code != EN_LINK || hdr->hwndFrom != richEdit->Handle()) return false;
  const auto *en = reinterpret_cast<const ENLINK *>(m.LParam);
  m.Result = 0;
  if (en->msg != WM_LBUTTONDOWN) return true;
  const LONG length = en->chrg.cpMax - en->chrg.cpMin;
  if (length > static_cast<LONG>(kMaxLink) || length < 0) {
    MessageBox(owner, kLinkTooLongText, "错误", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return true;
  }
  // A double-byte character counts as one position: room for two bytes each.
  std::vector<char> buffer(static_cast<size_t>(length) * 2 + 1, 0);
  TEXTRANGE range{en->chrg, buffer.data()};
  SendMessage(richEdit->Handle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  OpenMessageLink(owner, std::string(buffer.data()));
  return true;
}
