# Brainwarp 3. Two commands on a fresh Debian machine:
#   make play   installs what is missing, builds, and starts the game
#   make test   installs what is missing, builds, and runs every test
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# WERROR=ON makes the game's compiler warnings errors (CI sets it; a build folder keeps what it was
# configured with).
WERROR ?= OFF
PACKAGES = cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev \
           libbox2d-dev libsqlite3-dev libcurl4-openssl-dev librsvg2-bin lame imagemagick fonts-comfortaa \
           libgtest-dev libgmock-dev googletest libbenchmark-dev dpkg-dev nlohmann-json3-dev libutfcpp-dev \
           emscripten binaryen brotli tcl chromium optipng pngquant ccache xvfb \
           libcpp-httplib-dev libutf8proc-dev zlib1g-dev libssl-dev \
           libpqxx-dev postgresql
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# The web build (tools/web-build): the game in WebAssembly, its libraries built from Debian's sources.
WEB ?= $(BUILD)/web
HOST ?= 127.0.0.1
PORT ?= 8080

.PHONY: deps build play test test-native bench contact-sheet kill-soak shared-soak clean sanitize sanitize-build soak package web serve serve-load server

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	command -v npm >/dev/null || missing="$$missing npm"; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi
	@# npm ci again whenever the lock file is newer than the last install (a package added or moved).
	@[ tools/web/node_modules/.package-lock.json -nt tools/web/package-lock.json ] || (cd tools/web && npm ci --no-audit --no-fund --loglevel=error)

# The compiler through ccache where the machine has it (make deps installs it): a fresh checkout (CI's
# clone, a second worktree) compiles only what no checkout of this machine compiled before. Paths are
# taken relative to the checkout, so every folder shares one cache.
CCACHE = $(shell command -v ccache 2>/dev/null)
LAUNCHER = $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE))
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBW_WERROR=$(WERROR) $(LAUNCHER)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

play: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/brainwarp3; \
	else \
	  echo "No display here: running the game headless for ten seconds and saving $(BUILD)/first-screen.png."; \
	  $(BUILD)/brainwarp3 --script tools/play-headless.txt --shots $(BUILD) --data-dir $(BUILD)/play-data; \
	fi

# Every test: the native suite with the web build's browser tests, then the sanitizer gate below.
test: build web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) sanitize

# The native suite alone (no web build, no sanitizers), the quick check while working.
test-native: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE web

# The sanitizer gate: everything built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# in $(ASAN_BUILD); every test there (the recorded whole runs among them), then a seeded slice of the
# random-input soak. Any report fails.
SOAK_SEED ?= 1
SOAK_CASES ?= 60
SOAK_LONG_SEED ?= $(shell date +%s)
SOAK_LONG_CASES ?= 700
# -O1 with line tables only: the sanitizers' reports keep their file and line, and the build takes
# little more than half the time of -O2 -g (most of the gate's time on a two-core machine).
$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBW_SANITIZE=ON -DBW_WERROR=$(WERROR) $(LAUNCHER) \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"

sanitize-build: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target brainwarp3 bw_tests bw_soak bw_server_tests server-load

sanitize: sanitize-build
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(ASAN_BUILD)/bw_soak --seed $(SOAK_SEED) --cases $(SOAK_CASES) --jobs $(JOBS) --out $(ASAN_BUILD)/soak

# The long soak, under the sanitizers: SOAK_LONG_CASES cases of 1500 random events, new ones each time
# (the seed is printed; SOAK_LONG_SEED=N runs the same cases again).
soak: sanitize-build
	$(ASAN_BUILD)/bw_soak --seed $(SOAK_LONG_SEED) --cases $(SOAK_LONG_CASES) --jobs $(JOBS) --out $(ASAN_BUILD)/soak-long

# The Debian package, build/brainwarp3_VERSION_ARCH.deb (cmake/package.cmake says what it holds).
package: build
	cd $(BUILD) && cpack -G DEB

# Without a display, the window figures run in Xvfb when it is installed (apt-get install xvfb).
bench: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] && command -v xvfb-run >/dev/null; then \
	  xvfb-run -a -s "-screen 0 1280x800x24" $(BUILD)/bench/bw_bench 2>/dev/null; \
	else \
	  $(BUILD)/bench/bw_bench; \
	fi

# The game killed (kill -9) at random moments of writing its store, over KILL_LAUNCHES launches (the test
# suite runs a short slice of the same); KILL_SEED picks the moments.
KILL_LAUNCHES ?= 2000
KILL_SEED ?= 1
kill-soak: build
	BW_KILL_LAUNCHES=$(KILL_LAUNCHES) BW_KILL_SEED=$(KILL_SEED) $(BUILD)/tests/bw_tests --gtest_filter='StoreUnderKill.*'

# Two launches on one store: a normal and a mirror whole run started together on one documents folder,
# SHARED_ROUNDS rounds (the test suite runs a slice of 20); nothing either finished may be lost.
SHARED_ROUNDS ?= 150
shared-soak: build
	BW_SHARED_ROUNDS=$(SHARED_ROUNDS) $(BUILD)/tests/bw_tests --gtest_filter='TwoLaunchesOnOneStore.NormalAndMirror*'

contact-sheet: build
	cmake --build $(BUILD) --target contact-sheet

web: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target font art sounds icon brainwarp3
	JOBS=$(JOBS) tools/web-build $(WEB) $(BUILD)

# A plain static server for the site; HOST=0.0.0.0 lets a phone on the same network in.
serve: web
	tools/web-serve $(WEB)/site $(HOST) $(PORT)

# The whole online game on this machine: the game, its web build and brainwarp3-server, which serves
# the site and the leaderboard on SQLite ($(SERVER_DB)) on $(HOST), on SERVER_PORT (0: a free one; the
# address is printed).
SERVER_PORT ?= 0
SERVER_DB ?= $(BUILD)/online/brainwarp3-server.db
server: web
	cmake --build $(BUILD) -j $(JOBS) --target brainwarp3-server
	@mkdir -p $(dir $(SERVER_DB))
	$(BUILD)/brainwarp3-server --db sqlite:$(SERVER_DB) --host $(HOST) --port $(SERVER_PORT) --site $(WEB)/site

# The static server under a bounded load on loopback (400 slow and non-reading clients of a 42 MB
# file for 8 s): its memory before, at its peak and after.
serve-load: deps
	node tests/web/serve_load.js

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
