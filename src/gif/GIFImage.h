#pragma once
// GIF87a and GIF89a pictures: the graphic class TGIFImage, its frames
// (TGIFSubImage), colour tables, blocks and extensions.
//
// Everything read is untrusted: sizes are checked in 64 bits against the
// bitmap limits of the platform and the image budget (GIFImageMaxPixels)
// before pixels are allocated, every read is bounded by the data, and a bad
// file raises GIFException. Recoverable faults are warnings (OnWarning) and
// loading goes on.

#include <array>
#include <atomic>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/List.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"
#include "platform/system/Threads.h"

namespace plat {
class TMetafile;
}

namespace velt {

using plat::BYTE;
using plat::HBITMAP;
using plat::HPALETTE;
using plat::TBitmap;
using plat::TCanvas;
using plat::TColor;
using plat::TGraphic;
using plat::TObject;
using plat::TPersistent;
using plat::TRect;
using plat::TStream;
using plat::UINT;
using plat::UnicodeString;
using plat::WORD;

class GIFException : public plat::EInvalidGraphic {
 public:
  explicit GIFException(const std::string& Message);
};

enum TGIFVersion { gvUnknown, gv87a, gv89a };
enum TGIFSeverity { gsInfo, gsWarning, gsError };
enum TGIFCompression { gcLZW, gcRLE };
// The three bits of the control extension: 4 to 7 are kept as read and act as dmNone.
enum TDisposalMethod : BYTE { dmNone, dmNoDisposal, dmBackground, dmPrevious };
// Fixed to int: a value read from a caller or a stored setting is checked
// where it is used, and any int is then a value the type can hold.
enum TColorReduction : int {
  rmNone, rmWindows20, rmWindows256, rmWindowsGray, rmMonochrome, rmGrayScale, rmNetscape, rmQuantize,
  rmQuantizeWindows, rmPalette
};
enum TDitherMode : int { dmNearest, dmFloydSteinberg, dmStucki, dmSierra, dmJaJuNI, dmSteveArche, dmBurkes };
enum TGIFDrawOption {
  goAsync, goTransparent, goAnimate, goLoop, goLoopContinously, goValidateCanvas, goDirectDraw, goClearOnLoop,
  goTile, goDither, goAutoDither
};
// A set of TGIFDrawOption: bit n is option n.
using TGIFDrawOptions = WORD;
constexpr TGIFDrawOptions GIFOption(TGIFDrawOption o) { return TGIFDrawOptions(1u << o); }
using plat::TThreadPriority;
using enum plat::TThreadPriority;

using TGIFWarning = std::function<void(TObject* Sender, TGIFSeverity Severity, const std::string& Message)>;

// ---- unit variables ----
extern int GIFDelayExp;
extern int GIFDefaultDelay;
extern int GIFMinimumDelay;
extern int GIFMaximumDelay;
extern const char* const GIFVersions[3];  // indexed by TGIFVersion; gvUnknown is ""
extern TGIFDrawOptions GIFImageDefaultDrawOptions;
extern TColorReduction GIFImageDefaultColorReduction;
extern int GIFImageDefaultColorReductionBits;
extern TDitherMode GIFImageDefaultDitherMode;
extern TGIFCompression GIFImageDefaultCompression;
extern TThreadPriority GIFImageDefaultThreadPriority;
extern int GIFImageDefaultAnimationSpeed;
extern bool DoAutoDither;
extern bool PaletteDevice;
extern bool GIFImageRenderOnLoad;
extern bool GIFImageOptimizeOnStream;
extern WORD CF_GIF;
// The most pixels the frames of one image may hold together; a frame or a
// screen beyond it (or beyond the platform's bitmap limits) raises
// "Invalid image dimensions".
extern std::int64_t GIFImageMaxPixels;

// Unit start-up and shut-down: registration with TPicture and the clipboard,
// the screen's palette mode. Each runs once however often it is called.
void GIFImageInitialize();
void GIFImageFinalize();
// The design-time entry point: images created afterwards play once.
void Register();

struct TGIFColor {
  BYTE Red = 0;
  BYTE Green = 0;
  BYTE Blue = 0;
  friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};

class TGIFImage;
class TGIFSubImage;
class TGIFHeader;
class TGIFPainter;
// The caller's reference cell of a painter: cleared when the painter ends.
using PGIFPainter = TGIFPainter**;
enum TGIFOptimizeOption { ooCrop, ooMerge, ooCleanup, ooColorMap, ooReduceColors };
// A set of TGIFOptimizeOption: bit n is option n.
using TGIFOptimizeOptions = BYTE;
constexpr TGIFOptimizeOptions GIFOptimizeOption(TGIFOptimizeOption o) { return TGIFOptimizeOptions(1u << o); }

// ---------------------------------------------------------------------------
// Colour tables

class TGIFColorMap : public TPersistent {
 public:
  TGIFColorMap() = default;
  void Clear();
  void SetCapacity(int Size);
  int Add(TGIFColor Color);
  int AddUnique(TGIFColor Color);
  int IndexOf(TGIFColor Color) const;
  void Delete(int Index);
  TGIFColor GetColor(int Index);
  void SetColor(int Index, TGIFColor Value);
  int GetCount() const { return FCount; }
  int GetCapacity() const { return FCapacity; }
  int GetBitsPerPixel() const;
  bool GetOptimized() const { return FOptimized; }
  void SetOptimized(bool Value) { FOptimized = Value; }
  const TGIFColor* Data() const { return FColorMap.data(); }

