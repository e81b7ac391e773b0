// Editing rows of the inspector through real clicks and keys.

#include "InspectorFixture.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;
using plat::Variant;
using plat::VK_DOWN;
using plat::VK_ESCAPE;
using plat::VK_RETURN;
using plat::VK_UP;

// Drives the inspector with simulated clicks, keys and drags, and checks how a row's text becomes
// a value and an OnModify event. The usual path is ClickRow to select, ClickEditor and Retype to
// edit, then Enter, a move or a focus change to commit. The fixture pushes the row index onto
// Modified before it runs a test's own OnModify, so the order of commits can be read there even
// when that handler fails. ClickRow also moves the clock on; tests that click the inspector
// directly depend on advancing it themselves wherever two presses must count as separate.
class InspectorEdit : public InspectorFixture {};

TEST_F(InspectorEdit, ClickTypeEnterCommitsWithTheRowIndex) {
  AddIntegerRows(5);
  ClickRow(2);
  // Asserted rather than expected, because the typing below goes to whichever row is selected.
  ASSERT_EQ(Insp->GetItemIndex(), 2);
  ClickEditor();
  Retype(u"42");
  Key(VK_RETURN);
  ASSERT_EQ(Modified, std::vector<int>({2}));
  EXPECT_EQ(Insp->GetPropValue(2).AsInteger(), 42);
  // The other rows keep their values.
  for (int I : {0, 1, 3, 4}) EXPECT_EQ(Insp->GetPropValue(I).AsInteger(), I);
  EXPECT_EQ(Insp->GetItemIndex(), 2);
  // The commit also clears the modified flag; a flag left set would let a later move commit the
  // same text again.
  EXPECT_FALSE(Insp->GetEditor()->GetModified());
}

TEST_F(InspectorEdit, EscUndoesTheTyping) {
  AddIntegerRows(3);
  ClickRow(1);
  ClickEditor();
  Retype(u"77");
  Key(VK_ESCAPE);
  EXPECT_EQ(EditorText(), u"1");
  // Enter after Esc shows that the typing was dropped and not just hidden: with the row's own text
  // back there is nothing to commit, so no event comes.
  Key(VK_RETURN);
  EXPECT_TRUE(Modified.empty());
  EXPECT_EQ(Insp->GetItemValue(1), u"1");
}

// Rows run from 0 to 2, and a key pressed at either end leaves the index where it is instead of
// wrapping. Moving without typing raises no event.
TEST_F(InspectorEdit, UpAndDownMoveAndStopAtTheEnds) {
  AddIntegerRows(3);
  ClickRow(0);
  Key(VK_UP);
  EXPECT_EQ(Insp->GetItemIndex(), 0);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Insp->GetItemIndex(), 2);
  Key(VK_DOWN);
  EXPECT_EQ(Insp->GetItemIndex(), 2);
  Key(VK_UP);
  EXPECT_EQ(Insp->GetItemIndex(), 1);
  EXPECT_TRUE(Modified.empty());
}

TEST_F(InspectorEdit, MovingToAnotherRowCommitsTheTypedText) {
  AddIntegerRows(4);
  ClickRow(1);
  ClickEditor();
  Retype(u"9");
  Key(VK_DOWN);
  // The index reported is that of the row being left (1), not of the row moved to (2), so the
  // commit has to come before the selection changes.
  EXPECT_EQ(Modified, std::vector<int>({1}));
  EXPECT_EQ(Insp->GetItemValue(1), u"9");
  EXPECT_EQ(Insp->GetItemIndex(), 2);
  ClickEditor();
  Retype(u"8");
  ClickRow(0);
  // The list is cumulative: 1 from the Down key, then 2 from the click that left row 2.
  EXPECT_EQ(Modified, std::vector<int>({1, 2}));
  EXPECT_EQ(Insp->GetItemValue(2), u"8");
  EXPECT_EQ(Insp->GetItemIndex(), 0);
}

