// Owning handles of libcrypto objects, freed with their own free functions.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>

namespace loader {

struct CryptoFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
  void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
  void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
  void operator()(BIO *b) const { BIO_free(b); }
};
template <class T>
using CryptoPtr = std::unique_ptr<T, CryptoFree>;

}  // namespace loader
