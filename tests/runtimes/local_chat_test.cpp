// `local_llm_chat` against loopback stand-ins of Ollama and of an MLX-LM server: the request
// bodies, replies cut into pieces anywhere, replies that break off, server failures, a server
// that goes silent, and Stop, which must close the connection.

#include <gtest/gtest.h>

#include "closed_loopback_port.hpp"
#include "local_chat_harness.hpp"

namespace loomi::runtimes::local_chat::testing {
namespace {

using Kinds = std::vector<std::string>;

// Leaves the system prompt, conversation and base URL unset. The harness then fills in its own
// server's address, and the default model is the "llama3" that the expected chunks name.
LocalChatParams ask(std::string prompt, std::string model = "llama3") {
  return LocalChatParams{.model = std::move(model), .prompt = std::move(prompt)};
}

// An Ollama reply saying "Hello there" in two lines, then its end with counts: 24 tokens
// in 0.5 s.
const std::string ollama_reply =
    R"({"model":"llama3","message":{"role":"assistant","content":"Hello"},"done":false})" "\n"
    R"({"model":"llama3","message":{"role":"assistant","content":" there"},"done":false})" "\n"
    R"({"model":"llama3","message":{"role":"assistant","content":""},"done":true,)"
    R"("prompt_eval_count":11,"eval_count":24,"eval_duration":500000000})" "\n";

// `cuts` are offsets into `body` in ascending order; a smaller one after a larger would make `cut
// - from` wrap around. Cuts {30, 31} give bytes 0 to 29, byte 30 alone, then the rest, while no
// cuts give the whole body as one piece. The short delays help the pieces arrive in separate
// reads.
std::vector<fakes::BodyPiece> split_at(const std::string& body, std::vector<std::size_t> cuts) {
  std::vector<fakes::BodyPiece> pieces;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    pieces.push_back({.data = body.substr(from, cut - from), .delay = std::chrono::milliseconds(5)});
    from = cut;
  }
  pieces.push_back({.data = body.substr(from)});
  return pieces;
}

// The body is compared as exact text, so the order of the keys and of the messages counts too:
// system prompt first, then the conversation, then the new prompt.
TEST(LocalChat, TheOllamaRequestCarriesSystemPromptConversationAndPrompt) {
  struct Case {
    const char* name;
    LocalChatParams params;
    std::string messages;
  };
  LocalChatParams full = ask("And now?");
  full.system_prompt = "Be brief.";
  full.conversation = std::vector<streaming::ChatMessage>{{"user", "Hi"}, {"assistant", "Hello!"}};
  // Set but empty, unlike the unset prompt of the first case; both must give the same messages,
  // with no system entry.
  LocalChatParams empty_system = ask("Q");
  empty_system.system_prompt = "";
  const std::vector<Case> cases = {
      {"prompt alone", ask("Q"), R"([{"role":"user","content":"Q"}])"},
      {"an empty system prompt is none", empty_system, R"([{"role":"user","content":"Q"}])"},
      {"everything",
       full,
       R"([{"role":"system","content":"Be brief."},{"role":"user","content":"Hi"},)"
       R"({"role":"assistant","content":"Hello!"},{"role":"user","content":"And now?"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalChatHarness harness;
    harness.server.on("POST", "/api/chat", [](const fakes::RecordedRequest&) {
      return streamed({fakes::BodyPiece{.data = ollama_reply}});
    });
    // The query identifier alone does not show that the request has arrived. Waiting for the
    // closing chunk does, so `requests().at(0)` below has something to read. No server name is
    // given here, and the request still goes to Ollama's path.
    harness.complete_of(harness.started_chat(c.params, std::nullopt));
    const auto request = harness.server.requests().at(0);
    EXPECT_EQ(request.body, R"({"model":"llama3","messages":)" + c.messages + R"(,"stream":true})");
    EXPECT_EQ(request.header("content-type"), "application/json");
  }
}

// Reads from a connection may end at any byte, so the chunks must depend on the lines of the reply
// and not on how it was cut.
TEST(LocalChat, AnOllamaReplySplitAnywhereGivesTheSameChunks) {
  const std::size_t line_end = ollama_reply.find('\n');
  // The first line is 80 bytes long, so its line feed is at offset 80. Offsets 30 to 32 fall
  // inside its "role" key and leave two pieces of a single byte, while 90 and 150 fall in the
  // second line.
  const std::vector<std::vector<std::size_t>> splits = {
      {},                                        // one piece
      {1},                                       // after the first byte
      {line_end},                                // just before a line feed
      {line_end + 1},                            // just after it
      {30, 31, 32, 90, 150},                     // inside keys and values
      {ollama_reply.size() - 1},                 // all but the last line feed
  };
  for (const auto& cuts : splits) {
    SCOPED_TRACE(::testing::PrintToString(cuts));
    LocalChatHarness harness;
    // The handler holds references to `cuts` and `ollama_reply`, which both outlive the harness
    // made in this round of the loop.
    harness.server.on("POST", "/api/chat",
                      [&](const fakes::RecordedRequest&) { return streamed(split_at(ollama_reply, cuts)); });
    const std::string id = harness.started_chat(ask("Hi"), "ollama");
    const Json complete = harness.complete_of(id);
    const auto chunks = harness.events.chunks_of(id);
    // Stops the test on a mismatch, since the lines below index the chunks. The last line of the
    // reply has empty content and must not add a third text_delta.
    ASSERT_EQ(harness.events.kinds_of(id), (Kinds{"message_start", "text_delta", "text_delta", "stream_complete"}));
    EXPECT_EQ(chunks[0].dump(), Json({{"event_type", "message_start"}, {"query_id", id}, {"model", "llama3"}}).dump());
    EXPECT_EQ(chunks[1].at("text"), "Hello");
    EXPECT_EQ(chunks[2].at("text"), " there");
    // The rate comes from the reply's own counts: 24 tokens over an eval_duration of 500000000 ns,
    // which is 0.5 s, give 48.0. The text is both deltas joined.
    EXPECT_EQ(complete.dump(), Json({{"event_type", "stream_complete"},
                                     {"query_id", id},
                                     {"text", "Hello there"},
                                     {"model", "llama3"},
                                     {"input_tokens", 11},
                                     {"output_tokens", 24},
                                     {"tokens_per_second", 48.0}})
                                   .dump());
  }
}

// Whatever ends the reply, stream_complete comes last and carries the text received so far. An
// error is a chunk of its own just before it.
TEST(LocalChat, HowAnOllamaReplyEnds) {
  struct Case {
    const char* name;
    fakes::ScriptedResponse reply;
    Kinds kinds;
    // Must be set wherever `kinds` lists "error", because the loop below dereferences it for each
    // error chunk.
    std::optional<std::string> error;
    Json complete;  // without event_type and query_id
  };
  // A whole line with its line feed, so "Par" has been delivered before whatever a case adds. It
  // names no model, so the "llama3" expected at the end is the one asked for.
  const std::string first = R"({"message":{"role":"assistant","content":"Par"},"done":false})" "\n";
  // A refusal with an HTTP status gives no message_start, as no reply began. In the cut-off case
  // the "t" of the broken line is dropped and the text stays "Par". Once a line says done, a
  // fragment after it no longer matters. Without counts in the reply, the closing chunk has no
  // token fields at all.
  const std::vector<Case> cases = {
      {"done without counts",
       streamed({{.data = first + R"({"message":{"content":"t"},"done":true})" "\n"}}),
       {"message_start", "text_delta", "text_delta", "stream_complete"},
       std::nullopt,
       Json({{"text", "Part"}, {"model", "llama3"}})},
      {"the last line cut off",
       streamed({{.data = first + R"({"message":{"content":"t"},"do)"}}),
       {"message_start", "text_delta", "error", "stream_complete"},
       "ollama: the reply broke off in the middle of a line",
       Json({{"text", "Par"}, {"model", "llama3"}})},
      {"a cut line after done is not an error",
       streamed({{.data = R"({"message":{"content":"ok"},"done":true})" "\n{\"extra\":"}}),
       {"message_start", "text_delta", "stream_complete"},
       std::nullopt,
       Json({{"text", "ok"}, {"model", "llama3"}})},
      {"the model is not pulled",
       fakes::ScriptedResponse::text(404, R"({"error":"model 'llama3' not found"})", "application/json"),
       {"error", "stream_complete"},
       "model not found \u2014 pull it first with `ollama pull llama3`",
       Json({{"text", ""}, {"model", "llama3"}})},
      {"out of memory",
       fakes::ScriptedResponse::text(
           500, R"j({"error":"model requires more system memory (9.1 GiB) than is available (4.0 GiB)"})j",
           "application/json"),
       {"error", "stream_complete"},
       "ollama: model requires more system memory (9.1 GiB) than is available (4.0 GiB)",
       Json({{"text", ""}, {"model", "llama3"}})},
      {"an error line mid-reply",
       streamed({{.data = first + R"({"error":"CUDA error: out of memory"})" "\n"}}),
       {"message_start", "text_delta", "error", "stream_complete"},
       "ollama: CUDA error: out of memory",
       Json({{"text", "Par"}, {"model", "llama3"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalChatHarness harness;
    harness.server.on("POST", "/api/chat", [reply = c.reply](const fakes::RecordedRequest&) { return reply; });
    const std::string id = harness.started_chat(ask("Hi"), "ollama");
    Json complete = harness.complete_of(id);
    // Also proves that an expected error was sent; the loop below checks only the text of those
    // that are there.
    EXPECT_EQ(harness.events.kinds_of(id), c.kinds);
    for (const auto& chunk : harness.events.chunks_of(id)) {
      if (chunk.at("event_type") == "error") {
        EXPECT_EQ(chunk.at("error"), *c.error);
      }
    }
    // The query identifier comes from the run and the event type is already checked through
    // `kinds`, so the table holds only the remaining fields.
    complete.erase("event_type");
    complete.erase("query_id");
    EXPECT_EQ(complete.dump(), c.complete.dump());
  }
}

TEST(LocalChat, NoServerThereSaysOllamaIsNotRunning) {
  LocalChatHarness harness;
  LocalChatParams params = ask("Hi");
  // Setting the address keeps the harness from putting in its own server. Nothing listens on this
  // port, so the connection fails before any reply, and no message_start is expected.
  params.base_url = "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
  const std::string id = harness.started_chat(params, std::nullopt);
  harness.complete_of(id);
  EXPECT_EQ(harness.events.kinds_of(id), (Kinds{"error", "stream_complete"}));
  EXPECT_EQ(harness.events.chunks_of(id).at(0).at("error"), "Ollama is not running at the specified address");
}

// The limit covers the wait for the answer as well as any gap between pieces of a reply that has
// already begun.
TEST(LocalChat, AServerSilentPastTheIdleLimitIsGivenUp) {
  struct Case {
    const char* name;
    fakes::ScriptedResponse reply;
    Kinds kinds;
  };
  const std::vector<Case> cases = {
      {"before its answer", fakes::ScriptedResponse::silent(), {"error", "stream_complete"}},
      {"in the middle of the reply",
       streamed({{.data = R"({"message":{"content":"Hel"},"done":false})" "\n"},
                 {.data = "", .delay = std::chrono::minutes(10)}}),
       {"message_start", "text_delta", "error", "stream_complete"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalChatHarness harness;
    // Has to be set before the chat starts, since `chat` hands the limits over with its context.
    // The error text below repeats the 300 ms.
    harness.limits.idle = std::chrono::milliseconds(300);
    harness.server.on("POST", "/api/chat", [reply = c.reply](const fakes::RecordedRequest&) { return reply; });
    const std::string id = harness.started_chat(ask("Hi"), std::nullopt);
    harness.complete_of(id);
    EXPECT_EQ(harness.events.kinds_of(id), c.kinds);
    const auto chunks = harness.events.chunks_of(id);
    // The error is the last chunk but one, in front of stream_complete, whether or not some text
    // came first.
    EXPECT_EQ(chunks.at(chunks.size() - 2).at("error"), "the server went silent: nothing arrived for 300 ms");
    // Given up means hung up.
    EXPECT_TRUE(harness.server.wait_for_open_connections_at_most(0, std::chrono::seconds(2)));
  }
}

// The reply comes as server-sent events. The third has an empty delta, so it adds no text_delta,
// but it carries the usage that becomes the token counts.
TEST(LocalChat, AnMlxReplyStreamsWithItsUsage) {
  LocalChatHarness harness;
  // One event is a "data: " line closed by a blank line.
  const auto event = [](std::string_view data) { return "data: " + std::string(data) + "\n\n"; };
  const std::string body =
      event(R"({"id":"c1","model":"mlx-community/qwen","choices":[{"index":0,"delta":{"role":"assistant","content":"Bon"}}]})") +
      event(R"({"id":"c1","choices":[{"index":0,"delta":{"content":"jour"},"finish_reason":null}]})") +
      event(R"({"id":"c1","choices":[{"index":0,"delta":{},"finish_reason":"stop"}],"usage":{"prompt_tokens":7,"completion_tokens":2,"total_tokens":9}})") +
      "data: [DONE]\n\n";
  harness.server.on("POST", "/v1/chat/completions", [&](const fakes::RecordedRequest&) {
    // The cut at 10 ends the first piece at `data: {"id`. Those at 100 and 101 send one byte from
    // the middle of the first "content" key by itself.
    return streamed(split_at(body, {10, 100, 101}), "text/event-stream");
  });
  LocalChatParams params = ask("Salut", "mlx-community/qwen");
  params.system_prompt = "En français.";
  params.conversation = std::vector<streaming::ChatMessage>{{"user", "Hi"}, {"assistant", "Hello"}};
  const std::string id = harness.started_chat(params, "mlx");
  const Json complete = harness.complete_of(id);

  EXPECT_EQ(harness.events.kinds_of(id), (Kinds{"message_start", "text_delta", "text_delta", "stream_complete"}));
  // The usage holds counts but no duration, so there is no tokens_per_second here as there is for
  // Ollama.
  EXPECT_EQ(complete.dump(), Json({{"event_type", "stream_complete"},
                                   {"query_id", id},
                                   {"text", "Bonjour"},
                                   {"model", "mlx-community/qwen"},
                                   {"input_tokens", 7},
                                   {"output_tokens", 2}})
                                 .dump());
  // The "ç" of the system prompt must go out as plain UTF-8, not as an escape.
  EXPECT_EQ(harness.server.requests().at(0).body,
            R"({"model":"mlx-community/qwen","messages":[{"role":"system","content":"En français."},)"
            R"({"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"},)"
            R"({"role":"user","content":"Salut"}],"stream":true})");
}

// Runs against both kinds of server, as each has its own path and reply format but Stop must look
// the same from outside.
TEST(LocalChat, StopClosesTheConnectionOfASilentServerAndEndsTheReply) {
  for (const char* server_name : {"ollama", "mlx"}) {
    SCOPED_TRACE(server_name);
    const bool ollama = std::string_view(server_name) == "ollama";
    LocalChatHarness harness;
    const std::string first = ollama ? R"({"message":{"content":"Once"},"done":false})" "\n"
                                     : "data: {\"choices\":[{\"delta\":{\"content\":\"Once\"}}]}\n\n";
    // The rest waits far longer than the test runs: only a closed connection ends it.
    const auto reply = streamed({{.data = first}, {.data = first, .delay = std::chrono::minutes(10)}});
    harness.server.on("POST", ollama ? "/api/chat" : "/v1/chat/completions",
                      [reply](const fakes::RecordedRequest&) { return reply; });
    const std::string id = harness.started_chat(ask("Tell a story"), server_name);
    // Stopping only after the first text has arrived puts the cancel in the middle of an open
    // reply. Earlier, message_start and "Once" might not have been sent yet.
    ASSERT_TRUE(harness.events.wait_for(id, "text_delta"));
    ASSERT_EQ(harness.server.open_connections(), 1U);

    EXPECT_TRUE(harness.queries.cancel(id));
    // The server would hold the connection for ten minutes, so its closing within two seconds
    // comes from the cancel.
    EXPECT_TRUE(harness.server.wait_for_open_connections_at_most(0, std::chrono::seconds(2)));
    const Json complete = harness.complete_of(id);
    // A stopped reply keeps its text and is marked "stopped", with no error chunk. The model is
    // "llama3" for both servers because `ask` was given no other.
    EXPECT_EQ(complete.dump(), Json({{"event_type", "stream_complete"},
                                     {"query_id", id},
                                     {"text", "Once"},
                                     {"model", "llama3"},
                                     {"stopped", true}})
                                   .dump());
    EXPECT_EQ(harness.events.kinds_of(id), (Kinds{"message_start", "text_delta", "stream_complete"}));
    // Checked after `complete_of`, which waits for the running streams to end. With the query gone
    // from the table, a second cancel finds nothing and says so.
    EXPECT_EQ(harness.queries.size(), 0U);
    EXPECT_FALSE(harness.queries.cancel(id));
  }
}

// These refusals are the answer of the call itself, not an error chunk: no query is registered and
// no request leaves. A prompt of only white space counts as empty.
TEST(LocalChat, ABlankPromptOrAnUnknownServerIsRefusedAtOnce) {
  LocalChatHarness harness;
  EXPECT_EQ(harness.chat(ask(" \n"), std::nullopt), std::unexpected(std::string("Prompt cannot be empty")));
  EXPECT_EQ(harness.chat(ask("Hi"), "vllm"),
            std::unexpected(std::string(R"(Unknown local server; use "ollama" or "mlx")")));
  EXPECT_EQ(harness.server.request_count(), 0U);
  EXPECT_EQ(harness.queries.size(), 0U);
}

}  // namespace
}  // namespace loomi::runtimes::local_chat::testing
