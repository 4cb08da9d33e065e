// Compares zapisiBroj with printf("%g") of the same float, for tests that sweep many floats.
#pragma once

#include <cstdint>
#include <string>

class PrintfComparison {
 public:
  // Compares the text of the float with these bits, and checks that nothing was stored past
  // the room the function documents.
  void check(std::uint32_t bits);
  void check(float k);
  void merge(const PrintfComparison& other);

  std::uint64_t checked() const { return checked_; }
  std::uint64_t mismatches() const { return mismatches_; }
  // The first few mismatches, one a line: bits, printf's text, ours.
  const std::string& examples() const { return examples_; }

 private:
  std::uint64_t checked_ = 0;
  std::uint64_t mismatches_ = 0;
  std::string examples_;
};
