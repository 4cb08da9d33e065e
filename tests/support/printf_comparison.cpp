/*
 * Formats each float with both snprintf and zapisiBroj, counts the differences and keeps the text
 * of the first few. Separate objects can each sweep a share of the floats and be merged
 * afterwards.
 */
#include "printf_comparison.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "float_text.h"

namespace {

constexpr std::uint64_t kExamplesKept = 10;
constexpr char kUntouched = '\x7f';

}  // namespace

void PrintfComparison::check(std::uint32_t bits) {
  auto k = std::bit_cast<float>(bits);
  char expected[32];
  int expectedLength = std::snprintf(expected, sizeof expected, "%g", static_cast<double>(k));

  // The 16 extra bytes hold a marker, so a store just past kMestoZaBroj shows up as a changed
  // byte.
  char actual[kMestoZaBroj + 16];
  std::memset(actual, kUntouched, sizeof actual);
  char* end = zapisiBroj(actual, k);
  bool withinRoom = true;
  for (std::size_t i = kMestoZaBroj; i < sizeof actual; ++i)
    withinRoom = withinRoom && actual[i] == kUntouched;

  ++checked_;
  bool same = withinRoom && end - actual == expectedLength &&
              std::memcmp(actual, expected, static_cast<std::size_t>(expectedLength)) == 0;
  if (same) return;
  if (mismatches_++ >= kExamplesKept) return;
  char line[96];
  int actualLength = withinRoom ? static_cast<int>(end - actual) : 0;
  std::snprintf(line, sizeof line, "0x%08x: printf \"%s\", ours \"%.*s\"%s\n",
                static_cast<unsigned>(bits), expected, actualLength, actual,
                withinRoom ? "" : " (stored past its room)");
  examples_ += line;
}

void PrintfComparison::check(float k) { check(std::bit_cast<std::uint32_t>(k)); }

void PrintfComparison::merge(const PrintfComparison& other) {
  checked_ += other.checked_;
  // Tested before the counts are added: with 9 mismatches here and 10 in other, all 19 examples
  // stay.
  if (mismatches_ < kExamplesKept) examples_ += other.examples_;
  mismatches_ += other.mismatches_;
}
