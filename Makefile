# Thin convenience layer over the CMake presets.
#   make run     build and start the window
#   make test    build and run every test through CTest
#   make bench   release build, then the benchmark table
#   make sanitize / make tsan   the suite under ASan+UBSan / the threaded tests under TSan
#   make fuzz TARGET=fuzz_png SECONDS=900   one libFuzzer target for a while
#   make fuzz-smoke                         every target for 30 s
#   make format / make lint                 clang-format the tree / check format, layers and clang-tidy
#   make deb / make package-check           the .deb (build/package) / the .deb through lintian and desktop-file-validate
# Only `make deps` (and scripts/bootstrap.sh) installs Debian packages; every
# other target checks for them first and stops, naming what is missing.

PRESET ?= $(if $(CI),ci,dev)
JOBS   ?= $(shell nproc)
FUZZ_TARGETS := fuzz_imaging fuzz_import fuzz_png fuzz_jpeg fuzz_gif fuzz_swf fuzz_lists
TARGET  ?= fuzz_imaging
SECONDS ?= 300

deps-check:
	@bash scripts/install-deps.sh --check

.PHONY: deps deps-check configure build run test bench release shipped sanitize tsan fuzz fuzz-smoke format lint lint-format lint-layers lint-tidy install deb package-check clean

deps:
	@bash scripts/install-deps.sh

configure: deps-check
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	./build/$(PRESET)/ui/qt/veldrin

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The clang builds (sanitize, fuzz) fail on warnings under CI, as the gcc
# build does (the ci preset): clang warns about things gcc lets pass.
CLANG_WERROR := -DCMAKE_COMPILE_WARNING_AS_ERROR=$(if $(CI),ON,OFF)

sanitize: deps-check
	cmake --preset sanitize $(CLANG_WERROR) && cmake --build --preset sanitize -j $(JOBS) && ctest --preset sanitize -j $(JOBS)

tsan: deps-check
	cmake --preset tsan && cmake --build --preset tsan -j $(JOBS) && ctest --preset tsan -j $(JOBS)

fuzz: deps-check
	bash fuzz/run.sh $(TARGET) $(SECONDS)

fuzz-smoke: deps-check
	cmake --preset fuzz $(CLANG_WERROR) && cmake --build --preset fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	for t in $(FUZZ_TARGETS); do bash fuzz/run.sh $$t 30 || exit 1; done

bench: release
	bash bench/run.sh build/release

PREFIX ?= $(HOME)/.local

release: deps-check
	cmake --preset release && cmake --build --preset release -j $(JOBS)

# What gets installed or packaged is the optimised window and veldrin-pack
# alone (build/package): neither the tests nor the benchmarks, so neither
# their libraries, are needed to ship.
shipped:
	@bash scripts/install-deps.sh --check build package
	cmake --preset package && cmake --build --preset package -j $(JOBS)

install: shipped
	cmake --install build/package --prefix $(PREFIX)

deb: shipped
	rm -f build/package/*.deb
	cd build/package && cpack -G DEB

# The package as Debian expects it: lintian finds no error and no warning
# (info and pedantic tags are not failures), the desktop entry is valid.
package-check: deb
	desktop-file-validate ui/qt/veldrin.desktop
	lintian --fail-on error,warning build/package/*.deb

# The tracked C++ sources in the house format (.clang-format).
format: deps-check
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# What CI checks besides the tests: the format, the include directions, that
# nothing tracked reaches outside the repository, and clang-tidy's findings
# (.clang-tidy) in every source, benchmarks and fuzzers included: build/tidy
# is only configured, for its compile_commands.json. `make -k lint` runs every
# check even when one fails.
lint: lint-format lint-layers lint-tidy

lint-format: deps-check
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

lint-layers:
	bash scripts/check-layers.sh
	! git grep -n '\.\./shared'

lint-tidy: deps-check
	cmake --preset tidy > /dev/null
	TIDY_JOBS=$(JOBS) bash scripts/tidy.sh build/tidy

clean:
	rm -rf build
