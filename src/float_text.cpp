// The coefficient text: a float as printf("%g", (double)k) writes it, without the library's
// general conversion. Each step and the table it uses (all in float_text_tables.h):
//
//  1. The sign is written, and kept only when the sign bit is set. Zero, infinity and NaN
//     are words.
//  2. The decimal exponent e = floor(log10 |k|): for a normal float from its exponent field's
//     entry in kDekade (the decade its binade starts in, and the first float of the next one);
//     for a subnormal from the bit width, corrected against kPoceciDekada, the first float of
//     each decade.
//  3. Six digits: |k| * 10^(5 - e) rounded to an integer with ties to even. Where the scale is
//     in [0, 12] (all of fixed notation) the product by kTacniStepeniDesetke is exact in
//     double and the double's addition rounds it. Elsewhere the 24-bit significand is
//     multiplied by the 64-bit power of kStepeniDesetke, rounded up so that a value never
//     drops below a halfway point it lies on; an exact tie (kStepeniPetice tells which) is
//     rounded to even. Digits that round up to 10^6 move to the next decade.
//  4. The six digits become characters three at a time from kTrojkeCifara, in one 64-bit
//     word; the trailing zeros are counted from its top and dropped.
//  5. The layout: d.ddddde±XX when e < -4 or e >= 6; 0.000ddd for e in [-4, -1]; otherwise
//     the point after e + 1 digits, left out when no digit follows it.
#include "float_text.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "float_text_tables.h"

namespace {

using namespace tabele_zapisa;

constexpr std::uint32_t kGranicaSestCifara = 1000000;
constexpr std::uint32_t kPocetakSestCifara = 100000;

// The digits are assembled in a 64-bit word and stored with one memcpy, first digit first.
static_assert(std::endian::native == std::endian::little);
// The exact scaling relies on double arithmetic done in double, rounded to nearest with ties
// to even (the default mode, which the program never changes).
static_assert(std::numeric_limits<double>::is_iec559 && FLT_EVAL_METHOD == 0);

// A finite non-zero magnitude as cifre * 10^(eksponent - 5), cifre in [100000, 999999].
struct SestCifara {
  std::uint32_t cifre;
  int eksponent;
};

// floor(log10) of a finite non-zero magnitude; the lowest subnormal bit is worth 2^-149.
int dekadniEksponent(std::uint32_t apsolutna) {
  std::uint32_t polje = apsolutna >> 23;
  if (polje != 0) {
    const Dekada& dekada = kDekade[polje];
    return apsolutna >= dekada.pocetakSledece ? dekada.eksponent10 + 1 : dekada.eksponent10;
  }
  int procena = celiLog10StepenaDvojke(static_cast<int>(std::bit_width(apsolutna)) - 1 - 149);
  return apsolutna >= pocetakDekadeIzTabele(procena + 1) ? procena + 1 : procena;
}

// Whether mantisa * 2^eksponent2 * 10^q lies exactly halfway between two integers.
bool jeNaPolovini(std::uint32_t mantisa, int eksponent2, int q) {
  if (std::countr_zero(mantisa) + eksponent2 + q != -1) return false;
  if (q >= 0) return true;
  return -q <= kNajveciStepenPetice && mantisa % kStepeniPetice[-q] == 0;
}

// The value times 10^q, q in [0, kNajvecaTacnaSkala], rounded to an integer: the product is exact,
// and adding 2^52 rounds it with ties to even and leaves the integer in the low bits.
std::uint32_t zaokruziSkaliranoTacno(std::uint32_t apsolutna, int q) {
  double skalirano = static_cast<double>(std::bit_cast<float>(apsolutna)) * kTacniStepeniDesetke[q];
  return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(skalirano + 0x1p52));
}

// The value times 10^q rounded to an integer, for any q, through the 64-bit powers.
std::uint32_t zaokruziSkaliranoSiroko(std::uint32_t apsolutna, int q) {
  std::uint32_t polje = apsolutna >> 23;
  std::uint32_t mantisa = apsolutna & 0x7fffffu;
  int eksponent2 = -149;
  if (polje != 0) {
    mantisa |= 0x800000u;
    eksponent2 = static_cast<int>(polje) - 150;
  }
  // Subnormals are brought to 24 bits like the rest, so the scaled product has a fixed width.
  int pomak = std::countl_zero(mantisa) - 8;
  mantisa <<= pomak;
  eksponent2 -= pomak;

  // The value times 10^q lies in [10^5, 10^6). The significand times the 64-bit power is below
  // 2^88: it is formed from two 32-bit halves and kept from bit 32 up.
  const StepenDesetke& stepen =
      kStepeniDesetke[static_cast<std::size_t>(q - kNajmanjiStepenDesetke)];
  std::uint64_t donji = mantisa * (stepen.mantisa & 0xffffffffu);
  std::uint64_t gornji = mantisa * (stepen.mantisa >> 32);
  std::uint64_t proizvodIznad32 = gornji + (donji >> 32);
  // The count of halves in the scaled value: bit 0 is the rounding bit.
  int pomakPolovina = -(eksponent2 + stepen.eksponent) - 33;
  auto polovine = static_cast<std::uint32_t>(proizvodIznad32 >> pomakPolovina);

  std::uint32_t cifre = (polovine + 1) >> 1;
  if (jeNaPolovini(mantisa, eksponent2, q)) cifre &= ~1u;
  return cifre;
}

