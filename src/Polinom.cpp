#include "Polinom.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "float_text.h"
#include "output.h"

namespace {

// '+', the widest %g of a float ("-1.17549e-38"), "x^" and a 20-digit power.
constexpr std::size_t kMaxTermLength = 48;

// When both operands are NaN the hardware keeps the first one, but which operand comes first
// is the compiler's choice; the sign of a NaN shows in the output, so it is chosen here: a NaN
// first operand is the result. The test is made on the bits because the compiler vectorizes
// that, and not a floating-point comparison.
float keepFirstNan(float first, float result) {
  auto bits = std::bit_cast<std::uint32_t>(first);
  std::uint32_t nan = (bits & 0x7fffffffu) > 0x7f800000u ? ~0u : 0u;
  return std::bit_cast<float>((bits & nan) | (std::bit_cast<std::uint32_t>(result) & ~nan));
}
float add(float first, float second) { return keepFirstNan(first, first + second); }
float subtract(float first, float second) { return keepFirstNan(first, first - second); }

char* writeTerm(char* p, float k, std::size_t power) {
  if (power > 0 && k > 0) *p++ = '+';
  if (k != 1 || power == 0) p = writeFloatG6(p, k);
  if (power > 0) *p++ = 'x';
  if (power > 1) {
    *p++ = '^';
    p = std::to_chars(p, p + 20, power).ptr;
  }
  return p;
}

using Koef = std::vector<float>;

// `into` is the longer operand or a copy of it (the right one when the lengths are equal);
// element i of the shorter length becomes right[i] + left[i].
void sumInto(Koef& into, const Koef& left, const Koef& right) {
  std::size_t shorter = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < shorter; ++i) into[i] = add(right[i], left[i]);
}

// `into` is the longer operand or a copy of it; a coefficient an operand lacks counts as 0.
void differenceInto(Koef& into, const Koef& left, const Koef& right) {
  std::size_t shorter = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < shorter; ++i) into[i] = subtract(left[i], right[i]);
  // 0 - r rather than -r: it keeps the sign of a NaN and gives +0 for a zero.
  for (std::size_t i = shorter; i < right.size(); ++i) into[i] = subtract(0.0f, right[i]);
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

bool Polinom::zbirIzDesnog(const Polinom& left, const Polinom& right) {
  return !(right.koeficijenti.size() < left.koeficijenti.size());
}

bool Polinom::razlikaIzDesnog(const Polinom& left, const Polinom& right) {
  return left.koeficijenti.size() < right.koeficijenti.size();
}

void Polinom::saberiU(Polinom& into, const Polinom& left, const Polinom& right) {
  sumInto(into.koeficijenti, left.koeficijenti, right.koeficijenti);
}

void Polinom::oduzmiU(Polinom& into, const Polinom& left, const Polinom& right) {
  differenceInto(into.koeficijenti, left.koeficijenti, right.koeficijenti);
}

Polinom Polinom::operator+(const Polinom& other) const {
  Polinom result(zbirIzDesnog(*this, other) ? other : *this);
  saberiU(result, *this, other);
  return result;
}

Polinom Polinom::operator-(const Polinom& other) const {
  Polinom result(razlikaIzDesnog(*this, other) ? other : *this);
  oduzmiU(result, *this, other);
  return result;
}

Polinom Polinom::unarniMinus() const {
  Polinom result(*this);
  return std::move(result.promeniZnak());
}

Polinom& Polinom::zbirNaMestu(Polinom& left, Polinom& right) {
  Polinom& into = zbirIzDesnog(left, right) ? right : left;
  saberiU(into, left, right);
  return into;
}

Polinom& Polinom::razlikaNaMestu(Polinom& left, Polinom& right) {
  Polinom& into = razlikaIzDesnog(left, right) ? right : left;
  oduzmiU(into, left, right);
  return into;
}

Polinom& Polinom::promeniZnak() {
  for (float& k : koeficijenti) k = -k;
  return *this;
}

bool Polinom::jednakoSa(const Polinom& other) const {
  if (koeficijenti.size() != other.koeficijenti.size()) return false;
  for (std::size_t i = 0; i < koeficijenti.size(); ++i)
    if (!(koeficijenti[i] == other.koeficijenti[i])) return false;
  return true;
}
