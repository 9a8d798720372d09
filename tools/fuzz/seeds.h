// How a fuzz target writes its seeds with the program's own writers: run with KALVORA_FUZZ_SEEDS=FOLDER, it writes a
// file for each seed into that folder and ends, before any input is run.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

struct Seed {
    QString name;
    QByteArray bytes;
};

template <class Seeds>
void writeSeedsIfAsked(Seeds&& seeds)
{
    const QString folder = qEnvironmentVariable("KALVORA_FUZZ_SEEDS");
    if (folder.isEmpty())
        return;
    int written = 0;
    if (QDir().mkpath(folder)) {
        for (const Seed& seed : seeds()) {
            QFile file(QDir(folder).filePath(seed.name));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(seed.bytes) == seed.bytes.size())
                ++written;
            else
                std::fprintf(stderr, "%s cannot be written.\n", qPrintable(file.fileName()));
        }
    }
    std::fprintf(stderr, "%d seeds written to %s.\n", written, qPrintable(folder));
    std::exit(written > 0 ? 0 : 1);
}
