#include "float_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// An unsigned integer of up to 256 bits, for the exact powers of ten and two (up to 2^210) that
// the tables below are computed from at compile time. Limbs of 32 bits, the lowest first.
class VelikiBroj {
 public:
  static constexpr VelikiBroj stepenDvojke(int n) {
    VelikiBroj broj;
    broj.cifre_[static_cast<std::size_t>(n / 32)] = std::uint32_t{1} << (n % 32);
    return broj;
  }

  static constexpr VelikiBroj stepenDesetke(int n) {
    VelikiBroj broj = stepenDvojke(0);
    for (int i = 0; i < n; ++i) broj.pomnoziSa(10);
    return broj;
  }

  constexpr int brojBitova() const {
    for (std::size_t i = kCifara; i-- > 0;)
      if (cifre_[i] != 0) return static_cast<int>(32 * i + std::bit_width(cifre_[i]));
    return 0;
  }

  // The 64 bits from bit `donji` up.
  constexpr std::uint64_t bitoviOd(int donji) const {
    auto prvi = static_cast<std::size_t>(donji / 32);
    int pomak = donji % 32;
    std::uint64_t bitovi = (cifraNa(prvi) | std::uint64_t{cifraNa(prvi + 1)} << 32) >> pomak;
    if (pomak != 0) bitovi |= std::uint64_t{cifraNa(prvi + 2)} << (64 - pomak);
    return bitovi;
  }

  // this -= 1; this must not be zero.
  constexpr void umanjiZaJedan() {
    for (std::uint32_t& cifra : cifre_)
      if (cifra-- != 0) return;
  }

  // this = floor(this / delilac).
  constexpr void podeliSa(std::uint32_t delilac) {
    std::uint64_t ostatak = 0;
    for (std::size_t i = kCifara; i-- > 0;) {
      std::uint64_t deo = ostatak << 32 | cifre_[i];
      cifre_[i] = static_cast<std::uint32_t>(deo / delilac);
      ostatak = deo % delilac;
    }
  }

 private:
  static constexpr std::size_t kCifara = 8;

  constexpr std::uint32_t cifraNa(std::size_t i) const { return i < kCifara ? cifre_[i] : 0; }

  constexpr void pomnoziSa(std::uint32_t cinilac) {
    std::uint64_t prenos = 0;
    for (std::uint32_t& cifra : cifre_) {
      std::uint64_t proizvod = std::uint64_t{cifra} * cinilac + prenos;
      cifra = static_cast<std::uint32_t>(proizvod);
      prenos = proizvod >> 32;
    }
  }

  std::array<std::uint32_t, kCifara> cifre_{};
};

// 10^q ~ mantisa * 2^eksponent, the mantisa the top 64 bits of 10^q rounded up (exact for q in
// [0, 27]). Rounding up keeps the scaled value at or above the exact one, by less than 2^-43:
// an exact tie never falls below its halfway point, and no float other than a tie lies that
// close below one (the exhaustive test checks every float).
struct StepenDesetke {
  std::uint64_t mantisa;
  int eksponent;
};

// ceil(a / b) is floor((a - 1) / b) + 1 for positive integers, so each rounding up below is a
// truncating division of one less.
constexpr StepenDesetke zaokruzenStepenDesetke(int q) {
  if (q >= 0) {
    // An integer: the bits below its top 64 are dropped.
    VelikiBroj stepen = VelikiBroj::stepenDesetke(q);
    int odbaceno = stepen.brojBitova() - 64;
    if (odbaceno <= 0) return {stepen.bitoviOd(0) << -odbaceno, odbaceno};
    stepen.umanjiZaJedan();
    return {stepen.bitoviOd(odbaceno) + 1, odbaceno};
  }
  // 10^-q, of w bits and no power of two, lies in (2^(w - 1), 2^w): 2^(w + 63) / 10^-q lies in
  // (2^63, 2^64).
  int skala = VelikiBroj::stepenDesetke(-q).brojBitova() + 63;
  VelikiBroj kolicnik = VelikiBroj::stepenDvojke(skala);
  kolicnik.umanjiZaJedan();
  for (int i = 0; i < -q; ++i) kolicnik.podeliSa(10);
  return {kolicnik.bitoviOd(0) + 1, -skala};
}

// The powers for q in [-33, 50], the scales that the six digits of a float can need.
constexpr int kNajmanjiStepenDesetke = -33;
constexpr int kNajveciStepenDesetke = 50;

constexpr std::array<StepenDesetke, kNajveciStepenDesetke - kNajmanjiStepenDesetke + 1>
napraviStepeneDesetke() {
  std::array<StepenDesetke, kNajveciStepenDesetke - kNajmanjiStepenDesetke + 1> stepeni{};
  for (int q = kNajmanjiStepenDesetke; q <= kNajveciStepenDesetke; ++q)
    stepeni[static_cast<std::size_t>(q - kNajmanjiStepenDesetke)] = zaokruzenStepenDesetke(q);
  return stepeni;
}

