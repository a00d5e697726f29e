# Zelkora: the commands a newcomer needs are `make run` and `make test`.
#
#   make run [ARGS="..."]   build the release engine and start it (default: xboard mode)
#   make test               build the release engine and tests, run every test
#   make test-sanitize      the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-tsan          the threaded tests (front ends, session, pools) under ThreadSanitizer
#   make uci-client         play positions through the node-uci client library (skipped without Node.js)
#   make bench              build the benchmarks (build/zelkora-bench)
#   make fuzz               build the libFuzzer harnesses (clang++) and their seed corpora
#   make fuzz-smoke         run every harness for FUZZ_TIME seconds (60); fails on any finding
#   make install [PREFIX=/usr/local]   install the engine as $(PREFIX)/bin/zelkora
#   make EXE=path [CXX=...] [EVALFILE=...]   only the release engine, at path (as testing frameworks build it)
#   make clean              remove the build directories
#   make build EVALFILE=path   embed that network file instead of nets/default.nnue (any target of
#                           build/; a later make without EVALFILE returns to the repository's net)

BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR     ?= build-tsan
# The tests of threaded code; every engine they start is the ThreadSanitizer build too.
TSAN_TESTS   ?= ^(Xboard|XboardTime|Uci|GameSession|StandardStreams|OrderedPool|EpdRunner|SearchLimits|FullThreads|Annotate|Train|TrainRun|FullStop)\.
FUZZ_DIR     ?= build-fuzz
FUZZ_TIME    ?= 60
CLANGXX      ?= clang++
PREFIX       ?= /usr/local
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE        ?= cmake
CTEST        ?= ctest
ARGS         ?=
# The network file embedded in the engine; empty: nets/default.nnue when the repository has one.
EVALFILE     ?=

.PHONY: all exe build run test test-sanitize test-tsan uci-client bench install clean help fuzz fuzz-smoke deps deps-fuzz

# With EXE the default target builds the release engine alone and copies it there: no tests, no
# package installation (testing frameworks run `make EXE=... [CXX=...] [EVALFILE=...]`).
ifdef EXE
all: exe
else
all: build
endif

EXE_DIR ?= build-exe
exe:
	$(CMAKE) -S . -B $(EXE_DIR) -DCMAKE_BUILD_TYPE=Release -DZELKORA_TESTS=OFF -DCMAKE_CXX_COMPILER=$(CXX) \
	  -DZELKORA_EVALFILE="$(EVALFILE_PATH)"
	$(CMAKE) --build $(EXE_DIR) -j $(JOBS) --target zelkora
	cp $(EXE_DIR)/zelkora $(EXE)

help:
	@sed -n '3,15s/^# \{0,1\}//p' $(firstword $(MAKEFILE_LIST))

# Missing Debian packages are installed when run as root; otherwise the exact command is printed.
deps:
	@.ci/deps build

deps-fuzz:
	@.ci/deps build fuzz

$(BUILD_DIR)/CMakeCache.txt: | deps
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

# Configures build/ again when EVALFILE differs from the network file it was configured with.
EVALFILE_PATH = $(if $(EVALFILE),$(abspath $(EVALFILE)))
define evalfile_config
	@have=$$(sed -n 's/^ZELKORA_EVALFILE:[A-Z]*=//p' $(BUILD_DIR)/CMakeCache.txt); \
	  if [ "$$have" != "$(EVALFILE_PATH)" ]; then $(CMAKE) -S . -B $(BUILD_DIR) -DZELKORA_EVALFILE="$(EVALFILE_PATH)"; fi
endef

$(SANITIZE_DIR)/CMakeCache.txt: | deps
	$(CMAKE) -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKORA_SANITIZE=ON

$(TSAN_DIR)/CMakeCache.txt: | deps
	$(CMAKE) -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKORA_TSAN=ON

$(FUZZ_DIR)/CMakeCache.txt: | deps-fuzz
	$(CMAKE) -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(CLANGXX) \
	  -DZELKORA_FUZZ=ON -DZELKORA_TESTS=OFF

build: deps $(BUILD_DIR)/CMakeCache.txt
	$(evalfile_config)
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

run: deps $(BUILD_DIR)/CMakeCache.txt
	$(evalfile_config)
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target zelkora
	./$(BUILD_DIR)/zelkora $(ARGS)

test: build
	cd $(BUILD_DIR) && $(CTEST) --output-on-failure --no-tests=error -j $(JOBS)

test-sanitize: deps $(SANITIZE_DIR)/CMakeCache.txt
	$(CMAKE) --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(CTEST) --output-on-failure --no-tests=error -j $(JOBS)

# Any report fails the run: a child engine stops at its first one (status 66), and the log of the
# whole run is searched for reports the tests did not notice (a thread leak at exit).
test-tsan: deps $(TSAN_DIR)/CMakeCache.txt
	$(CMAKE) --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 exitcode=66 report_thread_leaks=1" \
	  $(CTEST) --output-on-failure --no-tests=error -j $(JOBS) -R '$(TSAN_TESTS)' -V > tsan.log 2>&1; \
	  status=$$?; grep -n -A12 'WARNING: ThreadSanitizer' tsan.log; \
	  if grep -q 'ThreadSanitizer' tsan.log; then echo "ThreadSanitizer reports: $(TSAN_DIR)/tsan.log"; exit 1; fi; \
	  tail -3 tsan.log; exit $$status

# node-uci is installed into $(BUILD_DIR)/uci-client from tests/uci_client/package-lock.json.
uci-client: build
	tests/uci_client/run.sh $(BUILD_DIR)/zelkora $(BUILD_DIR)

bench: $(BUILD_DIR)/CMakeCache.txt
	$(evalfile_config)
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target zelkora-bench

# The engine binary of the fuzz build only makes database seeds (gen_ogdb) for the corpus.
fuzz: deps-fuzz $(FUZZ_DIR)/CMakeCache.txt
	$(CMAKE) --build $(FUZZ_DIR) -j $(JOBS) --target zelkora zelkora_fuzzers
	tests/fuzz/make_corpus.sh $(FUZZ_DIR)/corpus "" $(FUZZ_DIR)/zelkora

fuzz-smoke: fuzz
	tests/fuzz/run_fuzz.sh $(FUZZ_DIR) $(FUZZ_TIME)

install: $(BUILD_DIR)/CMakeCache.txt
	$(evalfile_config)
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target zelkora
	$(CMAKE) --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(EXE_DIR)
