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
# The web page: Debian's emscripten (offline: its node modules are found through NODE_PATH), the
# Debian sources of the C libraries it compiles (dpkg-source unpacks them), and for its tests
# Debian's chromium driven by playwright-core from the npm registry.
WEB_DEPS = emscripten dpkg-dev
WEB_TEST_DEPS = chromium
WEB_BUILD = $(BUILD)/web-build
WEB_PAGE = $(BUILD)/web
WEB_PORT ?= 8000
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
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

.PHONY: all deps test-deps build run test bench test-sanitize fuzz clean install uninstall deb web web-run test-web bench-web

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

# Every test: the native build's (ctest), then the web page's in a real browser.
test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-web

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

# The page in $(WEB_PAGE): index.html with its script and WebAssembly. The glyph table comes from
# the native build; zlib, libpng and giflib are compiled from Debian's sources.
web: deps
	$(call install_missing,$(WEB_DEPS))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) --target glyphs
	platform/web/library_sources.sh $(BUILD)/web-sources
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DVIRN_WEB_SOURCES=$(abspath $(BUILD))/web-sources \
	  -DVIRN_GLYPH_TABLE=$(abspath $(BUILD))/generated/glyphs.inc -DVIRN_PAGE_FOLDER=$(abspath $(WEB_PAGE))
	cmake --build $(WEB_BUILD) -j $(JOBS)

web-run: web
	@echo "VIRN is served at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends it)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_PAGE)

# The page in Debian's chromium, each screen compared with the headless platform's for the same keys.
test-web: web build
	$(call install_missing,$(WEB_TEST_DEPS))
	@command -v npm >/dev/null || { $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends npm; }
	cd tests/web && npm ci --no-audit --no-fund
	VIRN_BUILD=$(abspath $(BUILD)) VIRN_PAGE=$(abspath $(WEB_PAGE)) node --test tests/web/page_test.mjs

# The page's speed beside the native program's on the same histories, and its answer to a key.
bench-web: web build
	$(call install_missing,$(WEB_TEST_DEPS))
	cd tests/web && npm ci --no-audit --no-fund
	node bench/web_speed.mjs $(BUILD) $(WEB_PAGE)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
