// The `fetch_image` command as the page calls it, through a command table and router of its own,
// against a loopback server: what it answers for an image, what it refuses and in which words,
// and what it never sends. Then the pieces it is built of: the types and signatures it accepts
// and the data: address it answers.

#include <gtest/gtest.h>

#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "app/command_table.hpp"
#include "async/async_runtime.hpp"
#include "fake_http_server.hpp"
#include "platform/environment.hpp"
#include "remote_images/data_url.hpp"
#include "remote_images/fetch_image_command.hpp"
#include "remote_images/image_type.hpp"

namespace loomi::remote_images {
namespace {

using fakes::BodyPiece;
using fakes::FakeHttpServer;
using fakes::RecordedRequest;
using fakes::ScriptedResponse;

// Takes two digits at a time and turns each pair into one byte: "89" is parsed in base 16 as 137
// and stored as the byte 0x89. The bound `at + 1 < hex.size()` means a single digit left at the
// end is dropped and an empty text gives no bytes.
std::string from_hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    // std::stoi takes a std::string, so the view's two characters are copied first. The cast keeps
    // the low eight bits, which is what values above 127 need where char is signed.
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
  }
  return bytes;
}

// The signature alone, with no picture after it. It opens the oversized body below, so that body
// starts like a PNG and can only be refused for its size.
const std::string png_signature = from_hex("89504e470d0a1a0a");
// A real 2×1 PNG, one red and one blue pixel.
const std::string tiny_png = from_hex(
    "89504e470d0a1a0a0000000d49484452000000020000000108020000007b40e8dd0000000d49444154789c63f8cf"
    "0004ff01070001ffe2239e590000000049454e44ae426082");

// Registers the command once, in the constructor, and then serves any number of fetches from the
// same table, environment, event sink, secret store and runtime. A test that fetches repeatedly
// through one harness therefore also shows that an earlier refusal does not disturb a later fetch.
class ImageHarness {
 public:
  ImageHarness() { register_fetch_image_command(table_); }

  // Goes through the router by command name with `url` as the only argument, so argument parsing
  // is tested along with the download. The outcome holds either the answer's JSON or the error
  // text.
  app::CommandOutcome fetch(const std::string& url) {
    app::Router router(table_,
                       app::CommandContext{events_, environment_, runtime_.executor(), secrets_});
    return testing::call(router, "fetch_image", Json{{"url", url}});
  }

 private:
  app::CommandTable table_;
  platform::MapEnvironment environment_;
  testing::RecordingEventSink events_;
  testing::MemorySecretStore secrets_;
  // Declared last and so destroyed first, while the event sink, environment and secret store
  // handed to the commands still exist. Keep it below them.
  async::AsyncRuntime runtime_{2};
};

// The content type comes first here and the status last, unlike ScriptedResponse::text, so that
// most rows can leave the status at 200.
ScriptedResponse bytes_as(std::string content_type, std::string bytes, int status = 200) {
  return ScriptedResponse::text(status, std::move(bytes), std::move(content_type));
}

TEST(FetchImage, AnImageComesBackAsADataAddressOfItsBytes) {
  FakeHttpServer server;
  // The route is given without the query, although the fetch below asks for `/pixel.png?for=chat`.
  // The type is sent in mixed case with a parameter, and must still come out as plain `image/png`
  // in the data address.
  server.on("GET", "/pixel.png",
            [](const RecordedRequest&) { return bytes_as("Image/PNG; charset=binary", tiny_png); });
  ImageHarness harness;

  const auto answer = harness.fetch(server.url("/pixel.png?for=chat"));

  ASSERT_TRUE(answer.has_value()) << answer.error();
  // Compares the whole object, so an additional field in the answer would fail the test as well as
  // a wrong address.
  EXPECT_EQ(*answer, Json({{"dataUrl", "data:image/png;base64," + base64(tiny_png)}}));
  // Stops the test here if the count is wrong, since the next line reads the first recorded
  // request.
  ASSERT_EQ(server.request_count(), 1u);
  const RecordedRequest request = server.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/pixel.png?for=chat");
  // These headers would tell the image's server who the user is or which page showed the image.
  for (const char* never : {"Cookie", "Authorization", "Referer", "Origin"}) {
    EXPECT_FALSE(request.header(never).has_value()) << never;
  }
}

