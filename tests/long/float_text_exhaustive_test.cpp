#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "printf_comparison.h"

namespace {

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;

// Thread t takes the patterns t, t + n, t + 2n, ...: NaNs, subnormals and large exponents,
// which cost printf differently, are spread evenly.
PrintfComparison compareEvery(unsigned thread, unsigned threads) {
  PrintfComparison comparison;
  for (std::uint64_t bits = thread; bits < kPatterns; bits += threads)
    comparison.check(static_cast<std::uint32_t>(bits));
  return comparison;
}

TEST(ZapisiBroj, MatchesPrintfOnEveryBitPattern) {
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  std::vector<PrintfComparison> results(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&results, t, threads] { results[t] = compareEvery(t, threads); });
  for (std::thread& worker : workers) worker.join();

  PrintfComparison total;
  for (const PrintfComparison& result : results) total.merge(result);
  EXPECT_EQ(total.checked(), kPatterns);
  EXPECT_EQ(total.mismatches(), 0u) << total.examples();
}

}  // namespace
