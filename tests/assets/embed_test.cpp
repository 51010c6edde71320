/*
 * Tests the step that packs a folder of front-end files into a generated C++ source, along with
 * the pieces it relies on: media types, compression, file collection and a write that leaves
 * unchanged output alone. Tests that touch the disk work in temporary folders that disappear when
 * the test scope ends. The generated source is read back as text: parse_generated first gathers
 * the byte arrays, then walks the table that refers to them by name. The recovered bytes go
 * through decompress, so what the generator writes is checked against the decoder that has to read
 * it.
 */
#include "embed.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/assets/asset_lookup.hpp"

namespace loomi::assets::embed {
namespace {

namespace fs = std::filesystem;

// Owns a fresh directory and deletes the whole tree on destruction. Copying is disabled because
// the first of two owners to go would remove the folder while the other still used it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "loomi-embed-test-XXXXXX").string();
    // mkdtemp overwrites the six trailing X characters in place, so it needs a writable buffer,
    // and path_ may only be taken from pattern after the call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing; an exception leaving a
    // destructor would end the test process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

  void write(const fs::path& relative, std::string_view contents) const {
    // The name must be relative: joining with an absolute path such as "/index.html" would discard
    // path_ and point at the root of the file system.
    fs::create_directories((path_ / relative).parent_path());
    // Binary mode and an explicit length keep line endings and embedded zero bytes as given.
    std::ofstream(path_ / relative, std::ios::binary)
        .write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, since the stream iterator is at its end
// from the start.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Reads the parts of a generated source back, as a compiler would see them. Only what the
// generator writes is understood: decimal byte lists and literals with \" \\ and octal escapes.
class SourceReader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit SourceReader(std::string_view text) : text_(text) {}

  // Searches forward only. When the marker is not found the position stays put, which lets callers
  // use the result as a loop condition.
  bool skip_past(std::string_view marker) {
    const auto at = text_.find(marker, position_);
    if (at == std::string_view::npos) return false;
    position_ = at + marker.size();
    return true;
  }
  // Returns the text before the end character and also steps over that character. It must lie
  // ahead, because the position is computed from where it was found.
  std::string_view up_to(char end) {
    const auto at = text_.find(end, position_);
    const auto part = text_.substr(position_, at - position_);
    position_ = at + 1;
    return part;
  }
  // Starts at the next quote, so separators in front of a literal need no handling by the caller.
  std::string literal() {
    skip_past("\"");
    std::string value;
    while (text_[position_] != '"') {
      if (text_[position_] != '\\') {
        value += text_[position_++];
      } else if (text_[position_ + 1] >= '0' && text_[position_ + 1] <= '7') {
        // An octal escape is read as exactly three digits: \303 gives 3*64 + 0*8 + 3 = 195, the
        // byte 0xC3. The position then moves by four, the backslash and its digits, so a digit
        // that follows stays ordinary text.
        value +=
            static_cast<char>(std::stoi(std::string(text_.substr(position_ + 1, 3)), nullptr, 8));
        position_ += 4;
      } else {
        value += text_[position_ + 1];
        position_ += 2;
      }
    }
    // Steps over the closing quote, or the next call would take it for an opening one.
    ++position_;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// A value of -1 means no number is in progress. A number is stored at the first non-digit after
// it, so the last one needs a separator too: "12, 7," yields 12 at the first comma and 7 at the
// second.
std::vector<unsigned char> parse_bytes(std::string_view list) {
  std::vector<unsigned char> bytes;
  int value = -1;
  for (const char c : list) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      bytes.push_back(static_cast<unsigned char>(value));
      value = -1;
    }
  }
  return bytes;
}

struct ParsedFile {
  std::string media_type;
  std::vector<unsigned char> compressed;
  std::size_t size;
};

// The table a generated source defines, path with file, in the order it lists them.
std::vector<std::pair<std::string, ParsedFile>> parse_generated(const std::string& source) {
  // This pass runs to the end of the text collecting arrays, which is why the table below gets a
  // second reader. The transparent comparator lets find take a string_view.
  SourceReader reader(source);
  std::map<std::string, std::vector<unsigned char>, std::less<>> arrays;
  while (reader.skip_past("constexpr unsigned char ")) {
    const std::string name(reader.up_to('['));
    reader.skip_past("{");
    arrays[name] = parse_bytes(reader.up_to('}'));
  }
  std::vector<std::pair<std::string, ParsedFile>> files;
  SourceReader entries(source);
  if (!entries.skip_past("constexpr EmbeddedAsset table[] = {")) return files;
  while (entries.skip_past("\n    {")) {
    auto path = entries.literal();
    auto media_type = entries.literal();
    entries.skip_past(", ");
    const auto array = arrays.find(entries.up_to(','));
    // An entry naming an unknown array ends the parse; the short table then fails the caller's
    // size check.
    if (array == arrays.end()) break;
    entries.skip_past(" ");
    const auto size = std::stoull(std::string(entries.up_to('}')));
    files.emplace_back(std::move(path), ParsedFile{std::move(media_type), array->second, size});
  }
  return files;
}

TEST(MediaType, FollowsTheExtension) {
  // Covers upper-case extensions, and names where only the last extension counts, as in
  // "index.js.map". A leading dot as in ".css" is no extension, and neither is a dot in a
  // directory name.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/index.html", "text/html"},
      {"/assets/index-AbC.js", "text/javascript"},
      {"/assets/worker.mjs", "text/javascript"},
      {"/assets/index-x.css", "text/css"},
      {"/favicon.png", "image/png"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/assets/locales/en.json", "application/json"},
      {"/assets/font.woff2", "font/woff2"},
      {"/favicon.ico", "image/x-icon"},
      {"/robots.txt", "text/plain"},
      {"/assets/PAGE.HTML", "text/html"},
      {"/assets/archive.tar.gz", "application/octet-stream"},
      {"/assets/README", "application/octet-stream"},
      {"/assets/.css", "application/octet-stream"},
      {"/assets.js/data", "application/octet-stream"},
      {"/assets/index.js.map", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(media_type_for(path), type) << path;
}

TEST(Compress, RoundTripsThroughTheRuntimeDecoder) {
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(300'000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string repetitive;
  for (int i = 0; i < 5000; ++i) repetitive += "const chunk = 'stream-chunk';\n";

  // Covers the empty input, a single byte, highly compressible text and noise that hardly
  // compresses at all.
  for (const std::string& text : {std::string(), std::string("x"), repetitive, noise}) {
    const auto original = bytes_of(text);
    const auto compressed = compress(original);
    ASSERT_TRUE(compressed.has_value()) << compressed.error();
    const auto back = decompress({"/f", "text/plain", *compressed, original.size()});
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, text) << "input of " << text.size() << " bytes";
  }
  // The repetitive text is 5000 lines of 30 bytes, 150,000 in all, so it must shrink to under
  // 1,500.
  EXPECT_LT(compress(bytes_of(repetitive))->size(), repetitive.size() / 100);
}

TEST(CollectFiles, ListsEveryRegularFileSortedWithRootedPaths) {
  TempFolder dist;
  dist.write("index.html", "<html>");
  dist.write("assets/index-b.js", "b");
  dist.write("assets/index-a.css", "a");
  dist.write("assets/deep/er/x.json", "{}");
  dist.write("favicon.png", "png");
  // A directory without files must leave no trace in the result.
  fs::create_directories(dist.path() / "assets" / "empty");

  const auto files = collect_files(dist.path());
  ASSERT_TRUE(files.has_value()) << files.error();
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& file : *files) {
    seen.emplace_back(file.path, std::string(file.contents.begin(), file.contents.end()));
  }
  const std::vector<std::pair<std::string, std::string>> expected{
      {"/assets/deep/er/x.json", "{}"}, {"/assets/index-a.css", "a"}, {"/assets/index-b.js", "b"},
      {"/favicon.png", "png"},          {"/index.html", "<html>"},
  };
  // Order is by the full rooted path, not by the order of writing, so "/assets/deep/er/x.json"
  // comes first.
  EXPECT_EQ(seen, expected);

  EXPECT_FALSE(collect_files(dist.path() / "missing").has_value());
  EXPECT_FALSE(collect_files(dist.path() / "index.html").has_value());
}

TEST(EmbedFolder, GeneratedTableHoldsEveryFileAndDecompressesToIt) {
  TempFolder dist;
  TempFolder out;
  // The map sorts by path, the order expected of the table. The odd name holds a quote, a
  // backslash followed by n, a question mark and two non-ASCII bytes, so wrong escaping would
  // change it. The icon's explicit length of 10 keeps its two trailing zero bytes.
  const std::map<std::string, std::string> contents{
      {"/index.html", "<!doctype html><script type=\"module\" src=\"/assets/a.js\"></script>"},
      {"/assets/a.js", "console.log(\"\\u00e9\");\n"},
      {"/assets/we\"ird\\na?me\xc3\xa9.css", "body{}"},
      {"/favicon.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
  };
  for (const auto& [path, text] : contents) dist.write(path.substr(1), text);

  // The "generated" folder does not exist yet; embed_folder has to create it.
  const auto target = out.path() / "generated" / "embedded_assets.cpp";
  const auto embedded = embed_folder(dist.path(), target);
  ASSERT_TRUE(embedded.has_value()) << embedded.error();
  EXPECT_EQ(*embedded, contents.size());

  const std::string source = read_text(target);
  EXPECT_NE(source.find("#include \"platform/assets/embedded_assets.hpp\""), std::string::npos);
  const auto table = parse_generated(source);
  // Must be an ASSERT: the loop below advances an iterator over contents in step with the table
  // and would run past the end if the table were longer.
  ASSERT_EQ(table.size(), contents.size()) << source.substr(0, 2000);

  auto expected = contents.begin();
  for (const auto& [path, file] : table) {
    EXPECT_EQ(path, expected->first);
    EXPECT_EQ(file.media_type, media_type_for(path));
    EXPECT_EQ(file.size, expected->second.size());
    const auto back = decompress({path, file.media_type, file.compressed, file.size});
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, expected->second) << path;
    ++expected;
  }
}

TEST(EmbedFolder, RefusesAMissingOrEmptyFolder) {
  TempFolder dist;
  TempFolder out;
  const auto target = out.path() / "embedded_assets.cpp";

  const auto empty = embed_folder(dist.path(), target);
  ASSERT_FALSE(empty.has_value());
  EXPECT_NE(empty.error().find("no files"), std::string::npos) << empty.error();

  EXPECT_FALSE(embed_folder(dist.path() / "missing", target).has_value());
  // Checked after both failures, so neither may leave an output file behind.
  EXPECT_FALSE(fs::exists(target));
}

TEST(WriteIfChanged, LeavesAnUnchangedFileAlone) {
  TempFolder out;
  const auto target = out.path() / "sub" / "generated.cpp";

  EXPECT_EQ(write_if_changed(target, "first"), true);
  EXPECT_EQ(read_text(target), "first");

  const auto old_time = fs::last_write_time(target);
  // Moving the time back an hour makes a rewrite visible even where timestamps are coarse. The
  // time is then read back, because the file system may round what was set.
  fs::last_write_time(target, old_time - std::chrono::hours(1));
  const auto backdated = fs::last_write_time(target);
  EXPECT_EQ(write_if_changed(target, "first"), false);
  EXPECT_EQ(fs::last_write_time(target), backdated);

  // The new text is a prefix of the old one, so a comparison limited to the new length would miss
  // the change.
  EXPECT_EQ(write_if_changed(target, "firs"), true);
  EXPECT_EQ(read_text(target), "firs");
  EXPECT_NE(fs::last_write_time(target), backdated);
  EXPECT_FALSE(fs::exists(out.path() / "sub" / "generated.cpp.partial"));
}

TEST(EmbedFolder, OutputDependsOnlyOnTheFiles) {
  TempFolder first;
  TempFolder second;
  TempFolder out;
  for (const TempFolder* dist : {&first, &second}) {
    dist->write("index.html", "<html>");
    dist->write("assets/index-1.js", "export {};");
  }
  ASSERT_TRUE(embed_folder(first.path(), out.path() / "first.cpp").has_value());
  ASSERT_TRUE(embed_folder(second.path(), out.path() / "second.cpp").has_value());
  // The folders differ in path and creation time, so neither may find its way into the output.
  EXPECT_EQ(read_text(out.path() / "first.cpp"), read_text(out.path() / "second.cpp"));
}

}  // namespace
}  // namespace loomi::assets::embed
