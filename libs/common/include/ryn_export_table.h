// Decorated export names of the suite's shared libraries, and the argument-byte
// rule they encode, so declarations can be checked against the tables at
// compile time.
#pragma once

#include <cstddef>
#include <type_traits>

struct RynExport {
  const char* name;       // plain symbol name
  const char* decorated;  // "_" name "@" argBytes, as the stitcher binds it
  int argBytes;
};

namespace ryn_export_detail {

template <class F>
struct ArgBytes;

template <class R, class... Args>
struct ArgBytes<R(Args...)> {
  static constexpr int value =
      (0 + ... + (std::is_same_v<std::remove_cv_t<Args>, double> ? 8 : 4));
};

template <class R, class... Args>
struct ArgBytes<R(Args...) noexcept> : ArgBytes<R(Args...)> {};

template <class R, class... Args>
struct ArgBytes<R (*)(Args...)> : ArgBytes<R(Args...)> {};

template <class R, class... Args>
struct ArgBytes<R (*)(Args...) noexcept> : ArgBytes<R(Args...)> {};

constexpr bool equal(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace ryn_export_detail

// Bytes the 32-bit callee pops: 8 per double, 4 per any other argument.
// F is a function type or a pointer to one, e.g. decltype(&someExport).
template <class F>
constexpr int rynArgBytes() {
  return ryn_export_detail::ArgBytes<std::remove_cv_t<F>>::value;
}

// True when decorated spells "_" + name + "@" + argBytes.
constexpr bool rynDecorationMatches(const char* decorated, const char* name, int argBytes) {
  if (*decorated++ != '_') return false;
  while (*name != '\0') {
    if (*decorated++ != *name++) return false;
  }
  if (*decorated++ != '@') return false;
  if (argBytes < 0) return false;
  char digits[12] = {};
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + argBytes % 10);
    argBytes /= 10;
  } while (argBytes != 0);
  while (n > 0) {
    if (*decorated++ != digits[--n]) return false;
  }
  return *decorated == '\0';
}

// The table entry for a plain name, or nullptr.
template <std::size_t N>
constexpr const RynExport* rynFindExport(const RynExport (&table)[N], const char* name) {
  for (const RynExport& e : table) {
    if (ryn_export_detail::equal(e.name, name)) return &e;
  }
  return nullptr;
}
