// The variables by name: open addressing over a hash of the name's bytes, linear probing, at
// most half full. Each variable is an entry of its own on the heap, so that growing the table
// moves only pointers and a value that a statement borrows stays where it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Polinom.h"

class TabelaPromenljivih {
 public:
  // The variable of that name, made empty when there is none yet.
  Polinom& operator[](std::string&& ime) {
    std::uint64_t h = hes(ime);
    std::size_t i = mesto(ime, h);
    if (mesta_[i].unos != nullptr) return mesta_[i].unos->vrednost;
    mesta_[i] = Mesto{h, std::make_unique<Unos>(Unos{std::move(ime), Polinom{}})};
    Polinom& nova = mesta_[i].unos->vrednost;
    if (2 * ++broj_ > mesta_.size()) povecaj();
    return nova;
  }

  // The variable of that name, or nullptr.
  Polinom* nadji(std::string_view ime) {
    Mesto& m = mesta_[mesto(ime, hes(ime))];
    return m.unos == nullptr ? nullptr : &m.unos->vrednost;
  }

 private:
  struct Unos {
    std::string ime;
    Polinom vrednost;
  };
  struct Mesto {
    std::uint64_t hes = 0;
    std::unique_ptr<Unos> unos;  // nullptr: a free place
  };

  // Words of eight bytes, each mixed in by a multiply. A long name goes four words at a time
  // in four lanes of their own first, so that it does not wait on one chain of multiplies.
  static std::uint64_t hes(std::string_view ime) {
    std::uint64_t h = ime.size();
    std::size_t i = 0;
    if (ime.size() >= 32) {
      std::uint64_t trake[4] = {h, 1, 2, 3};
      for (; i + 32 <= ime.size(); i += 32)
        for (std::size_t t = 0; t < 4; ++t)
          trake[t] = umesaj(trake[t], rec(ime.data() + i + 8 * t));
      h = trake[0];
      for (std::size_t t = 1; t < 4; ++t) h = umesaj(h, trake[t]);
    }
    for (; i + 8 <= ime.size(); i += 8) h = umesaj(h, rec(ime.data() + i));
    std::uint64_t ostatak = 0;
    std::memcpy(&ostatak, ime.data() + i, ime.size() - i);
    h = umesaj(h, ostatak);
    return h ^ (h >> 32);
  }
  static std::uint64_t rec(const char* p) {
    std::uint64_t r;
    std::memcpy(&r, p, sizeof r);
    return r;
  }
  static std::uint64_t umesaj(std::uint64_t h, std::uint64_t r) {
    h = (h ^ r) * 0x9E3779B97F4A7C15u;
    return h ^ (h >> 29);
  }

  // The place of the name: where it is, or the free place where it would go.
  std::size_t mesto(std::string_view ime, std::uint64_t h) const {
    std::size_t maska = mesta_.size() - 1;
    for (std::size_t i = h & maska;; i = (i + 1) & maska) {
      const Mesto& m = mesta_[i];
      if (m.unos == nullptr || (m.hes == h && m.unos->ime == ime)) return i;
    }
  }

  void povecaj() {
    std::vector<Mesto> stara(mesta_.size() * 2);
    std::swap(stara, mesta_);
    std::size_t maska = mesta_.size() - 1;
    for (Mesto& m : stara) {
      if (m.unos == nullptr) continue;
      std::size_t i = m.hes & maska;
      while (mesta_[i].unos != nullptr) i = (i + 1) & maska;
      mesta_[i] = std::move(m);
    }
  }

  std::vector<Mesto> mesta_ = std::vector<Mesto>(16);
  std::size_t broj_ = 0;
};
