# The README's commands. Each installs what is missing first (scripts/setup.sh), then works in one
# build tree per preset: build/ (native), build-wasm/ (WebAssembly core), build-release/ (bench),
# build-fuzz/ (clang, sanitizers, the fuzz targets and the core code they link only).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30
LONG_FUZZ_SECONDS ?= 600
export NODE_PATH := /usr/share/nodejs
export CCACHE_DIR ?= $(HOME)/.cache/tarvel-ccache
# Paths relative to the checkout, so that another clone of the repository hits the same cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G

.PHONY: all setup build native wasm web test test-native test-web test-e2e fuzz fuzz-short run bench clean

all: build

setup:
	@./scripts/setup.sh

native: setup
	@[ -f build/build.ninja ] || cmake --preset native >/dev/null
	@cmake --build build -j $(JOBS)

wasm: setup
	@[ -f build-wasm/build.ninja ] || cmake --preset wasm >/dev/null
	@cmake --build build-wasm -j $(JOBS)

web: wasm
	@cd web && npm run --silent build

# The desktop host embeds the web build, so the web client is built before the native tree.
build: wasm web native

test-native: native
	@ctest --test-dir build --output-on-failure -j $(JOBS)

test-web: web
	@cd web && npm run --silent test

test-e2e: build
	@cd web && npm run --silent e2e

fuzz-short: setup
	@./scripts/fuzz.sh $(FUZZ_SECONDS)

# Every stage with its time at the end; independent stages side by side (scripts/test.sh).
test:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/test.sh

fuzz: setup
	@./scripts/fuzz.sh $(LONG_FUZZ_SECONDS)

# Builds only what it runs (WebAssembly core, web client, service, desktop host) and serves the page
# as soon as the service is built.
run: setup
	@./scripts/run.sh

bench: setup web
	@[ -f build-release/build.ninja ] || cmake --preset release >/dev/null
	@cmake --build build-release -j $(JOBS)
	@./scripts/bench.sh

clean:
	rm -rf build build-wasm build-release build-fuzz build-logs web/dist
