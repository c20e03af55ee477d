#pragma once
// How a fuzz target stops on a broken invariant: a trap, which libFuzzer reports as a crash and
// saves with the input that caused it.

namespace vexa::fuzz {

inline void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace vexa::fuzz
