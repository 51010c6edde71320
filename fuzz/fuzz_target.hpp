#pragma once

// The entry point every fuzz target defines, under libFuzzer's name and signature so a target
// runs unchanged under libFuzzer, the random driver and the corpus replay.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
