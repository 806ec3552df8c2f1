/* The Windows floor of unpacking a package: the archive's files written one by
 * one with CreateFileW, WriteFile and CloseHandle, inflated with the same zlib
 * the package manager links, each file's CRC-32 checked. No staging, no sync,
 * no second thread: what any program must spend to put these files on disk.
 *
 *   floor_unzip.exe ARCHIVE.zip FOLDER
 *
 * Reads the archive whole into memory; stored and deflated entries, no zip64
 * (the bench's archives need none). Exit status 0 when every file was written. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

static unsigned get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
static unsigned long get32(const unsigned char* p) {
  return (unsigned long)p[0] | ((unsigned long)p[1] << 8) | ((unsigned long)p[2] << 16) | ((unsigned long)p[3] << 24);
}

static int fail(const char* what) {
  fprintf(stderr, "floor_unzip: %s (error %lu)\n", what, (unsigned long)GetLastError());
  return 1;
}

static unsigned char* readWhole(const wchar_t* path, size_t* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (file == INVALID_HANDLE_VALUE) return NULL;
  LARGE_INTEGER length;
  unsigned char* bytes = NULL;
  if (GetFileSizeEx(file, &length) && (bytes = malloc((size_t)length.QuadPart + 1))) {
    size_t done = 0;
    DWORD got = 0;
    const size_t total = (size_t)length.QuadPart;
    while (done < total && ReadFile(file, bytes + done, (DWORD)(total - done < (1u << 20) ? total - done : 1u << 20),
                                    &got, NULL) &&
           got > 0) {
      done += got;
    }
    *size = done;
  }
  CloseHandle(file);
  return bytes;
}

/* Creates every folder of `path` (a full path with backslashes) up to its last
 * separator, unless they are those of the previous file (`last`). */
static void makeParents(wchar_t* path, wchar_t* last) {
  const wchar_t* cut = wcsrchr(path, L'\\');
  const size_t length = cut ? (size_t)(cut - path) : 0;
  if (length == 0 || (wcslen(last) == length && wcsncmp(path, last, length) == 0)) return;
  for (wchar_t* p = path + 3; p <= path + length; ++p) {
    if (*p == L'\\') {
      *p = 0;
      CreateDirectoryW(path, NULL);
      *p = L'\\';
    }
  }
  wcsncpy(last, path, length);
  last[length] = 0;
}

static int writeEntry(const wchar_t* path, const unsigned char* data, unsigned method, unsigned long packed,
                      unsigned long size, unsigned long crc, unsigned char* buffer, size_t room) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return fail("CreateFileW");
  unsigned long sum = crc32(0, NULL, 0), written = 0;
  DWORD put = 0;
  if (method == 0) {
    sum = crc32(sum, data, packed);
    written = packed;
    if (packed && !WriteFile(file, data, packed, &put, NULL)) return fail("WriteFile");
  } else {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail("inflateInit2");
    z.next_in = (unsigned char*)data;
    z.avail_in = packed;
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = buffer;
      z.avail_out = (uInt)room;
      status = inflate(&z, Z_NO_FLUSH);
      const DWORD have = (DWORD)(room - z.avail_out);
      if (status != Z_OK && status != Z_STREAM_END) return fail("inflate");
      if (have && !WriteFile(file, buffer, have, &put, NULL)) return fail("WriteFile");
      sum = crc32(sum, buffer, have);
      written += have;
    }
    inflateEnd(&z);
  }
  if (!CloseHandle(file)) return fail("CloseHandle");
  if (sum != crc || written != size) return fail("CRC-32 or length differs");
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return fail("usage: floor_unzip ARCHIVE FOLDER");
  size_t size = 0;
  unsigned char* zip = readWhole(argv[1], &size);
  if (!zip || size < 22) return fail("cannot read the archive");
  size_t end = size - 22;
  while (end > 0 && get32(zip + end) != 0x06054b50) --end;
  if (get32(zip + end) != 0x06054b50) return fail("no end of central directory");
  const unsigned count = get16(zip + end + 10);
  size_t at = get32(zip + end + 16);
  const size_t room = 256 * 1024;
  unsigned char* buffer = malloc(room);
  wchar_t path[4096], last[4096] = L"";
  const int base = swprintf(path, 4096, L"%ls\\", argv[2]);
  CreateDirectoryW(argv[2], NULL);
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* c = zip + at;
    if (get32(c) != 0x02014b50) return fail("bad central directory entry");
    const unsigned method = get16(c + 10), nameLength = get16(c + 28);
    const unsigned long crc = get32(c + 16), packed = get32(c + 20), unpacked = get32(c + 24);
    const unsigned char* local = zip + get32(c + 42);
    const unsigned char* data = local + 30 + get16(local + 26) + get16(local + 28);
    int length = MultiByteToWideChar(CP_UTF8, 0, (const char*)c + 46, (int)nameLength, path + base, 4096 - base - 1);
    path[base + length] = 0;
    for (wchar_t* p = path + base; *p; ++p) {
      if (*p == L'/') *p = L'\\';
    }
    makeParents(path, last);
    if (length > 0 && path[base + length - 1] != L'\\' &&
        writeEntry(path, data, method, packed, unpacked, crc, buffer, room) != 0) {
      return 1;
    }
    at += 46 + nameLength + get16(c + 30) + get16(c + 32);
  }
  return 0;
}
