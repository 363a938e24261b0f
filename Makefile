# Brainwarp 3. Two commands on a fresh Debian machine:
#   make play   installs what is missing, builds, and starts the game
#   make test   installs what is missing, builds, and runs every test
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev \
           libbox2d-dev libsqlite3-dev libcurl4-openssl-dev librsvg2-bin lame imagemagick fonts-comfortaa \
           libgtest-dev libgmock-dev googletest libbenchmark-dev
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build play test bench contact-sheet clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing >/dev/null; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

play: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/brainwarp3; \
	else \
	  echo "No display here: running the game headless for ten seconds and saving $(BUILD)/first-screen.png."; \
	  $(BUILD)/brainwarp3 --script tools/play-headless.txt --shots $(BUILD) --data-dir $(BUILD)/play-data; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/bw_bench

contact-sheet: build
	cmake --build $(BUILD) --target contact-sheet

clean:
	rm -rf $(BUILD)
