#include "quoteviews/TextPane.h"

#include <algorithm>
#include <cstdio>

#include "elib/FileReplace.h"
#include "forms/TPrinter.h"
#include "platform/MessageBox.h"

std::string TextSaveName(const std::string &chosen) {
  const size_t slash = chosen.find_last_of("\\/");
  const size_t dot = chosen.find('.', slash == std::string::npos ? 0 : slash + 1);
  return dot == std::string::npos ? chosen + ".txt" : chosen;
}

bool SaveTextLines(HWND owner, const std::string &chosen, const std::vector<std::string> &lines) {
  const std::string name = TextSaveName(chosen);
  std::string data;
  for (const std::string &line : lines) {
    data += line;
    data += "\r\n";
  }
  if (ReplaceFileWith(name.c_str(), data.data(), data.size())) return true;
  const std::string text = "无法保存文件 " + name + "。  ";
  MessageBox(owner, text.c_str(), "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  return false;
}

int PrintTextLines(const std::string &title, const std::vector<std::string> &lines) {
  TPrinter *printer = Printer();
  printer->SetTitle(title);
  TCanvas *canvas = printer->Canvas();
  canvas->Font()->SetName("宋体");
  canvas->Font()->SetSize(9);
  canvas->Font()->SetColor(clBlack);
  if (!printer->BeginDoc()) return 0;
  constexpr int kMargin = 200;
  const int usableWidth = std::max(1, printer->PageWidth() - kMargin);
  const int bottom = printer->PageHeight() - kMargin;
  int y = kMargin;
  for (const std::string &line : lines) {
    const int wraps = canvas->TextWidth(line) / usableWidth;
    const int advance = static_cast<int>((wraps + 1.2) * canvas->TextHeight(line.empty() ? " " : line));
    if (y + advance > bottom && y > kMargin) {
      printer->NewPage();
      y = kMargin;
    }
    RECT box{kMargin, y, kMargin + usableWidth, y + advance};
    DrawText(canvas->Handle(), line.c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX);
    y += advance;
  }
  const int pages = printer->PageNumber();
  return printer->EndDoc() ? pages : 0;
}
