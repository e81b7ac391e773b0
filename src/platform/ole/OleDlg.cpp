// The OLE user-interface dialogs.

#include "platform/ole/OleDlg.h"

#include <deque>

#include "platform/dialogs/DialogFrame.h"
#include "platform/stdctrls/ControlMessages.h"

namespace plat {

namespace {

// Shows four OLE dialogs for records the caller fills in. Each OleUI function checks its record
// and calls RunOle, which runs a dialog object built on the stack. BuildControls fills the window,
// and TryOk passes the choices to the record, or to the caller's interfaces for properties, or
// returns false to stay open. PushOleUIAnswer splits a scripted answer: the common queue carries
// kind and Ok, Answers holds the OLE values. TakeOleAnswer joins them by kind, then ApplyAnswer
// sets the controls and presses a button.
std::deque<OleUIAnswer>& Answers() {
  static std::deque<OleUIAnswer> q;
  return q;
}

// The OLE values of the answer the frame took off the common queue.
OleUIAnswer TakeOleAnswer(const DialogAnswer& a, DialogKind kind) {
  // Takes the oldest entry of this kind and leaves the others in order: with a paste answer queued
  // before an insert answer, an insert dialog removes the second and the first stays. Ok comes
  // from the common answer. When no entry matches, the result has default values with that Ok.
  auto& q = Answers();
  for (auto it = q.begin(); it != q.end(); ++it)
    if (it->Kind == kind) {
      OleUIAnswer r = *it;
      q.erase(it);
      r.Ok = a.Ok;
      return r;
    }
  OleUIAnswer r;
  r.Kind = kind;
  r.Ok = a.Ok;
  return r;
}

// One static record, so it outlives the dialog and can be read through LastOleUIProperties after
// the dialog has closed.
OleUIPropertiesShown& Shown() {
  static OleUIPropertiesShown s;
  return s;
}

// Ids need to be unique only within one dialog, so they are reused: idLabel is a static text in
// the properties dialog and an edit field in the change icon dialog.
constexpr int idList = 2001, idFile = 2002, idNew = 2003, idFromFile = 2004, idLink = 2005, idIcon = 2006,
              idPaste = 2007, idPasteLink = 2008, idLabel = 2009, idAspectIcon = 2010;

class OleDialog : public dialogs::DialogFrame {
 public:
  OleDialog(DialogKind kind, const LPFNOLEUIHOOK& hook, void* record) : DialogFrame(kind, hook, bool(hook), record) {}

 protected:
  void AddOkCancel(int y) {
    AddControl(u"BUTTON", u"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, y, 70, 24, IDOK);
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 90, y, 70, 24, IDCANCEL);
  }
  // Sends the command a click on the button would send, so a scripted answer passes the same
  // checks as a user's. SendMessage returns only once it has been handled.
  void Press(bool ok) { SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, 0), 0); }
  // Gives LB_ERR, which is -1, when no row is selected; the TryOk methods test for a negative
  // value before indexing.
  int Selected(int id) const { return static_cast<int>(SendDlgItemMessage(Frame(), id, LB_GETCURSEL)); }
};

