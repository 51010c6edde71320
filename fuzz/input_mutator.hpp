#pragma once

// Makes new inputs from the saved ones, the way libFuzzer's mutators do without its coverage
// feedback: bit flips, byte changes, cuts, copies within an input, splices of two inputs, and
// tokens of the event-stream and JSON grammar that random bytes would seldom spell.

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace loomi::fuzz {

class InputMutator {
 public:
  InputMutator(std::vector<std::string> corpus, std::uint64_t seed, std::size_t max_length);

  // A saved input changed by one to eight mutations, at most max_length bytes long.
  std::string next();

 private:
  void mutate_once(std::string& input);
  std::size_t below(std::size_t bound);  // uniform in [0, bound), 0 when bound is 0

  std::vector<std::string> corpus_;
  std::mt19937_64 random_;
  std::size_t max_length_;
};

}  // namespace loomi::fuzz
