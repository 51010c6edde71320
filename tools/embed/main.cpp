// loomi-embed DIST_DIR OUTPUT.cpp: compiles the built front end into a C++ table.
#include <fmt/core.h>

#include <cstdio>

#include "embed.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print(stderr, "usage: loomi-embed DIST_DIR OUTPUT.cpp\n");
    return 2;
  }
  const auto embedded = loomi::assets::embed::embed_folder(argv[1], argv[2]);
  if (!embedded) {
    fmt::print(stderr, "loomi-embed: {}\n", embedded.error());
    return 1;
  }
  return 0;
}
