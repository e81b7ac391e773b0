// The drop-down button: states by mouse, which events fire from which part,
// and what each state paints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/DropDownButton.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"

using namespace plat;
using velt::TDropDownButton;

namespace {

// Drives a 34 x 23 drop-down button on a white form through the headless host and checks its
// state, the events it raises and the pixels it paints. The handlers wired in SetUp append words
// to one shared log; Log() joins them with commas and empties it, so a check sees only what
// happened since the last one. The mouse helpers take button coordinates, add the button's
// position to reach form coordinates, and let the host run until idle before returning. The
// deletion test sends its input directly instead, because the helpers read a button that may be
// gone.
class DropDownButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(Application);
    form->SetBounds(100, 100, 200, 100);
    form->SetColor(clWhite);
    button = new TDropDownButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 34, 23);
    button->OnClick = [this](TObject*) { log.push_back("click"); };
    button->OnMouseEnter = [this](TObject*) { log.push_back("enter"); };
    button->OnMouseLeave = [this](TObject*) { log.push_back("leave"); };
    button->OnInitData = [this](TObject*) { log.push_back("init"); };
    // Only x is logged, which shows the coordinates a handler gets are the button's own: a press
    // sent to form x 40 must arrive as 30, the button's left edge being 10.
    button->OnDropMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int) {
      log.push_back("dropdown " + std::to_string(x));
    };
    button->OnDropMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int) {
      log.push_back("dropup " + std::to_string(x));
    };
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    ResetWindowSystem();
  }
  // x, y in the button's client coordinates; the cursor moves there first.
  void Move(int x, int y) {
    HeadlessHost::MouseMove(form, button->GetLeft() + x, button->GetTop() + y);
    HeadlessHost::RunUntilIdle();
  }
  // The move comes first, so a press that brings the cursor in from outside logs "enter" within
  // the same step.
  void Down(int x, int y) {
    Move(x, y);
    HeadlessHost::MouseDown(form, button->GetLeft() + x, button->GetTop() + y);
    HeadlessHost::RunUntilIdle();
  }
  // The move happens while the mouse button is still held, so a release at another point is a
  // short drag and then the release.
  void Up(int x, int y) {
    Move(x, y);
    HeadlessHost::MouseUp(form, button->GetLeft() + x, button->GetTop() + y);
    HeadlessHost::RunUntilIdle();
  }
  std::string Log() {
    std::string s;
    for (auto& l : log) s += (s.empty() ? "" : ",") + l;
    log.clear();
    return s;
  }
  TForm* form = nullptr;
  TDropDownButton* button = nullptr;
  std::vector<std::string> log;
};

TEST_F(DropDownButtonTest, ConstructionDefaults) {
  EXPECT_EQ(button->GetWidth(), 34);
  EXPECT_EQ(button->GetHeight(), 23);
  EXPECT_EQ(button->GetColor(), clBtnFace);
  EXPECT_EQ(button->GetState(), velt::bsNormal);
  EXPECT_FALSE(button->GetTransparent());
  EXPECT_EQ(button->GetDownBitmap()->GetWidth(), 5);
  EXPECT_EQ(button->GetDownBitmap()->GetHeight(), 3);
  // Right edges are exclusive: the button part covers columns 0 to 22, the arrow part 24 to 33,
  // and column 23 lies in neither rectangle. The hit test is stricter than the rectangle, as
  // column 24 is not yet the arrow part and 25 is the first that counts.
  EXPECT_EQ(button->ButtonRect(), TRect(0, 0, 23, 23));
  EXPECT_EQ(button->ArrowRect(), TRect(24, 0, 34, 23));
  EXPECT_FALSE(button->OnArrowPart(24));
  EXPECT_TRUE(button->OnArrowPart(25));
}