// ---- Insert object ------------------------------------------------------------------
class InsertObjectDialog : public OleDialog {
 public:
  explicit InsertObjectDialog(OLEUIINSERTOBJECTW* r) : OleDialog(DialogKind::InsertObject, r->lpfnHook, r), r_(r) {
    // Filled before the frame is created, so the list is ready for BuildControls. Rows are added
    // in this order without sorting, which lets a row number index classes_ directly.
    classes_ = OleInsertableClasses();
    CreateFrame(r->hWndOwner, r->lpszCaption ? r->lpszCaption : u"插入对象", 420, 260, false);
  }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = r_->dwFlags; }
  void BuildControls() override {
    AddControl(u"BUTTON", u"新建(&N)", BS_AUTORADIOBUTTON, 10, 10, 120, 20, idNew);
    AddControl(u"BUTTON", u"由文件创建(&F)", BS_AUTORADIOBUTTON, 10, 34, 120, 20, idFromFile);
    HWND list = AddControl(u"LISTBOX", u"", WS_BORDER | LBS_NOTIFY, 140, 10, 270, 140, idList);
    for (auto* c : classes_) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c->FullName.c_str()));
    SendMessage(list, LB_SETCURSEL, 0);
    UnicodeString file = r_->lpszFile ? UnicodeString(r_->lpszFile) : UnicodeString();
    AddControl(u"EDIT", file, WS_BORDER, 140, 160, 270, 22, idFile);
    AddControl(u"BUTTON", u"链接(&L)", BS_AUTOCHECKBOX, 140, 190, 100, 20, idLink);
    AddControl(u"BUTTON", u"显示为图标(&D)", BS_AUTOCHECKBOX, 250, 190, 150, 20, idIcon);
    SetChecked(r_->dwFlags & IOF_SELECTCREATEFROMFILE ? idFromFile : idNew, true);
    SetChecked(idLink, r_->dwFlags & IOF_CHECKLINK);
    SetChecked(idIcon, r_->dwFlags & IOF_CHECKDISPLAYASICON);
    AddOkCancel(226);
  }
  void ApplyAnswer(const DialogAnswer& a) override {
    OleUIAnswer o = TakeOleAnswer(a, DialogKind::InsertObject);
    if (!o.Ok) return Press(false);
    // An empty ProgID is what marks an answer as "create from file". A ProgID that matches no
    // class leaves the current row selected.
    bool fromFile = o.ProgID.empty();
    SetChecked(idNew, !fromFile);
    SetChecked(idFromFile, fromFile);
    for (size_t i = 0; i < classes_.size(); ++i)
      if (classes_[i]->ProgID == o.ProgID) SendDlgItemMessage(Frame(), idList, LB_SETCURSEL, i);
    SetWindowTextW(GetDlgItem(Frame(), idFile), o.File);
    SetChecked(idLink, o.Link);
    SetChecked(idIcon, o.AsIcon);
    Press(true);
  }
  bool TryOk() override {
    bool fromFile = Checked(idFromFile);
    // A link is possible only to a file, so a ticked link box is ignored for a new object or when
    // the caller disabled links.
    bool link = fromFile && Checked(idLink) && !(r_->dwFlags & IOF_DISABLELINK);
    bool icon = Checked(idIcon) && !(r_->dwFlags & IOF_DISABLEDISPLAYASICON);
    UnicodeString file = GetWindowTextW(GetDlgItem(Frame(), idFile));
    int sel = Selected(idList);
    if (!fromFile && (sel < 0 || sel >= static_cast<int>(classes_.size()))) return false;
    if (fromFile && !FileExists(file)) return false;  // the dialog stays open
    CLSID clsid = fromFile ? CLSID{} : classes_[sel]->Clsid;
    // The caller's initial choice is cleared before the final one is set; other bits pass through.
    // For example, 0x42 (new object, create file object) becomes 0x40, and choosing a file shown
    // as an icon then gives 0x54.
    DWORD flags = r_->dwFlags & ~(IOF_SELECTCREATENEW | IOF_SELECTCREATEFROMFILE | IOF_CHECKLINK |
                                  IOF_CHECKDISPLAYASICON);
    flags |= fromFile ? IOF_SELECTCREATEFROMFILE : IOF_SELECTCREATENEW;
    if (link) flags |= IOF_CHECKLINK;
    if (icon) flags |= IOF_CHECKDISPLAYASICON;
    // The object, when the caller asked the dialog to make it.
    r_->sc = S_OK;
    // An object is made only when its own flag is set: a linked file needs IOF_CREATELINKOBJECT,
    // an embedded one IOF_CREATEFILEOBJECT. Without the flag *ppvObj stays null and sc stays S_OK.
    if (r_->ppvObj) {
      *r_->ppvObj = nullptr;
      if (!fromFile && (r_->dwFlags & IOF_CREATENEWOBJECT))
        r_->sc = OleCreate(clsid, r_->iid, r_->oleRender, r_->lpFormatEtc, r_->lpIOleClientSite, r_->lpIStorage,
                           r_->ppvObj);
      else if (fromFile && link && (r_->dwFlags & IOF_CREATELINKOBJECT))
        r_->sc = OleCreateLinkToFile(file.c_str(), r_->iid, r_->oleRender, r_->lpFormatEtc, r_->lpIOleClientSite,
                                     r_->lpIStorage, r_->ppvObj);
      else if (fromFile && !link && (r_->dwFlags & IOF_CREATEFILEOBJECT))
        r_->sc = OleCreateFromFile(CLSID{}, file.c_str(), r_->iid, r_->oleRender, r_->lpFormatEtc,
                                   r_->lpIOleClientSite, r_->lpIStorage, r_->ppvObj);
      // The dialog still closes as OK, but flags, class, file and icon are left unwritten;
      // OleUIInsertObjectW turns the failed sc into OLEUI_IOERR_SCODEHASERROR.
      if (FAILED(r_->sc)) return true;  // reported through sc
    }
    r_->dwFlags = flags;
    r_->clsid = clsid;
    // The caller's buffer may cut the name to cchFile, while lpFileResult receives all of it.
    if (r_->lpszFile && r_->cchFile) dialogs::CopyToBuffer(file, r_->lpszFile, r_->cchFile);
    if (r_->lpFileResult) *r_->lpFileResult = file;
    if (icon) {
      CLSID iconClass = clsid;
      // clsid is empty for a file, so the icon comes from the link or package class that stands
      // for it.
      if (fromFile) iconClass = link ? CLSID_FileLink : CLSID_Package;
      r_->hMetaPict = OleGetIconOfClass(iconClass, nullptr, TRUE_);
    }
    return true;
  }

 private:
  OLEUIINSERTOBJECTW* r_;
  std::vector<const OleClassInfo*> classes_;
};