constexpr auto kStepeniDesetke = napraviStepeneDesetke();

constexpr std::uint32_t kBitoviBeskonacnosti = 0x7f800000u;

// The bits of the smallest float >= 10^k, infinity past the largest float. The floats next to
// mantisa * 2^eksponent are the multiples of a unit: 2^(eksponent + 40), which keeps 24 of the
// 64 bits, or 2^-149 among the subnormals. No such multiple lies between 10^k and its rounded-up
// mantisa, so rounding that up to whole units rounds 10^k up. The bits of a float are its
// biased exponent above 23 bits of units less 2^23, so units that carry to 2^24 give the first
// float of the next binade by themselves.
constexpr std::uint32_t pocetakDekade(int k) {
  StepenDesetke stepen = zaokruzenStepenDesetke(k);
  int jedinica = std::max(stepen.eksponent + 40, -149);
  int pomak = jedinica - stepen.eksponent;
  std::uint64_t ispod = stepen.mantisa & ((std::uint64_t{1} << pomak) - 1);
  std::uint64_t brojJedinica = (stepen.mantisa >> pomak) + (ispod != 0 ? 1 : 0);
  std::uint64_t bitovi =
      (static_cast<std::uint64_t>(jedinica + 150) << 23) + brojJedinica - (1u << 23);
  return bitovi < kBitoviBeskonacnosti ? static_cast<std::uint32_t>(bitovi) : kBitoviBeskonacnosti;
}

// The floors that the decimal exponent of a float is found with: k in [-44, 39] (10^39 is past
// the floats: infinity).
constexpr int kPrvaDekada = -44;
constexpr int kPoslednjaDekada = 39;

constexpr std::array<std::uint32_t, kPoslednjaDekada - kPrvaDekada + 1> napraviPocetkeDekada() {
  std::array<std::uint32_t, kPoslednjaDekada - kPrvaDekada + 1> poceci{};
  for (int k = kPrvaDekada; k <= kPoslednjaDekada; ++k)
    poceci[static_cast<std::size_t>(k - kPrvaDekada)] = pocetakDekade(k);
  return poceci;
}

constexpr auto kPoceciDekada = napraviPocetkeDekada();

// Entries pinned as they were first written out by hand and checked against every float: the
// ends of both tables, the last exact power of ten and the first rounded one, the first below
// one, and the floors around the smallest normal float and the largest.
constexpr bool stepenDesetkeJe(int q, std::uint64_t mantisa, int eksponent) {
  const StepenDesetke& stepen =
      kStepeniDesetke[static_cast<std::size_t>(q - kNajmanjiStepenDesetke)];
  return stepen.mantisa == mantisa && stepen.eksponent == eksponent;
}

constexpr bool pocetakDekadeJe(int k, std::uint32_t bitovi) {
  return kPoceciDekada[static_cast<std::size_t>(k - kPrvaDekada)] == bitovi;
}

static_assert(stepenDesetkeJe(-33, 0xa6274bbdd0fadd62u, -173));
static_assert(stepenDesetkeJe(-1, 0xcccccccccccccccdu, -67));
static_assert(stepenDesetkeJe(0, 0x8000000000000000u, -63));
static_assert(stepenDesetkeJe(27, 0xcecb8f27f4200f3au, 26));
static_assert(stepenDesetkeJe(28, 0x813f3978f8940985u, 30));
static_assert(stepenDesetkeJe(50, 0x88d8762bf324cd10u, 103));
static_assert(pocetakDekadeJe(-44, 0x00000008u) && pocetakDekadeJe(-38, 0x006ce3efu) &&
              pocetakDekadeJe(-37, 0x02081cebu));
static_assert(pocetakDekadeJe(0, 0x3f800000u) && pocetakDekadeJe(38, 0x7e96769au) &&
              pocetakDekadeJe(39, kBitoviBeskonacnosti));

// 5^10 is the largest power of five below 2^24, so the only one that can divide a significand.
constexpr std::uint32_t kStepeniPetice[] = {1,     5,     25,     125,     625,    3125,
                                            15625, 78125, 390625, 1953125, 9765625};
constexpr int kNajveciStepenPetice = 10;

