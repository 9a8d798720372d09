// The built default layout, read into plain rows.
#pragma once

#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"

#include <QRect>

// A copy of one row, its values kept by column name, so it can be used after the query has ended.
struct LayoutRow {
    QVariantMap values;

    QString text(const QString& column) const { return value(column).toString(); }
    int number(const QString& column) const { return value(column).toInt(); }
    // NULL and text that is not a number convert to 0 and so count as false.
    bool is(const QString& column) const { return number(column) != 0; }

    // Of a screen field.
    QString name() const { return text("ScreenFieldName"); }
    QRect rect() const { return {number("X"), number("Y"), number("Width"), number("Height")}; }

private:
    // A misspelt column fails the test instead of passing as empty; the invalid value returned
    // then reads as "" or 0.
    QVariant value(const QString& column) const
    {
        EXPECT_TRUE(values.contains(column)) << "no column " << column.toStdString();
        return values.value(column);
    }
};

class DefaultLayout : public testing::Test {
protected:
    // Every test opens its own connection, so temporary tables made by one are not there for the
    // next. A derived fixture with its own SetUp must call this one first.
    void SetUp() override
    {
        m_file.DatabaseFile = SpecialFolder::Resources().Child("screenfields.rsd");
        m_file.Connect();
    }

    std::vector<LayoutRow> select(const QString& sql, const QVariantList& values = {})
    {
        std::vector<LayoutRow> rows;
        m_file.ForEachRow(sql, values, [&](const RowSet& row) {
            // The reference holds only until the next row is added, which may move the vector's
            // elements.
            LayoutRow& copy = rows.emplace_back();
            for (const QString& column : row.ColumnNames())
                copy.values[column] = row.Column(column).Value();
        });
        return rows;
    }

    // The first column of each row.
    QStringList texts(const QString& sql, const QVariantList& values = {})
    {
        QStringList result;
        m_file.ForEachRow(sql, values, [&](const RowSet& row) { result << row.StringAt(0); });
        return result;
    }

    // The names of the screen fields that meet a condition.
    QStringList fieldsWhere(const QString& condition, const QVariantList& values = {})
    {
        // The condition is pasted into the statement and can name the table as f; its question
        // marks take the values in order.
        return texts("SELECT ScreenFieldName FROM screen_fields f WHERE " + condition, values);
    }

private:
    SQLiteDatabase m_file;
};
