// The allocator's trim (malloc_trim), which walks every free chunk of every
// arena and gives their whole pages back, timed wherever the program calls
// it: this benchmark's executable defines the entry point in front of the C
// library's, which it then calls. Only calls on the thread that made the
// watch (the window's thread) while a watch lives are kept.
#pragma once

#include <cstddef>
#include <memory>

namespace benchsession {

struct TrimRecord;

class TrimCalls {
 public:
  TrimCalls();
  ~TrimCalls();
  TrimCalls(const TrimCalls&) = delete;
  TrimCalls& operator=(const TrimCalls&) = delete;
  std::size_t Count() const;
  double MedianMs() const;
  double LongestMs() const;

 private:
  std::unique_ptr<TrimRecord> record_;
};

}  // namespace benchsession
