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
float saberiKoef(float prvi, float drugi) { return std::isnan(prvi) ? prvi : prvi + drugi; }
float oduzmiKoef(float prvi, float drugi) { return std::isnan(prvi) ? prvi : prvi - drugi; }

// '+', the widest text of a float with its scratch bytes, "x^" and the digits of the largest
// power.
constexpr std::size_t kNajduziClan = 1 + kFloatG6Room + 2 + 20;

// One term of power `stepen` with the non-zero coefficient k: the constant as its number alone,
// a higher power with '+' before a positive number and no number for exactly 1.
char* zapisiClan(char* p, float k, std::size_t stepen) {
  if (stepen == 0) return writeFloatG6(p, k);
  if (k > 0) *p++ = '+';
  if (k != 1) p = writeFloatG6(p, k);
  *p++ = 'x';
  if (stepen > 1) {
    *p++ = '^';
    p = std::to_chars(p, p + 20, stepen).ptr;
  }
  return p;
}

}  // namespace

void Polinom::zapisi(Izlaz& cilj) const {
  for (std::size_t stepen = 0; stepen < koeficijenti.size(); ++stepen) {
    float k = koeficijenti[stepen];
    if (k == 0) continue;  // either sign of zero; a NaN is written
    cilj.zauzmi(zapisiClan(cilj.mesto(kNajduziClan), k, stepen));
  }
}

void Polinom::stampajPolinom() const {
  zapisi(izlaz);
  izlaz.zavrsiRed();
}

// The result starts as the longer operand, the right one when the lengths are equal; below the
// shorter length element i is right[i] + left[i].
Polinom Polinom::operator+(const Polinom& drugi) const {
  const std::vector<float>& levi = koeficijenti;
  const std::vector<float>& desni = drugi.koeficijenti;
  Polinom rezultat(desni.size() < levi.size() ? *this : drugi);
  std::size_t kraci = std::min(levi.size(), desni.size());
  for (std::size_t i = 0; i < kraci; ++i) rezultat.koeficijenti[i] = saberiKoef(desni[i], levi[i]);
  return rezultat;
}

// The result starts as the longer operand, the left one when the lengths are equal; a
// coefficient that an operand lacks counts as 0.
Polinom Polinom::operator-(const Polinom& drugi) const {
  const std::vector<float>& levi = koeficijenti;
  const std::vector<float>& desni = drugi.koeficijenti;
  Polinom rezultat(levi.size() < desni.size() ? drugi : *this);
  std::size_t kraci = std::min(levi.size(), desni.size());
  for (std::size_t i = 0; i < kraci; ++i) rezultat.koeficijenti[i] = oduzmiKoef(levi[i], desni[i]);
  // 0 - r rather than -r: it keeps the sign of a NaN and gives +0 for a zero.
  for (std::size_t i = kraci; i < desni.size(); ++i)
    rezultat.koeficijenti[i] = oduzmiKoef(0.0f, desni[i]);
  return rezultat;
}

Polinom Polinom::unarniMinus() const {
  Polinom rezultat(*this);
  for (float& k : rezultat.koeficijenti) k = -k;
  return rezultat;
}

bool Polinom::jednakoSa(const Polinom& drugi) const {
  if (koeficijenti.size() != drugi.koeficijenti.size()) return false;
  for (std::size_t i = 0; i < koeficijenti.size(); ++i)
    if (!(koeficijenti[i] == drugi.koeficijenti[i])) return false;
  return true;
}
