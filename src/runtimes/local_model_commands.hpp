#pragma once

// Registers the commands of the local model servers: `local_llm_probe`, `local_llm_list_models`
// and `local_llm_generate` for Ollama, `local_mlx_probe` for MLX-LM. Each call builds its own
// client from the "baseUrl" it is given (null or absent: the server's default address).

namespace loomi::app {
class CommandRegistry;
}

namespace loomi::platform {
class Clock;
}

namespace loomi::runtimes {

// Generation durations are read on the monotonic clock.
void register_local_model_commands(app::CommandRegistry& registry);
// Generation durations are read on `clock`, which must outlive the registry.
void register_local_model_commands(app::CommandRegistry& registry, platform::Clock& clock);

}  // namespace loomi::runtimes