  void ImportPalette(HPALETTE Palette);
  void ImportColorMap(const TGIFColor* Map, int Count);
  void ImportColorTable(const plat::TRGBQuad* Table, int Count);
  void ImportDIBColors(plat::HDC DC);
  // A new palette of the colours (the caller owns it); null when empty.
  HPALETTE ExportPalette() const;
  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream, int Count);
  void Assign(TPersistent* Source) override;

  virtual void Warning(TGIFSeverity Severity, const std::string& Message) = 0;
  // Counts, per index, the pixels of the frames that use this table.
  virtual void BuildHistogram(std::array<std::int64_t, 256>& Histogram) = 0;
  virtual void MapImages(const std::array<BYTE, 256>& Map) = 0;
  virtual bool Optimize() = 0;
  virtual void Changed() = 0;

 protected:
  bool DoOptimize();
  // Rewrites the pixels (and the transparent index) of one frame through Map.
  static void MapFrame(TGIFSubImage* Frame, const std::array<BYTE, 256>& Map);
  static void CountFrame(TGIFSubImage* Frame, std::array<std::int64_t, 256>& Histogram);

 private:
  std::vector<TGIFColor> FColorMap;  // FCapacity entries
  int FCount = 0;
  int FCapacity = 0;
  bool FOptimized = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* Header) : FHeader(Header) {}
  void Warning(TGIFSeverity Severity, const std::string& Message) override;
  void BuildHistogram(std::array<std::int64_t, 256>& Histogram) override;
  void MapImages(const std::array<BYTE, 256>& Map) override;
  bool Optimize() override;
  void Changed() override;
  // After a reordering: the background index follows its colour, which is
  // kept (Used grows to cover it).
  void RemapBackground(const std::array<BYTE, 256>& Map, int& Used);

 private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* SubImage) : FSubImage(SubImage) {}
  void Warning(TGIFSeverity Severity, const std::string& Message) override;
  void BuildHistogram(std::array<std::int64_t, 256>& Histogram) override;
  void MapImages(const std::array<BYTE, 256>& Map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFSubImage* FSubImage;
};

// ---------------------------------------------------------------------------
// Blocks

class TGIFItem : public TPersistent {
 public:
  explicit TGIFItem(TGIFImage* GIFImage) : FGIFImage(GIFImage) {}
  virtual TGIFVersion GetVersion() const { return gv87a; }
  virtual void Warning(TGIFSeverity Severity, const std::string& Message);
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToFile(const UnicodeString& FileName);
  virtual void LoadFromFile(const UnicodeString& FileName);
  TGIFImage* GetImage() const { return FGIFImage; }

 protected:
  TGIFImage* FGIFImage;
};

// An owning list of blocks. Removing (Remove) does not free; Delete and
// Clear do. Painters read the frames and their extensions from their own
// threads: every change to a list of an image stops the image's painters
// first.
class TGIFList : public TPersistent {
 public:
  explicit TGIFList(TGIFImage* Image) : FImage(Image) {}
  ~TGIFList() override;
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;
  TGIFItem* GetItem(int Index) const;
  void SetItem(int Index, TGIFItem* Item);
  int Count() const { return int(FItems.size()); }
  int Add(TGIFItem* Item);
  void Clear();
  void Delete(int Index);
  void Exchange(int Index1, int Index2);
  TGIFItem* First() const { return GetItem(0); }
  TGIFItem* Last() const { return GetItem(Count() - 1); }
  int IndexOf(const TGIFItem* Item) const;
  void Insert(int Index, TGIFItem* Item);
  void Move(int CurIndex, int NewIndex);
  int Remove(TGIFItem* Item);
  TGIFImage* GetImage() const { return FImage; }
  virtual void Warning(TGIFSeverity Severity, const std::string& Message);
  virtual void SaveToStream(TStream* Stream);

 protected:
  // Stops the painters of the image before the list changes.
  void Changing();
  std::vector<TGIFItem*> FItems;
  TGIFImage* FImage;

 private:
  // The item Delete frees now, at its index: its destructor's Remove finds
  // it there without a search.
  TGIFItem* FDeleting = nullptr;
  int FDeletingIndex = -1;
};

class TGIFImageList : public TGIFList {
 public:
  using TGIFList::TGIFList;
  TGIFSubImage* GetImage(int Index) const;
  void SetImage(int Index, TGIFSubImage* Frame);
  // The block dispatcher: frames until the trailer or an unknown block.
  void LoadFromStream(TStream* Stream, TGIFImage* Parent);
};