TEST_F(InspectorEdit, LeavingTheEditorForAnotherControlCommits) {
  AddIntegerRows(3);
  // The form owns this edit, so the fixture's delete of the form frees it too. It sits at y 320,
  // below the inspector's 300 pixels, where a click cannot hit a row.
  auto* Other = new plat::TEdit(Form);
  Other->SetParent(Form);
  Other->SetBounds(0, 320, 100, 21);
  plat::HeadlessHost::RunUntilIdle();
  ClickRow(2);
  ClickEditor();
  Retype(u"31");
  plat::HeadlessHost::Click(Other, 5, 5);
  EXPECT_EQ(Modified, std::vector<int>({2}));
  EXPECT_EQ(Insp->GetItemValue(2), u"31");
}

TEST_F(InspectorEdit, EmptiedRowsTakeBackTheirTextUnlessTheyHoldText) {
  Add(u"Count", Variant(12), TDataTypes{dtInteger});
  Add(u"Name", Variant(u"abc"), TDataTypes{dtString});
  ClickRow(0);
  ClickEditor();
  Retype(u"");
  // Retype with an empty text types nothing and leaves the text selected; this Backspace is what
  // empties the editor.
  plat::HeadlessHost::KeyPress(plat::VK_BACK);
  Key(VK_DOWN);
  // An empty text is no integer, so the row shows 12 again. The string row below keeps the empty
  // text, since that is a valid value for it.
  EXPECT_EQ(Insp->GetItemValue(0), u"12");
  ClickEditor();
  Insp->GetEditor()->SelectAll();
  Key(plat::VK_BACK);
  Key(VK_UP);
  EXPECT_EQ(Insp->GetItemValue(1), u"");
}

TEST_F(InspectorEdit, AHandlerThatRaisesLeavesTheOldText) {
  // The owner reads the value as it would write it into its object: a
  // text that is no value of the row's kind fails there.
  Add(u"Width", Variant(60), TDataTypes{dtInteger});
  Add(u"Space", Variant(1.5), TDataTypes{dtFloat});
  Add(u"Visible", Variant(true), TDataTypes{dtBoolean});
  Add(u"Color", Variant(255), TDataTypes{dtColor});
  std::vector<Variant> Written;
  // GetPropValue converts the row's text and raises here on a bad one, before push_back. Modified
  // has the row by then, which is why the test looks at Written instead.
  OnModify = [&](int Item) { Written.push_back(Insp->GetPropValue(Item)); };
  // Rows are indexes in the order added above. The bad texts cover wrong words, a non-hex digit,
  // and numbers too large for 32 bits: $1000000000 is 2 to the 36th, and 99999999999 is above
  // 2147483647. After is the old value as displayed, so 1.5 reads 1.50 and 255 reads clRed.
  struct Case {
    int Row;
    UnicodeString Typed;
    UnicodeString After;
  } Cases[] = {{0, u"wide", u"60"}, {1, u"abc", u"1.50"}, {2, u"no", u"True"}, {3, u"$GG", u"clRed"},
               {3, u"$1000000000", u"clRed"}, {0, u"99999999999", u"60"}};
  for (const Case& C : Cases) {
    ClickRow(C.Row);
    ClickEditor();
    Retype(C.Typed);
    Key(VK_RETURN);
    EXPECT_EQ(Insp->GetItemValue(C.Row), C.After) << plat::UnicodeToUtf8(C.Typed);
    EXPECT_EQ(EditorText(), C.After) << plat::UnicodeToUtf8(C.Typed);
  }
  EXPECT_TRUE(Written.empty());  // nothing reached the owner
  // The control stays usable.
  ClickRow(0);
  ClickEditor();
  Retype(u"70");
  Key(VK_RETURN);
  ASSERT_EQ(Written.size(), 1u);
  EXPECT_EQ(Written[0].AsInteger(), 70);
}

