#!/usr/bin/env bash
# Builds Padloom for 64-bit Windows on Debian with MinGW-w64.
#
# Debian ships none of Padloom's libraries built for Windows, so their Debian source
# packages (glfw3, imgui, rtmidi, sqlite3, freetype) are fetched with apt-get source
# through a private sources list, and built statically into a cache under
# build/windows-deps. The system's apt configuration, lists and caches are never
# touched. Each library is keyed by its source version and the compiler's version: a
# second run rebuilds nothing that is already there.
#
# What it builds of Padloom, in build/windows-build, is what builds for Windows today:
# the protocol and MIDI libraries (RtMidi on WinMM) and their unit tests, which
# scripts/test-windows.sh runs under Wine. The editor library waits for a Windows side
# of its files and its library (atomic_file.cpp, library_store.cpp, library_service.cpp),
# the window and the command line for one of src/platform.
#
# Usage: scripts/build-windows.sh
# Environment: JOBS (default 8), PADLOOM_WINDOWS_REFRESH=1 to read the source lists anew.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-8}
if [ $# -ne 0 ]; then
  echo "usage: $0" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" windows

deps="$root/build/windows-deps"
prefix="$deps/prefix"
sources="$deps/sources"
stamps="$deps/stamps"
apt_dir="$deps/apt"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$sources" "$stamps" \
  "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"

log() { printf '== %s\n' "$*" >&2; }

# Where a library's build fails, the end of its log says why.
current_log=""
show_log() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -n "$current_log" ] && [ -f "$current_log" ]; then
    echo "build-windows: failed; the end of $current_log:" >&2
    tail -40 "$current_log" >&2
  fi
}
trap show_log EXIT

