# `make run` builds the program and starts it; `make test` builds and runs every test.
# Every target configures first when the build directory has no build system yet (a first
# configure that failed included), or when CMAKE_ARGS is given, for example
#   make run CMAKE_ARGS=-DTIKKO_WINDOW=OFF
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
# The sub-makes that cmake --build runs need not name their directory at every step.
MAKEFLAGS += --no-print-directory

.PHONY: all build configure run test package install check-sanitize bench clean

all: build

# CMake writes its cache early and the build system last, so a configure that stopped
# half-way leaves a cache and no build system: only the latter tells it went through.
configure:
	@if [ -n "$(CMAKE_ARGS)" ] || { [ ! -f $(BUILD)/Makefile ] && [ ! -f $(BUILD)/build.ninja ]; }; then \
	    echo "cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)"; \
	    cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS); \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program: no tests, no GoogleTest.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target tikko
	$(BUILD)/tikko

test: build
	@grep -qx 'TIKKO_TESTS_BUILT:INTERNAL=ON' $(BUILD)/CMakeCache.txt || { \
	    echo "make test: the tests are not built: they need GoogleTest (apt-get install" \
	         "libgtest-dev), and BUILD_TESTING must not be OFF"; exit 1; }
	@echo "cd $(BUILD) && ctest --output-on-failure -j $(JOBS)"
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	    bash $(CURDIR)/tests/skip_reasons.sh .; exit $$status

# The Debian package, in $(BUILD): tikko_VERSION_ARCH.deb. Only the program and what it
# installs are built, not the tests.
package: configure
	@echo "make package: building the program and its manual page"
	cmake --build $(BUILD) -j $(JOBS) --target tikko tikko_docs
	@echo "make package: packing them into a Debian package"
	cd $(BUILD) && cpack -G DEB

# Installs under PREFIX (default /usr/local, or what CMAKE_INSTALL_PREFIX was configured
# to), below DESTDIR when that is given.
install: configure
	@echo "make install: building the program and its manual page"
	cmake --build $(BUILD) -j $(JOBS) --target tikko tikko_docs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# Benchmarks, then the whole program in a pseudo-terminal (about half an hour); not part
# of `make test`, since their figures depend on the machine.
bench: build
	@for b in $(BUILD)/bench/*_bench; do \
	    [ -x "$$b" ] || { echo "no benchmarks built (libbenchmark-dev missing?)"; exit 1; }; \
	    echo "== $$b"; "$$b" || exit 1; \
	done
	python3 bench/whole.py $(BUILD)/tikko

check-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTIKKO_SANITIZE=ON \
	    -DTIKKO_BENCH=OFF -DBUILD_TESTING=ON
	cmake --build build-sanitize -j $(JOBS)
	@echo "cd build-sanitize && ctest --output-on-failure -j $(JOBS)"
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS); status=$$?; \
	    bash $(CURDIR)/tests/skip_reasons.sh .; exit $$status

clean:
	rm -rf $(BUILD) build-sanitize
