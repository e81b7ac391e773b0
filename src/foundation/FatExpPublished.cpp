// The expression evaluator's published properties, listed once for form
// files. The events are not stored; Info is the fixed banner, written as
// any string without a declared default and ignored when read.

#include "foundation/FatExp.h"
#include "platform/classes/TypInfo.h"
#include "platform/system/AnsiStrings.h"

namespace velt {

void RegisterFatExpressionClass() {
  static const bool Done = [] {
    using plat::UnicodeString;
    plat::TPublished<TFatExpression>(u"TFatExpression")
        .Inherits<plat::TComponent>()
        .String(
            u"Info", [](TFatExpression* E) { return plat::AnsiToUnicode(E->GetInfo()); },
            [](TFatExpression* E, const UnicodeString& V) { E->SetInfo(plat::UnicodeToAnsi(V)); })
        // The text as it was stored: its "%" was replaced when it was set,
        // and reading must not replace a second one.
        .String(
            u"Text", [](TFatExpression* E) { return plat::AnsiToUnicode(E->GetText()); },
            [](TFatExpression* E, const UnicodeString& V) { E->FText = plat::UnicodeToAnsi(V); })
        .Enum(u"EvaluateOrder", &TFatExpression::GetEvaluateOrder, &TFatExpression::SetEvaluateOrder,
              {u"eoInternalFirst", u"eoEventFirst"}, eoInternalFirst)
        .Object(u"Functions", &TFatExpression::GetFunctions);
    return true;
  }();
  (void)Done;
}

namespace {
// A form naming the class reads before any evaluator was made.
const plat::TClassListing FatExpressionListing(&RegisterFatExpressionClass);
}  // namespace

}  // namespace velt
