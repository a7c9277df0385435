/*
 * Stops the program through qFatal, which does not return, as the [[noreturn]] declaration
 * requires.
 */
#include "platform/Result.h"

#include <QtGlobal>

namespace vemo::detail {

void valueOfFailedResult(const Error& error)
{
    qFatal("value() of a failed Result (code %d): %s", error.code, qUtf8Printable(error.message));
}

}  // namespace vemo::detail
