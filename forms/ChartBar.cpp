#include "ChartBar.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::int32_t kLeastSilence = 365;  // days
constexpr std::int64_t kFewPosts = 3;

}  // namespace

BarRange TimeAxisBars(std::span<const ChartBar> bars)
{
    const int count = static_cast<int>(bars.size());
    BarRange rest{0, count - 1};
    if (count < 2)
        return rest;
    // Posts before each bar, so that any run's posts are a difference.
    std::vector<std::int64_t> before(bars.size() + 1, 0);
    for (std::size_t i = 0; i < bars.size(); ++i)
        before[i + 1] = before[i] + bars[i].value;
    const auto posts = [&before](int first, int last) {
        return before[std::size_t(last) + 1] - before[std::size_t(first)];
    };
    const std::int64_t few = std::max(kFewPosts, before.back() / 20);
    // Whether bars from..to stand apart from the rest from restFirst to
    // restLast, across the silence between bars a and a + 1.
    const auto apart = [&](int from, int to, int restFirst, int restLast, int a) {
        const std::int64_t silence = std::int64_t(bars[std::size_t(a) + 1].firstDay) - bars[std::size_t(a)].lastDay - 1;
        const std::int64_t span =
            std::int64_t(bars[std::size_t(restLast)].lastDay) - bars[std::size_t(restFirst)].firstDay + 1;
        const std::int64_t apartPosts = posts(from, to);
        return silence >= kLeastSilence && silence > 2 * span && apartPosts <= few &&
               apartPosts < posts(restFirst, restLast);
    };
    // Twice over: what is set apart at one end changes the span of the rest
    // that the other end is measured against.
    for (int round = 0; round < 2; ++round) {
        for (int k = rest.last; k > rest.first; --k) {
            // The longest run before the rest: its last bar the furthest on.
            if (apart(0, k - 1, k, rest.last, k - 1)) {
                rest.first = k;
                break;
            }
        }
        for (int k = rest.first + 1; k <= rest.last; ++k) {
            // The longest run after it: its first bar the furthest back.
            if (apart(k, count - 1, rest.first, k - 1, k - 1)) {
                rest.last = k - 1;
                break;
            }
        }
    }
    return rest;
}
