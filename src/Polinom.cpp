#include "Polinom.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "float_text.h"
#include "output.h"

namespace {

// When both operands are NaN the hardware keeps the first one, but which operand comes first
// is the compiler's choice; the sign of a NaN shows in the output, so it is chosen here: a NaN
// first operand is the result.
float add(float first, float second) { return std::isnan(first) ? first : first + second; }
float subtract(float first, float second) { return std::isnan(first) ? first : first - second; }

// The power part of a term: nothing, "x", then "x^2" to "x^99" from a table.
struct PowerText {
  char text[4];
  std::uint8_t length;
};

constexpr std::size_t kTabulatedPowers = 100;

constexpr std::array<PowerText, kTabulatedPowers> makePowerTexts() {
  std::array<PowerText, kTabulatedPowers> texts{};
  texts[1] = {{'x'}, 1};
  for (std::size_t power = 2; power < 10; ++power)
    texts[power] = {{'x', '^', static_cast<char>('0' + power)}, 3};
  for (std::size_t power = 10; power < kTabulatedPowers; ++power)
    texts[power] = {
        {'x', '^', static_cast<char>('0' + power / 10), static_cast<char>('0' + power % 10)}, 4};
  return texts;
}

constexpr std::array<PowerText, kTabulatedPowers> kPowerTexts = makePowerTexts();

char* writeTabulatedPower(char* p, std::size_t power) {
  std::memcpy(p, kPowerTexts[power].text, sizeof kPowerTexts[power].text);
  return p + kPowerTexts[power].length;
}

// "x^N" for the powers past the table, taken one after another: the next power differs in its
// last digits only, so raising the text costs less than forming each power anew.
class RunningPower {
 public:
  explicit RunningPower(std::size_t power) {
    text_[0] = 'x';
    text_[1] = '^';
    length_ = static_cast<std::size_t>(std::to_chars(text_ + 2, text_ + kRoom, power).ptr - text_);
  }

  // Stores the whole room; the text ends at the returned pointer.
  char* write(char* p) const {
    std::memcpy(p, text_, kRoom);
    return p + length_;
  }

  void next() {
    std::size_t i = length_ - 1;
    for (; text_[i] == '9'; --i) text_[i] = '0';
    if (text_[i] != '^') {
      ++text_[i];
      return;
    }
    // All nines: one digit more, 1 followed by zeros.
    text_[i + 1] = '1';
    text_[length_++] = '0';
  }

  // "x^" and the 20 digits of the largest power, rounded up to whole words.
  static constexpr std::size_t kRoom = 24;

 private:
  char text_[kRoom] = {};
  std::size_t length_;
};

// '+', the widest %g of a float with its scratch bytes, and the room of the power text.
constexpr std::size_t kMaxTermLength = 1 + kFloatG6Room + RunningPower::kRoom;
static_assert(RunningPower::kRoom >= sizeof(PowerText::text));

// The tests on a coefficient look at its bits: cheaper than float comparisons, which must
// also sort out NaNs.
bool isZero(float k) { return (std::bit_cast<std::uint32_t>(k) & 0x7fffffffu) == 0; }
// Above +0 and at most +infinity: +0 wraps around to the top, NaNs and negatives lie above.
bool isPositive(std::uint32_t bits) { return bits - 1 < 0x7f800000u; }
constexpr std::uint32_t kOneBits = std::bit_cast<std::uint32_t>(1.0f);

// The coefficient of a power above 0: '+' before a positive number, no number for exactly 1.
char* writeHigherCoefficient(char* p, float k) {
  auto bits = std::bit_cast<std::uint32_t>(k);
  // Added rather than branched on: the signs of coefficients follow no pattern to predict.
  *p = '+';
  p += static_cast<std::size_t>(isPositive(bits));
  return bits != kOneBits ? writeFloatG6(p, k) : p;
}

// The terms of powers first to end - 1, zero coefficients skipped; the constant term has
// neither sign nor power.
char* writeTerms(char* p, const float* k, std::size_t first, std::size_t end) {
  std::size_t power = first;
  if (power == 0) {
    if (!isZero(k[0])) p = writeFloatG6(p, k[0]);
    power = 1;
  }
  for (; power < end && power < kTabulatedPowers; ++power)
    if (!isZero(k[power])) p = writeTabulatedPower(writeHigherCoefficient(p, k[power]), power);
  if (power == end) return p;
  RunningPower running(power);
  for (; power < end; ++power, running.next())
    if (!isZero(k[power])) p = running.write(writeHigherCoefficient(p, k[power]));
  return p;
}

}  // namespace

void Polinom::zapisi(Izlaz& out) const {
  const float* k = koeficijenti.data();
  std::size_t n = koeficijenti.size();
  // As many terms at a time as surely fit in the buffer: one check of the room for them all.
  std::size_t first = 0;
  while (first < n) {
    char* p = out.mesto(kMaxTermLength);
    std::size_t spare = out.slobodno();
    std::size_t end = (n - first) * kMaxTermLength <= spare ? n : first + spare / kMaxTermLength;
    out.zauzmi(writeTerms(p, k, first, end));
    first = end;
  }
}

void Polinom::stampajPolinom() const {
  zapisi(izlaz);
  izlaz.zavrsiRed();
}

// The result starts as the longer operand, the right one when the lengths are equal; below the
// shorter length element i is right[i] + left[i].
Polinom Polinom::operator+(const Polinom& other) const {
  const std::vector<float>& left = koeficijenti;
  const std::vector<float>& right = other.koeficijenti;
  Polinom result(right.size() < left.size() ? *this : other);
  std::size_t shorter = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < shorter; ++i) result.koeficijenti[i] = add(right[i], left[i]);
  return result;
}

// The result starts as the longer operand, the left one when the lengths are equal; a
// coefficient that an operand lacks counts as 0.
Polinom Polinom::operator-(const Polinom& other) const {
  const std::vector<float>& left = koeficijenti;
  const std::vector<float>& right = other.koeficijenti;
  Polinom result(left.size() < right.size() ? other : *this);
  std::size_t shorter = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < shorter; ++i) result.koeficijenti[i] = subtract(left[i], right[i]);
  // 0 - r rather than -r: it keeps the sign of a NaN and gives +0 for a zero.
  for (std::size_t i = shorter; i < right.size(); ++i)
    result.koeficijenti[i] = subtract(0.0f, right[i]);
  return result;
}

Polinom Polinom::unarniMinus() const {
  Polinom result(*this);
  for (float& k : result.koeficijenti) k = -k;
  return result;
}

bool Polinom::jednakoSa(const Polinom& other) const {
  if (koeficijenti.size() != other.koeficijenti.size()) return false;
  for (std::size_t i = 0; i < koeficijenti.size(); ++i)
    if (!(koeficijenti[i] == other.koeficijenti[i])) return false;
  return true;
}
