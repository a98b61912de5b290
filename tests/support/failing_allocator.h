// An allocator that refuses one allocation of the program's own on purpose:
// the Nth at or above a chosen size, counted from the moment it is armed.
// Our code's operator new and new[] (every form) and its direct calls of
// malloc, calloc and realloc are counted; the toolkit's and the system
// libraries' own allocations are not, since those libraries do not promise
// to survive a refusal. "Our code" is the test program itself and the
// suite's shared libraries (stitcherRyn, kafre, panoRyn) for new, and the
// test program alone for the malloc family: the libraries' edge filter ends
// the process when its malloc fails, by design.
//
// A refused new throws std::bad_alloc (a nothrow new returns null); a
// refused malloc returns null with errno ENOMEM. Everything else goes to the
// process's allocator as before (the sanitizer's, in the sanitizer build).
//
// A program that uses it links tests/support/failing_allocator.cpp (the
// ryn_failing_allocator object library), so that its replacements are the
// program's. It cannot share a program with heap_meter.cpp, which replaces
// malloc too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtest::failing_allocator {

// From now on counts our allocations of at least minBytes, starting from 0,
// and refuses the failNth of them (1 is the first); 0 only counts. With
// printStack the refused one's call stack goes to the standard error stream.
void Arm(std::size_t minBytes, std::uint64_t failNth, bool printStack = false);
// Counts an allocation of bytes that our code has another library make for
// it (the toolkit's pictures behind the class library's bitmaps) as one of
// ours; true when it is the one to refuse, which the caller then fails as
// that library fails when memory runs out.
bool Refuses(std::size_t bytes);
// Counts and refuses nothing more.
void Disarm();
// Our allocations of at least the armed size seen since Arm.
std::uint64_t Counted();
// Whether the armed one has been refused, and its size.
bool Refused();
std::size_t RefusedBytes();
// The refused allocation's caller as "module+0xoffset (symbol)", for a
// report; empty while none was refused.
std::string RefusedCaller();
// Whether the refused allocation was made by the shared library whose file
// name starts with library ("libpanoRyn").
bool RefusedIn(const char* library);

}  // namespace rtest::failing_allocator
