#pragma once

#include <cstdint>
#include <string_view>

#include "DateLineAccumulator.h"
#include "DateSource.h"
#include "PostFinder.h"
#include "PostIds.h"

// Hands each message a finder finds to an accumulator as a post (AddPost),
// once: a message whose Message-ID is among before's (the posts counted
// before this stretch, which nobody changes meanwhile) or own's is a copy and
// counts nowhere. own takes the Message-IDs of the posts counted.
class PostCounter final : public PostSink {
public:
    PostCounter(DateLineAccumulator& into, const PostIds* before, PostIds& own) noexcept
        : into_(into), before_(before), own_(own)
    {
    }

    void Found(std::string_view date, std::string_view messageId) override;

    // What the notes of a source say of the posts counted: those without a
    // Date field, and the copies.
    SourceNotes notes;

private:
    DateLineAccumulator& into_;
    const PostIds* before_;
    PostIds& own_;
};

// Whether the post whose Message-ID hashes to id (0: none) is counted, given
// the posts counted before (before, own); own takes it when it is.
inline bool FirstOfItsId(std::uint64_t id, const PostIds* before, PostIds& own)
{
    return id == 0 || ((!before || !before->Contains(id)) && own.Insert(id));
}
