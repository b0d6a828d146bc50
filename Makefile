# Two commands do everything: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test check-sanitize bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tikko

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Benchmarks, then the whole program in a pseudo-terminal (about half an hour); not part
# of `make test`, since their figures depend on the machine.
bench: build
	@for b in $(BUILD)/bench/*_bench; do \
	    [ -x "$$b" ] || { echo "no benchmarks built (libbenchmark-dev missing?)"; exit 1; }; \
	    echo "== $$b"; "$$b" || exit 1; \
	done
	python3 bench/whole.py $(BUILD)/tikko

check-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTIKKO_SANITIZE=ON -DTIKKO_BENCH=OFF
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-sanitize
