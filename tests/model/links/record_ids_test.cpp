#include "model/links/record_ids.h"
#include "platform/base/exception.h"
#include "platform/base/number_bounds.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <random>

#ifdef __has_feature
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define KALVORA_ADDRESS_SANITIZER
#endif
#endif

namespace {

std::atomic<int> g_thrown = 0;

} // namespace

// Every exception of this program is counted on its way to the library that throws it: a refusal that is only asked
// about must not be thrown and caught, since each exception takes a backtrace. The function has the library's name
// for the linker alone, as each compiler declares that name by itself, with types of its own.
extern "C" [[noreturn]] void countAndThrow(void* thrown, void* type, void (*destroy)(void*)) __asm__("__cxa_throw");
extern "C" void countAndThrow(void* thrown, void* type, void (*destroy)(void*))
{
    ++g_thrown;
#ifdef KALVORA_ADDRESS_SANITIZER
    // What the sanitizer's own stand-in for this function does before it throws.
    __asan_handle_no_return();
#endif
    using Throw = void (*)(void*, void*, void (*)(void*));
    static const auto throwIt = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    throwIt(thrown, type, destroy);
    __builtin_unreachable();
}

namespace {

QString everyThirdOf(int runs)
{
    QStringList ids;
    for (int run = 0; run < runs; ++run)
        for (int offset = 0; offset < 3; ++offset)
            ids << QString::number(run * 4 + offset + 1);
    return ids.join(',');
}

} // namespace

// The same ids give the same condition whatever their order, however often they are asked for and for whichever
// column: the linked views each ask for their own columns of one selection.
TEST(RecordIds, GiveEachIdOnceInAscendingOrderWithLongRunsAsRanges)
{
    struct Case {
        QString ids;
        QString condition;
    };
    const QString manyRuns = everyThirdOf(40);
    QStringList mostRanges;
    for (int run = 0; run < 32; ++run)
        mostRanges << QString("c BETWEEN %1 AND %2").arg(run * 4 + 1).arg(run * 4 + 3);
    const std::vector<Case> cases = {
        {"6,2,4", "c IN (2,4,6)"},
        {"7,7,1", "c IN (1,7)"},
        {"5,3,4,1", "(c IN (1) OR c BETWEEN 3 AND 5)"},
        {"10,11,12,13", "c BETWEEN 10 AND 13"},
        {"20,1,2,3,9,30,31,32", "(c IN (9,20) OR c BETWEEN 1 AND 3 OR c BETWEEN 30 AND 32)"},
        // More ranges than the engine tries quickly: every id in the list.
        {manyRuns, "c IN (" + manyRuns + ")"},
        {everyThirdOf(32), "(" + mostRanges.join(" OR ") + ")"},
        {everyThirdOf(33), "c IN (" + everyThirdOf(33) + ")"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.ids.left(40).toStdString());
        for (int time = 0; time < 2; ++time)
            EXPECT_EQ(recordIds::sqlCondition("c", test.ids), test.condition);
        QString other = test.condition;
        EXPECT_EQ(recordIds::sqlCondition("lnk.c", test.ids), other.replace("c ", "lnk.c "));
        QString statement = "WHERE ";
        recordIds::appendSqlCondition(statement, "c", test.ids);
        EXPECT_EQ(statement, "WHERE " + test.condition);
        recordIds::keepOnly({});
        EXPECT_EQ(recordIds::sqlCondition("c", test.ids), test.condition);
    }
}

