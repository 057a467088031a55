# The two commands of this project:
#   make run   builds VOLSTAMP and starts it in demo/ (on demo floppy images
#              there when no drive is configured)
#   make test  builds everything and runs every test
#   make deb   builds the Debian package volstamp_<version>_<arch>.deb in
#              $(BUILD_DIR)/
#   make fuzz  runs every fuzz target for FUZZ_SECONDS (default 60) each
#   make bench runs the benchmarks; make soak writes SOAK_LABELS (10000)
#              labels in a row on one image

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI.
WERROR := $(if $(CI),ON,OFF)

CMAKE_CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVOLSTAMP_WERROR=$(WERROR)

# The fuzz targets: a clang build of their own (libFuzzer, ASan, UBSan).
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_QUICK_SECONDS ?= 5
FUZZ_CONFIGURE = cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DVOLSTAMP_FUZZ=ON -DVOLSTAMP_WERROR=$(WERROR)

.PHONY: all build run test deb bench soak fuzz fuzz-build clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	$(CMAKE_CONFIGURE)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program, its bundled commands and the image maker.
run: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target volstamp mkfloppy
	@./tools/run-demo.sh $(BUILD_DIR)

# The package holds the program, its bundled commands, the image maker and
# the manual page; CPack strips them and asks dpkg-shlibdeps for the
# dependencies (packaging/make_deb.sh).
deb: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target volstamp mkfloppy volstamp_manpage
	./packaging/make_deb.sh $(BUILD_DIR)

# Every fuzz target first runs a few seconds on its committed corpus; then
# every test; then what was skipped, and why.
test: build fuzz-build
	./tests/fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_QUICK_SECONDS) quick
	status=0; (cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)) || status=$$?; \
	./tests/report_skipped.sh $(BUILD_DIR); exit $$status

$(FUZZ_BUILD_DIR)/CMakeCache.txt:
	$(FUZZ_CONFIGURE)

fuzz-build: $(FUZZ_BUILD_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_targets

# New inputs are kept in $(FUZZ_BUILD_DIR)/corpus-NAME, findings in
# $(FUZZ_BUILD_DIR)/fuzz-findings.
fuzz: fuzz-build
	./tests/fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) keep

bench: build
	./bench/run.sh $(BUILD_DIR)

soak: build
	./bench/run.sh $(BUILD_DIR) --soak

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR)
