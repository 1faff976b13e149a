# Vaxel desktop client. `make demo` runs the program against the local stand-in
# service; `make test` runs every test; `make bench` prints benchmark ratios;
# `make release` builds the product. CI runs `make test WERROR=ON` with CI=true,
# which adds the suites of `make ci-extra` (clang-tidy and the sanitizer builds'
# runs) to the same run.
BUILD ?= build
RELEASE_BUILD ?= build-release
JOBS ?= $(shell nproc)
# What scripts/deps.sh installs: `program` (the program, the stand-in and the
# demo) or `test` (that and the test tools). NATIVE_TARGETS limits the native build.
ifeq ($(MAKECMDGOALS),release)
DEPS_SET ?= program
endif
DEPS_SET ?= test
NATIVE_TARGETS ?=
WERROR ?= OFF
export JOBS RELEASE_BUILD
export VAXEL_WERROR = $(WERROR)
TEST_SUITES = native page e2e fuzz release windows
CI_EXTRA_SUITES = idle:tidy asan e2e-asan tsan

.PHONY: all deps ui native build release test test-native test-ui test-e2e test-windows test-asan test-tsan \
	tidy ci ci-extra demo bench clean

all: build

deps:
	@scripts/deps.sh $(DEPS_SET)

ui: deps
	@if [ -f ui/package.json ]; then cd ui && npm run --silent build; fi

native: deps
	@cmake -S . -B $(BUILD) -G Ninja -DVAXEL_TEST_BUILD=ON -DVAXEL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) $(if $(NATIVE_TARGETS),--target $(NATIVE_TARGETS))

# The page is built first: its files are embedded in the executable.
build: ui
	@$(MAKE) --no-print-directory native

# The product, in a folder of its own: the service's hosts, public root
# certificates only, no automation, no scripted dialogs, https only. Its update
# key is the setting VAXEL_UPDATE_PUBKEY (base64 of a minisign public-key
# file); without one the program offers no updates. Optimised and without
# debug information: quicker to compile and far smaller than a test build.
# WERROR=ON turns its warnings into errors, as in the test build.
release: ui
	@cmake -S . -B $(RELEASE_BUILD) -G Ninja -DVAXEL_TEST_BUILD=OFF -DCMAKE_BUILD_TYPE=Release -DVAXEL_WERROR=$(WERROR) \
		$(if $(VAXEL_UPDATE_PUBKEY),'-DVAXEL_UPDATE_PUBKEY=$(VAXEL_UPDATE_PUBKEY)') >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS) --target vaxel

# Under CI the extra suites join the same run, so that the background work
# starts with the first suite and fills the time the whole-program tests leave idle.
test: build release
	@scripts/run-tests.sh $(BUILD) $(TEST_SUITES) $(if $(CI),$(CI_EXTRA_SUITES))

test-native: build
	@scripts/run-tests.sh $(BUILD) native

test-ui: deps
	@scripts/run-tests.sh $(BUILD) page

test-e2e: build
	@scripts/run-tests.sh $(BUILD) e2e

test-windows: deps
	@scripts/run-tests.sh $(BUILD) windows

# Sanitizer builds go to $(BUILD)-asan and $(BUILD)-tsan; the ASan program embeds
# the page that `build` made.
test-asan: build
	@scripts/run-tests.sh $(BUILD) asan e2e-asan

test-tsan: deps
	@scripts/run-tests.sh $(BUILD) tsan

tidy: build
	@scripts/run-tests.sh $(BUILD) tidy

# clang-tidy and the sanitizer builds' runs. The sanitizer builds and clang-tidy
# run in the background at idle priority, on the processor time the suites in
# the foreground leave unused (scripts/run-tests.sh).
ci-extra: build
	@scripts/run-tests.sh $(BUILD) $(CI_EXTRA_SUITES)

ci:
	@$(MAKE) test CI=true

# The demo installs and builds only what it runs: the program and the stand-in.
demo:
	@$(MAKE) --no-print-directory build DEPS_SET=program NATIVE_TARGETS="vaxel vaxel-standin"
	@scripts/demo.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(RELEASE_BUILD) ui/dist
