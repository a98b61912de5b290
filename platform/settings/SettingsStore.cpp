#include "settings/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/InputFile.h"

namespace ryn::settings {

namespace {

// Names inside a key folder that are not subkeys. Every key step that starts
// with "values" is written with its first letter escaped, so no subkey can
// ever take one of these names.
constexpr const char* kValuesFile = "values.conf";
constexpr const char* kLockFile = "values.lock";
constexpr const char* kTempPattern = "values.conf.XXXXXX";

// Folder name of one key step. '%' and '/' cannot stand in a file name as
// they are, control characters make names no one can type, and a leading '.'
// would give "." and ".." or hide the folder.
std::string EncodeStep(std::string_view step) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(step.size());
  for (size_t i = 0; i < step.size(); ++i) {
    const auto c = static_cast<unsigned char>(step[i]);
    const bool reservedStart = i == 0 && (c == '.' || step.starts_with("values"));
    if (c == '%' || c == '/' || c < 0x20 || c == 0x7F || reservedStart) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return {};
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with owner-only rights for every folder it has to make.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && !(errno == EEXIST && IsFolder(part))) return false;
  }
  return true;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

enum class FileRead { Ok, Missing, Failed };

// A values file is a few lines of text; one far larger is not ours.
constexpr std::uint64_t kMaxValuesFileBytes = std::uint64_t{16} << 20;

// A pipe or device planted in place of a values file is refused without
// waiting on it, as every outside file is.
FileRead ReadWholeFile(const std::string& path, std::string* text) {
  switch (files::ReadWholeFile(path, kMaxValuesFileBytes, *text)) {
    case files::OpenFailure::None: return FileRead::Ok;
    case files::OpenFailure::Missing: return FileRead::Missing;
    default: return FileRead::Failed;
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Replaces the values file in one step: a reader opens either the old file or
// the new one, and a crash leaves one of the two whole.
bool ReplaceValuesFile(const std::string& folder, const std::string& text) {
  std::string temp = folder + "/" + kTempPattern;
  FileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;
  const bool written = WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  if (!written || rename(temp.c_str(), (folder + "/" + kValuesFile).c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  // The rename itself lasts only once the folder entry reaches the disk.
  FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return true;
}

ValueList::iterator FindValue(ValueList& values, std::string_view name) {
  for (auto it = values.begin(); it != values.end(); ++it)
    if (it->first == name) return it;
  return values.end();
}

// Runs `change` on the key's values while holding the key's lock, and stores
// the list again when `change` says so. The lock only orders writers: readers
// never take it, as the rename keeps every file they open whole.
template <typename Change>
bool ChangeValues(std::string_view keyPath, Change change) {
  const std::string folder = KeyFolder(keyPath);
  if (folder.empty() || !MakeFolders(folder)) return false;
  FileDescriptor lock(open((folder + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return false;
  while (flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) return false;
  std::string text;
  const FileRead read = ReadWholeFile(folder + "/" + kValuesFile, &text);
  if (read == FileRead::Failed) return false;
  ValueList values = ParseValues(text);
  bool store = false;
  if (!change(values, &store)) return false;
  return !store || ReplaceValuesFile(folder, FormatValues(values));
}

void AppendEscaped(std::string& out, std::string_view text, bool isName) {
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      case '=':
        if (isName) out += '\\';
        out += c;
        break;
      default: out += c;
    }
  }
}

char Unescaped(char c) {
  switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case '0': return '\0';
    default: return c;
  }
}

}  // namespace

std::string RootFolder() {
  if (const char* dir = std::getenv(kFolderVariable); dir && *dir) return dir;
  // The base-directory rules say a relative XDG_CONFIG_HOME is to be ignored.
  if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir && dir[0] == '/') return dir;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string KeyFolder(std::string_view keyPath) {
  if (keyPath.ends_with('\\')) keyPath.remove_suffix(1);
  if (keyPath.empty()) return {};
  std::string folder = RootFolder();
  if (folder.empty()) return {};
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (;;) {
    const size_t end = keyPath.find('\\');
    const std::string_view step = keyPath.substr(0, end);
    if (step.empty()) return {};
    folder += '/';
    folder += EncodeStep(step);
    if (end == std::string_view::npos) return folder;
    keyPath.remove_prefix(end + 1);
  }
}

bool CreateKey(std::string_view keyPath) {
  const std::string folder = KeyFolder(keyPath);
  return !folder.empty() && MakeFolders(folder);
}

ReadStatus ReadValue(std::string_view keyPath, std::string_view name, std::string* value) {
  const std::string folder = KeyFolder(keyPath);
  if (folder.empty()) return ReadStatus::Failed;
  std::string text;
  switch (ReadWholeFile(folder + "/" + kValuesFile, &text)) {
    case FileRead::Missing: return ReadStatus::Missing;
    case FileRead::Failed: return ReadStatus::Failed;
    case FileRead::Ok: break;
  }
  ValueList values = ParseValues(text);
  const auto it = FindValue(values, name);
  if (it == values.end()) return ReadStatus::Missing;
  *value = std::move(it->second);
  return ReadStatus::Found;
}

bool WriteValue(std::string_view keyPath, std::string_view name, std::string_view value) {
  return ChangeValues(keyPath, [&](ValueList& values, bool* store) {
    const auto it = FindValue(values, name);
    if (it == values.end()) {
      values.emplace_back(std::string(name), std::string(value));
    } else if (it->second == value) {
      return true;  // nothing to store
    } else {
      it->second = std::string(value);
    }
    *store = true;
    return true;
  });
}

bool ReadOrCreateValue(std::string_view keyPath, std::string_view name, std::string_view fallback,
                       std::string* value) {
  std::string result;
  // Most reads find the value: look first without touching the lock file, so
  // reading works in a settings folder this user may not write to.
  switch (ReadValue(keyPath, name, &result)) {
    case ReadStatus::Found: *value = std::move(result); return true;
    case ReadStatus::Failed: return false;
    case ReadStatus::Missing: break;
  }
  const bool ok = ChangeValues(keyPath, [&](ValueList& values, bool* store) {
    const auto it = FindValue(values, name);
    if (it != values.end()) {
      result = it->second;  // another process stored it meanwhile
      return true;
    }
    values.emplace_back(std::string(name), std::string(fallback));
    result = std::string(fallback);
    *store = true;
    return true;
  });
  if (ok) *value = std::move(result);
  return ok;
}

ValueList ParseValues(std::string_view text) {
  ValueList values;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    std::string name, value;
    std::string* target = &name;
    bool separated = false;
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        *target += Unescaped(line[++i]);
      } else if (c == '=' && !separated) {
        separated = true;
        target = &value;
      } else {
        *target += c;
      }
    }
    if (!separated) continue;  // not a value line; a hand edit gone wrong
    const auto it = FindValue(values, name);
    if (it != values.end())
      it->second = std::move(value);  // a later line overrides an earlier one
    else
      values.emplace_back(std::move(name), std::move(value));
  }
  return values;
}

std::string FormatValues(const ValueList& values) {
  std::string out;
  for (const auto& [name, value] : values) {
    AppendEscaped(out, name, true);
    out += '=';
    AppendEscaped(out, value, false);
    out += '\n';
  }
  return out;
}

}  // namespace ryn::settings
