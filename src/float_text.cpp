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

// 10^q ~ significand * 2^exponent for q in [-33, 50], the significand the top 64 bits of 10^q
// rounded up (exact for q in [0, 27]). Rounding up keeps the scaled value at or above the exact
// one, by less than 2^-43: an exact tie never falls below its halfway point, and no float other
// than a tie lies that close below one (the exhaustive test checks every float).
struct PowerOfTen {
  std::uint64_t significand;
  int exponent;
};

constexpr int kMinPowerOfTen = -33;

constexpr PowerOfTen kPowersOfTen[] = {
    {0xa6274bbdd0fadd62u, -173}, {0xcfb11ead453994bbu, -170}, {0x81ceb32c4b43fcf5u, -166},
    {0xa2425ff75e14fc32u, -163}, {0xcad2f7f5359a3b3fu, -160}, {0xfd87b5f28300ca0eu, -157},
    {0x9e74d1b791e07e49u, -153}, {0xc612062576589ddbu, -150}, {0xf79687aed3eec552u, -147},
    {0x9abe14cd44753b53u, -143}, {0xc16d9a0095928a28u, -140}, {0xf1c90080baf72cb2u, -137},
    {0x971da05074da7befu, -133}, {0xbce5086492111aebu, -130}, {0xec1e4a7db69561a6u, -127},
    {0x9392ee8e921d5d08u, -123}, {0xb877aa3236a4b44au, -120}, {0xe69594bec44de15cu, -117},
    {0x901d7cf73ab0acdau, -113}, {0xb424dc35095cd810u, -110}, {0xe12e13424bb40e14u, -107},
    {0x8cbccc096f5088ccu, -103}, {0xafebff0bcb24aaffu, -100}, {0xdbe6fecebdedd5bfu, -97},
    {0x89705f4136b4a598u, -93},  {0xabcc77118461cefdu, -90},  {0xd6bf94d5e57a42bdu, -87},
    {0x8637bd05af6c69b6u, -83},  {0xa7c5ac471b478424u, -80},  {0xd1b71758e219652cu, -77},
    {0x83126e978d4fdf3cu, -73},  {0xa3d70a3d70a3d70bu, -70},  {0xcccccccccccccccdu, -67},
    {0x8000000000000000u, -63},  {0xa000000000000000u, -60},  {0xc800000000000000u, -57},
    {0xfa00000000000000u, -54},  {0x9c40000000000000u, -50},  {0xc350000000000000u, -47},
    {0xf424000000000000u, -44},  {0x9896800000000000u, -40},  {0xbebc200000000000u, -37},
    {0xee6b280000000000u, -34},  {0x9502f90000000000u, -30},  {0xba43b74000000000u, -27},
    {0xe8d4a51000000000u, -24},  {0x9184e72a00000000u, -20},  {0xb5e620f480000000u, -17},
    {0xe35fa931a0000000u, -14},  {0x8e1bc9bf04000000u, -10},  {0xb1a2bc2ec5000000u, -7},
    {0xde0b6b3a76400000u, -4},   {0x8ac7230489e80000u, 0},    {0xad78ebc5ac620000u, 3},
    {0xd8d726b7177a8000u, 6},    {0x878678326eac9000u, 10},   {0xa968163f0a57b400u, 13},
    {0xd3c21bcecceda100u, 16},   {0x84595161401484a0u, 20},   {0xa56fa5b99019a5c8u, 23},
    {0xcecb8f27f4200f3au, 26},   {0x813f3978f8940985u, 30},   {0xa18f07d736b90be6u, 33},
    {0xc9f2c9cd04674edfu, 36},   {0xfc6f7c4045812297u, 39},   {0x9dc5ada82b70b59eu, 43},
    {0xc5371912364ce306u, 46},   {0xf684df56c3e01bc7u, 49},   {0x9a130b963a6c115du, 53},
    {0xc097ce7bc90715b4u, 56},   {0xf0bdc21abb48db21u, 59},   {0x96769950b50d88f5u, 63},
    {0xbc143fa4e250eb32u, 66},   {0xeb194f8e1ae525feu, 69},   {0x92efd1b8d0cf37bfu, 73},
    {0xb7abc627050305aeu, 76},   {0xe596b7b0c643c71au, 79},   {0x8f7e32ce7bea5c70u, 83},
    {0xb35dbf821ae4f38cu, 86},   {0xe0352f62a19e306fu, 89},   {0x8c213d9da502de46u, 93},
    {0xaf298d050e4395d7u, 96},   {0xdaf3f04651d47b4du, 99},   {0x88d8762bf324cd10u, 103},
};

// The bits of the smallest float >= 10^k for k in [-44, 39] (10^39 is past the floats: infinity).
constexpr int kMinFloorPower = -44;

constexpr std::uint32_t kPowerOfTenFloors[] = {
    0x00000008u, 0x00000048u, 0x000002cau, 0x00001be1u, 0x000116c3u, 0x000ae398u, 0x006ce3efu,
    0x02081cebu, 0x03aa2425u, 0x0554ad2eu, 0x0704ec3du, 0x08a6274cu, 0x0a4fb11fu, 0x0c01ceb4u,
    0x0da24260u, 0x0f4ad2f8u, 0x10fd87b6u, 0x129e74d2u, 0x14461207u, 0x15f79688u, 0x179abe15u,
    0x19416d9bu, 0x1af1c901u, 0x1c971da1u, 0x1e3ce509u, 0x1fec1e4bu, 0x219392efu, 0x233877abu,
    0x24e69595u, 0x26901d7du, 0x283424ddu, 0x29e12e14u, 0x2b8cbccdu, 0x2d2fec00u, 0x2edbe6ffu,
    0x30897060u, 0x322bcc78u, 0x33d6bf95u, 0x358637beu, 0x3727c5adu, 0x38d1b718u, 0x3a83126fu,
    0x3c23d70bu, 0x3dcccccdu, 0x3f800000u, 0x41200000u, 0x42c80000u, 0x447a0000u, 0x461c4000u,
    0x47c35000u, 0x49742400u, 0x4b189680u, 0x4cbebc20u, 0x4e6e6b28u, 0x501502f9u, 0x51ba43b8u,
    0x5368d4a6u, 0x551184e8u, 0x56b5e621u, 0x58635faau, 0x5a0e1bcau, 0x5bb1a2bdu, 0x5d5e0b6cu,
    0x5f0ac724u, 0x60ad78ecu, 0x6258d727u, 0x64078679u, 0x65a96817u, 0x6753c21cu, 0x69045952u,
    0x6aa56fa6u, 0x6c4ecb90u, 0x6e013f3au, 0x6fa18f08u, 0x7149f2cau, 0x72fc6f7du, 0x749dc5aeu,
    0x7645371au, 0x77f684e0u, 0x799a130cu, 0x7b4097cfu, 0x7cf0bdc3u, 0x7e96769au, 0x7f800000u,
};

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
  return magnitude >= kPowerOfTenFloors[estimate + 1 - kMinFloorPower] ? estimate + 1 : estimate;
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
  const PowerOfTen& power = kPowersOfTen[q - kMinPowerOfTen];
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
