#!/usr/bin/env bash
# sign-test.sh <source folder> <program.exe>
# Makes a throwaway certificate authority and a code-signing certificate that it issues, signs a
# copy of the program with scripts/sign-windows, and verifies the signature against that
# authority alone; then changes one byte of the signed program's code, which must fail.
set -euo pipefail
source_dir=$1
program=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Lumaro Test Authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout ca.key -out ca.pem 2>/dev/null
# The signing key has a pass phrase, read from a file as a release's would be.
echo "test pass phrase" >pass
openssl req -newkey rsa:2048 -subj "/CN=Lumaro Test Publisher" -passout file:pass \
  -keyout signer.key -out signer.csr 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 \
  -extfile signer.ext -out signer.pem 2>/dev/null

cp "$program" unsigned.exe
LUMARO_SIGN_KEY=signer.key LUMARO_SIGN_CERT=signer.pem LUMARO_SIGN_PASS_FILE=pass \
  LUMARO_SIGN_NAME="Lumaro Test" LUMARO_SIGN_URL=https://example.invalid/ \
  "$source_dir/scripts/sign-windows" signed unsigned.exe 2>log ||
  { cat log; fail "signing failed"; }
grep -q "test pass phrase" log && fail "the pass phrase shows in the log"

verify() { osslsigncode verify -CAfile ca.pem -in "$1" >verify.log 2>&1; }
verify signed/unsigned.exe || { cat verify.log; fail "the signature does not verify"; }
grep -Eq "Message digest algorithm *: SHA256" verify.log ||
  { cat verify.log; fail "not a SHA-256 signature"; }
grep -q "Lumaro Test" verify.log || { cat verify.log; fail "the program's name is not signed"; }
cmp -s "$program" unsigned.exe || fail "signing changed the unsigned program"

# One byte of the code section, well inside it: the digest covers it.
offset=$(x86_64-w64-mingw32-objdump -h signed/unsigned.exe | awk '$2 == ".text" { print $6; exit }')
[ -n "$offset" ] || fail "no code section in the program"
text=$((16#$offset + 4096))
cp signed/unsigned.exe changed.exe
byte=$(od -An -tu1 -j "$text" -N1 changed.exe | tr -d ' ')
printf '%b' "\\$(printf '%03o' $(((byte + 1) % 256)))" |
  dd of=changed.exe bs=1 seek="$text" conv=notrunc status=none
cmp -s signed/unsigned.exe changed.exe && fail "the byte was not changed"
verify changed.exe && { cat verify.log; fail "a changed program still verifies"; }
grep -q "Calculated message digest.*MISMATCH" verify.log ||
  { cat verify.log; fail "verification failed for another reason"; }
echo "signed, verified, and one changed byte refused"
