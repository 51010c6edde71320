/*
 * Turns a text file into a list of strings, or into one error text: the first bad line ends the
 * reading and drops the replies gathered so far.
 */
#include "scripted_replies.hpp"

#include <fstream>
#include <loomi/json/bounded_parse.hpp>

namespace standin {

std::expected<std::vector<std::string>, std::string> read_scripted_replies(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("--replies: cannot read " + path);
  std::vector<std::string> replies;
  std::string line;
  // Blank lines count too, so the number in an error matches the file's own lines.
  for (std::size_t number = 1; std::getline(file, line); ++number) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    auto parsed = loomi::json::parse_bounded(line);
    if (!parsed || !parsed->is_string()) {
      return std::unexpected("--replies: line " + std::to_string(number) + " of " + path + " is not one JSON string");
    }
    replies.push_back(parsed->get<std::string>());
  }
  // A read error ends the loop just as the end of the file does; only bad() tells them apart.
  if (file.bad()) return std::unexpected("--replies: cannot read " + path);
  if (replies.empty()) return std::unexpected("--replies: " + path + " holds no reply");
  return replies;
}

}  // namespace standin
