/*
 * Builds prompts and replies of random length by filling sentence patterns from fixed word lists.
 * Both generators draw a target size first, append text until it is reached, then trim with
 * cut_utf8. A reply also interleaves fenced code blocks, built from a template per language with a
 * random number worked in. The choices all come from the caller's SeededRandom, which each call
 * advances, so adding, dropping or reordering a draw changes the texts that follow.
 */
#include "text_corpus.hpp"

#include <array>
#include <string_view>

namespace loomi::bench {
namespace {

using Words = std::span<const std::string_view>;

// The count is part of the type: a surplus entry fails to compile, but a missing one leaves an
// empty string at the end that can be picked, so change the count together with the list. Entries
// carry their article because patterns put them straight after words such as "fix" or "that".
constexpr std::array<std::string_view, 24> topics = {
    "the connection pool",   "a deadlock",           "the retry loop",        "the request timeout",
    "the cache eviction",    "a race condition",     "the build script",      "the database migration",
    "the websocket handler", "the error boundary",   "the memory leak",       "the config loader",
    "the router",            "the rate limiter",     "the test fixture",      "the JSON parser",
    "the logging filter",    "the event loop",       "the file watcher",      "the login flow",
    "the search index",      "the thread pool",      "the state reducer",     "the upload queue",
};
constexpr std::array<std::string_view, 20> identifiers = {
    "useEffect",          "useState",          "std::expected",      "std::unique_ptr",
    "asyncio.gather",     "tokio::spawn",      "context.WithTimeout", "Promise.all",
    "std::jthread",       "AbortController",   "sqlite3_prepare_v2",  "Result<T, E>",
    "useMemo",            "std::span",         "pthread_mutex_lock",  "Array.prototype.flatMap",
    "defer wg.Done()",    "BEGIN IMMEDIATE",   "json.loads",          "boost::asio::co_spawn",
};
constexpr std::array<std::string_view, 16> paths = {
    "src/app/router.cpp",       "src/engine/query.cpp",          "frontend/src/App.tsx",
    "frontend/src/hooks/useHistory.ts", "libs/net/src/client.cpp", "tests/app/router_test.cpp",
    "scripts/build.sh",         "Cargo.toml",                    "package.json",
    "src/main.rs",              "cmd/server/main.go",            "app/models/user.py",
    "CMakeLists.txt",           "migrations/0004_add_index.sql", ".github/workflows/ci.yml",
    "include/loomi/json.hpp",
};
// Clauses without a full stop, since patterns place them after "and", "If" or "why".
constexpr std::array<std::string_view, 12> problems = {
    "it hangs after the second request",         "the tests pass locally but fail in CI",
    "it leaks memory under load",                "the compiler rejects the template",
    "it runs twice on every render",             "the error message is swallowed",
    "it is slow with ten thousand rows",         "the lock is never released",
    "the output is garbled for non-ASCII input", "it crashes when the file is empty",
    "the callback fires after unmount",          "the timeout is ignored",
};
constexpr std::array<std::string_view, 10> languages = {
    "C++", "TypeScript", "Python", "Rust", "Go", "SQL", "bash", "React", "CMake", "Java",
};
// Whole sentences with no slots, appended as they stand instead of going through fill.
constexpr std::array<std::string_view, 10> cjk_sentences = {
    "这个函数在并发调用时会产生死锁，需要重新设计锁的顺序。",
    "请帮我检查一下连接池的配置是否正确。",
    "使用 useEffect 时要记得在返回的函数里清理订阅。",
    "数据库迁移失败以后应该回滚整个事务。",
    "会話の履歴を検索するときにインデックスが使われていません。",
    "接続プールの設定を見直してください。タイムアウトが短すぎます。",
    "このテストは CI でだけ失敗します。原因が分かりません。",
    "メモリリークは src/app/router.cpp のハンドラーから来ています。",
    "错误信息被吞掉了，日志里什么都没有。",
    "型が合わないのでコンパイルが通りません。",
};
// Patterns for fill. Slot names must match the ones it tests, as an unknown name vanishes from the
// output.
constexpr std::array<std::string_view, 14> reply_sentences = {
    "The problem is that {topic} is shared between threads without a lock.",
    "Move the call to {identifier} out of the loop so it runs once per request.",
    "In {path} the handler returns before the write completes, so {topic} sees stale data.",
    "A simpler fix is to make {topic} own its buffer and hand out views with {identifier}.",
    "This keeps the error as a value instead of throwing, which reads better at the call site.",
    "If {problem}, check whether {topic} is created per request or once at start-up.",
    "The cleanup function matters: without it {identifier} keeps a reference after unmount.",
    "Prefer bound parameters over string formatting; it also lets SQLite reuse the plan.",
    "You can test this with a fake clock, so the retry back-off runs in milliseconds.",
    "Note that {identifier} copies its argument, which is why {problem}.",
    "I would split {path} in two: one file for parsing and one for the policy.",
    "Here is a version that keeps {topic} bounded and logs each failure once:",
    "The index only helps when the query starts with the indexed column.",
    "With that change the connection pool no longer blocks and the deadlock is gone.",
};

// code_block compares against these exact spellings; a tag it has no branch for gets the shell
// script, as "bash" does.
constexpr std::array<std::string_view, 8> fence_languages = {
    "cpp", "typescript", "python", "rust", "go", "sql", "bash", "tsx",
};

// Copies the pattern and replaces each {slot} with a random entry of the matching list. A slot
// that occurs twice is drawn twice, so its two values can differ. The position runs over the
// pattern and not the output, so inserted text is not searched for slots. Every '{' needs a later
// '}', since the scan resumes just after it.
std::string fill(std::string_view pattern, SeededRandom& random) {
  std::string out;
  for (std::size_t at = 0; at < pattern.size();) {
    const auto open = pattern.find('{', at);
    if (open == std::string_view::npos) {
      out += pattern.substr(at);
      break;
    }
    out += pattern.substr(at, open - at);
    const auto close = pattern.find('}', open);
    // substr takes a length, hence the -1: in "In {path}" open is 3 and close is 8, giving four
    // characters from index 4.
    const auto slot = pattern.substr(open + 1, close - open - 1);
    if (slot == "topic") out += random.pick(Words(topics));
    if (slot == "identifier") out += random.pick(Words(identifiers));
    if (slot == "path") out += random.pick(Words(paths));
    if (slot == "problem") out += random.pick(Words(problems));
    if (slot == "language") out += random.pick(Words(languages));
    at = close + 1;
  }
  return out;
}

// Code in the given fence language; names carry a number so that blocks differ.
std::string code_block(std::string_view language, SeededRandom& random) {
  // Drawn before the language is looked at, so a block uses one draw whatever its language. Some
  // bodies also use the number as a page, limit, timeout or retry count.
  const auto n = std::to_string(random.between(1, 999));
  std::string body;
  if (language == "cpp") {
    body = "std::expected<Config, std::string> load_config_" + n + "(const std::filesystem::path& path) {\n"
           "  auto text = read_file(path);\n"
           "  if (!text) return std::unexpected(text.error());\n"
           "  auto pool = std::make_unique<ConnectionPool>(" + n + ");\n"
           "  std::scoped_lock lock(pool->mutex);\n"
           "  return parse_config(*text, std::move(pool));\n}\n";
  } else if (language == "typescript" || language == "tsx") {
    body = "export function useHistory" + n + "(id: string) {\n"
           "  const [items, setItems] = useState<Thread[]>([]);\n"
           "  useEffect(() => {\n"
           "    const controller = new AbortController();\n"
           "    fetch(`/api/threads/${id}?page=" + n + "`, { signal: controller.signal })\n"
           "      .then((response) => response.json())\n"
           "      .then(setItems);\n"
           "    return () => controller.abort();\n"
           "  }, [id]);\n  return items;\n}\n";
  } else if (language == "python") {
    body = "async def fetch_all_" + n + "(session, urls, timeout=" + n + "):\n"
           "    tasks = [session.get(url, timeout=timeout) for url in urls]\n"
           "    results = await asyncio.gather(*tasks, return_exceptions=True)\n"
           "    return [r for r in results if not isinstance(r, Exception)]\n";
  } else if (language == "rust") {
    body = "fn read_config_" + n + "(path: &Path) -> Result<Config, Error> {\n"
           "    let text = std::fs::read_to_string(path)?;\n"
           "    let handle = tokio::spawn(async move { parse(&text) });\n"
           "    Ok(Config { retries: " + n + ", ..Default::default() })\n}\n";
  } else if (language == "go") {
    body = "func worker" + n + "(ctx context.Context, jobs <-chan Job, wg *sync.WaitGroup) {\n"
           "\tdefer wg.Done()\n"
           "\tctx, cancel := context.WithTimeout(ctx, " + n + "*time.Millisecond)\n"
           "\tdefer cancel()\n"
           "\tfor job := range jobs {\n\t\tjob.Run(ctx)\n\t}\n}\n";
  } else if (language == "sql") {
    body = "BEGIN IMMEDIATE;\n"
           "CREATE INDEX IF NOT EXISTS messages_by_time_" + n + " ON messages(conversation_id, created_at);\n"
           "SELECT id, title FROM conversations WHERE updated_at > ?1 ORDER BY updated_at DESC LIMIT " + n + ";\n"
           "COMMIT;\n";
  } else {
    body = "set -euo pipefail\n"
           "cmake --build build --target router_tests -j" + n + "\n"
           "ctest --test-dir build -R router --output-on-failure\n";
  }
  // Each body ends in a line feed, which puts the closing fence on a line of its own.
  return "```" + std::string(language) + "\n" + body + "```\n";
}

}  // namespace

// Looks at the first byte to be dropped: while that is a continuation byte (binary 10xxxxxx), the
// cut would fall inside a character, so it moves back. For the bytes 61 E2 82 AC and a limit of 3,
// it steps from AC over 82 to E2 and keeps only 61. Valid UTF-8 can thus end up to three bytes
// short of the limit.
void cut_utf8(std::string& text, std::size_t bytes) {
  // Also keeps text[bytes] in range for the loop below.
  if (text.size() <= bytes) return;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  text.resize(bytes);
}

// The size is met by overshooting and cutting, so a prompt can stop in mid-sentence. The opening
// question alone is longer than 50 bytes: with a size that small the loop adds nothing and the cut
// shortens the question itself.
std::string user_prompt(SeededRandom& random) {
  auto size = static_cast<std::size_t>(random.between(50, 500));
  std::string text;
  // About 6 in 100 prompts take this branch; a drawn size of 200 becomes 600 bytes.
  if (random.chance(0.06)) {
    size *= 3;  // the same number of characters: these take three bytes each
    while (text.size() < size) text += random.pick(Words(cjk_sentences));
  } else {
    text = fill("How do I fix {topic} in {language}? I use {identifier} in {path} and {problem}.", random);
    // The question comes once; after it, follow-ups from two equally likely patterns, which start
    // with a space because the text before them ends without one.
    while (text.size() < size) {
      text += random.chance(0.5) ? fill(" It started after I changed {path}.", random)
                                 : fill(" Should I use {identifier} here, or is {topic} the real problem?", random);
    }
  }
  // ASCII text ends at exactly size bytes; three-byte characters can leave it one or two short.
  cut_utf8(text, size);
  return text;
}

// The size counts bytes whichever language is chosen, so a Chinese or Japanese reply holds fewer
// characters than an English one of equal size, unlike in user_prompt.
std::string assistant_reply(SeededRandom& random) {
  const auto size = static_cast<std::size_t>(random.between(1024, 8192));
  // Drawn once, so that a reply does not mix English sentences with the others; the code blocks
  // are the same either way.
  const bool in_cjk = random.chance(0.05);
  // Joins the given number of sentences, with a space after each, and ends with a blank line so
  // that the next paragraph or fence stands apart.
  const auto prose = [&](std::int64_t sentences) {
    std::string paragraph;
    for (; sentences > 0; --sentences) {
      paragraph += in_cjk ? std::string(random.pick(Words(cjk_sentences)))
                          : fill(random.pick(Words(reply_sentences)), random);
      paragraph += ' ';
    }
    return paragraph + "\n\n";
  };
  // Paragraphs each followed by a code block while whole ones fit; then prose to the size, cut
  // where it ends, so that no fence is left open.
  std::string text;
  for (;;) {
    auto next = prose(random.between(1, 4)) + code_block(random.pick(Words(fence_languages)), random) + "\n";
    // The first pair goes in without the size test, so even the shortest reply gets code. A later
    // pair that does not fit is thrown away, though its draws are spent: with a size of 3000 and
    // 2700 bytes so far, a 650-byte pair ends the loop and prose fills the last 300.
    if (!text.empty() && text.size() + next.size() > size) break;
    text += next;
  }
  while (text.size() < size) text += prose(2);
  cut_utf8(text, size);
  return text;
}

}  // namespace loomi::bench