// ---- Paste special --------------------------------------------------------------------------
class PasteSpecialDialog : public OleDialog {
 public:
  explicit PasteSpecialDialog(OLEUIPASTESPECIALW* r) : OleDialog(DialogKind::PasteSpecial, r->lpfnHook, r), r_(r) {
    CreateFrame(r->hWndOwner, r->lpszCaption ? r->lpszCaption : u"选择性粘贴", 420, 220, false);
  }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = r_->dwFlags; }
  // The entries the clipboard's data object can give, in the caller's order.
  void BuildControls() override {
    HWND list = AddControl(u"LISTBOX", u"", WS_BORDER | LBS_NOTIFY, 140, 10, 270, 140, idList);
    for (int i = 0; i < r_->cPasteEntries; ++i) {
      FORMATETC fe = r_->arrPasteEntries[i].fmtetc;
      if (r_->lpSrcDataObj && r_->lpSrcDataObj->QueryGetData(&fe) == S_OK) {
        // Maps list rows to the caller's entries, since unavailable formats get no row. If only
        // entries 1 and 3 of four are available, shown_ is {1, 3} and row 1 means entry 3.
        shown_.push_back(i);
        const char16_t* name = r_->arrPasteEntries[i].lpstrFormatName;
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : u"%s"));
      }
    }
    SendMessage(list, LB_SETCURSEL, 0);
    AddControl(u"BUTTON", u"粘贴(&P)", BS_AUTORADIOBUTTON, 10, 10, 120, 20, idPaste);
    AddControl(u"BUTTON", u"粘贴链接(&L)", BS_AUTORADIOBUTTON, 10, 34, 120, 20, idPasteLink);
    AddControl(u"BUTTON", u"显示为图标(&D)", BS_AUTOCHECKBOX, 140, 160, 150, 20, idIcon);
    SetChecked(r_->dwFlags & PSF_SELECTPASTELINK ? idPasteLink : idPaste, true);
    SetChecked(idIcon, r_->dwFlags & PSF_CHECKDISPLAYASICON);
    AddOkCancel(190);
  }
  void ApplyAnswer(const DialogAnswer& a) override {
    OleUIAnswer o = TakeOleAnswer(a, DialogKind::PasteSpecial);
    if (!o.Ok) return Press(false);
    // The answer names an index into the caller's array, so it is translated back to a row. An
    // entry that is not listed leaves the selection as it was.
    for (size_t i = 0; i < shown_.size(); ++i)
      if (shown_[i] == o.PasteEntry) SendDlgItemMessage(Frame(), idList, LB_SETCURSEL, i);
    SetChecked(idPaste, !o.PasteLink);
    SetChecked(idPasteLink, o.PasteLink);
    SetChecked(idIcon, o.AsIcon);
    Press(true);
  }
  bool TryOk() override {
    int sel = Selected(idList);
    // With no available format the list is empty and nothing can be selected, so OK is refused and
    // only Cancel closes the dialog.
    if (sel < 0 || sel >= static_cast<int>(shown_.size())) return false;
    int entry = shown_[sel];
    const OLEUIPASTEENTRYW& e = r_->arrPasteEntries[entry];
    bool link = Checked(idPasteLink);
    // The entry must permit the chosen way of pasting, or the dialog stays open. One whose flags
    // are just OLEUIPASTE_PASTE (0x200) is refused when "paste link" is checked.
    if (link && !(e.dwFlags & (OLEUIPASTE_LINKTYPE1 | OLEUIPASTE_LINKTYPE2 | OLEUIPASTE_LINKANYTYPE))) return false;
    if (!link && !(e.dwFlags & OLEUIPASTE_PASTE)) return false;
    bool icon = Checked(idIcon) && (e.dwFlags & OLEUIPASTE_ENABLEICON);
    // This is the index in arrPasteEntries, not the list row.
    r_->nSelectedIndex = entry;
    r_->fLink = link ? TRUE_ : FALSE_;
    r_->dwFlags = (r_->dwFlags & ~(PSF_SELECTPASTE | PSF_SELECTPASTELINK | PSF_CHECKDISPLAYASICON)) |
                  (link ? PSF_SELECTPASTELINK : PSF_SELECTPASTE) | (icon ? PSF_CHECKDISPLAYASICON : 0);
    if (icon) {
      CLSID clsid = link ? CLSID_FileLink : CLSID{};
      FORMATETC fe{CF_OBJECTDESCRIPTOR(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
      STGMEDIUM m;
      // An embedded object's class is known only from its descriptor block, so that is read to
      // pick the icon; if it is absent or malformed, clsid stays empty. A link uses the link class
      // and needs no descriptor.
      if (!link && SUCCEEDED(r_->lpSrcDataObj->GetData(&fe, &m))) {
        OBJECTDESCRIPTOR d;
        if (m.tymed == TYMED_HGLOBAL && ReadObjectDescriptor(m.hGlobal, d)) clsid = d.clsid;
        ReleaseStgMedium(&m);
      }
      r_->hMetaPict = OleGetIconOfClass(clsid, nullptr, TRUE_);
    }
    return true;
  }

 private:
  OLEUIPASTESPECIALW* r_;
  std::vector<int> shown_;
};

// ---- Object properties -----------------------------------------------------------------------------
class PropertiesDialog : public OleDialog {
 public:
  explicit PropertiesDialog(OLEUIOBJECTPROPSW* r)
      : OleDialog(DialogKind::ObjectProperties, LPFNOLEUIHOOK(), r), r_(r) {
    CreateFrame(r->lpPS ? r->lpPS->hwndParent : nullptr,
                r->lpPS && r->lpPS->pszCaption ? r->lpPS->pszCaption : u"", 420, 260, false);
  }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = r_->dwFlags; }
  // The general page's texts, the view page's choice, the link page's source.
  void BuildControls() override {
    OleUIPropertiesShown& s = Shown();
    // Clears what an earlier dialog left, so results such as SetLinkSourceResult belong to this
    // run alone.
    s = OleUIPropertiesShown{};
    char16_t *label = nullptr, *type = nullptr, *shortType = nullptr, *location = nullptr;
    r_->lpObjInfo->GetObjectInfo(r_->dwObject, &s.Size, &label, &type, &shortType, &location);
    s.Label = TakeTaskStr(label);
    s.Type = TakeTaskStr(type);
    s.ShortType = TakeTaskStr(shortType);
    s.Location = TakeTaskStr(location);
    HGLOBAL pict = nullptr;
    int scale = 0;
    r_->lpObjInfo->GetViewInfo(r_->dwObject, &pict, &s.Aspect, &scale);
    // Only the aspect is needed from GetViewInfo, so the picture it returned is freed at once.
    FreeMetaFilePict(pict);
    AddLabel(s.Type + u"\r\n" + s.Location, 10, 10, 400, 60, idLabel);
    AddControl(u"BUTTON", u"显示为图标(&D)", BS_AUTOCHECKBOX, 10, 80, 200, 20, idAspectIcon);
    SetChecked(idAspectIcon, s.Aspect == DVASPECT_ICON);
    if (IsLink()) {
      char16_t *name = nullptr, *full = nullptr, *shortLink = nullptr;
      r_->lpLinkInfo->GetLinkSource(r_->dwLink, &name, &s.LinkFileNameLength, &full, &shortLink, nullptr, nullptr);
      s.LinkSource = TakeTaskStr(name);
      s.LinkFullType = TakeTaskStr(full);
      // The short link type is not displayed, but its string must still be taken over from
      // GetLinkSource like the others.
      TakeTaskStr(shortLink);
      r_->lpLinkInfo->GetLinkUpdateOptions(r_->dwLink, &s.UpdateOptions);
      AddControl(u"EDIT", s.LinkSource, WS_BORDER, 10, 110, 400, 22, idFile);
    }
    AddOkCancel(226);
  }
  void ApplyAnswer(const DialogAnswer& a) override {
    answer_ = TakeOleAnswer(a, DialogKind::ObjectProperties);
    if (!answer_.Ok) return Press(false);
    // Unset optionals leave the control showing the object's present state, so TryOk sees no
    // change there.
    if (answer_.Aspect) SetChecked(idAspectIcon, *answer_.Aspect == DVASPECT_ICON);
    if (IsLink() && answer_.LinkSource) SetWindowTextW(GetDlgItem(Frame(), idFile), *answer_.LinkSource);
    if (IsLink()) {
      // The link page's buttons act at once, as in the dialog.
      if (answer_.UpdateNow) r_->lpLinkInfo->UpdateLink(r_->dwLink, TRUE_, FALSE_);
      if (answer_.OpenSource) r_->lpLinkInfo->OpenLinkSource(r_->dwLink);
      if (answer_.BreakLink) Shown().CancelLinkResult = r_->lpLinkInfo->CancelLink(r_->dwLink);
      if (answer_.UpdateOptions) r_->lpLinkInfo->SetLinkUpdateOptions(r_->dwLink, *answer_.UpdateOptions);
    }
    Press(true);
  }
  bool TryOk() override {
    DWORD aspect = Checked(idAspectIcon) ? DVASPECT_ICON : DVASPECT_CONTENT;
    // Changes are found by comparing with what BuildControls recorded, so pressing OK on an
    // untouched dialog makes no calls to the caller's interfaces.
    if (aspect != Shown().Aspect) r_->lpObjInfo->SetViewInfo(r_->dwObject, nullptr, aspect, 0, FALSE_);
    if (IsLink()) {
      UnicodeString src = GetWindowTextW(GetDlgItem(Frame(), idFile));
      if (src != Shown().LinkSource) {
        ULONG eaten = 0;
        // The length passed covers the entire text, so all of it counts as the file name:
        // "C:\a.txt" gives 8. The result is only recorded; the dialog closes even when the new
        // source is rejected.
        Shown().SetLinkSourceResult = r_->lpLinkInfo->SetLinkSource(r_->dwLink, src.data(),
                                                                    static_cast<ULONG>(src.size()), &eaten, TRUE_);
      }
    }
    return true;
  }

 private:
  // Requires the interface as well as the flag, because the link code calls through lpLinkInfo
  // without testing it again.
  bool IsLink() const { return (r_->dwFlags & OPF_OBJECTISLINK) && r_->lpLinkInfo; }
  OLEUIOBJECTPROPSW* r_;
  OleUIAnswer answer_;
};