// 10^q for q in [0, 12]: a 24-bit significand times 5^q stays below 2^53 for these, so a float
// times one of them is exact in double.
constexpr double kTacniStepeniDesetke[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                           1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
constexpr int kNajvecaTacnaSkala = 12;

constexpr std::array<char, 200> napraviParoveCifara() {
  std::array<char, 200> parovi{};
  for (std::size_t i = 0; i < 100; ++i) {
    parovi[2 * i] = static_cast<char>('0' + i / 10);
    parovi[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return parovi;
}

constexpr std::array<char, 200> kParoviCifara = napraviParoveCifara();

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

// floor(log10(2^eksponent2)), exact for |eksponent2| < 1700.
constexpr int celiLog10StepenaDvojke(int eksponent2) { return (eksponent2 * 1262611) >> 22; }

// For an exponent field of a normal float: floor(log10) of the smallest value with that field,
// and the bits of the smallest float in the next decade (a binade spans less than a decade).
struct Dekada {
  std::uint32_t pocetakSledece;
  int eksponent10;
};

constexpr std::array<Dekada, 255> napraviDekade() {
  std::array<Dekada, 255> dekade{};
  for (int polje = 1; polje < 255; ++polje) {
    int eksponent10 = celiLog10StepenaDvojke(polje - 127);
    dekade[static_cast<std::size_t>(polje)] = {
        kPoceciDekada[static_cast<std::size_t>(eksponent10 + 1 - kPrvaDekada)], eksponent10};
  }
  return dekade;
}

constexpr std::array<Dekada, 255> kDekade = napraviDekade();

// floor(log10) of a finite non-zero magnitude; the lowest subnormal bit is worth 2^-149.
int dekadniEksponent(std::uint32_t apsolutna) {
  std::uint32_t polje = apsolutna >> 23;
  if (polje != 0) {
    const Dekada& dekada = kDekade[polje];
    return apsolutna >= dekada.pocetakSledece ? dekada.eksponent10 + 1 : dekada.eksponent10;
  }
  int procena = celiLog10StepenaDvojke(static_cast<int>(std::bit_width(apsolutna)) - 1 - 149);
  return apsolutna >= kPoceciDekada[static_cast<std::size_t>(procena + 1 - kPrvaDekada)]
             ? procena + 1
             : procena;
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

// The two characters of a number below 100.
const char* parCifara(std::size_t ispodSto) { return &kParoviCifara[2 * ispodSto]; }

// The three digits of each number below 1000 as values, one per byte from the lowest.
constexpr std::array<std::uint32_t, 1000> napraviTrojkeCifara() {
  std::array<std::uint32_t, 1000> trojke{};
  for (std::uint32_t i = 0; i < 1000; ++i)
    trojke[i] = i / 100 | (i / 10 % 10) << 8 | (i % 10) << 16;
  return trojke;
}

constexpr std::array<std::uint32_t, 1000> kTrojkeCifara = napraviTrojkeCifara();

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
  auto apsolutna = static_cast<std::size_t>(eksponent10 < 0 ? -eksponent10 : eksponent10);
  std::memcpy(p + 2, parCifara(apsolutna), 2);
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

// A value in [1, 1000) of a known floor(log10): fixed notation even once rounded up.
char* zapisiIznadJedan(char* cilj, std::uint32_t apsolutna, int eksponent10) {
  SestCifara vrednost = saPrenosom(zaokruziSkaliranoTacno(apsolutna, 5 - eksponent10), eksponent10);
  TekstCifara cifre = uTekst(vrednost.cifre);
  return zapisiSaTackom(cilj, cifre.tekst, cifre.znacajnih, vrednost.eksponent + 1);
}

// The text of each integer below 1000 in the low bytes, its length in the top one.
constexpr std::array<std::uint32_t, 1000> napraviTekstoveMalihCelih() {
  std::array<std::uint32_t, 1000> tekstovi{};
  for (std::uint32_t i = 0; i < 1000; ++i) {
    std::uint32_t duzina = i < 10 ? 1 : i < 100 ? 2 : 3;
    std::uint32_t tekst = (kTrojkeCifara[i] | 0x303030u) >> (8 * (3 - duzina));
    tekstovi[i] = tekst | duzina << 24;
  }
  return tekstovi;
}

constexpr std::array<std::uint32_t, 1000> kTekstoviMalihCelih = napraviTekstoveMalihCelih();

}  // namespace

char* zapisiBroj(char* cilj, float k) {
  auto bitovi = std::bit_cast<std::uint32_t>(k);
  *cilj = '-';
  cilj += bitovi >> 31;
  std::uint32_t apsolutna = bitovi & 0x7fffffffu;
  auto vrednost = std::bit_cast<float>(apsolutna);
  if (vrednost < 1000) {
    // Integers below 1000, the most common coefficients, straight from the table; above 1,
    // the length of the integer part is the decimal exponent.
    auto celo = static_cast<std::int32_t>(vrednost);
    std::uint32_t unos = kTekstoviMalihCelih[static_cast<std::size_t>(celo)];
    std::uint32_t duzina = unos >> 24;
    if (static_cast<float>(celo) == vrednost) {
      std::memcpy(cilj, &unos, sizeof unos);
      return cilj + duzina;
    }
    if (celo > 0) return zapisiIznadJedan(cilj, apsolutna, static_cast<int>(duzina) - 1);
  }
  if (apsolutna >= 0x7f800000u) {
    std::copy_n(apsolutna > 0x7f800000u ? "nan" : "inf", 3, cilj);
    return cilj + 3;
  }
  return zapisiKonacan(cilj, apsolutna);
}
