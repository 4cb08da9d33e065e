// Released values kept for reuse: a session of a million small statements would otherwise go
// through the allocator for every name and every temporary polynomial.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <typename T>
class Spares {
 public:
  static constexpr std::size_t kKeep = 16;

  Spares() { kept_.reserve(kKeep); }

  // An object to reuse, or a new one; its contents are the caller's to overwrite.
  T* take() {
    if (kept_.empty()) return new T();
    T* spare = kept_.back().release();
    kept_.pop_back();
    return spare;
  }

  // Takes the object back; only small ones are kept, so spares never hold much memory.
  void give(T* object, std::size_t bytesHeld) {
    if (kept_.size() < kKeep && bytesHeld <= kMaxBytes)
      kept_.emplace_back(object);
    else
      delete object;
  }

 private:
  static constexpr std::size_t kMaxBytes = 1024;
  std::vector<std::unique_ptr<T>> kept_;
};
