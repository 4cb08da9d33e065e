#include "Polinom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "float_text.h"
#include "output.h"

namespace {

// When both operands are NaN the hardware keeps the first one, but which operand comes first
// is the compiler's choice; the sign of a NaN shows in the output, so it is chosen here: a NaN
// first operand is the result.
float add(float first, float second) { return std::isnan(first) ? first : first + second; }
float subtract(float first, float second) { return std::isnan(first) ? first : first - second; }

// '+', the widest text of a float with its scratch bytes, "x^" and the digits of the largest
// power.
constexpr std::size_t kMaxTermLength = 1 + kFloatG6Room + 2 + 20;

// One term of power `power` with the non-zero coefficient k: the constant as its number alone,
// a higher power with '+' before a positive number and no number for exactly 1.
char* writeTerm(char* p, float k, std::size_t power) {
  if (power == 0) return writeFloatG6(p, k);
  if (k > 0) *p++ = '+';
  if (k != 1) p = writeFloatG6(p, k);
  *p++ = 'x';
  if (power > 1) {
    *p++ = '^';
    p = std::to_chars(p, p + 20, power).ptr;
  }
  return p;
}

}  // namespace

void Polinom::zapisi(Izlaz& out) const {
  for (std::size_t power = 0; power < koeficijenti.size(); ++power) {
    float k = koeficijenti[power];
    if (k == 0) continue;  // either sign of zero; a NaN is written
    out.zauzmi(writeTerm(out.mesto(kMaxTermLength), k, power));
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
