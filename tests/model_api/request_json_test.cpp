// The request body as it goes on the wire: compact, keys sorted at every level, absent optional
// settings left out; and the builder that makes every query's request.

#include "loomi/model_api/request_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "loomi/model_api/request_builder.hpp"

namespace loomi::model_api {
namespace {

// Content is any JSON value, so the tests can pass either a plain string or an array of blocks.
ApiMessage user_message(Json content) { return {.role = "user", .content = std::move(content)}; }

// Fields not named here keep their defaults. The builder test compares against this request as a
// whole, so a change here changes what the builder is expected to produce.
CreateMessageRequest minimal_request() {
  return {.model = "m", .max_tokens = 1024, .messages = {user_message("hi")}, .stream = true};
}

// The check is non-fatal because ASSERT cannot be used in a function that returns a value. On
// failure the empty string is returned, so the caller's comparison fails too instead of reading a
// missing body.
std::string body_of(const CreateMessageRequest& request) {
  const auto body = write_request_body(request);
  EXPECT_TRUE(body.has_value()) << body.error();
  return body.value_or("");
}

TEST(RequestJson, WritesAMinimalRequestAsFourSortedKeys) {
  // The text is compared byte for byte, so a stray space or a different key order fails as surely
  // as a wrong value.
  EXPECT_EQ(body_of(minimal_request()),
            R"({"max_tokens":1024,"messages":[{"content":"hi","role":"user"}],"model":"m",)"
            R"("stream":true})");
}

TEST(RequestJson, WritesEachOptionalSettingOnlyWhenPresent) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*set)(CreateMessageRequest&);
    const char* added;  // the text that appears between "model" and "stream", or after it
  };
  const Case cases[] = {
      {"system text", [](CreateMessageRequest& r) { r.system = SystemPrompt{"be brief"}; },
       R"("model":"m","stream":true,"system":"be brief"})"},
      {"system blocks",
       [](CreateMessageRequest& r) {
         // The first block has no cache_control, so the key must be missing from its output, not
         // written as null. In the second block it sorts ahead of text.
         r.system = SystemPrompt{std::vector<SystemBlock>{
             {.type = "text", .text = "a"},
             {.type = "text", .text = "b", .cache_control = CacheControl{"ephemeral"}}}};
       },
       R"("model":"m","stream":true,"system":[{"text":"a","type":"text"},)"
       R"({"cache_control":{"type":"ephemeral"},"text":"b","type":"text"}]})"},
      {"temperature as its float's shortest text",
       [](CreateMessageRequest& r) { r.temperature = 0.7F; },
       R"("model":"m","stream":true,"temperature":0.7})"},
      {"top_p and top_k",
       [](CreateMessageRequest& r) {
         // The expected 0.9 rules out plain widening to double, which would write about
         // 0.89999998. top_k is written before top_p because k sorts before p.
         r.top_p = 0.9F;
         r.top_k = 40;
       },
       R"("model":"m","stream":true,"top_k":40,"top_p":0.9})"},
      {"stop sequences",
       [](CreateMessageRequest& r) {
         // stop_sequences lands before stream, since "sto" sorts before "str"; this is why each
         // case spells out everything from "model" on. The two real newlines are written as \n
         // escapes.
         r.stop_sequences = {{"END", "\n\n"}};
       },
       R"("model":"m","stop_sequences":["END","\n\n"],"stream":true})"},
      {"thinking",
       [](CreateMessageRequest& r) {
         r.thinking = ThinkingConfig{.type = "enabled", .budget_tokens = 2048};
       },
       R"("model":"m","stream":true,"thinking":{"budget_tokens":2048,"type":"enabled"}})"},
  };
  // Stops just before "model". The settings tested here all sort after it, so this part is the
  // same for every case.
  const std::string prefix = R"({"max_tokens":1024,"messages":[{"content":"hi","role":"user"}],)";
  for (const Case& c : cases) {
    // Each case starts from a fresh request, so a setting from one case cannot leak into the next.
    CreateMessageRequest request = minimal_request();
    c.set(request);
    EXPECT_EQ(body_of(request), prefix + c.added) << c.name;
  }
}