TEST(FetchImage, AnswersThatAreNotAnImageOfTheirTypeAreRefusedInReadableWords) {
  struct Case {
    std::string name;
    ScriptedResponse response;
    std::string error;
  };
  // The body is the PNG signature followed by 64 KiB of zeros repeated 9 * 16 = 144 times, which
  // makes 9 MiB and passes the 8 MB cap. The block is stored once and repeated by the fake server.
  ScriptedResponse too_large = bytes_as("image/png", png_signature);
  too_large.body.push_back(BodyPiece{.data = std::string(64 * 1024, '\0'), .repeat = 9 * 16});
  // Type and bytes must agree: HTML sent as image/png fails on its bytes, while a real PNG sent as
  // text/html fails on its type. The status outranks both, since the 404 page is reported by its
  // status and not as a non-image, and the 500 is refused although its PNG is valid.
  const std::vector<Case> cases{
      {"an HTML page labelled as a PNG",
       bytes_as("image/png", "<!doctype html><script>alert(1)</script>"),
       "The image could not be loaded: it is not an image"},
      {"a JPEG labelled as a PNG", bytes_as("image/png", "\xff\xd8\xff\xe0 JFIF"),
       "The image could not be loaded: it is not an image"},
      {"an empty PNG", bytes_as("image/png", ""),
       "The image could not be loaded: it is not an image"},
      {"a page", bytes_as("text/html", tiny_png),
       "The image could not be loaded: it is not an image"},
      {"no type at all", bytes_as("", tiny_png),
       "The image could not be loaded: it is not an image"},
      {"a type only close to an image one", bytes_as("image/pngx", tiny_png),
       "The image could not be loaded: it is not an image"},
      {"larger than the cap", too_large, "The image could not be loaded: it is larger than 8 MB"},
      {"missing", bytes_as("text/html", "<h1>Not found</h1>", 404),
       "The image could not be loaded: the server answered 404"},
      {"a server error with an image", bytes_as("image/png", tiny_png, 500),
       "The image could not be loaded: the server answered 500"},
  };
  ImageHarness harness;
  for (const auto& [name, response, error] : cases) {
    // A new server for each row gives `/image` exactly one answer. The handler captures the
    // response by value, so it does not depend on the loop's variables.
    FakeHttpServer server;
    server.on("GET", "/image", [response](const RecordedRequest&) { return response; });
    const auto answer = harness.fetch(server.url("/image"));
    ASSERT_FALSE(answer.has_value()) << name;
    EXPECT_EQ(answer.error(), error) << name;
  }
}

TEST(FetchImage, AddressesOtherThanWebOnesAreRefusedBeforeAnyRequest) {
  FakeHttpServer server;
  // Any request that did get out would receive a valid image, so a missing check would show up as
  // a successful fetch and not as some other error.
  server.set_fallback([](const RecordedRequest&) { return bytes_as("image/png", tiny_png); });
  // The address of the running server, so that the ftp, scheme-less, user-name and stray-space
  // rows point at something that would really record a request.
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const std::vector<std::pair<std::string, std::string>> cases{
      {"loomi://localhost/index.html", "only web addresses (http or https) are loaded"},
      {"file:///etc/passwd", "only web addresses (http or https) are loaded"},
      {"ftp://" + host + "/a.png", "only web addresses (http or https) are loaded"},
      {"data:image/png;base64,AAAA", "only web addresses (http or https) are loaded"},
      {"javascript:alert(1)", "only web addresses (http or https) are loaded"},
      {"//" + host + "/a.png", "only web addresses (http or https) are loaded"},
      {"", "only web addresses (http or https) are loaded"},
      {"http://user:secret@" + host + "/a.png", "the address carries a user name or password"},
      {"http://" + host + " /a.png", "the address is not a valid web address"},
  };
  ImageHarness harness;
  for (const auto& [url, reason] : cases) {
    const auto answer = harness.fetch(url);
    ASSERT_FALSE(answer.has_value()) << url;
    EXPECT_EQ(answer.error(), "The image could not be loaded: " + reason) << url;
  }
  // Checked once after all rows: an error with the right words is not enough if a request was sent
  // before it.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(FetchImage, ARedirectIsFollowedAndAFailedConnectionIsNamed) {
  FakeHttpServer server;
  // The redirect target is a bare path, so it has to be resolved against the address that was
  // asked for.
  server.on("GET", "/moved.png",
            [&](const RecordedRequest&) { return ScriptedResponse::redirect(302, "/pixel.png"); });
  server.on("GET", "/pixel.png",
            [](const RecordedRequest&) { return bytes_as("image/png", tiny_png); });
  ImageHarness harness;
  const auto moved = harness.fetch(server.url("/moved.png"));
  ASSERT_TRUE(moved.has_value()) << moved.error();
  EXPECT_EQ(moved->at("dataUrl"), "data:image/png;base64," + base64(tiny_png));

  // The address is built while the server still runs; after stop() the same port no longer has a
  // listener.
  const std::string gone = server.url("/pixel.png");
  server.stop();
  const auto unreachable = harness.fetch(gone);
  ASSERT_FALSE(unreachable.has_value());
  EXPECT_TRUE(unreachable.error().starts_with("The image could not be loaded: "))
      << unreachable.error();
  // The reason after the prefix comes from the failed connection and is not fixed here; the test
  // only demands that there is one.
  EXPECT_GT(unreachable.error().size(), std::string("The image could not be loaded: ").size());
}