#pragma pack(push, 1)
struct TLogicalScreenDescriptor {
  WORD ScreenWidth = 0;
  WORD ScreenHeight = 0;
  BYTE PackedFields = 0;
  BYTE BackgroundColorIndex = 0;
  BYTE AspectRatio = 0;
};
struct TImageDescriptor {
  BYTE Separator = ',';
  WORD Left = 0;
  WORD Top = 0;
  WORD Width = 0;
  WORD Height = 0;
  BYTE PackedFields = 0;
};
struct TGIFGCERec {
  BYTE BlockSize = 4;
  BYTE PackedFields = 0;
  WORD DelayTime = 0;
  BYTE TransparentColorIndex = 0;
  BYTE Terminator = 0;
};
struct TGIFPlainTextExtensionRec {
  BYTE BlockSize = 12;
  WORD Left = 0;
  WORD Top = 0;
  WORD Width = 0;
  WORD Height = 0;
  BYTE CellWidth = 0;
  BYTE CellHeight = 0;
  BYTE TextFGColorIndex = 0;
  BYTE TextBGColorIndex = 0;
};
#pragma pack(pop)
static_assert(sizeof(TLogicalScreenDescriptor) == 7 && sizeof(TImageDescriptor) == 10 && sizeof(TGIFGCERec) == 6 &&
              sizeof(TGIFPlainTextExtensionRec) == 13);
using TGIFApplicationRec = std::array<BYTE, 11>;  // identifier (8) and authentication (3)

class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* GIFImage);
  ~TGIFHeader() override;
  TGIFVersion GetVersion() const override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  void Assign(TPersistent* Source) override;
  void Clear();
  void Prepare();
  int GetWidth() const { return FLogicalScreenDescriptor.ScreenWidth; }
  int GetHeight() const { return FLogicalScreenDescriptor.ScreenHeight; }
  void SetWidth(int Value);
  void SetHeight(int Value);
  BYTE GetBackgroundColorIndex() const { return FLogicalScreenDescriptor.BackgroundColorIndex; }
  void SetBackgroundColorIndex(BYTE Value);
  void SetBackgroundIndexRaw(BYTE Value) { FLogicalScreenDescriptor.BackgroundColorIndex = Value; }
  TColor GetBackgroundColor();
  void SetBackgroundColor(TColor Value);
  BYTE GetAspectRatio() const { return FLogicalScreenDescriptor.AspectRatio; }
  void SetAspectRatio(BYTE Value) { FLogicalScreenDescriptor.AspectRatio = Value; }
  int GetBitsPerPixel() const;
  int GetColorResolution() const;
  BYTE GetPackedFields() const { return FLogicalScreenDescriptor.PackedFields; }
  TGIFGlobalColorMap* GetColorMap() const { return FColorMap.get(); }

 private:
  TLogicalScreenDescriptor FLogicalScreenDescriptor;
  std::unique_ptr<TGIFGlobalColorMap> FColorMap;
};

class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
};

// ---------------------------------------------------------------------------
// Extensions

class TGIFExtension;
// A class of extension as the registries know it: how to make one, its
// parent class, and (for classes that pick a more specific class from the
// bytes after the label) how to pick.
struct TGIFExtensionClass {
  const char* Name;
  const TGIFExtensionClass* Parent;
  TGIFExtension* (*Create)(TGIFSubImage* SubImage);
  // The more specific class for the bytes after the label (the stream is
  // positioned just after it), this class itself, or null.
  const TGIFExtensionClass* (*FindSubExtension)(const TGIFExtensionClass* Self, TStream* Stream);
  bool InheritsFrom(const TGIFExtensionClass* Other) const;
};

class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* SubImage);
  ~TGIFExtension() override;
  TGIFVersion GetVersion() const override { return gv89a; }
  virtual BYTE GetExtensionType() const = 0;
  virtual const TGIFExtensionClass* GetClass() const = 0;
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  TGIFSubImage* GetSubImage() const { return FSubImage; }
  // The registry: a later class for the same label wins.
  static void RegisterExtension(BYTE Label, const TGIFExtensionClass* Class);
  static void UnregisterExtension(const TGIFExtensionClass* Class);
  // The class for the extension at the stream position (which is kept).
  static const TGIFExtensionClass* FindExtension(TStream* Stream);

 protected:
  TGIFSubImage* FSubImage;
};

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFGraphicControlExtension(TGIFSubImage* SubImage);
  ~TGIFGraphicControlExtension() override;
  BYTE GetExtensionType() const override { return 0xF9; }
  const TGIFExtensionClass* GetClass() const override { return &Class; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  bool GetTransparent() const { return FGCExtension.PackedFields & 1; }
  void SetTransparent(bool Value);
  BYTE GetTransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  void SetTransparentColorIndex(int Value);
  TColor GetTransparentColor();
  void SetTransparentColor(TColor Value);
  WORD GetDelay() const { return FGCExtension.DelayTime; }
  void SetDelay(WORD Value) { FGCExtension.DelayTime = Value; }
  bool GetUserInput() const { return FGCExtension.PackedFields & 2; }
  void SetUserInput(bool Value);
  TDisposalMethod GetDisposal() const { return TDisposalMethod((FGCExtension.PackedFields >> 2) & 7); }
  void SetDisposal(TDisposalMethod Value);
  const TGIFGCERec& Record() const { return FGCExtension; }

 private:
  TGIFGCERec FGCExtension;
};

class TGIFTextExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFTextExtension(TGIFSubImage* SubImage) : TGIFExtension(SubImage) {}
  BYTE GetExtensionType() const override { return 0x01; }
  const TGIFExtensionClass* GetClass() const override { return &Class; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  TGIFPlainTextExtensionRec& Record() { return FPlainTextExtension; }
  TColor GetForegroundColor();
  void SetForegroundColor(TColor Value);
  TColor GetBackgroundColor();
  void SetBackgroundColor(TColor Value);
  std::vector<std::string>& Text() { return FText; }

 private:
  std::vector<std::string> FText;
  TGIFPlainTextExtensionRec FPlainTextExtension;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFCommentExtension(TGIFSubImage* SubImage) : TGIFExtension(SubImage) {}
  BYTE GetExtensionType() const override { return 0xFE; }
  const TGIFExtensionClass* GetClass() const override { return &Class; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  std::vector<std::string>& Text() { return FText; }

 private:
  std::vector<std::string> FText;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFApplicationExtension(TGIFSubImage* SubImage) : TGIFExtension(SubImage) {}
  BYTE GetExtensionType() const override { return 0xFF; }
  const TGIFExtensionClass* GetClass() const override { return &Class; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  std::string GetIdentifier() const;
  void SetIdentifier(const std::string& Value);
  std::string GetAuthentication() const;
  void SetAuthentication(const std::string& Value);
  const TGIFApplicationRec& Ident() const { return FIdent; }
  static void RegisterExtension(const TGIFApplicationRec& Ident, const TGIFExtensionClass* Class);
  static void UnregisterExtension(const TGIFExtensionClass* Class);
  static const TGIFExtensionClass* FindSubExtension(const TGIFExtensionClass* Self, TStream* Stream);

 protected:
  // Writes the application data and its 0 terminator (here: none but the 0).
  virtual void SaveData(TStream* Stream);
  virtual void LoadData(TStream* Stream);
  TGIFApplicationRec FIdent{};
  // The identifier block as read: its size (10 to 255) and the bytes past
  // the 11 of FIdent.
  BYTE FIdentSize = 11;
  std::vector<BYTE> FIdentExtra;
};

struct TGIFBlock {
  explicit TGIFBlock(BYTE Size) : FSize(Size), FData(Size, 0) {}
  BYTE FSize;
  std::vector<BYTE> FData;
};

// An application extension nobody registered: its identifier block and data
// sub-blocks are kept and written back as they were read.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClass Class;
  using TGIFApplicationExtension::TGIFApplicationExtension;
  const TGIFExtensionClass* GetClass() const override { return &Class; }
  void SaveToStream(TStream* Stream) override;
  const std::vector<TGIFBlock>& Blocks() const { return FBlocks; }

 protected:
  void SaveData(TStream* Stream) override;
  void LoadData(TStream* Stream) override;

 private:
  std::vector<TGIFBlock> FBlocks;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClass Class;
  explicit TGIFAppExtNSLoop(TGIFSubImage* SubImage);
  const TGIFExtensionClass* GetClass() const override { return &Class; }
  WORD GetLoops() const { return FLoops; }
  void SetLoops(WORD Value) { FLoops = Value; }
  std::uint32_t GetBufferSize() const { return FBufferSize; }
  void SetBufferSize(std::uint32_t Value) { FBufferSize = Value; }

 protected:
  void SaveData(TStream* Stream) override;
  void LoadData(TStream* Stream) override;

 private:
  WORD FLoops = 0;
  std::uint32_t FBufferSize = 0;
};

class TGIFExtensionList : public TGIFList {
 public:
  using TGIFList::TGIFList;
  TGIFExtension* GetExtension(int Index) const;
  void SetExtension(int Index, TGIFExtension* Extension);
  void LoadFromStream(TStream* Stream, TGIFSubImage* Parent);
};

// ---------------------------------------------------------------------------
// Frames

class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFImage* GIFImage);
  ~TGIFSubImage() override;
  TGIFSubImage(const TGIFSubImage&) = delete;
  TGIFSubImage& operator=(const TGIFSubImage&) = delete;

  void Clear();
  void NewImage();
  void FreeImage();
  void NeedImage();
  bool GetEmpty() const;
  BYTE* GetScanline(int Row);
  BYTE GetPixel(int X, int Y);
  void SetPixel(int X, int Y, BYTE Value);
  BYTE* GetData() const { return FData.get(); }
  std::int64_t GetDataSize() const { return FDataSize; }

  int GetLeft() const { return FImageDescriptor.Left; }
  int GetTop() const { return FImageDescriptor.Top; }
  int GetWidth() const { return FImageDescriptor.Width; }
  int GetHeight() const { return FImageDescriptor.Height; }
  void SetLeft(int Value) { DoSetBounds(Value, GetTop(), GetWidth(), GetHeight()); }
  void SetTop(int Value) { DoSetBounds(GetLeft(), Value, GetWidth(), GetHeight()); }
  void SetWidth(int Value) { DoSetBounds(GetLeft(), GetTop(), Value, GetHeight()); }
  void SetHeight(int Value) { DoSetBounds(GetLeft(), GetTop(), GetWidth(), Value); }
  TRect GetBoundsRect() const;
  void SetBoundsRect(const TRect& Rect);
  TRect GetClientRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
  bool GetInterlaced() const { return FImageDescriptor.PackedFields & 0x40; }
  void SetInterlaced(bool Value);
  const TImageDescriptor& GetImageDescriptor() const { return FImageDescriptor; }

  TGIFLocalColorMap* GetColorMap() const { return FColorMap.get(); }
  TGIFColorMap* GetActiveColorMap() const;
  int GetBitsPerPixel() const;
  int GetColorResolution() const { return GetBitsPerPixel() - 1; }
  TGIFExtensionList* GetExtensions() const { return FExtensions.get(); }
  TGIFVersion GetVersion() const override;
  bool GetTransparent() const { return FTransparent; }
  void SetTransparentFlag(bool Value) { FTransparent = Value; }
  TGIFGraphicControlExtension* GetGraphicControlExtension() const { return FGCE; }
  void SetGraphicControlExtension(TGIFGraphicControlExtension* Value) { FGCE = Value; }

  // The frame as a bitmap (owned by the frame), its transparency mask and palette.
  TBitmap* GetBitmap();
  void SetBitmap(TBitmap* Value);
  bool GetHasBitmap() const { return FBitmap != nullptr; }
  void SetHasBitmap(bool Value);
  void FreeBitmap();
  void FreeMask();
  bool HasMask();
  HBITMAP GetMask() const { return FMask; }
  HPALETTE GetPalette();
  void SetPalette(HPALETTE Value);

  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  void Prepare();
  void Decompress(TStream* Stream);
  void Compress(TStream* Stream);

  void Draw(TCanvas* ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile);
  void StretchDraw(TCanvas* ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile);
  TRect ScaleRect(const TRect& DestRect) const;
  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;
  // Shrinks a transparent frame to the box of its opaque pixels (clears it
  // when none is left).
  void Crop();
  // Makes the pixels that repeat the previous frame transparent.
  void Merge(TGIFSubImage* Previous);

 private:
  friend class TGIFImage;
  void DoSetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TBitmap* DoGetBitmap();
  TBitmap* DoGetDitherBitmap();
  void AssignFromBitmap(TBitmap* Source);
  void AssignFromGraphic(TGraphic* Source);
  void AssignFromMetafile(plat::TMetafile* Source);
  // Pixels whose mask byte (one a pixel, rows top-down) is non-zero become
  // transparent through a new black entry of the local colour map.
  void ImportMask(const std::vector<BYTE>& Mask);
  void TransparentBlt(TCanvas* ACanvas, const TRect& Dest, const TRect& Source, HBITMAP Mask);

  std::unique_ptr<TBitmap> FBitmap;
  HBITMAP FMask = nullptr;
  bool FNeedMask = true;
  HPALETTE FLocalPalette = nullptr;
  std::unique_ptr<BYTE[]> FData;
  std::int64_t FDataSize = 0;
  std::unique_ptr<TGIFLocalColorMap> FColorMap;
  TImageDescriptor FImageDescriptor;
  std::unique_ptr<TGIFExtensionList> FExtensions;
  bool FTransparent = false;
  TGIFGraphicControlExtension* FGCE = nullptr;
};

