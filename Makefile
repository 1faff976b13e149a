# Vaxel desktop client. `make demo` runs the program against the local stand-in
# service; `make test` runs every test; `make bench` prints benchmark ratios.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps ui native build test test-native test-ui test-e2e test-windows demo bench clean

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

test: build
	@scripts/run-tests.sh $(BUILD)

demo: build
	@scripts/demo.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) ui/dist
