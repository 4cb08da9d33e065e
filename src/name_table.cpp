#include "name_table.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Filled to at most three quarters: probe runs stay short, and a variable costs 11 to 21
// bytes of slots on top of its own 64.
constexpr std::size_t kFirstCapacity = 16;

// The slot index comes from the top bits, which the final multiply mixes best; the length
// keeps names of different lengths with the same words apart.
std::uint64_t spread(std::uint64_t bits, std::size_t length) {
  constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15;  // odd, and its bits are irregular
  return (bits + length) * kSpread;
}

// A name of W to 2W bytes, as its first and last W bytes, which overlap when it is shorter
// than 2W: hashed and compared with two loads a side and no library call. Most names of a
// session are this short.
template <std::size_t W>
class Ends {
 public:
  explicit Ends(std::string_view name)
      : head_(load(name.data())), tail_(load(name.data() + name.size() - W)), size_(name.size()) {}

  std::uint64_t hash() const {
    constexpr std::uint64_t kFold = 0xC2B2AE3D27D4EB4F;
    return spread(head_ * kFold ^ tail_, size_);
  }

  bool matches(const std::string& stored) const {
    return stored.size() == size_ && load(stored.data()) == head_ &&
           load(stored.data() + size_ - W) == tail_;
  }

 private:
  static std::uint64_t load(const char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, W);
    return v;
  }

  std::uint64_t head_;
  std::uint64_t tail_;
  std::size_t size_;
};

// Any other name (longer than 16 bytes, or shorter than 2), through the library. Every byte
// is hashed, so names that share a long prefix still spread.
class WholeName {
 public:
  explicit WholeName(std::string_view name) : name_(name) {}

  std::uint64_t hash() const { return spread(std::hash<std::string_view>()(name_), name_.size()); }

  // Long names that share a prefix mostly differ near their end, so the end is compared
  // first: a probe that meets another such name costs 16 bytes, not the whole name.
  bool matches(const std::string& stored) const {
    std::size_t n = name_.size();
    if (stored.size() != n) return false;
    if (n > kEnd && std::memcmp(stored.data() + n - kEnd, name_.data() + n - kEnd, kEnd) != 0)
      return false;
    return std::memcmp(stored.data(), name_.data(), n) == 0;
  }

 private:
  static constexpr std::size_t kEnd = 16;
  std::string_view name_;
};

// The width W of the short key for a name of `length` bytes, or 0 for a whole-name key: the
// one place that decides, so that a name is always hashed the same.
std::size_t keyWidth(std::size_t length) {
  if (length - 8 <= 8) return 8;
  if (length - 4 < 4) return 4;
  if (length - 2 < 2) return 2;
  return 0;
}

std::uint64_t hashOf(std::string_view name) {
  switch (keyWidth(name.size())) {
    case 8:
      return Ends<8>(name).hash();
    case 4:
      return Ends<4>(name).hash();
    case 2:
      return Ends<2>(name).hash();
    default:
      return WholeName(name).hash();
  }
}

}  // namespace

// The first slots are there from the start, so that a lookup never has to ask whether there
// are any.
NameTable::NameTable()
    : slots_(std::make_unique<Slot[]>(kFirstCapacity)),
      capacity_(kFirstCapacity),
      shift_(64 - std::countr_zero(kFirstCapacity)) {}

Polinom* NameTable::find(std::string_view name) const {
  switch (keyWidth(name.size())) {
    case 8:
      return probe(Ends<8>(name));
    case 4:
      return probe(Ends<4>(name));
    case 2:
      return probe(Ends<2>(name));
    default:
      return findOther(name);
  }
}

// Out of line, so that only this path sets up the stack frame that its library calls need.
Polinom* NameTable::findOther(std::string_view name) const { return probe(WholeName(name)); }

template <typename Key>
Polinom* NameTable::probe(const Key& key) const {
  std::size_t mask = capacity_ - 1;
  for (std::size_t i = key.hash() >> shift_; slots_[i]; i = (i + 1) & mask)
    if (key.matches(slots_[i]->name)) return &slots_[i]->value;
  return nullptr;
}

Polinom* NameTable::add(std::string&& name) {
  if (4 * (count_ + 1) > 3 * capacity_) grow();
  std::size_t mask = capacity_ - 1;
  std::size_t i = hashOf(name) >> shift_;
  while (slots_[i]) i = (i + 1) & mask;
  slots_[i] = std::make_unique<Variable>(std::move(name));
  ++count_;
  return &slots_[i]->value;
}

// Builds the doubled array completely before it replaces the old one, so that running out of
// memory here leaves the table as it was.
void NameTable::grow() {
  std::size_t capacity = 2 * capacity_;
  auto slots = std::make_unique<Slot[]>(capacity);
  auto shift = static_cast<unsigned>(64 - std::countr_zero(capacity));
  std::size_t mask = capacity - 1;
  for (std::size_t k = 0; k < capacity_; ++k) {
    if (!slots_[k]) continue;
    std::size_t i = hashOf(slots_[k]->name) >> shift;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = std::move(slots_[k]);
  }
  slots_ = std::move(slots);
  capacity_ = capacity;
  shift_ = shift;
}
