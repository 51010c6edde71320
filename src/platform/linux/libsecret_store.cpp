/*
 * Keeps secrets in the desktop keyring through libsecret's blocking calls. Each operation turns
 * its stop token into a cancellable, connects to the service, then searches or writes, and returns
 * the first failure as a message. Saving uses the default collection, while reading and removing
 * search every collection. A search that finds nothing checks whether the default collection is
 * locked before the name counts as absent. The store wraps this backend in a threaded one that is
 * given the deadline.
 */
#include "platform/linux/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <string>

#include "platform/linux/glib_ptr.hpp"

namespace loomi::platform::secret_service {

namespace {

using glib::GObjectPtr;
using ErrorPtr = glib::GErrorPtr;
// Gives Owned a release function with one argument; it drops the reference to each item as well as
// the list's own cells.
void free_items(GList* items) { g_list_free_full(items, g_object_unref); }
using ItemList = glib::Owned<GList, free_items>;
using SecretValuePtr = glib::Owned<SecretValue, secret_value_unref>;
using AttributesPtr = glib::Owned<GHashTable, g_hash_table_unref>;

// libsecret reads the name as a C string, so schema_name must end in a null character. With no
// flags set, searches match the schema's name as well as the attributes, and the entry with a null
// name ends the attribute list.
const SecretSchema& schema() {
  static const SecretSchema ours = {
      .name = schema_name.data(),
      .flags = SECRET_SCHEMA_NONE,
      .attributes = {{.name = "name", .type = SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {.name = nullptr, .type = SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return ours;
}

// The table owns copies of its key and value and frees them with itself, so `name` need not
// outlive the call.
AttributesPtr attributes_for(const std::string& name) {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(table, g_strdup("name"), g_strdup(name.c_str()));
  return AttributesPtr(table);
}

std::string unavailable(const GError& error) {
  return std::string(unavailable_prefix) + error.message;
}

// The message for a failure after the service was reached. The stop token cancels calls, and
// only the deadline stops them, so a cancelled call is a late one.
std::string describe(const GError& error) {
  if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return std::string(secret_store_timeout_text);
  }
  if (g_error_matches(&error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
    return std::string(locked_text);
  // The service can vanish or fall silent after a successful connect; these errors then read the
  // same as a failed connect.
  if (g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
      g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
    return unavailable(error);
  }
  return std::string("The credential store failed: ") + error.message;
}

// Takes ownership of `raw`, which must not be null. The message is copied into a string before the
// error is freed.
std::unexpected<std::string> failure(GError* raw) {
  const ErrorPtr error(raw);
  return std::unexpected(describe(*error));
}

// One call's cancellable, cancelled when the call's stop token is.
class Cancellation {
 public:
  // If stop was already requested, the callback runs inside this constructor and the calls that
  // follow start out cancelled.
  explicit Cancellation(std::stop_token stop)
      : cancellable_(g_cancellable_new()),
        on_stop_(std::move(stop),
                 [cancellable = cancellable_.get()] { g_cancellable_cancel(cancellable); }) {}
  GCancellable* get() const { return cancellable_.get(); }

 private:
  // Must stay declared before on_stop_, whose callback holds a bare pointer to it. Members are
  // destroyed in reverse order, so the callback is unregistered, and waited for if running on
  // another thread, before the cancellable is released.
  GObjectPtr<GCancellable> cancellable_;
  std::stop_callback<std::function<void()>> on_stop_;
};

// Apart from cancellation, every error here means the service was not reached, so it is reported
// as unavailable without going through describe.
SecretOutcome<GObjectPtr<SecretService>> connect(const Cancellation& cancel) {
  GError* raw = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancel.get(), &raw);
  if (service == nullptr) {
    const ErrorPtr error(raw);
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      return std::unexpected(std::string(secret_store_timeout_text));
    }
    return std::unexpected(unavailable(*error));
  }
  return GObjectPtr<SecretService>(service);
}

// The default collection, where our items are made; nothing when the keyring has none.
SecretOutcome<GObjectPtr<SecretCollection>> default_collection(SecretService* service,
                                                               const Cancellation& cancel) {
  GError* raw = nullptr;
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancel.get(), &raw);
  // A null collection can mean an error or simply that no default is set, so only the error
  // pointer tells them apart.
  if (raw != nullptr) return failure(raw);
  return GObjectPtr<SecretCollection>(collection);
}

// The items kept under `name` in any collection, locked or not. A locked item is listed but its
// secret is not loaded; nothing here prompts the user.
SecretOutcome<ItemList> find_items(SecretService* service, const std::string& name,
                                   const Cancellation& cancel) {
  const AttributesPtr attributes = attributes_for(name);
  GError* raw = nullptr;
  // Without SECRET_SEARCH_ALL the search stops at one match. The flag for unlocking is left out,
  // which is what keeps it from prompting.
  const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
  GList* items =
      secret_service_search_sync(service, &schema(), attributes.get(), flags, cancel.get(), &raw);
  // Owned before the error check, so the list is freed on both paths. An empty result is a null
  // list, so failure is again judged by the error pointer.
  ItemList found(items);
  if (raw != nullptr) return failure(raw);
  return found;
}

// A keyring whose default collection is locked hides its items from searches, so finding none
// there says nothing about whether one is kept.
SecretOutcome<void> fail_if_default_locked(SecretService* service, const Cancellation& cancel) {
  auto collection = default_collection(service, cancel);
  if (!collection) return std::unexpected(std::move(collection.error()));
  // A keyring without a default collection passes as not locked.
  if (*collection && secret_collection_get_locked(collection->get())) {
    return std::unexpected(std::string(locked_text));
  }
  return {};
}

// False for an empty list, so callers must handle "nothing found" separately.
bool any_locked(GList* items) {
  for (GList* entry = items; entry != nullptr; entry = entry->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(entry->data))) return true;
  }
  return false;
}

// Keeps no state between calls; each operation builds its own cancellation and asks for the
// service again.
class LibsecretBackend final : public BlockingSecretBackend {
 public:
  SecretOutcome<void> save(const std::string& name, const std::string& value,
                           std::stop_token stop) override {
    const Cancellation cancel(std::move(stop));
    auto service = connect(cancel);
    if (!service) return std::unexpected(std::move(service.error()));
    auto collection = default_collection(service->get(), cancel);
    if (!collection) return std::unexpected(std::move(collection.error()));
    if (!*collection) {
      return std::unexpected(
          std::string("The system keyring has no default collection to keep secrets in"));
    }
    // Tested before any item is made, so a locked keyring gives the locked message and nothing is
    // written.
    if (secret_collection_get_locked(collection->get())) {
      return std::unexpected(std::string(locked_text));
    }

    const AttributesPtr attributes = attributes_for(name);
    // The size is passed explicitly, so a value containing null bytes is stored whole.
    const SecretValuePtr secret(
        secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    const std::string label = "Nimbo Zorbi Coding: " + name;
    GError* raw = nullptr;
    // Items are matched by their attributes, not their label: with the replace flag, saving a name
    // again overwrites the item in this collection instead of adding a second one.
    const GObjectPtr<SecretItem> item(
        secret_item_create_sync(collection->get(), &schema(), attributes.get(), label.c_str(),
                                secret.get(), SECRET_ITEM_CREATE_REPLACE, cancel.get(), &raw));
    if (!item) return failure(raw);
    return {};
  }

  SecretOutcome<std::optional<std::string>> read(const std::string& name,
                                                 std::stop_token stop) override {
    const Cancellation cancel(std::move(stop));
    auto service = connect(cancel);
    if (!service) return std::unexpected(std::move(service.error()));
    auto items = find_items(service->get(), name, cancel);
    if (!items) return std::unexpected(std::move(items.error()));

    // The first item that is unlocked and has its secret loaded wins. With a locked item followed
    // by one holding "abc", the result is "abc" and the locked one is never reported.
    for (GList* entry = items->get(); entry != nullptr; entry = entry->next) {
      auto* item = static_cast<SecretItem*>(entry->data);
      if (secret_item_get_locked(item)) continue;
      const SecretValuePtr secret(secret_item_get_secret(item));
      if (!secret) continue;
      gsize length = 0;
      const gchar* bytes = secret_value_get(secret.get(), &length);
      // Copied by length while `secret` still holds the bytes, which go away with it.
      return std::optional<std::string>(std::string(bytes, length));
    }
    // Reached when no item could be read. A locked match is an error, because the secret may exist
    // but cannot be seen.
    if (any_locked(items->get())) return std::unexpected(std::string(locked_text));
    if (auto open = fail_if_default_locked(service->get(), cancel); !open) {
      return std::unexpected(std::move(open.error()));
    }
    // Success with an empty optional: nothing is kept under this name.
    return std::optional<std::string>();
  }

  SecretOutcome<void> remove(const std::string& name, std::stop_token stop) override {
    const Cancellation cancel(std::move(stop));
    auto service = connect(cancel);
    if (!service) return std::unexpected(std::move(service.error()));
    auto items = find_items(service->get(), name, cancel);
    if (!items) return std::unexpected(std::move(items.error()));
    // Checked before the first deletion, so one locked match among several leaves all of them in
    // place.
    if (any_locked(items->get())) return std::unexpected(std::string(locked_text));
    // An empty list is null. Removing a name that is not kept succeeds, unless the default
    // collection is locked and may be hiding it.
    if (!items->get()) return fail_if_default_locked(service->get(), cancel);

    for (GList* entry = items->get(); entry != nullptr; entry = entry->next) {
      GError* raw = nullptr;
      // Stops at the first failure without undoing earlier deletions: if the second of three
      // fails, the first is gone and the third remains.
      if (!secret_item_delete_sync(static_cast<SecretItem*>(entry->data), cancel.get(), &raw)) {
        return failure(raw);
      }
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<BlockingSecretBackend> make_libsecret_backend() {
  return std::make_unique<LibsecretBackend>();
}

// The threaded store takes ownership of a fresh backend, so no two stores share one.
std::unique_ptr<SecretStore> make_libsecret_store(std::chrono::milliseconds deadline) {
  return std::make_unique<ThreadedSecretStore>(make_libsecret_backend(), deadline);
}

}  // namespace loomi::platform::secret_service
