// Little-endian field writer and a reader that never reads past its bytes:
// every record of the document goes through these two.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ryn::roomsmith {

class ByteWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void I32(std::int32_t v) { Raw(&v, 4); }
  void U32(std::uint32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }
  void Append(const std::vector<std::uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }

 private:
  static_assert(sizeof(float) == 4 && sizeof(double) == 8);
  void Raw(const void* v, std::size_t n) {
    // The host is little-endian (x86-64, arm64 Linux), as the file is.
    const auto* p = static_cast<const std::uint8_t*>(v);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  std::vector<std::uint8_t> bytes_;
};

// Reads fields in order; the first read past the end, or a Fail, makes
// every later read answer zero and Ok() false, so a parser can check once
// per record and stop without ever touching memory beyond the input.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t U8() { std::uint8_t v = 0; Raw(&v, 1); return v; }
  std::int32_t I32() { std::int32_t v = 0; Raw(&v, 4); return v; }
  std::uint32_t U32() { std::uint32_t v = 0; Raw(&v, 4); return v; }
  float F32() { float v = 0; Raw(&v, 4); CheckFinite(v); return v; }
  double F64() { double v = 0; Raw(&v, 8); CheckFinite(v); return v; }

  // From here on an infinite or NaN number is a damaged input: no field of
  // the records read under it can use one.
  void RequireFinite(bool on) { requireFinite_ = on; }

  std::size_t Left() const { return ok_ ? size_ - position_ : 0; }
  std::size_t Position() const { return position_; }
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  // Marks the input bad with the first reason given.
  void Fail(std::string reason) {
    if (ok_) error_ = std::move(reason);
    ok_ = false;
  }
  // A count the bytes left cannot hold: the input ends before the records it
  // announces, unless the count itself is impossible (negative).
  void FailCount(std::int64_t count, std::string reason) {
    if (ok_ && count >= 0) endedEarly_ = true;
    Fail(std::move(reason));
  }
  // Whether the first failure was the input running out: a file cut off,
  // rather than one whose bytes make no sense.
  bool EndedEarly() const { return endedEarly_; }

 private:
  void Raw(void* v, std::size_t n) {
    if (!ok_) return;
    if (size_ - position_ < n) {
      endedEarly_ = true;
      Fail("the file ends early");
      return;
    }
    std::memcpy(v, data_ + position_, n);
    position_ += n;
  }
  template <typename T>
  void CheckFinite(T& v) {
    if (requireFinite_ && ok_ && !std::isfinite(v)) {
      Fail("a number is not finite");
      v = 0;
    }
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  bool ok_ = true;
  bool requireFinite_ = false;
  bool endedEarly_ = false;
  std::string error_;
};

}  // namespace ryn::roomsmith
