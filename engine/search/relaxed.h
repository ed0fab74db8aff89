// Lock-free shared tables (transposition table, counter-move history) are read and
// written by every search thread at once. Each field access goes through these two
// helpers: a relaxed atomic access is well-defined under races and compiles to a
// plain move on x86-64, so the tables stay lock-free at no cost.
#pragma once

#include <atomic>

namespace zel {

template <typename T>
inline T relaxed_load(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T>
inline void relaxed_store(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace zel
