// TCustomMaskEdit: the mask's rules, the value read back, and overwriting
// edits by keys and by pasting.
#include <gtest/gtest.h>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/MaskEdit.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

// Checks edit masks in two layers: the mask object alone, which formats a value for display and
// reads it back, and the edit control that applies it to keys and pasting. The control tests share
// a fixture with a focused edit on a shown form and an emptied clipboard. They set a mask and a
// caret position first, then send input and compare the displayed text with the value.
TEST(EditMaskTest, RulesFormatAndValue) {
  struct Case {
    const char16_t* Mask;
    const char16_t* Value;
    const char16_t* Edit;
    // The second mask field decides whether literals stay in the value: 123-45 reads back as 12345
    // with 0 and unchanged with 1. Positions left blank read back as spaces, whatever blank
    // character is displayed.
    const char16_t* Back;
  } Cases[] = {
      {u"000-00;1;_", u"123-45", u"123-45", u"123-45"},
      {u"000-00;0;_", u"12345", u"123-45", u"12345"},
      {u"000-00;1;*", u"1", u"1**-**", u"1  -  "},
      {u">LL<ll", u"abCD", u"ABcd", u"ABcd"},
      {u"\\A99", u"A7", u"A7_", u"A7 "},
      {u"9999/99/99", u"2024-01-02", u"2024-01-02", u"2024-01-02"},  // '/' is the date separator
      {u"LL", u"1a", u"_a", u" a"},                                    // refused characters stay blank
      {u"CC", u"中文", u"中文", u"中文"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(K.Mask));
    TEditMask M(K.Mask);
    EXPECT_EQ(M.Format(K.Value), K.Edit);
    EXPECT_EQ(M.Value(M.Format(K.Value)), K.Back);
  }
  TEditMask M(u"0a");
  EXPECT_TRUE(M.Required(0));
  EXPECT_FALSE(M.Required(1));
}

class MaskEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ResetClipboard();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 300, 200);
    Edit = new TCustomMaskEdit(Form);
    Edit->SetParent(Form);
    Form->Show();
    Edit->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete Form;
    ResetWindowSystem();
    ResetClipboard();
  }
  TForm* Form = nullptr;
  TCustomMaskEdit* Edit = nullptr;
};

TEST_F(MaskEditTest, TypingOverwritesEditablePositionsAndSkipsLiterals) {
  Edit->SetEditMask(u"(000) 0000;0;_");
  EXPECT_EQ(Edit->GetEditText(), u"(___) ____");
  Edit->SetSelStart(0);
  // The refused x is dropped and typing goes on. The digits fill positions 1 to 3 and 6 to 9,
  // stepping over the literals at 0, 4 and 5.
  HeadlessHost::TypeText(u"12x34567");
  EXPECT_EQ(Edit->GetEditText(), u"(123) 4567");
  EXPECT_EQ(Edit->GetText(), u"1234567");
  EXPECT_TRUE(Edit->Validate());
  Edit->SetSelStart(5);
  HeadlessHost::KeyPress(VK_BACK);
  // Backspace from 5 passes the bracket at 4 and blanks position 3; nothing moves left to fill the
  // gap.
  EXPECT_EQ(Edit->GetEditText(), u"(12_) 4567");
  EXPECT_FALSE(Edit->Validate());
  EXPECT_THROW(Edit->ValidateEdit(), EDBEditError);
  EXPECT_EQ(Edit->GetSelStart(), 3);
  Edit->SetSelStart(6);
  HeadlessHost::KeyPress(VK_DELETE);
  EXPECT_EQ(Edit->GetEditText(), u"(12_) _567");
}

TEST_F(MaskEditTest, PasteEndsAtTheFirstRefusedCharacter) {
  Edit->SetEditMask(u"0000;1;_");
  Edit->SetSelStart(0);
  Clipboard()->SetAsText(u"12a4");
  Edit->Perform(WM_PASTE, 0, 0);
  // Unlike typing, pasting stops at the refused letter, so the 4 after it is not entered.
  EXPECT_EQ(Edit->GetEditText(), u"12__");
  // Without a mask the control is a plain edit.
  Edit->SetEditMask(u"");
  // Dropping the mask leaves its value as the text, with the two blanks as spaces.
  EXPECT_EQ(Edit->GetText(), u"12  ");
  Edit->SetText(u"free text");
  EXPECT_EQ(Edit->GetText(), u"free text");
}

// OnKeyDown or OnKeyPress that frees the edit: the mask's handling of the
// key is not looked for, and the form stands.
TEST_F(MaskEditTest, AKeyHandlerThatFreesTheEditEndsTheKey) {
  for (const bool press : {false, true}) {
    SCOPED_TRACE(press);
    Edit->SetEditMask(u"0000;1;_");
    Edit->SetSelStart(0);
    auto alive = Edit->AliveToken();
    auto Free = [this] {
      // The pointer is copied and the member cleared first, so nothing captured is read after the
      // delete, which can take the running handler with it.
      TCustomMaskEdit* gone = Edit;
      Edit = nullptr;
      delete gone;
    };
    if (press)
      Edit->OnKeyPress = [Free](TObject*, WideChar&) { Free(); };
    else
      Edit->OnKeyDown = [Free](TObject*, WORD&, TShiftState) { Free(); };
    if (press)
      HeadlessHost::TypeText(u"1");
    else
      HeadlessHost::KeyPress(VK_DELETE);
    HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(*alive);
    EXPECT_EQ(Form->GetControlCount(), 0);
    // The next round gets a fresh edit.
    Edit = new TCustomMaskEdit(Form);
    Edit->SetParent(Form);
    Edit->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
}

}  // namespace
