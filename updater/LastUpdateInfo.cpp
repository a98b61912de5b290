#include "updater/LastUpdateInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "files/InputFile.h"

#include "updater/StringTokenizer.h"

namespace ryn::updater {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Every number needs a digit and a separator, and all of them stand on one
// line, which is read in one piece of at most 998 characters: a count above
// this cannot be a real description, and is never allocated.
long long MaxCount(long long fileSize) {
  const long long perLine = (StringTokenizer::kPieceLength + 1) / 2;
  const long long perSize = (fileSize + 1) / 2;
  return perLine < perSize ? perLine : perSize;
}

}  // namespace

bool LastUpdateInfo::Read(const std::string& path) {
  // A FIFO left in the folder is refused without stalling the check.
  files::InputFile input = files::InputFile::Open(path);
  const long long size = static_cast<long long>(input.Size());
  std::unique_ptr<std::FILE, FileCloser> file(input.ReleaseAsStream());
  if (!file) return false;
  try {
    StringTokenizer tokens(file.get());
    tokens.NextLine();
    tokens.NextToken();
    const int newCurrent = tokens.NextInteger();
    tokens.NextLine();
    tokens.NextToken();
    const int count = tokens.NextInteger();
    if (count < 0 || count > MaxCount(size)) return false;
    std::vector<int> newNumbers;
    if (count > 0) {
      newNumbers.reserve(static_cast<size_t>(count));
      tokens.NextLine();
      for (int i = 0; i < count; ++i) newNumbers.push_back(tokens.NextInteger());
    }
    current = newCurrent;
    numbers = std::move(newNumbers);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int LastUpdateInfo::CountNewer(int localNumber) const {
  if (localNumber >= current) return 0;
  const int count = static_cast<int>(numbers.size());
  for (int i = count - 1; i >= 0; --i)
    if (numbers[static_cast<size_t>(i)] <= localNumber) return count - i;
  return count + 1;
}

}  // namespace ryn::updater
