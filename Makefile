# Thin convenience layer over the CMake presets.
#   make run     build and start the window
#   make test    build and run every test through CTest
#   make bench   release build, then the benchmark table
#   make sanitize / make tsan   the suite under ASan+UBSan / the threaded tests under TSan
#   make fuzz TARGET=fuzz_png SECONDS=900   one libFuzzer target for a while
#   make fuzz-smoke                         every target for 30 s
# Every target installs missing Debian packages first (quick when all are there).

PRESET ?= $(if $(CI),ci,dev)
JOBS   ?= $(shell nproc)
FUZZ_TARGETS := fuzz_imaging fuzz_import fuzz_png fuzz_jpeg fuzz_gif
TARGET  ?= fuzz_imaging
SECONDS ?= 300

.PHONY: deps configure build run test bench release sanitize tsan fuzz fuzz-smoke install deb clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	./build/$(PRESET)/ui/qt/veldrin

test: build
	ctest --preset $(PRESET) -j $(JOBS)

sanitize: deps
	cmake --preset sanitize && cmake --build --preset sanitize -j $(JOBS) && ctest --preset sanitize -j $(JOBS)

tsan: deps
	cmake --preset tsan && cmake --build --preset tsan -j $(JOBS) && ctest --preset tsan -j $(JOBS)

fuzz: deps
	bash fuzz/run.sh $(TARGET) $(SECONDS)

fuzz-smoke: deps
	cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	for t in $(FUZZ_TARGETS); do bash fuzz/run.sh $$t 30 || exit 1; done

bench: release
	bash bench/run.sh build/release

PREFIX ?= $(HOME)/.local

# What gets installed or packaged is the optimised build.
release: deps
	cmake --preset release && cmake --build --preset release -j $(JOBS)

install: release
	cmake --install build/release --prefix $(PREFIX)

deb: release
	cd build/release && cpack -G DEB

clean:
	rm -rf build
