#include "float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "printf_comparison.h"

namespace {

using Limits = std::numeric_limits<float>;

constexpr std::uint32_t kInfinityBits = 0x7f800000u;
constexpr std::uint32_t kSignBit = 0x80000000u;

std::string textOf(float k) {
  char text[kMestoZaBroj];
  return {text, zapisiBroj(text, k)};
}

void expectNoMismatch(const PrintfComparison& comparison) {
  EXPECT_GT(comparison.checked(), 0u);
  EXPECT_EQ(comparison.mismatches(), 0u) << comparison.examples();
}

// The positive finite floats within radius steps of k, k included.
void checkNeighbours(PrintfComparison& comparison, float k, std::uint32_t radius) {
  auto bits = std::bit_cast<std::uint32_t>(std::fabs(k));
  std::uint32_t first = bits > radius ? bits - radius : 0;
  std::uint32_t last = bits + radius < kInfinityBits ? bits + radius : kInfinityBits - 1;
  for (std::uint32_t b = first; b <= last; ++b) comparison.check(b);
}

struct TextCase {
  float value;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Text : public testing::TestWithParam<TextCase> {};

TEST_P(Text, IsPrintfGeneral) { EXPECT_EQ(textOf(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    ZapisiBroj, Text,
    testing::Values(
        TextCase{0.0f, "0"}, TextCase{-0.0f, "-0"}, TextCase{1, "1"}, TextCase{-12.375f, "-12.375"},
        TextCase{100000, "100000"}, TextCase{999999, "999999"}, TextCase{1e6f, "1e+06"},
        TextCase{1234567, "1.23457e+06"}, TextCase{0.1f, "0.1"}, TextCase{0.0001f, "0.0001"},
        TextCase{0.00001f, "1e-05"}, TextCase{0.000123456789f, "0.000123457"},
        TextCase{3.14159265f, "3.14159"}, TextCase{2.5e-7f, "2.5e-07"},
        // Halfway cases, exact in binary, go to the even neighbour.
        TextCase{123456.5f, "123456"}, TextCase{123457.5f, "123458"},
        TextCase{0.1234565f, "0.123457"}, TextCase{1000005, "1e+06"},
        TextCase{1000015, "1.00002e+06"},
        // Rounding up past six nines moves to the next decade.
        TextCase{999999.5f, "1e+06"}, TextCase{9.999996f, "10"}, TextCase{0.00009999996f, "0.0001"},
        TextCase{Limits::max(), "3.40282e+38"}, TextCase{-Limits::min(), "-1.17549e-38"},
        TextCase{Limits::denorm_min(), "1.4013e-45"}, TextCase{Limits::infinity(), "inf"},
        TextCase{-Limits::infinity(), "-inf"}, TextCase{Limits::quiet_NaN(), "nan"},
        TextCase{-Limits::quiet_NaN(), "-nan"},
        TextCase{std::bit_cast<float>(0xff800001u), "-nan"}));

TEST(ZapisiBroj, MatchesPrintfAtEveryPowerOfTwoBoundary) {
  PrintfComparison comparison;
  for (std::uint32_t field = 0; field < 256; ++field)
    for (std::uint32_t fraction : {0x0u, 0x1u, 0x2u, 0x400000u, 0x7ffffeu, 0x7fffffu})
      for (std::uint32_t sign : {0u, kSignBit}) comparison.check(sign | field << 23 | fraction);
  expectNoMismatch(comparison);
}

// The decimal exponent changes at each power of ten, and rounding carries into the next decade
// just below it (9.999995 * 10^k).
TEST(ZapisiBroj, MatchesPrintfAroundPowersOfTen) {
  PrintfComparison comparison;
  for (int k = -45; k <= 38; ++k) {
    double power = std::pow(10.0, k);
    if (power >= Limits::denorm_min()) checkNeighbours(comparison, static_cast<float>(power), 16);
    checkNeighbours(comparison, static_cast<float>(9.999995 * power), 16);
  }
  expectNoMismatch(comparison);
}

// The float equal to the midpoint (10 * prefix + 5) * 10^(exponent10 - 6), if there is one; for
// exponents in [-2, 7], where all but three such floats are, the check below is exact in double.
std::optional<float> floatAtMidpoint(int prefix, int exponent10) {
  double tenfold = 10.0 * prefix + 5;
  if (exponent10 >= 6) {
    double midpoint = tenfold * std::pow(10.0, exponent10 - 6);
    auto k = static_cast<float>(midpoint);
    if (k == midpoint) return k;
    return std::nullopt;
  }
  double scale = std::pow(10.0, 6 - exponent10);
  auto k = static_cast<float>(tenfold / scale);
  if (static_cast<double>(k) * scale == tenfold) return k;
  return std::nullopt;
}

class ExactTies : public testing::TestWithParam<int> {};

TEST_P(ExactTies, MatchPrintfWithTheirNeighbours) {
  PrintfComparison comparison;
  for (int prefix = 100000; prefix <= 999999; ++prefix)
    if (std::optional<float> tie = floatAtMidpoint(prefix, GetParam()))
      checkNeighbours(comparison, *tie, 1);
  expectNoMismatch(comparison);
}

INSTANTIATE_TEST_SUITE_P(ZapisiBroj, ExactTies, testing::Range(-2, 8));

// Midpoints that are not floats still fall within an ulp of two of them, in every decade.
TEST(ZapisiBroj, MatchesPrintfNearSampledMidpointsOfEveryDecade) {
  PrintfComparison comparison;
  for (int exponent10 = -45; exponent10 <= 38; ++exponent10) {
    double unit = std::pow(10.0, exponent10 - 6);
    for (int prefix = 100000; prefix <= 999999; prefix += 211) {
      double midpoint = (10.0 * prefix + 5) * unit;
      if (midpoint < Limits::max()) checkNeighbours(comparison, static_cast<float>(midpoint), 1);
    }
  }
  expectNoMismatch(comparison);
}

// Small integers, the most common coefficients, with their neighbours and the halves between
// them, of either sign.
TEST(ZapisiBroj, MatchesPrintfOnSmallIntegersAndBetweenThem) {
  PrintfComparison comparison;
  for (int i = 0; i <= 1024; ++i) {
    checkNeighbours(comparison, static_cast<float>(i), 2);
    comparison.check(static_cast<float>(i) + 0.5f);
    comparison.check(-static_cast<float>(i));
  }
  expectNoMismatch(comparison);
}

TEST(ZapisiBroj, MatchesPrintfOnSubnormals) {
  PrintfComparison comparison;
  for (std::uint32_t bits = 1; bits < 0x10000u; ++bits) comparison.check(bits);
  for (std::uint32_t bits = 0x10000u; bits < 0x800000u; bits += 97)
    comparison.check(bits | kSignBit);
  expectNoMismatch(comparison);
}

TEST(ZapisiBroj, MatchesPrintfOnRandomPatterns) {
  PrintfComparison comparison;
  std::mt19937 random(20261222);
  for (int i = 0; i < 2'000'000; ++i) comparison.check(static_cast<std::uint32_t>(random()));
  expectNoMismatch(comparison);
}

}  // namespace
