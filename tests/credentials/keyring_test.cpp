// The Secret Service store against a real GNOME Keyring. These cases need the private session
// that with_keyring.sh sets up; each suite expects the mode named beside it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>

#include "platform/linux/libsecret_store.hpp"
#include "run_coroutines.hpp"

namespace loomi::platform::secret_service {
namespace {

using namespace std::chrono_literals;
using testing::run_awaitable;
using ::testing::StartsWith;

using Read = SecretOutcome<std::optional<std::string>>;

// Runs the libsecret store against a live keyring and compares its answers with expected values or
// exact error texts. KeyringView looks at the same keyring through libsecret's own calls, using
// the schema below, so labels, collections and duplicate items can be checked without relying on
// the store. The suites need different sessions: an open keyring, a locked one, or a bus without
// the service. A suite run in another mode than its own fails.
const SecretSchema& our_schema() {
  // With SECRET_SCHEMA_NONE libsecret matches the schema name as well as the attributes, so a
  // search finds only items kept under schema_name. The entry with a null name ends the attribute
  // list.
  static const SecretSchema schema = {
      .name = schema_name.data(),
      .flags = SECRET_SCHEMA_NONE,
      .attributes = {{.name = "name", .type = SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {.name = nullptr, .type = SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return schema;
}

// The keyring as another program sees it, through libsecret directly.
struct KeyringView {
  KeyringView() {
    GError* error = nullptr;
    service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    // The message is only evaluated when the check fails, so a null error is not dereferenced.
    // ASSERT_EQ is no option here, because it returns from the function and a constructor does not
    // allow that.
    EXPECT_EQ(error, nullptr) << error->message;
  }
  ~KeyringView() {
    // The service is null if the constructor could not connect.
    if (service != nullptr) g_object_unref(service);
  }
  // The caller owns the returned reference and must release it. The result is null when no
  // collection has the default alias; the error itself is dropped.
  SecretCollection* default_collection() const {
    return secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                            SECRET_COLLECTION_NONE, nullptr, nullptr);
  }
  // Label and collection path of each unlocked item kept under `name`.
  std::vector<std::pair<std::string, std::string>> items(const std::string& name) const {
    GHashTable* attributes = secret_attributes_build(&our_schema(), "name", name.c_str(), nullptr);
    // SECRET_SEARCH_ALL asks for all matches instead of just the first, so a second item left
    // behind by a save would show up.
    GList* found = secret_service_search_sync(service, &our_schema(), attributes, SECRET_SEARCH_ALL,
                                              nullptr, nullptr);
    g_hash_table_unref(attributes);
    std::vector<std::pair<std::string, std::string>> result;
    for (GList* entry = found; entry != nullptr; entry = entry->next) {
      auto* item = static_cast<SecretItem*>(entry->data);
      // The label is a copy that has to be freed, while the path below belongs to the item and
      // must not be.
      gchar* label = secret_item_get_label(item);
      const gchar* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
      // An item's path is its collection's path plus one more part, so cutting at the last slash
      // turns ".../collection/login/3" into ".../collection/login".
      result.emplace_back(label, std::string(path).substr(0, std::string(path).rfind('/')));
      g_free(label);
    }
    // Releases the items along with the list, which is possible only now that label and path have
    // been copied into the result.
    g_list_free_full(found, g_object_unref);
    return result;
  }
  SecretService* service = nullptr;
};

// Mode "unlocked".
TEST(KeyringStore, SavesReadsReplacesAndDeletesEachSecret) {
  const auto store = make_libsecret_store();
  // Needs a keyring without this secret. A name that is not kept is a successful read with no
  // value, and removing it succeeds too.
  EXPECT_EQ(run_awaitable(store->read("quorvex_api_key")), Read(std::nullopt));
  EXPECT_TRUE(run_awaitable(store->remove("quorvex_api_key")).has_value());

  ASSERT_TRUE(run_awaitable(store->save("quorvex_api_key", "relay-key-1")).has_value());
  ASSERT_TRUE(run_awaitable(store->save("jira_api_token", "jira-token")).has_value());
  // Saves under a name already in use: the read must give the new value, and the keyring must
  // still hold one item for it.
  ASSERT_TRUE(run_awaitable(store->save("quorvex_api_key", "relay-key-2")).has_value());
  EXPECT_EQ(run_awaitable(store->read("quorvex_api_key")), Read("relay-key-2"));
  EXPECT_EQ(run_awaitable(store->read("jira_api_token")), Read("jira-token"));

  // One item per name, labelled for people who browse their keyring, in the default collection.
  const KeyringView keyring;
  SecretCollection* collection = keyring.default_collection();
  ASSERT_NE(collection, nullptr);
  // Copied into a string before the collection is released, since the path belongs to the
  // collection.
  const std::string collection_path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
  g_object_unref(collection);
  using Items = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(keyring.items("quorvex_api_key"),
            (Items{{"Nimbo Zorbi Coding: quorvex_api_key", collection_path}}));
  EXPECT_EQ(keyring.items("jira_api_token"),
            (Items{{"Nimbo Zorbi Coding: jira_api_token", collection_path}}));

  ASSERT_TRUE(run_awaitable(store->remove("quorvex_api_key")).has_value());
  EXPECT_EQ(run_awaitable(store->read("quorvex_api_key")), Read(std::nullopt));
  EXPECT_TRUE(keyring.items("quorvex_api_key").empty());
  EXPECT_TRUE(run_awaitable(store->remove("quorvex_api_key")).has_value());
  // Removing one secret must leave the other in place.
  EXPECT_EQ(run_awaitable(store->read("jira_api_token")), Read("jira-token"));

  // The secret lives in the keyring, not in the store object.
  const auto another = make_libsecret_store();
  EXPECT_EQ(run_awaitable(another->read("jira_api_token")), Read("jira-token"));
}

TEST(KeyringStore, KeepsValuesExactly) {
  const auto store = make_libsecret_store();
  const std::string values[] = {
      "x", " padded key ", "ünïcödé · 鍵 · 🔑", "line one\nline two", std::string(4096, 'k'), ""};
  for (const auto& value : values) {
    // Traces the length rather than the value, one of which is 4096 characters long.
    SCOPED_TRACE(value.size());
    // The same name is used throughout, so from the second round on each save also replaces the
    // previous value.
    ASSERT_TRUE(run_awaitable(store->save("jira_api_token", value)).has_value());
    EXPECT_EQ(run_awaitable(store->read("jira_api_token")), Read(value));
  }
}

// Makes all three calls before checking any, so the limit of 3 seconds covers them together. A
// locked keyring has to be reported as an error, not waited on until somebody answers a prompt,
// and a read must not pass it off as "nothing kept".
void expect_locked_everywhere(SecretStore& store) {
  const auto started = std::chrono::steady_clock::now();
  const auto read = run_awaitable(store.read("quorvex_api_key"));
  const auto saved = run_awaitable(store.save("quorvex_api_key", "new-key"));
  const auto removed = run_awaitable(store.remove("quorvex_api_key"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_EQ(read, Read(std::unexpected(std::string(locked_text))));
  EXPECT_EQ(saved, SecretOutcome<void>(std::unexpected(std::string(locked_text))));
  EXPECT_EQ(removed, SecretOutcome<void>(std::unexpected(std::string(locked_text))));
}

// Mode "unlocked": the user locks the keyring while the application runs.
TEST(KeyringLocked, LockedWhileRunning) {
  const auto store = make_libsecret_store();
  ASSERT_TRUE(run_awaitable(store->save("quorvex_api_key", "relay-key")).has_value());
  // Proves that the keyring was open, so the failures below can only come from the lock.
  ASSERT_EQ(run_awaitable(store->read("quorvex_api_key")), Read("relay-key"));

  const KeyringView keyring;
  SecretCollection* collection = keyring.default_collection();
  ASSERT_NE(collection, nullptr);
  // A list of one element on the stack, which is enough for the call and leaves nothing to free.
  GList one = {.data = collection, .next = nullptr, .prev = nullptr};
  // Nothing unlocks the collection again, so a later test in the same session would find it
  // locked.
  ASSERT_TRUE(secret_service_lock_sync(keyring.service, &one, nullptr, nullptr, nullptr));
  g_object_unref(collection);

  // Uses the store made before the lock, which must notice the change rather than answer from what
  // it read earlier.
  expect_locked_everywhere(*store);
}

// Mode "wrong-password": the login keyring exists but was not opened with its password.
TEST(KeyringLocked, OpenedWithAnotherPassword) {
  // Looks at the keyring first, to make sure the session really is in the locked state this test
  // is about.
  const KeyringView keyring;
  SecretCollection* collection = keyring.default_collection();
  ASSERT_NE(collection, nullptr) << "run through with_keyring.sh wrong-password";
  EXPECT_TRUE(secret_collection_get_locked(collection));
  g_object_unref(collection);

  const auto store = make_libsecret_store();
  expect_locked_everywhere(*store);
}

// Mode "no-service": a session bus where no Secret Service exists.
TEST(NoSecretService, EveryCallFailsQuicklyNamingTheMissingStore) {
  // Making the store succeeds even without a service; the error comes from the calls themselves.
  const auto store = make_libsecret_store();
  const auto started = std::chrono::steady_clock::now();
  const auto read = run_awaitable(store->read("quorvex_api_key"));
  const auto saved = run_awaitable(store->save("quorvex_api_key", "k"));
  const auto removed = run_awaitable(store->remove("jira_api_token"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  // The text after the colon is the bus's own message, passed on word for word, so the comparison
  // depends on the wording of the bus as well as on the store.
  const std::string expected =
      "No credential store is available: The name org.freedesktop.secrets was not provided by any "
      ".service files";
  EXPECT_EQ(read, Read(std::unexpected(expected)));
  EXPECT_EQ(saved, SecretOutcome<void>(std::unexpected(expected)));
  EXPECT_EQ(removed, SecretOutcome<void>(std::unexpected(expected)));
}

}  // namespace
}  // namespace loomi::platform::secret_service
