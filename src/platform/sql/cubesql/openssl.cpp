#include "platform/sql/cubesql/openssl.h"

#include "platform/base/exception.h"
#include "platform/sql/cubesql/wire.h"

namespace cubesql {

const OpenSSL& openssl()
{
    // libssl brings libcrypto, whose functions are found through it.
    static const OpenSSL functions = loadFunctions<OpenSSL>("libssl.so.3", [](const QString& failure) {
        throw DatabaseException("The encryption library could not be loaded: " + failure, kTlsFailed);
    });
    return functions;
}

} // namespace cubesql
