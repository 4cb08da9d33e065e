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
class WideInteger {
 public:
  static constexpr WideInteger powerOfTwo(int n) {
    WideInteger w;
    w.limbs_[static_cast<std::size_t>(n / 32)] = std::uint32_t{1} << (n % 32);
    return w;
  }

  static constexpr WideInteger powerOfTen(int n) {
    WideInteger w = powerOfTwo(0);
    for (int i = 0; i < n; ++i) w.multiplyBy(10);
    return w;
  }

  constexpr int bitWidth() const {
    for (std::size_t i = kLimbs; i-- > 0;)
      if (limbs_[i] != 0) return static_cast<int>(32 * i + std::bit_width(limbs_[i]));
    return 0;
  }

  // The 64 bits from bit `low` up.
  constexpr std::uint64_t bitsFrom(int low) const {
    auto first = static_cast<std::size_t>(low / 32);
    int shift = low % 32;
    std::uint64_t bits = (limb(first) | std::uint64_t{limb(first + 1)} << 32) >> shift;
    if (shift != 0) bits |= std::uint64_t{limb(first + 2)} << (64 - shift);
    return bits;
  }

  // this -= 1; this must not be zero.
  constexpr void decrement() {
    for (std::uint32_t& limb : limbs_)
      if (limb-- != 0) return;
  }

  // this = floor(this / divisor).
  constexpr void divideBy(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = kLimbs; i-- > 0;) {
      std::uint64_t part = remainder << 32 | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
  }

 private:
  static constexpr std::size_t kLimbs = 8;

  constexpr std::uint32_t limb(std::size_t i) const { return i < kLimbs ? limbs_[i] : 0; }

  constexpr void multiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }

  std::array<std::uint32_t, kLimbs> limbs_{};
};

// 10^q ~ significand * 2^exponent, the significand the top 64 bits of 10^q rounded up (exact
// for q in [0, 27]). Rounding up keeps the scaled value at or above the exact one, by less than
// 2^-43: an exact tie never falls below its halfway point, and no float other than a tie lies
// that close below one (the exhaustive test checks every float).
struct PowerOfTen {
  std::uint64_t significand;
  int exponent;
};

// ceil(a / b) is floor((a - 1) / b) + 1 for positive integers, so each rounding up below is a
// truncating division of one less.
constexpr PowerOfTen powerOfTen(int q) {
  if (q >= 0) {
    // An integer: the bits below its top 64 are dropped.
    WideInteger power = WideInteger::powerOfTen(q);
    int dropped = power.bitWidth() - 64;
    if (dropped <= 0) return {power.bitsFrom(0) << -dropped, dropped};
    power.decrement();
    return {power.bitsFrom(dropped) + 1, dropped};
  }
  // 10^-q lies in (2^(width - 1), 2^width), so 2^(width + 63) / 10^-q lies in (2^63, 2^64).
  int scale = WideInteger::powerOfTen(-q).bitWidth() + 63;
  WideInteger quotient = WideInteger::powerOfTwo(scale);
  quotient.decrement();
  for (int i = 0; i < -q; ++i) quotient.divideBy(10);
  return {quotient.bitsFrom(0) + 1, -scale};
}

// The powers for q in [-33, 50], the scales that the six digits of a float can need.
constexpr int kMinPowerOfTen = -33;
constexpr int kMaxPowerOfTen = 50;

constexpr std::array<PowerOfTen, kMaxPowerOfTen - kMinPowerOfTen + 1> makePowersOfTen() {
  std::array<PowerOfTen, kMaxPowerOfTen - kMinPowerOfTen + 1> powers{};
  for (int q = kMinPowerOfTen; q <= kMaxPowerOfTen; ++q)
    powers[static_cast<std::size_t>(q - kMinPowerOfTen)] = powerOfTen(q);
  return powers;
}

constexpr auto kPowersOfTen = makePowersOfTen();

constexpr std::uint32_t kInfinityBits = 0x7f800000u;

// The bits of the smallest float >= 10^k, infinity past the largest float. The floats next to
// significand * 2^exponent are the multiples of a unit: 2^(exponent + 40), which keeps 24 of the
// 64 bits, or 2^-149 among the subnormals. No such multiple lies between 10^k and its rounded-up
// significand, so rounding that up to whole units rounds 10^k up. The bits of a float are its
// biased exponent above 23 bits of units less 2^23, so units that carry to 2^24 give the first
// float of the next binade by themselves.
constexpr std::uint32_t floorBits(int k) {
  PowerOfTen power = powerOfTen(k);
  int unit = std::max(power.exponent + 40, -149);
  int shift = unit - power.exponent;
  std::uint64_t below = power.significand & ((std::uint64_t{1} << shift) - 1);
  std::uint64_t units = (power.significand >> shift) + (below != 0 ? 1 : 0);
  std::uint64_t bits = (static_cast<std::uint64_t>(unit + 150) << 23) + units - (1u << 23);
  return bits < kInfinityBits ? static_cast<std::uint32_t>(bits) : kInfinityBits;
}

