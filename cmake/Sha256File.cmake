# cmake -DINPUT=<file> -DOUTPUT=<file> -P Sha256File.cmake
# Writes the SHA-256 of INPUT to OUTPUT as 64 lower-case hex digits, nothing else.
file(SHA256 ${INPUT} digest)
file(WRITE ${OUTPUT} ${digest})