TEST_F(DropDownButtonTest, StatesAndEventsByMouse) {
  // One button goes through the whole table, so each step starts from the state the step before it
  // left. "enter" appears only where the cursor was outside before, and x 60 or y 60 lies outside
  // the 34 x 23 button. The last release ends outside without a "leave" in its log.
  struct Step {
    const char* what;
    int x;
    int y;
    velt::TBtnState state;
    const char* events;
  } steps[] = {
      {"move", 5, 5, velt::bsFocus, "enter"},
      {"move", 60, 5, velt::bsNormal, "leave"},
      // Press and release on the button part: a click.
      {"down", 5, 5, velt::bsDown, "enter"},
      {"up", 5, 5, velt::bsFocus, "click"},
      // Press and release on the arrow part: drop-down events, no click.
      {"down", 30, 5, velt::bsDropDown, "init,dropdown 30"},
      {"up", 30, 5, velt::bsFocus, "dropup 30"},
      // Pressed on the arrow part, released on the button part.
      {"down", 30, 5, velt::bsDropDown, "init,dropdown 30"},
      {"up", 5, 5, velt::bsFocus, ""},
      // Pressed on the button part, released outside: no click, normal.
      {"down", 5, 5, velt::bsDown, ""},
      {"up", 5, 60, velt::bsNormal, ""},
  };
  int i = 0;
  for (const Step& s : steps) {
    std::string what = s.what;
    if (what == "move")
      Move(s.x, s.y);
    else if (what == "down")
      Down(s.x, s.y);
    else
      Up(s.x, s.y);
    EXPECT_EQ(button->GetState(), s.state) << "step " << i;
    // Log() also empties the log, so it must be called once per step, even where no event is
    // expected.
    EXPECT_EQ(Log(), s.events) << "step " << i;
    ++i;
  }
}

TEST_F(DropDownButtonTest, FramesByState) {
  auto px = [&](int x, int y) { return HeadlessHost::PixelAt(button, x, y); };
  const long long face = ColorToRGB(clBtnFace), light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
  EXPECT_EQ(px(0, 5), face);
  // The arrow: black, centred in the arrow part (5 x 3 at (26, 10)).
  EXPECT_EQ(px(28, 10), 0);
  EXPECT_EQ(px(28, 12), 0);
  // The arrow narrows downwards: at its last row, 12, the middle column 28 is black while the
  // corner at column 26 keeps the face colour.
  EXPECT_EQ(px(26, 12), face);
  // Light on the left with dark at the bottom is a raised frame, the reverse a sunken one. The two
  // parts are framed separately: bsDown sinks the button part and leaves the arrow raised,
  // bsDropDown does the opposite.
  struct Case {
    velt::TBtnState state;
    long long buttonLeft, buttonBottom, arrowLeft, arrowBottom;
  } cases[] = {
      {velt::bsNormal, face, face, face, face},
      {velt::bsFocus, light, dark, light, dark},
      {velt::bsDown, dark, light, light, dark},
      {velt::bsDropDown, light, dark, dark, light},
  };
  for (const Case& c : cases) {
    button->SetState(c.state);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(px(0, 5), c.buttonLeft) << c.state;
    EXPECT_EQ(px(5, 22), c.buttonBottom) << c.state;
    EXPECT_EQ(px(24, 5), c.arrowLeft) << c.state;
    EXPECT_EQ(px(28, 22), c.arrowBottom) << c.state;
  }
}

TEST_F(DropDownButtonTest, GraphicCentredWithItsTopLeftTransparent) {
  TBitmap bmp;
  bmp.SetSize(4, 4);
  bmp.GetCanvas()->GetBrush()->SetColor(clLime);
  bmp.GetCanvas()->FillRect(TRect(0, 0, 4, 4));
  bmp.GetCanvas()->GetBrush()->SetColor(clRed);
  // The red square covers bitmap pixels 1 and 2 both ways and leaves a lime rim one pixel wide.
  // With the graphic at (9, 9), bitmap pixel (1, 1) lands on button pixel (10, 10).
  bmp.GetCanvas()->FillRect(TRect(1, 1, 3, 3));
  button->SetGraphic(&bmp);
  HeadlessHost::RunUntilIdle();
  // Button part 23 wide: the graphic at ((23 - 4) / 2, (23 - 4) / 2) = (9, 9).
  EXPECT_EQ(HeadlessHost::PixelAt(button, 10, 10), 0x0000FF);
  EXPECT_EQ(HeadlessHost::PixelAt(button, 9, 9), ColorToRGB(clBtnFace));  // lime left out
}

