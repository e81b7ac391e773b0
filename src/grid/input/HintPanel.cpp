/*
 * Measures a text, sizes a small child window to fit it, and shows, hides and paints that window.
 * Showing goes straight to the window and leaves the Visible property false, so whether the panel
 * shows is asked of the window, not of the property.
 */
#include "grid/input/HintPanel.h"

#include "foundation/GridDrawing.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

THintPanel::THintPanel(plat::TComponent* AOwner) : plat::TCustomControl(AOwner) {
  GetFont()->SetName(u"Tahoma");
  SetVisible(false);
}

void THintPanel::SetHintPanelText(const UnicodeString& Text) {
  FHint = Text;
  int W = 0, H = 0;
  if (GetParent() || GetParentWindow()) {
    plat::TCanvas* C = GetCanvas();
    C->GetFont()->Assign(GetFont());
    W = CanvasTextWidth(C, Text);
    H = CanvasTextHeight(C, Text);
  } else {
    // Without a window to draw on the panel measures on a bitmap in its font.
    plat::TBitmap B;
    B.SetSize(1, 1);
    B.GetCanvas()->GetFont()->Assign(GetFont());
    W = CanvasTextWidth(B.GetCanvas(), Text);
    H = CanvasTextHeight(B.GetCanvas(), Text);
  }
  // The extra 20 and 4 are twice the text offset (10, 2) used in Paint: a text of 80 by 13 gives a
  // panel of 100 by 17.
  SetWidth(W + 20);
  SetHeight(H + 4);
  if (PanelShowing()) Invalidate();
}

bool THintPanel::PanelShowing() { return HandleAllocated() && plat::IsWindowVisible(GetHandle()); }

void THintPanel::ShowHintPanelAt(const TPoint& Point, const UnicodeString& Text) {
  // Comes before the parent check, so the text and size are kept even when nothing can be shown
  // yet.
  if (Text != FHint) SetHintPanelText(Text);
  if (!GetParent() && !GetParentWindow()) return;
  if (PanelShowing()) return;
  SetLeft(Point.X);
  SetTop(Point.Y);
  plat::SetWindowPos(GetHandle(), plat::HWND_TOP, Point.X, Point.Y, 0, 0,
                     plat::SWP_NOSIZE | plat::SWP_NOACTIVATE | plat::SWP_SHOWWINDOW);
}

void THintPanel::HideHintPanel() {
  if (HandleAllocated()) plat::ShowWindow(GetHandle(), plat::SW_HIDE);
}

void THintPanel::Paint() {
  plat::TCanvas* C = GetCanvas();
  TRect R = GetClientRect();
  C->GetBrush()->SetStyle(plat::bsSolid);
  C->GetBrush()->SetColor(plat::clInfoBk);
  C->FillRect(R);
  plat::TPen* P = C->GetPen();
  P->SetStyle(plat::psSolid);
  P->SetMode(plat::pmCopy);
  P->SetWidth(1);
  P->SetColor(static_cast<plat::TColor>(0xC8D0D4));
  // LineTo leaves out its end pixel, so each segment starts on the corner the one before left
  // open; the last ends where the first began.
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Left, R.Top);
  C->LineTo(R.Right - 1, R.Top);
  P->SetColor(plat::clBlack);
  C->LineTo(R.Right - 1, R.Bottom - 1);
  C->LineTo(R.Left, R.Bottom - 1);
  C->GetBrush()->SetStyle(plat::bsClear);
  C->GetFont()->Assign(GetFont());
  CanvasTextRect(C, R, R.Left + 10, R.Top + 2, FHint);
}

}  // namespace velt
