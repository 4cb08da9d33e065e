// Released objects kept for reuse: a session of a million small statements would otherwise go
// through the allocator for every name and every temporary polynomial. The pools are made
// before main, where a failed allocation could not be reported, so they allocate only in use.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <typename T>
class Rezerve {
 public:
  static constexpr std::size_t kNajvise = 16;

  // An object to reuse, or a new one; its contents are the caller's to overwrite.
  T* izdaj() {
    if (cuvane_.empty()) return new T();
    T* rezerva = cuvane_.back().release();
    cuvane_.pop_back();
    return rezerva;
  }

  // Takes the object back; only small ones are kept, so the spares never hold much memory.
  void vrati(T* objekat, std::size_t zauzetoBajtova) {
    if (cuvane_.size() < kNajvise && zauzetoBajtova <= kNajviseBajtova)
      cuvane_.emplace_back(objekat);
    else
      delete objekat;
  }

 private:
  static constexpr std::size_t kNajviseBajtova = 1024;
  std::vector<std::unique_ptr<T>> cuvane_;
};
