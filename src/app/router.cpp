/*
 * Takes a call from command name to answer: look up, bind the arguments, run, respond. An unknown
 * name or a bad argument is answered at once, before any command code runs. Sync commands run and
 * answer inside dispatch; async ones are spawned on the context's executor and answer when the
 * coroutine completes.
 */
#include "app/router.hpp"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <exception>

#include "app/echoed_text.hpp"

namespace loomi::app {

namespace {

// Library code may still throw (a JSON writer meeting bad input, an allocation); the caller
// gets a message instead of an unanswered promise.
std::string describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return fmt::format("internal error: {}", error.what());
  } catch (...) {
    return "internal error";
  }
}

}  // namespace

std::string command_not_found_text(std::string_view name) {
  return fmt::format("command {} not found", echoed_text(name));
}

void Router::dispatch(std::string_view name, const Json& arguments, Responder respond) const {
  const Command* command = table_.find(name);
  if (command == nullptr) {
    respond(std::unexpected(command_not_found_text(name)));
    return;
  }
  auto call = command->bind(arguments);
  if (!call) {
    respond(std::unexpected(std::move(call.error())));
    return;
  }
  if (command->kind == CommandKind::sync) {
    CommandOutcome outcome;
    try {
      outcome = call->run_sync(context_);
    } catch (...) {
      outcome = std::unexpected(describe(std::current_exception()));
    }
    // Kept outside the try block, so an exception from `respond` itself is not taken for the
    // command's failure and answered a second time.
    respond(std::move(outcome));
    return;
  }
  // `call` ends with dispatch, possibly before the coroutine does, which is why add_async asks for
  // functions that take their parameters by value.
  boost::asio::co_spawn(context_.executor, call->run_async(context_),
                        [respond = std::move(respond)](std::exception_ptr failure,
                                                       CommandOutcome outcome) {
                          // After a throw, `outcome` holds no answer from the command, so the
                          // message replaces it.
                          if (failure) outcome = std::unexpected(describe(failure));
                          respond(std::move(outcome));
                        });
}

}  // namespace loomi::app