TEST_F(InspectorEdit, SetPropValueRaisesNoEventAndUpdatesTheEditor) {
  AddIntegerRows(2);
  // The blanks and the capital are deliberate: the lookups below find this row as "spaced" and
  // "SPACED", so names match without regard to case or outer blanks.
  Add(u"  Spaced ", Variant(2), TDataTypes{dtInteger});
  ClickRow(1);
  Insp->SetPropValue(1, Variant(55));
  Insp->SetPropValueByName(u"spaced", Variant(66));
  EXPECT_EQ(EditorText(), u"55");
  EXPECT_EQ(Insp->GetItemValue(2), u"66");
  EXPECT_TRUE(Modified.empty());
  EXPECT_EQ(Insp->GetPropValueByName(u"SPACED").AsInteger(), 66);
  // An unknown name gives a null Variant rather than an exception.
  EXPECT_TRUE(Insp->GetPropValueByName(u"missing").IsNull());
}

TEST_F(InspectorEdit, AHandlerThatRebuildsTheRowsKeepsTheSelectionByName) {
  AddIntegerRows(4);
  // Runs inside the commit, so the row being edited is destroyed while the inspector is still
  // handling Enter.
  OnModify = [&](int) {
    // The owner rebuilds its rows in another order.
    Insp->ClearProperties();
    for (int I = 3; I >= 0; --I) Add(u"R" + plat::IntToStr(I), Variant(I * 10), TDataTypes{dtInteger});
  };
  ClickRow(1);
  ClickEditor();
  Retype(u"5");
  Key(VK_RETURN);
  ASSERT_EQ(Insp->GetCount(), 4);
  // The new order is R3, R2, R1, R0, so R1 has gone from index 1 to 2; a selection kept by number
  // would now be on R2.
  EXPECT_EQ(Insp->GetItems()->Get(Insp->GetItemIndex()), u"R1");
  // The rebuilt value 1 * 10 wins over the typed 5.
  EXPECT_EQ(EditorText(), u"10");
}

TEST_F(InspectorEdit, EditorButtonAndEnterRunTheEditorWithANilSender) {
  std::vector<plat::TObject*> Senders;
  Add(u"Font", Variant(u"(TFont)"), TDataTypes{dtHasEditor}, nullptr, std::nullopt,
      [&](plat::TObject* S) { Senders.push_back(S); });
  Add(u"Mask", Variant(u"00"), TDataTypes{dtString, dtHasEditor}, nullptr, std::nullopt,
      [&](plat::TObject* S) { Senders.push_back(S); });
  ClickRow(0);
  // A row with dtHasEditor alone cannot be typed into; the Mask row adds dtString and can be.
  EXPECT_TRUE(Insp->GetEditor()->GetReadOnly());
  EXPECT_TRUE(Insp->GetEditPanel()->GetVisible());
  plat::HeadlessHost::Click(Insp->GetEditPanel(), 7, 7);
  ClickEditor();
  Key(VK_RETURN);
  ClickRow(1);
  EXPECT_FALSE(Insp->GetEditor()->GetReadOnly());
  ClickEditor();
  Key(VK_RETURN);
  // One run from the button and one from Enter on Font, one from Enter on Mask. Enter on unchanged
  // text runs the editor and commits nothing.
  ASSERT_EQ(Senders.size(), 3u);
  for (auto* S : Senders) EXPECT_EQ(S, nullptr);
  EXPECT_TRUE(Modified.empty());
}

