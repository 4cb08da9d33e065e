#pragma once

#include <cstddef>

// Writes k as printf("%g", (double)k) does: 6 significant digits, rounded from the exact binary
// value with ties to even, trailing zeros dropped, "nan"/"-nan"/"inf"/"-inf" for the rest.
// Returns the end of the text, which is at most 12 characters ("-1.17549e-38"); the function may
// store scratch bytes past the end, but never more than kMestoZaBroj bytes from cilj.
char* zapisiBroj(char* cilj, float k);

inline constexpr std::size_t kMestoZaBroj = 16;
