// The open and save dialogs.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/dialogs/DialogFrame.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/dialogs/FileNames.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace plat {
namespace dialogs {

namespace fs = std::filesystem;

// Counts characters up to the NUL, but looks at no more than max. The limit is tested before the
// character is read, so a full buffer without a NUL is not overrun.
template <class C>
size_t Length(const C* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// One dialog for opening and saving, for records of char or char16_t; inside, all text is UTF-16
// and is converted only at the record and message borders. The state is the current folder, the
// name text, the chosen type and an optional typed pattern, and the list is refilled when the
// folder, type or pattern changes. OK goes through TryOk, which either moves to a folder, lists a
// pattern, or checks the paths and writes them to the record. The record belongs to the caller and
// must outlive this object.
template <class C>
class FileDialog : public DialogFrame {
 public:
  FileDialog(OPENFILENAMET<C>* ofn, bool save)
      : DialogFrame(save ? DialogKind::Save : DialogKind::Open, ofn->lpfnHook, (ofn->Flags & OFN_ENABLEHOOK) != 0,
                    ofn),
        ofn_(ofn),
        save_(save) {
    explorer_ = (ofn->Flags & OFN_EXPLORER) != 0;
    multi_ = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
    filters_ = ParseFilter(ofn->lpstrFilter);
    // The index counts from 1, and 0 stands for no filters. With three types, a given 0 or 7
    // becomes 1, so a later use as an index minus one stays in range.
    filterIndex_ = filters_.empty() ? 0 : static_cast<int>(ofn->nFilterIndex);
    if (filterIndex_ < 1 || filterIndex_ > static_cast<int>(filters_.size())) filterIndex_ = filters_.empty() ? 0 : 1;
    defExt_ = ToWide(ofn->lpstrDefExt);
    // The buffer may lack a NUL, so the read is bounded by its size.
    UnicodeString first = ToWide(ofn->lpstrFile, Length(ofn->lpstrFile, ofn->nMaxFile));
    // An absolute preset name wins over the initial folder when its own folder exists. With the
    // initial folder /a and the name /b/c.txt, the dialog opens in /b with c.txt in the name box.
    folder_ = StartFolder(ToWide(ofn->lpstrInitialDir), first);
    // A full path given as the first name opens its folder.
    if (IsAbsolutePath(first) && IsFolder(FolderOf(first))) {
      folder_ = FolderOf(first);
      first = NameOf(first);
    }
    fileText_ = first;
    UnicodeString title = ToWide(ofn->lpstrTitle);
    if (title.empty()) title = save ? U("另存为") : U("打开");
    // The folder, name and filters are set before this, because the controls are filled from them.
    // The hook gets a child window only in the explorer style; otherwise it sees the frame itself.
    CreateFrame(ofn->hwndOwner, title, 460, 312, explorer_ && (ofn->Flags & OFN_ENABLEHOOK));
  }

  bool Failed() const { return failed_; }

  void Describe(DialogCall& call) const override {
    call.Flags = ofn_->Flags;
    call.Folder = folder_;
    call.MaxFile = ofn_->nMaxFile;
    // The filter as given: texts up to the empty one that closes the list.
    if (const C* f = ofn_->lpstrFilter) {
      // Stops at the first of two NULs in a row, and the length passed on takes in both. For A,
      // NUL, *, NUL, NUL that is n = 3 and five characters.
      size_t n = 0;
      while (f[n] || f[n + 1]) ++n;
      call.Filter = ToWide(f, n + 2);
    }
  }

 protected:
  // The folder box (the folder and the folders above it) and "up one
  // level", the file list, the file name box, the file type box, the
  // read-only box, OK and Cancel. The folder's path is also kept in a
  // hidden label for hooks that read it.
  void BuildControls() override {
    AddLabel(save_ ? U("保存在(&I):") : U("查找范围(&I):"), 10, 10, 85, 22);
    // Holds the path at the place of the folder box but hidden; ChangeFolder keeps it current.
    if (HWND label = AddLabel(folder_, 100, 10, 255, 22, stc1)) ShowWindow(label, SW_HIDE);
    AddControl(u"BUTTON", u"向上一级", BS_PUSHBUTTON | WS_TABSTOP, 365, 9, 85, 24, psh_UpFolder);
    AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 100, 10, 255, 22, cmb2);
    FillFolders();
    // No sorting style here: row numbers are used as indexes into entries_, so the rows must stay
    // in the order in which they are added.
    DWORD listStyle = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | (multi_ ? LBS_EXTENDEDSEL : 0);
    AddControl(u"LISTBOX", u"", listStyle, 10, 38, 440, 180, lst1);
    AddLabel(U("文件名(&N):"), 10, 228, 85, 22);
    AddControl(u"EDIT", fileText_, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 100, 228, 255, 22, edt1);
    AddLabel(save_ ? U("保存类型(&T):") : U("文件类型(&T):"), 10, 256, 85, 22);
    HWND types = AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 100, 256, 255, 22, cmb1);
    for (const auto& f : filters_) SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
    // The box counts from 0 and filterIndex_ from 1.
    if (types && filterIndex_ > 0) SendMessage(types, CB_SETCURSEL, WPARAM(filterIndex_ - 1));
    // Without this box TryOk leaves OFN_READONLY as the caller gave it.
    if (!(ofn_->Flags & OFN_HIDEREADONLY)) {
      AddControl(u"BUTTON", U("以只读方式打开(&R)"), BS_AUTOCHECKBOX | WS_TABSTOP, 100, 284, 255, 20, chx1);
      SetChecked(chx1, (ofn_->Flags & OFN_READONLY) != 0);
    }
    AddControl(u"BUTTON", save_ ? U("保存(&S)") : U("打开(&O)"), BS_DEFPUSHBUTTON | WS_TABSTOP, 365, 227, 85, 24,
               IDOK);
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 365, 255, 85, 24, IDCANCEL);
    FillList();
  }

  int InitialFocus() const override { return edt1; }

  void AfterInit() override {
    if (explorer_) {
      Notify(CDN_INITDONE, record_, nullptr);
    }
  }

  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled) override {
    // Assumed for the branches below; the default case takes it back so that unknown messages go
    // on to DefWindowProc.
    handled = true;
    if (msg == WM_COMMAND && LOWORD(w) == edt1 && HIWORD(w) == EN_CHANGE) {
      // What the user types is the name OK takes.
      if (HWND e = GetDlgItem(Frame(), edt1)) fileText_ = GetWindowTextW(e);
      return 0;
    }
    if (msg == WM_COMMAND && LOWORD(w) == lst1 && HIWORD(w) == LBN_SELCHANGE) {
      ListChosen();
      return 0;
    }
    if (msg == WM_COMMAND && LOWORD(w) == lst1 && HIWORD(w) == LBN_DBLCLK) {
      ListOpened();
      return 0;
    }
    if (msg == WM_COMMAND && LOWORD(w) == psh_UpFolder && HIWORD(w) == BN_CLICKED) {
      // The root has no folder above it, so the button does nothing there.
      if (folder_ != u"/") ChangeFolder(FolderOf(folder_));
      return 0;
    }
    if (msg == WM_COMMAND && LOWORD(w) == cmb2 && HIWORD(w) == CBN_SELCHANGE) {
      // A folder above this one, chosen in the folder box.
      LRESULT i = SendDlgItemMessage(Frame(), cmb2, CB_GETCURSEL);
      // The test against folder_ avoids refilling the list and notifying the hook when the current
      // folder is picked again.
      if (i >= 0 && static_cast<size_t>(i) < chain_.size() && chain_[static_cast<size_t>(i)] != folder_)
        ChangeFolder(chain_[static_cast<size_t>(i)]);
      return 0;
    }
    if (msg == WM_COMMAND && LOWORD(w) == cmb1 && HIWORD(w) == CBN_SELCHANGE) {
      LRESULT i = SendDlgItemMessage(Frame(), cmb1, CB_GETCURSEL);
      // Turns the box's row, counted from 0, into the filter number, counted from 1.
      if (i != CB_ERR) SelectFilter(static_cast<int>(i) + 1);
      return 0;
    }
    switch (msg) {
      case CDM_GETFILEPATH:
        // For these three queries w is the buffer's size in characters and l its address; the
        // answer is the size needed.
        return ToBuffer(CurrentPath(), w, l);
      case CDM_GETFOLDERPATH:
        return ToBuffer(folder_, w, l);
      case CDM_GETSPEC:
        return ToBuffer(fileText_, w, l);
      case CDM_SETDEFEXT:
        // Takes effect at the next OK, since WithDefaultExt reads the field only then.
        defExt_ = ToWide(reinterpret_cast<const C*>(l));
        return 0;
      case CDM_SETCONTROLTEXT:
        if (HWND item = GetDlgItem(Frame(), static_cast<int>(w)))
          SetWindowTextW(item, ToWide(reinterpret_cast<const C*>(l)));
        return 0;
      case CDM_HIDECONTROL:
        if (HWND item = GetDlgItem(Frame(), static_cast<int>(w))) ShowWindow(item, SW_HIDE);
        return 0;
      default:
        handled = false;
        return 0;
    }
  }

  // Plays a scripted answer through the same steps a user would take, so hooks, checks and
  // notifications run as usual. The type and folder come before the names, because the names are
  // shortened against the current folder.
  void ApplyAnswer(const DialogAnswer& a) override {
    if (!a.Ok) {
      SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return;
    }
    if (a.FilterIndex > 0) SelectFilter(a.FilterIndex);
    if (!a.Files.empty()) {
      UnicodeString folder = FolderOf(a.Files.front());
      // Only the first file decides the folder. ChangeFolder does nothing when that folder does
      // not exist, and the names then stay absolute.
      if (IsAbsolutePath(a.Files.front()) && folder != folder_) ChangeFolder(folder);
      std::vector<UnicodeString> names;
      for (const UnicodeString& f : a.Files)
        names.push_back(IsAbsolutePath(f) && FolderOf(f) == folder_ ? NameOf(f) : f);
      // Without multiple selection only the first name is used, and it is not quoted.
      SetFileText(names.size() == 1 || !multi_ ? names.front() : QuoteNames(names));
    }
    // The steps above can run the caller's hook, so the frame is checked again before OK is sent.
    if (Frame()) SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }

  bool TryOk() override {
    // OK (or Enter) in the list on a folder opens it.
    if (HWND list = GetDlgItem(Frame(), lst1); list && GetFocus() == list) {
      const FolderEntry* e = EntryAt(SendMessage(list, LB_GETCURSEL));
      if (e && e->Folder) {
        ChangeFolder(JoinPath(folder_, e->Name));
        return false;
      }
    }
    // Read again from the box, so that the text OK works with is the one shown.
    if (HWND e = GetDlgItem(Frame(), edt1)) fileText_ = GetWindowTextW(e);
    std::vector<UnicodeString> names = SplitNames(Trim(fileText_), multi_);
    // Nothing usable was typed, so the dialog stays open without a message.
    if (names.empty()) return false;
    std::vector<UnicodeString> paths;
    // Relative names are taken from the folder shown, not from the process's current folder.
    for (const UnicodeString& n : names) paths.push_back(NormalPath(IsAbsolutePath(n) ? n : JoinPath(folder_, n)));
    if (paths.size() == 1) {
      // A folder typed in is opened; a pattern lists what it matches.
      if (IsFolder(paths.front())) {
        // The name box is emptied so that the folder's name is not joined to the new folder at the
        // next OK.
        ChangeFolder(paths.front());
        SetFileText(UnicodeString());
        return false;
      }
      if (HasWildcard(NameOf(paths.front()))) {
        typedPattern_ = NameOf(paths.front());
        UnicodeString in = FolderOf(paths.front());
        if (in != folder_ && IsFolder(in))
          ChangeFolder(in);
        else
          FillList();
        SetFileText(typedPattern_);
        return false;
      }
    }
    // Done before the checks, so that the existence and overwrite questions concern the name that
    // is returned.
    for (UnicodeString& p : paths) p = WithDefaultExt(p);
    if (!(ofn_->Flags & OFN_NOVALIDATE) && !Validate(paths)) return false;
    // The names go into the record first: CDN_FILEOK reads them there.
    if (!WriteResult(paths)) {
      // The dialog ends here instead of staying open, and the flag makes RunFileDialog answer
      // false. WriteResult has already set the error.
      failed_ = true;
      End(false);
      return false;
    }
    // Stored before the notification below, so a hook sees the final flag. The box is missing when
    // the caller hid it.
    if (GetDlgItem(Frame(), chx1))
      ofn_->Flags = Checked(chx1) ? (ofn_->Flags | OFN_READONLY) : (ofn_->Flags & ~OFN_READONLY);
    // A non-zero answer from the hook keeps the dialog open. The record then still holds the
    // refused names until the next OK overwrites them.
    if (explorer_ && Notify(CDN_FILEOK, record_, nullptr) != 0) return false;
    return true;
  }

 private:
  static std::vector<std::pair<UnicodeString, UnicodeString>> ParseFilter(const C* f) {
    std::vector<std::pair<UnicodeString, UnicodeString>> out;
    if (!f) return out;
    // Pairs of NUL-ended texts; a description without its pattern is dropped.
    while (*f) {
      // No limit is known for this text, so it must end in a NUL.
      size_t n = Length(f, SIZE_MAX);
      UnicodeString desc = ToWide(f, n);
      f += n + 1;
      if (!*f) break;
      size_t m = Length(f, SIZE_MAX);
      out.emplace_back(desc, ToWide(f, m));
      f += m + 1;
    }
    return out;
  }

  // Picks the first that works: the initial folder, made absolute if needed; the folder of an
  // absolute preset name; the current folder.
  static UnicodeString StartFolder(const UnicodeString& initialDir, const UnicodeString& first) {
    if (!initialDir.empty()) {
      UnicodeString d = IsAbsolutePath(initialDir) ? initialDir : JoinPath(CurrentFolder(), initialDir);
      if (IsFolder(d)) return NormalFolder(d);
    }
    if (IsAbsolutePath(first) && IsFolder(FolderOf(first))) return FolderOf(first);
    return CurrentFolder();
  }

  // The path as it stands in the name box, without the default extension or any check. With
  // several names it is the first, and with none it is the folder.
  UnicodeString CurrentPath() const {
    std::vector<UnicodeString> names = SplitNames(Trim(fileText_), multi_);
    if (names.empty()) return folder_;
    return IsAbsolutePath(names.front()) ? names.front() : JoinPath(folder_, names.front());
  }

  // Answers the characters needed with the NUL, whether or not anything was copied. A caller can
  // so ask first with no buffer: /a/b.txt has 8 characters and gives 9.
  LRESULT ToBuffer(const UnicodeString& text, WPARAM size, LPARAM buffer) const {
    std::basic_string<C> t;
    FromWide(text, t);
    LRESULT need = static_cast<LRESULT>(t.size() + 1);
    // All or nothing: a buffer that is too small is left untouched rather than given a cut text.
    if (buffer && size >= static_cast<WPARAM>(need)) {
      std::copy(t.begin(), t.end(), reinterpret_cast<C*>(buffer));
      reinterpret_cast<C*>(buffer)[t.size()] = 0;
    }
    return need;
  }

  // Used for names set by the dialog itself, and notifies the hook after the box is updated.
  // Typing goes through EN_CHANGE instead and sends no CDN_SELCHANGE.
  void SetFileText(const UnicodeString& text) {
    fileText_ = text;
    if (HWND e = GetDlgItem(Frame(), edt1)) SetWindowTextW(e, text);
    if (explorer_) Notify(CDN_SELCHANGE, record_, nullptr);
  }

  void ChangeFolder(const UnicodeString& folder) {
    // An unknown folder leaves everything as it was, and the hook hears nothing.
    if (!IsFolder(folder)) return;
    // The argument may be an element of chain_, which FillFolders clears, so it must not be read
    // after this line. The hook is told last, when the label, the box and the list all show the
    // new folder.
    folder_ = NormalFolder(folder);
    if (HWND label = GetDlgItem(Frame(), stc1)) SetWindowTextW(label, folder_);
    FillFolders();
    FillList();
    if (explorer_) Notify(CDN_FOLDERCHANGE, record_, nullptr);
  }

  // The folder box: the root, each folder down to this one (indented by
  // its depth), this one chosen.
  void FillFolders() {
    HWND box = Frame() ? GetDlgItem(Frame(), cmb2) : nullptr;
    if (!box) return;
    chain_.clear();
    // Walks upwards and inserts each folder at the front, so the root ends up first. The loop also
    // stops when going up yields the same folder or nothing, which keeps it from running for ever.
    for (UnicodeString f = folder_;; f = FolderOf(f)) {
      chain_.insert(chain_.begin(), f);
      if (f == u"/" || FolderOf(f) == f || FolderOf(f).empty()) break;
    }
    SendMessage(box, CB_RESETCONTENT);
    // Two spaces for each level: /a/b shows as "/", "  a" and "    b", and the last row is chosen.
    // The root has no name of its own, so its path is shown.
    for (size_t i = 0; i < chain_.size(); ++i) {
      UnicodeString name = i == 0 ? chain_[i] : NameOf(chain_[i]);
      UnicodeString shown = UnicodeString(2 * i, u' ') + name;
      SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SendMessage(box, CB_SETCURSEL, WPARAM(chain_.size() - 1));
  }

  // The folder's entries: its folders, then the files that match the chosen
  // type's patterns (or the pattern typed into the name box).
  void FillList() {
    HWND list = Frame() ? GetDlgItem(Frame(), lst1) : nullptr;
    if (!list) return;
    // A typed pattern comes before the chosen type. It stays in force across folder changes until
    // another type is chosen.
    UnicodeString patterns = typedPattern_;
    if (patterns.empty() && filterIndex_ > 0) patterns = filters_[static_cast<size_t>(filterIndex_ - 1)].second;
    entries_ = ListFolder(folder_, patterns, (ofn_->Flags & OFN_FORCESHOWHIDDEN) != 0);
    // Drawing is off while the rows are replaced, and the list is repainted once at the end.
    SendMessage(list, WM_SETREDRAW, FALSE_);
    SendMessage(list, LB_RESETCONTENT);
    // The slash is only for show; entries_ keeps the bare name that paths are built from. Rows and
    // entries share their order, which EntryAt relies on.
    for (const FolderEntry& e : entries_) {
      UnicodeString shown = e.Folder ? e.Name + u"/" : e.Name;
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SendMessage(list, WM_SETREDRAW, TRUE_);
    InvalidateRect(list, nullptr, TRUE_);
  }

  // Null for a row out of range, including the negative answer a list gives when nothing is
  // selected.
  const FolderEntry* EntryAt(LRESULT i) const {
    return i >= 0 && static_cast<size_t>(i) < entries_.size() ? &entries_[static_cast<size_t>(i)] : nullptr;
  }

  // Files chosen in the list go into the name box (quoted when several).
  void ListChosen() {
    HWND list = GetDlgItem(Frame(), lst1);
    std::vector<int> chosen;
    if (multi_) {
      // The count comes first to size the array that receives the row numbers.
      LRESULT n = SendMessage(list, LB_GETSELCOUNT);
      if (n > 0) {
        chosen.resize(static_cast<size_t>(n));
        SendMessage(list, LB_GETSELITEMS, WPARAM(n), reinterpret_cast<LPARAM>(chosen.data()));
      }
    } else {
      chosen.push_back(static_cast<int>(SendMessage(list, LB_GETCURSEL)));
    }
    std::vector<UnicodeString> names;
    for (int i : chosen)
      if (const FolderEntry* e = EntryAt(i); e && !e->Folder) names.push_back(e->Name);
    // With only folders chosen, the name box keeps what it had.
    if (names.empty()) return;
    SetFileText(names.size() == 1 ? names.front() : QuoteNames(names));
  }

  // A double click opens a folder, or chooses a file as OK does.
  void ListOpened() {
    const FolderEntry* e = EntryAt(SendDlgItemMessage(Frame(), lst1, LB_GETCURSEL));
    if (!e) return;
    if (e->Folder) {
      ChangeFolder(JoinPath(folder_, e->Name));
      return;
    }
    // The name goes into the box first, since TryOk reads it from there. OK is sent as a button
    // click, so the same checks apply.
    SetFileText(e->Name);
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }

  void SelectFilter(int index) {
    // Choosing the current type again does nothing, so the hook is not notified and a typed
    // pattern stays.
    if (index < 1 || index > static_cast<int>(filters_.size()) || index == filterIndex_) return;
    filterIndex_ = index;
    // Stored before CDN_TYPECHANGE goes out, because a hook reads the new index from the record.
    ofn_->nFilterIndex = static_cast<DWORD>(index);
    // Needed when the type comes from a scripted answer; after a user's choice the box already
    // shows it.
    SendDlgItemMessage(Frame(), cmb1, CB_SETCURSEL, WPARAM(index - 1));
    typedPattern_.clear();
    FillList();
    if (explorer_) Notify(CDN_TYPECHANGE, record_, nullptr);
  }

  // Adds the default extension to a name that has none: notes with txt or .txt becomes notes.txt.
  // A file that exists under the bare name is kept as typed.
  UnicodeString WithDefaultExt(const UnicodeString& path) const {
    if (defExt_.empty() || !ExtensionOf(path).empty()) return path;
    if (FileExists(path)) return path;
    UnicodeString ext = defExt_;
    while (!ext.empty() && ext.front() == u'.') ext.erase(0, 1);
    return ext.empty() ? path : path + u"." + ext;
  }

  // Checks the paths in turn and stops at the first that fails or that the user declines, which
  // leaves the dialog open. TryOk skips all of this, the overwrite question included, under
  // OFN_NOVALIDATE.
  bool Validate(const std::vector<UnicodeString>& paths) {
    for (const UnicodeString& p : paths) {
      bool exists = FileExists(p);
      // Either flag requires the folder to exist, for saving as well as for opening.
      if ((ofn_->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(FolderOf(p))) {
        MessageBoxW(Frame(), p + U("\n路径不存在。\n请检查路径是否正确。"), Title(), MB_OK | MB_ICONWARNING);
        return false;
      }
      if (!save_ && (ofn_->Flags & OFN_FILEMUSTEXIST) && !exists) {
        MessageBoxW(Frame(), p + U("\n找不到文件。\n请检查文件名是否正确，然后重试。"), Title(),
                    MB_OK | MB_ICONWARNING);
        return false;
      }
      // Reached for a missing file only when OFN_FILEMUSTEXIST is not set, since that check has
      // already refused it.
      if (!save_ && (ofn_->Flags & OFN_CREATEPROMPT) && !exists &&
          MessageBoxW(Frame(), p + U("\n该文件不存在。\n要创建该文件吗？"), Title(), MB_YESNO | MB_ICONQUESTION) !=
              IDYES)
        return false;
      if (save_ && (ofn_->Flags & OFN_OVERWRITEPROMPT) && exists &&
          MessageBoxW(Frame(), p + U(" 已存在。\n要替换它吗？"), Title(), MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    }
    return true;
  }

  UnicodeString Title() const { return title_; }

  // The chosen names as the record holds them: one full path, or (multiple
  // selection) the folder and then the names, NUL- or space-separated.
  bool WriteResult(const std::vector<UnicodeString>& paths) {
    UnicodeString text;
    WORD offset = 0;
    if (paths.size() == 1) {
      text = paths.front();
      // The offset points just behind the last slash: in /d/a.txt the slash is at 2, so the name
      // starts at 3.
      size_t slash = text.rfind(u'/');
      offset = static_cast<WORD>(std::min<size_t>(slash == UnicodeString::npos ? 0 : slash + 1, 0xFFFF));
    } else {
      // The first path's folder stands for all. For /d/a.txt and /d/b.txt the text is /d, a.txt,
      // b.txt and the offset is 2 + 1 = 3; a file from elsewhere is written with its full path.
      UnicodeString folder = FolderOf(paths.front());
      char16_t sep = explorer_ ? u'\0' : u' ';
      text = folder;
      offset = static_cast<WORD>(std::min<size_t>(folder.size() + 1, 0xFFFF));
      for (const UnicodeString& p : paths) {
        text += sep;
        text += FolderOf(p) == folder ? NameOf(p) : p;
      }
    }
    std::basic_string<C> out;
    FromWide(text, out);
    // Filled before the size check, so a caller that gives this string gets the complete text even
    // when the buffer is too small.
    if (ofn_->lpstrFileWhole) *ofn_->lpstrFileWhole = out;
    size_t need = out.size() + 2;  // the closing NULs
    if (need > ofn_->nMaxFile && !ofn_->lpstrFileWhole) {
      SetLastDialogError(FNERR_BUFFERTOOSMALL);
      // The size needed goes into the buffer's first two bytes.
      if (ofn_->nMaxFile * sizeof(C) >= 2) {
        // Capped, since two bytes hold no more than 65535.
        WORD n = static_cast<WORD>(std::min<size_t>(need, 0xFFFF));
        std::memcpy(ofn_->lpstrFile, &n, sizeof(n));
      }
      return false;
    }
    // Leaves room for two NULs: with a buffer of 260 and a text of 300, 258 characters are copied.
    // Such a cut happens only when the whole text went to lpstrFileWhole.
    size_t n = std::min(out.size(), static_cast<size_t>(ofn_->nMaxFile) - std::min<size_t>(ofn_->nMaxFile, 2));
    std::copy_n(out.data(), n, ofn_->lpstrFile);
    ofn_->lpstrFile[n] = 0;
    // The second NUL closes the list of names; a buffer of one character has room for the first
    // alone.
    if (n + 1 < ofn_->nMaxFile) ofn_->lpstrFile[n + 1] = 0;
    ofn_->nFileOffset = offset;
    UnicodeString ext = paths.size() == 1 ? ExtensionOf(paths.front()) : UnicodeString();
    // Counted back from the end of the converted text: 8 characters with an extension of 3 give 5.
    // It is 0 for several files or when there is no extension.
    ofn_->nFileExtension =
        ext.empty() ? 0 : static_cast<WORD>(std::min<size_t>(out.size() - ExtensionLengthIn(out, ext), 0xFFFF));
    if (ofn_->lpstrFileTitle && ofn_->nMaxFileTitle)
      CopyToBuffer(NameOf(paths.front()), ofn_->lpstrFileTitle, ofn_->nMaxFileTitle);
    UnicodeString defExt = defExt_;
    while (!defExt.empty() && defExt.front() == u'.') defExt.erase(0, 1);
    // Reported only for a single file and when a default extension is set; otherwise the flag is
    // cleared.
    bool different = !defExt.empty() && paths.size() == 1 && AnsiCompareText(ext, defExt) != 0;
    ofn_->Flags = different ? (ofn_->Flags | OFN_EXTENSIONDIFFERENT) : (ofn_->Flags & ~OFN_EXTENSIONDIFFERENT);
    ofn_->nFilterIndex = static_cast<DWORD>(filterIndex_);
    return true;
  }

  // Measures the extension in the record's own characters, as the text it is subtracted from is.
  // The minimum keeps that subtraction from going below zero.
  static size_t ExtensionLengthIn(const std::basic_string<C>& out, const UnicodeString& ext) {
    std::basic_string<C> e;
    FromWide(ext, e);
    return std::min(e.size(), out.size());
  }

  OPENFILENAMET<C>* ofn_;
  bool save_;
  bool explorer_ = true;
  bool multi_ = false;
  // Set when the result did not fit, to tell this end from a plain Cancel.
  bool failed_ = false;
  std::vector<std::pair<UnicodeString, UnicodeString>> filters_;
  int filterIndex_ = 0;
  UnicodeString defExt_;
  UnicodeString folder_;
  UnicodeString fileText_;
  // Empty unless a pattern was typed into the name box.
  UnicodeString typedPattern_;
  // The rows of the list, in the same order; refilled by FillList, which makes earlier pointers
  // from EntryAt invalid.
  std::vector<FolderEntry> entries_;
  std::vector<UnicodeString> chain_;  // the folder box's folders, the root first
};

// Checks the record before anything is built, since the dialog reads and writes it without further
// tests. Each refusal sets its own error.
template <class C>
BOOL RunFileDialog(OPENFILENAMET<C>* ofn, bool save) {
  // Reset first, so that after a Cancel the error is zero and the caller can tell it from a
  // failure.
  SetLastDialogError(0);
  if (!ofn || (ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400 && ofn->lStructSize != OPENFILENAME_SIZE_FULL)) {
    SetLastDialogError(CDERR_STRUCTSIZE);
    return FALSE_;
  }
  // The result is written into this buffer, so it must exist and hold at least the closing NUL.
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetLastDialogError(CDERR_INITIALIZATION);
    return FALSE_;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    SetLastDialogError(CDERR_NOHOOK);
    return FALSE_;
  }
  if (ofn->lStructSize == OPENFILENAME_SIZE_VERSION_400) ofn->FlagsEx = 0;
  FileDialog<C> dlg(ofn, save);
  // The constructor makes the window and cannot answer a failure, so the missing frame is tested
  // here.
  if (!dlg.Frame()) {
    SetLastDialogError(CDERR_DIALOGFAILURE);
    return FALSE_;
  }
  bool ok = dlg.RunModal();
  return ok && !dlg.Failed() ? TRUE_ : FALSE_;
}

}  // namespace dialogs

// The record's type picks the character type of the template; the flag chooses between opening and
// saving.
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return dialogs::RunFileDialog(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return dialogs::RunFileDialog(ofn, true); }
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) { return dialogs::RunFileDialog(ofn, false); }
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) { return dialogs::RunFileDialog(ofn, true); }

}  // namespace plat
