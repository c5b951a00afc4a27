#!/usr/bin/env bash
# Installs the Debian packages the project needs; quick when they are all there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PACKAGES=(
    cmake ninja-build g++ pkg-config desktop-file-utils
    qt6-base-dev libgl-dev libqt6sql6-mysql
    libmariadb-dev mariadb-server mariadb-client
    libgtest-dev libgmock-dev libbenchmark-dev
    libmariadbd-dev libxlsxwriter-dev libzip-dev libshp-dev libcli11-dev libical-dev
    python3-openpyxl python3-docx python3-dbfread python3-icalendar
    galera-4 rsync doxygen strace clang-format
    xvfb xauth fonts-liberation fonts-dejavu-core poppler-utils
)

install_packages "${PACKAGES[@]}"