// The floors that the decimal exponent of a float is found with: k in [-44, 39] (10^39 is past
// the floats: infinity).
constexpr int kMinFloorPower = -44;
constexpr int kMaxFloorPower = 39;

constexpr std::array<std::uint32_t, kMaxFloorPower - kMinFloorPower + 1> makePowerOfTenFloors() {
  std::array<std::uint32_t, kMaxFloorPower - kMinFloorPower + 1> floors{};
  for (int k = kMinFloorPower; k <= kMaxFloorPower; ++k)
    floors[static_cast<std::size_t>(k - kMinFloorPower)] = floorBits(k);
  return floors;
}

constexpr auto kPowerOfTenFloors = makePowerOfTenFloors();

// Entries pinned as they were first written out by hand and checked against every float: the
// ends of both tables, the last exact power of ten and the first rounded one, the first below
// one, and the floors around the smallest normal float and the largest.
constexpr bool powerOfTenIs(int q, std::uint64_t significand, int exponent) {
  const PowerOfTen& power = kPowersOfTen[static_cast<std::size_t>(q - kMinPowerOfTen)];
  return power.significand == significand && power.exponent == exponent;
}

constexpr bool floorIs(int k, std::uint32_t bits) {
  return kPowerOfTenFloors[static_cast<std::size_t>(k - kMinFloorPower)] == bits;
}

static_assert(powerOfTenIs(-33, 0xa6274bbdd0fadd62u, -173));
static_assert(powerOfTenIs(-1, 0xcccccccccccccccdu, -67));
static_assert(powerOfTenIs(0, 0x8000000000000000u, -63));
static_assert(powerOfTenIs(27, 0xcecb8f27f4200f3au, 26));
static_assert(powerOfTenIs(28, 0x813f3978f8940985u, 30));
static_assert(powerOfTenIs(50, 0x88d8762bf324cd10u, 103));
static_assert(floorIs(-44, 0x00000008u) && floorIs(-38, 0x006ce3efu) && floorIs(-37, 0x02081cebu));
static_assert(floorIs(0, 0x3f800000u) && floorIs(38, 0x7e96769au) && floorIs(39, kInfinityBits));

// 5^10 is the largest power of five below 2^24, so the only one that can divide a significand.
constexpr std::uint32_t kPowersOfFive[] = {1,     5,     25,     125,     625,    3125,
                                           15625, 78125, 390625, 1953125, 9765625};
constexpr int kMaxPowerOfFive = 10;

// 10^q for q in [0, 12]: a 24-bit significand times 5^q stays below 2^53 for these, so a float
// times one of them is exact in double.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                        1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
constexpr int kMaxExactScale = 12;

constexpr std::array<char, 200> makeDigitPairs() {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}

constexpr std::array<char, 200> kDigitPairs = makeDigitPairs();

constexpr std::uint32_t kSixDigitLimit = 1000000;
constexpr std::uint32_t kSixDigitStart = 100000;

// The digits are assembled in a 64-bit word and stored with one memcpy, first digit first.
static_assert(std::endian::native == std::endian::little);
// The exact scaling relies on double arithmetic done in double, rounded to nearest with ties
// to even (the default mode, which the program never changes).
static_assert(std::numeric_limits<double>::is_iec559 && FLT_EVAL_METHOD == 0);

// A finite non-zero magnitude as digits * 10^(exponent - 5), digits in [100000, 999999].
struct SixDigits {
  std::uint32_t digits;
  int exponent;
};

// floor(log10(2^exponent2)), exact for |exponent2| < 1700.
constexpr int floorLog10OfPowerOfTwo(int exponent2) { return (exponent2 * 1262611) >> 22; }

// For an exponent field of a normal float: floor(log10) of the smallest value with that field,
// and the bits of the smallest float in the next decade (a binade spans less than a decade).
struct Decade {
  std::uint32_t nextStart;
  int exponent10;
};

constexpr std::array<Decade, 255> makeDecades() {
  std::array<Decade, 255> decades{};
  for (int field = 1; field < 255; ++field) {
    int exponent10 = floorLog10OfPowerOfTwo(field - 127);
    decades[static_cast<std::size_t>(field)] = {
        kPowerOfTenFloors[static_cast<std::size_t>(exponent10 + 1 - kMinFloorPower)], exponent10};
  }
  return decades;
}

constexpr std::array<Decade, 255> kDecades = makeDecades();

