// The variables by name: open addressing over a hash of the name's bytes, linear probing, at
// most half full. Each variable is an entry of its own on the heap, so that growing the table
// moves only pointers and a value that a statement borrows stays where it is. The places
// (polja_) are allocated with the first variable, not at static initialisation, where a failure
// could not be reported.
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
    if (polja_.empty()) polja_.resize(kPocetnoPolja);
    std::uint64_t h = hes(ime);
    std::size_t i = poljeZa(ime, h);
    if (polja_[i].unos != nullptr) return polja_[i].unos->vrednost;
    polja_[i] = Polje{h, std::make_unique<Unos>(Unos{std::move(ime), Polinom{}})};
    Polinom& nova = polja_[i].unos->vrednost;
    if (2 * ++broj_ > polja_.size()) povecaj();
    return nova;
  }

  // The variable of that name, or nullptr.
  Polinom* nadji(std::string_view ime) {
    if (polja_.empty()) return nullptr;
    Polje& p = polja_[poljeZa(ime, hes(ime))];
    return p.unos == nullptr ? nullptr : &p.unos->vrednost;
  }

  // The hash of a name: words of eight bytes, each mixed in by a multiply (public, with its
  // parts, for the test that makes two names of the same hash). A long name goes four words at a
  // time in four lanes of their own first, so that it does not wait on one chain of multiplies.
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

 private:
  struct Unos {
    std::string ime;
    Polinom vrednost;
  };
  static constexpr std::size_t kPocetnoPolja = 16;

  struct Polje {
    std::uint64_t hes = 0;
    std::unique_ptr<Unos> unos;  // nullptr: a free place
  };

  // The place of the name: where it is, or the free place where it would go.
  std::size_t poljeZa(std::string_view ime, std::uint64_t h) const {
    std::size_t maska = polja_.size() - 1;
    for (std::size_t i = h & maska;; i = (i + 1) & maska) {
      const Polje& p = polja_[i];
      if (p.unos == nullptr || (p.hes == h && p.unos->ime == ime)) return i;
    }
  }

  void povecaj() {
    std::vector<Polje> stara(polja_.size() * 2);
    std::swap(stara, polja_);
    std::size_t maska = polja_.size() - 1;
    for (Polje& p : stara) {
      if (p.unos == nullptr) continue;
      std::size_t i = p.hes & maska;
      while (polja_[i].unos != nullptr) i = (i + 1) & maska;
      polja_[i] = std::move(p);
    }
  }

  std::vector<Polje> polja_;  // a power of two in size once the first variable is made
  std::size_t broj_ = 0;
};
