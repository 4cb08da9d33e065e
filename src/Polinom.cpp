#include "Polinom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "float_text.h"
#include "output.h"

namespace {

// When both operands are NaN the hardware keeps the first one, but which operand comes first
// is the compiler's choice; the sign of a NaN shows in the output, so it is chosen here: a NaN
// first operand is the result.
Koeficijent saberiKoef(Koeficijent prvi, Koeficijent drugi) {
  return std::isnan(prvi) ? prvi : prvi + drugi;
}
Koeficijent oduzmiKoef(Koeficijent prvi, Koeficijent drugi) {
  return std::isnan(prvi) ? prvi : prvi - drugi;
}

// The digits of the largest power, that of std::size_t.
constexpr std::size_t kCifaraStepena = 20;

// '+', the widest text of a coefficient with its scratch bytes, "x^" and the digits of the largest
// power.
constexpr std::size_t kNajduziClan = 1 + kMestoZaBroj + 2 + kCifaraStepena;

// The decimal digits of a term's power, counted up with the index rather than converted for
// every term. They are kept from the array's first byte, so that the text is copied as the
// whole array, in bounds, and only its digits are counted.
class CifreStepena {
 public:
  // The next power: the last digit goes up and nines carry; all nines gain a digit.
  void uvecaj() {
    std::size_t i = duzina_;
    while (i > 0 && cifre_[i - 1] == '9') cifre_[--i] = '0';
    if (i > 0) {
      ++cifre_[i - 1];
    } else {
      cifre_[0] = '1';
      cifre_[duzina_++] = '0';
    }
  }
  // Stores sizeof cifre_ bytes at p; the text is the first duzina_ of them.
  char* zapisi(char* p) const {
    std::memcpy(p, cifre_, sizeof cifre_);
    return p + duzina_;
  }

 private:
  char cifre_[kCifaraStepena] = {'0'};
  std::size_t duzina_ = 1;
};

// The term of a non-zero coefficient k at power `stepen`, whose digits are `cifre`: the
// constant is its number alone; a higher power has '+' before a positive number and no number
// for exactly 1.
char* zapisiClan(char* p, Koeficijent k, std::size_t stepen, const CifreStepena& cifre) {
  if (stepen == 0) return zapisiBroj(p, k);
  // The '+' is stored always and counted only before a positive number: the signs of
  // coefficients follow no pattern that a branch could learn.
  *p = '+';
  p += k > 0 ? 1 : 0;
  if (k != 1) p = zapisiBroj(p, k);
  *p++ = 'x';
  if (stepen > 1) {
    *p++ = '^';
    p = cifre.zapisi(p);
  }
  return p;
}

}  // namespace

// A term whose coefficient is zero (either sign) is left out; a NaN is written.
void Polinom::zapisi(Izlaz& cilj) const {
  const std::vector<Koeficijent>& k = koeficijenti;
  CifreStepena cifre;
  for (std::size_t stepen = 0; stepen < k.size(); ++stepen, cifre.uvecaj())
    if (k[stepen] != 0)
      cilj.zauzmi(zapisiClan(cilj.prostorZa(kNajduziClan), k[stepen], stepen, cifre));
}

void Polinom::stampajPolinom() const {
  zapisi(izlaz);
  izlaz.zavrsiRed();
}

Polinom Polinom::operator+(const Polinom& drugi) const {
  Polinom rezultat(*this);
  return rezultat += drugi;
}

Polinom Polinom::operator-(const Polinom& drugi) const {
  Polinom rezultat(*this);
  return rezultat -= drugi;
}

Polinom Polinom::unarniMinus() const {
  Polinom rezultat(*this);
  rezultat.promeniZnak();
  return rezultat;
}

// The result has the longer operand's length: below the shorter one element i is
// right[i] + left[i], above it the longer operand's terms are carried over unchanged.
Polinom& Polinom::operator+=(const Polinom& drugi) {
  const std::vector<Koeficijent>& desni = drugi.koeficijenti;
  std::size_t kraci = std::min(koeficijenti.size(), desni.size());
  for (std::size_t i = 0; i < kraci; ++i) koeficijenti[i] = saberiKoef(desni[i], koeficijenti[i]);
  koeficijenti.insert(koeficijenti.end(), desni.begin() + static_cast<std::ptrdiff_t>(kraci),
                      desni.end());
  return *this;
}

// The result has the longer operand's length; a coefficient that an operand lacks counts as 0.
Polinom& Polinom::operator-=(const Polinom& drugi) {
  const std::vector<Koeficijent>& desni = drugi.koeficijenti;
  std::size_t kraci = std::min(koeficijenti.size(), desni.size());
  for (std::size_t i = 0; i < kraci; ++i) koeficijenti[i] = oduzmiKoef(koeficijenti[i], desni[i]);
  // 0 - r rather than -r: it keeps the sign of a NaN and gives +0 for a zero.
  for (std::size_t i = kraci; i < desni.size(); ++i)
    koeficijenti.push_back(oduzmiKoef(Koeficijent{0}, desni[i]));
  return *this;
}

void Polinom::promeniZnak() {
  for (Koeficijent& k : koeficijenti) k = -k;
}

bool Polinom::jednakoSa(const Polinom& drugi) const {
  if (koeficijenti.size() != drugi.koeficijenti.size()) return false;
  for (std::size_t i = 0; i < koeficijenti.size(); ++i)
    if (!(koeficijenti[i] == drugi.koeficijenti[i])) return false;
  return true;
}
