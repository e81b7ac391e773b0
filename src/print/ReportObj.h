#pragma once
// The report's page setup and band texts: margins and the five section
// objects of a report printer, their defaults, copying and stream records.
//
// Records (little-endian):
//   section:     int32 Color, font item of Font
//   title:       section, byte Align, text item Text
//   page header: title, text items LeftText, MiddleText, RightText, font item
//                of DetailFont
//   footer:      section, text items LeftText, MiddleText, RightText
// Text items are read by the version of the document they come from (ANSI
// bytes below version 9). A band font stored as "MS Sans Serif" reads as
// "Arial".

#include <memory>

#include "platform/classes/Classes.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/windows/Controls.h"

namespace velt {

// The document version that settings files and fresh reads use.
inline constexpr int CurrentPrintDataVersion = 14;

class TPageMargins;
class TSectionParams;

// Listeners a designer attaches to the margins or a section.
class IMarginsAdapter {
 public:
  virtual ~IMarginsAdapter() = default;
  virtual void Attach(TPageMargins* Margins) = 0;
  virtual void Detach() = 0;
};
class ISectionParams {
 public:
  virtual ~ISectionParams() = default;
  virtual void Attach(TSectionParams* Section) = 0;
  virtual void Detach() = 0;
};

// Page margins in millimetres (15 each by default).
class TPageMargins : public plat::TPersistent {
 public:
  TPageMargins() = default;
  ~TPageMargins() override;
  // Copies the four margins of another TPageMargins; others raise EConvertError.
  void Assign(plat::TPersistent* Source) override;
  int GetLeft() const { return FLeft; }
  int GetTop() const { return FTop; }
  int GetRight() const { return FRight; }
  int GetBottom() const { return FBottom; }
  // A negative margin raises ERangeError: it would reach beyond the paper.
  void SetLeft(int Value) { FLeft = Checked(Value); }
  void SetTop(int Value) { FTop = Checked(Value); }
  void SetRight(int Value) { FRight = Checked(Value); }
  void SetBottom(int Value) { FBottom = Checked(Value); }
  static int Checked(int Value);
  // Detaches the old adapter, keeps the new one and attaches it.
  void SetMarginsAdapter(std::shared_ptr<IMarginsAdapter> Adapter);
  const std::shared_ptr<IMarginsAdapter>& GetMarginsAdapter() const { return FMarginsAdapter; }

 private:
  int FLeft = 15, FTop = 15, FRight = 15, FBottom = 15;
  std::shared_ptr<IMarginsAdapter> FMarginsAdapter;
};

// A band: its font ("Arial" 8) and background colour (white).
class TSectionParams : public plat::TPersistent {
 public:
  TSectionParams();
  ~TSectionParams() override;
  // Copies the font and colour (and what the subclass adds) from a section
  // of the same class; other sources raise EConvertError.
  void Assign(plat::TPersistent* Source) override;
  virtual void SaveToStream(plat::TStream* Stream);
  // Reads the record written by SaveToStream, texts by Version. Raises
  // EReadError on a short or lying record; what was read so far stays, so
  // callers read into a copy.
  virtual void LoadFromStream(plat::TStream* Stream, int Version = CurrentPrintDataVersion);

  plat::TFont* GetFont() const { return FFont.get(); }
  void SetFont(plat::TFont* Value) { FFont->Assign(Value); }
  plat::TColor GetColor() const { return FColor; }
  void SetColor(plat::TColor Value) { FColor = Value; }
  void SetParamsAdapter(std::shared_ptr<ISectionParams> Adapter);
  const std::shared_ptr<ISectionParams>& GetParamsAdapter() const { return FParamsAdapter; }

 protected:
  // Reads a font item, renaming "MS Sans Serif" to "Arial".
  static void LoadBandFont(plat::TFont* Font, plat::TStream* Stream);

 private:
  std::unique_ptr<plat::TFont> FFont;
  plat::TColor FColor = 0xFFFFFF;
  std::shared_ptr<ISectionParams> FParamsAdapter;
};

// The report title: adds the alignment (centre) and the text.
class TTitleParams : public TSectionParams {
 public:
  TTitleParams() = default;
  void Assign(plat::TPersistent* Source) override;
  void SaveToStream(plat::TStream* Stream) override;
  void LoadFromStream(plat::TStream* Stream, int Version = CurrentPrintDataVersion) override;
  plat::TAlignment GetAlign() const { return FAlign; }
  void SetAlign(plat::TAlignment Value) { FAlign = Value; }
  const plat::UnicodeString& GetText() const { return FText; }
  void SetText(const plat::UnicodeString& Value) { FText = Value; }

 private:
  plat::TAlignment FAlign = plat::taCenter;
  plat::UnicodeString FText;
};

// The page header: a title line and three detail texts in their own font.
class TPageHeaderParams : public TTitleParams {
 public:
  TPageHeaderParams();
  ~TPageHeaderParams() override;
  void Assign(plat::TPersistent* Source) override;
  void SaveToStream(plat::TStream* Stream) override;
  void LoadFromStream(plat::TStream* Stream, int Version = CurrentPrintDataVersion) override;
  plat::TFont* GetDetailFont() const { return FDetailFont.get(); }
  void SetDetailFont(plat::TFont* Value) { FDetailFont->Assign(Value); }
  const plat::UnicodeString& GetLeftText() const { return FLeftText; }
  const plat::UnicodeString& GetMiddleText() const { return FMiddleText; }
  const plat::UnicodeString& GetRightText() const { return FRightText; }
  void SetLeftText(const plat::UnicodeString& Value) { FLeftText = Value; }
  void SetMiddleText(const plat::UnicodeString& Value) { FMiddleText = Value; }
  void SetRightText(const plat::UnicodeString& Value) { FRightText = Value; }

 private:
  std::unique_ptr<plat::TFont> FDetailFont;
  plat::UnicodeString FRightText, FLeftText, FMiddleText;
};

// Footer, summary and page footer: three texts.
class TFooterParams : public TSectionParams {
 public:
  TFooterParams() = default;
  void Assign(plat::TPersistent* Source) override;
  void SaveToStream(plat::TStream* Stream) override;
  void LoadFromStream(plat::TStream* Stream, int Version = CurrentPrintDataVersion) override;
  const plat::UnicodeString& GetLeftText() const { return FLeftText; }
  const plat::UnicodeString& GetMiddleText() const { return FMiddleText; }
  const plat::UnicodeString& GetRightText() const { return FRightText; }
  void SetLeftText(const plat::UnicodeString& Value) { FLeftText = Value; }
  void SetMiddleText(const plat::UnicodeString& Value) { FMiddleText = Value; }
  void SetRightText(const plat::UnicodeString& Value) { FRightText = Value; }

 private:
  plat::UnicodeString FRightText, FLeftText, FMiddleText;
};

}  // namespace velt