TEST_F(InspectorEdit, DoubleClickTogglesStepsWithWrapAndRunsEditors) {
  plat::TStringList Names;
  Names.Add(u"Left");
  Names.Add(u"Center");
  Names.Add(u"Right");
  Add(u"Flag", Variant(true), TDataTypes{dtBoolean});
  Add(u"Align", Variant(2), TDataTypes{dtEnum}, &Names, std::vector<Variant>{Variant(0), Variant(1), Variant(2)});
  // Without a value list the row holds the name itself, so stepping goes from Center to Right by
  // text.
  Add(u"Plain", Variant(u"Center"), TDataTypes{dtEnum}, &Names);
  int EditorRuns = 0;
  Add(u"Items", Variant(u"(TStrings)"), TDataTypes{dtHasEditor}, nullptr, std::nullopt,
      [&](plat::TObject*) { ++EditorRuns; });
  ClickRow(0);
  DoubleClickEditor();
  EXPECT_EQ(Insp->GetItemValue(0), u"False");
  DoubleClickEditor();
  EXPECT_EQ(Insp->GetItemValue(0), u"True");
  ClickRow(1);
  EXPECT_EQ(EditorText(), u"Right");
  DoubleClickEditor();
  EXPECT_EQ(Insp->GetItemValue(1), u"Left");  // wraps to the first
  EXPECT_EQ(Insp->GetPropValue(1).AsInteger(), 0);
  ClickRow(2);
  DoubleClickEditor();
  EXPECT_EQ(Insp->GetItemValue(2), u"Right");
  ClickRow(3);
  DoubleClickEditor();
  EXPECT_EQ(EditorRuns, 1);
  // Two toggles of Flag, then one step each for Align and Plain. Running the editor of Items is
  // not a change of value and adds no entry.
  EXPECT_EQ(Modified, std::vector<int>({0, 0, 1, 2}));
}

TEST_F(InspectorEdit, APressOnTheEditorRightAfterThePressOnItsRowIsADoubleClick) {
  Add(u"Flag", Variant(false), TDataTypes{dtBoolean});
  Add(u"Other", Variant(true), TDataTypes{dtBoolean});
  // Another row is selected first, so that the press on row 0 really moves the editor there.
  ClickRow(1);
  plat::HeadlessHost::Click(Insp, 40, RowY(0));  // selects the row, the editor moves over it
  ClickEditor();                                  // within the double-click time
  EXPECT_EQ(Insp->GetItemValue(0), u"True");
  plat::HeadlessHost::AdvanceTime(1000);
  ClickEditor();  // a plain click later changes nothing
  EXPECT_EQ(Insp->GetItemValue(0), u"True");
}

// With no names there is no next one to step to, so the text stays, no event is raised and the
// drop-down does not open.
TEST_F(InspectorEdit, DoubleClickOnAnEmptyEnumerationDoesNothing) {
  plat::TStringList Empty;
  Add(u"Nothing", Variant(u"x"), TDataTypes{dtEnum}, &Empty);
  ClickRow(0);
  DoubleClickEditor();
  EXPECT_EQ(Insp->GetItemValue(0), u"x");
  EXPECT_TRUE(Modified.empty());
  plat::HeadlessHost::Click(Insp->GetComboPanel(), 7, 7);
  EXPECT_FALSE(Insp->GetPopupList()->GetVisible());
}

TEST_F(InspectorEdit, DoubleClickOnAColourOpensTheColourDialog) {
  Add(u"Color", Variant(255), TDataTypes{dtColor});
  ClickRow(0);
  plat::DialogAnswer Answer;
  Answer.Kind = plat::DialogKind::Color;
  Answer.Color = 0x00FF00;
  // The answer must be queued before the double-click, because the dialog opens and closes within
  // that call.
  plat::PushDialogAnswer(Answer);
  DoubleClickEditor();
  EXPECT_EQ(Insp->GetItemValue(0), u"clLime");
  plat::DialogAnswer Cancel;
  Cancel.Kind = plat::DialogKind::Color;
  Cancel.Ok = false;
  plat::PushDialogAnswer(Cancel);
  DoubleClickEditor();
  EXPECT_EQ(Insp->GetItemValue(0), u"clLime");
  EXPECT_EQ(Modified, std::vector<int>({0}));
  // Zero shows that both dialogs really opened and used their answers; otherwise the cancelled
  // case would pass without a dialog.
  EXPECT_EQ(plat::PendingDialogAnswers(), 0);
}

