#pragma once
// The print preview opened through a report's ShowReport (modeless) on the
// "PDF" printer, with helpers that drive it by clicks, keys and the wheel.

#include <gtest/gtest.h>

#include "controls/VeltFlatCombo.h"
#include "controls/VeltFlatEdit.h"
#include "platform/hosts/HeadlessHost.h"
#include "print/PrintFlowFixture.h"
#include "print/VeltPreview.h"

namespace velt::testing {

class PreviewFixture : public PrintFlowFixture {
 protected:
  void TearDown() override {
    plat::ClearMenuAnswers();
    plat::ClearMessageBoxCalls();
    plat::Application->OnException = nullptr;
    PrintFlowFixture::TearDown();
  }
  // The preview a report or composite owns, nil for none.
  static TfrmVeltPreview* PreviewOf(plat::TComponent* Owner) {
    for (int i = 0; i < Owner->GetComponentCount(); ++i)
      if (auto* p = dynamic_cast<TfrmVeltPreview*>(Owner->GetComponent(i))) return p;
    return nullptr;
  }
  // Opens the preview of Report without a modal loop.
  TfrmVeltPreview* Open(TVeltPrint* Report) {
    Report->SetModalPreview(false);
    Report->ShowReport();
    plat::HeadlessHost::RunUntilIdle();
    return PreviewOf(Report);
  }
  // A click on a tool button or a speed button at its centre.
  static void Press(plat::TControl* Button) {
    plat::HeadlessHost::Click(Button->GetParent(), Button->GetLeft() + Button->GetWidth() / 2,
                              Button->GetTop() + Button->GetHeight() / 2);
  }
  // Types Text into a box and presses Enter.
  static void Enter(plat::TWinControl* Box, const plat::UnicodeString& Text) {
    Box->SetFocus();
    Box->SetText(u"");
    plat::HeadlessHost::TypeText(Text);
    plat::HeadlessHost::KeyPress(plat::VK_RETURN);
  }
  // Collects the messages of the errors the application's default handling
  // reports, until the fixture ends.
  std::vector<plat::UnicodeString>& CaptureErrors() {
    plat::Application->OnException = [this](plat::TObject*, const std::exception_ptr& e) {
      try {
        std::rethrow_exception(e);
      } catch (const plat::Exception& x) {
        Errors.push_back(x.Message());
      }
    };
    return Errors;
  }
  std::vector<plat::UnicodeString> Errors;
  static plat::UnicodeString Label(TfrmVeltPreview* P) { return P->lblPage->GetCaption(); }
  // The wheel over the middle of the page panel (notches < 0 downwards).
  static void Wheel(TfrmVeltPreview* P, int Notches) {
    TPagePaint* panel = P->GetPaintBox();
    plat::HeadlessHost::Wheel(panel, panel->GetClientWidth() / 2, panel->GetClientHeight() / 2, Notches);
  }
};

}  // namespace velt::testing
