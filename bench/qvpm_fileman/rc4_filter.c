/* The reference pipeline's decipher step: stdin through the download cipher
 * (RC4 from libgcrypt, key = base key combined with a name) to stdout.
 * usage: rc4_filter <base-key-file> <name> */
#include <gcrypt.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: rc4_filter <base-key-file> <name>\n", stderr);
    return 2;
  }
  unsigned char base[255], key[255];
  FILE* f = fopen(argv[1], "rb");
  size_t baseLength = f ? fread(base, 1, sizeof base, f) : 0;
  if (f) fclose(f);
  size_t nameLength = strlen(argv[2]);
  size_t keyLength = baseLength;
  for (size_t i = 0; i < keyLength; ++i) {
    key[i] = nameLength ? (unsigned char)(base[i % baseLength] ^ (unsigned char)argv[2][i % nameLength]) : base[i];
  }
  gcry_check_version(NULL);
  gcry_cipher_hd_t h;
  if (baseLength == 0 || gcry_cipher_open(&h, GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM, 0) ||
      gcry_cipher_setkey(h, key, keyLength)) {
    return 1;
  }
  static unsigned char buffer[256 * 1024];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    gcry_cipher_encrypt(h, buffer, n, NULL, 0);
    if (fwrite(buffer, 1, n, stdout) != n) return 1;
  }
  return 0;
}
