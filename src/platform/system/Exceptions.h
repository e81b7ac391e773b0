#pragma once
// The exception classes of the runtime library. Every error the library
// raises derives from Exception and carries a UTF-16 message.

#include <exception>
#include <string>

#include "platform/system/UString.h"

namespace plat {

class Exception : public std::exception {
 public:
  explicit Exception(UnicodeString message) : FMessage(std::move(message)), FWhat(UnicodeToUtf8(FMessage)) {}
  const UnicodeString& Message() const noexcept { return FMessage; }
  void SetMessage(UnicodeString m) {
    FMessage = std::move(m);
    FWhat = UnicodeToUtf8(FMessage);
  }
  const char* what() const noexcept override { return FWhat.c_str(); }

 private:
  UnicodeString FMessage;
  std::string FWhat;
};

#define PLAT_EXCEPTION(name, base)                      \
  class name : public base {                            \
   public:                                              \
    explicit name(UnicodeString m) : base(std::move(m)) {} \
  }

PLAT_EXCEPTION(EAbort, Exception);
PLAT_EXCEPTION(EConvertError, Exception);
PLAT_EXCEPTION(EListError, Exception);
PLAT_EXCEPTION(EStringListError, Exception);
PLAT_EXCEPTION(EInvalidOperation, Exception);
PLAT_EXCEPTION(EInvalidPointer, Exception);
PLAT_EXCEPTION(EArgumentException, Exception);
PLAT_EXCEPTION(EOutOfResources, Exception);
PLAT_EXCEPTION(EOSError, Exception);
PLAT_EXCEPTION(EMathError, Exception);
PLAT_EXCEPTION(EZeroDivide, EMathError);
PLAT_EXCEPTION(EOverflow, EMathError);
PLAT_EXCEPTION(EInvalidOp, EMathError);
PLAT_EXCEPTION(EIntOverflow, Exception);
PLAT_EXCEPTION(EVariantError, Exception);
PLAT_EXCEPTION(EComponentError, Exception);
PLAT_EXCEPTION(EStreamError, Exception);
PLAT_EXCEPTION(EReadError, EStreamError);
PLAT_EXCEPTION(EWriteError, EStreamError);
PLAT_EXCEPTION(EFOpenError, EStreamError);
PLAT_EXCEPTION(EFCreateError, EStreamError);
PLAT_EXCEPTION(EResNotFound, Exception);
// A failed Assert: the message names the broken assumption.
PLAT_EXCEPTION(EAssertionFailed, Exception);
// A value outside the range of its type or of the place it is stored.
PLAT_EXCEPTION(ERangeError, Exception);
// A thread used in a way it cannot be (waiting for itself, for a thread that frees itself).
PLAT_EXCEPTION(EThread, Exception);

}  // namespace plat
