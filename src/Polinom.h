// A polynomial in x with single-precision coefficients, constant term first.
#pragma once

#include <cstddef>
#include <vector>

class Izlaz;

class Polinom {
 public:
  // Appends k as the coefficient of the next higher power.
  void dodajkoef(float k) { koeficijenti.push_back(k); }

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
  // then the in-place form. The program does not call these. They stay as the plain form that
  // the in-place forms are measured against (bench/README.md), a device kept only while it
  // saves memory; the tests hold both forms to the same results.
  Polinom operator+(const Polinom& drugi) const;
  Polinom operator-(const Polinom& drugi) const;
  Polinom unarniMinus() const;

  // Empties the value but keeps its storage, for reuse.
  void isprazni() { koeficijenti.clear(); }
  std::size_t zauzetoBajtova() const { return koeficijenti.capacity() * sizeof(float); }

  const std::vector<float>& koef() const { return koeficijenti; }

 private:
  // Element i is the coefficient of x^i; trailing zeros are kept and count for equality.
  std::vector<float> koeficijenti;
};
