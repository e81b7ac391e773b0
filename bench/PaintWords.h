// Words for the paint benchmarks' cells, per script: a vocabulary of
// distinct words built from each script's real syllables or letters, with
// their usual weights, from a fixed seed (the same words in every run).
//
// A sheet's words repeat, but not eight of them: a few hundred distinct
// words a script is what a column of names, products or remarks holds, and
// a cache of words must earn its keep over that many. A larger vocabulary
// (tens of thousands) gives every text words no cache has met.
//
// latin: English syllables; accented: French, German, Spanish and Nordic
// syllables with their accented letters; cyrillic: Russian syllables;
// greek: Greek syllables, one accented vowel a word, final sigma; hebrew:
// letters by their frequency, final forms at the end, no points; arabic:
// three-letter roots in the common patterns (the article, feminine ending,
// prefixes), no vowel marks; cjk: the most common Chinese characters, words
// of one to four; hangul: syllables of the common initial, medial and final
// letters.

#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velt::bench {

class TWordSource {
public:
  explicit TWordSource(std::uint64_t Seed) : S(Seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next() {
    S ^= S << 13;
    S ^= S >> 7;
    S ^= S << 17;
    return S;
  }
  std::size_t Below(std::size_t N) { return static_cast<std::size_t>(Next() % N); }
  // One of the items, the first ones more often (weight falling as 1/(i+2)).
  template <class T>
  const T& Weighted(const std::vector<T>& Items) {
    double Total = 0;
    for (std::size_t I = 0; I < Items.size(); ++I) Total += 1.0 / double(I + 2);
    double X = double(Next() % 1000000) / 1000000.0 * Total;
    for (std::size_t I = 0; I < Items.size(); ++I)
      if ((X -= 1.0 / double(I + 2)) < 0) return Items[I];
    return Items.back();
  }

private:
  std::uint64_t S;
};

namespace paint_words {

using Parts = std::vector<std::u16string>;

// Code points as UTF-16 parts, one per character.
inline Parts Letters(std::u16string_view Text) {
  Parts Out;
  for (char16_t C : Text) Out.emplace_back(1, C);
  return Out;
}

inline std::u16string Syllables(TWordSource& R, const Parts& Common, const Parts& Rare, int Min, int Max) {
  std::u16string W;
  const int N = Min + int(R.Below(std::size_t(Max - Min + 1)));
  for (int I = 0; I < N; ++I) W += R.Below(4) == 0 ? Rare[R.Below(Rare.size())] : R.Weighted(Common);
  return W;
}

inline std::u16string Latin(TWordSource& R) {
  static const Parts Common = {u"con", u"re", u"in", u"ter", u"de", u"al", u"ment", u"tion", u"com", u"pro",
                               u"er", u"en", u"ex", u"per", u"ing", u"or", u"an", u"ly", u"ca", u"ble",
                               u"di", u"ma", u"po", u"ti", u"ver", u"sta", u"un", u"ac", u"ness", u"ous"};
  static const Parts Rare = {u"ba", u"be", u"bi", u"bo", u"cu", u"da", u"do", u"fa", u"fi", u"for", u"ga",
                             u"ge", u"go", u"ha", u"he", u"hi", u"im", u"ja", u"jo", u"la", u"le", u"li",
                             u"lo", u"me", u"mi", u"mo", u"na", u"ne", u"no", u"pa", u"pe", u"pi", u"ra",
                             u"ri", u"ro", u"sa", u"se", u"si", u"so", u"ta", u"to", u"tu", u"va", u"vi",
                             u"wa", u"wi", u"ya", u"ze", u"qui", u"phy", u"sch", u"kn", u"ive", u"ard"};
  std::u16string W = Syllables(R, Common, Rare, 1, 4);
  if (R.Below(5) == 0) W[0] = char16_t(W[0] - 32);  // a capital now and then
  return W;
}

inline std::u16string Accented(TWordSource& R) {
  static const Parts Common = {u"é", u"de", u"ré", u"ti", u"on", u"ü", u"ber", u"ça", u"è", u"ñ", u"ö",
                               u"ment", u"la", u"ä", u"å", u"ø", u"ción", u"ge", u"té", u"schö", u"ne",
                               u"rà", u"ün", u"ß", u"ê", u"mü", u"fé", u"gå", u"sø", u"ía"};
  static const Parts Rare = {u"à", u"â", u"î", u"ï", u"ô", u"û", u"ë", u"ÿ", u"æ", u"œ", u"á", u"í", u"ó",
                             u"ú", u"Ä", u"Ö", u"Ü", u"É", u"Å", u"Ø", u"ço", u"ñó", u"lè", u"bä", u"zü",
                             u"ka", u"ri", u"mo", u"sta", u"ver", u"pro", u"ges", u"tra", u"qué", u"straße"};
  return Syllables(R, Common, Rare, 2, 4);
}

inline std::u16string Cyrillic(TWordSource& R) {
  static const Parts Common = {u"про", u"ка", u"но", u"на", u"ст", u"ни", u"ро", u"по", u"то", u"ра",
                               u"ть", u"ва", u"не", u"ли", u"ко", u"ла", u"ва", u"ре", u"за", u"ни",
                               u"ение", u"ство", u"ова", u"ый", u"ий", u"ая", u"ое", u"ых", u"ет", u"ся"};
  static const Parts Rare = {u"жи", u"ши", u"чи", u"ща", u"цы", u"бе", u"бы", u"гу", u"ду", u"зы", u"ку",
                             u"му", u"пу", u"ру", u"су", u"ту", u"фе", u"хо", u"ём", u"юр", u"яз", u"эк",
                             u"щи", u"ъе", u"ьё", u"ёт", u"Мо", u"Пе", u"Ка", u"Но", u"Ива", u"Сер"};
  return Syllables(R, Common, Rare, 2, 4);
}

inline std::u16string Greek(TWordSource& R) {
  static const Parts Common = {u"κα", u"το", u"τη", u"πο", u"πα", u"ρο", u"ρα", u"νο", u"να", u"λα",
                               u"με", u"μα", u"σε", u"στ", u"πρ", u"ει", u"ου", u"αι", u"οι", u"ση",
                               u"τε", u"ντ", u"γι", u"δε", u"λο", u"κο", u"μο", u"ρι", u"νι", u"πε"};
  static const Parts Rare = {u"θε", u"ξε", u"ψη", u"χρ", u"φο", u"δι", u"γε", u"βα", u"ζω", u"ευ", u"αυ",
                             u"ηθ", u"υπ", u"εκ", u"Αθ", u"Θε", u"Ελ", u"Κω", u"Πα", u"ψυ", u"φω"};
  static const Parts Accent = {u"ά", u"έ", u"ή", u"ί", u"ό", u"ύ", u"ώ", u"κά", u"τό", u"μέ", u"ρί", u"νή",
                               u"λύ", u"πώ", u"σή", u"δό", u"γί", u"θέ", u"ΐ", u"ΰ", u"αί", u"ού"};
  static const Parts Endings = {u"ος", u"ης", u"ες", u"ας", u"ων", u"α", u"ο", u"η", u"ι", u"ου", u"ει", u"ις"};
  std::u16string W = Syllables(R, Common, Rare, 1, 3);
  const std::u16string& A = Accent[R.Below(Accent.size())];
  W.insert(R.Below(2) == 0 ? 0 : W.size(), A);
  return W + Endings[R.Below(Endings.size())];
}

inline std::u16string Hebrew(TWordSource& R) {
  static const Parts Frequent = Letters(u"יוהלמארבתנשעכדחקפסגזצט");
  static const Parts Prefix = {u"ה", u"ו", u"ב", u"ל", u"מ", u"וה", u"של", u"כש"};
  std::u16string W;
  if (R.Below(3) == 0) W += Prefix[R.Below(Prefix.size())];
  const int N = 2 + int(R.Below(4));
  for (int I = 0; I < N; ++I) W += R.Weighted(Frequent);
  switch (W.back()) {  // final forms
    case u'כ': W.back() = u'ך'; break;
    case u'מ': W.back() = u'ם'; break;
    case u'נ': W.back() = u'ן'; break;
    case u'פ': W.back() = u'ף'; break;
    case u'צ': W.back() = u'ץ'; break;
    default: break;
  }
  return W;
}

inline std::u16string Arabic(TWordSource& R) {
  static const Parts Root = Letters(u"لمنرتبعدفقسكحجشطصزخهذثغضظ");
  // C stands for the root's letters in turn.
  static const std::vector<std::u16string_view> Patterns = {
      u"CCC", u"CاCC", u"مCCC", u"CCيC", u"CCوC", u"تCCيC", u"مCCوC", u"CCاC", u"اCCC", u"CاCCة", u"مCCCة",
      u"استCCاC", u"CCاCة", u"يCCC", u"CوCC", u"مCاCC", u"CCائC", u"تCاCC", u"CCيCة", u"CCوCات"};
  std::u16string Letter[3];
  for (std::u16string& L : Letter) L = R.Weighted(Root);
  std::u16string W;
  int K = 0;
  for (char16_t C : Patterns[R.Below(Patterns.size())]) W += C == u'C' ? Letter[std::min(K++, 2)] : std::u16string(1, C);
  switch (R.Below(6)) {
    case 0: case 1: return u"ال" + W;
    case 2: return u"و" + W;
    case 3: return W + (W.back() == u'ة' ? u"" : u"ي");
    default: return W;
  }
}

inline std::u16string Cjk(TWordSource& R) {
  static const Parts Chars = Letters(
      u"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而"
      u"能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高"
      u"意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政"
      u"海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活"
      u"难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它"
      u"许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权");
  static const int Lengths[] = {2, 2, 2, 2, 2, 1, 3, 4, 2, 3};
  std::u16string W;
  for (int I = Lengths[R.Below(10)]; I > 0; --I) W += Chars[R.Below(Chars.size())];
  return W;
}

inline std::u16string Hangul(TWordSource& R) {
  // Jamo numbers of the precomposed syllables, the common ones first.
  static const std::vector<int> Initial = {11, 0, 9, 12, 3, 2, 18, 7, 5, 6, 14, 16, 17, 15, 1, 4, 10, 8, 13};
  static const std::vector<int> Medial = {0, 4, 8, 13, 20, 18, 6, 1, 5, 9, 14, 12, 17, 19, 2, 3, 7, 10, 11, 15, 16};
  static const std::vector<int> Final = {0, 4, 8, 21, 0, 1, 16, 17, 19, 20, 0, 27, 22, 7, 25, 23, 26, 24, 2, 9};
  std::u16string W;
  for (int I = 2 + int(R.Below(2)); I > 0; --I)
    W += char16_t(0xAC00 + (R.Weighted(Initial) * 21 + R.Weighted(Medial)) * 28 + R.Weighted(Final));
  return W;
}

}  // namespace paint_words

// Count distinct words of the script (latin, accented, cyrillic, greek,
// hebrew, arabic, cjk, hangul); empty for another name.
inline std::vector<std::u16string> PaintVocabulary(std::string_view Script, std::size_t Count) {
  using namespace paint_words;
  std::u16string (*Make)(TWordSource&) = nullptr;
  if (Script == "latin") Make = Latin;
  if (Script == "accented") Make = Accented;
  if (Script == "cyrillic") Make = Cyrillic;
  if (Script == "greek") Make = Greek;
  if (Script == "hebrew") Make = Hebrew;
  if (Script == "arabic") Make = Arabic;
  if (Script == "cjk") Make = Cjk;
  if (Script == "hangul") Make = Hangul;
  std::vector<std::u16string> Words;
  if (!Make) return Words;
  TWordSource R(Script.size() * 131 + static_cast<unsigned char>(Script[0]));
  std::set<std::u16string> Seen;
  for (std::size_t Tries = 0; Words.size() < Count && Tries < Count * 50; ++Tries) {
    std::u16string W = Make(R);
    if (Seen.insert(W).second) Words.push_back(std::move(W));
  }
  return Words;
}

}  // namespace velt::bench
