# The two commands of the README: `make play` and `make test`. Each installs what it needs.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench

FUZZ_SECONDS ?= 600

.PHONY: deps build test play bench fuzz clean

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DCORVALIS_BIN_DIR=$(CURDIR)/build/bin \
	    -DCORVALIS_BUILD_TESTS=OFF -DCORVALIS_BUILD_SERVER=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DCORVALIS_SANITIZE=ON -DCORVALIS_BUILD_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS)

play: build
	tools/play.sh

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DCORVALIS_BUILD_BENCH=ON -DCORVALIS_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)

# Every fuzz target at once, each for FUZZ_SECONDS, in the test build.
fuzz: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DCORVALIS_SANITIZE=ON -DCORVALIS_BUILD_TESTS=ON
	FUZZ_SECONDS=$(FUZZ_SECONDS) ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 cmake --build $(TEST_DIR) -j $(JOBS) --target fuzz

clean:
	rm -rf build
