#!/usr/bin/env bash
# The Debian package of the build (cpack -G DEB), read back with dpkg-deb:
#   package_test.sh BUILD_DIR VERSION
# - its name, version, maintainer and description;
# - its dependencies: the libraries' packages that dpkg-shlibdeps found, the
#   SQL drivers and the font loaded at run time, each a package apt knows;
# - it holds exactly what cmake --install puts in a prefix, under /usr;
# - unpacked into a folder, its /usr/bin/tavro prints the demo statement with
#   the package's own libraries and module.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fault() {
  echo "FAULT: $*" >&2
  failures=$((failures + 1))
}

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$work/out/tavro_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || {
  echo "cpack made $(ls "$work/out"), not $(basename "$deb")" >&2
  exit 1
}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavro ] || fault "the package is named '$(field Package)'"
[ "$(field Version)" = "$version" ] || fault "the package's version is '$(field Version)', not $version"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fault "the Maintainer field '$(field Maintainer)' is not 'Name <address>'"
[ "$(field Description | wc -l)" -ge 3 ] || fault "the package has no long description"

# Depends: name (version), name, ...: every name one that apt knows.
depends=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort)
for wanted in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libcups2 libc6 libstdc++6 \
  libqt6sql6-sqlite libqt6sql6-psql fonts-liberation; do
  grep -qx "$wanted" <<< "$depends" || fault "the package does not depend on $wanted: $(field Depends)"
done
for name in $depends; do
  apt-cache show --no-all-versions "$name" > /dev/null 2>&1 ||
    fault "the package depends on $name, which apt does not know"
done

# The package's files are the install's, moved to /usr.
cmake --install "$build_dir" --prefix "$work/prefix" > /dev/null
(cd "$work/prefix" && find . -type f | sed 's|^\./|./usr/|' | sort) > "$work/installed.txt"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort > "$work/packaged.txt"
diff "$work/installed.txt" "$work/packaged.txt" > "$work/files.diff" ||
  fault "the package's files differ from the install's (< install, > package): $(cat "$work/files.diff")"

# Unpacked anywhere, the package's program runs on the package's libraries.
root=$work/root
dpkg-deb -x "$deb" "$root"
while read -r f; do
  if cmp -s -n 4 "$f" <(printf '\177ELF') && ldd "$f" | grep -q 'not found'; then
    fault "${f#"$root"} needs a library that is not there: $(ldd "$f" | grep 'not found')"
  fi
done < <(find "$root" -type f)
mkdir "$work/run"
cd "$work/run"
run() {
  env -i PATH=/usr/bin:/bin HOME="$work" QT_QPA_PLATFORM=offscreen LANG=C \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@"
}
run "$root/usr/bin/tavro" init --db demo.db --demo > /dev/null
status=0
run LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$root/usr/bin/tavro" statement --db demo.db \
  --employee 1020304050 --loan 1001 --destination Disco --file x.pdf > out.txt 2> err.txt ||
  status=$?
[ "$status" -eq 0 ] && grep -qx GLOBALRESPONSE=1 out.txt ||
  fault "the unpacked package's demo statement ended with $status: $(cat out.txt err.txt)"
pdftotext x.pdf - 2> /dev/null | grep -q 'GARCIA LOPEZ ANA MARIA' ||
  fault "the unpacked package's statement PDF does not name the demo employee"
loaded=$(cat "$work"/ld.* | sed -n 's/.*calling init: \(.*libtavro[^ ]*\.so\)$/\1/p' |
  while read -r lib; do realpath "$lib"; done)
for lib in libtavroplatform.so libtavroprint.so libtavrohost.so libtavro001.so; do
  grep -qx "$root/usr/lib/tavro/$lib" <<< "$loaded" ||
    fault "the unpacked package's program did not load $lib from the package: $loaded"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures faults" >&2
  exit 1
fi
echo "$(basename "$deb"): fields, dependencies, files and the demo statement unpacked all right"
