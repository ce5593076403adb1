# Entry points (see README). Each target installs what it needs first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
# CI treats warnings as errors.
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORVEL_WERROR=$(WERROR)

# ThreadSanitizer keeps the longest access history it can (history_size=7): a report whose
# earlier access has dropped out of it shows "[failed to restore the stack]", and then no
# suppression can match that side.
SANITIZER_ENV = \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	TSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=7

CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all deps test-deps build run demo pictures test test-plain test-asan test-tsan clean fuzz

all: build

deps:
	scripts/install-deps.sh

test-deps:
	scripts/install-deps.sh --test

# The program alone; the tests, their support and the benchmarks are built by test-plain.
build: deps
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS) --target quorvel

run: build
	./build/quorvel

# The app against a seeded local Redmine, with a home folder of its own.
demo: test-deps build
	tests/redmine/server/demo.sh build

# The README's pictures (docs/pictures/) from the app against that Redmine.
pictures: test-deps build
	scripts/pictures.sh build

# The whole suite twice: as built, then with AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: test-deps
	$(MAKE) test-plain
	$(MAKE) test-asan

test-plain:
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)
	cd build && $(CTEST)

test-asan:
	cmake -S . -B build-asan $(CMAKE_FLAGS) -DQUORVEL_SANITIZE=address
	cmake --build build-asan -j $(JOBS)
	cd build-asan && $(SANITIZER_ENV) $(CTEST)

test-tsan: test-deps
	cmake -S . -B build-tsan $(CMAKE_FLAGS) -DQUORVEL_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && $(SANITIZER_ENV) $(CTEST)

# The records fuzzer (clang, libFuzzer, ASan+UBSan) for FUZZ_SECONDS; its working
# corpus stays in build-fuzz/corpus between runs.
FUZZ_SECONDS ?= 60
fuzz: test-deps
	tests/fuzz/run-fuzzer.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-fuzz