# --- The private source list: the archive the system installs from, as deb-src. ---
# Each stanza of /etc/apt/sources.list.d/debian.sources (URIs × Suites × Components)
# becomes one deb-src line, so the sources match the binaries installed here.
write_sources_list() {
  local out=$1
  : >"$out"
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    awk '
      function flush(   i, j, u, s, n_u, n_s) {
        if (uris != "" && suites != "") {
          n_u = split(uris, u, " "); n_s = split(suites, s, " ")
          for (i = 1; i <= n_u; i++) for (j = 1; j <= n_s; j++) {
            opt = (signed != "") ? "[signed-by=" signed "] " : ""
            print "deb-src " opt u[i] " " s[j] " " components
          }
        }
        uris = ""; suites = ""; components = ""; signed = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
      key == "URIs" { uris = $0 }
      key == "Suites" { suites = $0 }
      key == "Components" { components = $0 }
      key == "Signed-By" { signed = $0 }
      END { flush() }
    ' "$file" >>"$out"
  done
  # A one-line sources.list, where the system has one, is read the same way.
  if [ -s /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' /etc/apt/sources.list >>"$out"
  fi
  sort -u -o "$out" "$out"
  if [ ! -s "$out" ]; then
    echo "build-windows: no Debian archive found in /etc/apt to fetch sources from" >&2
    exit 1
  fi
}

# The system's apt.conf.d is still read (a proxy, a snapshot archive's dates), but
# not its hooks: an update of these private lists must not refresh the system's
# AppStream cache or tell PackageKit. APT reads APT_CONFIG first and its main file
# last, so the main file named there clears them.
printf 'Dir::Etc::Main "%s";\n' "$apt_dir/last.conf" >"$apt_dir/apt.conf"
{
  if [ -f /etc/apt/apt.conf ]; then printf '#include "/etc/apt/apt.conf";\n'; fi
  for hook in APT::Update::Pre-Invoke APT::Update::Post-Invoke APT::Update::Post-Invoke-Success \
    DPkg::Pre-Invoke DPkg::Post-Invoke; do
    printf '#clear %s;\n' "$hook"
  done
} >"$apt_dir/last.conf"
apt_get() { APT_CONFIG="$apt_dir/apt.conf" apt-get "$@"; }
apt_cache() { APT_CONFIG="$apt_dir/apt.conf" apt-cache "$@"; }

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
)

write_sources_list "$apt_dir/sources.list.new"
lists_stale=1
if [ "${PADLOOM_WINDOWS_REFRESH:-0}" != 1 ] && [ -f "$apt_dir/updated" ] &&
  cmp -s "$apt_dir/sources.list.new" "$apt_dir/sources.list" &&
  [ -n "$(find "$apt_dir/updated" -mmin -1440)" ]; then
  lists_stale=0
fi
mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
if [ "$lists_stale" = 1 ]; then
  log "Reading the archive's source lists"
  apt_get "${apt_options[@]}" update -qq
  touch "$apt_dir/updated"
fi

source_version() {
  apt_cache "${apt_options[@]}" showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

# A library is built again when its version, the compiler or the way it is built (this
# script, the toolchain file) changes.
build_key="gcc-$(x86_64-w64-mingw32-g++-posix -dumpfullversion) $(cat "$root/scripts/build-windows.sh" "$toolchain" | sha256sum | cut -c1-16)"

# Fetches (once) and prints the unpacked source folder of a package's version.
fetch_source() {
  local package=$1 version=$2
  local folder="$sources/${package}_$version"
  if [ ! -f "$folder/.unpacked" ]; then
    log "Fetching $package $version"
    rm -rf "$folder"
    mkdir -p "$folder"
    (cd "$folder" && apt_get "${apt_options[@]}" source -qq --only-source "$package=$version" >/dev/null)
    touch "$folder/.unpacked"
  fi
  local tree
  tree=$(find "$folder" -mindepth 1 -maxdepth 1 -type d | head -1)
  printf '%s\n' "$tree"
}

cross_cmake() {
  # A library's own CMake project, configured for Windows and installed into the prefix.
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DPADLOOM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1
  cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1
  cmake --install "$build" >>"$build.log" 2>&1
}

# pkg-config is asked without --static, so what a static library needs goes in Libs.
fold_private_libs() {
  local pc=$1
  local private
  private=$(sed -n 's/^Libs.private:[[:space:]]*//p' "$pc")
  if [ -n "$private" ]; then
    sed -i -e '/^Libs.private:/d' -e "s|^Libs:\\(.*\\)|Libs:\\1 $private|" "$pc"
  fi
}

build_glfw3() {
  local source=$1 build=$2
  cross_cmake "$source" "$build" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF \
    -DGLFW_BUILD_DOCS=OFF -DGLFW_INSTALL=ON
  fold_private_libs "$prefix/lib/pkgconfig/glfw3.pc"
}

build_freetype() {
  local source=$1 build=$2
  # No zlib, bzip2, PNG, HarfBuzz or Brotli for Windows here: fonts are plain TrueType.
  cross_cmake "$source" "$build" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  fold_private_libs "$prefix/lib/pkgconfig/freetype2.pc"
}

build_rtmidi() {
  local source=$1 build=$2
  cross_cmake "$source" "$build" -DRTMIDI_API_WINMM=ON -DRTMIDI_API_JACK=OFF \
    -DRTMIDI_API_ALSA=OFF -DRTMIDI_BUILD_TESTING=OFF
  # rtmidi 5.0.0's own rtmidi.pc leaves out -lwinmm and names only include/rtmidi,
  # where Padloom includes <rtmidi/RtMidi.h>.
  local version
  version=$(sed -n 's/^Version:[[:space:]]*//p' "$prefix/lib/pkgconfig/rtmidi.pc")
  cat >"$prefix/lib/pkgconfig/rtmidi.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: librtmidi
Description: RtMidi, built for Windows (WinMM)
Version: $version
Libs: -L\${libdir} -lrtmidi -lwinmm
Cflags: -I\${includedir}/rtmidi -I\${includedir} -D__WINDOWS_MM__
EOF
}

build_sqlite3() {
  local source=$1 build=$2
  # The amalgamation is generated on this machine, with its compiler and tclsh.
  rm -rf "$build"
  mkdir -p "$build"
  (cd "$build" && "$source/configure" --disable-tcl >"$build.log" 2>&1 &&
    make -j "$jobs" sqlite3.c >>"$build.log" 2>&1)
  local flags=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 -DSQLITE_DEFAULT_FOREIGN_KEYS=1
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 -DSQLITE_OMIT_LOAD_EXTENSION)
  x86_64-w64-mingw32-gcc-posix "${flags[@]}" -c "$build/sqlite3.c" -o "$build/sqlite3.o" >>"$build.log" 2>&1
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libsqlite3.a" "$build/sqlite3.o"
  install -m 0644 "$build/sqlite3.h" "$build/sqlite3ext.h" "$prefix/include/"
  local version
  version=$(cat "$source/VERSION")
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine, built for Windows
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

build_imgui() {
  local source=$1 build=$2
  # Debian's imgui source has no build of its own for other systems: the core, the
  # FreeType rasteriser and the GLFW and OpenGL 3 backends, laid out as Debian's
  # libimgui-dev lays them (headers flat in include/imgui, backends below it).
  rm -rf "$build"
  mkdir -p "$build"
  local sources_list=(imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp
    misc/cpp/imgui_stdlib.cpp misc/freetype/imgui_freetype.cpp
    backends/imgui_impl_glfw.cpp backends/imgui_impl_opengl3.cpp)
  local cflags
  cflags=$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags freetype2 glfw3)
  local file objects=()
  for file in "${sources_list[@]}"; do
    objects+=("$build/$(basename "${file%.cpp}").o")
  done
  # In a subshell of its own, whose jobs are only these compilers.
  (
  for file in "${sources_list[@]}"; do
    object="$build/$(basename "${file%.cpp}").o"
    # shellcheck disable=SC2086 # the flags are words
    x86_64-w64-mingw32-g++-posix -O2 -std=c++17 -I"$source" $cflags -c "$source/$file" -o "$object" \
      >>"$build.log" 2>&1 &
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  done
  failed=0
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
  [ "$failed" = 0 ]
  )
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libimgui.a" "${objects[@]}"
  mkdir -p "$prefix/include/imgui/backends"
  install -m 0644 "$source"/*.h "$source"/misc/cpp/*.h "$source"/misc/freetype/*.h "$prefix/include/imgui/"
  install -m 0644 "$source"/backends/*.h "$prefix/include/imgui/backends/"
  local version
  version=$(sed -n 's/^#define IMGUI_VERSION[[:space:]]*"\(.*\)"/\1/p' "$source/imgui.h")
  cat >"$prefix/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include/imgui

Name: imgui
Description: Dear ImGui with its GLFW and OpenGL 3 backends, built for Windows
Version: $version
Requires: freetype2 glfw3
Libs: -L\${libdir} -limgui -lopengl32
Cflags: -I\${includedir}
EOF
}

build_googletest() {
  local source=$1 build=$2
  cross_cmake "$source" "$build" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

# Header-only libraries serve any compiler: the prefix points at Debian's headers and
# carries a copy of their CMake files, which find their headers next to themselves.
link_header_only() {
  local name
  for name in tl CLI; do
    ln -sfn "/usr/include/$name" "$prefix/include/$name"
  done
  mkdir -p "$prefix/share/cmake"
  for name in tl-expected CLI11; do
    rm -rf "$prefix/share/cmake/$name"
    cp -r "/usr/share/cmake/$name" "$prefix/share/cmake/$name"
  done
}

# Builds a library once per (source version, compiler version).
build_library() {
  local package=$1 builder=$2 version=$3 source=$4
  local stamp="$stamps/$package"
  local key="$version $build_key"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    return 0
  fi
  log "Building $package $version for Windows"
  local build="$deps/build/$package"
  rm -rf "$build"
  mkdir -p "$deps/build"
  local started=$SECONDS
  current_log="$build.log"
  "$builder" "$source" "$build"
  current_log=""
  printf '%s\n' "$key" >"$stamp"
  log "$package built in $((SECONDS - started)) s"
}

link_header_only
declare -A versions
for package in glfw3 freetype rtmidi sqlite3 imgui; do
  versions[$package]=$(source_version "$package")
  if [ -z "${versions[$package]}" ]; then
    echo "build-windows: the archive has no source package $package" >&2
    exit 1
  fi
done
# SQLite's amalgamation and its one large file take a processor for about 20 s: they
# run beside the others, which keep to one job fewer.
sqlite_source=$(fetch_source sqlite3 "${versions[sqlite3]}")
build_library sqlite3 build_sqlite3 "${versions[sqlite3]}" "$sqlite_source" &
sqlite_job=$!
jobs=$((jobs > 1 ? jobs - 1 : 1))
build_library googletest build_googletest "$(dpkg-query -W -f='${Version}' googletest)" /usr/src/googletest
for package in glfw3 freetype rtmidi imgui; do
  package_source=$(fetch_source "$package" "${versions[$package]}")
  build_library "$package" "build_$package" "${versions[$package]}" "$package_source"
done
wait "$sqlite_job"
jobs=${JOBS:-8}

# --- Padloom itself ---
build="$root/build/windows-build"
export WINEPREFIX="$root/build/wine" WINEDEBUG=-all
configure=(cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DPADLOOM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DPADLOOM_WERROR=ON
  -DPADLOOM_BENCH=OFF -DPADLOOM_CORE_ONLY=ON
  # The flags of the Linux test build: warnings are errors there, at -O1. Above -O1 GCC 12
  # warns falsely of out-of-bounds copies inside std::string's operator+ (its bug
  # 105651), on Linux as with MinGW.
  -DCMAKE_CXX_FLAGS_RELEASE=-O1
  # The tests are listed when run under Wine, not at build time.
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST)
log "Building Padloom for Windows"
started=$SECONDS
"${configure[@]}" >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target padloom_protocol_tests padloom_midi_tests \
  padloom_doubles_tests padloom_windows_libraries_tests
log "Padloom built in $((SECONDS - started)) s, in $build"
