#!/usr/bin/env bash
# Installs the Debian packages that Quorvel needs. Idempotent: packages that are
# already installed are left alone, and the package lists are refreshed at most
# once, only when something is missing.
#
#   scripts/install-deps.sh          build and run the app
#   scripts/install-deps.sh --test   also everything the test suite needs
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsimdjson-dev
    fonts-inter
)
test_packages=(
    clang libclang-rt-dev
    xvfb xauth x11-apps x11-utils xdotool imagemagick openbox trayer
    curl
    desktop-file-utils
    redmine redmine-sqlite ruby-webrick
)

if [[ "${1:-}" == "--test" ]]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "installed" ]] || missing+=("$package")
done

if (( ${#missing[@]} == 0 )); then
    exit 0
fi

# As root the commands run as they are; otherwise through sudo, keeping the
# environment (DEBIAN_FRONTEND).
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo -E)
else
    as_root=()
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
