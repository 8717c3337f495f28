#include "CollectionCount.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "UsableCpus.h"

namespace {

// Operands counted ahead of the one to be taken next, per counting thread.
constexpr std::size_t kAheadPerThread = 2;

// Hands an operand's parts to accumulators of their own or to the operand's.
class OperandSink final : public PartSink {
public:
    OperandSink(const CollectionPlan& plan, OperandCount& count) : plan_(plan), count_(count) {}

    DateLineAccumulator& BeginPart(const std::string& name) override
    {
        name_ = name;
        if (!plan_.rowsOfPart)
            return *count_.lines;
        part_ = plan_.model->Fresh();
        return *part_;
    }

    void EndPart(const SourceNotes& notes) override
    {
        if (part_) {
            count_.rows.Append(plan_.rowsOfPart(name_, *part_));
            count_.lines->Merge(*part_);
            part_.reset();
        }
        count_.withoutDate += notes.withoutDate;
        count_.copies += notes.copies;
        if (plan_.remark)
            count_.remarks.Append(plan_.remark(name_, notes));
    }

private:
    const CollectionPlan& plan_;
    OperandCount& count_;
    std::string name_;                           // the part begun last
    std::unique_ptr<DateLineAccumulator> part_;  // its own accumulator, with rowsOfPart
};

OperandCount CountOperand(const std::string& operand, const CollectionPlan& plan, std::stop_token stop)
{
    OperandCount count;
    count.lines = plan.model->Fresh();
    OperandSink sink(plan, count);
    ScanControl control;
    control.stop = std::move(stop);
    control.what = plan.what;
    control.posts = plan.posts;
    plan.open(operand)->ScanParts(sink, operand, control);
    return count;
}

// The operands counted on several threads; the caller takes them in order.
class Collection {
public:
    Collection(const std::vector<std::string>& operands, const CollectionPlan& plan, unsigned threads)
        : operands_(operands), plan_(plan), slots_(operands.size()), ahead_(threads * kAheadPerThread),
          end_(operands.size())
    {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { Count(); });
    }

    ~Collection()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            for (Slot& slot : slots_)
                slot.stop.request_stop();
        }
        changed_.notify_all();
        // The threads end here, before the slots they write to go.
        threads_.clear();
    }

    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    // Waits for operand index and hands it over; throws its failure.
    OperandCount Take(std::size_t index)
    {
        Slot& slot = slots_[index];
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slot.done; });
        taken_ = index + 1;
        if (slot.failure) {
            // Those after it count for nothing now.
            end_ = std::min(end_, index + 1);
            for (std::size_t later = index + 1; later < slots_.size(); ++later)
                slots_[later].stop.request_stop();
            const std::exception_ptr failure = slot.failure;
            lock.unlock();
            changed_.notify_all();
            std::rethrow_exception(failure);
        }
        OperandCount count = std::move(*slot.count);
        slot.count.reset();
        lock.unlock();
        changed_.notify_all();
        return count;
    }

private:
    struct Slot {
        std::optional<OperandCount> count;
        std::exception_ptr failure;
        bool done = false;
        std::stop_source stop;
    };

    void Count()
    {
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || next_ >= end_ || next_ < taken_ + ahead_; });
                if (stopping_ || next_ >= end_)
                    return;
                index = next_++;
            }
            Slot& slot = slots_[index];
            std::optional<OperandCount> count;
            std::exception_ptr failure;
            try {
                count = CountOperand(operands_[index], plan_, slot.stop.get_token());
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                slot.count = std::move(count);
                slot.failure = failure;
                slot.done = true;
            }
            changed_.notify_all();
        }
    }

    const std::vector<std::string>& operands_;
    const CollectionPlan& plan_;
    std::vector<Slot> slots_;          // one per operand, under mutex_
    const std::size_t ahead_;          // operands counted at most past the one taken next
    std::size_t end_;                  // no operand from here on is counted
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;             // the operand the next idle thread counts
    std::size_t taken_ = 0;            // operands handed over, or failed
    bool stopping_ = false;
    std::vector<std::jthread> threads_;  // last: they end before the rest goes
};

}  // namespace

void CountCollection(const std::vector<std::string>& operands, const CollectionPlan& plan,
                     const std::function<void(OperandCount&)>& take)
{
    const unsigned threads =
        plan.oneAtATime || plan.what == Counted::Posts ? 1u : static_cast<unsigned>(std::min<std::size_t>(UsableCpus(), operands.size()));
    if (threads <= 1) {
        for (const std::string& operand : operands) {
            OperandCount count = CountOperand(operand, plan, {});
            take(count);
        }
        return;
    }
    Collection collection(operands, plan, threads);
    for (std::size_t i = 0; i < operands.size(); ++i) {
        OperandCount count = collection.Take(i);
        take(count);
    }
}