// floor(log10) of a finite non-zero magnitude; the lowest subnormal bit is worth 2^-149.
int decimalExponent(std::uint32_t magnitude) {
  std::uint32_t field = magnitude >> 23;
  if (field != 0) {
    const Decade& decade = kDecades[field];
    return magnitude >= decade.nextStart ? decade.exponent10 + 1 : decade.exponent10;
  }
  int estimate = floorLog10OfPowerOfTwo(static_cast<int>(std::bit_width(magnitude)) - 1 - 149);
  return magnitude >= kPowerOfTenFloors[static_cast<std::size_t>(estimate + 1 - kMinFloorPower)]
             ? estimate + 1
             : estimate;
}

// Whether significand * 2^exponent2 * 10^q lies exactly halfway between two integers.
bool isHalfway(std::uint32_t significand, int exponent2, int q) {
  if (std::countr_zero(significand) + exponent2 + q != -1) return false;
  if (q >= 0) return true;
  return -q <= kMaxPowerOfFive && significand % kPowersOfFive[-q] == 0;
}

// The value times 10^q, q in [0, kMaxExactScale], rounded to an integer: the product is exact,
// and adding 2^52 rounds it with ties to even and leaves the integer in the low bits.
std::uint32_t roundScaledExactly(std::uint32_t magnitude, int q) {
  double scaled = static_cast<double>(std::bit_cast<float>(magnitude)) * kExactPowersOfTen[q];
  return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(scaled + 0x1p52));
}

// The value times 10^q rounded to an integer, for any q, through the 64-bit powers.
std::uint32_t roundScaledWide(std::uint32_t magnitude, int q) {
  std::uint32_t field = magnitude >> 23;
  std::uint32_t significand = magnitude & 0x7fffffu;
  int exponent2 = -149;
  if (field != 0) {
    significand |= 0x800000u;
    exponent2 = static_cast<int>(field) - 150;
  }
  // Subnormals are brought to 24 bits like the rest, so the scaled product has a fixed width.
  int shift = std::countl_zero(significand) - 8;
  significand <<= shift;
  exponent2 -= shift;

  // The value times 10^q lies in [10^5, 10^6). The significand times the 64-bit power is below
  // 2^88: it is formed from two 32-bit halves and kept from bit 32 up.
  const PowerOfTen& power = kPowersOfTen[static_cast<std::size_t>(q - kMinPowerOfTen)];
  std::uint64_t low = significand * (power.significand & 0xffffffffu);
  std::uint64_t high = significand * (power.significand >> 32);
  std::uint64_t productAbove32 = high + (low >> 32);
  // The count of halves in the scaled value: bit 0 is the rounding bit.
  int halvesShift = -(exponent2 + power.exponent) - 33;
  auto halves = static_cast<std::uint32_t>(productAbove32 >> halvesShift);

  std::uint32_t digits = (halves + 1) >> 1;
  if (isHalfway(significand, exponent2, q)) digits &= ~1u;
  return digits;
}

// Rounded digits of a value of floor(log10) exponent10: rounding up past 999999 moves to the
// next decade.
SixDigits carryOver(std::uint32_t digits, int exponent10) {
  if (digits == kSixDigitLimit) return {kSixDigitStart, exponent10 + 1};
  return {digits, exponent10};
}

// The value rounded to six digits, exponent10 being its floor(log10).
SixDigits roundToSixDigits(std::uint32_t magnitude, int exponent10) {
  int q = 5 - exponent10;
  // Fixed notation (exponents -4 to 5) is all within the exact range.
  std::uint32_t digits = q >= 0 && q <= kMaxExactScale ? roundScaledExactly(magnitude, q)
                                                       : roundScaledWide(magnitude, q);
  return carryOver(digits, exponent10);
}

// The two characters of a number below 100.
const char* digitPair(std::size_t below100) { return &kDigitPairs[2 * below100]; }

// The three digits of each number below 1000 as values, one per byte from the lowest.
constexpr std::array<std::uint32_t, 1000> makeDigitTriples() {
  std::array<std::uint32_t, 1000> triples{};
  for (std::uint32_t i = 0; i < 1000; ++i)
    triples[i] = i / 100 | (i / 10 % 10) << 8 | (i % 10) << 16;
  return triples;
}

constexpr std::array<std::uint32_t, 1000> kDigitTriples = makeDigitTriples();

// The six digits of a number in [100000, 999999], one per byte from the lowest: byte i holds
// the value of digit i, the top two bytes are zero.
std::uint64_t sixDigitValues(std::uint32_t digits) {
  std::uint32_t head = digits / 1000;
  std::uint32_t tail = digits % 1000;
  return kDigitTriples[head] | std::uint64_t{kDigitTriples[tail]} << 24;
}

