# The two commands of this project:
#   make run   builds VOLSTAMP and starts it (on demo floppy images in demo/
#              when no drive is configured)
#   make test  builds everything and runs every test

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI.
WERROR := $(if $(CI),ON,OFF)

CMAKE_CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVOLSTAMP_WERROR=$(WERROR)

.PHONY: all build run test bench fuzz clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	$(CMAKE_CONFIGURE)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@./tools/run-demo.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	./bench/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
