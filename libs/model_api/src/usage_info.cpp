/*
 * Reads the token counts of a reply from a JSON usage object, stopping at the first bad count and
 * handing its error to the caller.
 */
#include "loomi/model_api/usage_info.hpp"

#include "json_fields.hpp"

namespace loomi::model_api {
namespace {

// A cache count whose key is missing is 0; one that is present (even as null) must be a count.
detail::Read<std::uint64_t> read_count(const Json& usage, const std::string& key, bool required) {
  const Json* value = detail::member(usage, key);
  if (value == nullptr) {
    if (required) return detail::missing_field(key);
    return 0;
  }
  // Reached for optional keys too, so a malformed cache count fails the whole read instead of
  // passing as 0.
  return detail::count(*value, key);
}

}  // namespace

// Input and output counts are required, the two cache counts are not:
// {"input_tokens":10,"output_tokens":2} gives 10, 2, 0 and 0. Other keys are ignored.
std::expected<UsageInfo, std::string> read_usage_info(const Json& value) {
  if (!value.is_object()) return std::unexpected("usage is not an object");
  auto input = read_count(value, "input_tokens", true);
  if (!input) return std::unexpected(input.error());
  auto output = read_count(value, "output_tokens", true);
  if (!output) return std::unexpected(output.error());
  auto cache_creation = read_count(value, "cache_creation_input_tokens", false);
  if (!cache_creation) return std::unexpected(cache_creation.error());
  auto cache_read = read_count(value, "cache_read_input_tokens", false);
  if (!cache_read) return std::unexpected(cache_read.error());
  return UsageInfo{.input_tokens = *input,
                   .output_tokens = *output,
                   .cache_creation_input_tokens = *cache_creation,
                   .cache_read_input_tokens = *cache_read};
}

}  // namespace loomi::model_api