// Digits up to the last non-zero one: the zero top bytes and the trailing zero digits lead.
int countSignificantDigits(std::uint64_t values) {
  return 8 - static_cast<int>(static_cast<unsigned>(std::countl_zero(values)) / 8);
}

constexpr std::uint64_t kDigitZeros = 0x0000303030303030u;

// The digits with the point after integerDigits (1 to 6) of them, cut after the last
// significant one, without the point when nothing follows it.
char* writePointed(char* out, std::uint64_t text, int significant, int integerDigits) {
  std::uint64_t fraction = text >> (8 * integerDigits);
  std::memcpy(out, &text, sizeof text);
  out[integerDigits] = '.';
  std::memcpy(out + integerDigits + 1, &fraction, sizeof fraction);
  return significant > integerDigits ? out + significant + 1 : out + integerDigits;
}

// d.ddddde+XX, the fraction cut after the last non-zero digit.
char* writeScientific(char* out, std::uint64_t text, int significant, int exponent10) {
  char* p = writePointed(out, text, significant, 1);
  p[0] = 'e';
  p[1] = exponent10 < 0 ? '-' : '+';
  auto magnitude = static_cast<std::size_t>(exponent10 < 0 ? -exponent10 : exponent10);
  std::memcpy(p + 2, digitPair(magnitude), 2);
  return p + 4;
}

// 0.000ddd for exponents -4 to -1.
char* writeBelowOne(char* out, std::uint64_t text, int significant, int exponent10) {
  std::copy_n("0.000000", 8, out);
  char* first = out + 1 - exponent10;
  std::memcpy(first, &text, sizeof text);
  return first + significant;
}

// The six digits as text, and how many of them are left once trailing zeros are dropped.
struct DigitText {
  std::uint64_t text;
  int significant;
};

DigitText toText(std::uint32_t digits) {
  std::uint64_t values = sixDigitValues(digits);
  return {values | kDigitZeros, countSignificantDigits(values)};
}

char* writeFinite(char* out, std::uint32_t magnitude) {
  SixDigits value = roundToSixDigits(magnitude, decimalExponent(magnitude));
  DigitText digits = toText(value.digits);
  if (value.exponent < -4 || value.exponent >= 6)
    return writeScientific(out, digits.text, digits.significant, value.exponent);
  if (value.exponent >= 0)
    return writePointed(out, digits.text, digits.significant, value.exponent + 1);
  return writeBelowOne(out, digits.text, digits.significant, value.exponent);
}

// A value in [1, 1000) of a known floor(log10): fixed notation even once rounded up.
char* writeAboveOne(char* out, std::uint32_t magnitude, int exponent10) {
  SixDigits value = carryOver(roundScaledExactly(magnitude, 5 - exponent10), exponent10);
  DigitText digits = toText(value.digits);
  return writePointed(out, digits.text, digits.significant, value.exponent + 1);
}

// The text of each integer below 1000 in the low bytes, its length in the top one.
constexpr std::array<std::uint32_t, 1000> makeSmallIntegerTexts() {
  std::array<std::uint32_t, 1000> texts{};
  for (std::uint32_t i = 0; i < 1000; ++i) {
    std::uint32_t length = i < 10 ? 1 : i < 100 ? 2 : 3;
    std::uint32_t text = (kDigitTriples[i] | 0x303030u) >> (8 * (3 - length));
    texts[i] = text | length << 24;
  }
  return texts;
}

constexpr std::array<std::uint32_t, 1000> kSmallIntegerTexts = makeSmallIntegerTexts();

}  // namespace

char* writeFloatG6(char* out, float k) {
  auto bits = std::bit_cast<std::uint32_t>(k);
  *out = '-';
  out += bits >> 31;
  std::uint32_t magnitude = bits & 0x7fffffffu;
  auto value = std::bit_cast<float>(magnitude);
  if (value < 1000) {
    // Integers below 1000, the most common coefficients, straight from the table; above 1,
    // the length of the integer part is the decimal exponent.
    auto whole = static_cast<std::int32_t>(value);
    std::uint32_t entry = kSmallIntegerTexts[static_cast<std::size_t>(whole)];
    std::uint32_t length = entry >> 24;
    if (static_cast<float>(whole) == value) {
      std::memcpy(out, &entry, sizeof entry);
      return out + length;
    }
    if (whole > 0) return writeAboveOne(out, magnitude, static_cast<int>(length) - 1);
  }
  if (magnitude >= 0x7f800000u) {
    std::copy_n(magnitude > 0x7f800000u ? "nan" : "inf", 3, out);
    return out + 3;
  }
  return writeFinite(out, magnitude);
}
