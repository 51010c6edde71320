# The two commands users need: `make run` and `make test`. Both install what is missing first.
BUILD_DIR    := build
SANITIZE_DIR := build/sanitize
FUZZ_DIR     := build/fuzzing
FUZZ_SECONDS := 60
CMAKE_FLAGS  := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A compiler cache outside the tree when ccache is there (bootstrap installs it), so a fresh
# clone rebuilds only what changed since an earlier build on this machine. Expanded when a recipe
# runs, after bootstrap; paths inside the tree count relative to it, so any clone's folder shares.
COMPILER_CACHE = $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: all bootstrap build build-sanitize run test package fuzz clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(COMPILER_CACHE) >/dev/null
	@cmake --build $(BUILD_DIR)
	@ln -sf $(BUILD_DIR)/compile_commands.json compile_commands.json

build-sanitize: bootstrap
	@cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) $(COMPILER_CACHE) -DLOOMI_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR)

run: build
	@scripts/run

test: build build-sanitize package
	@scripts/test

# build/quorvex-loomi_<version>_<arch>.deb: what a user installs.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

# Each fuzz target of fuzz/ for FUZZ_SECONDS on mutations of its saved inputs, under the
# sanitizers; an input that breaks a check is left in FUZZ_DIR as crash-<seed>.
fuzz: bootstrap
	@cmake -S . -B $(FUZZ_DIR) $(CMAKE_FLAGS) $(COMPILER_CACHE) -DLOOMI_SANITIZE=ON >/dev/null
	@cmake --build $(FUZZ_DIR) --target sse_split-fuzzer records-fuzzer
	@for target in sse_split records; do \
	  echo "== fuzzing $$target for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_DIR)/fuzz/$$target-fuzzer -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ_DIR)/ fuzz/corpus/$$target || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR)
