// The most an LZW stream of a given length can stand for, as GIF and TIFF
// code it: variable-width codes of at most 12 bits and a table of 4096
// strings. A header that promises more than its codes could ever give is a
// forged or cut-off file, refused before its picture is allocated.
#pragma once

#include <cstdint>

namespace ryn::imagefiles {

// Symbols (GIF pixels, TIFF bytes) that `bytes` bytes of codes stand for at
// most, when the first code is `firstWidth` bits wide and the first string
// the table adds gets the code `firstFreeCode`. The k-th code after a clear
// stands for at most k symbols, since every string the table adds is one
// symbol longer at most than one already there; once the table is full every
// 12-bit code stands for at most 4096. Codes are counted at their narrowest,
// so the bound holds for either format's rule of when codes widen.
std::uint64_t LzwMostSymbols(std::uint64_t bytes, int firstWidth, int firstFreeCode);

}  // namespace ryn::imagefiles
