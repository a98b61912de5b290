/*
 * Serves fixed English texts by number from a map built once, on first use, and fills placeholders
 * such as $NAME$ by plain text replacement.
 */
#include "app/StringTable.h"

#include <map>

namespace ryn::roomsmith {

namespace {

const std::map<int, std::string>& Table() {
  static const std::map<int, std::string> table = {
      {9007, "New updates available. Do you want to install them?"},
      {9008, "Error installing the updates"},
      {9009,
       "Kelvora Updater needs to close the program before continue upgrading the application. Please, save your "
       "changes or discard them."},
      {9010, "Application is running. More instances are not allowed."},
      {9011, "Error initializing instance detection."},
      {9100, "The image will be resized to two-pow width and height. Aspect ratio will be modified."},
      {9101, "Press button to choose the file to import as texture"},
      {9102, "A custom texture named \"$NAME$\" exists already. Replace it?"},
      {9103, "\"$NAME$\" is read-only. Do you want to replace it?"},
  };
  return table;
}

}  // namespace

std::string LoadResString(int id) {
  const auto it = Table().find(id);
  return it == Table().end() ? std::string() : it->second;
}

std::string LoadResStringReplace(int id, const std::string& from, const std::string& to) {
  std::string text = LoadResString(id);
  // An empty `from` would be found at every position, so the text is returned as it is.
  if (from.empty()) return text;
  // Searching resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again: "$NAME$" replaced by "x$NAME$" gives "x$NAME$".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace ryn::roomsmith
