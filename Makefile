# SPDX-License-Identifier: MIT
# make run: install what the programs need, build them alone, start the calculator.
# make test: install what the tests need too, build, run every test (also once more under the sanitizers).
# make install: the programs, their manual pages, menu entry and icon under PREFIX, built as make run
# builds them (the program preset); make uninstall removes them again.
# make deb: the Debian packages, built from debian/ in build-deb/, where they are left.
# The configure flags live in CMakePresets.json; these are the presets' build folders.
BUILD := build
SANITIZE_BUILD := build-sanitize
BENCH_BUILD := build-bench
PROGRAM_BUILD := build-program
PACKAGE_BUILD := build-deb
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp"
# Per user, so that the calculator can write its settings file beside itself.
PREFIX ?= $(HOME)/.local
# DEB_BUILD_OPTIONS=nocheck leaves the package's tests out, and what only they need.
PACKAGE_PROFILE := $(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),nocheck)

.PHONY: all deps deps-program deps-bench deps-package build programs run install uninstall deb test test-plain test-sanitize bench fuzz screenshot format lint clean

all: build

deps:
	@scripts/install-deps

deps-program:
	@scripts/install-deps --program

deps-bench:
	@scripts/install-deps --bench

deps-package:
	@scripts/install-deps --package $(PACKAGE_PROFILE)

$(BUILD)/build.ninja: | deps
	cmake --preset default

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

# Only what the two programs need: no tests, nor what only they use.
$(PROGRAM_BUILD)/build.ninja: | deps-program
	cmake --preset program

programs: deps-program $(PROGRAM_BUILD)/build.ninja
	cmake --build $(PROGRAM_BUILD)

run: programs
	$(PROGRAM_BUILD)/bin/parvion

install: programs
	cmake --install $(PROGRAM_BUILD) --prefix "$(PREFIX)"

# What the last make install into PREFIX wrote, as the manifest it left there lists; never the settings file.
uninstall:
	cmake -DPREFIX="$(PREFIX)" -P scripts/uninstall.cmake

# Unsigned, binary only, from a copy of the tree: the tree stays as it was.
deb: deps-package
	scripts/build-package . $(PACKAGE_BUILD) $(PACKAGE_PROFILE)
	@ls $(PACKAGE_BUILD)/*.deb

test: test-plain test-sanitize

test-plain: build
	$(XVFB) scripts/run-tests $(BUILD)

$(SANITIZE_BUILD)/build.ninja: | deps
	cmake --preset sanitize

test-sanitize: deps $(SANITIZE_BUILD)/build.ninja
	cmake --build $(SANITIZE_BUILD)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	$(XVFB) scripts/run-tests $(SANITIZE_BUILD)

# The benchmarks have a build of their own, so that the tests never need what only they use.
$(BENCH_BUILD)/build.ninja: | deps-bench
	cmake --preset bench

bench: deps-bench $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD)
	scripts/bench $(BENCH_BUILD)

fuzz: deps
	scripts/fuzz $${FUZZ_SECONDS:-60}

screenshot: build
	scripts/screenshot $(BUILD)

format: deps
	clang-format-14 -i $$(git ls-files '*.cpp' '*.h')

# clang-format must have nothing to change and clang-tidy nothing to report.
lint: build
	scripts/lint $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(BENCH_BUILD) $(PROGRAM_BUILD) $(PACKAGE_BUILD) build-fuzz
