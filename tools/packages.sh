# Debian 12 packages the program and its tests need. Sourced by start.sh and test.sh.
RUN_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgsf-1-dev libical-dev zlib1g-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-ipamj-mincho fonts-symbola xdg-utils
)
TEST_PACKAGES=(
  googletest libgtest-dev libbenchmark-dev poppler-utils qpdf
  clang libclang-rt-14-dev
  python3 python3-xlrd libreoffice-calc-nogui
  xvfb xdotool x11-utils faketime xclip libx11-dev
  dbus ibus ibus-mozc procps
  dpkg-dev file lintian desktop-file-utils
)

# Installs whatever of the given packages is missing (as root, or through sudo).
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
