# Lumivane LED Badge: the two commands. Each build is described once, in CMakePresets.json;
# this file installs what is missing and calls the presets.
#   make run   installs what is missing, builds and starts the application
#   make check the loop to run while working: builds the test preset and runs the unit and
#              page tests (no window, no fuzzing, no package), in about a minute once built
#   make test  installs what is missing, checks the C++ format, builds with the sanitizers
#              and runs every test, the package's included, on Debian 13 as well
#              (make debian13 DEBIAN13=paquet)
#   make package  builds the Debian package in build/paquet/ (Release, CPack)
#   make fuzz  runs each fuzz target for FUZZ_SECONDES seconds (corpus in build/fuzz/corpus);
#              the short run of `make test` is the fuzz preset's LUMIVANE_FUZZ_SECONDES
#   make bench-fenetre  the window's benchmarks: start-up phases and memory against a bare
#              web view, typing latency, the series box with long lists, a long session (under Xvfb, in build/bench-fenetre)
#   make debian13  the package installed and run on Debian 13, and the source built and
#              tested there, in a chroot kept in build/debian13 (scripts/debian13.sh; root)
#   make piuparts  Debian's install, upgrade and purge tester on Debian 12 and 13: the
#              package installed, purged, and upgraded from version 0.9.0 made from the same
#              build (scripts/piuparts.sh; root; base systems kept in build/piuparts)
#   make captures  the pictures of the window in French and English in docs/captures/,
#              taken again from the real window by the end-to-end suite
#   make format  formats the C++ sources with clang-format-19 (.clang-format)
#   make traductions  extracts the marked texts into po/lumivane-led-badge.pot and merges
#              them into every catalogue of po/ (scripts/traductions.py)
#   make traductions-verifier  the checks of the translations that `make test` runs (label
#              traductions), without a build: the catalogues follow the marked texts, and no
#              French text the user reads is left unmarked
JOBS ?= $(shell nproc)
FUZZ_SECONDES ?= 180

.PHONY: deps run check test package debian13 piuparts captures bench bench-fenetre fuzz format format-verifier traductions traductions-verifier clean

deps:
	@scripts/installer-dependances.sh

traductions: deps
	python3 scripts/traductions.py extraire

# Both checks run, whatever the first one says.
traductions-verifier: deps
	python3 scripts/traductions.py verifier catalogues; r=$$?; \
	python3 scripts/traductions.py verifier non-marques && exit $$r

run: deps
	cmake --preset run
	cmake --build --preset run -j $(JOBS)
	./build/run/app/coquille/lumivane-led-badge

check: deps
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -LE e2e -j $(JOBS)

test: deps format-verifier
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz
	$(MAKE) --no-print-directory package
	ctest --preset paquet
	$(DEBIAN13_VERIFIER) paquet

package: deps
	cmake --preset paquet
	cmake --build --preset paquet -j $(JOBS)
	cpack --preset paquet

# DEBIAN13 chooses what is checked: paquet (also run by `make test`), source, or tout (both, the
# default); add --e2e to run the end-to-end suite there as well.
DEBIAN13 ?= tout
DEBIAN13_VERIFIER = cmake --build --preset paquet --target faux-hidapi -j $(JOBS) && JOBS=$(JOBS) scripts/debian13.sh
debian13: package
	$(DEBIAN13_VERIFIER) $(DEBIAN13)

piuparts: package
	scripts/piuparts.sh

captures: deps
	cmake --preset test
	cmake --build --preset test --target lumivane-led-badge lumivane-badge faux-hidapi -j $(JOBS)
	LUMIVANE_CAPTURES=ecrire ctest --preset test -R '^e2e\.captures$$'

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	for b in build/bench/bench/bench-*; do $$b; done

BENCH_FENETRE = build/bench-fenetre
bench-fenetre: deps
	cmake --preset bench-fenetre
	cmake --build --preset bench-fenetre -j $(JOBS)
	node bench/mesurer_coquille.mjs $(BENCH_FENETRE)/app/coquille/lumivane-led-badge $(BENCH_FENETRE)/app/coquille/fenetre-nue
	node bench/frappe.bench.mjs $(BENCH_FENETRE)/app/coquille/lumivane-led-badge
	node bench/apercu.bench.mjs $(BENCH_FENETRE)/app/coquille/lumivane-led-badge
	node bench/serie.bench.mjs $(BENCH_FENETRE)/app/coquille/lumivane-led-badge
	node bench/endurance.bench.mjs $(BENCH_FENETRE)/app/coquille/lumivane-led-badge $(BENCH_FENETRE)/tests/faux-hidapi/libfaux-hidapi.so

fuzz: deps
	cmake --preset fuzz -DLUMIVANE_FUZZ_SECONDES=$(FUZZ_SECONDES)
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz

# Every C++ file but the generated font tables, with one clang-format version on every machine.
SOURCES_CPP = git ls-files '*.cpp' '*.hpp' | grep -v '/polices_donnees\.cpp$$'
format: deps
	$(SOURCES_CPP) | xargs clang-format-19 -i

format-verifier: deps
	@$(SOURCES_CPP) | xargs clang-format-19 --dry-run --Werror || \
	  { echo "Du C++ n'est pas mis en forme : make format" >&2; exit 1; }

clean:
	rm -rf build
