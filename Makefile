# The everyday commands. Each installs the Debian packages it lacks, then drives CMake.

BUILD_PACKAGES := g++ cmake ninja-build libgtest-dev libcli11-dev
CLANG_PACKAGES := clang libclang-rt-dev
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine wine64 googletest
BENCH_PACKAGES := libbenchmark-dev python3
LINT_PACKAGES := clang-format clang-tidy

FUZZ_SECONDS ?= 1200

SOURCES = $(shell git ls-files '*.h' '*.cpp')

# $(call build,PRESET[,TARGET])
build = cmake --preset $(1) --log-level=WARNING && cmake --build --preset $(1) $(2:%=--target %)

.PHONY: demo test test-sanitize test-threads test-windows test-bench fuzz bench goals lint format clean

demo:
	@scripts/install_packages $(BUILD_PACKAGES)
	$(call build,release,imxhost)
	build/release/imxhost demo build/demo

test:
	@scripts/install_packages $(BUILD_PACKAGES)
	$(call build,release)
	ctest --preset release

test-sanitize:
	@scripts/install_packages $(BUILD_PACKAGES) $(CLANG_PACKAGES)
	$(call build,sanitize)
	ctest --preset sanitize

# ThreadSanitizer cannot cope with the widest address randomisation of newer kernels, so that is
# turned off wherever the system allows it.
test-threads:
	@scripts/install_packages $(BUILD_PACKAGES) $(CLANG_PACKAGES)
	$(call build,threads)
	$$(setarch -R echo setarch -R 2>/dev/null) ctest --preset threads

test-windows:
	@scripts/install_packages $(BUILD_PACKAGES) $(WINDOWS_PACKAGES)
	$(call build,windows)
	WINEDEBUG=-all WINEPREFIX=$(CURDIR)/build/wine wineboot --init >/dev/null 2>&1
	ctest --preset windows

fuzz:
	@scripts/install_packages $(BUILD_PACKAGES) $(CLANG_PACKAGES)
	cmake --preset sanitize --log-level=WARNING -DIMX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset sanitize --target decoder_fuzzer encoder_fuzzer plugin_fuzzer
	ctest --preset sanitize --tests-regex '^fuzz_' --verbose --timeout $$(($(FUZZ_SECONDS) + 600))

# On built-in pictures, or on those in IMX_MEDIA_DIR. BENCH_FLAGS go to Google Benchmark.
bench:
	@scripts/install_packages $(BUILD_PACKAGES) $(BENCH_PACKAGES)
	$(call build,release,imxbench)
	build/release/imxbench $(BENCH_FLAGS) $(IMX_MEDIA_DIR)

# Needs IMX_MEDIA_DIR.
goals:
	@scripts/install_packages $(BUILD_PACKAGES) $(BENCH_PACKAGES)
	$(call build,release,imxhost)
	bench/goals.py $(GOALS_FLAGS) $(IMX_MEDIA_DIR)

# Everything once, to see that it runs; the figures mean nothing.
test-bench:
	$(MAKE) bench IMX_MEDIA_DIR= BENCH_FLAGS=--benchmark_min_time=0 >/dev/null
	$(if $(IMX_MEDIA_DIR),$(MAKE) goals GOALS_FLAGS='--repeats 1 --rounds 1' >/dev/null)

# clang-tidy reads this system's build, so the Windows-only files are left to the Windows build.
lint:
	@scripts/install_packages $(BUILD_PACKAGES) $(LINT_PACKAGES)
	@clang-format --dry-run --Werror $(SOURCES)
	cmake --preset release --log-level=WARNING
	@echo $(filter-out tests/% bench/% fuzz/% %.h %_windows.cpp,$(SOURCES)) | \
	  xargs -n 1 -P $$(nproc) clang-tidy -p build/release --quiet --extra-arg=-fno-caret-diagnostics

format:
	@scripts/install_packages clang-format
	@clang-format -i $(SOURCES)

clean:
	rm -rf build