TEST_F(DropDownButtonTest, TransparentShowsTheParentOnlyInTheNormalState) {
  button->SetTransparent(true);
  HeadlessHost::RunUntilIdle();
  // White is the form's colour from SetUp, so the parent shows through here; once the cursor
  // enters, the same pixel must turn to the button's face colour.
  EXPECT_EQ(HeadlessHost::PixelAt(button, 5, 5), 0xFFFFFF);
  Move(5, 5);
  EXPECT_EQ(HeadlessHost::PixelAt(button, 5, 5), ColorToRGB(clBtnFace));
}

// A handler of the arrow part that deletes the button ends the press there:
// the handlers after it are not raised, the release finds no button, and
// the form and its other control stand as they were.
TEST_F(DropDownButtonTest, AHandlerThatDeletesTheButtonEndsThePress) {
  enum class Deleter { InitData, DropMouseDown, DropMouseUp };
  for (Deleter Which : {Deleter::InitData, Deleter::DropMouseDown, Deleter::DropMouseUp}) {
    SCOPED_TRACE(static_cast<int>(Which));
    auto* other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(100, 10, 60, 21);
    other->SetText(u"kept");
    // The handler goes with the button: nothing of it is read after the delete.
    auto Delete = [this] {
      log.push_back("deleted");
      // The member is cleared before the delete, since reaching it afterwards would go through a
      // captured pointer that is destroyed together with the handler.
      TDropDownButton* gone = button;
      button = nullptr;
      delete gone;
    };
    button->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("mousedown"); };
    // One handler is replaced per round and the others go on logging, so the log shows how far the
    // press got before the deletion.
    if (Which == Deleter::InitData) button->OnInitData = [Delete](TObject*) { Delete(); };
    if (Which == Deleter::DropMouseDown)
      button->OnDropMouseDown = [Delete](TObject*, TMouseButton, TShiftState, int, int) { Delete(); };
    if (Which == Deleter::DropMouseUp)
      button->OnDropMouseUp = [Delete](TObject*, TMouseButton, TShiftState, int, int) { Delete(); };
    // The position is copied while the button exists; by the time of the release, button is null
    // in the first two rounds.
    const int left = button->GetLeft(), top = button->GetTop();
    HeadlessHost::MouseMove(form, left + 30, top + 5);
    HeadlessHost::MouseDown(form, left + 30, top + 5);
    HeadlessHost::RunUntilIdle();
    HeadlessHost::MouseUp(form, left + 30, top + 5);
    HeadlessHost::RunUntilIdle();
    // An unbroken press logs enter, init, dropdown 30 and mousedown in that order, and each
    // deletion cuts the list at its own place. In the last round the press completes and the
    // release deletes.
    const std::string expected = Which == Deleter::InitData        ? "enter,deleted"
                                 : Which == Deleter::DropMouseDown ? "enter,init,deleted"
                                                                   : "enter,init,dropdown 30,mousedown,deleted";
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(button, nullptr);
    ASSERT_EQ(form->GetControlCount(), 1);
    EXPECT_EQ(form->GetControl(0), other);
    EXPECT_EQ(other->GetText(), u"kept");
    // The next round gets a fresh button.
    delete other;
    button = new TDropDownButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 34, 23);
    button->OnMouseEnter = [this](TObject*) { log.push_back("enter"); };
    button->OnInitData = [this](TObject*) { log.push_back("init"); };
    button->OnDropMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int) {
      log.push_back("dropdown " + std::to_string(x));
    };
    // The cursor is parked off the new button, so the next round's move enters it again and logs
    // "enter".
    HeadlessHost::MouseMove(form, 150, 80);
    HeadlessHost::RunUntilIdle();
    log.clear();
  }
}

}  // namespace
