// Runs peer.py, which checks the engine with programs that we did not write.
#pragma once

#include "platform/workbook/workbook.h"
#include "support/base/paths.h"

#include <QProcess>

class WorkbookTest : public testing::Test {
protected:
    static QString peer(const QStringList& arguments)
    {
        QProcess python;
        python.start("/usr/bin/python3",
                     QStringList(support::inSources("tests/platform/workbook/peer.py")) + arguments);
        python.waitForFinished();
        EXPECT_EQ(QString(python.readAllStandardError()), "");
        return python.readAllStandardOutput();
    }

    static QByteArray contentOf(const QString& file)
    {
        QFile input(file);
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    }

    Ref<Worksheet> loadTemplate()
    {
        peer({"template", templatePath});
        EXPECT_TRUE(book.Load(templatePath)) << qPrintable(book.ErrorMessage());
        return book.GetSheet(0);
    }

    /// Saves the workbook and lets xlrd answer a question about it.
    QString saved(const QString& expression)
    {
        EXPECT_TRUE(book.Save(path)) << qPrintable(book.ErrorMessage());
        return peer({"read", path, expression});
    }

    Workbook book;
    const QString path = support::inHome("result.xls");
    const QString templatePath = support::inHome("template.xls");
};
