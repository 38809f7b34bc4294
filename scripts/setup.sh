#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Packages that are already installed are skipped; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev
  libgl-dev
  fonts-liberation fonts-urw-base35 fontconfig
  # a font that joins letters (fi, fl), for the text metrics' test
  fonts-dejavu-core
  postgresql
  poppler-utils libwmf-bin
  # the PDF writer: fonts through fontconfig and FreeType, subsets by HarfBuzz,
  # streams by zlib; qpdf checks every PDF in the tests
  libharfbuzz-dev libharfbuzz-subset0 libfreetype-dev libfontconfig-dev zlib1g-dev qpdf
  # the batch benchmark fills its database with sqlite3 and measures with GNU time
  sqlite3 time
  # the trace log's rows go straight through the client libraries (host/text_rows.cpp)
  libsqlite3-dev libpq-dev
  # LibreOffice Draw reads the page images in the tests (its core alone does
  # not know the metafile import)
  libreoffice-draw
  cups cups-client cups-bsd printer-driver-cups-pdf libcups2-dev
  xvfb xauth
  desktop-file-utils
  # the Debian package (cpack -G DEB runs dpkg-shlibdeps), and the install
  # test's reading of the manual page
  dpkg-dev man-db groff-base
  # the ReportLab peer of the benchmarks (tests/bench/reportlab_peer.py)
  python3-reportlab
  # the catalogues of the application's texts (lupdate, lrelease, their CMake
  # functions in qt6-tools-dev) and Qt's own Spanish texts
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  # the batch tests read every process's arguments with ps, and run the
  # README's recipe over a manifest with jq
  procps jq
  # the many-hosts test and benchmark make network namespaces, veth pairs
  # and a bridge with ip, and pin hosts to cores with taskset (util-linux)
  iproute2 util-linux
  # the format and lint checks of the test command (scripts/lint.sh)
  clang-format clang-tidy
  # statements by e-mail: the PDF encrypted with qpdf, the message built with
  # GMime, sent with libcurl's SMTP; the tests' mail server (aiosmtpd), its
  # certificate (openssl) and the reading of the protected PDF (qpdf)
  libqpdf-dev libgmime-3.0-dev libcurl4-openssl-dev python3-aiosmtpd openssl qpdf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run this script as root (or install them with apt-get) and try again" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
