/*
 * Passes each found message on as a post unless its Message-ID is already known, and keeps the
 * notes.
 */
#include "PostCounter.h"

void PostCounter::Found(std::string_view date, std::string_view messageId)
{
    const std::uint64_t id = MessageIdHash(messageId);
    if (!FirstOfItsId(id, before_, own_)) {
        ++notes.copies;
        return;
    }
    // A copy has returned by now, so withoutDate counts posts only; a post without a date is still
    // added.
    if (date.empty())
        ++notes.withoutDate;
    into_.AddPost(date, id);
}
