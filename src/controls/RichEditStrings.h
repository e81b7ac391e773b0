#pragma once
// The lines of a rich edit and its whole content as rich or plain text
// streams, files with the conversion formats chosen by extension, and the
// unit's start-up (library version, clipboard formats).

#include <memory>

#include "controls/RichEdit.h"

namespace velt {

// The framework's conversion class: here only a mark that a conversion is
// present; the bytes pass straight between the control and the stream.
class TConversion : public plat::TObject {
 public:
  ~TConversion() override = default;
};
// A conversion registered nowhere, derived for callers that name it.
class TOEMConversion : public TConversion {};

template <class T>
std::unique_ptr<TConversion> MakeConversion() {
  return std::make_unique<T>();
}

struct TRichConversionFormat {
  TConversionClass ConversionClass = nullptr;
  UnicodeString Extension;  // lower case, without the dot
  bool PlainText = false;
  TRichConversionFormat* Next = nullptr;
};

class TRichEditStrings : public plat::TStrings {
 public:
  explicit TRichEditStrings(TVeltCustomRichEdit* ARichEdit) : RichEdit(ARichEdit) {}
  ~TRichEditStrings() override;

  int GetCount() const override;
  // The whole line, without its line break.
  UnicodeString Get(int Index) const override;
  void Put(int Index, const UnicodeString& S) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const UnicodeString& S) override;
  void SetText(const UnicodeString& Text) override;
  void AddStrings(plat::TStrings* Strings) override;
  // Loads rich text, or plain text when the data is not rich text that can
  // be read (and the other way round); raises EOutOfResources with the
  // load-failure message when neither reads.
  void LoadFromStream(plat::TStream* Stream) override;
  // Raises EOutOfResources with the save-failure message when the stream
  // takes fewer bytes than it is given.
  void SaveToStream(plat::TStream* Stream) const override;
  // The file's extension chooses the format through the conversion list;
  // Format is restored and the file closed also on failure. (They hide the
  // string list's own forms, which are not virtual.)
  void LoadFromFile(const UnicodeString& FileName);
  void SaveToFile(const UnicodeString& FileName) const;

  TRichStreamFormat GetFormat() const { return FFormat; }
  void SetFormat(TRichStreamFormat Value) { FFormat = Value; }
  TRichStreamModes GetMode() const { return FMode; }
  void SetMode(TRichStreamModes Value) { FMode = Value; }

  // ENM_CHANGE on or off in the control's event mask.
  void EnableChange(bool Value) const;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  plat::UINT TextType(bool Loading) const;
  TVeltCustomRichEdit* RichEdit;
  TRichStreamFormat FFormat = sfDefault;
  TRichStreamModes FMode;
  mutable std::unique_ptr<TConversion> FConverter;
};

// The list head of the conversion formats (newest first; "txt" and "rtf"
// built in).
TRichConversionFormat* RichConversionFormats();
// The clipboard formats registered at start-up.
extern plat::UINT CFEmbeddedObject, CFLinkSource, CFRtf, CFRtfNoObjs;
// The unit's start-up and finalisation (counted; Initialize at first use).
void VeltRichEditInitialize();
void VeltRichEditFinalize();

}  // namespace velt
