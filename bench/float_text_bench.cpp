// Cost of one coefficient's text: zapisiBroj against std::to_chars(double, general, 6), over
// the same fixed sets of coefficients, written one after another as the output does.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "float_text.h"

namespace {

constexpr std::size_t kCoefficients = 4096;
// Every call of makeCoefficients restarts the generator from this seed, so both writers format
// identical values of a kind.
constexpr std::uint32_t kSeed = 7;

// Mixed must stay last: makeCoefficient draws from the five kinds before it by casting 0 to 4.
enum class Kind { Integers, ShortDecimals, LongDecimals, Tiny, RandomBits, Mixed };

struct KindName {
  Kind kind;
  const char* name;
};

constexpr KindName kKinds[] = {
    {Kind::Integers, "integers"},          {Kind::ShortDecimals, "short_decimals"},
    {Kind::LongDecimals, "long_decimals"}, {Kind::Tiny, "tiny"},
    {Kind::RandomBits, "random_bits"},     {Kind::Mixed, "mixed"}};

// One coefficient of a kind: -7, 123; -12.375, 0.5; 3.14159265, -271.828; 0.00001, 3.2e-07;
// any bit pattern, NaNs included.
float makeCoefficient(Kind kind, std::mt19937& random) {
  switch (kind) {
    case Kind::Integers:
      return static_cast<float>(std::uniform_int_distribution<int>(-5000, 5000)(random));
    case Kind::ShortDecimals:
      // Eighths are exact in binary, so the text is short: -99 / 8 gives -12.375.
      return static_cast<float>(std::uniform_int_distribution<int>(-8000, 8000)(random)) / 8.0f;
    case Kind::LongDecimals:
      return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random);
    case Kind::Tiny: {
      int digits = std::uniform_int_distribution<int>(1, 99)(random);
      int places = std::uniform_int_distribution<int>(5, 9)(random);
      // For example, digits 32 and places 8 give 3.2e-07; the product is rounded to float only
      // once, at the end.
      return static_cast<float>(digits * std::pow(10.0, -places));
    }
    case Kind::RandomBits:
      return std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    case Kind::Mixed:
      // The remainder is at most 4, never Mixed itself, so the recursion is one level deep.
      return makeCoefficient(static_cast<Kind>(random() % 5), random);
  }
  return 0;
}

std::vector<float> makeCoefficients(Kind kind) {
  std::mt19937 random(kSeed);
  std::vector<float> coefficients(kCoefficients);
  for (float& k : coefficients) k = makeCoefficient(kind, random);
  return coefficients;
}

char* writeWithToChars(char* out, float k) {
  // Six significant digits need at most 12 characters for a finite float, as in -1.17549e-38, so
  // 16 suffice. No terminator is written; the returned end is where the next number starts.
  return std::to_chars(out, out + 16, static_cast<double>(k), std::chars_format::general, 6).ptr;
}

// The writer is a template argument, so the compiler sees a direct call it may inline, and both
// writers share the same loop.
template <char* (*write)(char*, float)>
void writeAll(benchmark::State& state, Kind kind) {
  std::vector<float> coefficients = makeCoefficients(kind);
  std::vector<char> text(coefficients.size() * kMestoZaBroj);
  for (auto _ : state) {
    char* p = text.data();
    for (float k : coefficients) p = write(p, k);
    // Lets the buffer's address escape; with the clobber below, the compiler must really store the
    // text on every pass.
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  // Counts coefficients, not passes, so the reported rate is per number.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(coefficients.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const KindName& k : kKinds) {
    benchmark::RegisterBenchmark((std::string("to_chars/") + k.name).c_str(),
                                 writeAll<writeWithToChars>, k.kind);
    benchmark::RegisterBenchmark((std::string("zapisiBroj/") + k.name).c_str(),
                                 writeAll<zapisiBroj>, k.kind);
  }
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so anything left is an error.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
