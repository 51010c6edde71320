#pragma once

// The Linux credential store: the Secret Service (GNOME Keyring, KWallet, KeePassXC...) through
// libsecret. Secrets are items of our own schema in the default collection, one per name.

#include <chrono>
#include <memory>

#include "platform/threaded_secret_store.hpp"

namespace loomi::platform::secret_service {

inline constexpr std::string_view schema_name = "com.quorvex.loomi.Secret";
inline constexpr std::string_view locked_text = "The system keyring is locked";
inline constexpr std::string_view unavailable_prefix = "No credential store is available: ";
inline constexpr std::chrono::milliseconds default_deadline{5000};

// The blocking calls into libsecret; each call connects on first use and honours its stop token.
std::unique_ptr<BlockingSecretBackend> make_libsecret_backend();

// The store the application uses: the backend on a thread of its own, with a deadline per call.
std::unique_ptr<SecretStore> make_libsecret_store(
    std::chrono::milliseconds deadline = default_deadline);

}  // namespace loomi::platform::secret_service
