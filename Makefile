# The two commands users need: `make run` and `make test`. Both install what is missing first.
BUILD_DIR    := build
SANITIZE_DIR := build/sanitize
CMAKE_FLAGS  := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all bootstrap build build-sanitize run test clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR)
	@ln -sf $(BUILD_DIR)/compile_commands.json compile_commands.json

build-sanitize: bootstrap
	@cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DLOOMI_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR)

run: build
	@scripts/run

test: build build-sanitize
	@scripts/test

clean:
	rm -rf $(BUILD_DIR)
