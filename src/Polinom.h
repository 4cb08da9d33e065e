// A polynomial in x with single-precision coefficients, constant term first.
//
// The text form of a result: `zapisi` (Polinom.cpp) writes the terms, leaving out the zero ones,
// with the '+', the 'x' and the power; each coefficient's digits come from `zapisiBroj`
// (float_text.cpp); `stampajIstinu` (akcije.cpp) writes "True" and "False"; `Izlaz`
// (output.h) ends each line and writes it. bench/gen.cpp models the same text through
// std::to_chars, to check the program's output on the workloads.
#pragma once

#include <cstddef>
#include <vector>

#include "koeficijent.h"

class Izlaz;

class Polinom {
 public:
  // Appends k as the coefficient of the next higher power.
  void dodajkoef(Koeficijent k) { koeficijenti.push_back(k); }

  // Writes the text form and a line end to standard output.
  void stampajPolinom() const;
  // Writes the text form alone.
  void zapisi(Izlaz& cilj) const;

  // The same length and every coefficient equal, so a NaN equals nothing.
  bool jednakoSa(const Polinom& drugi) const;

  // The arithmetic that the program uses, on a value that is not needed afterwards, which
  // becomes the result: no new polynomial is made, and storage is allocated only when the
  // value grows.
  Polinom& operator+=(const Polinom& drugi);
  Polinom& operator-=(const Polinom& drugi);
  void promeniZnak();

  // The same arithmetic making a new polynomial and leaving the operands as they are: a copy,
  // then the in-place form. The program calls the in-place forms; these stay as the class's
  // interface, for the tests, which hold both forms to the same results. (The in-place forms
  // are the device, measured against these in bench/README.md.)
  Polinom operator+(const Polinom& drugi) const;
  Polinom operator-(const Polinom& drugi) const;
  Polinom unarniMinus() const;

  // Empties the value but keeps its storage, for reuse.
  void isprazni() { koeficijenti.clear(); }
  std::size_t zauzetoBajtova() const { return koeficijenti.capacity() * sizeof(Koeficijent); }

  // The coefficients, for the tests; the program reads them only through the text form.
  const std::vector<Koeficijent>& koef() const { return koeficijenti; }

 private:
  // Element i is the coefficient of x^i; trailing zeros are kept and count for equality.
  std::vector<Koeficijent> koeficijenti;
};
