// The command table the core registers, checked against the contract file that the page, the
// shared fake core and the Python tests read too: a command renamed, retyped or added in one
// place only fails here.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "companion_window/window_commands.hpp"
#include "engine/app_state.hpp"
#include "platform/download_destination.hpp"
#include "platform/dropped_files.hpp"
#include "streaming/stream_chunk.hpp"
#include "startup/all_commands.hpp"

namespace loomi::startup {
namespace {

// Compares the table from build_command_table with the contract file in both directions, then
// tries out the argument decoders. The fixture reads the contract and builds the table anew for
// each test. For the decoders, sample_value turns the contract's type names into JSON values that
// must bind; the test then removes, nulls or mistypes one part at a time and checks which calls
// are refused and what the error names. Binding stops short of running a command, so the services
// behind the table are only there to build it.
struct Contract {
  Json commands;  // name -> {"kind", "arguments", "planned"?}, arguments in decoding order
  // Record name -> its fields, each with a type name; a trailing '?' marks a field as optional.
  Json records;
  std::vector<std::string> events;
};

// A file that is absent or malformed, or lacks one of these keys, makes the JSON library throw.
// The test then fails instead of passing against an empty contract.
Contract read_contract() {
  std::ifstream file(LOOMI_CONTRACT_FILE);
  const Json contract = Json::parse(file);
  Contract result{Json::object(), contract.at("records"), {}};
  // Indexed by name for lookup; if the file listed a name twice, the later entry would replace the
  // earlier one.
  for (const auto& command : contract.at("commands")) result.commands[command.at("name")] = command;
  for (const auto& event : contract.at("events")) result.events.push_back(event.at("name"));
  return result;
}

std::string kind_name(app::CommandKind kind) { return kind == app::CommandKind::sync ? "sync" : "async"; }

bool is_planned(const Json& command) { return command.value("planned", false); }

// Drops the optional mark, so "u32?" gives "u32"; a type without the mark comes back unchanged.
std::string base_type(std::string type) {
  if (type.ends_with('?')) type.pop_back();
  return type;
}

// A value of `type` as the contract describes it, records filled in field by field.
Json sample_value(const std::string& type, const Json& records) {
  const std::string base = base_type(type);
  if (base == "string") return "text";
  if (base == "boolean") return true;
  if (base == "u32" || base == "u64" || base == "i32") return 7;
  if (base == "number") return 1.5;
  if (base == "json") return Json::object();
  // Cuts out the element type: "list<string>" has 12 characters, so 6 are taken from position 5,
  // giving "string". The list gets one element so that the element is decoded too.
  if (base.starts_with("list<") && base.ends_with('>')) {
    return Json::array({sample_value(base.substr(5, base.size() - 6), records)});
  }
  // ADD_FAILURE records the error but does not return, so the null ends this branch of the
  // recursion.
  if (!records.contains(base)) {
    ADD_FAILURE() << "the contract names a type it does not define: " << base;
    return nullptr;
  }
  Json record = Json::object();
  // Optional fields are filled in as well. Records may nest, but one that contained itself,
  // directly or through a list, would recurse without end.
  for (const auto& [field, field_type] : records.at(base).items()) {
    record[field] = sample_value(field_type.get<std::string>(), records);
  }
  return record;
}

// A value no decoder of `type` accepts (types that take anything have none).
std::optional<Json> wrong_value(const std::string& type) {
  const std::string base = base_type(type);
  if (base == "json") return std::nullopt;
  // A number is wrong for a string; the text below is wrong for booleans, numbers, lists and
  // records alike.
  if (base == "string") return 5;
  return "text";
}

class ContractTest : public ::testing::Test {
 protected:
  engine::AppState state_{engine::EngineSettings{}};
  streaming::QueryTable queries_;
  // Never opened: these tests decode arguments and run no command.
  history::HistoryService history_{std::unexpected(std::string("not opened by the contract tests"))};
  // Members are initialised in the order they are declared, so this must stay below the three
  // objects passed to it.
  app::CommandTable table_ = build_command_table(state_, queries_, history_);
  Contract contract_ = read_contract();
};

TEST_F(ContractTest, EveryRegisteredCommandIsInTheContractWithItsKindAndArguments) {
  for (const auto& [name, command] : table_.commands()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(contract_.commands.contains(name)) << "registered but missing from the contract";
    const Json& listed = contract_.commands.at(name);
    EXPECT_FALSE(is_planned(listed)) << "registered, so no longer planned";
    EXPECT_EQ(kind_name(command.kind), listed.at("kind"));
    // Built in the order in which items() visits the arguments. Comparing vectors checks order as
    // well as content, and the types are compared as written, '?' included.
    std::vector<app::ArgumentSpec> expected;
    for (const auto& [key, type] : listed.at("arguments").items()) expected.push_back({key, type});
    EXPECT_EQ(command.arguments, expected) << "argument keys and types, in decoding order";
  }
}

TEST_F(ContractTest, EveryCommandTheContractListsIsRegisteredUnlessPlanned) {
  for (const auto& [name, listed] : contract_.commands.items()) {
    // Fails both ways: for a command that is listed as ready but not registered, and for one that
    // is registered but still marked as planned.
    EXPECT_EQ(table_.find(name) != nullptr, !is_planned(listed)) << name;
  }
}

TEST_F(ContractTest, ArgumentsAndRecordFieldsDecodeAsTheContractDescribesThem) {
  for (const auto& [name, command] : table_.commands()) {
    SCOPED_TRACE(name);
    Json arguments = Json::object();
    // Optional arguments are given too, so the first bind decodes every argument of the command.
    for (const auto& spec : command.arguments) arguments[spec.key] = sample_value(spec.type, contract_.records);
    const auto bound = command.bind(arguments);
    ASSERT_TRUE(bound) << "a call shaped as the contract says is refused: " << bound.error();

    for (const auto& spec : command.arguments) {
      SCOPED_TRACE(spec.key);
      Json without = arguments;
      without.erase(spec.key);
      const auto missing = command.bind(without);
      EXPECT_EQ(missing.has_value(), spec.type.ends_with('?')) << "only optional arguments may be left out";
      if (!missing) {
        EXPECT_NE(missing.error().find("`" + spec.key + "`"), std::string::npos) << missing.error();
      }

      const std::string base = base_type(spec.type);
      // Only an argument whose own type is a record goes on to the field checks; a list of records
      // is skipped here.
      if (!contract_.records.contains(base)) continue;
      for (const auto& [field, field_type] : contract_.records.at(base).items()) {
        SCOPED_TRACE(field);
        const bool optional = field_type.get<std::string>().ends_with('?');
        // A fresh copy for each field, so that an error can only come from the field under test.
        Json changed = arguments;
        changed[spec.key].erase(field);
        const auto left_out = command.bind(changed);
        EXPECT_EQ(left_out.has_value(), optional) << "only optional fields may be left out";
        if (!left_out) {
          EXPECT_NE(left_out.error().find("`" + field + "`"), std::string::npos) << left_out.error();
        }
        // Puts the erased key back with a null value, which must be accepted exactly when the
        // field may be left out.
        changed[spec.key][field] = nullptr;
        EXPECT_EQ(command.bind(changed).has_value(), optional) << "null reads as absent";
        // Optional fields are tested as well: they may be absent or null, but not of another type.
        if (auto wrong = wrong_value(field_type.get<std::string>())) {
          changed[spec.key][field] = *wrong;
          const auto refused = command.bind(changed);
          ASSERT_FALSE(refused) << "a field of the wrong type is accepted";
          EXPECT_NE(refused.error().find("`" + field + "`"), std::string::npos) << refused.error();
        }
      }
    }
  }
}

// Checks one direction only: an event that the contract lists but this loop does not name goes
// unnoticed.
TEST_F(ContractTest, TheEventsTheCoreEmitsAreInTheContract) {
  for (std::string_view event : {streaming::stream_chunk_event, companion_window::update_event,
                                 platform::download_finished_event, platform::files_dropped_event}) {
    EXPECT_NE(std::ranges::find(contract_.events, event), contract_.events.end()) << event;
  }
}

}  // namespace
}  // namespace loomi::startup
