// The frame's small dialogs: About, the hot-key help and editor, the period order.
#include <memory>

#include "mainframe/FrameMenuBar.h"
#include "mainframe/TCaptureDlg.h"
#include "mainframe/TCycleOrder.h"
#include "mainframe/TMFrame.h"
#include "mainframe/TSetHotkeyDlg.h"
#include "mainframe/Thotkeydlg.h"
#include "mainframe/Trighrbox.h"

namespace {

// Shows a dialog of the frame modally with ModalDialogOpen set; its modal result.
template <class Dialog>
int ShowFrameDialog(TMFrame &frame) {
  std::unique_ptr<Dialog> dialog(NewForm<Dialog>(&frame));
  frame.SetModalDialogOpen(true);
  const int result = dialog->ShowModal();
  frame.SetModalDialogOpen(false);
  return result;
}

}  // namespace

void TFrameMenus::N72Click(TObject *) { ShowFrameDialog<Trighrbox>(frame_); }

void TFrameMenus::N47Click(TObject *) {
  if (hotKeyHelp_ && hotKeyHelp_->Visible()) {
    hotKeyHelp_->Close();
    delete hotKeyHelp_;
    hotKeyHelp_ = nullptr;
    return;
  }
  if (!hotKeyHelp_) {
    auto *help = NewForm<Thotkeydlg>(&frame_);
    help->onCustomise = [this] { N35Click(nullptr); };
    hotKeyHelp_ = help;
  }
  hotKeyHelp_->Show();
}

void TFrameMenus::N35Click(TObject *) {
  if (ShowFrameDialog<TSetHotkeyDlg>(frame_) == mrOk) frame_.UpdateMenuHotKeys();
}

void TFrameMenus::Y1Click(TObject *) { ShowFrameDialog<TCycleOrder>(frame_); }

void TFrameMenus::N71Click(TObject *) {
  // The menu closes and the screen settles before the snapshot is taken.
  if (!captureTimer_) {
    captureTimer_ = new TTimer(&frame_);
    captureTimer_->SetName("CaptureTimer");
    captureTimer_->SetEnabled(false);
    captureTimer_->SetInterval(500);
    captureTimer_->OnTimer = Method(this, &TFrameMenus::CaptureTimer);
  }
  captureTimer_->SetEnabled(true);
}

void TFrameMenus::CaptureTimer(TObject *) {
  captureTimer_->SetEnabled(false);
  frame_.Repaint();
  ShowFrameDialog<TCaptureDlg>(frame_);
}
