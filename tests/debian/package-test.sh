#!/usr/bin/env bash
# The Debian package as "cpack -G DEB" makes it in the build folder: its files where the system
# looks for them, its control data, lintian's verdict (no errors), and the unpacked program started
# on the display until its window shows and its session log is begun, then ended.
#
# Usage: package-test.sh BUILD_FOLDER VENDOR_ID "LANGUAGE..."
set -euo pipefail

build=$1
vendor=$2
# The languages of the window's catalogs besides English, as a CMake list.
languages=${3//;/ }
scratch=$(mktemp -d)
program=
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# --- the package ---
if ! (cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack did not make the package"
fi
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
echo "Made $(basename "$deb")"

# --- its files, owned by root and readable by all ---
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
expect_file() {
  grep -Eq "^$1 root/root .* \./${2//./\\.}\$" <<<"$contents" || fail "no $1 /$2 of root's"
}
expect_file -rwxr-xr-x usr/bin/lumaro-update
expect_file -rw-r--r-- usr/lib/udev/rules.d/70-lumaro-update.rules
expect_file -rw-r--r-- usr/share/applications/lumaro-update.desktop
for size in 16 32 48 256; do
  expect_file -rw-r--r-- "usr/share/icons/hicolor/${size}x${size}/apps/lumaro-update.png"
done
expect_file -rw-r--r-- usr/share/man/man1/lumaro-update.1.gz
expect_file -rw-r--r-- usr/share/doc/lumaro-update/copyright
expect_file -rw-r--r-- usr/share/doc/lumaro-update/changelog.gz
expect_file -rw-r--r-- var/lib/lumaro/inf/oem-lumaro-update.inf
expect_file -rw-r--r-- var/lib/lumaro/inf/oem-lumaro-update.origin
for language in $languages; do
  expect_file -rw-r--r-- "usr/share/locale/$language/LC_MESSAGES/lumaro-update.mo"
done
# The dissector goes where this system's Wireshark looks for Lua plug-ins of every user.
lua_plugins=$(tshark -G folders 2>/dev/null | sed -n 's|^Global Lua Plugins:[[:space:]]*/||p')
[ -n "$lua_plugins" ] || fail "tshark names no global Lua plug-in folder"
expect_file -rw-r--r-- "$lua_plugins/lumaro.lua"
if grep -v '^d' <<<"$contents" | grep -Ev ' \./(usr/(bin|lib/udev/rules\.d|lib/[^/]+/wireshark/plugins|share/(applications|icons/hicolor/[0-9x]+/apps|man/man1|doc/lumaro-update|locale/[^/]+/LC_MESSAGES))|var/lib/lumaro/inf)/[^/]+$'; then
  fail "the package has files beyond those above"
fi

rule=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/udev/rules.d/70-lumaro-update.rules)
grep -q "ATTR{idVendor}==\"$vendor\"" <<<"$rule" || fail "the udev rule is not for vendor $vendor"

# --- its control data ---
dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = lumaro-update ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for needed in pkexec 'libwxgtk3\.2-[0-9]+' 'libusb-1\.0-0'; do
  grep -Eq "(^|, )$needed( |,|\$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
for script in postinst postrm; do
  text=$(dpkg-deb --info "$deb" "$script") || fail "no $script"
  grep -q "idVendor=$vendor" <<<"$text" || fail "the $script is not for vendor $vendor"
done

# --- installed, removed and purged on a scratch root, beside what the carried installer wrote ---
# The driver record comes and goes with the package; the installer's rule and record stay.
root=$scratch/installed
inf=$root/var/lib/lumaro/inf
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc/udev/rules.d" "$inf"
touch "$root/var/lib/dpkg/status"
echo "the installer's rule" >"$root/etc/udev/rules.d/70-lumaro-driver.rules"
echo "the installer's record" >"$inf/oem0.inf"
echo "tevorawinusb.inf" >"$inf/oem0.origin"
installers=$(cd "$root" && find etc var/lib/lumaro -type f | sort | xargs sha256sum)
in_root() {
  dpkg --root="$root" --log=/dev/null --force-depends --force-script-chrootless "$@" >/dev/null \
    || fail "dpkg $* on the scratch root"
}
in_root --install "$deb"
[ "$(cat "$inf/oem-lumaro-update.origin")" = tevorawinusb.inf ] || fail "the record's origin"
cmp "$inf/oem-lumaro-update.inf" "$build/app/tevorawinusb.inf" || fail "the record is not the driver's INF"
dpkg --root="$root" --search /var/lib/lumaro/inf/oem-lumaro-update.inf >/dev/null \
  || fail "dpkg does not own the record"
for step in --remove --purge; do
  in_root "$step" lumaro-update
  [ ! -e "$inf/oem-lumaro-update.inf" ] && [ ! -e "$inf/oem-lumaro-update.origin" ] \
    || fail "the record stays after dpkg $step"
  [ ! -e "$root/usr/lib/udev/rules.d/70-lumaro-update.rules" ] || fail "the rule stays after dpkg $step"
  [ "$(cd "$root" && find etc var/lib/lumaro -type f | sort | xargs sha256sum)" = "$installers" ] \
    || fail "dpkg $step changed what the carried installer wrote"
done
echo "Installed, removed and purged on a scratch root: the driver record came and went with it."

# --- lintian ---
lintian --fail-on error --display-info "$deb" || fail "lintian found errors"

# --- the program, unpacked and started ---
dpkg-deb --extract "$deb" "$scratch/root"
export XDG_STATE_HOME=$scratch/state
# A virtual display has no accessibility bus: the toolkit need not look for one.
export NO_AT_BRIDGE=1
"$scratch/root/usr/bin/lumaro-update" >"$scratch/program.log" 2>&1 &
program=$!
window=
for _ in $(seq 300); do
  kill -0 "$program" 2>/dev/null || { cat "$scratch/program.log"; fail "the program ended"; }
  window=$(xdotool search --onlyvisible --pid "$program" --name '^Lumaro OS Update$' 2>/dev/null \
    | head -n 1 || true)
  [ -z "$window" ] || break
  sleep 0.1
done
[ -n "$window" ] || fail "no window of the program showed"
echo "The program's window: $window"

logs=("$XDG_STATE_HOME"/lumaro-update/*.log)
[ ${#logs[@]} -eq 1 ] && [ -f "${logs[0]}" ] || fail "no session log in $XDG_STATE_HOME/lumaro-update"
cat "${logs[0]}"
grep -q ' status: Please connect your Lumaro to the USB port\.$' "${logs[0]}" \
  || fail "the session log lacks the window's first text"

# No window manager runs on the virtual display to pass a close request on to the window: the
# program is ended as a session that ends would end it.
kill -TERM "$program"
for _ in $(seq 100); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program" 2>/dev/null && fail "the program did not end"
wait "$program" || true
program=
echo "The packaged program showed its window and began its session log."
