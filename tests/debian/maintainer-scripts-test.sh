#!/usr/bin/env bash
# The Debian package's maintainer scripts, run as dpkg runs them, on a scratch root that holds what
# a user, the package and the carried driver installer leave on a computer. udevadm is a stand-in on the PATH
# that notes its calls and answers as a running udev or as one that does not run; or there is
# none. The system's other commands are there as usual, the machine's own udevadm never.
#
# Usage: maintainer-scripts-test.sh SCRIPTS_FOLDER VENDOR_ID
set -euo pipefail

scripts=$1
vendor=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/bin" "$scratch/system"
# The first folder of the PATH wins; names that an earlier one gave are refused.
for folder in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  ln -s "$folder"/* "$scratch/system/" 2>/dev/null || true
done
rm -f "$scratch/system/udevadm"
cat >"$scratch/bin/udevadm" <<'STANDIN'
#!/bin/sh
echo "$*" >>"$UDEVADM_CALLS"
# "udevadm control" fails when no udev runs to take the request.
[ "$1" != control ] || [ "$UDEV" = running ]
STANDIN
chmod +x "$scratch/bin/udevadm"

root=$scratch/root
mkdir -p "$root/home/ada/.local/state/lumaro-update" "$root/etc/udev/rules.d" \
  "$root/usr/lib/udev/rules.d" "$root/var/lib/lumaro/inf"
echo "a run" >"$root/home/ada/.local/state/lumaro-update/2024-05-01T12-30-45.123Z.log"
echo "the installer's rule" >"$root/etc/udev/rules.d/70-lumaro-driver.rules"
echo "the installer's record" >"$root/var/lib/lumaro/inf/oem0.inf"
# The package's own rule and driver record are dpkg's to install and remove (package-test.sh), not
# the scripts'.
echo "the package's rule" >"$root/usr/lib/udev/rules.d/70-lumaro-update.rules"
echo "the package's record" >"$root/var/lib/lumaro/inf/oem-lumaro-update.inf"
snapshot() { (cd "$root" && find . -printf '%p %s %m\n' | sort && cat $(find . -type f | sort)); }
before=$(snapshot)

reload="control --reload-rules"
trigger="trigger --subsystem-match=usb --attr-match=idVendor=$vendor"

failures=0
# run_case SCRIPT ARGUMENT UDEV DPKG_ROOT EXPECTED_CALLS...
#   UDEV: running, stopped (udevadm there, no udev running) or absent (no udevadm)
run_case() {
  local script=$1 argument=$2 udev=$3 dpkg_root=$4
  shift 4
  local expected
  expected=$(printf '%s\n' "$@")
  local calls=$scratch/calls path=$scratch/bin:$scratch/system
  : >"$calls"
  [ "$udev" = absent ] && path=$scratch/system
  local status=0
  (cd "$root" && env -i PATH="$path" HOME="$root/home/ada" DPKG_ROOT="$dpkg_root" \
    DPKG_MAINTSCRIPT_NAME="$script" UDEV="$udev" UDEVADM_CALLS="$calls" \
    /bin/sh "$scripts/$script" "$argument") || status=$?
  local what="$script $argument, udev $udev${dpkg_root:+, DPKG_ROOT $dpkg_root}"
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $what: exit status $status"
    failures=$((failures + 1))
  fi
  if [ "$(grep -v '^$' "$calls" || true)" != "$(grep -v '^$' <<<"$expected" || true)" ]; then
    echo "FAILED: $what: udevadm was called with"
    sed 's/^/    /' "$calls"
    echo "  instead of"
    sed 's/^/    /' <<<"$expected"
    failures=$((failures + 1))
  fi
  if [ "$(snapshot)" != "$before" ]; then
    echo "FAILED: $what: changed the files on the computer"
    failures=$((failures + 1))
  fi
}

run_case postinst configure running "" "$reload" "$trigger"
run_case postinst configure stopped "" "$reload"
run_case postinst configure absent ""
run_case postinst configure running "$root"
run_case postinst abort-upgrade running ""
run_case postrm remove running "" "$reload" "$trigger"
run_case postrm remove stopped "" "$reload"
run_case postrm remove running "$root"
run_case postrm purge running ""
run_case postrm upgrade running ""

[ "$failures" -eq 0 ] && echo "All maintainer script cases passed."
exit $((failures != 0))
