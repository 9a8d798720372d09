#include "model/links/record_ids.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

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
}

// The text of many ids is written in parts: each id once, in order, and its digits whole across the parts and where an
// id gains a digit, also among ids one apart.
TEST(RecordIds, TheTextOfManyIdsHasEachOnceWhole)
{
    const auto plainly = [](std::vector<qint64> ids) {
        std::ranges::sort(ids);
        ids.erase(std::ranges::unique(ids).begin(), ids.end());
        QStringList texts;
        for (const qint64 id : ids)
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
    const std::vector<qint64> cases[] = {{9, 10, 11, 99, 100}, run, spread};
    for (const auto& ids : cases) {
        SCOPED_TRACE(ids.size());
        const QString joined = recordIds::joined(ids);
        EXPECT_EQ(joined, plainly(ids));
        EXPECT_EQ(recordIds::distinctCount(joined), qsizetype(plainly(ids).count(',') + 1));
    }
    EXPECT_EQ(recordIds::sqlCondition("c", recordIds::joined(run)), "c BETWEEN 1 AND 150000");
}
