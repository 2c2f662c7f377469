# The everyday commands. Each installs the Debian packages it lacks, then drives CMake.

BUILD_PACKAGES := g++ cmake ninja-build libgtest-dev libcli11-dev
CLANG_PACKAGES := clang libclang-rt-dev
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine wine64 googletest
LINT_PACKAGES := clang-format clang-tidy

FUZZ_SECONDS := 1200

SOURCES = $(shell git ls-files '*.h' '*.cpp')

# $(call build,PRESET[,TARGET])
build = cmake --preset $(1) --log-level=WARNING && cmake --build --preset $(1) $(2:%=--target %)

.PHONY: demo test test-sanitize test-windows fuzz lint format clean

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

lint:
	@scripts/install_packages $(BUILD_PACKAGES) $(LINT_PACKAGES)
	@clang-format --dry-run --Werror $(SOURCES)
	cmake --preset release --log-level=WARNING
	@echo $(filter-out tests/% bench/% fuzz/% %.h,$(SOURCES)) | \
	  xargs -n 1 -P $$(nproc) clang-tidy -p build/release --quiet --extra-arg=-fno-caret-diagnostics

format:
	@scripts/install_packages clang-format
	@clang-format -i $(SOURCES)

clean:
	rm -rf build
