// The number texts and the random source of the benchmark's workloads, shared by the
// generator and the micro-benchmarks so that both measure the same kinds of numbers.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// splitmix64: fixed, portable, fast.
struct Rng {
  std::uint64_t s;
  explicit Rng(std::uint64_t seed) : s(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) (n small: the bias of a 64-bit multiply-shift is negligible and fixed).
  std::uint64_t below(std::uint64_t n) {
    __extension__ using Wide = unsigned __int128;  // GCC and Clang; __extension__ for -Wpedantic
    return static_cast<std::uint64_t>((static_cast<Wide>(next()) * n) >> 64);
  }
  std::int64_t range(std::int64_t lo, std::int64_t hi) {  // inclusive
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo + 1)));
  }
  bool chance(unsigned percent) { return below(100) < percent; }
};

// --- number texts --------------------------------------------------------------------------
inline std::string intText(Rng& g, std::int64_t lo, std::int64_t hi) {
  return std::to_string(g.range(lo, hi));
}

inline std::string digits(Rng& g, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + g.below(10)));
  return s;
}

// A decimal with the given number of fraction digits, like -12.375.
inline std::string decimalText(Rng& g, std::int64_t maxInt, int frac) {
  std::string s;
  if (g.chance(50)) s.push_back('-');
  s += std::to_string(g.range(0, maxInt));
  s.push_back('.');
  s += digits(g, frac);
  return s;
}

// One coefficient of a "wide" literal: integers, decimals, long decimals, tiny values, zeros.
inline std::string wideCoef(Rng& g) {
  unsigned k = static_cast<unsigned>(g.below(100));
  if (k < 25) return intText(g, -100000, 100000);
  if (k < 45) return decimalText(g, 999, 3);                                   // -12.375
  if (k < 65) return decimalText(g, 99999, static_cast<int>(g.range(8, 14)));  // long decimals
  if (k < 80) {  // tiny: 0.00001, -0.0000372
    std::string s = g.chance(50) ? "-0.0000" : "0.0000";
    s += std::to_string(g.range(1, 999));
    return s;
  }
  if (k < 95) return "0";
  return "1";
}

// A short coefficient as a user types it.
inline std::string shortCoef(Rng& g) {
  unsigned k = static_cast<unsigned>(g.below(100));
  if (k < 45) return intText(g, -99, 99);
  if (k < 80) return decimalText(g, 99, static_cast<int>(g.range(1, 3)));
  if (k < 90) return "0";
  return "1";
}

// One coefficient of the "sum" workload: integers and three-decimal values.
inline std::string sumCoef(Rng& r) {
  return r.chance(30) ? intText(r, -999, 999) : decimalText(r, 99, 3);
}

}  // namespace bench
