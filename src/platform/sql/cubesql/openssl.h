// The functions of OpenSSL that the connection to a CubeSQL server uses. The library is loaded with the first
// connection: it takes some milliseconds, which a run on a database file would otherwise spend at every start.
#pragma once

#include "platform/base/loaded_library.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

// clang-format off
#define CUBESQL_OPENSSL_FUNCTIONS(F) \
    F(ERR_get_error) F(ERR_error_string_n) F(TLS_client_method) F(SSL_CTX_new) F(SSL_CTX_set_default_verify_paths) \
    F(SSL_CTX_set_verify) F(SSL_CTX_ctrl) F(SSL_CTX_free) F(SSL_new) F(SSL_free) F(SSL_ctrl) F(SSL_get0_param) \
    F(SSL_set_fd) F(SSL_connect) F(SSL_get_verify_result) F(SSL_shutdown) F(SSL_read) F(SSL_write) F(SSL_pending) \
    F(X509_VERIFY_PARAM_set1_ip_asc) F(X509_VERIFY_PARAM_set1_host) F(X509_verify_cert_error_string) \
    F(EVP_aes_128_ecb) F(EVP_aes_192_ecb) F(EVP_aes_256_ecb) F(EVP_CIPHER_CTX_new) F(EVP_CIPHER_CTX_free) \
    F(EVP_CIPHER_CTX_set_padding) F(EVP_CipherInit_ex) F(EVP_CipherUpdate) F(EVP_Digest) F(EVP_sha1) F(RAND_bytes)
// clang-format on

namespace cubesql {

struct OpenSSL {
    LOADED_FUNCTIONS(CUBESQL_OPENSSL_FUNCTIONS)
};

// Throws DatabaseException when the library cannot be loaded.
const OpenSSL& openssl();

} // namespace cubesql