TEST_F(InspectorEdit, SetRowsReportGlyphPressesAndDoubleClicksOutsideTheGlyph) {
  std::vector<int> Clicks;
  Insp->OnClickSetsPropEvent = [&](plat::TObject*, int Index, const UnicodeString&, TSetsState& State) {
    Clicks.push_back(Index);
    // State comes by reference, and what the handler writes becomes the row's state: ssClose to
    // ssOpen on the first event, back on the second.
    State = State == ssOpen ? ssClose : ssOpen;
  };
  Add(u"Top", Variant(1), TDataTypes{dtInteger});
  Add(u"Frame", Variant(u"(Frame)"), TDataTypes{dtSets}, nullptr, std::nullopt, nullptr, Variant(), ssClose);
  plat::HeadlessHost::Click(Insp, 6, RowY(1));  // on the glyph
  EXPECT_EQ(Clicks, std::vector<int>({1}));
  EXPECT_EQ(Insp->GetProp(1)->State, ssOpen);
  EXPECT_TRUE(Insp->GetEditor()->GetReadOnly());
  // Without this pause the glyph press and the next one could pair up as a double-click.
  plat::HeadlessHost::AdvanceTime(1000);
  plat::HeadlessHost::DoubleClick(Insp, 40, RowY(1));  // outside the glyph
  EXPECT_EQ(Clicks, std::vector<int>({1, 1}));
  EXPECT_EQ(Insp->GetProp(1)->State, ssClose);
  plat::HeadlessHost::AdvanceTime(1000);
  plat::HeadlessHost::Click(Insp, 40, RowY(1));  // a single press outside the glyph: nothing
  EXPECT_EQ(Clicks.size(), 2u);
}

TEST_F(InspectorEdit, TheSplitterFollowsADragAndStopsAtSix) {
  AddIntegerRows(3);
  ClickRow(0);
  const int W = Insp->GetSplitterPos();
  plat::HeadlessHost::MouseMove(Insp, W, RowY(1));
  EXPECT_EQ(Insp->GetCursor(), plat::crHSplit);
  plat::HeadlessHost::Drag(Insp, plat::TPoint(W, RowY(1)), plat::TPoint(120, RowY(1)));
  EXPECT_EQ(Insp->GetSplitterPos(), 120);
  // The editor starts two pixels right of the splitter.
  EXPECT_EQ(Insp->GetEditor()->GetLeft(), 122);
  plat::HeadlessHost::MouseMove(Insp, 120, RowY(1));
  plat::HeadlessHost::MouseDown(Insp, 120, RowY(1));
  // Positions 40 and 6 are taken and the rest skipped, so the splitter stays at the last good one.
  for (int X : {40, 6, 5, 2, 0}) plat::HeadlessHost::MouseMove(Insp, X, RowY(1));
  plat::HeadlessHost::MouseUp(Insp, 0, RowY(1));
  EXPECT_EQ(Insp->GetSplitterPos(), 6);  // 5 and less are ignored
  EXPECT_EQ(Insp->GetItemIndex(), 0);    // a drag selects nothing
  plat::HeadlessHost::MouseMove(Insp, 150, RowY(1));
  EXPECT_EQ(Insp->GetCursor(), plat::crDefault);
}

// Calls with an index that has no row, 0 or -1, must return quietly, and inserting at -1 adds
// nothing.
TEST_F(InspectorEdit, EmptyInspectorIgnoresEverything) {
  Insp->SetItemIndex(0);
  EXPECT_EQ(Insp->GetItemIndex(), -1);
  ClickRow(0);
  plat::HeadlessHost::MouseMove(Insp, Insp->GetSplitterPos(), 8);
  EXPECT_EQ(Insp->GetCursor(), plat::crDefault);
  EXPECT_FALSE(Insp->GetEditor()->GetVisible());
  Insp->Deactivate();
  Insp->RemoveItem(0);
  Insp->InsertProperty(-1, u"X", Variant(1), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(),
                       ssOpen, u"");
  EXPECT_EQ(Insp->GetCount(), 0);
  EXPECT_TRUE(Modified.empty());
  // Its paint is the face colour only.
  EXPECT_EQ(Pixel(30, 8), static_cast<long long>(plat::ColorToRGB(plat::clBtnFace)));
}

}  // namespace
}  // namespace velt::testing
