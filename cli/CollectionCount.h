#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DateSource.h"
#include "HeldOutput.h"

// What counting one operand gave: its date lines in one accumulator, and
// what its parts (the operand itself, or an archive's members) gave.
struct OperandCount {
    std::unique_ptr<DateLineAccumulator> lines;  // every date line of the operand, its parts' in order
    HeldOutput rows{kHeldInMemory};              // with rowsOfPart, each part's rows, in order
    HeldOutput remarks{kHeldInMemory};           // what standard error is to say of its parts, in order
    std::int64_t withoutDate = 0;                // posts without a Date field, all parts'
    std::int64_t copies = 0;                     // counting posts: copies of posts counted before, all parts'

    static constexpr std::size_t kHeldInMemory = std::size_t{1} << 20;
};

// How a collection is counted.
struct CollectionPlan {
    // What each operand's (and each part's) accumulator is made from, by Fresh().
    const DateLineAccumulator* model = nullptr;
    // Opens an operand. Throws what opening throws.
    std::function<std::unique_ptr<DateSource>(const std::string&)> open;
    // Where given, each part gets an accumulator of its own, and this gives
    // the rows it is written as; the accumulator is merged into the
    // operand's afterwards. Called on the counting threads.
    std::function<std::string(const std::string& part, DateLineAccumulator& lines)> rowsOfPart;
    // What standard error says of a part once counted, "" for nothing. Called
    // on the counting threads.
    std::function<std::string(const std::string& part, const SourceNotes& notes)> remark;
    // Count the operands one at a time: they share something that must not be
    // read at once (standard input named twice, a news server).
    bool oneAtATime = false;
    // What each part counts. Counting posts, the Message-IDs of those counted
    // go to posts, which tells copies apart across every operand in the order
    // given; operands are then counted one at a time (each part's own scan
    // still reads a file on several threads).
    Counted what = Counted::DateLines;
    PostIds* posts = nullptr;
};

// Counts each operand (ScanParts) and hands its count to take, on the calling
// thread, in the order given. Several operands are counted at once, one on
// each CPU this process may use (UsableCpus) and a few more waiting to be
// taken, so that memory stays bounded however many there are; what take gets
// is exactly what counting them one after another would give.
//
// The first operand in the order given that fails ends the count: its failure
// is thrown once every operand before it has been taken, and those after it
// are stopped; take's own exceptions end it too.
void CountCollection(const std::vector<std::string>& operands, const CollectionPlan& plan,
                     const std::function<void(OperandCount&)>& take);
