#include "platform/sql/cubesql/openssl.h"

#include "platform/base/exception.h"
#include "platform/sql/cubesql/wire.h"

namespace cubesql {

const OpenSSL& openssl()
{
    static const OpenSSL functions = [] {
        // libssl brings libcrypto, whose functions are found through it.
        LoadedLibrary library("libssl.so.3");
        OpenSSL loaded;
#define CUBESQL_OPENSSL_RESOLVE(name) library.resolve(#name, loaded.name);
        CUBESQL_OPENSSL_FUNCTIONS(CUBESQL_OPENSSL_RESOLVE)
#undef CUBESQL_OPENSSL_RESOLVE
        if (!library.loaded())
            throw DatabaseException("The encryption library could not be loaded: " + library.failure(), kTlsFailed);
        return loaded;
    }();
    return functions;
}

} // namespace cubesql
