// A polynomial in x with single-precision coefficients, constant term first.
#pragma once

#include <cstddef>
#include <vector>

class Izlaz;

class Polinom {
 public:
  Polinom() = default;
  Polinom(const Polinom&) = default;
  Polinom(Polinom&&) noexcept = default;
  Polinom& operator=(const Polinom&) = default;
  Polinom& operator=(Polinom&&) noexcept = default;
  ~Polinom() = default;

  // Appends k as the coefficient of the next higher power.
  void dodajkoef(float k) { koeficijenti.push_back(k); }

  // Writes the text form and a line end to standard output.
  void stampajPolinom() const;
  // Writes the text form alone.
  void zapisi(Izlaz& out) const;

  Polinom operator+(const Polinom& other) const;
  Polinom operator-(const Polinom& other) const;
  Polinom unarniMinus() const;
  bool jednakoSa(const Polinom& other) const;

  // A sum or difference starts from the longer operand; with equal lengths from the right
  // one for a sum and from the left one for a difference. These say whether it is the right.
  static bool zbirIzDesnog(const Polinom& left, const Polinom& right);
  static bool razlikaIzDesnog(const Polinom& left, const Polinom& right);
  // Build the result in `into`, which is that operand itself or a copy of it.
  static void saberiU(Polinom& into, const Polinom& left, const Polinom& right);
  static void oduzmiU(Polinom& into, const Polinom& left, const Polinom& right);

  // The same operations on temporaries that are not needed afterwards: the result is built
  // in one of the operands, without allocating, and that operand is returned.
  static Polinom& zbirNaMestu(Polinom& left, Polinom& right);
  static Polinom& razlikaNaMestu(Polinom& left, Polinom& right);
  Polinom& promeniZnak();

  const std::vector<float>& koef() const { return koeficijenti; }

 private:
  // Element i is the coefficient of x^i; trailing zeros are kept and count for equality.
  std::vector<float> koeficijenti;
};