// Rounded digits of a value of floor(log10) eksponent10: rounding up past 999999 moves to the
// next decade.
SestCifara saPrenosom(std::uint32_t cifre, int eksponent10) {
  if (cifre == kGranicaSestCifara) return {kPocetakSestCifara, eksponent10 + 1};
  return {cifre, eksponent10};
}

// The value rounded to six digits, eksponent10 being its floor(log10).
SestCifara zaokruziNaSestCifara(std::uint32_t apsolutna, int eksponent10) {
  int q = 5 - eksponent10;
  // Fixed notation (exponents -4 to 5) is all within the exact range.
  std::uint32_t cifre = q >= 0 && q <= kNajvecaTacnaSkala ? zaokruziSkaliranoTacno(apsolutna, q)
                                                          : zaokruziSkaliranoSiroko(apsolutna, q);
  return saPrenosom(cifre, eksponent10);
}

// The six digits of a number in [100000, 999999], one per byte from the lowest: byte i holds
// the value of digit i, the top two bytes are zero.
std::uint64_t vrednostiSestCifara(std::uint32_t cifre) {
  std::uint32_t prveTri = cifre / 1000;
  std::uint32_t poslednjeTri = cifre % 1000;
  return kTrojkeCifara[prveTri] | std::uint64_t{kTrojkeCifara[poslednjeTri]} << 24;
}

// Digits up to the last non-zero one: the zero top bytes and the trailing zero digits lead.
int prebrojZnacajneCifre(std::uint64_t vrednosti) {
  return 8 - static_cast<int>(static_cast<unsigned>(std::countl_zero(vrednosti)) / 8);
}

constexpr std::uint64_t kZnakoviNula = 0x0000303030303030u;

// The digits with the point after celihCifara (1 to 6) of them, cut after the last
// significant one, without the point when nothing follows it.
char* zapisiSaTackom(char* cilj, std::uint64_t tekst, int znacajnih, int celihCifara) {
  std::uint64_t razlomak = tekst >> (8 * celihCifara);
  std::memcpy(cilj, &tekst, sizeof tekst);
  cilj[celihCifara] = '.';
  std::memcpy(cilj + celihCifara + 1, &razlomak, sizeof razlomak);
  return znacajnih > celihCifara ? cilj + znacajnih + 1 : cilj + celihCifara;
}

// d.ddddde+XX, the fraction cut after the last non-zero digit.
char* zapisiNaucno(char* cilj, std::uint64_t tekst, int znacajnih, int eksponent10) {
  char* p = zapisiSaTackom(cilj, tekst, znacajnih, 1);
  p[0] = 'e';
  p[1] = eksponent10 < 0 ? '-' : '+';
  int apsolutna = eksponent10 < 0 ? -eksponent10 : eksponent10;
  p[2] = static_cast<char>('0' + apsolutna / 10);
  p[3] = static_cast<char>('0' + apsolutna % 10);
  return p + 4;
}

// 0.000ddd for exponents -4 to -1.
char* zapisiIspodJedan(char* cilj, std::uint64_t tekst, int znacajnih, int eksponent10) {
  std::copy_n("0.000000", 8, cilj);
  char* prvi = cilj + 1 - eksponent10;
  std::memcpy(prvi, &tekst, sizeof tekst);
  return prvi + znacajnih;
}

// The six digits as text, and how many of them are left once trailing zeros are dropped.
struct TekstCifara {
  std::uint64_t tekst;
  int znacajnih;
};

TekstCifara uTekst(std::uint32_t cifre) {
  std::uint64_t vrednosti = vrednostiSestCifara(cifre);
  return {vrednosti | kZnakoviNula, prebrojZnacajneCifre(vrednosti)};
}

char* zapisiKonacan(char* cilj, std::uint32_t apsolutna) {
  SestCifara vrednost = zaokruziNaSestCifara(apsolutna, dekadniEksponent(apsolutna));
  TekstCifara cifre = uTekst(vrednost.cifre);
  if (vrednost.eksponent < -4 || vrednost.eksponent >= 6)
    return zapisiNaucno(cilj, cifre.tekst, cifre.znacajnih, vrednost.eksponent);
  if (vrednost.eksponent >= 0)
    return zapisiSaTackom(cilj, cifre.tekst, cifre.znacajnih, vrednost.eksponent + 1);
  return zapisiIspodJedan(cilj, cifre.tekst, cifre.znacajnih, vrednost.eksponent);
}

}  // namespace

char* zapisiBroj(char* cilj, float k) {
  auto bitovi = std::bit_cast<std::uint32_t>(k);
  *cilj = '-';
  cilj += bitovi >> 31;
  std::uint32_t apsolutna = bitovi & 0x7fffffffu;
  if (apsolutna == 0) {
    *cilj = '0';
    return cilj + 1;
  }
  if (apsolutna >= kBitoviBeskonacnosti) {
    std::copy_n(apsolutna > kBitoviBeskonacnosti ? "nan" : "inf", 3, cilj);
    return cilj + 3;
  }
  return zapisiKonacan(cilj, apsolutna);
}