// ---------------------------------------------------------------------------
// The image

class TGIFImage : public TGraphic {
 public:
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool GetEmpty() const override;
  int GetWidth() const override;
  int GetHeight() const override;
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  bool Equals(const TGraphic* Graphic) const { return Graphic == this; }
  HPALETTE GetPalette() override;
  void SetPalette(HPALETTE Value) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromClipboardFormat(UINT Format, std::span<const BYTE> Data) override;
  // Gives the bitmap format; the "GIF Image" format goes straight onto the
  // clipboard (see SaveToClipboard).
  void SaveToClipboardFormat(UINT& Format, std::vector<BYTE>& Data) override;
  // Puts both formats on the clipboard (which the caller has opened).
  void SaveToClipboard();
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TGIFImage>(); }
  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;
  virtual void Warning(TObject* Sender, TGIFSeverity Severity, const std::string& Message);

  void Clear();
  void NewImage() { Clear(); }
  int Add(TPersistent* Source);
  void Pack();
  // Merges every colour table into one global table of the colours in use
  // (the most used when there are more than 256; black appended as the one
  // transparent index when any frame shows transparency) and rewrites the
  // pixels, the transparent indices and the background index.
  void OptimizeColorMap();
  TBitmap* GetBitmap();
  TBitmap* NewBitmap();
  void FreeBitmap();
  static HPALETTE WebPalette();
  // Optimises the image (see TGIFOptimizeOption) while leaving what it shows,
  // frame by frame and in time, as it was (merging past 256 colours aside).
  // Stops every painter first. ooReduceColors reduces nothing; without
  // ooCleanup, rmPalette raises "Invalid reduction method".
  void Optimize(TGIFOptimizeOptions Options, TColorReduction ColorReduction, TDitherMode DitherMode,
                int ReductionBits);
  // Form-file storage: optimises first when GIFImageOptimizeOnStream is set.
  void WriteData(TStream* Stream) override;

  // ---- painting (see TGIFPainter) ----
  // Plays the image onto Rect of the canvas. With goAsync the painter is
  // returned started: it runs in its own thread and draws through the main
  // thread; without goAsync the whole play runs here and the result is null.
  // An error of a synchronous play leaves Paint.
  TGIFPainter* Paint(TCanvas* ACanvas, const TRect& Rect, TGIFDrawOptions Options);
  // Makes and lists a painter (a synchronous one runs to its end here); the
  // cell, when given, holds the painter while it lives.
  TGIFPainter* InternalPaint(PGIFPainter Painter, TCanvas* ACanvas, const TRect& Rect, TGIFDrawOptions Options);
  // Ends the painter of the latest Draw and frees the cached bitmap.
  void StopDraw();
  // Start, pause, resume or restart every painter, first to last.
  void PaintStart();
  void PaintPause();
  void PaintResume();
  void PaintRestart();
  // Stops every painter and waits until each has ended (running the calls
  // they hand to the main thread meanwhile); then frees the cached bitmap.
  // An error that ended an asynchronous painter is raised here.
  void PaintStop();
  plat::TThreadList* GetPainters() const { return FPainters.get(); }
  // The painter of the latest asynchronous Draw, or null.
  TGIFPainter* GetDrawPainter() const { return FDrawPainter; }
  bool GetIsDrawing() const { return IsDrawing; }

  TGIFVersion GetVersion() const;
  TGIFImageList* GetImages() const { return FImages.get(); }
  // Extensions after the last frame (a comment at the end of a file, say):
  // they belong to no frame and are written after the frames, before the
  // trailer. Their frame (GetSubImage) is an empty one the image keeps for
  // them, outside the frame list.
  TGIFExtensionList* GetTrailingExtensions() const;
  TGIFSubImage* GetTrailingFrame() const { return FTrailing.get(); }
  TGIFHeader* GetHeader() const { return FHeader.get(); }
  TGIFGlobalColorMap* GetGlobalColorMap() const { return FHeader->GetColorMap(); }
  TGIFColorMap* GetColorMap() const { return FHeader->GetColorMap(); }
  int GetColorResolution() const;
  int GetBitsPerPixel() const;
  BYTE GetBackgroundColorIndex() const { return FHeader->GetBackgroundColorIndex(); }
  void SetBackgroundColorIndex(BYTE Value) { FHeader->SetBackgroundColorIndex(Value); }
  TColor GetBackgroundColor() const { return FHeader->GetBackgroundColor(); }
  void SetBackgroundColor(TColor Value) { FHeader->SetBackgroundColor(Value); }
  BYTE GetAspectRatio() const { return FHeader->GetAspectRatio(); }
  void SetAspectRatio(BYTE Value) { FHeader->SetAspectRatio(Value); }
  bool GetIsTransparent() const;
  bool GetDoDither() const;

  TGIFDrawOptions GetDrawOptions() const { return FDrawOptions; }
  void SetDrawOptions(TGIFDrawOptions Value);
  TColor GetDrawBackgroundColor() const { return FDrawBackgroundColor; }
  void SetDrawBackgroundColor(TColor Value) { FDrawBackgroundColor = Value; }
  TColorReduction GetColorReduction() const { return FColorReduction; }
  void SetColorReduction(TColorReduction Value) { FColorReduction = Value; }
  int GetReductionBits() const { return FReductionBits; }
  void SetReductionBits(int Value);
  TDitherMode GetDitherMode() const { return FDitherMode; }
  void SetDitherMode(TDitherMode Value) { FDitherMode = Value; }
  TGIFCompression GetCompression() const { return FCompression; }
  void SetCompression(TGIFCompression Value) { FCompression = Value; }
  int GetAnimationSpeed() const { return FAnimationSpeed; }
  void SetAnimationSpeed(int Value);
  TThreadPriority GetThreadPriority() const { return FThreadPriority; }
  void SetThreadPriority(TThreadPriority Value) { FThreadPriority = Value; }

  TGIFWarning OnWarning;
  plat::TNotifyEvent OnStartPaint, OnPaint, OnAfterPaint, OnLoop, OnEndPaint;

  // Internal: progress and change notifications for the blocks and frames.
  void DoProgress(plat::TProgressStage Stage, BYTE Percent, bool Redraw, const std::string& Msg);
  void DoChanged(TObject* Sender) { Changed(Sender); }
  // Internal: the pixel budget of frames being read (see GIFImageMaxPixels).
  void ClaimPixels(std::int64_t Pixels);
  // Whether frames render dithered onto the web palette.
  bool RendersDithered() const { return GetDoDither(); }

 private:
  friend class TGIFPainter;
  friend class TGIFList;
  friend class TGIFImageList;
  // What stopping the painters does with an error that ended one: raise it,
  // keep it for the next stop or draw, or drop it.
  enum TPainterError { peRaise, peKeep, peDrop };
  void StopPainters(TPainterError Error);
  // A list of the image is about to change: the painters stop first.
  void ListChanging();
  // Waits (running synchronised calls) until Done holds.
  static void WaitForPainters(const std::function<bool()>& Done);
  void RaisePainterError();
  bool IsCalling(TGIFPainter* Painter) const;
  static void JoinThreads(const std::vector<plat::HANDLE>& Threads);
  // The steps of Optimize; Step reports each frame done.
  void OptimizeDisposals(const std::function<void()>& Step);
  void OptimizeCrop(const std::function<void()>& Step);
  void OptimizeExtensions(const std::function<void()>& Step);
  bool IsDrawing = false;
  mutable bool IsInsideGetPalette = false;
  // False once the image is being destroyed. Draw holds it, and the painter
  // list, across the calls that run event handlers, which may free the image.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  std::shared_ptr<plat::TThreadList> FPainters;
  TGIFPainter* FDrawPainter = nullptr;
  std::exception_ptr FPainterError;
  // Asynchronous painters whose synchronised call runs now on the main thread.
  std::vector<TGIFPainter*> FCallingPainters;
  std::unique_ptr<TGIFImageList> FImages;
  std::unique_ptr<TGIFHeader> FHeader;
  std::unique_ptr<TGIFSubImage> FTrailing;  // holds the trailing extensions
  HPALETTE FGlobalPalette = nullptr;
  TGIFDrawOptions FDrawOptions;
  TColorReduction FColorReduction;
  int FReductionBits;
  TDitherMode FDitherMode;
  TGIFCompression FCompression;
  std::unique_ptr<TBitmap> FBitmap;
  TThreadPriority FThreadPriority;
  int FAnimationSpeed;
  TColor FDrawBackgroundColor;
  std::int64_t FClaimedPixels = 0;
};

