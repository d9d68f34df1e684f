# Set-up and build entry points. Each target first installs the Debian packages it needs
# (with sudo when not root) and skips that when they are all present.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DEPS = g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev console-setup-linux libgif-dev libcli11-dev liblz4-dev
# The install and package tests also check the desktop files with the desktop's own tools, and
# build the package (dpkg-shlibdeps, file) and give it to lintian.
# The Slurm tests start a one-node cluster of their own: MUNGE, the controller and the node daemon.
TEST_DEPS = xvfb xdotool imagemagick desktop-file-utils shared-mime-info dpkg-dev file lintian \
	munge slurmctld slurmd slurm-client
FUZZ_DEPS = clang libclang-rt-14-dev
# dpkg-shlibdeps finds the package's library dependencies; file tells it the programs.
DEB_DEPS = dpkg-dev file
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

define install_missing
	@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
endef

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps test-deps build run test bench test-sanitize fuzz clean install uninstall deb

all: build

deps:
	$(call install_missing,$(BUILD_DEPS))

test-deps: deps
	$(call install_missing,$(TEST_DEPS))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/virn

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Installs under $(DESTDIR)$(PREFIX), the programs stripped. CMake lists the files it wrote
# (without DESTDIR) in the build's install_manifest.txt; the list with DESTDIR is kept beside it,
# so that uninstall removes exactly those files, wherever they went.
INSTALLED = $(BUILD)/installed_files.txt
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(INSTALLED)

uninstall:
	@test -f $(INSTALLED) || { echo "uninstall: $(INSTALLED) not found: nothing was installed from $(BUILD)"; exit 1; }
	tr '\n' '\0' < $(INSTALLED) | xargs -0 -r rm -f --
	rm -f $(INSTALLED)

# The Debian package, $(BUILD)/virn_VERSION_ARCH.deb, installing under /usr.
deb: build
	$(call install_missing,$(DEB_DEPS))
	cd $(BUILD) && cpack -G DEB

bench: build
	./$(BUILD)/virn_bench

test-sanitize: test-deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVIRN_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz: deps
	$(call install_missing,$(FUZZ_DEPS))
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" FUZZ_JOBS=$(JOBS) tests/fuzz/fuzz.sh

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
