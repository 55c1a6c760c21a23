#include "quoteviews/TextPane.h"

#include <cstdio>

#include "elib/FileReplace.h"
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
