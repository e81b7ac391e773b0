#pragma once
// Common controls: TUpDown, the pair of arrow buttons that steps an integer
// position and shows it in an associated control (usually an edit),
// TProgressBar, and TPageControl with its TTabSheet pages.

#include <vector>

#include "platform/windows/Controls.h"

namespace plat {

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

class TCustomUpDown : public TCustomControl {
 public:
  explicit TCustomUpDown(TComponent* AOwner);
  ~TCustomUpDown() override;

  // The range; Min 0 and Max 100 by default. Setting one past the other is
  // allowed (the range is then empty and the position sits at Min).
  int GetMin() const { return FMin; }
  void SetMin(int Value);
  int GetMax() const { return FMax; }
  void SetMax(int Value);
  int GetIncrement() const { return FIncrement; }
  void SetIncrement(int Value) { FIncrement = Value; }
  // The position. With an associated control, reading it first takes the
  // number typed there (clamped into the range); a text that is no number
  // leaves the last position. Setting it clamps into the range and writes
  // it into the associated control.
  int GetPosition();
  void SetPosition(int Value);
  // Whether a step past one end comes round to the other (else it stops).
  bool GetWrap() const { return FWrap; }
  void SetWrap(bool Value) { FWrap = Value; }
  // The control the position shows in. Associating places the up-down at
  // the control's right edge, as tall as the control, and writes the
  // position into it; nil detaches.
  TWinControl* GetAssociate() const { return FAssociate; }
  void SetAssociate(TWinControl* Value);
  // One step as a click on the upper (btNext) or lower (btPrev) half does.
  // A half held down with the left button steps again after
  // kRepeatFirstDelay ms, then every kRepeatRate ms (window timer
  // kRepeatTimer), while the pointer stays over it; the release, a lost
  // capture or disabling ends the repeat.
  void Step(TUDBtnType Button);
  static constexpr UINT_PTR kRepeatTimer = 1;
  static constexpr UINT kRepeatFirstDelay = 500;
  static constexpr UINT kRepeatRate = 50;

  TUDClickEvent OnClick;
  TNotifyEvent OnChanging;

  void Dispatch(TMessage& Message) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;

 private:
  int Clamp(int Value) const;
  void ShowPosition();
  // The half (btNext, btPrev) at a client point, -1 outside the control.
  int HalfAt(TPoint P) const;
  void SetPressed(int Half);
  void StopRepeat();
  int FMin = 0;
  int FMax = 100;
  int FIncrement = 1;
  int FPosition = 0;
  bool FWrap = false;
  TWinControl* FAssociate = nullptr;
  int FPressed = -1;  // the half drawn pressed: btNext, btPrev, or -1
  int FHeld = -1;     // the half the button went down on while it is held
  bool FRepeating = false;  // the first delay is over
};

class TUpDown : public TCustomUpDown {
 public:
  explicit TUpDown(TComponent* AOwner) : TCustomUpDown(AOwner) {}
};

// A windowless bar filled in proportion to Position between Min and Max.
class TProgressBar : public TGraphicControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  int GetMin() const { return FMin; }
  int GetMax() const { return FMax; }
  int GetPosition() const { return FPosition; }
  // Position is kept within Min..Max; Max below Min is taken as Min.
  void SetMin(int Value);
  void SetMax(int Value);
  void SetPosition(int Value);

 protected:
  void Paint() override;

 private:
  int FMin = 0, FMax = 100, FPosition = 0;
};

// ============================================================================
// Page control

class TPageControl;

// One page of a page control: a container that fills the page control's
// display area while it is the active page and is hidden otherwise. Its
// caption is the text of its tab.
class TTabSheet : public TCustomControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* GetPageControl() const { return FPageControl; }
  // Moves the sheet to the end of Value's pages (nil: out of any).
  void SetPageControl(TPageControl* Value);
  // The sheet's place among its page control's pages; -1 outside one.
  int GetPageIndex() const;
  void Dispatch(TMessage& Message) override;

 protected:
  void Paint() override;

 private:
  TPageControl* FPageControl = nullptr;
  friend class TPageControl;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Tabs in one row along the top, drawn by the control, over a raised frame
// that holds the active page. A left press on another tab asks OnChanging
// (which may refuse), shows that tab's page and raises OnChange; setting
// ActivePage by code raises neither.
class TPageControl : public TCustomControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int GetPageCount() const { return static_cast<int>(FPages.size()); }
  // Nil for an index outside 0 .. PageCount - 1.
  TTabSheet* GetPage(int Index) const;
  TTabSheet* GetActivePage() const { return FActivePage; }
  // Shows Page (one of this control's pages, else nothing changes) and
  // hides the one shown before.
  void SetActivePage(TTabSheet* Page);
  int GetActivePageIndex() const;
  void SetActivePageIndex(int Index) { SetActivePage(GetPage(Index)); }
  // The next page after (or before) Current, coming round at the ends; nil
  // without pages.
  TTabSheet* FindNextPage(TTabSheet* Current, bool GoForward);
  void SelectNextPage(bool GoForward);

  // The tab row's height and the rectangle of a page's tab (client
  // coordinates; empty for an index outside the pages).
  int TabHeight();
  TRect TabRect(int Index);
  // The tab at a client point, -1 for none.
  int IndexOfTabAt(int X, int Y);
  // The area the active page fills.
  TRect GetDisplayRect();

  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  // A change by the user: OnChanging, the new page, OnChange.
  void ChangeTo(TTabSheet* Page);

 private:
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  friend class TTabSheet;
};

}  // namespace plat
