#pragma once
// TCustomMaskEdit: an edit whose text follows an edit mask.
//
// A mask is "rules;save;blank": the rules, then optionally whether the
// literals are part of Text ('1', the default) or not ('0'), then the
// character shown in an empty position ('_' by default). Rules:
//   0 digit          9 digit or space      # digit, sign or space
//   L letter         l letter or space
//   A letter/digit   a letter, digit or space
//   C any character  c any character or space
//   >  upper case from here    <  lower case from here    <> no case change
//   \  the next character is a literal     :  time separator
//   /  date separator          !  (accepted, no effect here)
// Every other character is a literal. Letters are the ASCII letters and
// every character from U+0080 up.
//
// While masked, the edit text always has one character per mask position
// and typing overwrites: a typed character goes into the first editable
// position at or after the caret when the rule takes it, and is dropped
// otherwise; Backspace and Delete blank positions; a paste is typed
// character by character and ends at the first refused one. Without a mask
// the control is a plain TCustomEdit.

#include "platform/stdctrls/StdCtrls.h"

namespace plat {

// The parsed form of a mask: one entry per edit position.
class TEditMask {
 public:
  TEditMask() = default;
  explicit TEditMask(const UnicodeString& Mask);

  bool Empty() const { return FPos.empty(); }
  int Count() const { return static_cast<int>(FPos.size()); }
  bool SaveLiterals() const { return FSaveLiterals; }
  WideChar Blank() const { return FBlank; }
  bool IsLiteral(int I) const { return FPos[I].Rule == 0; }
  WideChar Literal(int I) const { return FPos[I].Char; }
  // Whether position I is editable and requires a character.
  bool Required(int I) const;
  // Ch after the position's case rule, or 0 when the rule refuses it.
  WideChar Accept(int I, WideChar Ch) const;
  // The edit text with no character entered.
  UnicodeString EmptyText() const;
  // The edit text for a value: with SaveLiterals the value lines up with
  // the positions, else its characters fill the editable positions in turn.
  UnicodeString Format(const UnicodeString& Value) const;
  // The value of an edit text: blanks become spaces; without SaveLiterals
  // only the entered characters of the editable positions remain.
  UnicodeString Value(const UnicodeString& EditText) const;
  // The first editable position at or after I (Count() when none), and the
  // last one before I (-1 when none).
  int NextEditable(int I) const;
  int PriorEditable(int I) const;

 private:
  struct Pos {
    WideChar Rule = 0;  // 0 for a literal
    WideChar Char = 0;  // the literal
    int Case = 0;       // 0 none, 1 upper, 2 lower
  };
  std::vector<Pos> FPos;
  bool FSaveLiterals = true;
  WideChar FBlank = u'_';
};

class TCustomMaskEdit : public TCustomEdit {
 public:
  explicit TCustomMaskEdit(TComponent* AOwner);

  const UnicodeString& GetEditMask() const { return FEditMask; }
  // Keeps the value: the current text is formatted into the new mask.
  void SetEditMask(const UnicodeString& Value);
  bool IsMasked() const { return !FMask.Empty(); }
  // The text with the mask applied (literals and blanks): the window text.
  UnicodeString GetEditText();
  void SetEditText(const UnicodeString& Value);
  // The value (see TEditMask::Value); without a mask the window text.
  UnicodeString GetText();
  void SetText(const UnicodeString& Value);
  // Whether every required position holds a character.
  bool Validate();
  // Raises EDBEditError ("Invalid input value") when Validate fails, with
  // the caret on the first empty required position.
  void ValidateEdit();

  void Dispatch(TMessage& Message) override;

 protected:
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(WideChar& Key) override;
  // Masked editing of the selection: blank it; then, for Text, put its
  // characters in. False when a character was refused (the rest is dropped).
  bool MaskedReplace(const UnicodeString& Text, bool Typed);
  void MaskedDelete(bool Back);
  void MaskedCopy();

  UnicodeString FEditMask;
  TEditMask FMask;

 private:
  void Store(UnicodeString Text, int Caret);
};

class TMaskEdit : public TCustomMaskEdit {
 public:
  explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};

// Raised by ValidateEdit.
class EDBEditError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace plat
