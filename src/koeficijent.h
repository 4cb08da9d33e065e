// The type of every coefficient and number of the language.
#pragma once

// Single precision: the scanner narrows each number to it, the arithmetic is done in it, and
// the text form writes it to 6 significant digits (float_text.h takes it by value as a float).
using Koeficijent = float;