TEST(RecordIds, JoinedIdsAreTakenAsTheyWereGivenAndBadIdsAreRefused)
{
    const QString joined = recordIds::joined({9, 3, 3, -1, 4, 5});
    EXPECT_EQ(joined, "3,4,5,9");
    EXPECT_EQ(recordIds::sqlCondition("c", joined), "(c IN (9) OR c BETWEEN 3 AND 5)");
    EXPECT_EQ(recordIds::distinctCount(joined), 4);
    // Without ranges, or with more than the engine tries quickly, the list is the joined text itself.
    EXPECT_EQ(recordIds::sqlCondition("c", recordIds::joined({6, 2, 4})), "c IN (2,4,6)");
    std::vector<qint64> manyRuns;
    for (const QString& id : everyThirdOf(40).split(','))
        manyRuns.push_back(id.toLongLong());
    EXPECT_EQ(recordIds::sqlCondition("c", recordIds::joined(manyRuns)), "c IN (" + everyThirdOf(40) + ")");
    for (const QString& bad : {QString(), QString("1,a"), QString("1;2")}) {
        EXPECT_THROW(recordIds::sqlCondition("c", bad), DatabaseException) << bad.toStdString();
        EXPECT_TRUE(recordIds::listValue(bad).isEmpty());
    }
    // As one value: the numbers, ascending and each once; none where the engine would not read the text as numbers.
    const QByteArray value = recordIds::listValue("9,3,3,4");
    ASSERT_EQ(value.size(), qsizetype(3 * sizeof(qint64)));
    std::vector<qint64> numbers(3);
    std::memcpy(numbers.data(), value.constData(), size_t(value.size()));
    EXPECT_EQ(numbers, (std::vector<qint64>{3, 4, 9}));
    EXPECT_TRUE(recordIds::listValue("3,0").isEmpty());
    // None either where the condition is ranges and a short list, as for a whole table's ids; but ranges beside a long
    // list of spread ids are taken as the value.
    std::vector<qint64> ranges(200'000);
    std::iota(ranges.begin(), ranges.end(), 1);
    ranges.insert(ranges.end(), {300'000, 300'002});
    EXPECT_TRUE(recordIds::listValue(recordIds::joined(ranges)).isEmpty());
    for (qint64 id = 400'000; id < 440'000; id += 2)
        ranges.push_back(id);
    const QByteArray many = recordIds::listValue(recordIds::joined(ranges));
    ASSERT_EQ(many.size(), qsizetype((200'000 + 2 + 20'000) * sizeof(qint64)));
    std::vector<qint64> inValue(ranges.size());
    std::memcpy(inValue.data(), many.constData(), size_t(many.size()));
    EXPECT_EQ(inValue, ranges);
}

// An emptied selection, as a search that finds nothing leaves, syncs the linked views, which ask how many records it
// names: none, and nothing is thrown for it. The statements still refuse such ids.
TEST(RecordIds, AskingAboutIdsThatTheStatementsRefuseThrowsNothing)
{
    for (const QString& refused : {QString(), QString(","), QString("1,a"), QString("1;2")}) {
        SCOPED_TRACE(refused.toStdString());
        const int thrownBefore = g_thrown;
        EXPECT_EQ(recordIds::distinctCount(refused), 0);
        EXPECT_TRUE(recordIds::listValue(refused).isEmpty());
        EXPECT_EQ(g_thrown, thrownBefore);
        EXPECT_THROW(recordIds::check(refused), DatabaseException);
        EXPECT_EQ(g_thrown, thrownBefore + 1);
    }
    // Ids that the engine would not read as numbers are counted as they were given.
    EXPECT_EQ(recordIds::distinctCount("0,00,7"), 3);
}

// The text of many ids is written in parts: each id once, in order, and its digits whole across the parts and where an
// id gains a digit, also among ids one apart. Many ids are put in order and found in runs in parts too: ids that fill
// their range, in no order, with some twice, some missing and some that are no id.
TEST(RecordIds, TheTextOfManyIdsHasEachOnceWhole)
{
    const auto inOrder = [](std::vector<qint64> ids) {
        std::erase_if(ids, [](qint64 id) { return id <= 0; });
        std::ranges::sort(ids);
        ids.erase(std::ranges::unique(ids).begin(), ids.end());
        return ids;
    };
    const auto plainly = [&](const std::vector<qint64>& ids) {
        QStringList texts;
        for (const qint64 id : inOrder(ids))
            texts << QString::number(id);
        return texts.join(',');
    };
    std::vector<qint64> run(150'000);
    std::iota(run.begin(), run.end(), 1);
    std::vector<qint64> spread;
    for (qint64 id = 999'000; id < 1'600'000; id += 3)
        spread.push_back(id);
    spread.insert(spread.end(), {99, 100, 101, 9'999'999, 10'000'000, 999'999'999'999'999'999, 5, 5});
    std::ranges::reverse(spread);
    // Each of 1 to 400,000 but three, twice where it ends in 7, shuffled, with a 0 and a -3 among them.
    std::vector<qint64> dense;
    for (qint64 id = 1; id <= 400'000; ++id) {
        if (id != 50'000 && id != 100'001 && id != 250'000)
            dense.push_back(id);
        if (id % 10 == 7)
            dense.push_back(id);
    }
    dense.insert(dense.begin() + 1000, {0, -3});
    std::shuffle(dense.begin(), dense.end(), std::mt19937(48));
    // Every other id of a range: as many runs as ids.
    std::vector<qint64> gaps;
    for (qint64 id = 300'000; id > 0; id -= 2)
        gaps.push_back(id);
    // One run, whose digits are counted by their number, across the widest numbers' first.
    const std::vector<qint64> widest = {999'999'999'999'999'998, 999'999'999'999'999'999, 1'000'000'000'000'000'000,
                                        1'000'000'000'000'000'001};
    const std::vector<qint64> cases[] = {{9, 10, 11, 99, 100}, {8, 9, 10, 11}, run, spread, dense, gaps, widest};
    for (const auto& ids : cases) {
        SCOPED_TRACE(ids.size());
        const QString joined = recordIds::joined(ids);
        EXPECT_EQ(joined, plainly(ids));
        EXPECT_EQ(recordIds::distinctCount(joined), qsizetype(plainly(ids).count(',') + 1));
        std::vector<qint64> ordered = ids;
        recordIds::ascendingOnce(ordered);
        EXPECT_EQ(ordered, inOrder(ids));
        // The same with the bounds that a reading of the ids learnt.
        PositiveBounds bounds;
        for (const qint64 id : ids)
            bounds.add(id);
        EXPECT_EQ(recordIds::joined(ids, &bounds), plainly(ids));
        // Bounds that do not hold for the ids, as of one id alone, leave the text as it is.
        PositiveBounds ofOne;
        ofOne.add(ids[ids.size() / 2]);
        EXPECT_EQ(recordIds::joined(ids, &ofOne), plainly(ids));
    }
    EXPECT_EQ(recordIds::sqlCondition("c", recordIds::joined(run)), "c BETWEEN 1 AND 150000");
    EXPECT_EQ(recordIds::sqlCondition("c", recordIds::joined(dense)),
              "(c BETWEEN 1 AND 49999 OR c BETWEEN 50001 AND 100000 OR c BETWEEN 100002 AND 249999 OR "
              "c BETWEEN 250001 AND 400000)");
    EXPECT_EQ(recordIds::sqlCondition("c", recordIds::joined(gaps)), "c IN (" + plainly(gaps) + ")");
}
