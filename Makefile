# Vaxel desktop client. `make demo` runs the program against the local stand-in
# service; `make test` runs every test; `make bench` prints benchmark ratios;
# `make release` builds the product.
BUILD ?= build
RELEASE_BUILD ?= build-release
JOBS ?= $(shell nproc)

.PHONY: all deps ui native build release test test-native test-ui test-e2e test-windows demo bench clean

all: build

deps:
	@scripts/deps.sh

ui: deps
	@if [ -f ui/package.json ]; then cd ui && npm run --silent build; fi

native: deps
	@cmake -S . -B $(BUILD) -G Ninja -DVAXEL_TEST_BUILD=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The page is built first: its files are embedded in the executable.
build: ui
	@$(MAKE) --no-print-directory native

# The product, in a folder of its own: the service's hosts, public root
# certificates only, no automation, no scripted dialogs, https only. Its update
# key is the setting VAXEL_UPDATE_PUBKEY (base64 of a minisign public-key
# file); without one the program offers no updates. Optimised and without
# debug information: quicker to compile and far smaller than a test build.
release: ui
	@cmake -S . -B $(RELEASE_BUILD) -G Ninja -DVAXEL_TEST_BUILD=OFF -DCMAKE_BUILD_TYPE=Release \
		$(if $(VAXEL_UPDATE_PUBKEY),'-DVAXEL_UPDATE_PUBKEY=$(VAXEL_UPDATE_PUBKEY)') >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS) --target vaxel

test: build release
	@scripts/run-tests.sh $(BUILD) $(RELEASE_BUILD)

demo: build
	@scripts/demo.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD) ui/dist
