/*
 * Makes ReadAt fail with InvalidHandle in sources that do not override it.
 */
#include "ByteSource.h"

#include "EInOutError.h"

std::size_t ByteSource::ReadAt(char*, std::size_t, std::int64_t)
{
    throw EInOutError(IoCode::InvalidHandle);
}
