// ca_trust add|remove <certificate.der>
// Adds the DER certificate to the local machine's Root store, or removes it.
// Exit 0 on success; 1 with the reason on the error stream otherwise.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "ca_trust: %s (error %lu)\n", what, static_cast<unsigned long>(GetLastError()));
  return 1;
}

int change(HCERTSTORE root, const std::vector<BYTE>& der, bool add) {
  if (add) {
    return CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                            CERT_STORE_ADD_REPLACE_EXISTING, nullptr)
               ? 0
               : fail("cannot add the certificate");
  }
  PCCERT_CONTEXT given = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  if (given == nullptr) {
    return fail("not a DER certificate");
  }
  BYTE hash[20];
  DWORD size = sizeof hash;
  const bool hashed = CertGetCertificateContextProperty(given, CERT_SHA1_HASH_PROP_ID, hash, &size);
  CertFreeCertificateContext(given);
  if (!hashed) {
    return fail("cannot take the certificate's hash");
  }
  CRYPT_HASH_BLOB blob{size, hash};
  PCCERT_CONTEXT found = CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
  if (found == nullptr) {
    std::fprintf(stderr, "ca_trust: not in the Root store\n");
    return 0;  // not there: nothing to take out
  }
  return CertDeleteCertificateFromStore(found) ? 0 : fail("cannot remove the certificate");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring verb = argc == 3 ? argv[1] : L"";
  if (verb != L"add" && verb != L"remove") {
    std::fprintf(stderr, "usage: ca_trust add|remove <certificate.der>\n");
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  const std::vector<BYTE> der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (der.empty()) {
    return fail("cannot read the certificate file");
  }
  // The registry's store itself: the system store is a collection over it, and
  // wine's collection forgets a removal instead of passing it on.
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
  if (root == nullptr) {
    return fail("cannot open the machine's Root store");
  }
  const int code = change(root, der, verb == L"add");
  CertCloseStore(root, 0);
  return code;
}
