#pragma once
// TGraphic, the abstract picture, and TPicture, the container that holds one
// graphic of any registered class. Graphic classes are registered by file
// extension (TPicture::RegisterFileFormat) and by clipboard format
// (TPicture::RegisterClipboardFormat); "bmp", "jpg", "jpeg" and "ico" are
// registered from the start.

#include <functional>
#include <memory>
#include <span>
#include <typeindex>
#include <vector>

#include "platform/classes/Events.h"
#include "platform/classes/Object.h"
#include "platform/graphics/DibImage.h"
#include "platform/system/Types.h"

namespace plat {

class TStream;
class TCanvas;
class TBitmap;
class TIcon;

// Clipboard formats of the pictures, with the system's numbers (the
// clipboard unit takes them from here); formats registered at run time by
// name start at 0xC000.
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_ENHMETAFILE = 14;

// Progress of a long operation on a graphic (loading, converting, ...).
enum TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(TObject* Sender, TProgressStage Stage, BYTE PercentDone, bool RedrawNow,
                                          const TRect& R, const UnicodeString& Msg)>;

class TGraphic : public TPersistent {
 public:
  TGraphic() = default;
  ~TGraphic() override = default;

  // Draws the picture into Rect of the canvas, stretched when the sizes differ.
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;

  virtual bool GetEmpty() const = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetHeight(int Value) = 0;
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  bool GetModified() const { return FModified; }
  void SetModified(bool Value);

  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  // The bytes a form file stores for the picture (TPicture's "Data"); the
  // picture's own stream unless a class stores something else.
  virtual void WriteData(TStream* Stream) { SaveToStream(Stream); }
  // A graphic that is itself a published property (not inside a TPicture)
  // stores the same bytes as the binary property "Data".
  void DefineProperties(TFiler* Filer) override;
  // Files go through a file stream; open errors raise EFOpenError/EFCreateError.
  virtual void LoadFromFile(const UnicodeString& FileName);
  virtual void SaveToFile(const UnicodeString& FileName);

  // Clipboard transfer as a block of bytes in the given format. The base
  // class supports none and raises EInvalidGraphic.
  virtual void LoadFromClipboardFormat(UINT Format, std::span<const BYTE> Data);
  virtual void SaveToClipboardFormat(UINT& Format, std::vector<BYTE>& Data);

  // Creates an empty graphic of the same class.
  virtual std::unique_ptr<TGraphic> NewInstance() const = 0;

  // The palette of the picture, or null; the graphic keeps owning it.
  virtual HPALETTE GetPalette() { return nullptr; }
  // Gives the graphic a palette; graphics without one ignore it. The graphic
  // takes ownership of the handle.
  virtual void SetPalette(HPALETTE Value) {}
  // Set when the palette changed since the picture was last drawn; whoever
  // realises palettes clears it.
  bool GetPaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool Value) { FPaletteModified = Value; }

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 protected:
  virtual void Changed(TObject* Sender);
  // Reports progress through OnProgress when it is assigned.
  virtual void Progress(TObject* Sender, TProgressStage Stage, BYTE PercentDone, bool RedrawNow, const TRect& R,
                        const UnicodeString& Msg);
  bool FTransparent = false;
  bool FModified = false;
  bool FPaletteModified = false;
};

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// A graphic class as the registry knows it: its type and how to make one.
struct TGraphicClass {
  std::type_index Type = typeid(void);
  TGraphicFactory Create;
  template <class T>
  static TGraphicClass Of() {
    return TGraphicClass{typeid(T), [] { return std::unique_ptr<TGraphic>(new T()); }};
  }
};

class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The graphic held, or nil.
  TGraphic* GetGraphic() const { return FGraphic.get(); }
  // Replaces the graphic by a copy of Value (nil empties the picture).
  void SetGraphic(TGraphic* Value);
  // Takes ownership of a graphic without copying it.
  void SetGraphicOwned(std::unique_ptr<TGraphic> Value);
  // The graphic as a bitmap: when the picture holds something else, it is
  // replaced by an empty bitmap first (as the framework does).
  TBitmap* GetBitmap();
  void SetBitmap(TBitmap* Value);
  TIcon* GetIcon();

  int GetWidth() const;
  int GetHeight() const;

  // Chooses the graphic class by the file's extension; EInvalidGraphic
  // "Unknown picture file extension (.xyz)" when no class is registered.
  void LoadFromFile(const UnicodeString& FileName);
  void SaveToFile(const UnicodeString& FileName);
  // Chooses the graphic class by the first bytes of the data (BMP, JPEG,
  // icon, then the content tests registered by other graphic classes);
  // EInvalidGraphic when the content is not recognised.
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  void LoadFromClipboardFormat(UINT Format, std::span<const BYTE> Data);
  void SaveToClipboardFormat(UINT& Format, std::vector<BYTE>& Data);

  void Assign(TPersistent* Source) override;
  // Form files store the picture as the binary property "Data": the
  // graphic's own file bytes, recognised by content when read back.
  void DefineProperties(TFiler* Filer) override;

  TNotifyEvent OnChange;

  // The registry, shared by the whole process.
  static void RegisterFileFormat(const UnicodeString& Extension, const UnicodeString& Description,
                                 const TGraphicClass& GraphicClass);
  template <class T>
  static void RegisterFileFormat(const UnicodeString& Extension, const UnicodeString& Description) {
    RegisterFileFormat(Extension, Description, TGraphicClass::Of<T>());
  }
  static void RegisterClipboardFormat(UINT Format, const TGraphicClass& GraphicClass);
  // A test of a stream's first bytes (at most kContentHeadSize of them; fewer
  // when the stream is shorter) that picks GraphicClass when it answers true.
  // Tests registered later are asked first; the built-in formats before all.
  static constexpr int kContentHeadSize = 16;
  using TContentTest = std::function<bool(std::span<const BYTE> Head)>;
  static void RegisterContentTest(const TContentTest& Test, const TGraphicClass& GraphicClass);
  // Removes every file and clipboard format and content test of the class.
  static void UnregisterGraphicClass(std::type_index GraphicClass);
  static bool SupportsClipboardFormat(UINT Format);
  // The class registered for an extension (with or without the dot, any
  // case), or nullptr.
  static const TGraphicClass* FindFileFormat(const UnicodeString& Extension);
  // "All (*.bmp;*.jpg)|*.bmp;*.jpg|Bitmaps (*.bmp)|*.bmp|..." for the open and
  // save dialogs.
  static UnicodeString GraphicFilter(std::type_index GraphicClass = typeid(TGraphic));
  // The extension (without the dot) first registered for the class (for
  // TGraphic: of any class); empty when none is.
  static UnicodeString GraphicExtension(std::type_index GraphicClass = typeid(TGraphic));

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  void Changed(TObject* Sender);
  void Hook();
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace plat
