// The published properties of the content and auxiliary controls, each with
// the default its class declares: a form file stores a property only when
// it differs from that default (classes/TypInfo.h). The events are not
// stored.

#include "controls/VeltControlsPublished.h"

#include "controls/DropDownButton.h"
#include "controls/OleContainer.h"
#include "controls/RichEdit.h"
#include "controls/VeltDialogs.h"
#include "controls/VeltFlatCombo.h"
#include "controls/VeltFlatEdit.h"
#include "platform/classes/TypInfo.h"
#include "platform/graphics/GraphicsPublished.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/ControlsPublished.h"

namespace velt {

using plat::TPublished;
using plat::UnicodeString;

namespace {

// An ANSI string property of a dialog, stored as text.
template <class T>
void AnsiText(TPublished<T>& P, const UnicodeString& Name, const plat::AnsiString& (T::*Get)() const,
              void (T::*Set)(const plat::AnsiString&)) {
  // The accessors deal in AnsiString while the property deals in UnicodeString, so each read and
  // write converts. Get and Set are captured by value because the lambdas are used after this call
  // has returned. T is deduced from the builder and from both member pointers, so the accessors
  // have to be declared in the builder's own class: a pointer to a base class member would make
  // the deduction fail.
  P.String(
      Name, [Get](T* D) { return plat::AnsiToUnicode((D->*Get)()); },
      [Set](T* D, const UnicodeString& V) { (D->*Set)(plat::UnicodeToAnsi(V)); });
}

// The order of the calls is the order in which a form's properties are read back, so a property
// that influences another one has to be registered ahead of it, as PlainText is ahead of Lines.
void RegisterRichEdit() {
  TPublished<TVeltRichEdit> P(u"TVeltRichEdit");
  // The last argument of an entry has to equal the value a newly made control holds. With
  // UndoLimit at 100, a control set to 50 is stored and one left at 100 is not. If the constructor
  // moved to 200 and this entry stayed at 100, a control set to 100 would be left out of the file
  // and come back as 200.
  P.Inherits<plat::TWinControl>()
      .Boolean(u"AutoURLDetect", &TVeltRichEdit::GetAutoURLDetect, &TVeltRichEdit::SetAutoURLDetect, true)
      .Boolean(u"AutoVerbMenu", &TVeltRichEdit::GetAutoVerbMenu, &TVeltRichEdit::SetAutoVerbMenu, true)
      .Boolean(u"AllowObjects", &TVeltRichEdit::GetAllowObjects, &TVeltRichEdit::SetAllowObjects, true)
      .Boolean(u"AllowInPlace", &TVeltRichEdit::GetAllowInPlace, &TVeltRichEdit::SetAllowInPlace, true)
      .Boolean(u"HideSelection", &TVeltRichEdit::GetHideSelection, &TVeltRichEdit::SetHideSelection, true)
      .Boolean(u"HideScrollBars", &TVeltRichEdit::GetHideScrollBars, &TVeltRichEdit::SetHideScrollBars, true)
      .String(u"Title", &TVeltRichEdit::GetTitle, &TVeltRichEdit::SetTitle)
      .SetOf(u"LangOptions", &TVeltRichEdit::GetLangOptions, &TVeltRichEdit::SetLangOptions,
             {u"rlAutoKeyboard", u"rlAutoFont", u"rlImeCancelComplete", u"rlImeAlwaysSendNotify"},
             TRichLangOptions{rlAutoFont})
      // Before the lines, so that they are read as the text kind they were
      // written in.
      .Boolean(u"PlainText", &TVeltRichEdit::GetPlainText, &TVeltRichEdit::SetPlainTextProp, false)
      .Object(u"Lines", &TVeltRichEdit::GetLines)
      .Integer(u"MaxLength", &TVeltRichEdit::GetMaxLength, &TVeltRichEdit::SetMaxLength, 0)
      .Boolean(u"ReadOnly", &TVeltRichEdit::GetReadOnly, &TVeltRichEdit::SetReadOnly, false)
      .Enum(u"ScrollBars", &TVeltRichEdit::GetScrollBars, &TVeltRichEdit::SetScrollBars,
            {u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"}, plat::ssBoth)
      .Boolean(u"SelectionBar", &TVeltRichEdit::GetSelectionBar, &TVeltRichEdit::SetSelectionBar, true)
      .Enum(u"StreamFormat", &TVeltRichEdit::GetStreamFormat, &TVeltRichEdit::SetStreamFormat,
            {u"sfDefault", u"sfRichText", u"sfPlainText"}, sfDefault)
      .SetOf(u"StreamMode", &TVeltRichEdit::GetStreamMode, &TVeltRichEdit::SetStreamMode,
             {u"smSelection", u"smPlainRtf", u"smNoObjects", u"smUnicode"}, TRichStreamModes{})
      .Integer(u"UndoLimit", &TVeltRichEdit::GetUndoLimit, &TVeltRichEdit::SetUndoLimit, 100)
      .Boolean(u"WantTabs", &TVeltRichEdit::GetWantTabs, &TVeltRichEdit::SetWantTabs, false)
      .Boolean(u"WantReturns", &TVeltRichEdit::GetWantReturns, &TVeltRichEdit::SetWantReturns, true)
      .Boolean(u"WordSelection", &TVeltRichEdit::GetWordSelection, &TVeltRichEdit::SetWordSelection, true)
      .Boolean(u"WordWrap", &TVeltRichEdit::GetWordWrap, &TVeltRichEdit::SetWordWrap, true)
      .Enum(u"Alignment", &TVeltRichEdit::GetAlignment, &TVeltRichEdit::SetAlignment,
            {u"taLeftJustify", u"taRightJustify", u"taCenter"}, plat::taLeftJustify)
      .Enum(u"BorderStyle", &TVeltRichEdit::GetBorderStyle, &TVeltRichEdit::SetBorderStyle,
            {u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"}, plat::bsSingle)
      .Integer(u"ImeMode", &TVeltRichEdit::GetImeMode, &TVeltRichEdit::SetImeMode, 3);
  // The shared property groups are added through helpers that work on the builder, which is why it
  // has a name here instead of being one chained temporary.
  plat::PublishPlacement(P);
  // The window colour is handed over as the look's default, as for the flat edit and the flat
  // combo base below.
  plat::PublishLook(P, plat::clWindow);
  plat::PublishBehaviour(P, true);
}

// The ancestor is registered before its descendant, an order kept throughout these functions.
// TColorButton thus lists just what it adds to TDropDownButton and takes Graphic and Transparent
// from it.
void RegisterButtons() {
  // Graphic has a getter and no setter: reading a form fills the object the button already holds
  // and does not replace it. The same goes for every other Object entry, such as Lines, Items and
  // Font.
  TPublished<TDropDownButton>(u"TDropDownButton")
      .Inherits<plat::TCustomControl>()
      .Object(u"Graphic", &TDropDownButton::GetGraphic)
      .Boolean(u"Transparent", &TDropDownButton::GetTransparent, &TDropDownButton::SetTransparent, false);
  // Selected is dropped from the file at 0, whereas DefaultColor names no default and so has no
  // value at which it could be left out.
  TPublished<TColorButton>(u"TColorButton")
      .Inherits<TDropDownButton>()
      .Integer(u"Selected", &TColorButton::GetSelected, &TColorButton::SetSelected, 0)
      // Always stored.
      .Integer(u"DefaultColor", &TColorButton::GetDefaultColor, &TColorButton::SetDefaultColor);
}

// Text closes the edit's own entries, so CharCase, MaxLength and PasswordChar are already in place
// when it is read. In the combo box, ItemHeight is given no default, the same form as DefaultColor
// of the colour button.
void RegisterFlatControls() {
  TPublished<TVeltFlatEdit> Edit(u"TVeltFlatEdit");
  // The names of an Enum or SetOf entry carry no ordinals; their position in the list is the only
  // link to the enumerators. A value inserted into the enumeration has to be inserted at the same
  // place here, or the names after it would stand for the wrong values.
  Edit.Inherits<plat::TWinControl>()
      .Boolean(u"Flat", &TVeltFlatEdit::GetFlat, &TVeltFlatEdit::SetFlat, true)
      .Boolean(u"AutoSelect", &TVeltFlatEdit::GetAutoSelect, &TVeltFlatEdit::SetAutoSelect, true)
      .Enum(u"CharCase", &TVeltFlatEdit::GetCharCase, &TVeltFlatEdit::SetCharCase,
            {u"ecNormal", u"ecUpperCase", u"ecLowerCase"}, plat::ecNormal)
      .Boolean(u"HideSelection", &TVeltFlatEdit::GetHideSelection, &TVeltFlatEdit::SetHideSelection, true)
      .Integer(u"ImeMode", &TVeltFlatEdit::GetImeMode, &TVeltFlatEdit::SetImeMode, 3)
      .Integer(u"MaxLength", &TVeltFlatEdit::GetMaxLength, &TVeltFlatEdit::SetMaxLength, 0)
      .Boolean(u"OEMConvert", &TVeltFlatEdit::GetOEMConvert, &TVeltFlatEdit::SetOEMConvert, false)
      .Integer(u"PasswordChar", &TVeltFlatEdit::GetPasswordChar, &TVeltFlatEdit::SetPasswordChar, 0)
      .Boolean(u"ReadOnly", &TVeltFlatEdit::GetReadOnly, &TVeltFlatEdit::SetReadOnly, false)
      .String(u"Text", &TVeltFlatEdit::GetText, &TVeltFlatEdit::SetText);
  plat::PublishPlacement(Edit);
  plat::PublishLook(Edit, plat::clWindow);
  plat::PublishBehaviour(Edit, true);

  // ReadOnly and the shared groups are registered once on this base, and both combo boxes below
  // obtain them through Inherits. An entry added here therefore reaches both of them.
  TPublished<TVeltFlatCustomComboBox> Base(u"TVeltFlatCustomComboBox");
  Base.Inherits<plat::TWinControl>().Boolean(u"ReadOnly", &TVeltFlatCustomComboBox::GetReadOnly,
                                             &TVeltFlatCustomComboBox::SetReadOnly, false);
  plat::PublishPlacement(Base);
  plat::PublishLook(Base, plat::clWindow);
  plat::PublishBehaviour(Base, true);
  // The list before the item chosen in it, and the text last.
  TPublished<TVeltFlatComboBox>(u"TVeltFlatComboBox")
      .Inherits<TVeltFlatCustomComboBox>()
      .Integer(u"DropDownCount", &TVeltFlatComboBox::GetDropDownCount, &TVeltFlatComboBox::SetDropDownCount, 8)
      .Integer(u"ItemHeight", &TVeltFlatComboBox::GetItemHeight, &TVeltFlatComboBox::SetItemHeight)
      .Integer(u"MaxLength", &TVeltFlatComboBox::GetMaxLength, &TVeltFlatComboBox::SetMaxLength, 0)
      .Boolean(u"Sorted", &TVeltFlatComboBox::GetSorted, &TVeltFlatComboBox::SetSorted, false)
      .Object(u"Items", &TVeltFlatComboBox::GetItems)
      .Integer(u"ItemIndex", &TVeltFlatComboBox::GetItemIndex, &TVeltFlatComboBox::SetItemIndex, -1)
      .String(u"Text", &TVeltFlatComboBox::GetText, &TVeltFlatComboBox::SetText);
  // The font list is the system's own: only the chosen name is stored.
  TPublished<TVeltFlatFontComboBox>(u"TVeltFlatFontComboBox")
      .Inherits<TVeltFlatCustomComboBox>()
      .String(u"Text", &TVeltFlatFontComboBox::GetText, &TVeltFlatFontComboBox::SetText);
}

// Dialogs descend from TComponent and not from a control, so none of the placement, look and
// behaviour helpers are applied to them.
void RegisterDialogs() {
  TPublished<TCustomDialog>(u"TCustomDialog")
      .Inherits<plat::TComponent>()
      .Boolean(u"Ctl3D", &TCustomDialog::GetCtl3D, &TCustomDialog::SetCtl3D, true)
      .Integer(u"HelpContext", &TCustomDialog::GetHelpContext, &TCustomDialog::SetHelpContext, 0);

  // AnsiText takes the builder by non-const reference, which a temporary cannot bind to; hence the
  // named builder and the separate statements. FileName goes through String directly because its
  // accessors already use UnicodeString.
  TPublished<TVeltOpenDialog> Open(u"TVeltOpenDialog");
  Open.Inherits<TCustomDialog>();
  AnsiText(Open, u"DefaultExt", &TVeltOpenDialog::GetDefaultExt, &TVeltOpenDialog::SetDefaultExt);
  Open.String(u"FileName", &TVeltOpenDialog::GetFileName, &TVeltOpenDialog::SetFileName);
  AnsiText(Open, u"Filter", &TVeltOpenDialog::GetFilter, &TVeltOpenDialog::SetFilter);
  // Filter entries count from 1, so the default stands for the first entry and not the second.
  Open.Integer(u"FilterIndex", &TVeltOpenDialog::GetFilterIndex, &TVeltOpenDialog::SetFilterIndex, 1);
  AnsiText(Open, u"InitialDir", &TVeltOpenDialog::GetInitialDir, &TVeltOpenDialog::SetInitialDir);
  // The default is compared as a whole set. Its two members are the names at positions 2 and 19,
  // counted from 0; a dialog that keeps just ofHideReadOnly differs from it and has its Options
  // stored.
  Open.SetOf(u"Options", &TVeltOpenDialog::GetOptions, &TVeltOpenDialog::SetOptions,
             {u"ofReadOnly",         u"ofOverwritePrompt",  u"ofHideReadOnly",     u"ofNoChangeDir",
              u"ofShowHelp",         u"ofNoValidate",       u"ofAllowMultiSelect", u"ofExtensionDifferent",
              u"ofPathMustExist",    u"ofFileMustExist",    u"ofCreatePrompt",     u"ofShareAware",
              u"ofNoReadOnlyReturn", u"ofNoTestFileCreate", u"ofNoNetworkButton",  u"ofNoLongNames",
              u"ofOldStyleDialog",   u"ofNoDereferenceLinks", u"ofEnableIncludeNotify", u"ofEnableSizing",
              u"ofDontAddToRecent",  u"ofForceShowHidden"},
             TOpenOptions{ofHideReadOnly, ofEnableSizing});
  AnsiText(Open, u"Title", &TVeltOpenDialog::GetTitle, &TVeltOpenDialog::SetTitle);
  Open.SetOf(u"OptionsEx", &TVeltOpenDialog::GetOptionsEx, &TVeltOpenDialog::SetOptionsEx, {u"ofExNoPlacesBar"},
             TOpenOptionsEx{});
  // Nothing is added, so the save dialog shares every default of the open dialog, the two preset
  // Options included. Should its constructor ever start from other values, it would need entries
  // of its own.
  TPublished<TVeltSaveDialog>(u"TVeltSaveDialog").Inherits<TVeltOpenDialog>();

  TPublished<TVeltColorDialog>(u"TVeltColorDialog")
      .Inherits<TCustomDialog>()
      .Integer(u"Color", &TVeltColorDialog::GetColor, &TVeltColorDialog::SetColor, 0)
      .Object(u"CustomColors", &TVeltColorDialog::GetCustomColors)
      .SetOf(u"Options", &TVeltColorDialog::GetOptions, &TVeltColorDialog::SetOptions,
             {u"cdFullOpen", u"cdPreventFullOpen", u"cdShowHelp", u"cdSolidColor", u"cdAnyColor"},
             TVeltColorDialogOptions{});

  // Options starts with fdEffects set, so a dialog with no options at all differs from the default
  // and its empty set is stored. For the colour dialog above it is the other way round: there the
  // empty set is the default.
  TPublished<TVeltFontDialog>(u"TVeltFontDialog")
      .Inherits<TCustomDialog>()
      .Object(u"Font", &TVeltFontDialog::GetFont)
      .Enum(u"Device", &TVeltFontDialog::GetDevice, &TVeltFontDialog::SetDevice, {u"fdScreen", u"fdPrinter", u"fdBoth"},
            fdScreen)
      .Integer(u"MinFontSize", &TVeltFontDialog::GetMinFontSize, &TVeltFontDialog::SetMinFontSize, 0)
      .Integer(u"MaxFontSize", &TVeltFontDialog::GetMaxFontSize, &TVeltFontDialog::SetMaxFontSize, 0)
      .SetOf(u"Options", &TVeltFontDialog::GetOptions, &TVeltFontDialog::SetOptions,
             {u"fdAnsiOnly", u"fdTrueTypeOnly", u"fdEffects", u"fdFixedPitchOnly", u"fdForceFontExist", u"fdNoFaceSel",
              u"fdNoOEMFonts", u"fdNoSimulations", u"fdNoSizeSel", u"fdNoStyleSel", u"fdNoVectorFonts",
              u"fdShowHelp", u"fdWysiwyg", u"fdLimitSize", u"fdScalableOnly", u"fdApplyButton"},
             TVeltFontDialogOptions{fdEffects});

  // The FindTextW accessors are used, so the search text needs no ANSI conversion, unlike the open
  // dialog's strings.
  TPublished<TVeltFindDialog>(u"TVeltFindDialog")
      .Inherits<TCustomDialog>()
      .String(u"FindText", &TVeltFindDialog::GetFindTextW, &TVeltFindDialog::SetFindTextW)
      .SetOf(u"Options", &TVeltFindDialog::GetOptions, &TVeltFindDialog::SetOptions,
             {u"frDown", u"frFindNext", u"frHideMatchCase", u"frHideWholeWord", u"frHideUpDown", u"frMatchCase",
              u"frDisableMatchCase", u"frDisableUpDown", u"frDisableWholeWord", u"frReplace", u"frReplaceAll",
              u"frWholeWord", u"frShowHelp"},
             TFindOptions{frDown});
}

// Stored qualifies the entry directly before it, here Iconic. An entry slipped in between the two
// would be the one kept out of the file, and Iconic would be stored again.
void RegisterOleContainer() {
  TPublished<TCustomOleContainer> P(u"TCustomOleContainer");
  P.Inherits<plat::TCustomControl>()
      .Boolean(u"AllowInPlace", &TCustomOleContainer::GetAllowInPlace, &TCustomOleContainer::SetAllowInPlace, true)
      .Boolean(u"AllowActiveDoc", &TCustomOleContainer::GetAllowActiveDoc, &TCustomOleContainer::SetAllowActiveDoc,
               true)
      .Enum(u"AutoActivate", &TCustomOleContainer::GetAutoActivate, &TCustomOleContainer::SetAutoActivate,
            {u"aaManual", u"aaGetFocus", u"aaDoubleClick"}, aaDoubleClick)
      .Boolean(u"AutoVerbMenu", &TCustomOleContainer::GetAutoVerbMenu, &TCustomOleContainer::SetAutoVerbMenu, true)
      .Enum(u"BorderStyle", &TCustomOleContainer::GetBorderStyle, &TCustomOleContainer::SetBorderStyle,
            {u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"}, plat::bsSingle)
      .Boolean(u"CopyOnSave", &TCustomOleContainer::GetCopyOnSave, &TCustomOleContainer::SetCopyOnSave, true)
      // The object's stream ("Data") carries the aspect; an empty container
      // cannot be iconic.
      .Boolean(u"Iconic", &TCustomOleContainer::GetIconic, &TCustomOleContainer::SetIconic, false)
      .Stored([](TCustomOleContainer*) { return false; })
      .Boolean(u"OldStreamFormat", &TCustomOleContainer::GetOldStreamFormat,
               &TCustomOleContainer::SetOldStreamFormat, false)
      .Enum(u"SizeMode", &TCustomOleContainer::GetSizeMode, &TCustomOleContainer::SetSizeMode,
            {u"smClip", u"smCenter", u"smScale", u"smStretch", u"smAutoSize"}, smClip)
      .String(u"Caption", &TCustomOleContainer::GetText, &TCustomOleContainer::SetText);
  plat::PublishPlacement(P);
  // No default colour is passed here, in contrast to the clWindow of the edit controls.
  plat::PublishLook(P, std::nullopt);
  plat::PublishBehaviour(P, true);
  // The class adds no properties; it is registered so that a form can refer to it by its own name.
  TPublished<TOleContainer>(u"TOleContainer").Inherits<TCustomOleContainer>();
}

}  // namespace

// Can be called any number of times: the function-local static runs the registrations on the first
// call, and the language makes concurrent callers wait for it. If one of them throws, the static
// stays uninitialised and the next call starts again from the top. The functions called inside
// must not call back into this one while it is running.
void RegisterVeltControlClasses() {
  static const bool Done = [] {
    // The platform's classes come first because the classes below name TWinControl, TCustomControl
    // and TComponent as their ancestors.
    plat::RegisterControlsClasses();
    RegisterRichEdit();
    RegisterButtons();
    RegisterFlatControls();
    RegisterDialogs();
    RegisterOleContainer();
    // The value itself has no meaning; it gives the static something to be initialised with.
    return true;
  }();
  (void)Done;
}

namespace {
// A program that reads a form before it made one of these controls still
// finds the classes.
const plat::TClassListing ControlListing(&RegisterVeltControlClasses);
}  // namespace

}  // namespace velt
