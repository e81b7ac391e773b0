#pragma once
// The drop-down lookup list of a lookup field's cell: the records of the
// field's lookup data set, each showing its result field, to choose a key
// from. It serves the button and pick-list editor, or the grid itself for
// its in-cell drop-down buttons.
//
// Like the pick list it is a bordered top-most tool window re-parented to
// the desktop; the keyboard focus stays with the editor or the grid, which
// send it the keys they do not keep (the arrows, page keys, Home and End
// move the choice; a character selects the first row that begins with it).
//
// The helpers below are the lookup field's side of the list: whether a
// bound cell chooses from one, how the list is filled for a field, and how
// a chosen key reaches the field's key field.

#include <vector>

#include "grid/GridTypes.h"
#include "platform/db/DBCtrls.h"

namespace velt {

class TCustomVeltGrid;

class TPopupDataList : public plat::TDBLookupListBox {
 public:
  explicit TPopupDataList(plat::TComponent* AOwner);
  // A hidden list owned by Owner and placed in Parent; its left-button
  // releases go to OnRelease.
  static TPopupDataList* Make(plat::TComponent* Owner, plat::TWinControl* Parent, plat::TMouseEvent OnRelease);

  // A press neither activates the popup nor takes the focus: it chooses
  // the row under it and captures the mouse until the release.
  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;
};

namespace lookuplist {

// The lookup field bound to a position whose cell chooses from a lookup
// list: a lookup field (the master field, else the body column's) whose key
// fields (found by name in its data set, as many as its lookup key fields)
// exist and can be modified, the lookup field not read-only, and its data
// link active and not read-only.
// Nil otherwise.
plat::TField* ListField(TCustomVeltGrid& Grid, int ARow, int ACol);
// Whether the key fields of a lookup field are there (as many as its lookup
// key fields) and can all be modified.
bool CanWriteKeys(plat::TField* Field);
// The field bound to a position (master field, else the body column's on a
// record row), nil for none; Master tells which.
plat::TField* BoundField(TCustomVeltGrid& Grid, int ARow, int ACol, bool& Master);
// Fills List for the lookup field bound to a position: Source points at
// the lookup data set, the key field is the lookup key field, the list
// field the result field, and the chosen key the one the key field holds
// in the record the position shows. False when no lookup field is bound.
bool Fill(TCustomVeltGrid& Grid, int ARow, int ACol, plat::TDBLookupListBox* List, plat::TDataSource* Source,
          int Rows);
// Lets go of the lookup data set (the list then holds no rows).
void Release(plat::TDBLookupListBox* List, plat::TDataSource* Source);
// The chosen key, one value per key field; empty for none (nothing chosen,
// or a Null key).
std::vector<plat::Variant> KeyValues(plat::TDBLookupListBox* List);
// A key as text: its values' texts joined by ";" (one value: its text);
// empty for none.
plat::UnicodeString KeyText(const std::vector<plat::Variant>& Keys);
plat::UnicodeString KeyText(plat::TDBLookupListBox* List);
// The key a text names for a lookup field: the text itself for one key
// field, its parts between ";" for several (as many as there are key
// fields, else false); an empty text is no key.
bool KeysOfText(plat::TField* Field, const plat::UnicodeString& Text, std::vector<plat::Variant>& Keys);
// The key a pick whose key text is KeyText stores: the list's chosen key
// itself when KeyText is its text (a real number or a time keeps every
// digit, an empty text stays a text), else the key KeyText names
// (KeysOfText; false when it names none).
bool ChosenKeys(plat::TDBLookupListBox* List, plat::TField* Field, const plat::UnicodeString& KeyText,
                std::vector<plat::Variant>& Keys);
// The result field's text, as the grid shows field texts, of the lookup
// record whose key fields hold Keys (or the key a text names); empty when
// no record has it.
plat::UnicodeString ResultText(TCustomVeltGrid& Grid, plat::TField* Field, const std::vector<plat::Variant>& Keys);
plat::UnicodeString ResultText(TCustomVeltGrid& Grid, plat::TField* Field, const plat::UnicodeString& KeyText);
// Writes Keys into the key fields of the lookup field bound to a position,
// each its part, in the record the position shows, when every key field can
// be modified and the data link (master or body) can put the data set into
// edit state; an empty key clears them all. The link's typed-text flag is
// cleared: the fields hold what was chosen. False when nothing was written
// (also for a key of another number of values). The data set's handlers may
// free the grid (the caller checks its token).
bool WriteKey(TCustomVeltGrid& Grid, int ARow, int ACol, const std::vector<plat::Variant>& Keys);
// The same for the key a text names (KeysOfText).
bool WriteKey(TCustomVeltGrid& Grid, int ARow, int ACol, const plat::UnicodeString& KeyText);
// A text written into a lookup field goes to its key: the key of the
// lookup record whose result field shows Text (an empty text clears the
// key), when the key field can be modified and its data set is being
// edited. EDatabaseError when no lookup record shows Text.
void SetLookupText(plat::TField* Field, const plat::UnicodeString& Text);

}  // namespace lookuplist

}  // namespace velt