// ---------------------------------------------------------------------------
// The animation painter

// Plays an image onto a canvas: walks the frames with their delays, loops
// and disposal methods, and fires the image's paint events (OnStartPaint;
// per frame OnPaint, the drawing, OnAfterPaint; OnLoop between passes;
// OnEndPaint at the natural end). With goAsync it runs in a thread of its
// own, waits there, and does every drawing and every event on the main
// thread through Synchronize; without, the loop runs in the caller's thread.
// A frame's delay d waits d x GIFDelayExp ms x 100 / speed (no delay:
// GIFDefaultDelay; below GIFMinimumDelay: that; synchronous plays cap it at
// GIFMaximumDelay); speed 0 waits until woken (asynchronous) or the capped
// delay (synchronous).
class TGIFPainter : public TObject, public plat::TThread {
 public:
  TGIFPainter(TGIFImage* Image, TCanvas* ACanvas, const TRect& Rect, TGIFDrawOptions Options);
  // The same; the cell holds the painter until it ends.
  TGIFPainter(PGIFPainter Painter, TGIFImage* Image, TCanvas* ACanvas, const TRect& Rect, TGIFDrawOptions Options);
  ~TGIFPainter() override;

  // Runs an asynchronous painter; nothing for a synchronous one.
  void Start();
  // Asks the painter to end: no further frame or event reaches the main thread.
  void Stop();
  // Ends the current pass and plays again from OnStartPaint.
  void Restart();
  int GetAnimationSpeed() const { return FAnimationSpeed; }
  // 0..1000; a change wakes a waiting painter, the new speed pacing the next frame.
  void SetAnimationSpeed(int Value);
  int GetActiveImage() const { return FActiveImage; }
  // Accepted for 0 <= Value < frames: that frame is drawn next.
  void SetActiveImage(int Value);
  bool GetStarted() const { return FStarted; }
  TGIFImage* GetImage() const { return FImage; }
  TCanvas* GetCanvas() const { return FCanvas; }
  TRect GetRect() const { return FRect; }
  TGIFDrawOptions GetDrawOptions() const { return FDrawOptions; }
  plat::HANDLE GetEventHandle() const { return FEventHandle; }
  bool GetAsync() const { return FDrawOptions & GIFOption(goAsync); }