// ---- Change icon ---------------------------------------------------------------------------------
class ChangeIconDialog : public OleDialog {
 public:
  explicit ChangeIconDialog(OLEUICHANGEICONW* r) : OleDialog(DialogKind::ChangeIcon, r->lpfnHook, r), r_(r) {
    CreateFrame(r->hWndOwner, r->lpszCaption ? r->lpszCaption : u"更改图标", 300, 120, false);
  }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = r_->dwFlags; }
  void BuildControls() override {
    AddControl(u"EDIT", u"", WS_BORDER, 10, 10, 280, 22, idLabel);
    AddOkCancel(80);
  }
  void ApplyAnswer(const DialogAnswer& a) override {
    OleUIAnswer o = TakeOleAnswer(a, DialogKind::ChangeIcon);
    if (!o.Ok) return Press(false);
    SetWindowTextW(GetDlgItem(Frame(), idLabel), o.IconLabel);
    Press(true);
  }
  bool TryOk() override {
    UnicodeString label = GetWindowTextW(GetDlgItem(Frame(), idLabel));
    // An empty label is passed as null, so that the TRUE_ argument makes the class's short type
    // name the label.
    HGLOBAL pict = OleGetIconOfClass(r_->clsid, label.empty() ? nullptr : label.c_str(), TRUE_);
    if (!pict) return false;
    // Replaces the handle without freeing the old picture, so the caller must have kept its own
    // copy of that handle. When no icon can be made the record is left untouched.
    r_->hMetaPict = pict;
    return true;
  }

 private:
  OLEUICHANGEICONW* r_;
};

