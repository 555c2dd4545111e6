#!/usr/bin/env bash
# Builds wxWidgets for Windows (static, MinGW-w64) from Debian's own source package of
# the version the Linux build uses, and installs it into a cache folder outside the
# clone. Prints that folder. A finished cache is used as it is; a missing or broken
# one is built again.
#
# usage: tools/build-wx-msw.sh            (prints the prefix on its last line)
# The cache lives under $CORV_CACHE (default /var/cache/corvman, else ~/.cache/corvman).
set -euo pipefail

host=x86_64-w64-mingw32
flags=(--host=$host --with-msw --disable-shared --enable-unicode --disable-debug --with-cxx=17
  --with-zlib=sys --without-libpng --without-libjpeg --without-libtiff --without-expat
  --disable-svg --with-regex=builtin --without-liblzma --without-libcurl --without-libmspack
  # Parts the programs do not use: a third less to compile.
  --disable-stc --disable-webview --disable-ribbon --disable-propgrid --disable-richtext
  --disable-mediactrl --disable-aui --without-opengl)

version=$(dpkg-query -W -f='${Version}' libwxgtk3.2-dev 2>/dev/null || true)
[ -n "$version" ] || { echo "libwxgtk3.2-dev is not installed: its version picks the source" >&2; exit 1; }
compiler=$($host-g++-posix --version | head -1)
key=$(printf '%s\n' "$version" "${flags[*]}" "$compiler" | sha256sum | cut -c1-16)

if [ -z "${CORV_CACHE:-}" ]; then
  if [ -w /var/cache ]; then CORV_CACHE=/var/cache/corvman; else CORV_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/corvman; fi
fi
prefix=$CORV_CACHE/wx-msw-${version//[^A-Za-z0-9.]/_}-$key

# One build at a time: a second run waits for the first and then takes its cache.
mkdir -p "$CORV_CACHE"
exec 9>"$CORV_CACHE/build-$key.lock"
flock 9

# A cache counts only when its build ran to the end (the stamp is written last) and
# its wx-config still answers.
if [ -f "$prefix/.complete" ] && "$prefix/bin/wx-config" --version >/dev/null 2>&1; then
  echo "$prefix"
  exit 0
fi
echo "building wxWidgets $version for Windows into $prefix (about 20 minutes on 2 cores)" >&2
rm -rf "$prefix"
work=$CORV_CACHE/work-$key
rm -rf "$work"
mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/src"

# A deb-src entry of our own, made from the machine's own deb entries (same URIs,
# suites and keyrings); the machine's apt configuration is left as it is.
src_list=$work/apt/sources.list.d/src.sources
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  grep -qi 'debian.org\|^URIs:.*debian' "$f" || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" >>"$src_list"
  echo >>"$src_list"
done
if [ -f /etc/apt/sources.list ]; then
  grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$work/apt/sources.list.d/src.list" || true
fi
apt_opts=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$work/apt/sources.list.d"
  -o "Dir::State::Lists=$work/apt/lists")
apt-get "${apt_opts[@]}" update -qq >&2
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "wxwidgets3.2=$version" >&2 &&
  dpkg-source -x --no-check ./*.dsc wx >&2)

mkdir -p "$work/build"
(cd "$work/build" && "$work/src/wx/configure" "${flags[@]}" --prefix="$prefix" >"$work/configure.log" 2>&1) ||
  { tail -30 "$work/configure.log" >&2; exit 1; }
make -C "$work/build" -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -40 "$work/make.log" >&2; exit 1; }
make -C "$work/build" install >"$work/install.log" 2>&1 || { tail -20 "$work/install.log" >&2; exit 1; }
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
