# Lumivane LED Badge: the two commands.
#   make run   installs what is missing, builds and starts the application
#   make test  installs what is missing, builds with the sanitizers and runs every test
JOBS ?= $(shell nproc)

.PHONY: deps run test bench format clean

deps:
	@scripts/installer-dependances.sh

run: deps
	cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/run -j $(JOBS) --target lumivane-led-badge
	./build/run/app/coquille/lumivane-led-badge

test: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DLUMIVANE_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure --no-tests=error -j $(JOBS)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_BENCH=ON -DLUMIVANE_APP=OFF
	cmake --build build/bench -j $(JOBS)
	for b in build/bench/bench/bench-*; do $$b; done

format:
	git ls-files '*.cpp' '*.hpp' | grep -v polices_donnees | xargs clang-format -i

clean:
	rm -rf build
