/*
 * Turns settings into a client and query parameters into API requests. Changing the settings drops
 * the client, so initialize() has to run again before there is one. The keeper owns the client,
 * while the engine holds a weak reference and a pointer to that keeper; the two are set and
 * cleared together.
 */
#include "engine/engine.hpp"

#include <limits>

#include "loomi/model_api/request_builder.hpp"

namespace loomi::engine {

namespace {

std::optional<std::string> first_present(const platform::Environment& environment,
                                         std::string_view first, std::string_view second) {
  // `second` is looked up only when `first` yields nothing.
  if (auto value = environment.text(first)) return value;
  return environment.text(second);
}

}  // namespace

std::uint32_t parse_max_tokens(std::string_view text) {
  // One leading plus is allowed: "+4096" gives 4096, while "++1", "-1" and "12k" give the default.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return default_max_tokens;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return default_max_tokens;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow: it never exceeds 4294967295 *
    // 10 + 9. "4294967295" is accepted, "4294967296" gives the default.
    if (value > std::numeric_limits<std::uint32_t>::max()) return default_max_tokens;
  }
  return static_cast<std::uint32_t>(value);
}

void Engine::update_config(EngineSettings settings) {
  settings_ = std::move(settings);
  drop_client();
}

void Engine::drop_client() {
  // The keeper is touched only when there is still a client: it belongs to the io_context and must
  // not be used once that is gone. Release comes before the reset because the weak reference is
  // what leads to the client's address.
  if (auto* client = this->client(); client != nullptr && keeper_ != nullptr) keeper_->release(client);
  client_.reset();
  keeper_ = nullptr;
}

std::expected<void, std::string> Engine::initialize(boost::asio::any_io_executor executor,
                                                    model_api::ClientHooks hooks) {
  if (settings_.api_key.empty()) return std::unexpected(std::string(api_key_not_configured_message));
  model_api::ClientConfig config;
  config.api_key = settings_.api_key;
  config.base_url = settings_.api_base;
  config.request_timeout = engine_request_timeout;
  // Looked up before `executor` is moved into create() below.
  ClientKeeper& keeper = ClientKeeper::of(executor);
  auto created = model_api::AnthropicClient::create(std::move(config), std::move(executor),
                                                    std::move(hooks));
  // Returning here, before drop_client(), leaves an earlier client in place when the new one
  // cannot be created.
  if (!created) {
    return std::unexpected(std::string(client_creation_failed_prefix) + created.error());
  }
  drop_client();  // the old client goes before the new one takes its place
  client_ = keeper.keep(std::move(*created));
  keeper_ = &keeper;
  return {};
}

model_api::CreateMessageRequest Engine::build_request(const QueryParams& params) const {
  // An empty model name counts as none, so the configured model is used.
  const bool own_model = params.model && !params.model->empty();
  model_api::CreateMessageRequestBuilder builder(own_model ? *params.model : settings_.model,
                                                 params.max_tokens.value_or(settings_.max_tokens));
  if (params.conversation) {
    for (const auto& turn : *params.conversation) {
      builder.add_message(model_api::ApiMessage{.role = turn.role, .content = Json(turn.content)});
    }
  }
  // Added after the conversation so that the new prompt is the last message; earlier turns keep
  // their order and their own roles.
  builder.add_message(model_api::ApiMessage{.role = "user", .content = Json(params.prompt)});
  auto request = std::move(builder).build();
  // An empty system prompt is treated like a missing one, and `request.system` stays as the
  // builder left it.
  if (params.system_prompt && !params.system_prompt->empty()) {
    request.system = model_api::SystemPrompt{*params.system_prompt};
  }
  return request;
}

EngineSettings settings_from_environment(const platform::Environment& environment) {
  EngineSettings settings;
  // For the key and the base the ANTHROPIC_ variable takes precedence over the QUORVEX_ one. A
  // field with no variable keeps its EngineSettings default.
  if (auto key = first_present(environment, "ANTHROPIC_API_KEY", "QUORVEX_API_KEY")) {
    settings.api_key = std::move(*key);
  }
  if (auto base = first_present(environment, "ANTHROPIC_BASE_URL", "QUORVEX_API_BASE")) {
    settings.api_base = std::move(*base);
  }
  if (auto model = environment.text("QUORVEX_MODEL")) settings.model = std::move(*model);
  if (auto tokens = environment.text("QUORVEX_MAX_TOKENS")) {
    // Text that is not a valid count gives default_max_tokens and no error; "0" is valid and gives
    // 0.
    settings.max_tokens = parse_max_tokens(*tokens);
  }
  return settings;
}

}  // namespace loomi::engine