// The dialog keeps a pointer to the record and writes through it, so the record must stay valid
// until this returns.
template <class D, class R>
UINT RunOle(R* record) {
  D dialog(record);
  return dialog.RunModal() ? OLEUI_OK : OLEUI_CANCEL;
}

}  // namespace

UINT OleUIInsertObjectW(OLEUIINSERTOBJECTW* r) {
  // The size is a fixed number matching the record's default cbStruct, not its sizeof; the record
  // also has the extra field lpFileResult. The two numbers must change together.
  if (!r || r->cbStruct != 112) return OLEUI_ERR_STRUCTURESIZE;
  UINT res = RunOle<InsertObjectDialog>(r);
  // sc is looked at only after OK, since a cancelled dialog may never have set it.
  if (res == OLEUI_OK && FAILED(r->sc)) return OLEUI_IOERR_SCODEHASERROR;
  return res;
}

UINT OleUIPasteSpecialW(OLEUIPASTESPECIALW* r) {
  if (!r || r->cbStruct != 84) return OLEUI_ERR_STRUCTURESIZE;
  if (!r->arrPasteEntries || r->cPasteEntries <= 0) return OLEUI_ERR_CBFORMATINVALID;
  bool taken = false;
  if (!r->lpSrcDataObj) {
    if (FAILED(OleGetClipboard(&r->lpSrcDataObj))) return OLEUI_CANCEL;
    taken = true;
  }
  UINT res = RunOle<PasteSpecialDialog>(r);
  // An object fetched here goes to the caller only on OK. Otherwise it is released and the field
  // is set back to null, as on entry; an object the caller supplied is left alone.
  if (res != OLEUI_OK && taken) {
    r->lpSrcDataObj->_Release();
    r->lpSrcDataObj = nullptr;
  }
  return res;
}

UINT OleUIObjectPropertiesW(OLEUIOBJECTPROPSW* r) {
  if (!r || r->cbStruct != 40 || !r->lpObjInfo) return OLEUI_ERR_STRUCTURESIZE;
  return RunOle<PropertiesDialog>(r);
}

UINT OleUIChangeIconW(OLEUICHANGEICONW* r) {
  if (!r) return OLEUI_ERR_STRUCTURESIZE;
  return RunOle<ChangeIconDialog>(r);
}

void PushOleUIAnswer(OleUIAnswer answer) {
  DialogAnswer a;
  a.Kind = answer.Kind;
  a.Ok = answer.Ok;
  // The OLE values are queued before the common answer, so they are in place when a dialog takes
  // that one. Kind and Ok are copied first because answer is moved from here.
  Answers().push_back(std::move(answer));
  PushDialogAnswer(a);
}

// Returns a reference to the shared record, so the next properties dialog overwrites what it
// shows.
const OleUIPropertiesShown& LastOleUIProperties() { return Shown(); }

}  // namespace plat