  plat::TNotifyEvent OnStartPaint, OnPaint, OnAfterPaint, OnLoop, OnEndPaint;

 protected:
  void Execute() override;

 private:
  friend class TGIFImage;
  void Init();
  void Run();
  void Pace(TGIFSubImage* Frame, int& Timeout, plat::DWORD& Tick, int& Correction);
  void WaitSynchronous(int Timeout);
  void WaitAsynchronous(int Timeout, plat::DWORD& Tick, int& Correction);
  void ReadExtensions(TGIFSubImage* Frame, bool& LoopSeen, int& LoopCounter, int& LoopPoint);
  void Fire(const plat::TNotifyEvent& Event);
  void DoSynchronize(const std::function<void()>& Method);
  void DoPaint();
  void DoPaintFrame();
  void RestoreBackground(TBitmap* Target, TGIFSubImage* Frame);
  void DoOnTerminate();
  // A synchronous play, in the caller's thread.
  void RunHere();

  TGIFImage* FImage;
  TCanvas* FCanvas;
  TRect FRect;
  TGIFDrawOptions FDrawOptions;
  std::atomic<int> FAnimationSpeed{100};
  std::atomic<int> FActiveImage{-1};
  std::atomic<int> FFrameCount{0};
  TDisposalMethod Disposal = dmNoDisposal;
  TDisposalMethod OldDisposal = dmNoDisposal;
  std::unique_ptr<TBitmap> BackupBuffer, FrameBuffer, Background;
  TColor FBackgroundColor;
  plat::HDC ValidateDC = nullptr;
  std::atomic<bool> DoRestart{false};
  std::atomic<bool> FStarted{false};
  PGIFPainter PainterRef = nullptr;
  plat::HANDLE FEventHandle = nullptr;
  std::exception_ptr ExceptObject;
};