TEST(ImageType, EachAcceptedTypeNeedsItsOwnSignature) {
  // The length is passed because the literal contains zero bytes, and without it the string would
  // end at the first one. The literal is split after `\x18` because the `f` of `ftyp` is a hex
  // digit and would be read as part of the escape. The box holds 4 + 8 + 4 + 8 = 24 bytes, which
  // is the 0x18 in its size field.
  const std::string avif_major(
      "\0\0\0\x18"
      "ftypavif\0\0\0\0mif1miaf",
      24);
  // Here `avif` is missing as the major brand and appears only among the compatible ones, so the
  // check has to read the list too. One more brand makes the box 28 bytes, 0x1c.
  const std::string avif_compatible(
      "\0\0\0\x1c"
      "ftypmif1\0\0\0\0mif1avifmiaf",
      28);
  // The same kind of box without an `avif` brand anywhere, which shows that `ftyp` alone is not
  // accepted.
  const std::string heic(
      "\0\0\0\x18"
      "ftypheic\0\0\0\0mif1heic",
      24);
  const std::string icon("\0\0\1\0\1\0\x10\x10", 8);
  // Near misses sit beside the real signatures: a WAVE file shares the RIFF start with WebP and
  // differs only from byte 8, and GIF90a differs from GIF89a in one digit. SVG is text, so its
  // rows are a plain `<svg` start and an empty body.
  const std::vector<std::tuple<std::string, std::string, bool>> cases{
      {"image/png", tiny_png, true},
      {"image/png", "GIF89a", false},
      {"image/jpeg", "\xff\xd8\xff\xdb", true},
      {"image/jpeg", tiny_png, false},
      {"image/gif", "GIF87a....", true},
      {"image/gif", "GIF90a....", false},
      {"image/webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
      {"image/webp", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), false},
      {"image/avif", avif_major, true},
      {"image/avif", avif_compatible, true},
      {"image/avif", heic, false},
      {"image/bmp", std::string("BM\x36\0\0\0", 6), true},
      {"image/bmp", "<html>", false},
      {"image/x-icon", icon, true},
      {"image/vnd.microsoft.icon", icon, true},
      {"image/x-icon", "<html>", false},
      {"image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>", true},
      {"image/svg+xml", "", false},
  };
  for (const auto& [type, bytes, accepted] : cases) {
    // PrintToString escapes the unprintable bytes, which keeps a failure message readable.
    EXPECT_EQ(begins_like(type, bytes), accepted) << type << " " << ::testing::PrintToString(bytes);
  }
}

TEST(ImageType, OnlyImageTypesAreAcceptedWhateverTheirCaseAndParameters) {
  // A type is matched after trimming, lower-casing and dropping what follows the semicolon. A
  // comma is not a separator, so `image/png, text/html` is refused as a whole, and image/tiff
  // shows that the `image/` prefix is not enough.
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases{
      {"image/png", "image/png"},
      {" IMAGE/JPEG ; q=1", "image/jpeg"},
      {"image/svg+xml;charset=utf-8", "image/svg+xml"},
      {"image/vnd.microsoft.icon", "image/vnd.microsoft.icon"},
      {"image/tiff", std::nullopt},
      {"text/html", std::nullopt},
      {"application/octet-stream", std::nullopt},
      {"image/png, text/html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [content_type, type] : cases)
    EXPECT_EQ(accepted_image_type(content_type), type) << content_type;
}

TEST(DataUrl, Base64PadsTheLastGroup) {
  // Three bytes become four characters, and a shorter last group is filled with `=`. For "f"
  // (0x66) the bits 011001 and 100000 are 25 and 32, giving `Zg` and two pads. The row ff fe 00
  // reaches the `/` of the standard alphabet and needs its explicit length to keep the final zero
  // byte.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {std::string("\xff\xfe\0", 3), "//4A"},
      {"any carnal pleas", "YW55IGNhcm5hbCBwbGVhcw=="},
  };
  for (const auto& [bytes, encoded] : cases) EXPECT_EQ(base64(bytes), encoded) << bytes;
  EXPECT_EQ(data_url("image/gif", "GIF89a"), "data:image/gif;base64,R0lGODlh");
}

}  // namespace
}  // namespace loomi::remote_images
