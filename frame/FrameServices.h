// Where the main frame gets the parts that other work builds: one factory each, installed
// by the program before the frame is made (tests install recording fakes, see
// mainframe/tests/FrameFakes.h). A factory left empty gives the plain stand-in
// (frame/PlainParts.h): menus keep their check marks, the login connects at once without a
// dialog, and there is no page host, trading panel, alert or message window, keyboard
// wizard or information window; an empty status bar or quote strip factory gives the
// frame's own (mainframe/DefaultFrameServices.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frame/AlertWindows.h"
#include "frame/FrameMenus.h"
#include "frame/InfoWindows.h"
#include "frame/KeyboardWizard.h"
#include "frame/LineToolBox.h"
#include "frame/LoginDialog.h"
#include "frame/MainFrame.h"
#include "frame/MessageWindows.h"
#include "frame/PageHost.h"
#include "frame/QuoteStrip.h"
#include "frame/StatusBar.h"
#include "frame/TradingEngine.h"
#include "frame/TradingPanel.h"

struct FrameServices {
  // Made by the frame's constructor (the engine owns the six trading arrays).
  std::function<std::unique_ptr<ITradingEngine>(IMainFrame &)> tradingEngine;
  std::function<std::unique_ptr<IFrameMenus>(IMainFrame &)> menus;
  std::function<std::unique_ptr<IStatusBar>(IMainFrame &)> statusBar;
  std::function<std::unique_ptr<IQuoteStrip>(IMainFrame &)> quoteStrip;
  std::function<std::unique_ptr<ITradingPanel>(IMainFrame &)> tradingPanel;
  std::function<std::unique_ptr<IAlertWindows>(IMainFrame &)> alertWindows;
  std::function<std::unique_ptr<IMessageWindows>(IMainFrame &)> messageWindows;
  std::function<std::unique_ptr<IInfoWindows>(IMainFrame &)> infoWindows;
  // FormCreate step 6, deleted at closing.
  std::function<std::unique_ptr<IKeyboardWizard>(IMainFrame &)> keyboardWizard;
  // The quote-server login dialog of a mode (0 start-up, 1 reconnect).
  std::function<std::unique_ptr<ILoginDialog>(IMainFrame &, int mode)> loginDialog;
  // The page host of FormShow (mode 0, no path): reopens the last page.
  std::function<IPageHost *(IMainFrame &, int mode, const char *path)> pageHost;
  // Closes and deletes the splitter overlay of the pages (closing, after the page host).
  std::function<void()> deleteSplitterOverlay;
  // Saves the quote board's column schemes (closing).
  std::function<void()> saveColumnSchemes;
  // The drawing-tool box, made on its first use (owner the frame).
  std::function<std::unique_ptr<ILineToolBox>(IMainFrame &)> lineToolBox;
  // Opens an http or https address in the browser, as one argument (the user's web page).
  std::function<bool(const std::string &url)> openUrl;
  // Hands one argument (a "mailto:" link or a folder) to the desktop's opener.
  std::function<bool(const std::string &target)> openWithDesktop;
};

// Factories the parts define in their own libraries; the program installs them.
// The trading engine (trading/).
std::unique_ptr<ITradingEngine> MakeTradingEngine(IMainFrame &frame);
// The trading panel under the frame's Panel7 (tradepanel/), the engine's panel.
std::unique_ptr<ITradingPanel> MakeTradingPanel(IMainFrame &frame);

// True for an address the browser may be given: "http://" or "https://" (any letter case)
// followed by a host, without blanks or control characters.
bool IsWebAddress(const char *text);

// The services the next frame is made with.
void SetFrameServices(FrameServices services);
const FrameServices &GetFrameServices();
