#include "Polinom.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "output.h"

namespace {

// '+', the widest %g of a float ("-1.17549e-38"), "x^" and a 20-digit power.
constexpr std::size_t kMaxTermLength = 48;

// When both operands are NaN the hardware keeps the first one, but which operand comes first
// is the compiler's choice; the sign of a NaN shows in the output, so it is chosen here.
float add(float first, float second) { return std::isnan(first) ? first : first + second; }
float subtract(float first, float second) { return std::isnan(first) ? first : first - second; }

char* writeTerm(char* p, float k, std::size_t power) {
  if (power > 0 && k > 0) *p++ = '+';
  if (k != 1 || power == 0)
    p = std::to_chars(p, p + 16, static_cast<double>(k), std::chars_format::general, 6).ptr;
  if (power > 0) *p++ = 'x';
  if (power > 1) {
    *p++ = '^';
    p = std::to_chars(p, p + 20, power).ptr;
  }
  return p;
}

}  // namespace

void Polinom::zapisi(Output& out) const {
  for (std::size_t i = 0; i < koeficijenti.size(); ++i) {
    float k = koeficijenti[i];
    if (k == 0) continue;
    out.commit(writeTerm(out.room(kMaxTermLength), k, i));
  }
}

void Polinom::stampajPolinom() const {
  zapisi(izlaz);
  izlaz.endLine();
}

Polinom Polinom::operator+(const Polinom& other) const {
  const std::vector<float>& left = koeficijenti;
  const std::vector<float>& right = other.koeficijenti;
  Polinom result(right.size() < left.size() ? *this : other);
  std::size_t shorter = right.size() < left.size() ? right.size() : left.size();
  for (std::size_t i = 0; i < shorter; ++i) result.koeficijenti[i] = add(right[i], left[i]);
  return result;
}

Polinom Polinom::operator-(const Polinom& other) const {
  const std::vector<float>& left = koeficijenti;
  const std::vector<float>& right = other.koeficijenti;
  Polinom result;
  std::size_t longer = left.size() < right.size() ? right.size() : left.size();
  result.koeficijenti.resize(longer);
  for (std::size_t i = 0; i < longer; ++i) {
    // A missing coefficient is a zero operand, not a skipped one: 0 - r keeps r's NaN sign.
    float l = i < left.size() ? left[i] : 0.0f;
    float r = i < right.size() ? right[i] : 0.0f;
    result.koeficijenti[i] = subtract(l, r);
  }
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
