// The tables of the coefficient text (float_text.cpp), all computed at compile time: the
// powers of ten from exact integer arithmetic, the floors of the decades from those powers,
// and the digit tables. A few entries are pinned to the values first written out by hand and
// checked against every float, so that a change to the arithmetic below fails the build.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tabele_zapisa {

// An unsigned integer of up to 256 bits, for the exact powers of ten and two (up to 2^210) that
// the powers and floors are computed from. Limbs of 32 bits, the lowest first.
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
inline constexpr int kNajmanjiStepenDesetke = -33;
inline constexpr int kNajveciStepenDesetke = 50;

constexpr std::array<StepenDesetke, kNajveciStepenDesetke - kNajmanjiStepenDesetke + 1>
napraviStepeneDesetke() {
  std::array<StepenDesetke, kNajveciStepenDesetke - kNajmanjiStepenDesetke + 1> stepeni{};
  for (int q = kNajmanjiStepenDesetke; q <= kNajveciStepenDesetke; ++q)
    stepeni[static_cast<std::size_t>(q - kNajmanjiStepenDesetke)] = zaokruzenStepenDesetke(q);
  return stepeni;
}

inline constexpr auto kStepeniDesetke = napraviStepeneDesetke();

inline constexpr std::uint32_t kBitoviBeskonacnosti = 0x7f800000u;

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
inline constexpr int kPrvaDekada = -44;
inline constexpr int kPoslednjaDekada = 39;

constexpr std::array<std::uint32_t, kPoslednjaDekada - kPrvaDekada + 1> napraviPocetkeDekada() {
  std::array<std::uint32_t, kPoslednjaDekada - kPrvaDekada + 1> poceci{};
  for (int k = kPrvaDekada; k <= kPoslednjaDekada; ++k)
    poceci[static_cast<std::size_t>(k - kPrvaDekada)] = pocetakDekade(k);
  return poceci;
}

inline constexpr auto kPoceciDekada = napraviPocetkeDekada();

// The floor of 10^k.
constexpr std::uint32_t pocetakDekadeIzTabele(int k) {
  return kPoceciDekada[static_cast<std::size_t>(k - kPrvaDekada)];
}

// Entries pinned as they were first written out by hand and checked against every float: the
// ends of both tables, the last exact power of ten and the first rounded one, the first below
// one, and the floors around the smallest normal float and the largest.
constexpr bool stepenDesetkeJe(int q, std::uint64_t mantisa, int eksponent) {
  const StepenDesetke& stepen =
      kStepeniDesetke[static_cast<std::size_t>(q - kNajmanjiStepenDesetke)];
  return stepen.mantisa == mantisa && stepen.eksponent == eksponent;
}

static_assert(stepenDesetkeJe(-33, 0xa6274bbdd0fadd62u, -173));
static_assert(stepenDesetkeJe(-1, 0xcccccccccccccccdu, -67));
static_assert(stepenDesetkeJe(0, 0x8000000000000000u, -63));
static_assert(stepenDesetkeJe(27, 0xcecb8f27f4200f3au, 26));
static_assert(stepenDesetkeJe(28, 0x813f3978f8940985u, 30));
static_assert(stepenDesetkeJe(50, 0x88d8762bf324cd10u, 103));
static_assert(pocetakDekadeIzTabele(-44) == 0x00000008u &&
              pocetakDekadeIzTabele(-38) == 0x006ce3efu &&
              pocetakDekadeIzTabele(-37) == 0x02081cebu);
static_assert(pocetakDekadeIzTabele(0) == 0x3f800000u && pocetakDekadeIzTabele(38) == 0x7e96769au &&
              pocetakDekadeIzTabele(39) == kBitoviBeskonacnosti);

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
    dekade[static_cast<std::size_t>(polje)] = {pocetakDekadeIzTabele(eksponent10 + 1), eksponent10};
  }
  return dekade;
}

inline constexpr std::array<Dekada, 255> kDekade = napraviDekade();

// 5^10 is the largest power of five below 2^24, so the only one that can divide a significand.
inline constexpr std::uint32_t kStepeniPetice[] = {1,     5,     25,     125,     625,    3125,
                                                   15625, 78125, 390625, 1953125, 9765625};
inline constexpr int kNajveciStepenPetice = 10;

// 10^q for q in [0, 12]: a 24-bit significand times 5^q stays below 2^53 for these, so a float
// times one of them is exact in double.
inline constexpr double kTacniStepeniDesetke[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                                  1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
inline constexpr int kNajvecaTacnaSkala = 12;

constexpr std::array<std::uint32_t, 1000> napraviTrojkeCifara() {
  std::array<std::uint32_t, 1000> trojke{};
  for (std::uint32_t i = 0; i < 1000; ++i)
    trojke[i] = i / 100 | (i / 10 % 10) << 8 | (i % 10) << 16;
  return trojke;
}

// The three digits of each number below 1000 as values, one per byte from the lowest.
inline constexpr std::array<std::uint32_t, 1000> kTrojkeCifara = napraviTrojkeCifara();

}  // namespace tabele_zapisa
