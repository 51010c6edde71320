/*
 * Builds the environment object from the list of key variables to take out.
 */
#include "startup/process_environment.hpp"

namespace loomi::startup {

platform::ProcessEnvironmentTakingOut take_process_environment() {
  return platform::ProcessEnvironmentTakingOut(api_key_variables);
}

}  // namespace loomi::startup
