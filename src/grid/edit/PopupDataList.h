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
// field (found by name in its data set) exists and can be modified, the
// lookup field not read-only, and its data link active and not read-only.
// Nil otherwise.
plat::TField* ListField(TCustomVeltGrid& Grid, int ARow, int ACol);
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
// The chosen key as text: empty for Null (nothing chosen, or a Null key).
plat::UnicodeString KeyText(plat::TDBLookupListBox* List);
// The key a pick whose key text is KeyText stores: the list's chosen key
// itself when KeyText is its text (a real number or a time keeps every
// digit, an empty text stays a text), else KeyText (Null when empty).
plat::Variant ChosenKey(plat::TDBLookupListBox* List, const plat::UnicodeString& KeyText);
// The result field's text, as the grid shows field texts, of the lookup
// record whose key is Key; empty when no record has it.
plat::UnicodeString ResultText(TCustomVeltGrid& Grid, plat::TField* Field, const plat::Variant& Key);
// Writes Key into the key field of the lookup field bound to a position,
// in the record the position shows, when the key field can be modified
// and the data link (master or body) can put the data set into edit
// state; Null clears the key. The link's typed-text flag is
// cleared: the field holds what was chosen. False when nothing was
// written. The data set's handlers may free the grid (the caller checks
// its token).
bool WriteKey(TCustomVeltGrid& Grid, int ARow, int ACol, const plat::Variant& Key);
// A text written into a lookup field goes to its key: the key of the
// lookup record whose result field shows Text (an empty text clears the
// key), when the key field can be modified and its data set is being
// edited. EDatabaseError when no lookup record shows Text.
void SetLookupText(plat::TField* Field, const plat::UnicodeString& Text);

}  // namespace lookuplist

}  // namespace velt
