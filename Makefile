# The two commands of the README, and the steps they are made of.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 120
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in the builds made here (and so in CI): a new warning fails the change
# that brings it. Configured without the option they stay warnings (VEXA_WERROR,
# cmake/Warnings.cmake); WERROR=OFF does the same here, e.g. `make package WERROR=OFF` with a
# newer compiler.
WERROR     ?= ON

.PHONY: all deps build build-demo build-asan build-fuzz demo check test test-asan fuzz fuzz-smoke bench \
	bench-fleet package format format-check clean windows test-windows windows-dist

all: build

# SKIP_DEPS=1 leaves the packages alone: `make check` installs some of them while it builds.
deps:
	@[ -n "$(SKIP_DEPS)" ] || bash scripts/install-deps.sh

# Everything: the programs, the dialog, the tests, the benchmarks and the installable files. The
# parts are named, since a build folder that `make demo` configured leaves them off.
build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVEXA_BUILD_GUI=ON -DVEXA_BUILD_TESTS=ON -DVEXA_BUILD_PACKAGING=ON -DVEXA_BUILD_TOOLS=ON \
	  -DVEXA_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# What the demo runs, and only that: the command line and the simulator, with the packages they
# need. A build folder already configured (by `make build`) is kept as it is; its other targets
# are simply not built now. The objects are the same either way, so a later `make check` builds
# none of them again.
build-demo:
	@bash scripts/install-deps.sh --demo
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_BUILD_GUI=OFF -DVEXA_BUILD_TESTS=OFF \
	  -DVEXA_BUILD_PACKAGING=OFF -DVEXA_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vexa-update-cli vexa-sim

# The suite again under the sanitizers: the tests and what they run, without the installable
# files and the benchmarks, which no test of this build uses. Debug information of line tables
# alone (-g1): a sanitizer's report names each frame's file and line from them, and the types and
# variables that a debugger would read are left out, as they make up much of the compile time.
build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	  -DVEXA_SANITIZE=ON \
	  -DVEXA_BUILD_GUI=ON -DVEXA_BUILD_TESTS=ON -DVEXA_BUILD_PACKAGING=OFF -DVEXA_BUILD_TOOLS=OFF \
	  -DVEXA_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The main job: a run of the command-line program against the simulated device.
demo: build-demo
	bash scripts/demo.sh $(BUILD)/bin

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets of tests/fuzz, built by clang++ with the address and undefined-behaviour
# sanitizers (the dialog is left out: nothing in it parses outside bytes), at -O1 with line tables
# only, the flags libFuzzer's users settle on: fast enough to run, quick to build, and a crash's
# stack names its lines.
build-fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
	  -DCMAKE_CXX_COMPILER=clang++ -DVEXA_FUZZ=ON -DVEXA_BUILD_GUI=OFF \
	  -DVEXA_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Each fuzz target over its committed corpus for a bounded number of inputs.
fuzz-smoke: build-fuzz
	ctest --test-dir $(FUZZ_BUILD) -L fuzz --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS; new inputs stay in the build directory (FUZZ_MERGE=1 merges
# those that add coverage into the committed corpus).
fuzz: build-fuzz
	bash tests/fuzz/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The Windows programs (the command line, the simulator and the dialog vexa-update.exe, a native
# window) and test programs, cross-compiled by mingw-w64: static .exe files that need no DLL
# beside them but Windows' own. -O2, since GCC 12's -O3 warns
# falsely (-Wrestrict) inside std::string.
windows: deps
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DVEXA_BUILD_GUI=OFF -DVEXA_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Windows build's unit and loopback tests under Wine, then the Windows command line and the
# Windows dialog programming the Linux simulator across two network namespaces.
test-windows: windows build
	bash tests/windows/run-wine-tests.sh $(WINDOWS_BUILD) $(BUILD)/bin

# The Windows release: the three programs and a README for Windows users, zipped into dist/.
windows-dist: windows
	bash packaging/windows/make-zip.sh $(WINDOWS_BUILD)/bin dist

# Every test: the format check first, so a format slip fails in a second and before any build;
# then the normal build's suite, the whole suite again under the address and undefined-behaviour
# sanitizers, a short run of each fuzz target, and the Windows build's tests under Wine, each
# suite running while the next builds compile beside it (scripts/check.sh). That script starts
# once the format check has passed, so that even `make -j check` keeps that order.
check: format-check
	MAKE="$(MAKE)" bash scripts/check.sh $(BUILD)/check-logs

# The Debian packages of the build (vexa-update, and vexa-sim for the simulator) in dist/.
package: build
	cd $(BUILD) && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX=$(CURDIR)/dist

# Benchmarks, run on their own: their figures are printed, never asserted.
bench: build
	bash bench/run-channel-download.sh $(BUILD)/bin
	bash bench/run-boot-server.sh $(BUILD)/bin
	bash bench/syscalls_per_exchange.sh $(BUILD)/bin
	bash bench/fleet_bench.sh $(BUILD)/bin
	bash bench/fleet_log_size.sh $(BUILD)/bin

# Fleets of 1, 16, 32 and 64 simulated devices behind a bridge in network namespaces (root): wall
# time, its ratio to one device, and the peak memory of the command line.
bench-fleet: build
	bash bench/fleet_bench.sh $(BUILD)/bin

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Needs clang-format alone: on a fresh machine only that package is installed first, not all of
# them.
format-check:
	@bash scripts/install-deps.sh clang-format
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) dist
