// The variables by name: open addressing over a power-of-two array of slots, each owning one
// variable (its name and value) on the heap. A value keeps its address while the table
// grows, so a statement may hold on to one variable's value while it adds another.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Polinom.h"

class NameTable {
 public:
  NameTable();

  struct Found {
    Polinom* value;
    bool added;
  };

  // The value of the variable `name`, or nullptr when there is none.
  Polinom* find(std::string_view name) const;

  // The value of the variable `name`, added empty when there is none. The text of `name` is
  // taken only when the variable is added.
  Found findOrAdd(std::string&& name) {
    if (Polinom* value = find(name)) return {value, false};
    return {add(std::move(name)), true};
  }

  std::size_t size() const { return count_; }

 private:
  struct Variable {
    explicit Variable(std::string&& text) : name(std::move(text)) {}
    std::string name;
    Polinom value;
  };
  // An empty slot holds nullptr. The slot holds no hash: a variable costs one pointer in the
  // array, and a name is compared only after its length matches.
  using Slot = std::unique_ptr<Variable>;

  // The variable's value for `key` (one of the key types in name_table.cpp), or nullptr.
  template <typename Key>
  Polinom* probe(const Key& key) const;
  // find() for a name that no short key covers.
  Polinom* findOther(std::string_view name) const;
  // Adds a variable that is not in the table yet.
  Polinom* add(std::string&& name);
  void grow();

  std::unique_ptr<Slot[]> slots_;
  std::size_t capacity_ = 0;  // a power of two
  unsigned shift_ = 0;        // 64 - log2(capacity_): a hash's top bits pick the first slot
  std::size_t count_ = 0;
};