TEST(RequestJson, SortsTheKeysOfToolsAndCallerBuiltValuesAtEveryLevel) {
  CreateMessageRequest request = minimal_request();
  // Insertion order deliberately unsorted at each level.
  request.messages = {user_message(Json::array(
      {Json{{"type", "text"}, {"text", "x"}, {"cache_control", Json{{"type", "ephemeral"}}}}}))};
  // Here type precedes properties and path precedes depth; the expected text has both pairs the
  // other way round, including inside the nested object.
  const Json schema = {{"type", "object"},
                       {"properties", Json{{"path", Json{{"type", "string"}}},
                                           {"depth", Json{{"type", "integer"}}}}}};
  request.tools = std::vector<ApiToolDefinition>{
      {.name = "read", .description = "reads", .input_schema = schema},
      {.name = "grep",
       .description = "greps",
       .input_schema = Json::object(),
       .cache_control = CacheControl{"ephemeral"}}};
  // Sorting applies to object keys only. The tools array keeps its order, with read still ahead of
  // grep although grep sorts first.
  EXPECT_EQ(body_of(request),
            R"({"max_tokens":1024,"messages":[{"content":[{"cache_control":{"type":"ephemeral"},)"
            R"("text":"x","type":"text"}],"role":"user"}],"model":"m","stream":true,"tools":[)"
            R"({"description":"reads","input_schema":{"properties":{"depth":{"type":"integer"},)"
            R"("path":{"type":"string"}},"type":"object"},"name":"read"},)"
            R"({"cache_control":{"type":"ephemeral"},"description":"greps","input_schema":{},)"
            R"("name":"grep"}]})");
  // The tool without cache_control has exactly three keys.
  const auto tool = to_json_value(request)["tools"][0];
  // Checks the JSON value before it becomes text: an absent cache_control must add no key at all,
  // not even one holding null.
  EXPECT_EQ(tool.size(), 3u);
}

TEST(RequestJson, ReportsTextThatIsNotUtf8InsteadOfAlteringIt) {
  CreateMessageRequest request = minimal_request();
  // The byte E9 announces a longer UTF-8 sequence, but the string ends there, so the text is
  // ill-formed. The request must fail as a whole, with no replacement character put in its place.
  request.messages = {user_message("caf\xE9")};
  const auto body = write_request_body(request);
  ASSERT_FALSE(body.has_value());
  // Only the mention of UTF-8 is required, which leaves the rest of the wording free.
  EXPECT_NE(body.error().find("UTF-8"), std::string::npos) << body.error();
}

TEST(RequestBuilder, BuildsAStreamingRequestWithOnlyModelLimitAndMessages) {
  // The builder is never told to stream, yet minimal_request has stream set, so the comparison
  // below also proves that build turns it on.
  CreateMessageRequestBuilder builder("m", 1024);
  builder.add_message(user_message("hi"));
  const CreateMessageRequest built = builder.build();
  EXPECT_EQ(built, minimal_request());
  // One check covers all seven optional settings: a single one that is present makes the whole
  // expression true.
  EXPECT_FALSE(built.system || built.tools || built.temperature || built.top_p || built.top_k ||
               built.stop_sequences || built.thinking);
  EXPECT_EQ(body_of(built), body_of(minimal_request()));
}

TEST(RequestBuilder, KeepsMessagesInTheOrderTheyWereAdded) {
  // The calls are chained on a temporary builder, so add_message must return something that build
  // can be called on.
  const CreateMessageRequest built = CreateMessageRequestBuilder("m", 8)
                                         .add_message(user_message("first"))
                                         .add_message(user_message("second"))
                                         .build();
  // Fatal, because the next two lines index into the messages.
  ASSERT_EQ(built.messages.size(), 2u);
  EXPECT_EQ(built.messages[0].content, "first");
  EXPECT_EQ(built.messages[1].content, "second");
  EXPECT_TRUE(built.stream);
  EXPECT_EQ(built.max_tokens, 8u);
}

}  // namespace
}  // namespace loomi::model_api
