#pragma once
// Form files: components with their published properties (TypInfo.h) and
// the properties they define themselves (TPersistent::DefineProperties),
// written by TWriter and read back by TReader.
//
// The binary form of a form file, all numbers little-endian:
//
//   file       := "VFRM" version:uint16 (1) component
//   component  := className:name componentName:name property* "" child* ""
//   property   := propertyName:name value
//   child      := component                  (a child's class name is never empty)
//   name       := count:int32 code-unit:uint16{count}   (UTF-16; count 0 is the
//                                             empty name that ends a list)
//   value      := tag:uint8 payload
//     tag 0  vaNull    end of a list value
//     tag 1  vaList    value* vaNull
//     tag 2  vaInt     int64
//     tag 3  vaFalse
//     tag 4  vaTrue
//     tag 5  vaDouble  IEEE double
//     tag 6  vaString  name-coded UTF-16 text
//     tag 7  vaIdent   name-coded identifier (enumerations)
//     tag 8  vaSet     name-coded identifiers, ended by the empty name
//     tag 9  vaBinary  count:int32 byte{count}
//     tag 10 vaNil     a nil component reference
//     tag 11 vaRef     name-coded path of a component from the root ("Panel1.Edit1")
//
// Property names of an object property's sub-properties are dotted
// ("Font.Name"). Only values that differ from their declared default are
// written (see TypInfo.h); a property the file does not name keeps the value
// its constructor gave it. The children of a component are those its
// GetChildren lists (by default its named owned components); a reader makes
// each child with the component it is nested in as owner, or reads into the
// owned component that already has the child's name; either way the child's
// SetParentComponent then receives the component it is nested in.
//
// Files are untrusted: every count is checked against the bytes left in the
// stream before anything is allocated, nesting is limited, and a bad file
// raises EReadError (never a crash); components the reader created before
// the error are freed again.

#include <functional>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"
#include "platform/classes/TypInfo.h"

namespace plat {

enum TValueType : BYTE {
  vaNull = 0,
  vaList = 1,
  vaInt = 2,
  vaFalse = 3,
  vaTrue = 4,
  vaDouble = 5,
  vaString = 6,
  vaIdent = 7,
  vaSet = 8,
  vaBinary = 9,
  vaNil = 10,
  vaRef = 11,
};

class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

// What DefineProperties talks to: a writer or a reader.
class TFiler : public TObject {
 public:
  explicit TFiler(TStream* Stream) : FStream(Stream) {}
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;

  // A property written through WriteData (which writes exactly one value)
  // when HasData, read through ReadData.
  virtual void DefineProperty(const UnicodeString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;
  // A property of raw bytes: WriteData writes them into a stream, ReadData
  // gets a stream holding exactly them, positioned at 0.
  virtual void DefineBinaryProperty(const UnicodeString& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;

  TComponent* GetRoot() const { return FRoot; }
  TStream* GetStream() const { return FStream; }

 protected:
  TStream* FStream;
  TComponent* FRoot = nullptr;
};

class TWriter : public TFiler {
 public:
  explicit TWriter(TStream* Stream) : TFiler(Stream) {}

  // Writes the file header and Root with its children.
  void WriteRootComponent(TComponent* Root);

  // Values, for the WriteData procedures of DefineProperty.
  void WriteInteger(Int64 Value);
  void WriteBoolean(bool Value);
  void WriteFloat(double Value);
  void WriteString(const UnicodeString& Value);
  void WriteIdent(const UnicodeString& Ident);
  void WriteListBegin();
  void WriteListEnd();
  void WriteBinary(const void* Data, int Count);

  void DefineProperty(const UnicodeString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const UnicodeString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

 private:
  void WriteComponent(TComponent* Component);
  void WriteProperties(TPersistent* Instance, const UnicodeString& Prefix, int Depth);
  void WriteValue(TPersistent* Instance, const TPropInfo& Prop);
  void WriteName(const UnicodeString& Name);
  void WriteTag(TValueType Tag);
  UnicodeString ReferencePath(TComponent* Component) const;
  UnicodeString FPrefix;
};

class TReader : public TFiler {
 public:
  explicit TReader(TStream* Stream) : TFiler(Stream) {}
  ~TReader() override;

  // Reads the header and a component into Root, or into a new component of
  // the stored class owned by Owner when Root is nil. Returns the component
  // read. Component references are resolved and every component read gets
  // Loaded once the whole file is in.
  TComponent* ReadRootComponent(TComponent* Root, TComponent* Owner = nullptr);

  // Values, for the ReadData procedures of DefineProperty; a value of
  // another kind raises EReadError "Invalid property value".
  TValueType NextValue();
  Int64 ReadInteger();
  bool ReadBoolean();
  double ReadFloat();
  UnicodeString ReadString();
  UnicodeString ReadIdent();
  void ReadListBegin();
  // True when the next value ends the current list.
  bool EndOfList();
  void ReadListEnd();
  // Skips one value of any kind.
  void SkipValue();

  void DefineProperty(const UnicodeString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const UnicodeString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

  // Raised for an error that the file's structure survives (a property or a
  // class no one knows, a bad value for a property): a handler that sets
  // Handled skips the item instead of failing the read.
  std::function<void(TReader* Reader, const UnicodeString& Message, bool& Handled)> OnError;

 private:
  struct Fixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    UnicodeString Path;
  };
  TComponent* ReadComponent(TComponent* Existing, TComponent* Owner, int Depth, const UnicodeString& ClassName);
  void ReadProperty(TPersistent* Instance);
  void ReadPropValue(TPersistent* Instance, const TPropInfo& Prop);
  void SkipComponent(int Depth);  // after its class name
  bool MadeByReader(TComponent* Component) const;
  [[noreturn]] void InvalidFormat() const;
  void Error(const UnicodeString& Message);  // skips only when handled
  UnicodeString ReadName();
  BYTE ReadTag();
  void ExpectTag(TValueType Tag);
  Int64 Remaining();
  TComponent* ResolvePath(const UnicodeString& Path) const;
  void ResolveFixups();

  UnicodeString FPropName;  // the property being read, for DefineProperties
  bool FPropFound = false;
  int FListDepth = 0;
  std::vector<Fixup> FFixups;
  std::vector<TComponent*> FLoaded;   // every component read, in order
  std::vector<TComponent*> FCreated;  // those the reader made
};

// Convenience wrappers: write Root into Stream at its position; read a
// component (into Instance, or a new one owned by Owner) from it.
void WriteComponentToStream(TStream* Stream, TComponent* Root);
TComponent* ReadComponentFromStream(TStream* Stream, TComponent* Instance, TComponent* Owner = nullptr);

}  // namespace plat
