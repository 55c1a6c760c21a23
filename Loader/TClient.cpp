/*
 * The wizard window around DownloadClient. m_nPage counts the pages, 0 welcome, 1 server address,
 * 2 connecting and 3 download, and ShowPage sets the controls for each. Clicks step the page, page
 * 2 calls Connect, and OnConnected or OnConnectFailed then leads to page 3 or back to page 1.
 * WndProc passes the socket and finish messages to DownloadClient. A silent run uses the same form
 * without showing it and clicks through by itself. RunWizard creates, runs and deletes the form,
 * so SetProgramSwitches has to be called before it.
 */
#include "Loader/TClient.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/MessageBox.h"

namespace {

constexpr const char *kTextWelcome = "软件升级程序\r\n\r\n本程序将对已有的软件进行更新。";
constexpr const char *kTextWelcomeHint = "请先关闭所有需要更新的程序，然后点击下一步。";
constexpr const char *kTextServerHint = "请确认服务器的地址和端口，然后点击下一步。";
constexpr const char *kTextNoAddress = "请填写服务器地址。  ";
constexpr const char *kTextConnecting = "软件升级程序\r\n\r\n正在连接服务器 %s:%u ...";
constexpr const char *kTextPreparing = "软件升级程序\r\n\r\n准备开始更新...";
constexpr const char *kTextQuitQuestion = "退出在线升级程序？";

// Carries the switches to the constructor that takes only an owner, which has no other way to get
// them.
loader::LoaderSwitches g_switches;

// The parent is also passed as the owner, so by the VCL's ownership rule the controls are freed
// with it and need no delete.
template <class T>
T *Make(TWinControl *parent, const char *name, int left, int top, int width, int height) {
  T *control = new T(parent);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

namespace loader {
void SetProgramSwitches(const LoaderSwitches &switches) { g_switches = switches; }
const LoaderSwitches &ProgramSwitches() { return g_switches; }
}  // namespace loader

TClient::TClient(TComponent *AOwner) : TClient(AOwner, loader::ProgramSwitches()) {}

TClient::TClient(TComponent *AOwner, const loader::LoaderSwitches &switches)
    : TForm(AOwner), DownloadClient(switches) {
  Build();
  // Creation: invisible when silent, page 0, no connection, the server from the settings.
  if (IsSilent()) SetVisible(false);
  m_nPage = 0;
  ReadServerSettings();
}

TClient::~TClient() { DoDestroy(); }

void TClient::Build() {
  SetName("Client");
  SetCaption("在线升级");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetPosition(poDesktopCenter);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-12);
  SetClientWidth(360);
  SetClientHeight(180);

  Button1 = Make<TButton>(this, "Button1", 94, 148, 75, 23);
  Button1->SetCaption("下一步(&N)");
  Button1->OnClick = Method(this, &TClient::Button1Click);
  Button2 = Make<TButton>(this, "Button2", 16, 148, 75, 23);
  Button2->SetCaption("上一步(&L)");
  Button2->SetEnabled(false);
  Button2->OnClick = Method(this, &TClient::Button2Click);
  Button3 = Make<TButton>(this, "Button3", 272, 148, 75, 23);
  Button3->SetCaption("退出(&X)");
  Button3->OnClick = Method(this, &TClient::Button3Click);

  GroupBox1 = Make<TGroupBox>(this, "GroupBox1", 14, 12, 333, 127);
  GroupBox1->SetCaption("");
  Label1 = Make<TLabel>(GroupBox1, "Label1", 8, 16, 321, 83);
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label2 = Make<TLabel>(GroupBox1, "Label2", 8, 106, 323, 17);
  Label2->SetAutoSize(false);
  Label3 = Make<TLabel>(GroupBox1, "Label3", 10, 23, 65, 14);
  Label3->SetAutoSize(false);
  Label3->SetCaption("服务器地址:");
  Label3->SetVisible(false);
  Label4 = Make<TLabel>(GroupBox1, "Label4", 10, 52, 64, 14);
  Label4->SetAutoSize(false);
  Label4->SetCaption("服务器端口:");
  Label4->SetVisible(false);
  Edit1 = Make<TEdit>(GroupBox1, "Edit1", 80, 21, 243, 22);
  Edit1->SetMaxLength(63);
  Edit1->SetVisible(false);
  Edit2 = Make<TEdit>(GroupBox1, "Edit2", 80, 50, 243, 22);
  Edit2->SetMaxLength(5);
  Edit2->SetVisible(false);
  ProgressBar1 = Make<TProgressBar>(GroupBox1, "ProgressBar1", 10, 66, 313, 16);
  ProgressBar1->SetVisible(false);
  ProgressBar2 = Make<TProgressBar>(GroupBox1, "ProgressBar2", 10, 86, 313, 16);
  ProgressBar2->SetVisible(false);

  OnCreate = Method(this, &TClient::FormCreate);
  OnCloseQuery = Method(this, &TClient::FormCloseQuery);
}

void TClient::FormCreate(TObject *) {
  if (IsSilent()) SetVisible(false);
  Edit2->SetNumbersOnly(true);
  Label1->SetCaption(kTextWelcome);
  Label2->SetCaption(kTextWelcomeHint);
  for (TProgressBar *bar : {ProgressBar1, ProgressBar2}) {
    bar->SetRange(0, 0);
    bar->SetPosition(0);
  }
  if (IsSilent()) {
    // The first call shows page 1, which fills the edits from the settings; the second shows page
    // 2, which reads the edits back and connects. Skipping the first would leave the address
    // empty.
    Button1Click(Button1);
    Button1Click(Button1);
  }
}

void TClient::HideServerControls() {
  Label3->SetVisible(false);
  Label4->SetVisible(false);
  Edit1->SetVisible(false);
  Edit2->SetVisible(false);
}

void TClient::ShowPage(int page) {
  switch (page) {
    case 0:
      Label1->SetCaption(kTextWelcome);
      Label1->SetVisible(true);
      Label2->SetCaption(kTextWelcomeHint);
      Label2->SetVisible(true);
      HideServerControls();
      ProgressBar1->SetVisible(false);
      ProgressBar2->SetVisible(false);
      Button1->SetEnabled(true);
      Button2->SetEnabled(false);
      break;
    case 1: {
      Label2->SetCaption(kTextServerHint);
      Label2->SetVisible(true);
      Label1->SetVisible(false);
      Label3->SetVisible(true);
      Label4->SetVisible(true);
      // The edits are refilled from the members. After a failed connect these hold what page 2
      // took over, while text typed and then left through Button2 is dropped.
      Edit1->SetText(m_szAddress);
      char port[16];
      std::snprintf(port, sizeof port, "%u", m_nPort);
      Edit2->SetText(port);
      Edit1->SetVisible(true);
      Edit2->SetVisible(true);
      ProgressBar1->SetVisible(false);
      ProgressBar2->SetVisible(false);
      Button1->SetEnabled(true);
      Button2->SetEnabled(true);
      break;
    }
    case 2: {
      const std::string port = Edit2->GetText();
      // Five digits at most: the value may name no port (0, 65,536 and above).
      m_nPort = port.empty() ? 0u : static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
      const std::string address = Edit1->GetText();
      std::snprintf(m_szAddress, sizeof m_szAddress, "%s", address.c_str());
      if (m_szAddress[0] == '\0') {
        if (IsSilent()) {
          QuitRequest();
          return;
        }
        MessageBox(NotifyWindow(), kTextNoAddress, "错误", MB_TOPMOST | MB_ICONERROR);
        // The click had already counted up to 2. The controls of page 1 are still showing, so
        // setting the number back is enough for the next click to try again.
        m_nPage = 1;
        return;
      }
      HideServerControls();
      char text[160];
      std::snprintf(text, sizeof text, kTextConnecting, m_szAddress, m_nPort);
      Label1->SetCaption(text);
      Label1->SetVisible(true);
      Label2->SetVisible(false);
      ProgressBar1->SetVisible(false);
      ProgressBar2->SetVisible(false);
      Button1->SetEnabled(false);
      Button2->SetEnabled(false);
      // Connect can fail at once and call OnConnectFailed, which shows page 1 from inside this
      // call. Control changes therefore belong before it; after it they would spoil that page.
      Connect();
      break;
    }
    // Entered through OnConnected after page 2, which already hid Label2 and ProgressBar2, so
    // neither is set here.
    case 3:
      Label1->SetCaption(kTextPreparing);
      Label1->SetVisible(true);
      HideServerControls();
      ProgressBar1->SetVisible(true);
      Button1->SetEnabled(false);
      Button2->SetEnabled(false);
      break;
    default: break;
  }
}

void TClient::Button1Click(TObject *) {
  ++m_nPage;
  ShowPage(m_nPage);
}

// The button is enabled on page 1 only, so the step is from 1 to 0 and the number cannot go
// negative.
void TClient::Button2Click(TObject *) {
  --m_nPage;
  ShowPage(m_nPage);
}

// Closing by message lets FormCloseQuery ask first, which QuitRequest would bypass.
void TClient::Button3Click(TObject *) { PostMessage(NotifyWindow(), WM_CLOSE, 0, 0); }

// Downloading turns true only with the connect notice, so closing during page 2 asks nothing.
// Without a question CanClose keeps the value it came with.
void TClient::FormCloseQuery(TObject *, bool &CanClose) {
  if (Downloading() && !IsSilent()) {
    CanClose = MessageBox(NotifyWindow(), kTextQuitQuestion, "确认", MB_TOPMOST | MB_ICONWARNING | MB_YESNO) == IDYES;
  }
}

// In the VCL, Handle creates the window on first use and so is not const. A form that is never
// shown also gets its window for the notices this way.
HWND TClient::NotifyWindow() const { return const_cast<TClient *>(this)->Handle(); }

void TClient::SetProgressMax(int maximum) { ProgressBar1->SetMax(maximum); }

void TClient::SetProgressPosition(int position) { ProgressBar1->SetPosition(position); }

// Terminate only makes the message loop end; it returns to the caller, which must still leave its
// own work in order.
void TClient::QuitRequest() { Application->Terminate(); }

void TClient::OnConnectFailed() {
  // Back to the page of the address, which can be changed there.
  --m_nPage;
  ShowPage(m_nPage);
}

void TClient::OnConnected() {
  ProgressBar1->SetMax(0);
  ProgressBar2->SetMax(0);
  m_nPage = 3;
  ShowPage(3);
}

void TClient::SetVisible(bool visible) {
  // Showing a silent form keeps it invisible: it is never shown.
  TForm::SetVisible(visible && !IsSilent());
}

void TClient::WndProc(TMessage &Message) {
  switch (Message.Msg) {
    case loader::kWmUpdateSocket: OnSocketNotice(Message.WParam, Message.LParam); return;
    // The finish comes through the message queue, so the ESock that posted it has left its own
    // methods before OnUpdateFinish deletes it.
    case loader::kWmUpdateFinish: OnUpdateFinish(Message.WParam); return;
    default: break;
  }
  TForm::WndProc(Message);
}

namespace loader {

void RunWizard() {
  const bool silent = ProgramSwitches().silent;
  TClient *form = nullptr;
  try {
    Application->Initialize();
    Application->SetTitle("在线升级");
    Application->ShowMainForm = !silent;
    // The empty handler keeps an exception in a message handler from bringing up the VCL's error
    // box in a silent run.
    if (silent) Application->OnException = [](TObject *, const std::exception *) {};
    form = Application->CreateForm<TClient>();
    Application->Run();
  } catch (const std::exception &e) {
    if (!silent) Application->ShowException(&e);
  } catch (...) {
    if (!silent) Application->ShowException(nullptr);
  }
  if (form) {
    // Also reached after an exception; form is still null if its creation threw. The main form is
    // cleared first so that Application keeps no pointer to a deleted form.
    if (Application->MainForm() == form) Application->SetMainForm(nullptr);
    delete form;
  }
  Application->OnException = nullptr;
}

}  // namespace loader
