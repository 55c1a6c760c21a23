// TUpDown: the up-down arrows of the standard "msctls_updown32" class, stepping Position
// through Min..Max by Increment (wrapping with Wrap), shown in an associated edit (with
// thousands separators while Thousands is on). OnChanging and OnChangingEx (with the new
// value and the direction) can refuse a step; OnClick tells which arrow stepped.
#pragma once

#include <functional>

#include "forms/TWinControl.h"
#include "platform/Controls.h"

enum TUDOrientation { udHorizontal, udVertical };
enum TUDAlignButton { udLeft, udRight };
enum TUDBtnType { btNext, btPrev };
enum TUpDownDirection { updNone, updUp, updDown };

using TUDClickEvent = std::function<void(TObject *Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject *Sender, bool &AllowChange)>;
using TUDChangingEventEx =
    std::function<void(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction)>;

class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent *AOwner);

  TWinControl *Associate() const { return associate_; }
  void SetAssociate(TWinControl *control);
  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position();
  void SetPosition(int value);
  int Increment() const { return increment_; }
  void SetIncrement(int value);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool value);
  bool Thousands() const { return thousands_; }
  void SetThousands(bool value);
  bool ArrowKeys() const { return arrowKeys_; }
  void SetArrowKeys(bool value);
  TUDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TUDOrientation value);
  TUDAlignButton AlignButton() const { return alignButton_; }
  void SetAlignButton(TUDAlignButton value);

  void Dispatch(TMessage &message) override;

  // Hides TControl's OnClick: the up-down tells which arrow was pressed.
  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;
  TUDChangingEventEx OnChangingEx;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  void Notification(TComponent *component, TOperation operation) override;
  virtual bool CanChange();
  virtual bool DoChangingEx(short newValue, TUpDownDirection direction);
  virtual void ClickButton(TUDBtnType button);

 private:
  void SendRange();

  TWinControl *associate_ = nullptr;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int increment_ = 1;
  bool wrap_ = false;
  bool thousands_ = true;
  bool arrowKeys_ = true;
  TUDOrientation orientation_ = udVertical;
  TUDAlignButton alignButton_ = udRight;
  int lastDelta_ = 0;
};
