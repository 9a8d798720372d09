// Texts handed over in parts as they are read, as the ids of a million selected rows are read on a few threads at once:
// whoever takes them makes of each what it keeps right there, where a list of them between had every text and its
// place in the list written and read once more on the window's thread.
#pragma once

#include <QStringList>

#include <cstddef>
#include <span>

class TextsInParts {
public:
    /// Before the first text: how many come in each part. The places of a part follow those of the parts before it.
    virtual void begin(std::span<const size_t> textsOfPart) = 0;
    /// The text for `place`, of `part`: the texts of different parts may come at once on different threads, those of
    /// one part one at a time, each place once, and every place before the giver returns.
    virtual void put(size_t part, size_t place, QString text) = 0;
    /// The text of a whole number for `place`, as put() with its decimal digits: a taker that keeps many such texts
    /// may write the digits where it keeps them, with no text made for each first.
    virtual void putNumber(size_t part, size_t place, quint64 number) { put(part, place, QString::number(number)); }

protected:
    ~TextsInParts() = default;
};

/// The texts as one list, for a caller that wants them so.
class TextsIntoList final : public TextsInParts {
public:
    void begin(std::span<const size_t> textsOfPart) override;
    void put(size_t part, size_t place, QString text) override;

    QStringList texts;

private:
    QString* m_places = nullptr;
};