// A thread whose Execute returns at once.
class TDummyThread : public plat::TThread {
 protected:
  void Execute() override {}
};

// ---------------------------------------------------------------------------
// Bitmap and DIB support

// The byte length of a row of PixelsPerScanline pixels, rounded up to
// Alignment bits. 64-bit: callers check the result against their limits.
std::int64_t BytesPerScanline(std::int64_t PixelsPerScanline, int BitsPerPixel, int Alignment);
// Colour reduction: a new 8-bit bitmap (the caller's) with the palette the
// method picks and every pixel's index chosen by the dither mode; the source
// is converted to 24 bits per pixel in place. A method that gives no colours
// (rmPalette without a palette, an unknown method) raises "Invalid reduction
// method"; rmQuantize takes 1 to 8 ReductionBits.
std::unique_ptr<TBitmap> ReduceColors(TBitmap* Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                      int ReductionBits, HPALETTE CustomPalette);
// One octree palette (the caller's) of Colors entries (1 to 256) for a list of
// bitmaps, or for one; with Windows the 20 system colours take entries 0 to 9
// and 246 to 255 and at most 236 colours are quantised between them.
HPALETTE CreateOptimizedPaletteFromManyBitmaps(plat::TList* Bitmaps, int Colors, int ColorBits, bool Windows);
HPALETTE CreateOptimizedPaletteFromSingleBitmap(TBitmap* Bitmap, int Colors, int ColorBits, bool Windows);

plat::TPixelFormat SafeGetPixelFormat(TBitmap* Bitmap);
void SafeSetPixelFormat(TBitmap* Bitmap, plat::TPixelFormat PixelFormat);
// A non-zero value passes; 0 raises EOutOfResources.
std::intptr_t GDICheck(std::intptr_t Value);
// Row sizes in bytes of Bits bits: whole bytes, whole 16-bit words, whole
// 32-bit words; EIntOverflow when the rounding overflows.
int ByteAlignBit(int Bits);
int WordAlignBit(int Bits);
int DWordAlignBit(int Bits);
// The DIB header of a bitmap in a palette format or 24 bits (else
// "Unsupported PixelFormat"); the image size is that of 32-bit aligned rows.
void InitializeBitmapInfoHeader(TBitmap* Bitmap, plat::BITMAPINFOHEADER& Info, plat::TPixelFormat PixelFormat);
// The size of the header with its colour table, and of the rows.
void InternalGetDIBSizes(TBitmap* Bitmap, int& InfoHeaderSize, std::int64_t& ImageSize, plat::TPixelFormat PixelFormat);
// The header with its colour table (BitmapInfo) and the rows, bottom-up, in
// the format; colours map onto Palette when one is given. False when no rows
// were read.
bool InternalGetDIB(TBitmap* Bitmap, HPALETTE Palette, std::vector<BYTE>& BitmapInfo, std::vector<BYTE>& Bits,
                    plat::TPixelFormat PixelFormat);
// The bitmap as a BMP file in Stream (sized to fit); HeaderOffset and
// BitsOffset receive where the DIB header and the rows start.
void WriteBitmapToStream(TBitmap* Bitmap, plat::TMemoryStream* Stream, int& HeaderOffset, int& BitsOffset);
// Checks a picture's size against the platform's bitmap limits (and, with
// Budget > 0, against that many pixels); "Invalid image dimensions" otherwise.
void CheckImageDimensions(std::int64_t Width, std::int64_t Height, std::int64_t Budget = 0);

}  // namespace velt
