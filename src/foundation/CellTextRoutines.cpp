/*
 * Replaces, searches, tests and splits cell texts, holding no state between calls. The searches
 * take a 1-based start, turn it into a 0-based index and add one to a hit, which leaves 0 free for
 * not found. The two set searches share one membership test, and the case-insensitive search
 * compares upper-cased copies.
 */
#include "foundation/CellTextRoutines.h"

#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

UnicodeString ReplaceStr(const UnicodeString& S, const UnicodeString& Old, const UnicodeString& New) {
  if (Old.empty()) return S;
  size_t Found = S.find(Old);
  if (Found == UnicodeString::npos) return S;
  // Count first so the result is built in one allocation.
  size_t Count = 0;
  for (size_t P = Found; P != UnicodeString::npos; P = S.find(Old, P + Old.size())) ++Count;
  UnicodeString Result;
  // The final length: "a,b,c" with "," replaced by ", " reserves 5 + 2*2 - 2*1 = 7 characters.
  Result.reserve(S.size() + Count * New.size() - Count * Old.size());
  size_t From = 0;
  for (size_t P = Found; P != UnicodeString::npos; P = S.find(Old, From)) {
    Result.append(S, From, P - From);
    Result.append(New);
    From = P + Old.size();
  }
  Result.append(S, From, UnicodeString::npos);
  return Result;
}

UnicodeString UpperCaseWide(const UnicodeString& S) { return plat::AnsiUpperCase(S); }

int PosFromNoCase(const UnicodeString& Sub, const UnicodeString& S, int From) {
  if (Sub.empty()) return 0;
  if (From < 1) From = 1;
  if (static_cast<size_t>(From) > S.size()) return 0;
  // The index found in the upper-cased copy is returned as a position in S, so this relies on the
  // case mapping keeping the length of the text.
  size_t P = UpperCaseWide(S).find(UpperCaseWide(Sub), static_cast<size_t>(From - 1));
  return P == UnicodeString::npos ? 0 : static_cast<int>(P) + 1;
}

namespace {

bool InSet(char16_t C, TAnsiCharSet Chars) {
  if (C > 0xFF) return false;
  for (char A : Chars)
    if (static_cast<unsigned char>(A) == C) return true;
  return false;
}

}  // namespace

int FindCharOf(const UnicodeString& S, TAnsiCharSet Chars, int From) {
  if (From < 1) From = 1;
  for (size_t I = static_cast<size_t>(From - 1); I < S.size(); ++I)
    if (InSet(S[I], Chars)) return static_cast<int>(I) + 1;
  return 0;
}

int FindLastCharOf(const UnicodeString& S, TAnsiCharSet Chars, int From) {
  if (S.empty() || From < 1) return 0;
  int Start = From > static_cast<int>(S.size()) ? static_cast<int>(S.size()) : From;
  for (int I = Start; I >= 1; --I)
    if (InSet(S[static_cast<size_t>(I - 1)], Chars)) return I;
  return 0;
}

bool IsNumber(const plat::AnsiString& S) {
  if (S.empty()) return false;
  bool Dot = false;
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
    if (C >= '0' && C <= '9') continue;
    if (C == '+' || C == '-') {
      // A sign must come first and have something after it; the second test turns down a lone "-".
      if (I != 0 || I == S.size() - 1) return false;
      continue;
    }
    if (C == '.') {
      if (Dot) return false;
      Dot = true;
      continue;
    }
    return false;
  }
  return true;
}

bool IsCellLabel(const plat::AnsiString& S) {
  auto Letter = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); };
  auto Digit = [](char C) { return C >= '0' && C <= '9'; };
  // One character cannot be both a letter and a digit, so these end tests also require at least
  // two characters.
  if (S.empty() || !Letter(S.front()) || !Digit(S.back())) return false;
  for (char C : S)
    if (!Letter(C) && !Digit(C)) return false;
  return true;
}

void ParseString(const UnicodeString& S, const UnicodeString& Sep, plat::TStrings* List) {
  List->Clear();
  if (S.empty()) return;
  if (Sep.empty()) {
    List->Add(S);
    return;
  }
  size_t From = 0;
  for (size_t P = S.find(Sep); P != UnicodeString::npos; P = S.find(Sep, From)) {
    List->Add(S.substr(From, P - From));
    From = P + Sep.size();
  }
  // "a;b;" split at ";" adds a and b only, while ";a" adds an empty piece and then a.
  if (From < S.size()) List->Add(S.substr(From));
}

bool IsFormulaText(const UnicodeString& S) { return S.size() >= 2 && S[0] == u'=' && S[1] != u'='; }

UnicodeString ConvertCellText(const UnicodeString& S) {
  size_t Quotes = 0;
  while (Quotes < S.size() && S[Quotes] == u'\'') ++Quotes;
  if (Quotes == 0 || Quotes >= S.size() || S[Quotes] != u'=') return S;
  // "''=A1" has two apostrophes; the first is kept and the second dropped, giving "'=A1".
  return S.substr(0, Quotes - 1) + S.substr(Quotes);
}

}  // namespace velt
