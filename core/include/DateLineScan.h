#pragma once

#include "ByteSource.h"
#include "DateLineAccumulator.h"
#include "DateSource.h"

// Feeds every date line of the source's data to accumulator, in file order,
// reading the source to the end of its data: the end of the stream or its
// first Ctrl+Z. A source that ChecksAtEnd() (a compressed file) is read on past
// a Ctrl+Z to the end of its stream, and what follows the Ctrl+Z is thrown
// away, so that damage found there fails the scan. A regular file worth it is
// split into ranges that the CPUs this process may use read at once; anything
// else is read in order.
//
// Throws the EInOutError of the first read that fails before the data's end
// (one past the first Ctrl+Z may go unnoticed, as in a reading in order, but
// never in a source that ChecksAtEnd()), and ScanCancelled, which a request to
// stop gives while the rest of a compressed stream is checked too. The
// accumulator holds a partial result then.
void ScanDateLines(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control = {});

// The posts of the source's data, as ScanDateLines reads it (Counted::Posts):
// each message's Date field, once per Message-ID, to accumulator as AddPost,
// in file order. An export whose data begins "From " is an mbox, any other
// is told apart by its header blocks (see MessageLayout in the core's
// PostFinder.h for the rules). A regular file is read in ranges, each
// handling the messages that start in it; the first of copies in file order
// counts. Returns the posts without a Date field and the copies; throws as
// ScanDateLines does.
SourceNotes ScanPosts(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control = {});
