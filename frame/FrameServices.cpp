/*
 * Keeps one program-wide set of factories and tests web addresses. SetFrameServices fills certain
 * gaps from the plain set, then overwrites the stored one; references from GetFrameServices see
 * the change.
 */
#include "frame/FrameServices.h"

#include <cctype>
#include <cstring>

#include "frame/PlainParts.h"

namespace {

FrameServices &Installed() {
  // Built on first use, so reading before any SetFrameServices gives the plain set.
  static FrameServices services = PlainFrameServices();
  return services;
}

}  // namespace

void SetFrameServices(FrameServices services) {
  // What is left empty falls back to the plain stand-in (the status bar and the quote strip
  // to the frame's own, when it is made).
  const FrameServices plain = PlainFrameServices();
  if (!services.tradingEngine) services.tradingEngine = plain.tradingEngine;
  if (!services.menus) services.menus = plain.menus;
  if (!services.tradingPanel) services.tradingPanel = plain.tradingPanel;
  if (!services.alertWindows) services.alertWindows = plain.alertWindows;
  if (!services.messageWindows) services.messageWindows = plain.messageWindows;
  if (!services.infoWindows) services.infoWindows = plain.infoWindows;
  if (!services.loginDialog) services.loginDialog = plain.loginDialog;
  if (!services.openUrl) services.openUrl = plain.openUrl;
  if (!services.openWithDesktop) services.openWithDesktop = plain.openWithDesktop;
  // Members not tested above, such as pageHost, may still be empty; calling an empty std::function
  // throws.
  Installed() = std::move(services);
}

const FrameServices &GetFrameServices() { return Installed(); }

bool IsWebAddress(const char *text) {
  if (!text) return false;
  size_t prefix = 0;
  if (strncasecmp(text, "http://", 7) == 0) prefix = 7;
  else if (strncasecmp(text, "https://", 8) == 0) prefix = 8;
  if (prefix == 0 || text[prefix] == 0 || text[prefix] == '/') return false;
  for (const char *p = text; *p; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the 0x20 test.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7F || c == '"') return false;
  }
  return true;
}
