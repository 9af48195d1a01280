/*
 * Generates a P-256 key and a certificate signed with that same key, both in memory, for a test's
 * TLS server to present. A client can be made to trust it by way of the PEM file that
 * writeCertificate exports.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>

namespace net::testing {

// A certificate for 127.0.0.1 that nobody vouches for (unless a test trusts it).
struct SelfSigned {
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;

  SelfSigned() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    // Versions are counted from zero, so 2 means X.509 v3, the version that allows extensions such
    // as the address below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-issued.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    if (X509_EXTENSION* san =
            X509V3_EXT_nconf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1")) {
      X509_add_ext(cert, san, -1);
      X509_EXTENSION_free(san);
    }
    // Signing comes last because the signature covers all the fields set above.
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  bool writeCertificate(const std::filesystem::path& file) const {
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return false;
    PEM_write_X509(out, cert);
    return std::fclose(out) == 0;
  }
};

}  // namespace net::testing
